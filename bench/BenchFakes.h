#pragma once
// Fake drive and system layers for the passes, after the main window
// tests' fakes.
#include "platform/Drives.h"
#include "platform/System.h"

#include <QMap>

struct BenchDrive {
    unsigned type = platform::DRIVE_FIXED;
    QString label;
    quint64 total = 100'000'000'000ULL;
    quint64 free = 25'000'000'000ULL;
    bool ready = true;
};

class BenchDrives : public platform::Drives {
public:
    QMap<QChar, BenchDrive> drives;

    quint32 GetLogicalDrives() override
    {
        quint32 m = 0;
        for (auto it = drives.cbegin(); it != drives.cend(); ++it)
            m |= 1u << (it.key().unicode() - 'A');
        return m;
    }
    unsigned GetDriveType(const QString& root) override
    {
        auto it = drives.constFind(root.at(0));
        return it == drives.cend() ? platform::DRIVE_NO_ROOT_DIR : it->type;
    }
    bool GetVolumeInformation(const QString& root, QString& name) override
    {
        auto it = drives.constFind(root.at(0));
        if (it == drives.cend() || !it->ready)
            return false;
        name = it->label;
        return true;
    }
    bool GetDiskFreeSpaceEx(const QString& root, quint64& toCaller, quint64& total, quint64& totalFree) override
    {
        auto it = drives.constFind(root.at(0));
        if (it == drives.cend() || !it->ready)
            return false;
        toCaller = totalFree = it->free;
        total = it->total;
        return true;
    }
    QString MountPoint(QChar) override { return {}; }
};

class BenchSystem : public platform::SystemInfo {
public:
    platform::MEMORYSTATUSEX mem;
    platform::SYSTEM_POWER_STATUS power;
    BenchSystem()
    {
        mem.dwMemoryLoad = 57;
        mem.ullTotalPhys = 16ULL << 30;
        mem.ullAvailPhys = 7'000'000'000ULL;
        power.ACLineStatus = 1;
        power.BatteryFlag = 128;
        power.BatteryLifePercent = 255;
    }
    bool GlobalMemoryStatusEx(platform::MEMORYSTATUSEX* s) override { *s = mem; return true; }
    bool GetSystemPowerStatus(platform::SYSTEM_POWER_STATUS* s) override { *s = power; return true; }
};

// Ten fixed drives C..L with labels, three of them nearly full.
inline void FillTenDrives(BenchDrives& d)
{
    for (int i = 0; i < 10; ++i) {
        BenchDrive drive;
        drive.label = QStringLiteral("Volume %1").arg(i);
        drive.total = (quint64(i) + 1) * 250'000'000'000ULL;
        drive.free = (i % 3 == 0) ? drive.total / 100 : drive.total / 3;
        d.drives[QChar(u'C' + i)] = drive;
    }
}
