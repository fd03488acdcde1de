/*
 * Designs the filter from the two poles of an analog Butterworth prototype. The poles are scaled
 * or transformed to the wanted type at prewarped frequencies, mapped to the z plane by the
 * bilinear transform, and multiplied out into polynomials whose coefficients become the recursion.
 * The gain comes from evaluating the same polynomials at one reference frequency.
 */
#include "dsp/blocks/Butterworth2.h"

#include <cmath>
#include <complex>
#include <vector>

namespace DSP {

namespace {

using cd = std::complex<double>;
const double kPi = 3.14159265358979323846;

// Multiplies out (z - r) for each root, lowest power first: roots 2 and 3 give {6, -5, 1}.
std::vector<cd> Expand(const std::vector<cd>& roots) {
  std::vector<cd> poly{cd(1, 0)};
  for (const cd& r : roots) {
    std::vector<cd> next(poly.size() + 1, cd(0, 0));
    for (size_t i = 0; i < poly.size(); ++i) {
      next[i + 1] += poly[i];
      next[i] -= r * poly[i];
    }
    poly.swap(next);
  }
  return poly;
}

cd Horner(const std::vector<cd>& poly, cd z) {
  cd v(0, 0);
  for (size_t i = poly.size(); i-- > 0;) v = v * z + poly[i];
  return v;
}

}  // namespace

void DesignButterworth(ButterworthCoefficients& out, int type, double f1, double f2) {
  if (type != kButterworthBandPass) f2 = f1;
  const cd proto[2] = {cd(-0.7071067811865475, 0.7071067811865476), cd(-0.7071067811865477, -0.7071067811865475)};
  // Prewarping for a sample rate of 1: f1 = 0.25 gives w1 = 2, which the mapping below returns to
  // exactly 0.25.
  const double w1 = 2 * kPi * std::tan(kPi * f1) / kPi;
  const double w2 = 2 * kPi * std::tan(kPi * f2) / kPi;

  std::vector<cd> poles, zeros;
  if (type == kButterworthLowPass) {
    for (const cd& p : proto) poles.push_back(p * w1);
  } else if (type == kButterworthHighPass) {
    for (const cd& p : proto) poles.push_back(w1 / p);
    zeros.assign(2, cd(0, 0));
  } else {
    const double w0 = std::sqrt(w1 * w2), bw = w2 - w1;
    poles.resize(4);
    for (int i = 0; i < 2; ++i) {
      // Each prototype pole yields two band-pass poles, the roots of s^2 - 2hs + w0^2.
      const cd h = 0.5 * bw * proto[i];
      const cd t = std::sqrt(1.0 - (w0 / h) * (w0 / h));
      poles[i] = h * (1.0 + t);
      poles[2 + i] = h * (1.0 - t);
    }
    zeros.assign(2, cd(0, 0));
  }

  // Zeros at s = 0 land on z = 1; the missing ones, at infinity in s, are filled in at z = -1.
  for (cd& p : poles) p = (2.0 + p) / (2.0 - p);
  for (cd& z : zeros) z = (2.0 + z) / (2.0 - z);
  while (zeros.size() < poles.size()) zeros.push_back(cd(-1, 0));

  const std::vector<cd> num = Expand(zeros);
  const std::vector<cd> den = Expand(poles);
  const double top = den.back().real();
  for (size_t i = 0; i < num.size(); ++i) out.numerator[i] = num[i].real() / top;
  // Negated so that the recursion adds the feedback terms; the leading coefficient is left out.
  for (size_t i = 0; i + 1 < den.size(); ++i) out.feedback[i] = -den[i].real() / top;

  cd G;
  if (type == kButterworthLowPass)
    G = Horner(num, cd(1, 0)) / Horner(den, cd(1, 0));
  else if (type == kButterworthHighPass)
    G = Horner(num, cd(-1, 0)) / Horner(den, cd(-1, 0));
  else {
    // The band centre is the mean of both edges: 0.1 and 0.2 give 0.15 of the sample rate.
    const cd zc = std::polar(1.0, kPi * (f1 + f2));
    G = Horner(num, zc) / Horner(den, zc);
  }
  out.gain = 1.0 / std::norm(G);
  out.poles = static_cast<uint32_t>(poles.size());
  out.zeros = static_cast<uint32_t>(zeros.size());
}

}  // namespace DSP
