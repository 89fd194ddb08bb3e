#pragma once
// Counting wrappers over glibc's allocator, for the tests that check that code runs without touching the heap:
// malloc, calloc and realloc of the whole program are counted (calls and requested bytes); glibc's free
// releases their blocks unchanged. Include it in one unit of a program only (the files that use it grouped in
// that unit), and compare counts before and after a call.
#include <atomic>
#include <cstddef>

extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);

namespace {
std::atomic<long> g_allocations{0};
std::atomic<long> g_bytes{0};
}  // namespace

extern "C" void* malloc(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  g_bytes.fetch_add(long(n), std::memory_order_relaxed);
  return __libc_malloc(n);
}
extern "C" void* calloc(std::size_t n, std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  g_bytes.fetch_add(long(n * size), std::memory_order_relaxed);
  return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  g_bytes.fetch_add(long(n), std::memory_order_relaxed);
  return __libc_realloc(p, n);
}
