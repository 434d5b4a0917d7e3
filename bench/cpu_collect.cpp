// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of one status-pass sample: CollectCPUData and a GetCPUUsage per
// instance on the real /proc/stat, with the heap allocations it makes.
#include "measure/CpuUsage.h"

#include <benchmark/benchmark.h>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long long> g_allocations{0};
}

void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

static void BM_CollectAndRead(benchmark::State& state)
{
    CpuUsageInitialize();
    CollectCPUData();                       // warm: buffer sized, arrays allocated
    const int count = GetCPUCount();
    const long long before = g_allocations.load();
    double sum = 0;
    for (auto _ : state) {
        CollectCPUData();
        for (int i = 0; i < count; ++i)
            sum += GetCPUUsage(i);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["allocs/iter"] = benchmark::Counter(double(g_allocations.load() - before) / double(state.iterations()));
    state.counters["instances"] = count;
    CpuUsageFinalize();
}
BENCHMARK(BM_CollectAndRead);

BENCHMARK_MAIN();
