// SPDX-License-Identifier: GPL-3.0-or-later
// Replaced allocation functions of the bench binaries. Counts are per
// thread, so a library's helper thread does not show in the main thread's
// figures; the thread_local counters are constant-initialised in the
// executable, so reading them never allocates.
#include "AllocCount.h"

#include <cstdlib>
#include <new>

namespace {
// Both counters only ever rise, and they rise before the allocation is tried, so a refused request
// counts too. A figure for a stretch of code is the difference of two readings taken on the same
// thread.
thread_local long long tl_news = 0;
thread_local long long tl_heap = 0;
}

namespace alloccount {
long long News() { return tl_news; }
long long Heap() { return tl_heap; }
#ifdef DORVANE_BENCH_WRAP_MALLOC
bool HeapCounted() { return true; }
#else
// Heap() still rises in this build, but only through the operator new forms below, so Scope leaves
// out "heap/op" rather than report a partial total.
bool HeapCounted() { return false; }
#endif
} // namespace alloccount

#ifdef DORVANE_BENCH_WRAP_MALLOC
// glibc's own entry points; the executable's definitions interpose on every
// library's calls.
extern "C" {
// The wrappers must forward to these names: a call to malloc from inside malloc would come back to
// itself without end.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t size)
{
    ++tl_heap;
    return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size)
{
    ++tl_heap;
    return __libc_calloc(n, size);
}
// Each call counts as one allocation, even when the block is resized in place or shrunk.
void* realloc(void* p, std::size_t size)
{
    ++tl_heap;
    return __libc_realloc(p, size);
}
void free(void* p)
{
    __libc_free(p);
}
void* memalign(std::size_t alignment, std::size_t size)
{
    ++tl_heap;
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    ++tl_heap;
    return __libc_memalign(alignment, size);
}
// Failure is told by the return value, and *out is written only on success.
int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    ++tl_heap;
    void* p = __libc_memalign(alignment, size);
    if (!p)
        return 12;   // ENOMEM
    *out = p;
    return 0;
}
}
// operator new goes through malloc above, which counts it in the heap total.
#define COUNTED_MALLOC(size) std::malloc(size)
#else
// Here malloc is not wrapped, so the heap count is raised by hand; doing so in the wrapped build
// would count each new twice.
#define COUNTED_MALLOC(size) (++tl_heap, std::malloc(size))
#endif

namespace {
// malloc(0) may return null, which operator new would take for exhaustion, so a request for 0
// bytes asks for 1. Null comes back on failure, and the caller chooses between throwing and
// passing it on.
void* counted(std::size_t size)
{
    ++tl_news;
    return COUNTED_MALLOC(size ? size : 1);
}
void* countedAligned(std::size_t size, std::align_val_t al)
{
    ++tl_news;
    void* p = nullptr;
#ifndef DORVANE_BENCH_WRAP_MALLOC
    // With wrapping on, the posix_memalign above counts this itself.
    ++tl_heap;
#endif
    // posix_memalign rejects alignments below the size of a pointer: with 8-byte pointers, 4 is
    // raised to 8, while 64 stays 64.
    std::size_t a = std::size_t(al) < sizeof(void*) ? sizeof(void*) : std::size_t(al);
    if (posix_memalign(&p, a, size ? size : 1) != 0)
        return nullptr;
    return p;
}
} // namespace

void* operator new(std::size_t size)
{
    if (void* p = counted(size))
        return p;
    throw std::bad_alloc();
}
// Forwarding to the single-object form keeps the count at one per array and shares its throw.
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counted(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return counted(size); }
void* operator new(std::size_t size, std::align_val_t al)
{
    if (void* p = countedAligned(size, al))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t al) { return operator new(size, al); }
void* operator new(std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept { return countedAligned(size, al); }
void* operator new[](std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept { return countedAligned(size, al); }

// Plain and aligned blocks both come from the malloc family, so free releases either, and the size
// and alignment arguments can be ignored.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
