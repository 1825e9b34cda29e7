/*
 * Counts heap allocations per thread by replacing malloc, calloc, realloc and the plain, array,
 * nothrow and aligned forms of global operator new with versions that bump a thread-local counter
 * before forwarding to glibc's own entry points, while free and every delete forward without
 * counting. A ScopedAllocationCount turns counting on for its lifetime and snapshots the counter,
 * so count() gives the allocations made since then on the constructing thread. In sanitizer builds
 * nothing is replaced and the counter is never incremented.
 */
#include "support/AllocationCounter.h"

#include <cstddef>
#include <cstdlib>
#include <new>

// Sanitizer runtimes bring their own allocator; interposing malloc underneath them would mix
// two heaps. Sanitizer builds therefore count nothing, and the allocation checks only speak
// for the normal build.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define SOMBREL_COUNT_ALLOCATIONS 0
#else
 #define SOMBREL_COUNT_ALLOCATIONS 1
#endif

#if SOMBREL_COUNT_ALLOCATIONS
// glibc's own entry points, so the interposed functions below can forward to them.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void* __libc_memalign (std::size_t, std::size_t);
extern "C" void __libc_free (void*);

namespace
{
// Static TLS in the executable: reading it never allocates.
thread_local bool counting = false;
thread_local long allocations = 0;

// Increments only while a scope on this thread has counting on; allocations outside any scope
// leave the counter unchanged.
inline void note() noexcept
{
    if (counting)
        ++allocations;
}

void* allocateOrThrow (std::size_t size)
{
    note();
    // A zero-size request asks for one byte so that new still returns a distinct non-null pointer;
    // a null from malloc becomes std::bad_alloc.
    if (void* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    note();
    // Alignment comes first, then size, in glibc's memalign.
    if (void* p = __libc_memalign ((std::size_t) alignment, size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

extern "C"
{
void* malloc (std::size_t size) { note(); return __libc_malloc (size); }
void* calloc (std::size_t n, std::size_t size) { note(); return __libc_calloc (n, size); }
// Counted on every call, whatever the size or pointer passed.
void* realloc (void* p, std::size_t size) { note(); return __libc_realloc (p, size); }
// Releasing memory is never counted, only obtaining it.
void free (void* p) { __libc_free (p); }
}

void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { note(); return __libc_malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { note(); return __libc_malloc (size == 0 ? 1 : size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, a); }
void operator delete (void* p) noexcept { __libc_free (p); }
void operator delete[] (void* p) noexcept { __libc_free (p); }
void operator delete (void* p, std::size_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::size_t) noexcept { __libc_free (p); }
void operator delete (void* p, std::align_val_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { __libc_free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { __libc_free (p); }
#else
namespace
{
thread_local bool counting = false;
thread_local long allocations = 0;
} // namespace
#endif

namespace testsupport
{
long allocationsOnThisThread() noexcept { return allocations; }

bool allocationCountingAvailable() noexcept { return SOMBREL_COUNT_ALLOCATIONS != 0; }

// wasCounting lets a nested scope restore the outer scope's state on destruction instead of
// switching counting off beneath it.
ScopedAllocationCount::ScopedAllocationCount() noexcept
    : start (allocations), wasCounting (counting)
{
    counting = true;
}

ScopedAllocationCount::~ScopedAllocationCount() { counting = wasCounting; }

// Both counters are thread-local, so this reads only the constructing thread's allocations.
long ScopedAllocationCount::count() const noexcept { return allocations - start; }
} // namespace testsupport
