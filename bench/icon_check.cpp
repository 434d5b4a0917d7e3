// SPDX-License-Identifier: GPL-3.0-or-later
// The icon-theme check (the window icon's first question) with a hicolor
// cache of 64 MB made to make a reader loop or read to the end of the file:
// a bucket chain that loops on itself, and a folder list as long as the
// file, each entry a name with no NUL. The check must answer "maybe" at a
// cost that does not grow with the file.
#include "bench/BenchSupport.h"
#include "platform/xdg/DesktopX11.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>

namespace {

QString g_base;

void put32(QByteArray& b, qsizetype at, quint32 v)
{
    qToBigEndian(v, b.data() + at);
}

bool writeCache(bool loopingChain)
{
    constexpr qsizetype kSize = 64 << 20;
    QByteArray b(kSize, 'a');
    put32(b, 0, 0x00010000);
    put32(b, 4, 12);
    put32(b, 8, 24);
    put32(b, 12, 1);
    put32(b, 16, loopingChain ? 28 : 0xffffffffu);
    const quint32 folders = loopingChain ? 0 : quint32(kSize / 4 - 16);
    put32(b, 24, folders);
    put32(b, 28, 28);
    put32(b, 32, 40);
    put32(b, 36, 0);
    for (qsizetype at = 40; at + 4 <= kSize && !loopingChain; at += 4)
        put32(b, at, 40);
    QFile f(g_base + QStringLiteral("/hicolor/icon-theme.cache"));
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(b) == kSize;
}

void IconCheck(benchmark::State& state, bool loopingChain)
{
    if (!writeCache(loopingChain)) {
        state.SkipWithError("cannot write the cache");
        return;
    }
    bool maybe = false;
    for (auto _ : state)
        maybe = platform::XdgIconThemeCheck().MayHave(QStringLiteral("drive-optical"));
    if (!maybe)
        state.SkipWithError("the check said no");
}

void BM_IconCheck_64MB_LoopingChain(benchmark::State& state)
{
    IconCheck(state, true);
}
BENCHMARK(BM_IconCheck_64MB_LoopingChain)->Unit(benchmark::kMicrosecond);

void BM_IconCheck_64MB_EndlessFolderList(benchmark::State& state)
{
    IconCheck(state, false);
}
BENCHMARK(BM_IconCheck_64MB_EndlessFolderList)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    bench::HeadlessByDefault();
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    g_base = home.filePath(QStringLiteral("icons"));
    QDir().mkpath(g_base + QStringLiteral("/hicolor"));
    QApplication app(argc, argv);
    QIcon::setThemeSearchPaths({g_base});
    QIcon::setFallbackSearchPaths({});
    QIcon::setThemeName(QStringLiteral("hicolor"));
    QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
    return bench::RunBenchmarks(argc, argv);
}
