#include <cstdlib>
#include <new>

#include "ElementTestSupport.h"

namespace {
thread_local bool counting = false;
thread_local unsigned count = 0;

void* Allocate(std::size_t size) {
  if (counting) ++count;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace ElementTest {
void AllocationCounter::Begin() {
  count = 0;
  counting = true;
}
unsigned AllocationCounter::End() {
  counting = false;
  return count;
}
}  // namespace ElementTest
