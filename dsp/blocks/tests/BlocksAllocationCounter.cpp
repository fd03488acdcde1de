/*
 * Replaces the program's global new and delete with malloc and free, and counts the calls of new
 * that a thread makes between HeapCounter's Begin and End. Flag and count are per thread, so
 * allocations on other threads do not show, and neither do direct calls of malloc.
 */
#include <cstdlib>
#include <new>

#include "BlocksTestSupport.h"

namespace {
thread_local bool counting = false;
thread_local unsigned counted = 0;

void* Allocate(std::size_t size) {
  if (counting) ++counted;
  // malloc may return null for a size of 0, which would look like a failure here, so one byte is
  // requested instead.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (counting) ++counted;
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (counting) ++counted;
  return std::malloc(size ? size : 1);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace BlocksTest {
void HeapCounter::Begin() {
  counted = 0;
  counting = true;
}
unsigned HeapCounter::End() {
  counting = false;
  return counted;
}
}  // namespace BlocksTest
