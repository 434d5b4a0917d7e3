// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's gauge and volume track bar: what the updaters work on.
#include "gauge/DefautJaugeRix.h"

#include <QSlider>
#include <QString>

// Adds the kind code and the drive's root path.
// Tag holds the icon index (4 = CD/DVD drive).
class TJaugeRix : public TDefautJaugeRix {
public:
    explicit TJaugeRix(QWidget* owner);
    char Lettre = 'C';           // drive letter, '@' memory, '#' battery
    QString RootPath = "C:\\";
    int Tag = 0;

    // Whether the focus mark shows: the gauge has the focus and the
    // keyboard brought it there.
    bool FocusMarked() const;

protected:
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void pressed();
    bool m_keyboardFocus = false;
};

// A volume row's track bar; Tag holds the volume code 1..6.
class TTrackBar : public QSlider {
public:
    explicit TTrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}
    int Tag = 0;
};
