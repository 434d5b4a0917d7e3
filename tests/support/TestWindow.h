// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window set up the way the measurement tests' examples are
// written: the built-in texts and colours, gauges added by hand.
#include "main/Principal.h"
#include "tests/support/FakePlatform.h"

// The built-in texts and colour settings the examples are written against.
inline void SetDefaults(TPrinc& p)
{
    TMainTexts& t = p.MainTexts;
    t.MemoryText = QStringLiteral("Mémoire vive");
    t.NoDiscText = QStringLiteral("- Lecteur vide -");
    t.BatteryText = QStringLiteral("Battrie");
    t.ChargingText = QStringLiteral("Battrie en charge");
    t.OnBatteryText = QStringLiteral("Sur Battrie...");
    t.CriticalBatteryText = QStringLiteral("Battrie critique !");
    t.NoBatteryText = QStringLiteral("- Pas de batterie -");
    t.BatteryErrorText = QStringLiteral("- Err. status batt ! -");
    t.MainVolumeText = QStringLiteral("Vol. général :");
    t.WavVolumeText = QStringLiteral("Volume WAV : ");
    t.MidiVolumeText = QStringLiteral("Volume MIDI :");
    t.CdVolumeText = QStringLiteral("Volume CD :");
    t.AuxVolumeText = QStringLiteral("Volume aux. :");
    t.MicVolumeText = QStringLiteral("Volume mic. :");
    t.MemWarningText = QStringLiteral("Mem. ");
    t.BattWarningText = QStringLiteral("BATT.");
    t.LowWarningSuffixText = QStringLiteral("< 10%");

    p.Settings = DefaultSettings();   // red, yellow, lime, blue; blue
    p.Settings.DisplayMask = 0;
    p.Settings.ShadingEnabled = false;
    p.Settings.AutoLaunch = false;
}

// A gauge owned by the window and freed with its set.
inline TJaugeRix* AddTestGauge(TPrinc& p, char kind, int tag)
{
    auto* g = new TJaugeRix(&p);
    g->Lettre = kind;
    g->Tag = tag;
    if (kind != '@' && kind != '#')
        g->RootPath = QString(QLatin1Char(kind)) + QStringLiteral(":\\");
    g->setGeometry(0, 32 * int(p.GaugeList.size()), 120, 32);
    p.GaugeList.append(g);
    return g;
}
