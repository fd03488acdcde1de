#pragma once

#include <atomic>
#include <vector>

namespace Atomic {

// Hands the latest of a stream of values from one writer to one reader, where
// neither ever waits: the writer fills its back buffer and swaps it with the
// middle one, the reader swaps the middle one in when it is newer. Buffers
// are sized once, before use; nothing allocates while the two sides run.
template <typename T>
class TripleBuffer {
 public:
  // The writer's buffer, to fill before Publish.
  T& Back() { return buffers_[back_]; }
  // Makes the back buffer the latest value.
  void Publish() { back_ = middle_.exchange(back_ | kFresh, std::memory_order_acq_rel) & kIndex; }

  // Reader: takes the latest value if one was published since the last
  // take; true when it did. Front then holds the latest value either way.
  bool Take() {
    if (!(middle_.load(std::memory_order_relaxed) & kFresh)) return false;
    front_ = middle_.exchange(front_, std::memory_order_acq_rel) & kIndex;
    return true;
  }
  const T& Front() const { return buffers_[front_]; }

  // Before use, with neither side running.
  T& Buffer(unsigned i) { return buffers_[i]; }
  void Clear() {
    front_ = 0;
    middle_.store(1, std::memory_order_relaxed);
    back_ = 2;
  }

 private:
  static constexpr unsigned kIndex = 3, kFresh = 4;
  T buffers_[3];
  unsigned front_ = 0;              // reader only
  std::atomic<unsigned> middle_{1};
  unsigned back_ = 2;               // writer only
};

}  // namespace Atomic
