/*
 * Checks Butterworth low and high passes of several orders, built as cascades of second-order
 * sections, by their magnitude in dB. The analogue sections are compared with the closed
 * Butterworth formula. The digital ones come in two forms: the bilinear sections are checked at
 * the cutoff and near DC, and those from IIRDesign against the analogue curve.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "dsp/blocks/ButterworthCascade.h"

namespace {

const double kPi = 3.14159265358979323846;

double CascadeDb(const std::vector<DSP::BiquadCoeffs>& s, double fs, double f) {
  const std::complex<double> z1 = std::polar(1.0, -2 * kPi * f / fs);
  std::complex<double> h = 1;
  // Evaluates each section on the unit circle and multiplies the results. Dividing by the full
  // denominator with a0 lets sections be given without normalising them to a0 = 1.
  for (const auto& c : s) h *= (c.b0 + c.b1 * z1 + c.b2 * z1 * z1) / (c.a0 + c.a1 * z1 + c.a2 * z1 * z1);
  return 20 * std::log10(std::abs(h));
}

double AnalogDb(const std::vector<DSP::AnalogBiquadCoeffs>& s, double f) {
  double m = 1;
  for (const auto& c : s) m *= DSP::AnalogMagnitude(c, f);
  return 20 * std::log10(m);
}

TEST(ButterworthCascade, AnalogSections) {
  const double w = 2 * kPi * 1000;
  std::vector<DSP::AnalogBiquadCoeffs> s(1);
  DSP::ButterworthLowPassSections(2, s.data(), 1000);
  EXPECT_NEAR(std::sqrt(2.0) / w, s[0].d1, 1e-15);
  EXPECT_NEAR(1 / (w * w), s[0].d2, 1e-20);
  std::vector<DSP::AnalogBiquadCoeffs> t(2);
  DSP::ButterworthLowPassSections(3, t.data(), 1000);
  EXPECT_EQ(0.0, t[1].d2);  // the second section is first order
  DSP::ButterworthHighPassSections(3, t.data(), 1000);
  EXPECT_TRUE(std::isfinite(DSP::AnalogMagnitude(t[1], 0)));  // no 0/0 at DC
  // Maximally flat: -3 dB at the cutoff and n x 20 dB per decade, both kinds, orders 1..5.
  for (unsigned n = 1; n <= 5; ++n) {
    // Order n takes (n + 1) / 2 sections, so 3 and 4 both take two; an odd order has a first-order
    // section among them.
    std::vector<DSP::AnalogBiquadCoeffs> lp((n + 1) / 2), hp((n + 1) / 2);
    DSP::ButterworthLowPassSections(n, lp.data(), 1000);
    DSP::ButterworthHighPassSections(n, hp.data(), 1000);
    EXPECT_NEAR(-3.0103, AnalogDb(lp, 1000), 1e-3) << n;
    EXPECT_NEAR(-3.0103, AnalogDb(hp, 1000), 1e-3) << n;
    // A Butterworth filter's power gain a decade past the cutoff is 1 / (1 + 10^(2n)), which gives
    // -20.04 dB for n = 1. The high pass mirrors the low pass, so its value at 100 Hz equals the
    // low pass's at 10 kHz.
    const double decade = -10 * std::log10(1 + std::pow(10.0, 2.0 * n));
    EXPECT_NEAR(decade, AnalogDb(lp, 10000), 1e-9) << n;
    EXPECT_NEAR(decade, AnalogDb(hp, 100), 1e-9) << n;
  }
}

TEST(ButterworthCascade, DigitalForms) {
  const double fs = 48000;
  for (unsigned n : {2u, 3u, 4u}) {
    std::vector<DSP::BiquadCoeffs> bl((n + 1) / 2), bh((n + 1) / 2);
    DSP::ButterworthLowPassBilinear(n, bl.data(), fs, 2000);
    DSP::ButterworthHighPassBilinear(n, bh.data(), fs, 2000);
    EXPECT_NEAR(-3.0103, CascadeDb(bl, fs, 2000), 1e-6) << n;  // matched at the cutoff
    EXPECT_NEAR(-3.0103, CascadeDb(bh, fs, 2000), 1e-6) << n;
    EXPECT_NEAR(0, CascadeDb(bl, fs, 1), 1e-6);

    DSP::IIRDesign designer(static_cast<float>(fs));
    std::vector<DSP::BiquadCoeffs> fl((n + 1) / 2), fh((n + 1) / 2);
    DSP::DesignButterworthLowPass(designer, n, fl.data(), 2000);
    DSP::DesignButterworthHighPass(designer, n, fh.data(), 2000);
    std::vector<DSP::AnalogBiquadCoeffs> al((n + 1) / 2), ah((n + 1) / 2);
    DSP::ButterworthLowPassSections(n, al.data(), 2000);
    DSP::ButterworthHighPassSections(n, ah.data(), 2000);
    EXPECT_NEAR(0, CascadeDb(fl, fs, 1), 1e-6);
    for (double f : {500.0, 2000.0, 8000.0}) {
      // The bilinear sections are left out of this comparison: their transform squeezes the
      // frequency axis towards Nyquist, so they part from the analogue curve above the cutoff.
      EXPECT_NEAR(AnalogDb(al, f), CascadeDb(fl, fs, f), 0.5) << n << " @" << f;
      EXPECT_NEAR(AnalogDb(ah, f), CascadeDb(fh, fs, f), 0.5) << n << " @" << f;
    }
  }
}

}  // namespace
