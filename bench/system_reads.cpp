// SPDX-License-Identifier: GPL-3.0-or-later
// The memory gauge's read of /proc/meminfo, on the real file.
#include "AllocCount.h"
#include "platform/linux/SystemInfoLinux.h"

#include <benchmark/benchmark.h>

namespace {

void BM_GlobalMemoryStatusEx(benchmark::State& state)
{
    platform::LinuxSystemInfo info;
    platform::MEMORYSTATUSEX status;
    if (!info.GlobalMemoryStatusEx(&status)) {
        state.SkipWithError("no /proc/meminfo");
        return;
    }
    alloccount::Scope allocs(state);
    for (auto _ : state) {
        info.GlobalMemoryStatusEx(&status);
        benchmark::DoNotOptimize(status);
    }
}
BENCHMARK(BM_GlobalMemoryStatusEx);

} // namespace

BENCHMARK_MAIN();
