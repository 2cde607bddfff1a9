/*
 * Replaces the C allocation functions with versions that add one to a shared counter and pass the
 * request on to glibc.
 */
#include "UMallocCount.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

// glibc's own entry points; the replacements below forward to them.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

// Initialised at compile time, so allocations made before any constructor has run are counted too.
std::atomic<int64_t> GCount { 0 };

// Relaxed order is enough: the total must be exact, but it orders no other memory between threads.
inline void Count() { GCount.fetch_add(1, std::memory_order_relaxed); }

} // namespace

int64_t vel_bench::MallocCount()
{
    return GCount.load(std::memory_order_relaxed);
}

extern "C" {

void* malloc(size_t n)
{
    Count();
    return __libc_malloc(n);
}

void* calloc(size_t n, size_t size)
{
    Count();
    return __libc_calloc(n, size);
}

void* realloc(void* p, size_t n)
{
    Count();
    return __libc_realloc(p, n);
}

// Not counted, so the total never falls.
void free(void* p)
{
    __libc_free(p);
}

void* memalign(size_t align, size_t n)
{
    Count();
    return __libc_memalign(align, n);
}

void* aligned_alloc(size_t align, size_t n)
{
    Count();
    return __libc_memalign(align, n);
}

int posix_memalign(void** out, size_t align, size_t n)
{
    Count();
    // Failure is returned as an error code, with *out left alone.
    void* p = __libc_memalign(align, n);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}

void* valloc(size_t n)
{
    Count();
    return __libc_memalign(4096, n);
}

} // extern "C"
