#pragma once

#include <vector>

namespace DSP {
namespace Meter {

// Band-limited interpolation at F points per input sample through a
// polyphase FIR, written by phase: the value at p / F of input m into
// rows[p * stride + m]. Each value is the sum the multirate FIR of
// ResampleInt forms for it, in the same order, so the values equal its
// interleaved output to the bit; laid out by phase, they need no gathering.
class PhaseInterpolator {
 public:
  // taps: the filter at the high rate, as ResampleInt designs it. Allocates;
  // maxBlock is the longest call.
  void Init(unsigned channels, unsigned factor, const std::vector<float>& taps, unsigned maxBlock);
  void Reset();
  // n <= maxBlock inputs of channel c. Each row receives RowLength(n)
  // values: those past n are scratch.
  void Process(unsigned c, const float* in, unsigned n, float* rows, unsigned stride);

  unsigned Factor() const { return F_; }
  unsigned PhaseLength() const { return L_; }
  // Delay of the interpolated stream, in values of the high rate.
  unsigned Latency() const { return latency_; }
  static unsigned RowLength(unsigned n) { return (n + kGroup - 1) / kGroup * kGroup; }

 private:
  static constexpr unsigned kGroup = 32;  // positions per pass of the kernels (at most)
  unsigned F_ = 1, L_ = 1, latency_ = 0, maxBlock_ = 0;
  std::vector<float> rows_;  // F x L: rows_[p * L + i] weighs input m - L + 1 + i for phase p
  // Per channel: the last L - 1 inputs, then room for a block and the
  // kernel's read-ahead.
  std::vector<std::vector<float>> history_;
};

}  // namespace Meter
}  // namespace DSP
