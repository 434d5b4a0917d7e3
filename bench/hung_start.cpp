// SPDX-License-Identifier: GPL-3.0-or-later
// The start's gauge set with network shares whose space query never
// returns (a statvfs that blocks, put in through the drive layer's seam):
// from the window's creation to its first paint, with 0, 1 and 23 hung
// shares (23: every letter from D to Z). Wall time, one start per
// iteration, each with a drive layer of its own; the hung queries are let
// go outside the timed part.
#include "bench/BenchSupport.h"
#include "main/Principal.h"
#include "platform/Drives.h"
#include "platform/linux/DrivesLinux.h"
#include "tests/support/HangingShare.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <sys/statvfs.h>

namespace {

QString g_table;

void BM_StartWithHungShares(benchmark::State& state)
{
    const int hung = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto gate = std::make_shared<Gate>();
        platform::LinuxDrives::Options o;
        o.root.clear();
        o.probeDevices = false;
        o.mountInfoPath = g_table;
        o.statvfs = [gate, hung](const char* path, struct statvfs* out) {
            const char* n = std::strstr(path, "/share");
            return GatedStatvfs(*gate, n && std::atoi(n + 6) < hung, out);
        };
        auto drives = std::make_unique<platform::LinuxDrives>(o);
        platform::setDrives(drives.get());
        auto p = std::make_unique<TPrinc>();
        p->LoadMainTexts();
        p->LoadDriveIcons();
        p->Settings = DefaultSettings();
        p->Settings.DisplayMask = ShowHardDisk | ShowNetwork;
        p->Timer1->SetEnabled(false);
        p->StatusBarTimer->SetEnabled(false);
        state.ResumeTiming();

        p->BuildGaugeSet();
        p->show();
        p->repaint();   // the first paint, done now rather than posted

        state.PauseTiming();
        gate->release();
        p.reset();
        platform::setDrives(nullptr);
        drives.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartWithHungShares)->Arg(0)->Arg(1)->Arg(23)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    bench::HeadlessByDefault();
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    g_table = home.filePath(QStringLiteral("mountinfo"));
    {
        QFile f(g_table);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write("20 1 8:2 / / rw,relatime - ext4 /dev/sda2 rw\n");
        for (int n = 0; n < 23; ++n)
            f.write(QByteArray::number(30 + n) + " 20 0:" + QByteArray::number(50 + n) + " / /mnt/share"
                    + QByteArray::number(n) + " rw,relatime - nfs4 server:/export" + QByteArray::number(n) + " rw\n");
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Kiblor"));
    return bench::RunBenchmarks(argc, argv);
}
