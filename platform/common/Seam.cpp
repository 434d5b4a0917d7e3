// SPDX-License-Identifier: GPL-3.0-or-later
// The one place the Parts' code gets its platform pieces from: the port's
// implementation, built on first use, unless a test set a fake.
#include "platform/Port.h"

#include "platform/Audio.h"
#include "platform/Drives.h"
#include "platform/PerfData.h"
#include "platform/Shell.h"
#include "platform/System.h"

namespace platform {

namespace {

template <typename T>
struct Slot {
    T* fake = nullptr;
    T& get(std::unique_ptr<T> (*make)())
    {
        if (fake)
            return *fake;
        static const std::unique_ptr<T> system = make();
        return *system;
    }
};

Slot<Drives> g_drives;
Slot<SystemInfo> g_systemInfo;
Slot<PerfDataSource> g_perf;
Slot<WaveOut> g_waveOut;
Slot<Shell> g_shell;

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

} // namespace platform
