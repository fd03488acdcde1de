/*
 * Builds Butterworth low-pass and high-pass filters of order n as a cascade of second-order
 * sections. The analog sections come first, with coefficients in rising powers of s; they are then
 * turned into digital biquads either by the IIRDesign fit or by the bilinear transform. Output
 * arrays need room for (n + 1) / 2 sections.
 */
#include "dsp/blocks/ButterworthCascade.h"

#include <cmath>
#include <vector>

namespace DSP {

namespace {

const double kPi = 3.14159265358979323846;

// Angle of the k-th pole. For k up to n / 2 it lies between 90 and 180 degrees, so -2 cos is
// positive and the poles are stable: n = 2 gives 135 degrees and 1.414.
double Theta(unsigned k, unsigned n) { return kPi * (2.0 * k + n - 1) / (2.0 * n); }

void Bilinear(const std::vector<AnalogBiquadCoeffs>& sections, BiquadCoeffs* out, double fs, double fc) {
  for (size_t i = 0; i < sections.size(); ++i) {
    const AnalogBiquadCoeffs& a = sections[i];
    const double analog[6] = {a.n0, a.n1, a.n2, a.d0, a.d1, a.d2};
    double d[6];
    BilinearTransform(d, analog, 2, FreqMatch(fc, true), FreqMatch(), fs);
    out[i] = BiquadCoeffs{d[0], d[1], d[2], d[3], d[4], d[5]};
  }
}

// Rounding up makes room for the first-order section of an odd order: n = 5 needs 3.
std::vector<AnalogBiquadCoeffs> Sections(unsigned n, double fc, bool high) {
  std::vector<AnalogBiquadCoeffs> s((n + 1) / 2);
  if (high)
    ButterworthHighPassSections(n, s.data(), fc);
  else
    ButterworthLowPassSections(n, s.data(), fc);
  return s;
}

}  // namespace

void ButterworthLowPassSections(unsigned n, AnalogBiquadCoeffs* out, double fc) {
  const double w = 2 * kPi * fc;
  for (unsigned k = 1; k <= n / 2; ++k) out[k - 1] = AnalogBiquadCoeffs{1, 0, 0, 1, -2 * std::cos(Theta(k, n)) / w, 1 / (w * w)};
  // An odd order leaves one real pole at -w, stored last with its s^2 terms at 0.
  if (n % 2) out[n / 2] = AnalogBiquadCoeffs{1, 0, 0, 1, 1 / w, 0};
}

// The low-pass with s / w replaced by w / s, so the gain is 1 towards high frequencies instead of
// at DC.
void ButterworthHighPassSections(unsigned n, AnalogBiquadCoeffs* out, double fc) {
  const double w = 2 * kPi * fc;
  for (unsigned k = 1; k <= n / 2; ++k) out[k - 1] = AnalogBiquadCoeffs{0, 0, 1, w * w, -2 * std::cos(Theta(k, n)) * w, 1};
  // The odd section is (s/w) / (1 + s/w); written as s^2 / (s^2 + w s) it
  // would read 0/0 at DC and carry a pole cancelled at s = 0.
  if (n % 2) out[n / 2] = AnalogBiquadCoeffs{0, 1 / w, 0, 1, 1 / w, 0};
}

void DesignButterworthLowPass(IIRDesign& designer, unsigned n, BiquadCoeffs* out, double fc) {
  std::vector<AnalogBiquadCoeffs> s = Sections(n, fc, false);
  for (size_t i = 0; i < s.size(); ++i) designer.FitLowPassSection(out[i], s[i], fc);
}

void DesignButterworthHighPass(IIRDesign& designer, unsigned n, BiquadCoeffs* out, double fc) {
  std::vector<AnalogBiquadCoeffs> s = Sections(n, fc, true);
  for (size_t i = 0; i < s.size(); ++i) designer.FitHighPassSection(out[i], s[i], fc);
}

void ButterworthLowPassBilinear(unsigned n, BiquadCoeffs* out, double fs, double fc) {
  Bilinear(Sections(n, fc, false), out, fs, fc);
}

void ButterworthHighPassBilinear(unsigned n, BiquadCoeffs* out, double fs, double fc) {
  Bilinear(Sections(n, fc, true), out, fs, fc);
}

}  // namespace DSP
