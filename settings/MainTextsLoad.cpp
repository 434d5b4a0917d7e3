// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsStore.h"
#include "settings/IniFile.h"
#include "settings/LanguageLookup.h"

namespace settings {

// Builds the record of drive, battery, memory and volume texts from the language file. The file is
// parsed once, then each field gets the entry under its quoted phrase or a built-in default of its
// own, so a partly filled file gives a mix of both. The record is returned by value and nothing is
// kept between calls.
TMainTexts LoadMainTexts()
{
    const TIniFile ini(LanguageFilePath());
    const QString section = QStringLiteral("Language");
    auto read = [&](const char* phrase, const char* def) {
        return ini.ReadString(section, QLatin1Char('"') + QString::fromUtf8(phrase) + QLatin1Char('"'),
                              QString::fromUtf8(def));
    };
    TMainTexts t;
    t.UnknownDriveTypeText = read("Unable to determine the drive type", "Unable to determine the drive type");
    t.BatteryText = read("Battery", "Battrie");
    t.MemoryText = read("Memory", "Mémoire vive");
    t.DriveWaitText = read("Db. click to refresh...", "Db click > maj");
    t.NoDiscText = read("No disc in drive", "- Lecteur vide -");
    t.NoBatteryText = read("No battery set", "- Pas de batterie -");
    t.OnBatteryText = read("Using battery...", "Sur Battrie...");
    t.CriticalBatteryText = read("Low batt critical!", "Battrie critique !");
    t.ChargingText = read("Battery charging...", "Battrie en charge");
    t.BatteryErrorText = read("- Battery satus error! -", "- Err. status batt ! -");
    t.MainVolumeText = read("MAIN volume", "Vol. général :");
    t.MidiVolumeText = read("MIDI volume", "Volume MIDI :");
    t.AuxVolumeText = read("AUX. volume", "Volume aux. :");
    t.MicVolumeText = read("MIC. volume", "Volume mic. :");
    t.WavVolumeText = read("WAV volume", "Volume WAV : ");
    // The space before the closing quote is part of the key, as trimming only reaches the outside
    // of the quotes; the dialog's "CD volume" is a different entry.
    t.CdVolumeText = read("CD volume ", "Volume CD :");
    t.MemWarningText = read("Mem.", "Mem. ");
    t.BattWarningText = read("BATT.", "BATT.");
    t.LowWarningSuffixText = read("< 2 %", "< 10%");
    return t;
}

} // namespace settings
