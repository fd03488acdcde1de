#include "tests/support/AllocationLimit.h"

#include <stdlib.h>

#include <atomic>
#include <cstddef>
#include <new>

namespace {

// 0: no limit.
std::atomic<size_t> limit{0};
std::atomic<unsigned> refusals{0};
std::atomic<bool> reached{false};
thread_local __attribute__((tls_model("initial-exec"))) bool exempt = false;

bool refuses(std::size_t bytes) {
  if (!reached.load(std::memory_order_relaxed)) reached.store(true, std::memory_order_relaxed);
  if (exempt) return false;
  const size_t bound = limit.load(std::memory_order_relaxed);
  if (bound == 0 || bytes < bound) return false;
  refusals.fetch_add(1, std::memory_order_relaxed);
  return true;
}

void* take(std::size_t bytes, std::size_t alignment) noexcept {
  if (refuses(bytes)) return nullptr;
  if (bytes == 0) bytes = 1;
  if (alignment <= alignof(std::max_align_t)) return ::malloc(bytes);
  void* block = nullptr;
  return ::posix_memalign(&block, alignment, bytes) == 0 ? block : nullptr;
}

void* takeOrThrow(std::size_t bytes, std::size_t alignment) {
  if (void* block = take(bytes, alignment)) return block;
  throw std::bad_alloc();
}

}  // namespace

namespace TestSupport {

AllocationLimit::AllocationLimit(size_t bytes) {
  refusals.store(0);
  limit.store(bytes == 0 ? 1 : bytes);
}

AllocationLimit::~AllocationLimit() { limit.store(0); }

unsigned AllocationLimit::refused() const { return refusals.load(); }

void AllocationLimit::exemptCallingThread() { exempt = true; }

bool AllocationLimit::active() {
  ::operator delete(::operator new(1));
  return reached.load();
}

}  // namespace TestSupport

void* operator new(std::size_t n) { return takeOrThrow(n, 0); }
void* operator new[](std::size_t n) { return takeOrThrow(n, 0); }
void* operator new(std::size_t n, std::align_val_t a) { return takeOrThrow(n, std::size_t(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return takeOrThrow(n, std::size_t(a)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return take(n, 0); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return take(n, 0); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return take(n, std::size_t(a)); }
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return take(n, std::size_t(a));
}

void operator delete(void* p) noexcept { ::free(p); }
void operator delete[](void* p) noexcept { ::free(p); }
void operator delete(void* p, std::size_t) noexcept { ::free(p); }
void operator delete[](void* p, std::size_t) noexcept { ::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { ::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { ::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { ::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { ::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { ::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { ::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { ::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { ::free(p); }
