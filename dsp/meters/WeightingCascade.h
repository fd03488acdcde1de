#pragma once

#include <vector>

namespace DSP {
namespace Meter {

// Two biquads in series per channel, in double precision in transposed
// direct form II, the first's output rounded to float before the second:
// the values of two one-section IIRFilter stages run one after the other
// through a float row, to the bit. The stages run side by side in one
// vector, the second a sample behind the first, so that their recursions
// overlap.
class WeightingCascade {
 public:
  // Each stage: b0 b1 b2 a0 a1 a2. Allocates; maxBlock is the longest call.
  void Init(unsigned channels, const double* first, const double* second, unsigned maxBlock);
  void Reset();
  // n <= maxBlock samples of every channel from in to out (rows that may
  // not be the same).
  void Process(unsigned n, const float* const* in, float* const* out);
  // The same, and beside it each channel's mean square of the input through
  // the one-pole p += (x x - p) k in float from states[c]: its value after
  // each sample into meanSquares[c], its last into states[c].
  void Process(unsigned n, const float* const* in, float* const* out, float k, float* states,
               float* const* meanSquares);

 private:
  unsigned channels_ = 0, maxBlock_ = 0;
  double taps_[2][5] = {};  // per stage b0 b1 b2 a1 a2, divided by a0
  std::vector<double> z_;   // per channel: stage 1 z0 z1, stage 2 z0 z1
  std::vector<float> spareIn_, spareOut_, spareSquares_;
  std::vector<double> spareZ_;
};

}  // namespace Meter
}  // namespace DSP
