// Counts heap allocations per thread, for a bench program: replaces malloc and
// its relatives, as glibc allows a program to do, so every allocation is
// counted, operator new's and the C libraries' included. Include it in exactly
// one source file of a program.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>  // the library's declarations, which these definitions replace

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace bench {
// Per thread, so an audio thread's work is not charged to the event loop.
inline thread_local std::uint64_t tMallocs = 0;
}  // namespace bench

extern "C" {
void* malloc(std::size_t n) {
  ++bench::tMallocs;
  return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
  ++bench::tMallocs;
  return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
  ++bench::tMallocs;
  return __libc_realloc(p, n);
}
void free(void* p) {
  __libc_free(p);
}
void* aligned_alloc(std::size_t align, std::size_t n) {
  ++bench::tMallocs;
  return __libc_memalign(align, n);
}
int posix_memalign(void** out, std::size_t align, std::size_t n) {
  ++bench::tMallocs;
  void* p = __libc_memalign(align, n);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
void* memalign(std::size_t align, std::size_t n) {
  ++bench::tMallocs;
  return __libc_memalign(align, n);
}
}
