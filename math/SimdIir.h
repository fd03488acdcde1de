#pragma once

namespace Simd {

// One biquad cascade among several run side by side: its sections' taps
// (b0 b1 b2 a0 a1 a2 per section, divided by a0; a0 is not read), its two
// history values per section, and its float input and output rows (which
// may be the same row).
template <typename T>
struct BiquadLaneOf {
  const T* taps;
  T* z;
  const float* in;
  float* out;
};
typedef BiquadLaneOf<double> BiquadLane;
typedef BiquadLaneOf<float> BiquadLaneFloat;

// Filters n samples through every lane, lanes four to a vector and up to two
// vectors in one pass, each lane in double precision in transposed direct
// form II:
//   y = b0 x + z0;  z0 = (b1 x + z1) - a1 y;  z1 = b2 x - a2 y
// with the products and sums rounded exactly as written (no fused
// multiply-add), so each lane gives the same bits as the one-section-at-a-time
// loop over a double copy of its input. All lanes have `sections` sections
// (at most kMaxLaneSections).
constexpr int kMaxLaneSections = 16;
void BiquadLanes(BiquadLane* lanes, int count, int sections, int n);
// The same in single precision (taps, histories and arithmetic in float),
// rounding as the single-precision scalar sections do.
void BiquadLanes(BiquadLaneFloat* lanes, int count, int sections, int n);

}  // namespace Simd

namespace Simd {

// Cascades whose sections each run two coefficient sets side by side (a new
// and an old one, crossfaded after every band), for one or two channels: one
// vector of four lanes holds (channel 0 new, channel 0 old, channel 1 new,
// channel 1 old). Per section, in direct form II with histories w1, w2:
//   w = (x - a1 w1) - a2 w2;  y = (b0 w + b1 w1) + b2 w2;  w2 = w1;  w1 = w
// rounded exactly as written; after a section that ends a band, each
// channel's value becomes old + (new - old) in both its lanes. taps holds
// per section the vectors b0 b1 b2 a1 a2 (20 doubles), histories per section
// w1 then w2 (8 doubles). The rows are filtered in place in double precision
// and rounded to float once at the end.
void CrossfadedLanes(const double* taps, double* histories, const unsigned char* endsBand, int sections,
                     float* row0, float* row1, int n);

}  // namespace Simd

namespace Simd {

// One trapezoidal state-variable filter among several run side by side: its
// coefficients g and k, its states s[0] and s[1], its float input and output
// rows (which may be the same row), and the output it writes. Per sample,
// rounded exactly as written (no fused multiply-add):
//   hp = ((x - (g + k) s1) - s2) (1 / (1 + g (g + k)));  bp = g hp + s1;
//   lp = g bp + s2;  s1 = s1 + (2 g) hp;  s2 = s2 + (2 g) bp
// and the output bp k, lp or hp rounded to float.
enum SvfOutput : int { kSvfBandTimesK = 0, kSvfLow = 1, kSvfHigh = 2 };
struct SvfLane {
  double g, k;
  double* s;
  const float* in;
  float* out;
  int output;
};
// Up to sixteen lanes share one pass over the samples (four vectors of four).
// A lane may write the row it reads; no lane reads a row another one writes.
void SvfLanes(const SvfLane* lanes, int count, int n);

}  // namespace Simd

namespace Simd {

// One running mean square among several run side by side: its channel rows,
// the weight of their sum (one over their count), its coefficient and state,
// and its output row. Per sample, in double precision and rounded exactly as
// written:
//   m = ((0 + x0 x0) + x1 x1) + ...;  s = s + (m w - s) a;
//   out = float(sqrt(s < 0 ? 0 : s) scale)
constexpr int kMaxMeanSquareChannels = 8;
struct MeanSquareLane {
  const float* const* rows;  // at most kMaxMeanSquareChannels
  int channels;
  double weight, coefficient;
  double* state;
  float* out;
};
// No lane's output row is a row any lane reads.
void RootMeanSquareLanes(const MeanSquareLane* lanes, int count, double scale, int n);

}  // namespace Simd
