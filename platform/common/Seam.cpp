// SPDX-License-Identifier: GPL-3.0-or-later
// The one place the program's code gets its platform services from: the
// port's implementation, built on first use, unless a test set a fake.
#include "platform/Port.h"

#include "platform/Audio.h"
#include "platform/DataPaths.h"
#include "platform/Desktop.h"
#include "platform/DeviceMonitor.h"
#include "platform/Drives.h"
#include "platform/PerfData.h"
#include "platform/Shell.h"
#include "platform/System.h"

namespace platform {

namespace {

// Holds one slot for each platform service and hands out either the fake set there or the port's
// own object. Each getter passes its port::make function to Slot::get, which builds the object on
// the first request made with no fake set; each setter only swaps a pointer, and null brings the
// port's object back. Two wrappers, for the drives and the data paths, forward their calls through
// those getters, so a piece can hold one reference that stays right when a fake comes or goes.
template <typename T>
struct Slot {
    // Not owned: whoever sets it keeps it alive until it is taken away.
    T* fake = nullptr;
    template <typename Make>
    T& get(Make make)
    {
        // Tested on every call and before the static, so with a fake set from the start the port's
        // object is not built.
        if (fake)
            return *fake;
        // Built once per T and Make type, not per Slot object, so each T needs a single slot. make
        // must return an object, as the result is dereferenced untested, and must not ask for the
        // same service while it runs, which would re-enter this initialisation.
        static const std::unique_ptr<T> system = make();
        return *system;
    }
};

Slot<Drives> g_drives;
Slot<SystemInfo> g_systemInfo;
Slot<PerfDataSource> g_perf;
Slot<WaveOut> g_waveOut;
Slot<Shell> g_shell;
Slot<Desktop> g_desktop;
Slot<DataPaths> g_dataPaths;
Slot<DeviceMonitors> g_deviceMonitors;

} // namespace

Drives& drives() { return g_drives.get(port::makeDrives); }
void setDrives(Drives* fake) { g_drives.fake = fake; }

SystemInfo& systemInfo() { return g_systemInfo.get(port::makeSystemInfo); }
void setSystemInfo(SystemInfo* fake) { g_systemInfo.fake = fake; }

PerfDataSource& perfDataSource() { return g_perf.get(port::makePerfDataSource); }
void setPerfDataSource(PerfDataSource* fake) { g_perf.fake = fake; }

WaveOut& waveOut() { return g_waveOut.get(port::makeWaveOut); }
void setWaveOut(WaveOut* fake) { g_waveOut.fake = fake; }

Shell& shell() { return g_shell.get(port::makeShell); }
void setShell(Shell* fake) { g_shell.fake = fake; }

Desktop& desktop() { return g_desktop.get(port::makeDesktop); }
void setDesktop(Desktop* fake) { g_desktop.fake = fake; }

DataPaths& dataPaths() { return g_dataPaths.get(port::makeDataPaths); }
void setDataPaths(DataPaths* fake) { g_dataPaths.fake = fake; }

DeviceMonitors& deviceMonitors() { return g_deviceMonitors.get(port::makeDeviceMonitors); }
void setDeviceMonitors(DeviceMonitors* fake) { g_deviceMonitors.fake = fake; }

namespace port {

namespace {

// Each call asks the seam again: a piece built while a test's fake was set
// never keeps that fake once the test has taken it away.
class SeamDrives final : public Drives {
public:
    // SeamDrives must not be what drives() itself returns, or each call would call itself without
    // end.
    quint32 GetLogicalDrives() override { return drives().GetLogicalDrives(); }
    unsigned GetDriveType(const QString& rootPath) override { return drives().GetDriveType(rootPath); }
    bool GetVolumeInformation(const QString& rootPath, QString& volumeName) override
    {
        return drives().GetVolumeInformation(rootPath, volumeName);
    }
    bool GetDiskFreeSpaceEx(const QString& rootPath, quint64& freeToCaller, quint64& totalBytes,
                            quint64& totalFree) override
    {
        return drives().GetDiskFreeSpaceEx(rootPath, freeToCaller, totalBytes, totalFree);
    }
    QString MountPoint(QChar letter) override { return drives().MountPoint(letter); }
    QByteArray MountPointBytes(QChar letter) override { return drives().MountPointBytes(letter); }
    void PrepareDiskFreeSpace(const QStringList& rootPaths) override { drives().PrepareDiskFreeSpace(rootPaths); }
};

class SeamDataPaths final : public DataPaths {
public:
    QString ExecutablePath() override { return dataPaths().ExecutablePath(); }
    QString UserConfigFolder() override { return dataPaths().UserConfigFolder(); }
    QString UserConfigBase() override { return dataPaths().UserConfigBase(); }
    QString UserRuntimeFolder() override { return dataPaths().UserRuntimeFolder(); }
    QString UserCacheBase() override { return dataPaths().UserCacheBase(); }
    QStringList DataFolders() override { return dataPaths().DataFolders(); }
    QStringList MessageLanguages() override { return dataPaths().MessageLanguages(); }
};

} // namespace

Drives& seamDrives()
{
    // Building it does not call drives(), so a port can take this reference while its own objects
    // are still being made.
    static SeamDrives d;
    return d;
}

DataPaths& seamDataPaths()
{
    static SeamDataPaths p;
    return p;
}

} // namespace port

} // namespace platform
