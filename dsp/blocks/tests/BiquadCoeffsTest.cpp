#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "dsp/kernels/BiquadCoeffs.h"

namespace {

const double kPi = 3.14159265358979323846;

double Db(double x) { return 20 * std::log10(x); }

double Magnitude(const DSP::BiquadCoeffs& c, double fs, double f) {
  const std::complex<double> z1 = std::polar(1.0, -2 * kPi * f / fs);
  return std::abs((c.b0 + c.b1 * z1 + c.b2 * z1 * z1) / (c.a0 + c.a1 * z1 + c.a2 * z1 * z1));
}

double Magnitude(const DSP::BiquadCoeffs* c, int n, double fs, double f) {
  double m = 1;
  for (int i = 0; i < n; ++i) m *= Magnitude(c[i], fs, f);
  return m;
}

void ExpectRecord(const DSP::BiquadCoeffs& c, double b0, double b1, double b2, double a1, double a2) {
  EXPECT_EQ(b0, c.b0);
  EXPECT_EQ(b1, c.b1);
  EXPECT_EQ(b2, c.b2);
  EXPECT_EQ(1.0, c.a0);
  EXPECT_EQ(a1, c.a1);
  EXPECT_EQ(a2, c.a2);
}

TEST(BiquadCoeffs, FixedRecordsAtZeroGainAndAboveNyquist) {
  DSP::BiquadCoeffs c;
  DSP::ComputePeakingBiquad(c, 48000, 1000, 0, 1);
  ExpectRecord(c, 1, 0, 0, 0, 0);
  DSP::ComputePeakingBiquad(c, 48000, 0.6 * 48000, 6, 1);
  ExpectRecord(c, 1, 0, 0, 0, 0);
  DSP::ComputeProportionalPeakingBiquad(c, 48000, 1000, 0, 1);
  ExpectRecord(c, 1, 0, 0, 0, 0);
  DSP::ComputeHighPassBiquad(c, 48000, 30000, 0.7);
  ExpectRecord(c, 0, 0, 0, 0, 0);
  DSP::ComputeLowPassBiquad(c, 48000, 30000, 0.7);
  ExpectRecord(c, 1, 0, 0, 0, 0);
  double id[6] = {9, 9, 9, 9, 9, 9};
  DSP::SetIdentityCoefficients(id, 2);
  EXPECT_EQ(1, id[0]);
  EXPECT_EQ(1, id[3]);
  EXPECT_EQ(0, id[1] + id[2] + id[4] + id[5]);
}

// Digital shapes meet the gains their definitions give, and track the analog
// prototype of the same shape well below Nyquist.
TEST(BiquadCoeffs, GainsAtDcCornerAndCentreMatchAnalogPrototype) {
  for (double fs : {44100.0, 48000.0, 96000.0}) {
    const double f = 1000;
    DSP::BiquadCoeffs d;
    DSP::AnalogBiquadCoeffs a;

    DSP::ComputeLowShelfBiquad(d, fs, f, 6, 1);
    EXPECT_NEAR(12, Db(Magnitude(d, fs, 0)), 1e-9);
    EXPECT_NEAR(0, Db(Magnitude(d, fs, fs / 2)), 1e-9);
    EXPECT_NEAR(6, Db(Magnitude(d, fs, f)), 1e-9);
    DSP::AnalogLowShelf(a, f, 6, 1);
    EXPECT_NEAR(6, Db(DSP::AnalogMagnitude(a, f)), 1e-5);
    EXPECT_NEAR(12, Db(DSP::AnalogMagnitude(a, 1e-3)), 1e-5);
    EXPECT_NEAR(Db(DSP::AnalogMagnitude(a, 100)), Db(Magnitude(d, fs, 100)), 0.02);

    DSP::ComputeHighShelfBiquad(d, fs, f, -4, 0.8);
    EXPECT_NEAR(-8, Db(Magnitude(d, fs, fs / 2)), 1e-9);
    EXPECT_NEAR(-4, Db(Magnitude(d, fs, f)), 1e-9);
    EXPECT_NEAR(0, Db(Magnitude(d, fs, 0)), 1e-9);
    DSP::AnalogHighShelf(a, f, -4, 0.8);
    EXPECT_NEAR(-4, Db(DSP::AnalogMagnitude(a, f)), 1e-5);

    DSP::ComputeLowShelfBiquadQ(d, fs, f, 5, 0.7);
    EXPECT_NEAR(10, Db(Magnitude(d, fs, 0)), 1e-9);
    EXPECT_NEAR(5, Db(Magnitude(d, fs, f)), 1e-9);
    DSP::AnalogLowShelfQ(a, f, 5, 0.7);
    EXPECT_NEAR(5, Db(DSP::AnalogMagnitude(a, f)), 1e-9);
    EXPECT_NEAR(10, Db(DSP::AnalogMagnitude(a, 1e-3)), 1e-6);
    DSP::AnalogHighShelfQ(a, f, 5, 0.7);
    EXPECT_NEAR(5, Db(DSP::AnalogMagnitude(a, f)), 1e-9);
    EXPECT_NEAR(10, Db(DSP::AnalogMagnitude(a, 1e9)), 1e-6);

    DSP::ComputePeakingBiquad(d, fs, f, 6, 2);
    EXPECT_NEAR(6, Db(Magnitude(d, fs, f)), 1e-9);
    EXPECT_NEAR(0, Db(Magnitude(d, fs, 0)), 1e-9);
    DSP::AnalogPeaking(a, f, 6, 2);
    EXPECT_NEAR(6, Db(DSP::AnalogMagnitude(a, f)), 1e-9);
    EXPECT_NEAR(Db(DSP::AnalogMagnitude(a, 700)), Db(Magnitude(d, fs, 700)), 0.05);

    DSP::ComputeLowPassBiquad(d, fs, f, std::sqrt(0.5));
    EXPECT_NEAR(-3.0103, Db(Magnitude(d, fs, f)), 1e-3);
    DSP::AnalogLowPass(a, f, std::sqrt(0.5));
    EXPECT_NEAR(-3.0103, Db(DSP::AnalogMagnitude(a, f)), 1e-3);
    DSP::AnalogHighPass(a, f, std::sqrt(0.5));
    EXPECT_NEAR(-3.0103, Db(DSP::AnalogMagnitude(a, f)), 1e-3);

    DSP::ComputeBandPassBiquad(d, fs, f, 3);
    EXPECT_NEAR(0, Db(Magnitude(d, fs, f)), 1e-9);
  }
}

TEST(BiquadCoeffs, FourthOrderBell) {
  DSP::AnalogBiquadCoeffs a[2];
  const double f0 = 1000;
  DSP::AnalogBellFourthOrder(a, f0, 6, 1 / std::sqrt(2.0), 1);
  auto gain = [&](double f) { return Db(DSP::AnalogMagnitude(a[0], f) * DSP::AnalogMagnitude(a[1], f)); };
  EXPECT_NEAR(6, gain(f0), 1e-9);
  EXPECT_NEAR(4.76, gain(f0 * std::sqrt(2.0)), 0.01);
  EXPECT_NEAR(4.76, gain(f0 / std::sqrt(2.0)), 0.01);
  EXPECT_NEAR(1.03, gain(2 * f0), 0.01);
  EXPECT_NEAR(1.03, gain(f0 / 2), 0.01);
  EXPECT_NEAR(0, gain(f0 * 1000), 1e-3);
  EXPECT_NEAR(0, gain(f0 / 1000), 1e-3);
  EXPECT_EQ(a[0].n2, a[0].d2);

  DSP::BiquadCoeffs d[2];
  DSP::ComputeBellFourthOrder(d, 48000, f0, 6, 1 / std::sqrt(2.0), 1);
  EXPECT_NEAR(6, Db(Magnitude(d, 2, 48000, f0)), 1e-9);
  EXPECT_NEAR(0, Db(Magnitude(d, 2, 48000, 5)), 1e-3);

  DSP::ComputeBandPassFourthOrder(d, 48000, f0, 1 / std::sqrt(2.0), 1);
  EXPECT_NEAR(0, Db(Magnitude(d, 2, 48000, f0)), 1e-9);
  EXPECT_LT(Db(Magnitude(d, 2, 48000, 50)), -30);
}

TEST(BiquadCoeffs, FirstOrderAndBilinear) {
  DSP::FirstOrderCoeffs lp;
  DSP::ComputeLowPassFirstOrder(lp, false, 48000, 1000);
  const double wc = 2 * kPi * 1000;
  const double analog[4] = {wc, 0, wc, 1};
  double out[4];
  DSP::BilinearTransform(out, analog, 1, DSP::FreqMatch(), DSP::FreqMatch(), 48000);
  EXPECT_NEAR(lp.b0, out[0], 1e-15);
  EXPECT_NEAR(lp.b1, out[1], 1e-15);
  EXPECT_EQ(1.0, out[2]);
  EXPECT_NEAR(lp.a1, out[3], 1e-15);

  // Prewarped: exactly -3 dB at the corner.
  DSP::ComputeLowPassFirstOrder(lp, true, 48000, 5000);
  std::complex<double> z1 = std::polar(1.0, -2 * kPi * 5000 / 48000);
  EXPECT_NEAR(-3.0103, Db(std::abs((lp.b0 + lp.b1 * z1) / (lp.a0 + lp.a1 * z1))), 1e-3);

  DSP::FirstOrderCoeffs hp;
  DSP::ComputeHighPassFirstOrder(hp, false, 48000, 0);
  EXPECT_EQ(1.0, hp.b0);
  DSP::ComputeHighPassFirstOrder(hp, false, 48000, 30000);
  EXPECT_EQ(0.0, hp.b0);
  DSP::ComputeLowPassFirstOrder(lp, false, 48000, -1);
  EXPECT_EQ(0.0, lp.b0);

  // A matched bilinear transform of an analog peak keeps the gain at the match frequency.
  DSP::AnalogBiquadCoeffs peak;
  DSP::AnalogPeaking(peak, 15000, 9, 1);
  const double a2[6] = {peak.n0, peak.n1, peak.n2, peak.d0, peak.d1, peak.d2};
  double d2[6];
  DSP::BilinearTransform(d2, a2, 2, DSP::FreqMatch(15000, true), DSP::FreqMatch(), 48000);
  DSP::BiquadCoeffs bq{d2[0], d2[1], d2[2], d2[3], d2[4], d2[5]};
  EXPECT_NEAR(9, Db(Magnitude(bq, 48000, 15000)), 1e-9);
}

TEST(BiquadCoeffs, Conversions) {
  for (double S : {0.1, 0.5, 0.9, 1.0})
    for (double g : {-12.0, 3.0, 12.0})
      EXPECT_NEAR(S, DSP::ShelfSlopeFromQ(DSP::ShelfQFromSlope(S, g), g), 1e-12) << S << " " << g;
  EXPECT_NEAR(1.0, DSP::QToOctaves(std::sqrt(2.0)), 1e-12);
  EXPECT_NEAR(2 * std::pow(10.0, 0.15), DSP::ProportionalQ(2, -6), 1e-12);

  DSP::AnalogFirstOrderCoeffs s;
  DSP::AnalogFirstOrderShelf(s, 2.0, 2.0);
  auto mag2 = [&](double w) {
    std::complex<double> jw(0, w);
    return std::norm((s.n0 + s.n1 * jw) / (s.d0 + s.d1 * jw));
  };
  EXPECT_NEAR(2.0, mag2(1), 1e-12);
  EXPECT_NEAR(1.0, mag2(0), 1e-12);
  EXPECT_NEAR(4.0, mag2(1e9), 1e-6);
}

TEST(BiquadCoeffs, RootsReproduceResponse) {
  DSP::BiquadCoeffs c;
  DSP::ComputePeakingBiquad(c, 48000, 2000, 8, 1.5);
  std::vector<std::complex<double>> poles, zeros;
  DSP::BiquadRoots(c, poles, zeros);
  ASSERT_EQ(2u, poles.size());
  for (double f : {100.0, 2000.0, 9000.0}) {
    std::complex<double> p = std::polar(1.0, 2 * kPi * f / 48000);
    // The roots carry no gain: the leading coefficients scale the response.
    EXPECT_NEAR(Magnitude(c, 48000, f), c.b0 / c.a0 * DSP::RootsMagnitude(p, zeros, poles), 1e-9);
  }
}

TEST(BiquadCoeffs, AllpassChainIsAllpass) {
  std::vector<float> weights(33, 1.0f);
  for (unsigned i = 0; i < weights.size(); ++i) weights[i] = 1.0f + i * 0.1f;
  double sections[6 * 4];
  DSP::DesignAllpassChain(weights.data(), 33, 4, sections);
  for (int s = 0; s < 4; ++s) {
    DSP::BiquadCoeffs c{sections[6 * s], sections[6 * s + 1], sections[6 * s + 2],
                        sections[6 * s + 3], sections[6 * s + 4], sections[6 * s + 5]};
    for (double f : {10.0, 1000.0, 20000.0}) EXPECT_NEAR(1.0, Magnitude(c, 48000, f), 1e-9);
    EXPECT_LT(std::fabs(c.a2), 1.0);  // stable
  }
}

}  // namespace
