// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a port supplies: the system's implementation of each interface.
// Each port defines these once, in its Port.cpp (with CreateDeviceMonitor);
// platform/common/Seam.cpp hands them out (or the fake a test set) through
// drives(), shell(), ...
#include <memory>
#include <thread>

namespace platform {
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

// Keeps a worker thread on the processor its caller runs on, where the
// system allows it; `held` is the processor it was last held to (-1: none).
// A port may do nothing.
void HoldToCallersProcessor(std::thread::native_handle_type thread, int& held);

} // namespace platform::port
