#pragma once

#include <atomic>
#include <cstdint>

namespace Util {

// One block of bytes handed out by bump allocation from its start, shared by
// the threads that take pieces (the audio thread among them) and an owner
// that enlarges it. Taking and giving back pieces are atomic operations on
// one state word and never lock, wait or touch the heap. Enlarging moves the
// block, so the owner does it only while nothing is handed out; the state
// word carries a generation that every enlargement changes, so a piece being
// taken meanwhile is taken again from the new block (or, while the block
// moves, refused).
class BumpBlock {
 public:
  explicit BumpBlock(unsigned size);
  ~BumpBlock();
  BumpBlock(const BumpBlock&) = delete;
  BumpBlock& operator=(const BumpBlock&) = delete;

  // The next `bytes` after the fill, or null when they do not fit (the fill
  // is unchanged) or the block is moving. A fill beyond the block counts as
  // 0 and is stored so. `end`, when given, receives where the piece would end.
  void* Take(unsigned bytes, uint64_t* end = nullptr);
  // Stack-order give-back: a fill beyond the block becomes 0; a pointer in
  // the block lowers the fill by `bytes` when it holds that many. False when
  // the pointer lies outside the block (nothing changed).
  bool GiveBack(const void* pointer, unsigned bytes);
  // Sets the fill, or 0 when the current one lies beyond the block; returns
  // the fill set.
  unsigned SetFill(unsigned fill);
  // Lowers the fill by `bytes` when it holds at least that many.
  void Lower(unsigned bytes);

  unsigned GetFill() const;
  unsigned GetSize() const { return size_.load(std::memory_order_acquire); }

  // Owner only (one thread at a time): enlarges the block to at least
  // `bytes` zero bytes, fill 0. True when the block is that large now; false
  // while pieces are handed out.
  bool Enlarge(unsigned bytes);

 private:
  static constexpr uint32_t kMoving = 0xFFFFFFFFu;
  static uint32_t Fill(uint64_t state) { return uint32_t(state); }
  static uint64_t Make(uint64_t state, uint32_t fill) { return (state & ~uint64_t(0xFFFFFFFFu)) | fill; }

  std::atomic<uint64_t> state_{0};  // generation in the high half, fill in the low half
  std::atomic<uint8_t*> data_;
  std::atomic<uint32_t> size_;
};

}  // namespace Util
