#pragma once

#include <vector>

#include "dsp/kernels/RealFFT.h"
#include "dsp/modules/IIRCoefficients.h"

namespace DSP {
namespace Shared {
namespace DynamicEQ {

// A band's response as sections, without allocating: at most two
// second-order sections (12 values), or one first-order section (4 values,
// firstOrder set). Returns the number of values written.
struct BandSections {
  double values[12];
  unsigned count = 0;
  bool firstOrder = false;
};
void designBandSections(unsigned shape, double sampleRate, double frequency, double gainDb, float q,
                        BandSections& out);

// The same design as a coefficient set (valid; no sections for an unknown shape).
IIRCoefficients designBandFilter(unsigned shape, double sampleRate, double frequency, double gainDb, float q);

// e^(j 2 pi k / L) for k = 0 .. L/2 - 1 in groups of four real parts and four
// imaginary parts, then (-1, 0) for k = L/2. L is a power of two, at least 8.
std::vector<float> buildUnitCircleTable(unsigned L);

// Multiplies each of the L/2 + 1 magnitudes by the section's magnitude on
// the unit circle; a bin where the denominator vanishes keeps its value.
// section: six values b0, b1, b2, a0, a1, a2.
void applySectionMagnitude(float* magnitudes, unsigned L, const double* section, const float* table);

// Convolves hops of H samples with an L-tap kernel that changes every hop;
// each hop's output glides along a raised-cosine window from the previous
// hop's kernel to the new one.
class KernelConvolver {
 public:
  explicit KernelConvolver(unsigned channels);

  void configure(unsigned L, unsigned H);
  // Exactly H samples per channel, in place; kernel holds L taps.
  void process(float* const* channels, const float* kernel);
  void reset();

  unsigned historyCount() const { return P_; }
  unsigned transformSize() const { return N_; }

 private:
  unsigned C_;
  unsigned L_ = 0, H_ = 0, P_ = 0, N_ = 0;
  unsigned ringIndex_ = 0;
  bool hasPrevious_ = false;
  RealFFT fft_;
  std::vector<float> history_;   // P x C spectra of N + 2 values
  std::vector<float> current_, previous_;  // kernel spectra
  std::vector<float> tail_;      // C x H
  std::vector<float> window_;    // H
  std::vector<float> shift_;     // e^(j 2 pi k H / N), N + 2 values
  std::vector<float> time_, spectrum_, sum_;
};

}  // namespace DynamicEQ
}  // namespace Shared
}  // namespace DSP
