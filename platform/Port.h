// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a port supplies: the system's implementation of each service. Each
// port defines these once, in its Port.cpp; platform/common/Seam.cpp hands
// them out (or the fake a test set) through drives(), shell(), ... Port.cpp
// sits at the top of the platform layer: it gives each piece what it needs
// (another service, a store) when it builds it.
#include <memory>

namespace platform {
class DataPaths;
class Desktop;
class DeviceMonitors;
class Drives;
class PerfDataSource;
class Shell;
class SystemInfo;
class WaveOut;
} // namespace platform

namespace platform::port {

std::unique_ptr<Drives> makeDrives();
std::unique_ptr<SystemInfo> makeSystemInfo();
std::unique_ptr<PerfDataSource> makePerfDataSource();
std::unique_ptr<WaveOut> makeWaveOut();
std::unique_ptr<Shell> makeShell();
std::unique_ptr<Desktop> makeDesktop();
std::unique_ptr<DataPaths> makeDataPaths();
std::unique_ptr<DeviceMonitors> makeDeviceMonitors();

// What Port.cpp hands a piece that uses another service: these ask the seam
// at each call, so the piece follows a fake set or taken away after it was
// built.
Drives& seamDrives();
DataPaths& seamDataPaths();

} // namespace platform::port
