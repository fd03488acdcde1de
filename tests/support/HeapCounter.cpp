#include <cstdlib>
#include <new>

#include "tests/support/HeapCounter.h"

namespace {
thread_local bool counting = false;
thread_local bool countingFrees = false;
thread_local unsigned count = 0;

// A place to stop a debugger at a counted allocation.
__attribute__((noinline)) void Counted() { ++count; }

void* Allocate(std::size_t size) {
  if (counting) Counted();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

void Release(void* p) {
  if (p && countingFrees) Counted();
  std::free(p);
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (counting) Counted();
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (counting) Counted();
  return std::malloc(size ? size : 1);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }

namespace TestSupport {
void HeapCounter::Begin(bool alsoFrees) {
  count = 0;
  counting = true;
  countingFrees = alsoFrees;
}
unsigned HeapCounter::End() {
  counting = false;
  countingFrees = false;
  return count;
}
}  // namespace TestSupport
