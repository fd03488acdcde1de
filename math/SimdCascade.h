#pragma once

namespace Simd {

// A cascade of second-order sections over one or two channels in double
// precision, each section in direct form I with the previous inputs x1, x2
// and outputs y1, y2:
//   y = (((b1 x1 + b2 x2) - a2 y2) + b0 x) - a1 y1
// rounded exactly as written (no fused multiply-add), each section taking
// what the one before it gave; the rows are filtered in place and rounded to
// float once at the end. taps holds per section and channel b0 b1 b2 a1 a2
// (divided by a0), state per section and channel x1 x2 y1 y2; the result is
// the same bits as running the sections one sample at a time, whatever the
// length of the call. row1 may be null (one channel).
constexpr int kMaxCascadeSections = 64;
void StereoCascade(const double* taps, double* state, int sections, float* row0, float* row1, int n);

// The same taps and states in the order the kernel runs them, so that a
// caller that gathers them anyway hands them over without a second pass:
// both channels of a section in one slot of two lanes, at the place
// CascadePlace gives (channel c in lane + c). The lanes of the vectors in
// use that hold no section must hold zero taps and finite states, which they
// do not keep; where row1 is null, channel 1's lanes run on a zero input.
struct CascadeLanes {
  alignas(64) double taps[kMaxCascadeSections / 4][5][8];   // b0 b1 b2 a1 a2
  alignas(64) double state[kMaxCascadeSections / 4][4][8];  // x1 x2 y1 y2
};
struct CascadeLane {
  int vector, lane;
};
// Where section k of a cascade of `sections` runs: the sections dealt out
// over the (sections + 3) / 4 vectors, one slot of each in turn.
inline CascadeLane CascadePlace(int sections, int k) {
  const int vectors = (sections + 3) / 4;
  return CascadeLane{k % vectors, 2 * (k / vectors)};
}
void StereoCascade(CascadeLanes& lanes, int sections, float* row0, float* row1, int n);

}  // namespace Simd
