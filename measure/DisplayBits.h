// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the main window shows: the bits of the settings' DisplayMask. They sit
// here so that the gauge kinds can name the bit that shows them.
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
