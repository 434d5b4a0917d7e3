/*
 * Answers the drive, system and wave volume calls from plain public fields, so that a test decides
 * what the measuring code sees. A test sets the fields first; the code under test then calls the
 * virtual methods, which copy them out, or return false and leave the outputs untouched when the
 * matching flag is off. Two helpers prepare the window: one fills in the texts and settings that
 * expected results are written against, the other adds gauges in a column. Texts and settings
 * belong in place before a gauge is updated.
 */
#pragma once
// Fakes of the platform layer and the main window's setup for the
// measurement tests.
#include "main/Principal.h"
#include "platform/Audio.h"
#include "platform/Drives.h"
#include "platform/System.h"

#include <QList>

class FakeDrive : public platform::Drives {
public:
    bool nameOk = true;
    QString name = QStringLiteral("Data");
    bool spaceOk = true;
    // With 25 billion bytes free the share is exactly 25 %.
    quint64 total = 100'000'000'000ULL;
    quint64 free = 25'000'000'000ULL;
    QString lastRoot;

    quint32 GetLogicalDrives() override { return 0; }
    unsigned GetDriveType(const QString&) override { return platform::DRIVE_FIXED; }
    bool GetVolumeInformation(const QString& root, QString& volumeName) override
    {
        // Noted before the flag is looked at, so a failed request is recorded too.
        lastRoot = root;
        if (!nameOk)
            return false;
        volumeName = name;
        return true;
    }
    bool GetDiskFreeSpaceEx(const QString&, quint64& toCaller, quint64& totalBytes, quint64& totalFree) override
    {
        if (!spaceOk)
            return false;
        // Half of the free space, so mixing up the two figures would change the share shown: 12 %
        // instead of 25 %.
        toCaller = free / 2;    // ignored by the update
        totalBytes = total;
        totalFree = free;
        return true;
    }
    QString MountPoint(QChar) override { return {}; }
};

class FakeSystem : public platform::SystemInfo {
public:
    platform::MEMORYSTATUSEX mem;
    platform::SYSTEM_POWER_STATUS power;
    bool GlobalMemoryStatusEx(platform::MEMORYSTATUSEX* s) override { *s = mem; return true; }
    bool GetSystemPowerStatus(platform::SYSTEM_POWER_STATUS* s) override { *s = power; return true; }
};

class FakeWaveOut : public platform::WaveOut {
public:
    bool present = true;
    quint32 level = 0;
    // The accepted levels, in order; a write refused for want of a device leaves no trace here.
    QList<quint32> writes;
    int reads = 0;
    bool GetVolume(quint32* l) override
    {
        // Counts failed reads as well.
        ++reads;
        if (!present)
            return false;
        *l = level;
        return true;
    }
    bool SetVolume(quint32 l) override
    {
        if (!present)
            return false;
        writes.append(l);
        level = l;
        return true;
    }
};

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
    // These three lines must follow the assignment above, which would otherwise bring back the
    // mask and both flags.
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
    // Memory and battery gauges have no drive behind them, so their root path is left alone; 'C'
    // gives C:\.
    if (kind != '@' && kind != '#')
        g->RootPath = QString(QLatin1Char(kind)) + QStringLiteral(":\\");
    // The list's size is taken before the append, so the first gauge sits at 0 and the third at
    // 64.
    g->setGeometry(0, 32 * int(p.GaugeList.size()), 120, 32);
    p.GaugeList.append(g);
    return g;
}
