// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The persisted settings record of the main window.
#include "gauge/ColorNames.h"
#include "measure/DisplayBits.h"
#include <QtGlobal>

// AlwaysVisible, WindowLeft/Top, RefreshInterval and VisibilityTime are not
// here: they live in the window's style, position and timers.
struct TSettings {
    quint32 DisplayMask = 0;
    bool ShadingEnabled = false;
    bool OneColorOnly = false;
    qint32 ShadingType = 0;
    quint8 ThresholdCount = 0;
    quint8 Thresholds[3] = {0, 0, 0};
    TColor Colors[5] = {0, 0, 0, 0, 0};
    bool AutoHide = false;
    quint8 HidingZone = 0;
    bool UseExplorer = false;
    bool AutoLaunch = false;
};

inline constexpr TColor DefaultColors[5] = {0x000000FF, 0x0000FFFF, 0x0000FF00, 0x00FF0000, 0x00FF0000};
inline constexpr quint8 DefaultThresholds[3] = {20, 50, 80};
inline constexpr quint32 DefaultDisplayMask = ShowMemory | ShowFloppy | ShowHardDisk | ShowNetwork | ShowCdDvd;

// The settings a first start gives: memory and drives shown, shaded bars,
// three thresholds 20/50/80 red, yellow, lime, blue; blue for one colour.
// Read from the store's table of settings.
TSettings DefaultSettings();
