#pragma once
// Counts every heap allocation of the process at malloc: the C allocator's
// entry points are replaced in the benchmark binary and forward to glibc, so
// allocations made by Qt, the C library and operator new all count.
// Link UMallocCount.cpp into the program to use it.

#include <cstdint>

namespace vel_bench {

// Allocations so far (malloc, calloc, realloc, the aligned forms).
int64_t MallocCount();

} // namespace vel_bench
