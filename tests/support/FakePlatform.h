#pragma once
// Fakes of the platform layer for the main window's tests.
#include "platform/Audio.h"
#include "platform/Drives.h"
#include "platform/Shell.h"
#include "platform/System.h"

#include <QMap>
#include <QStringList>

struct FakeDrive {
    unsigned type = platform::DRIVE_FIXED;
    QString label;
    quint64 total = 100'000'000'000ULL;
    quint64 free = 25'000'000'000ULL;
    bool ready = true;
    QString mountPoint;
};

class FakeDrives : public platform::Drives {
public:
    QMap<QChar, FakeDrive> drives;
    int spaceQueries = 0;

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
        ++spaceQueries;
        auto it = drives.constFind(root.at(0));
        if (it == drives.cend() || !it->ready)
            return false;
        toCaller = totalFree = it->free;
        total = it->total;
        return true;
    }
    QString MountPoint(QChar letter) override { return drives.value(letter).mountPoint; }
};

class FakeSystem : public platform::SystemInfo {
public:
    platform::MEMORYSTATUSEX mem;
    platform::SYSTEM_POWER_STATUS power;
    FakeSystem()
    {
        mem.dwMemoryLoad = 57;
        mem.ullTotalPhys = 2ULL << 30;
        mem.ullAvailPhys = 900'000'000ULL;
        power.ACLineStatus = 1;
        power.BatteryFlag = 128;
        power.BatteryLifePercent = 255;
    }
    bool GlobalMemoryStatusEx(platform::MEMORYSTATUSEX* s) override { *s = mem; return true; }
    bool GetSystemPowerStatus(platform::SYSTEM_POWER_STATUS* s) override { *s = power; return true; }
};

class FakeWaveOut : public platform::WaveOut {
public:
    bool GetVolume(quint32*) override { return false; }
    bool SetVolume(quint32) override { return false; }
};

class FakeShell : public platform::Shell {
public:
    struct Call { QString verb, file; };
    struct Copy { QStringList sources; QString destination; };
    QList<Call> executed;
    QList<Copy> copies;
    bool ShellExecute(QWidget*, const QString& verb, const QString& file) override
    {
        executed.append({verb, file});
        return true;
    }
    void CopyFiles(QWidget*, const QStringList& sources, const QString& destination) override
    {
        copies.append({sources, destination});
    }
};

// Installs the fakes for the life of a test object.
struct FakePlatform {
    FakeDrives drives;
    FakeSystem system;
    FakeWaveOut wave;
    FakeShell shell;
    FakePlatform()
    {
        platform::setDrives(&drives);
        platform::setSystemInfo(&system);
        platform::setWaveOut(&wave);
        platform::setShell(&shell);
    }
    ~FakePlatform()
    {
        platform::setDrives(nullptr);
        platform::setSystemInfo(nullptr);
        platform::setWaveOut(nullptr);
        platform::setShell(nullptr);
    }
};
