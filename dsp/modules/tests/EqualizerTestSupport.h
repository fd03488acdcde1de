/*
 * Gives the equalizer tests two routes to a gain: computed from section coefficients, or measured
 * by playing sines through a running element. Both yield linear magnitudes, which ToDb turns into
 * decibels for comparison.
 */
#pragma once

#include <cmath>
#include <complex>
#include <vector>

#include "ModulesTestSupport.h"
#include "dsp/element/Element.h"

// Measuring helpers shared by the equalizer tests.
namespace EqualizerTest {

const double kPi = 3.14159265358979323846;

// The floor meets the curve, as 1e-20 is exactly -400 dB, so a zero magnitude stays finite.
inline double ToDb(double m) { return m < 1e-20 ? -400.0 : 20.0 * std::log10(m); }

// |H(e^jw)| of a cascade of six-value sections (b0 b1 b2 a0 a1 a2).
inline double SectionsMagnitude(const std::vector<double>& c, double f, double fs) {
  const std::complex<double> z1 = std::polar(1.0, -2 * kPi * f / fs), z2 = z1 * z1;
  std::complex<double> h(1.0);
  // Twelve values multiply two sections; an empty list leaves the gain at 1, and a trailing
  // incomplete section is ignored.
  for (size_t i = 0; i + 5 < c.size(); i += 6)
    h *= (c[i] + c[i + 1] * z1 + c[i + 2] * z2) / (c[i + 3] + c[i + 4] * z1 + c[i + 5] * z2);
  return std::abs(h);
}

// Both ends are included: 20 to 20000 with count 4 gives 20, 200, 2000, 20000. Needs count of at
// least 2, since the exponent divides by count - 1.
inline std::vector<double> LogFrequencies(double lo, double hi, unsigned count) {
  std::vector<double> f(count);
  for (unsigned i = 0; i < count; ++i) f[i] = lo * std::pow(hi / lo, double(i) / (count - 1));
  return f;
}

// Runs one sine per channel (channel c at freqs[c]) through the element and
// fits the steady-state amplitude of each output by least squares.
inline std::vector<double> MeasureSines(ModulesTest::TestHost& host, DSP::Element& e, const std::vector<double>& freqs,
                                        double fs, double settleSeconds = 0.25, double measureSeconds = 0.25) {
  const unsigned channels = unsigned(freqs.size());
  const unsigned settle = unsigned(settleSeconds * fs), measure = unsigned(measureSeconds * fs);
  const unsigned total = settle + measure, block = 512;
  std::vector<std::vector<float>> out(channels, std::vector<float>(total));
  ModulesTest::Buffers buffers(channels, block);
  // At 48000 Hz the defaults give 24000 samples: 46 full blocks, then one of 448.
  for (unsigned start = 0; start < total; start += block) {
    const unsigned n = std::min(block, total - start);
    for (unsigned c = 0; c < channels; ++c)
      for (unsigned i = 0; i < n; ++i)
        buffers.data[c][i] = float(0.5 * std::sin(2 * kPi * freqs[c] * double(start + i) / fs));
    host.ProcessBlock(e, n, buffers.get());
    for (unsigned c = 0; c < channels; ++c)
      for (unsigned i = 0; i < n; ++i) out[c][start + i] = buffers.data[c][i];
  }
  std::vector<double> gains(channels);
  for (unsigned c = 0; c < channels; ++c) {
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    for (unsigned i = settle; i < total; ++i) {
      const double w = 2 * kPi * freqs[c] * double(i) / fs, s = std::sin(w), k = std::cos(w), y = out[c][i];
      ss += s * s, cc += k * k, sc += s * k, ys += y * s, yc += y * k;
    }
    // Solves y = a*sin + b*cos; combining a and b drops the phase, so delay doesn't affect the
    // gain. A frequency of 0 would make det zero.
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    gains[c] = std::sqrt(a * a + b * b) / 0.5;
  }
  return gains;
}

}  // namespace EqualizerTest
