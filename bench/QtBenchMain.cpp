// SPDX-License-Identifier: GPL-3.0-or-later
// main() of the bench binaries that need a QApplication: headless, with the
// private folders the benchmarks may write to, then Google Benchmark.
#include "bench/BenchSupport.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    bench::HeadlessByDefault();   // before QApplication
    QTemporaryDir home;
    if (home.isValid())
        bench::UsePrivateFolders(home.path());
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Kiblor"));
    return bench::RunBenchmarks(argc, argv);
}
