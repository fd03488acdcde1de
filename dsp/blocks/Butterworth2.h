#pragma once

#include <cstdint>

namespace DSP {

// Digital second-order Butterworth low-/high-pass, or the fourth-order
// band-pass of the same prototype, with its gain normalisation.
struct ButterworthCoefficients {
  double numerator[16];  // element i multiplies x[n - zeros + i]
  double feedback[16];   // element i multiplies y[n - poles + i], sign that adds it
  double gain;           // 1/|G|^2 at the type's reference frequency
  uint32_t poles;
  uint32_t zeros;
};

enum ButterworthType { kButterworthLowPass = 0, kButterworthBandPass = 1, kButterworthHighPass = 2 };

// f1, f2: frequencies over the sample rate (0 < f < 0.5); f2 only for band-pass.
void DesignButterworth(ButterworthCoefficients& out, int type, double f1, double f2);

}  // namespace DSP
