/*
 * Gives each large request its own anonymous mapping and records its address and rounded length in
 * a fixed table. Freeing looks the address up there, which both tells these blocks from heap
 * blocks and supplies the length munmap needs. The counters are relaxed atomics outside the lock,
 * so figures taken while other threads work may not match one another exactly.
 */
#include "TsBase/Util/LargeBlocks.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace Util {

namespace {

// Static and zeroed: it stands before any constructor runs.
detail::BlockTable<kMostLargeBlocks * 2> table;
std::mutex tableLock;

std::atomic<uint64_t> mapped{0}, unmapped{0}, refused{0}, unmapFailures{0};

size_t pageSize() {
  static const size_t size = [] {
    const long page = ::sysconf(_SC_PAGESIZE);
    return page > 0 ? size_t(page) : size_t(4096);
  }();
  return size;
}

bool insert(uintptr_t block, size_t bytes) {
  std::lock_guard<std::mutex> hold(tableLock);
  return table.insert(block, bytes);
}

size_t remove(uintptr_t block) {
  std::lock_guard<std::mutex> hold(tableLock);
  return table.remove(block);
}

}  // namespace

void* MapLargeBlock(size_t bytes) noexcept {
  if (bytes < kOwnPagesBlock) return nullptr;
  const size_t page = pageSize();
  // Keeps the rounding below from wrapping to a tiny length.
  if (bytes > SIZE_MAX - page) return nullptr;
  // Rounds up to whole pages, which relies on a power-of-two page size: with 4096-byte pages,
  // 70000 becomes 73728.
  const size_t length = (bytes + page - 1) & ~(page - 1);
  void* block = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) {
    refused.fetch_add(1, std::memory_order_relaxed);
    return nullptr;
  }
  // An unrecorded block could never be recognised when freed, so the mapping is given up at once.
  if (!insert(uintptr_t(block), length)) {
    ::munmap(block, length);
    refused.fetch_add(1, std::memory_order_relaxed);
    return nullptr;
  }
  mapped.fetch_add(1, std::memory_order_relaxed);
  return block;
}

bool UnmapLargeBlock(void* block) noexcept {
  // Every block of its own starts a page; the heap's rarely do.
  if (!block || (uintptr_t(block) & (pageSize() - 1))) return false;
  // The entry must leave the table before munmap: once unmapped, the address may be handed to
  // another thread, whose new entry would then stand beside the old one.
  const size_t length = remove(uintptr_t(block));
  if (!length) return false;
  // A split past the system's count of mappings can refuse: the pages
  // stay, and are counted.
  if (::munmap(block, length) != 0) unmapFailures.fetch_add(1, std::memory_order_relaxed);
  unmapped.fetch_add(1, std::memory_order_relaxed);
  return true;
}

LargeBlockCounts LargeBlockFigures() noexcept {
  LargeBlockCounts counts;
  counts.mapped = mapped.load(std::memory_order_relaxed);
  counts.unmapped = unmapped.load(std::memory_order_relaxed);
  counts.refused = refused.load(std::memory_order_relaxed);
  counts.unmapFailures = unmapFailures.load(std::memory_order_relaxed);
  std::lock_guard<std::mutex> hold(tableLock);
  counts.live = table.size();
  return counts;
}

}  // namespace Util
