#pragma once

#include <cstdint>

namespace DSP {

// (at + n) % size, for a position in a ring of size: without a division for
// a position at most the size and a step shorter than it.
inline unsigned AdvanceInRing(unsigned at, uint64_t n, unsigned size) {
  const uint64_t to = at + n;
  if (n < size && at <= size) return static_cast<unsigned>(to >= size ? to - size : to);
  return static_cast<unsigned>(to % size);
}

// Stores n inputs at the write position and replaces them by the values at
// the read position, both advancing through the ring, as a sample-by-sample
// pass (store, then read) would: in runs that wrap neither position. A run
// whose read position lies ahead of the write position reads before it
// writes (it meets only older values there); otherwise it writes first (a
// read position behind meets the values just written). With no delay the
// inputs stay and the ring keeps the latest of them.
void RunRing(float* ring, unsigned size, unsigned& write, unsigned& read, float* x, unsigned n);

}  // namespace DSP
