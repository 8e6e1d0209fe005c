#pragma once
// Counts heap allocations by replacing the global operator new and delete.
// Include it in exactly one file of a benchmark program (each *_bench.cpp is
// its own program), then read AllocationCount() before and after the work.

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace bench {
inline std::atomic<long> g_allocations{0};
inline long AllocationCount() { return g_allocations.load(std::memory_order_relaxed); }
// While positive, each allocation writes its call stack (raw addresses; see
// addr2line -Cfe PROGRAM) to stderr and counts this down: where the
// allocations of a frame come from.
inline std::atomic<int> g_traceAllocations{0};
}  // namespace bench

// g++ cannot see that these replace the global pair together.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (bench::g_traceAllocations.load(std::memory_order_relaxed) > 0) {
    bench::g_traceAllocations.fetch_sub(1, std::memory_order_relaxed);
    void* frames[12];
    backtrace_symbols_fd(frames, backtrace(frames, 12), 2);
    static const char kEnd[] = "--\n";
    (void)!::write(2, kEnd, sizeof kEnd - 1);
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
