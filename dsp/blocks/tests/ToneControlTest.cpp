/*
 * Compares tone control shelves with tabulated decibel values and with each other, first as analog
 * prototypes and then as digital biquads. Db turns a prototype's magnitude into decibels for most
 * checks, while the last test evaluates the digital transfer function itself.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "dsp/blocks/ToneControl.h"

namespace {

double Db(const DSP::AnalogBiquadCoeffs& c, double f) { return 20 * std::log10(DSP::AnalogMagnitude(c, f)); }

TEST(ToneControl, LowShelfMatchesNetworkResponse) {
  struct Row {
    double shape;
    // One value for each entry of freqs. With shape 0.5 the curve dips below zero, -2.35 dB at
    // 1000 Hz, before it settles near 0.
    double db[5];
  } rows[] = {{0.0, {9.99, 9.02, 5.43, 1.14, 0.01}}, {0.5, {8.76, 7.66, 3.22, -2.35, -0.07}}};
  const double freqs[5] = {10, 100, 300, 1000, 10000};
  for (const Row& r : rows) {
    DSP::AnalogBiquadCoeffs c;
    DSP::ToneControlPrototype(c, 100, 10, r.shape);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(r.db[i], Db(c, freqs[i]), 0.01) << r.shape << " @" << freqs[i];
  }
}

TEST(ToneControl, CutIsExactInverseAndShapeClamps) {
  DSP::AnalogBiquadCoeffs boost, cut, over, one;
  DSP::ToneControlPrototype(boost, 250, 7, 0.3);
  DSP::ToneControlPrototype(cut, 250, -7, 0.3);
  for (double f : {5.0, 100.0, 250.0, 700.0, 4000.0, 20000.0}) EXPECT_NEAR(-Db(boost, f), Db(cut, f), 1e-9) << f;
  DSP::ToneControlPrototype(over, 250, 7, 3.0);
  DSP::ToneControlPrototype(one, 250, 7, 1.0);
  // A shape of 3 is clamped to 1, so both calls see equal inputs and the results can be compared
  // exactly.
  EXPECT_EQ(Db(one, 900), Db(over, 900));
}

TEST(ToneControl, MirroredIsHighShelf) {
  DSP::AnalogBiquadCoeffs m;
  DSP::ToneControlPrototypeMirrored(m, 1000, 10, 0.5);
  // Frequencies mirror about the corner: ten times the corner gives the 8.76 dB that the low shelf
  // has at a tenth of it, and the -2.35 dB swaps likewise.
  EXPECT_NEAR(8.76, Db(m, 10000), 0.01);
  EXPECT_NEAR(-2.35, Db(m, 100), 0.01);
}

TEST(ToneControl, ZeroGainIsIdentityInAllForms) {
  DSP::AnalogBiquadCoeffs a;
  DSP::BiquadCoeffs d;
  // Forms 0 and 1 fill the analog coefficients, 2 and 3 the digital ones.
  for (int form = 0; form < 4; ++form) {
    if (form == 0) DSP::ToneControlPrototype(a, 100, 0, 0.5);
    if (form == 1) DSP::ToneControlPrototypeMirrored(a, 100, 0, 0.5);
    if (form < 2) {
      EXPECT_EQ(1, a.n0);
      EXPECT_EQ(1, a.d0);
      EXPECT_EQ(0, a.n1 + a.n2 + a.d1 + a.d2);
      continue;
    }
    if (form == 2) DSP::ToneControlBiquad(d, 48000, 100, 0, 0.5);
    if (form == 3) DSP::ToneControlBiquadMirrored(d, 48000, 100, 0, 0.5);
    EXPECT_EQ(1, d.b0);
    EXPECT_EQ(1, d.a0);
    EXPECT_EQ(0, d.b1 + d.b2 + d.a1 + d.a2);
  }
}

TEST(ToneControl, BiquadMatchesPrototypeAtCorner) {
  DSP::AnalogBiquadCoeffs a;
  DSP::BiquadCoeffs d;
  DSP::ToneControlPrototype(a, 2000, 6, 0.2);
  DSP::ToneControlBiquad(d, 44100, 2000, 6, 0.2);
  const double w = 2 * 3.14159265358979323846 * 2000 / 44100;
  // One sample of delay at the corner, about 0.285 radians, so the quotient below is the filter's
  // response there.
  std::complex<double> z1 = std::polar(1.0, -w);
  double mag = std::abs((d.b0 + d.b1 * z1 + d.b2 * z1 * z1) / (d.a0 + d.a1 * z1 + d.a2 * z1 * z1));
  EXPECT_NEAR(Db(a, 2000), 20 * std::log10(mag), 1e-9);
}

}  // namespace
