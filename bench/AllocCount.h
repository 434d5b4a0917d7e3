// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Heap allocations made by the calling thread since it started. The bench
// binaries that link AllocCount.cpp replace the global operator new/delete
// and, unless sanitized, also wrap malloc and its kin: Qt's containers and
// QString allocate with malloc, never with operator new.
#include <benchmark/benchmark.h>

namespace alloccount {

long long News();      // operator new (all forms)
long long Heap();      // every heap allocation: operator new and malloc/calloc/realloc/...
bool HeapCounted();    // false when malloc is not wrapped (sanitizer builds)

// Counts the allocations of the benchmark loop and reports them per
// iteration as the counters "new/op" and "heap/op".
class Scope {
public:
    explicit Scope(benchmark::State& state) : m_state(state), m_news(News()), m_heap(Heap()) {}
    ~Scope()
    {
        const double n = double(m_state.iterations() ? m_state.iterations() : 1);
        m_state.counters["new/op"] = double(News() - m_news) / n;
        if (HeapCounted())
            m_state.counters["heap/op"] = double(Heap() - m_heap) / n;
    }

private:
    benchmark::State& m_state;
    long long m_news;
    long long m_heap;
};

} // namespace alloccount
