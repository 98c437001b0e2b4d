// Counts heap allocations per thread, for a bench program: replaces the global
// operator new (C++ allocations) and, as glibc allows a program to do, malloc
// and its relatives (every allocation, the C libraries' included). Include it
// in exactly one source file of a program.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <new>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace bench {
// Per thread, so an audio thread's work is not charged to the event loop.
inline thread_local std::uint64_t tMallocs = 0;  // every heap allocation
inline thread_local std::uint64_t tNews = 0;     // those made by operator new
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

namespace bench {
inline void* CountedNew(std::size_t n, std::size_t align = 0) {
  ++tNews;
  void* p = align > alignof(std::max_align_t) ? memalign(align, n ? n : 1) : malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
}  // namespace bench

void* operator new(std::size_t n) {
  return bench::CountedNew(n);
}
void* operator new[](std::size_t n) {
  return bench::CountedNew(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  ++bench::tNews;
  return malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  ++bench::tNews;
  return malloc(n ? n : 1);
}
void* operator new(std::size_t n, std::align_val_t a) {
  return bench::CountedNew(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a) {
  return bench::CountedNew(n, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept {
  free(p);
}
void operator delete[](void* p) noexcept {
  free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  free(p);
}
