// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the settings dialog and the store may reach of the main window. The
// window implements it; nothing on the settings side knows the window.
#include "settings/Settings.h"

#include <QPixmap>
#include <QString>

class TDefautJaugeRix;
class TImageList;

// The dialog's side: it copies these into its controls and back on OK.
class TSettingsHost {
public:
    // The settings record, read and written in place.
    virtual TSettings& SettingsRecord() = 0;
    // The flag the hidden "reverse" box carries; not part of the record.
    virtual bool GaugeReversed() const = 0;
    virtual void SetGaugeReversed(bool reverse) = 0;

    // The settings held as the window's live state.
    virtual bool FormStyleOnTop() const = 0;
    virtual void SetFormStyleOnTop(bool onTop) = 0;
    virtual unsigned RefreshInterval() const = 0;       // Timer1, ms
    virtual void SetRefreshInterval(unsigned ms) = 0;
    virtual unsigned VisibilityTime() const = 0;        // Timer2, ms
    virtual void SetVisibilityTime(unsigned ms) = 0;
    // Auto-hide waits while the dialog is up; the window re-arms it after.
    virtual void StopAutoHide() = 0;

    virtual QString ConvertTaille(qint64 bytes) const = 0;
    virtual void ChooseCoulBarre(TDefautJaugeRix* gauge) const = 0;
    // The bar textures (ShadingType indexes them) and the gauge icons.
    virtual const TImageList& Textures() const = 0;
    virtual QPixmap GaugeIcon(int iconIndex) const = 0;

protected:
    ~TSettingsHost() = default;
};

// The store's side: the window's place as well.
class TStoredWindow : public TSettingsHost {
public:
    virtual int Left() const = 0;
    virtual int Top() const = 0;
    virtual void SetLeft(int left) = 0;
    virtual void SetTop(int top) = 0;
    virtual int Width() const = 0;          // outer size, frame included
    virtual int Height() const = 0;

protected:
    ~TStoredWindow() = default;
};
