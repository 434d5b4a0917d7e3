// SPDX-License-Identifier: GPL-3.0-or-later
// The status pass after a device change, over six real drives: tmpfs mounts
// in a private mount namespace of this process (root, or an unprivileged
// user namespace), read through the system's drive layer. Reports process
// CPU time (every thread: the query worker's share counts) and heap
// allocations per pass, and the private dirty memory before and after the
// loop.
#include "bench/BenchSupport.h"
#include "AllocCount.h"
#include "main/Principal.h"
#include "platform/Drives.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

constexpr int kDrives = 6;
QString g_base;
QString g_skip;


double ProcessCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

long PrivateDirtyKb()
{
    QFile f(QStringLiteral("/proc/self/smaps_rollup"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("Private_Dirty:"))
            return line.mid(14).trimmed().split(' ').first().toLong();
    return -1;
}

// The window with the six drives shown as RAM disks, the status bar, the
// memory gauge, shown on the offscreen platform, timers stopped.
std::unique_ptr<TPrinc> MakeWindow(quint32 mask)
{
    auto p = std::make_unique<TPrinc>();
    p->LoadMainTexts();
    p->LoadDriveIcons();
    p->Settings = DefaultSettings();
    p->Settings.DisplayMask = mask;
    p->Timer1->SetEnabled(false);
    p->StatusBarTimer->SetEnabled(false);
    p->BuildGaugeSet();
    p->show();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    return p;
}

constexpr quint32 kMask = ShowMemory | ShowRamDisk | ShowStatusBar;

// One status pass after a device change that rebuilds: the mask takes a
// bit that shows no drive here, turn about, so every pass rebuilds the same
// set of six drives, as after a drive came and went.
void Rebuild(benchmark::State& state, bool paint)
{
    if (!g_skip.isEmpty()) {
        state.SkipWithError(g_skip.toStdString().c_str());
        return;
    }
    auto p = MakeWindow(kMask);
    int ours = 0;
    for (const TJaugeRix* g : p->GaugeList)
        ours += platform::drives().MountPoint(QLatin1Char(g->Lettre)).startsWith(g_base);
    if (ours != kDrives) {
        state.SkipWithError("the six mounts are not all shown");
        return;
    }
    auto pass = [&](int n) {
        p->Settings.DisplayMask = n % 2 ? kMask | ShowCdDvd : kMask;
        p->HandleDeviceChange();
        p->Timer1s();
        if (paint)
            QCoreApplication::processEvents();
    };
    // The first rebuild once left the dialog's memory behind.
    const long dirtyFirst0 = PrivateDirtyKb();
    pass(0);
    const long dirtyFirst1 = PrivateDirtyKb();
    for (int i = 1; i < 4; ++i)
        pass(i);
    const long dirty0 = PrivateDirtyKb();
    const double cpu0 = ProcessCpuSeconds();
    int n = 0;
    {
        alloccount::Scope allocs(state);
        for (auto _ : state)
            pass(n++);
    }
    const double cpu = ProcessCpuSeconds() - cpu0;
    const long dirty1 = PrivateDirtyKb();
    state.counters["gauges"] = double(p->GaugeList.size());
    state.counters["cpu us/rebuild"] = cpu * 1e6 / double(state.iterations());
    state.counters["dirty kB before"] = double(dirty0);
    state.counters["dirty kB growth"] = double(dirty1 - dirty0);
    state.counters["dirty kB first rebuild"] = double(dirtyFirst1 - dirtyFirst0);
}
// With the paint of the new set that the event loop runs after the pass.
void BM_Rebuild_SixTmpfsDrives(benchmark::State& state)
{
    Rebuild(state, true);
}
BENCHMARK(BM_Rebuild_SixTmpfsDrives)->MeasureProcessCPUTime()->Iterations(1000);

// The pass alone: the new set built and refreshed, not yet painted.
void BM_Rebuild_SixTmpfsDrives_NoPaint(benchmark::State& state)
{
    Rebuild(state, false);
}
BENCHMARK(BM_Rebuild_SixTmpfsDrives_NoPaint)->MeasureProcessCPUTime()->Iterations(1000);

// A device event that changes nothing shown (another namespace's mount, a
// backing-device uevent): the pass reads the table once and compares.
void BM_DeviceEvent_NothingShownChanged(benchmark::State& state)
{
    if (!g_skip.isEmpty()) {
        state.SkipWithError(g_skip.toStdString().c_str());
        return;
    }
    auto p = MakeWindow(kMask);
    const TJaugeRix* first = p->GaugeList.value(0);
    const double cpu0 = ProcessCpuSeconds();
    {
        alloccount::Scope allocs(state);
        for (auto _ : state) {
            p->HandleDeviceChange();
            p->Timer1s();
        }
    }
    const double cpu = ProcessCpuSeconds() - cpu0;
    if (p->GaugeList.value(0) != first)
        state.SkipWithError("a pass rebuilt");
    state.counters["cpu us/pass"] = cpu * 1e6 / double(state.iterations());
}
BENCHMARK(BM_DeviceEvent_NothingShownChanged)->MeasureProcessCPUTime();

// The status pass with no device change, for comparison.
void BM_StatusPass_NoDeviceChange(benchmark::State& state)
{
    if (!g_skip.isEmpty()) {
        state.SkipWithError(g_skip.toStdString().c_str());
        return;
    }
    auto p = MakeWindow(kMask);
    alloccount::Scope allocs(state);
    for (auto _ : state)
        p->Timer1s();
}
BENCHMARK(BM_StatusPass_NoDeviceChange)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv)
{
    bench::HeadlessByDefault();
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    g_base = home.path() + QStringLiteral("/mounts");
    bench::MakeTmpfsDrives(g_base, kDrives, [](int) { return 64; }, &g_skip);
    bench::UsePrivateFolders(home.path());
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Kiblor"));
    const int rc = bench::RunBenchmarks(argc, argv);
    bench::UnmountDrives(g_base, kDrives);
    return rc;
}
