// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux implementations behind the platform seam. Each piece gets here
// what it needs from the others, so that no piece calls the seam.
#include "platform/Port.h"

#include "platform/DeviceMonitor.h"
#include "platform/common/DrivesLetterMemory.h"
#include "platform/linux/DataPathsLinux.h"
#include "platform/linux/DesktopLinux.h"
#include "platform/linux/DeviceMonitorLinux.h"
#include "platform/linux/DrivesLinux.h"
#include "platform/linux/PerfDataLinux.h"
#include "platform/linux/SystemInfoLinux.h"
#include "platform/linux/WaveOutSystem.h"
#include "platform/xdg/ShellImpl.h"

namespace platform::port {

namespace {

// Builds the Linux implementation of each platform service and hands it back behind its portable
// interface, so callers don't see the concrete types. Most factories just construct an object; the
// drives are given their letter memory first, and the shell and desktop take another service from
// the seam.
class LinuxDeviceMonitors : public DeviceMonitors {
public:
    DeviceMonitor* Create(QObject* parent) override { return new LinuxDeviceMonitor(parent); }
};

} // namespace

std::unique_ptr<Drives> makeDrives()
{
    LinuxDrives::Options o;
    // Must be set before the options are moved into the drives object on the next line.
    o.memory = makeRegistryLetterMemory();
    return std::make_unique<LinuxDrives>(std::move(o));
}

std::unique_ptr<SystemInfo> makeSystemInfo() { return std::make_unique<LinuxSystemInfo>(); }
// Creation does not open /proc/stat: the tick reader does that on its first Read, so an unreadable
// file shows up there.
std::unique_ptr<PerfDataSource> makePerfDataSource() { return std::make_unique<LinuxPerfData>("/proc"); }
std::unique_ptr<WaveOut> makeWaveOut() { return makeSystemWaveOut(); }
std::unique_ptr<Shell> makeShell() { return std::make_unique<DesktopShell>(seamDrives()); }
std::unique_ptr<Desktop> makeDesktop() { return std::make_unique<LinuxDesktop>(seamDataPaths()); }
std::unique_ptr<DataPaths> makeDataPaths() { return std::make_unique<LinuxDataPaths>(); }
std::unique_ptr<DeviceMonitors> makeDeviceMonitors() { return std::make_unique<LinuxDeviceMonitors>(); }

} // namespace platform::port
