// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux implementations behind the platform seam.
#include "platform/Port.h"

#include "platform/common/DrivesLetterMemory.h"
#include "platform/linux/DeviceMonitorLinux.h"
#include "platform/linux/DrivesLinux.h"
#include "platform/linux/PerfDataLinux.h"
#include "platform/xdg/ShellImpl.h"
#include "platform/linux/SystemInfoLinux.h"
#include "platform/linux/WaveOutSystem.h"

namespace platform::port {

std::unique_ptr<Drives> makeDrives()
{
    LinuxDrives::Options o;
    o.memory = makeRegistryLetterMemory();
    return std::make_unique<LinuxDrives>(std::move(o));
}

std::unique_ptr<SystemInfo> makeSystemInfo() { return std::make_unique<LinuxSystemInfo>(); }
std::unique_ptr<PerfDataSource> makePerfDataSource() { return std::make_unique<LinuxPerfData>("/proc"); }
std::unique_ptr<WaveOut> makeWaveOut() { return makeSystemWaveOut(); }
std::unique_ptr<Shell> makeShell() { return std::make_unique<DesktopShell>(); }

} // namespace platform::port

namespace platform {

DeviceMonitor* CreateDeviceMonitor(QObject* parent)
{
    return new LinuxDeviceMonitor(parent);
}

} // namespace platform
