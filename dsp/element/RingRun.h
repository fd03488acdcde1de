#pragma once

namespace DSP {

// Stores n inputs at the write position and replaces them by the values at
// the read position, both advancing through the ring, as a sample-by-sample
// pass (store, then read) would: in runs that wrap neither position. A run
// whose read position lies ahead of the write position reads before it
// writes (it meets only older values there); otherwise it writes first (a
// read position behind meets the values just written). With no delay the
// inputs stay and the ring keeps the latest of them.
void RunRing(float* ring, unsigned size, unsigned& write, unsigned& read, float* x, unsigned n);

}  // namespace DSP
