// SPDX-License-Identifier: GPL-3.0-or-later
// The refresh pass over ten real drives: tmpfs mounts made in a private
// mount namespace of this process (root, or an unprivileged user namespace),
// read through the system's drive layer, statvfs and all. Reports process
// CPU time (every thread: the query worker's share counts) per drive.
#include "bench/BenchSupport.h"
#include "AllocCount.h"
#include "main/Principal.h"
#include "platform/Drives.h"
#include "platform/linux/MountTable.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

constexpr int kDrives = 10;
QString g_base;   // folder of the ten mounts
QString g_skip;   // why the namespace could not be made


double ProcessCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Passes back to back (the worker stays awake between them), or 5 ms apart
// like passes 15 s apart: each then wakes the worker and leaves it polling
// after its last query. The CPU counter covers the gaps, which the time
// columns leave out.
void RefreshTmpfs(benchmark::State& state, bool spaced)
{
    if (!g_skip.isEmpty()) {
        state.SkipWithError(g_skip.toStdString().c_str());
        return;
    }
    auto p = std::make_unique<TPrinc>();
    p->LoadMainTexts();
    p->LoadDriveIcons();
    p->Settings = DefaultSettings();
    p->Settings.DisplayMask = ShowRamDisk | ShowStatusBar;
    p->Timer1->SetEnabled(false);
    p->StatusBarTimer->SetEnabled(false);
    p->BuildGaugeSet();
    p->show();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    int ours = 0;
    for (const TJaugeRix* g : p->GaugeList)
        ours += platform::drives().MountPoint(QLatin1Char(g->Lettre)).startsWith(g_base);
    if (ours != kDrives) {
        state.SkipWithError("the ten mounts are not all shown");
        return;
    }
    for (int i = 0; i < 3; ++i)
        p->Timer1Timer();
    const double cpu0 = ProcessCpuSeconds();
    {
        alloccount::Scope allocs(state);
        for (auto _ : state) {
            p->Timer1Timer();
            if (spaced) {
                state.PauseTiming();
                usleep(5000);
                state.ResumeTiming();
            }
        }
    }
    const double cpu = ProcessCpuSeconds() - cpu0;
    const double drives = double(p->GaugeList.size());
    state.counters["drives"] = drives;
    state.counters["cpu us/drive"] = cpu * 1e6 / double(state.iterations()) / drives;
}

void BM_RefreshPass_TenTmpfsDrives(benchmark::State& state)
{
    RefreshTmpfs(state, false);
}
BENCHMARK(BM_RefreshPass_TenTmpfsDrives)->MeasureProcessCPUTime();

void BM_RefreshPass_TenTmpfsDrives_Spaced(benchmark::State& state)
{
    RefreshTmpfs(state, true);
}
BENCHMARK(BM_RefreshPass_TenTmpfsDrives_Spaced)->MeasureProcessCPUTime()->Iterations(400);

// The drive layer's part: one space query and one name query of one of the
// mounts, then the statvfs alone, to see what the hand-off to the worker costs.
void BM_DriveQueries_OneTmpfsDrive(benchmark::State& state)
{
    if (!g_skip.isEmpty()) {
        state.SkipWithError(g_skip.toStdString().c_str());
        return;
    }
    platform::Drives& drv = platform::drives();
    const quint32 letters = drv.GetLogicalDrives();
    QString root;
    for (int n = 0; n < 26 && root.isEmpty(); ++n)
        if ((letters >> n & 1) && drv.MountPoint(QChar(u'A' + n)).startsWith(g_base))
            root = QString(QChar(u'A' + n)) + QStringLiteral(":\\");
    if (root.isEmpty()) {
        state.SkipWithError("no mount of ours");
        return;
    }
    quint64 a = 0, b = 0, c = 0;
    QString name;
    for (auto _ : state) {
        drv.GetVolumeInformation(root, name);
        benchmark::DoNotOptimize(drv.GetDiskFreeSpaceEx(root, a, b, c));
    }
}
BENCHMARK(BM_DriveQueries_OneTmpfsDrive)->MeasureProcessCPUTime();

void BM_Statvfs_OneTmpfsDrive(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(g_base + QStringLiteral("/drive0"));
    struct statvfs v {};
    for (auto _ : state)
        benchmark::DoNotOptimize(statvfs(path.constData(), &v));
}
BENCHMARK(BM_Statvfs_OneTmpfsDrive);

// One read of this process's mount table (the ten mounts included), as at
// start and at every device change.
void BM_ParseMountInfoFile(benchmark::State& state)
{
    const QString path = QStringLiteral("/proc/self/mountinfo");
    qsizetype entries = 0;
    alloccount::Scope allocs(state);
    for (auto _ : state)
        entries = platform::parseMountInfoFile(path).size();
    state.counters["entries"] = double(entries);
}
BENCHMARK(BM_ParseMountInfoFile);

} // namespace

int main(int argc, char** argv)
{
    bench::HeadlessByDefault();
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    g_base = home.path() + QStringLiteral("/mounts");
    bench::MakeTmpfsDrives(g_base, kDrives, [](int i) { return (i + 1) * 64; }, &g_skip);
    bench::UsePrivateFolders(home.path());
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Kiblor"));
    const int rc = bench::RunBenchmarks(argc, argv);
    bench::UnmountDrives(g_base, kDrives);
    return rc;
}
