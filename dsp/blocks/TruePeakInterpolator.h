#pragma once

#include <vector>

namespace DSP {

// Band-limited interpolation of each channel at F points per sample. With F
// 2, 4, 8 or 16 it doubles the rate F's log2 times: the first doubling by a
// Kaiser-windowed sinc over T input samples, which sets how close to the
// Nyquist frequency the result follows the signal, the later ones, whose
// signal fills only half of their band, by a short one (16 taps). Other
// factors use one Kaiser-windowed sinc over T samples for all F points.
// For input sample m of a call it writes the values at m - Delay() + p/F,
// p = 0 .. F-1; the value at p = 0 is the input sample itself. Every value
// is the same sum in the same order whatever the block boundaries, so the
// result does not depend on how the signal is cut into blocks.
class TruePeakInterpolator {
 public:
  // Allocates; maxBlock is the longest call. T is even.
  void Init(unsigned channels, unsigned factor, unsigned taps, float beta, unsigned maxBlock);
  void Reset();
  // n input samples of channel c; out receives n * F values.
  void Process(unsigned c, const float* in, unsigned n, float* out);

  unsigned Factor() const { return F_; }
  unsigned Taps() const { return T_; }
  // Delay of the interpolated stream in input samples.
  unsigned Delay() const { return DelayFor(F_, T_); }
  static unsigned DelayFor(unsigned factor, unsigned taps);

 private:
  // One doubling: the value half-way between the middle two of its last
  // `taps` inputs, weighted by h.
  struct Doubling {
    unsigned taps = 0;
    std::vector<float> h;
  };
  static bool Doubles(unsigned factor);
  void ProcessDirect(std::vector<float>& hist, const float* in, unsigned n, float* out);
  void ProcessDoublings(std::vector<std::vector<float>>& hist, const float* in, unsigned n, float* out);

  unsigned F_ = 1, T_ = 2, maxBlock_ = 0;
  std::vector<float> taps_;  // direct: T x F, taps_[i * F + p] weighs input m - T + 1 + i for phase p
  std::vector<Doubling> doublings_;
  // Per channel, per stage (one stage when direct): the last taps - 1
  // inputs of the stage, then room for one block of them.
  std::vector<std::vector<std::vector<float>>> history_;
};

}  // namespace DSP
