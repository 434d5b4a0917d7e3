// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

// The main window's interface texts, filled from the language file.
struct TMainTexts {
    QString UnknownDriveTypeText;
    QString BatteryText;
    QString MemoryText;
    QString DriveWaitText;
    // Follows the "( D ) " prefix whenever the free space cannot be read, so a refused access
    // shows it too.
    QString NoDiscText;
    QString NoBatteryText;
    QString OnBatteryText;
    QString CriticalBatteryText;
    QString ChargingText;
    // Wins over NoBatteryText: a flag of 255 also has bit 128 set, and UpdateBatterie tests for
    // 255 last.
    QString BatteryErrorText;
    QString MainVolumeText;
    QString MidiVolumeText;
    QString AuxVolumeText;
    QString MicVolumeText;
    QString WavVolumeText;
    QString CdVolumeText;
    QString MemWarningText;
    QString BattWarningText;
    QString LowWarningSuffixText;
};
