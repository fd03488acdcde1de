#pragma once

#include <cstddef>
#include <cstdint>

namespace Util {

// Blocks of kOwnPagesBlock or more on pages mapped for each alone, for a
// program that runs for hours at many rates. The allocator serves a large
// request from a free stretch of its heap wherever one is left, and after a
// few rate changes many are: a buffer sized for a parameter's longest
// setting, mostly never written, then sits on heap pages written before
// and kept resident, and once freed it leaves a stretch the next set
// scatters its small blocks into. A block of its own costs the pages
// written, and all of them go back when it is freed.
//
// MapLargeBlock answers nullptr for a smaller size, or where the system
// maps no more or the table of blocks is full (counted as refused): the
// caller then takes the heap. UnmapLargeBlock answers whether `block` is one
// of them, and if so unmaps it. Both are safe from any thread and allocate
// nothing; the table's lock is held only while an entry is written or
// looked up, never over a system call.
void* MapLargeBlock(size_t bytes) noexcept;
bool UnmapLargeBlock(void* block) noexcept;

struct LargeBlockCounts {
  uint64_t mapped = 0;
  uint64_t unmapped = 0;
  uint64_t refused = 0;
  uint64_t unmapFailures = 0;
  size_t live = 0;
};
LargeBlockCounts LargeBlockFigures() noexcept;

// Below this, blocks stay in the heap: the buffers whose size a rate sets
// (delay lines, tables, blocks of a band) are mostly larger.
constexpr size_t kOwnPagesBlock = 64u << 10;

// How many blocks of their own may live at once (half the table).
constexpr size_t kMostLargeBlocks = 1u << 15;

namespace detail {

// The blocks by address: open addressing by page number with linear
// probing; a removal moves later entries of its run back, so there are no
// tombstones and a lookup of an address not in it ends at the next empty
// slot however long the program runs. No allocation; not locked.
template <size_t Slots>
class BlockTable {
  static_assert(Slots >= 2 && (Slots & (Slots - 1)) == 0, "a power of two");

 public:
  size_t size() const { return live_; }

  // False when the table holds Slots / 2 already.
  bool insert(uintptr_t block, size_t bytes) {
    if (block == 0 || live_ >= Slots / 2) return false;
    size_t slot = home(block);
    while (table_[slot].block) slot = next(slot);
    table_[slot] = {block, bytes};
    ++live_;
    return true;
  }

  // The bytes `block` was entered with, which it then leaves; 0 when it
  // was not in it.
  size_t remove(uintptr_t block) {
    if (block == 0) return 0;
    size_t slot = home(block);
    while (table_[slot].block && table_[slot].block != block) slot = next(slot);
    if (table_[slot].block != block) return 0;
    const size_t bytes = table_[slot].bytes;
    // A later entry of the run moves into the hole unless its home lies
    // cyclically after the hole and at or before the entry itself.
    size_t hole = slot;
    for (size_t at = next(hole); table_[at].block; at = next(at)) {
      const size_t want = home(table_[at].block);
      const bool stays = hole <= at ? (hole < want && want <= at) : (hole < want || want <= at);
      if (stays) continue;
      table_[hole] = table_[at];
      hole = at;
    }
    table_[hole] = {0, 0};
    --live_;
    return bytes;
  }

 private:
  struct Entry {
    uintptr_t block;
    size_t bytes;
  };
  static size_t home(uintptr_t block) {
    return size_t(((uint64_t(block) >> 12) * 0x9E3779B97F4A7C15ull) >> 40) & (Slots - 1);
  }
  static size_t next(size_t slot) { return (slot + 1) & (Slots - 1); }

  Entry table_[Slots] = {};
  size_t live_ = 0;
};

}  // namespace detail

}  // namespace Util
