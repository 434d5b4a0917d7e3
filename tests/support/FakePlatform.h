// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one set of fakes of the platform layer (and of the processor source)
// for every test and benchmark. Each fake is plain data the test sets; the
// hooks are installed by FakePlatform or by the test itself.
#include "measure/CpuSource.h"
#include "measure/CpuUsage.h"
#include "platform/Audio.h"
#include "platform/DeviceMonitor.h"
#include "platform/Drives.h"
#include "platform/Shell.h"
#include "platform/System.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QStringList>

#include <optional>
#include <vector>

struct FakeDrive {
    unsigned type = platform::DRIVE_FIXED;
    QString label;
    quint64 total = 100'000'000'000ULL;
    quint64 free = 25'000'000'000ULL;
    bool ready = true;                  // false: neither label nor space reads
    QString mountPoint;
};

class FakeDrives : public platform::Drives {
public:
    QMap<QChar, FakeDrive> drives;
    // Answers for every letter not in the map (a gauge tested on its own);
    // such letters are still not in the logical drive mask.
    std::optional<FakeDrive> anyLetter;
    QMap<QChar, QByteArray> mountPointBytes;   // names that are not UTF-8; else the mount point's
    bool labelsReadable = true;         // false: every label read fails
    bool spaceReadable = true;          // false: every space read fails
    // The filesystem's total free space is then twice the free space left
    // to the caller (a reserve for the superuser); the gauges must show the
    // caller's.
    bool callerFreeDiffers = false;
    int spaceQueries = 0;
    QString lastRoot;                   // of the last label read

    int tableReads = 0;                 // GetLogicalDrives calls

    quint32 GetLogicalDrives() override
    {
        ++tableReads;
        quint32 m = 0;
        for (auto it = drives.cbegin(); it != drives.cend(); ++it)
            m |= 1u << (it.key().unicode() - 'A');
        return m;
    }
    unsigned GetDriveType(const QString& root) override
    {
        const FakeDrive* d = find(root);
        return d ? d->type : platform::DRIVE_NO_ROOT_DIR;
    }
    bool GetVolumeInformation(const QString& root, QString& name) override
    {
        lastRoot = root;
        const FakeDrive* d = find(root);
        if (!d || !d->ready || !labelsReadable)
            return false;
        name = d->label;
        return true;
    }
    bool GetDiskFreeSpaceEx(const QString& root, quint64& toCaller, quint64& total, quint64& totalFree) override
    {
        ++spaceQueries;
        const FakeDrive* d = find(root);
        if (!d || !d->ready || !spaceReadable)
            return false;
        toCaller = d->free;
        totalFree = callerFreeDiffers ? d->free * 2 : d->free;
        total = d->total;
        return true;
    }
    QString MountPoint(QChar letter) override
    {
        const FakeDrive* d = find(QString(letter));
        return d ? d->mountPoint : QString();
    }
    QByteArray MountPointBytes(QChar letter) override
    {
        const FakeDrive* d = find(QString(letter));
        return !d ? QByteArray() : mountPointBytes.value(letter, d->mountPoint.toUtf8());
    }

private:
    const FakeDrive* find(const QString& root) const
    {
        if (root.isEmpty())
            return nullptr;
        auto it = drives.constFind(root.at(0));
        if (it != drives.cend())
            return &*it;
        return anyLetter ? &*anyLetter : nullptr;
    }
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
    bool present = true;                // false: no device
    quint32 level = 0;
    QList<quint32> writes;
    int reads = 0;
    bool GetVolume(quint32* l) override
    {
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

// Device monitors the test signals by hand; they count the resumes.
class FakeDeviceMonitor : public platform::DeviceMonitor {
public:
    using DeviceMonitor::DeviceMonitor;
    int resumes = 0;
    void Resume() override { ++resumes; }
};

class FakeDeviceMonitors : public platform::DeviceMonitors {
public:
    QList<QPointer<FakeDeviceMonitor>> made;
    platform::DeviceMonitor* Create(QObject* parent) override
    {
        auto* m = new FakeDeviceMonitor(parent);
        made.append(m);
        return m;
    }
};

// The processor instances: the processors, then their total.
class FakeCpu : public CpuSource {
public:
    std::vector<double> loads;
    bool failCollect = false;
    mutable int collects = 0;

    void Collect() const override
    {
        ++collects;
        if (failCollect)
            throw ECpuUsage("Unable to locate the \"Processor\" performance object");
    }
    qint32 Count() const override { return qint32(loads.size()); }
    double Usage(qint32 i) const override
    {
        if (i < 0 || i >= qint32(loads.size()))
            throw ECpuUsage("CPU index out of bounds");
        return loads[size_t(i)];
    }
};

// Installs the platform fakes for the life of a test object: no drives, a
// machine on mains without a battery, no sound device, a shell that records,
// device monitors that signal only when the test says so.
struct FakePlatform {
    FakeDrives drives;
    FakeSystem system;
    FakeWaveOut wave;
    FakeShell shell;
    FakeDeviceMonitors monitors;
    FakePlatform()
    {
        wave.present = false;
        platform::setDrives(&drives);
        platform::setSystemInfo(&system);
        platform::setWaveOut(&wave);
        platform::setShell(&shell);
        platform::setDeviceMonitors(&monitors);
    }
    ~FakePlatform()
    {
        platform::setDrives(nullptr);
        platform::setSystemInfo(nullptr);
        platform::setWaveOut(nullptr);
        platform::setShell(nullptr);
        platform::setDeviceMonitors(nullptr);
    }
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;
};
