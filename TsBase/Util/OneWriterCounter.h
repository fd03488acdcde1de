#pragma once

#include <atomic>

namespace Util {

// Adds one to a counter that only the calling thread writes and other
// threads read: a store of the next value, without a locked add.
template <typename T>
__attribute__((always_inline)) inline void CountOne(std::atomic<T>& counter) noexcept {
  counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

}  // namespace Util
