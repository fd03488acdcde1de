// The global operator new and delete of a program that runs for hours:
// blocks of Util::kOwnPagesBlock or more on pages of their own
// (TsBase/Util/LargeBlocks.h), the rest from the heap. Linked into a
// program's executable only, never into a library or a plug-in (whose host
// owns the allocator), and not beside a sanitizer, which brings its own.
#include <cstdlib>
#include <new>

#include "TsBase/Util/LargeBlocks.h"

namespace {

constexpr std::size_t kPage = 4096;

void* fromHeap(std::size_t bytes, std::size_t alignment) noexcept {
  if (bytes == 0) bytes = 1;
  if (alignment <= alignof(std::max_align_t)) return std::malloc(bytes);
  void* block = nullptr;
  return ::posix_memalign(&block, alignment, bytes) == 0 ? block : nullptr;
}

void* take(std::size_t bytes, std::size_t alignment) noexcept {
  if (alignment <= kPage)
    if (void* block = Util::MapLargeBlock(bytes)) return block;
  return fromHeap(bytes, alignment);
}

// As the standard asks of a throwing form: the new-handler is called until
// it frees enough or there is none.
void* takeOrThrow(std::size_t bytes, std::size_t alignment) {
  for (;;) {
    if (void* block = take(bytes, alignment)) return block;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

// A form that does not throw still asks the new-handler, as the throwing
// one does, and answers null where that throws.
void* takeQuietly(std::size_t bytes, std::size_t alignment) noexcept {
  try {
    return takeOrThrow(bytes, alignment);
  } catch (...) {
    return nullptr;
  }
}

void give(void* block) noexcept {
  if (block && !Util::UnmapLargeBlock(block)) std::free(block);
}

}  // namespace

void* operator new(std::size_t n) { return takeOrThrow(n, 0); }
void* operator new[](std::size_t n) { return takeOrThrow(n, 0); }
void* operator new(std::size_t n, std::align_val_t a) { return takeOrThrow(n, std::size_t(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return takeOrThrow(n, std::size_t(a)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return takeQuietly(n, 0); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return takeQuietly(n, 0); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return takeQuietly(n, std::size_t(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return takeQuietly(n, std::size_t(a));
}

void operator delete(void* p) noexcept { give(p); }
void operator delete[](void* p) noexcept { give(p); }
void operator delete(void* p, std::size_t) noexcept { give(p); }
void operator delete[](void* p, std::size_t) noexcept { give(p); }
void operator delete(void* p, std::align_val_t) noexcept { give(p); }
void operator delete[](void* p, std::align_val_t) noexcept { give(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { give(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { give(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { give(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { give(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { give(p); }
