#pragma once

namespace Simd {

// One biquad cascade among several run side by side: its sections' taps
// (b0 b1 b2 a0 a1 a2 per section, divided by a0; a0 is not read), its two
// history values per section, and its float input and output rows (which
// may be the same row).
struct BiquadLane {
  const double* taps;
  double* z;
  const float* in;
  float* out;
};

// Filters n samples through every lane, lanes four to a vector, each lane in
// double precision in transposed direct form II:
//   y = b0 x + z0;  z0 = (b1 x + z1) - a1 y;  z1 = b2 x - a2 y
// with the products and sums rounded exactly as written (no fused
// multiply-add), so each lane gives the same bits as the one-section-at-a-time
// loop over a double copy of its input. All lanes have `sections` sections
// (at most kMaxLaneSections).
constexpr int kMaxLaneSections = 16;
void BiquadLanes(BiquadLane* lanes, int count, int sections, int n);

}  // namespace Simd
