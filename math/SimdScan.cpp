/*
 * Skips blocks without a match by vector compares, then pins down the index one value at a time.
 */
#include "math/SimdScan.h"

#include <cstring>

#include "math/Simd.h"

namespace Simd {

TAVRO_SIMD_KERNEL unsigned FirstBeyond(const float* x, unsigned n, float value, bool below) {
  unsigned i = 0;
  for (; i + 2 * kFloatLanes <= n; i += 2 * kFloatLanes) {
    const Float8 a = Load(x + i), b = Load(x + i + kFloatLanes);
    const Int8 m = below ? ((a < value) | (b < value)) : ((a > value) | (b > value));
    Long4 l;
    std::memcpy(&l, &m, sizeof l);
    if ((l[0] | l[1] | l[2] | l[3]) != 0) break;
  }
  // After a break i is still the start of the matching block; otherwise this covers the tail.
  for (; i < n; ++i)
    if (below ? x[i] < value : x[i] > value) return i;
  return n;
}

}  // namespace Simd
