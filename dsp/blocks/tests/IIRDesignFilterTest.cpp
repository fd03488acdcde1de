#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <complex>
#include <vector>

#include "dsp/blocks/IIRDesign.h"
#include "dsp/blocks/IIRFilter.h"

namespace {

const double kPi = 3.14159265358979323846;

double Db(const DSP::BiquadCoeffs& c, double fs, double f) {
  const std::complex<double> z1 = std::polar(1.0, -2 * kPi * f / fs);
  return 20 * std::log10(std::abs((c.b0 + c.b1 * z1 + c.b2 * z1 * z1) / (c.a0 + c.a1 * z1 + c.a2 * z1 * z1)));
}

double AnalogDb(const DSP::AnalogBiquadCoeffs& a, double f) { return 20 * std::log10(DSP::AnalogMagnitude(a, f)); }

bool Stable(const DSP::BiquadCoeffs& c) { return std::fabs(c.a2) < 1 && std::fabs(c.a1) < 1 + c.a2; }

TEST(IIRDesign, LowPassHasUnitDcGainEverywhere) {
  DSP::IIRDesign d(48000);
  for (double f : {50.0, 1000.0, 15000.0, 30000.0}) {
    DSP::BiquadCoeffs c;
    d.DesignLowPass(c, f, 0.7071);
    EXPECT_EQ(1.0, c.a0);
    EXPECT_NEAR(c.b0 + c.b1 + c.b2, 1 + c.a1 + c.a2, 1e-12) << f;
    EXPECT_TRUE(Stable(c)) << f;
  }
}

// Fitted sections follow the analog prototype up to Nyquist (where the
// bilinear cookbook would force its shape towards fs/2).
TEST(IIRDesign, FittedShapesFollowAnalogPrototypeToNyquist) {
  for (double fs : {44100.0, 48000.0, 96000.0}) {
    DSP::IIRDesign d(static_cast<float>(fs));
    DSP::BiquadCoeffs c;
    DSP::AnalogBiquadCoeffs a;
    for (double f : {100.0, 1000.0, 10000.0}) {
      d.DesignPeak(c, f, 6, 1);
      DSP::AnalogPeaking(a, f, 6, 1);
      EXPECT_TRUE(Stable(c));
      for (double probe : {f / 4, f, std::min(4 * f, fs * 0.45)})
        EXPECT_NEAR(AnalogDb(a, probe), Db(c, fs, probe), 0.3) << fs << " " << f << " @" << probe;

      d.DesignLowShelf(c, f, 6, 1);
      EXPECT_NEAR(12, Db(c, fs, 1), 0.1) << fs << " " << f;
      EXPECT_NEAR(6, Db(c, fs, f), 0.3) << fs << " " << f;
      d.DesignShelf(c, f, 6, 1);
      DSP::AnalogHighShelf(a, f, 6, 1);
      EXPECT_NEAR(6, Db(c, fs, f), 0.3) << fs << " " << f;
      EXPECT_NEAR(AnalogDb(a, fs * 0.45), Db(c, fs, fs * 0.45), 0.3) << fs << " " << f;
    }
  }
}

TEST(IIRDesign, FlatAndDegenerateTargets) {
  DSP::IIRDesign d(48000);
  DSP::BiquadCoeffs c;
  checked_value<double> unset;
  d.FitAnalog(c, DSP::AnalogBiquadCoeffs{2, 0, 0, 1, 0, 0}, unset);
  EXPECT_EQ(2.0, c.b0);
  EXPECT_EQ(0.0, c.b1 + c.b2 + c.a1 + c.a2);
  EXPECT_DOUBLE_EQ(48000.0, unset.get());
  checked_value<double> r(1000.0);
  d.FitAnalog(c, DSP::AnalogBiquadCoeffs{0, 0, 0, 0, 0, 0}, r);
  EXPECT_EQ(1.0, c.b0);
  EXPECT_EQ(0.0, c.b1 + c.b2 + c.a1 + c.a2);
  d.DesignPeak(c, 1000, 0, 1);
  EXPECT_NEAR(1.0, c.b0, 1e-12);
  EXPECT_NEAR(0.0, std::fabs(c.b1) + std::fabs(c.b2) + std::fabs(c.a1) + std::fabs(c.a2), 1e-12);
  d.DesignLowShelf(c, 1000, 6, 0);  // slope 0: undefined prototype
  EXPECT_EQ(1.0, c.b0);
  EXPECT_EQ(0.0, c.a1);
  // A numerator that is zero everywhere gives a silent section, not a division by zero.
  checked_value<double> r2(2000.0);
  d.FitAnalog(c, DSP::AnalogBiquadCoeffs{0, 0, 0, 1, 1e-3, 1e-7}, r2);
  EXPECT_EQ(0.0, c.b0);
  EXPECT_TRUE(std::isfinite(c.a1));
}

TEST(IIRDesign, Reflections) {
  // Complex pole pair of radius 1.25: 1 - 2 r cos t z^-1 + r^2 z^-2.
  const double r = 1.25, t = 0.3;
  DSP::BiquadCoeffs c{1, 0, 0, 1, -2 * r * std::cos(t), r * r};
  DSP::IIRDesign::ReflectPoles(c);
  EXPECT_NEAR(0.64, c.a2, 1e-12);
  EXPECT_NEAR(0.64, c.b0, 1e-12);
  DSP::BiquadCoeffs edge{1, 0, 0, 1, -2 * 1.0000005 * std::cos(t), 1.0000005 * 1.0000005};
  DSP::IIRDesign::ReflectPoles(edge);
  EXPECT_NEAR(0.999999 * 0.999999, edge.a2, 1e-12);
  // Real zero at 2: b(z) = 1 - 2 z^-1 -> zero at 0.5 with the numerator doubled.
  DSP::BiquadCoeffs z{1, -2, 0, 1, 0, 0};
  DSP::IIRDesign::ReflectZeros(z);
  EXPECT_NEAR(2.0, z.b0, 1e-12);
  EXPECT_NEAR(-1.0, z.b1, 1e-12);
  for (double f : {10.0, 5000.0}) {
    const DSP::BiquadCoeffs orig{1, -2, 0, 1, 0, 0};
    EXPECT_NEAR(Db(orig, 48000, f), Db(z, 48000, f), 1e-9);
  }
}

TEST(IIRDesign, DesignersAreDeterministicAndCached) {
  DSP::IIRDesign a(44100), b(44100);
  DSP::BiquadCoeffs ca, cb;
  a.DesignPeak(ca, 3000, -4, 2);
  b.DesignPeak(cb, 3000, -4, 2);
  EXPECT_EQ(0, std::memcmp(&ca, &cb, sizeof ca));

  std::shared_ptr<DSP::IIRDesign> kept;
  {
    DSP::IIRDesignSet set;
    auto& first = set.GetDesign(48000);
    EXPECT_EQ(first.get(), set.GetDesign(48000).get());
    EXPECT_NE(first.get(), set.GetSecondaryDesign(48000).get());
    EXPECT_NE(first.get(), set.GetDesign(44100).get());
    EXPECT_EQ(first.get(), set.GetDesign(48000).get());
    kept = set.GetDesign(44100);
  }
  DSP::BiquadCoeffs c;
  kept->DesignLowPass(c, 1000, 0.7);  // still alive after the set is gone
  EXPECT_FLOAT_EQ(44100.0f, kept->SampleRate());
}

TEST(IIRFilter, IdentityRefusedConfigAndNormalisation) {
  DSP::IIRFilter id(2, nullptr, 2, 1);
  std::vector<float> x{1, -2, 3, 0.5f}, y(4, 9.0f);
  id.Process(4, x.data(), y.data());
  EXPECT_EQ(x, y);

  DSP::IIRFilter refused(3, nullptr, 2, 1);
  std::vector<float> untouched(4, 9.0f);
  refused.Process(4, x.data(), untouched.data());
  EXPECT_EQ(std::vector<float>(4, 9.0f), untouched);
  EXPECT_EQ(5.0f, refused.ProcessSample(5.0f));

  DSP::BiquadCoeffs lp;
  DSP::ComputeLowPassBiquad(lp, 48000, 2000, 0.7);
  const double pre[6] = {lp.b0, lp.b1, lp.b2, 1, lp.a1, lp.a2};
  const double twice[6] = {2 * lp.b0, 2 * lp.b1, 2 * lp.b2, 2, 2 * lp.a1, 2 * lp.a2};
  DSP::IIRFilter a(2, pre, 1, 1), b(2, nullptr, 1, 1);
  b.SetCoefficients(twice);
  for (int i = 0; i < 50; ++i) {
    const double in = std::sin(i * 0.37);
    EXPECT_EQ(a.ProcessSample(in), b.ProcessSample(in));
  }
  std::vector<double> wrong(3, 7.0);
  b.GetCoefficients(wrong);
  EXPECT_EQ(std::vector<double>(3, 7.0), wrong);
  std::vector<double> right(6);
  b.GetCoefficients(right);
  EXPECT_DOUBLE_EQ(lp.b0, right[0]);
}

TEST(IIRFilter, KeepStateAndChunking) {
  DSP::BiquadCoeffs lp, hp;
  DSP::ComputeLowPassBiquad(lp, 48000, 500, 0.7);
  DSP::ComputeHighPassBiquad(hp, 48000, 500, 0.7);
  const double l[6] = {lp.b0, lp.b1, lp.b2, 1, lp.a1, lp.a2};
  const double h[6] = {hp.b0, hp.b1, hp.b2, 1, hp.a1, hp.a2};
  DSP::IIRFilter f(2, l, 1, 1);
  for (int i = 0; i < 100; ++i) f.ProcessSample(1.0);
  f.SetCoefficients(h, false);
  EXPECT_DOUBLE_EQ(hp.b0, f.ProcessSample(1.0));  // from zero state
  DSP::IIRFilter g(2, l, 1, 1);
  for (int i = 0; i < 100; ++i) g.ProcessSample(1.0);
  g.SetCoefficients(h, true);
  EXPECT_NE(hp.b0, g.ProcessSample(1.0));

  // Long float blocks through the double states equal the same samples in small pieces.
  DSP::IIRFilter whole(2, l, 1, 1), pieces(2, l, 1, 1);
  std::vector<float> sig(1000), a(1000), b(1000);
  for (int i = 0; i < 1000; ++i) sig[i] = std::sin(i * 0.05f);
  whole.Process(1000, sig.data(), a.data());
  for (int at = 0; at < 1000; at += 7) pieces.Process(std::min(7, 1000 - at), sig.data() + at, b.data() + at);
  EXPECT_EQ(a, b);

  // The float kind runs the same filter in single precision.
  DSP::IIRFilter fl(2, l, 1, 1, 1);
  std::vector<float> c(1000);
  fl.Process(1000, sig.data(), c.data());
  for (int i = 0; i < 1000; ++i) EXPECT_NEAR(a[i], c[i], 1e-4);
}

TEST(IIRFilter, Responses) {
  EXPECT_EQ(1.0f, DSP::CascadeMagnitude(nullptr, 2, 0, 1.0f));
  EXPECT_EQ(0.0f, DSP::CascadePhase(nullptr, 2, 0, 1.0f));
  EXPECT_EQ(0.0f, DSP::CascadeGroupDelay(nullptr, 2, 0, 1.0f));
  // First-order low-pass (1 + z^-1)/2-ish: positive phase lag and delay.
  const double lp1[4] = {0.2, 0.2, 1, -0.6};
  EXPECT_GT(DSP::CascadePhase(lp1, 1, 1, static_cast<float>(kPi / 2)), 0.0f);
  EXPECT_GT(DSP::CascadeGroupDelay(lp1, 1, 1, static_cast<float>(kPi / 2)), 0.0f);
  // A pure delay of one sample: group delay 1 everywhere.
  const double delay[4] = {0, 1, 1, 0};
  EXPECT_NEAR(1.0f, DSP::CascadeGroupDelay(delay, 1, 1, 0.8f), 1e-3);

  // K-weighting: about +4 dB plateau, high-pass at 38 Hz.
  DSP::BiquadCoeffs shelf, hp;
  DSP::KWeightingShelf(shelf, 48000);
  DSP::KWeightingHighPass(hp, 48000);
  EXPECT_NEAR(4.0, Db(shelf, 48000, 20000), 0.1);
  EXPECT_LT(Db(hp, 48000, 10), -10);
}

}  // namespace
