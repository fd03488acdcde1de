#include "dsp/element/RingRun.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace DSP {

void RunRing(float* ring, unsigned size, unsigned& write, unsigned& read, float* x, unsigned n) {
  if (read == write) {
    const unsigned skip = n > size ? n - size : 0;
    write = AdvanceInRing(write, skip, size);
    for (unsigned i = skip; i < n;) {
      const unsigned m = std::min(n - i, size - write);
      std::memcpy(ring + write, x + i, m * sizeof(float));
      write = write + m == size ? 0 : write + m;
      i += m;
    }
    read = write;
    return;
  }
  constexpr unsigned kRun = 256;
  float held[kRun];
  for (unsigned i = 0; i < n;) {
    unsigned m = std::min(n - i, std::min(size - write, size - read));
    if (read > write) {
      m = std::min(m, kRun);
      std::memcpy(held, x + i, m * sizeof(float));
      std::memcpy(x + i, ring + read, m * sizeof(float));
      std::memcpy(ring + write, held, m * sizeof(float));
    } else {
      std::memcpy(ring + write, x + i, m * sizeof(float));
      std::memmove(x + i, ring + read, m * sizeof(float));
    }
    write = write + m == size ? 0 : write + m;
    read = read + m == size ? 0 : read + m;
    i += m;
  }
}

}  // namespace DSP
