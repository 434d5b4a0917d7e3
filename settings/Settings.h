#pragma once
// The persisted settings record of the main window.
#include "gauge/Colors.h"
#include <QtGlobal>

enum DisplayBits : quint32 {
    ShowMemory = 1,
    ShowBattery = 2,
    ShowFloppy = 4,
    ShowHardDisk = 8,
    ShowNetwork = 16,
    ShowCdDvd = 32,
    ShowRamDisk = 64,
    ShowMainVolume = 128,
    ShowWavVolume = 256,
    ShowMidiVolume = 512,
    ShowCdVolume = 1024,
    ShowAuxVolume = 2048,
    ShowMicVolume = 4096,
    ShowStatusBar = 8192,
};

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
