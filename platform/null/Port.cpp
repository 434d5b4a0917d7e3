// SPDX-License-Identifier: GPL-3.0-or-later
// The null port: every piece is there and finds nothing. A new port starts
// as a copy of this folder and replaces one piece at a time.
#include "platform/Port.h"

#include "platform/Audio.h"
#include "platform/DeviceMonitor.h"
#include "platform/Drives.h"
#include "platform/PerfData.h"
#include "platform/Shell.h"
#include "platform/System.h"
#include "platform/common/PerfBlockWriter.h"

namespace platform {

namespace {

class NullDrives : public Drives {
public:
    quint32 GetLogicalDrives() override { return 0; }
    unsigned GetDriveType(const QString&) override { return DRIVE_NO_ROOT_DIR; }
    bool GetVolumeInformation(const QString&, QString&) override { return false; }
    bool GetDiskFreeSpaceEx(const QString&, quint64&, quint64&, quint64&) override { return false; }
    QString MountPoint(QChar) override { return {}; }
};

class NullSystemInfo : public SystemInfo {
public:
    bool GlobalMemoryStatusEx(MEMORYSTATUSEX*) override { return false; }
    bool GetSystemPowerStatus(SYSTEM_POWER_STATUS*) override { return false; }
};

// A port gives the processors' idle ticks; the block is written for it.
class NoProcessorTicks : public ProcessorTickReader {
public:
    bool Read(ProcessorTicks&) override { return false; }
};

class NullWaveOut : public WaveOut {
public:
    bool GetVolume(quint32*) override { return false; }
    bool SetVolume(quint32) override { return false; }
};

class NullShell : public Shell {
public:
    bool ShellExecute(QWidget*, const QString&, const QString&) override { return false; }
    void CopyFiles(QWidget*, const QStringList&, const QString&) override {}
};

} // namespace

namespace port {

std::unique_ptr<Drives> makeDrives() { return std::make_unique<NullDrives>(); }
std::unique_ptr<SystemInfo> makeSystemInfo() { return std::make_unique<NullSystemInfo>(); }
std::unique_ptr<PerfDataSource> makePerfDataSource()
{
    return std::make_unique<PerfBlockWriter>(std::make_unique<NoProcessorTicks>());
}
std::unique_ptr<WaveOut> makeWaveOut() { return std::make_unique<NullWaveOut>(); }
std::unique_ptr<Shell> makeShell() { return std::make_unique<NullShell>(); }

} // namespace port

// No device events: the gauge set is built once.
DeviceMonitor* CreateDeviceMonitor(QObject* parent) { return new DeviceMonitor(parent); }

} // namespace platform
