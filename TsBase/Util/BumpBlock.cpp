#include "TsBase/Util/BumpBlock.h"

namespace Util {

namespace {
// Never null, so that a piece of an empty block is told from a refusal.
uint8_t* NewBlock(unsigned size) { return new uint8_t[size ? size : 1](); }
}  // namespace

BumpBlock::BumpBlock(unsigned size) : data_(NewBlock(size)), size_(size) {}

BumpBlock::~BumpBlock() { delete[] data_.load(std::memory_order_acquire); }

void* BumpBlock::Take(unsigned bytes, uint64_t* end) {
  uint64_t s = state_.load(std::memory_order_acquire);
  for (;;) {
    const uint32_t fill = Fill(s);
    if (fill == kMoving) {
      if (end) *end = bytes;
      return nullptr;
    }
    // Read after the state: a change of block in between changes the
    // generation, and the exchange below fails.
    uint8_t* data = data_.load(std::memory_order_acquire);
    const uint32_t size = size_.load(std::memory_order_acquire);
    const uint32_t from = fill > size ? 0 : fill;
    const uint64_t to = uint64_t(from) + bytes;
    if (end) *end = to;
    if (to > size) {
      // A refusal must be of this block, not of one being replaced.
      const uint64_t now = state_.load(std::memory_order_acquire);
      if (now != s) {
        s = now;
        continue;
      }
      if (from == fill) return nullptr;
      if (state_.compare_exchange_weak(s, Make(s, from), std::memory_order_acq_rel, std::memory_order_acquire))
        return nullptr;
      continue;
    }
    if (state_.compare_exchange_weak(s, Make(s, uint32_t(to)), std::memory_order_acq_rel,
                                     std::memory_order_acquire))
      return data + from;
  }
}

bool BumpBlock::GiveBack(const void* pointer, unsigned bytes) {
  uint64_t s = state_.load(std::memory_order_acquire);
  for (;;) {
    const uint32_t fill = Fill(s);
    if (fill == kMoving) return false;  // nothing is handed out from a moving block
    const uint8_t* data = data_.load(std::memory_order_acquire);
    const uint32_t size = size_.load(std::memory_order_acquire);
    uint32_t value;
    if (fill > size) {
      value = 0;
    } else {
      const uint8_t* p = static_cast<const uint8_t*>(pointer);
      if (!p || p < data || p >= data + size) return false;
      if (fill < bytes) return true;
      value = fill - bytes;
    }
    if (state_.compare_exchange_weak(s, Make(s, value), std::memory_order_acq_rel, std::memory_order_acquire))
      return true;
  }
}

unsigned BumpBlock::SetFill(unsigned fill) {
  uint64_t s = state_.load(std::memory_order_acquire);
  for (;;) {
    const uint32_t current = Fill(s);
    if (current == kMoving) return 0;
    const uint32_t value = current > size_.load(std::memory_order_acquire) ? 0 : fill;
    // Already there (a step that took nothing): nothing to write.
    if (value == current) return value;
    if (state_.compare_exchange_weak(s, Make(s, value), std::memory_order_acq_rel, std::memory_order_acquire))
      return value;
  }
}

void BumpBlock::Lower(unsigned bytes) {
  uint64_t s = state_.load(std::memory_order_acquire);
  for (;;) {
    const uint32_t fill = Fill(s);
    if (fill == kMoving || fill < bytes) return;
    if (state_.compare_exchange_weak(s, Make(s, fill - bytes), std::memory_order_acq_rel,
                                     std::memory_order_acquire))
      return;
  }
}

unsigned BumpBlock::GetFill() const {
  const uint32_t fill = Fill(state_.load(std::memory_order_acquire));
  return fill == kMoving ? 0 : fill;
}

bool BumpBlock::Enlarge(unsigned bytes) {
  const uint32_t size = size_.load(std::memory_order_acquire);
  if (bytes <= size) return true;
  uint64_t s = state_.load(std::memory_order_acquire);
  for (;;) {
    const uint32_t fill = Fill(s);
    if (fill == kMoving || (fill != 0 && fill <= size)) return false;
    if (state_.compare_exchange_weak(s, Make(s + (uint64_t(1) << 32), kMoving), std::memory_order_acq_rel,
                                     std::memory_order_acquire))
      break;
  }
  const uint64_t moved = Make(s + (uint64_t(1) << 32), 0);
  uint8_t* grown = nullptr;
  try {
    grown = NewBlock(bytes);
  } catch (...) {
    state_.store(moved, std::memory_order_release);
    throw;
  }
  uint8_t* old = data_.exchange(grown, std::memory_order_acq_rel);
  size_.store(bytes, std::memory_order_release);
  state_.store(moved, std::memory_order_release);
  delete[] old;  // no taker dereferences a block before its exchange succeeded
  return true;
}

}  // namespace Util
