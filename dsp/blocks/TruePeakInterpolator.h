#pragma once

#include <vector>

namespace DSP {

// Band-limited interpolation of each channel at F points per sample by a
// Kaiser-windowed sinc spanning T input samples (T even). For input sample m
// of a call it writes the values at m - T/2 + p/F, p = 0 .. F-1. Every value
// is the same dot product in the same order whatever the block boundaries, so
// the result does not depend on how the signal is cut into blocks.
class TruePeakInterpolator {
 public:
  // Allocates; maxBlock is the longest call.
  void Init(unsigned channels, unsigned factor, unsigned taps, float beta, unsigned maxBlock);
  void Reset();
  // n input samples of channel c; out receives n * F values.
  void Process(unsigned c, const float* in, unsigned n, float* out);

  unsigned Factor() const { return F_; }
  unsigned Taps() const { return T_; }
  // Delay of the interpolated stream in input samples.
  unsigned Delay() const { return T_ / 2; }

 private:
  unsigned F_ = 1, T_ = 2, maxBlock_ = 0;
  std::vector<float> taps_;  // T x F: taps_[i * F + p] weighs input m - T + 1 + i for phase p
  std::vector<std::vector<float>> history_;  // per channel: T - 1 past inputs, then the block
};

}  // namespace DSP
