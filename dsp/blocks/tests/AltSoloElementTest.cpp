/*
 * Plays sines and noise through the solo element by way of a test host and judges it by peak
 * level, sample steps and reported coefficients. The fixture keeps one element and a running sine
 * phase per test, so consecutive calls form one unbroken signal and parameter changes fall between
 * blocks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "dsp/blocks/AltSoloElement.h"
#include "dsp/kernels/BiquadCoeffs.h"
#include "dsp/element/tests/ElementTestSupport.h"

namespace {

const double kPi = 3.14159265358979323846;
const float kRate = 48000.0f;

using DSP::AltSolo::AltSolo;

struct AltSoloTest : ::testing::Test {
  AltSoloTest() : solo(&host, DSP::kChannelConfigStereo, kRate) {}

  // Processes a stereo sine of `seconds` in 512-frame blocks; returns the
  // left output (the right one must match).
  std::vector<float> Sine(double freq, double seconds) {
    const unsigned n = static_cast<unsigned>(seconds * kRate);
    std::vector<float> l(n), r(n);
    for (unsigned i = 0; i < n; ++i) l[i] = r[i] = static_cast<float>(std::sin(2 * kPi * freq * (phase + i) / kRate));
    phase += n;
    // Processing is in place. For 0.2 s, 9600 samples make 18 full blocks and one of 384.
    for (unsigned pos = 0; pos < n; pos += 512) {
      float* ch[2] = {l.data() + pos, r.data() + pos};
      host.ProcessBlock(solo, std::min(512u, n - pos), ch);
    }
    EXPECT_EQ(l, r);
    return l;
  }

  static float PeakOfLast(const std::vector<float>& y, unsigned count) {
    float p = 0;
    // count must not exceed the size of y: the unsigned start would wrap, the loop would not run,
    // and the resulting 0 would satisfy any upper limit.
    for (size_t i = y.size() - count; i < y.size(); ++i) p = std::max(p, std::fabs(y[i]));
    return p;
  }

  // Declared before solo, which receives its address, so it is built first and destroyed last.
  ElementTest::TestHost host;
  AltSolo solo;
  unsigned long phase = 0;
};

TEST_F(AltSoloTest, ParametersAndInactivePassThrough) {
  EXPECT_EQ(String("AltSolo"), solo.GetName());
  const char* names[] = {"Alt Solo Freq", "Alt Solo Gain", "Alt Solo Q", "Alt Solo Active"};
  for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(String(names[i]), solo.GetParamName(i)) << i;
  EXPECT_EQ(200.0f, solo.GetFloatParam(DSP::kDSPThread, AltSolo::kFreq));
  EXPECT_EQ(3.0f, solo.GetFloatParam(DSP::kDSPThread, AltSolo::kQ));
  EXPECT_FALSE(solo.GetBoolParam(DSP::kDSPThread, AltSolo::kActive));

  std::mt19937 gen(1);
  std::uniform_real_distribution<float> d(-1, 1);
  std::vector<float> l(1000), r(1000);
  for (auto& v : l) v = d(gen);
  for (auto& v : r) v = d(gen);
  // The block overwrites its input, hence the copies. Different noise per channel would also
  // expose swapped channels.
  std::vector<float> l0 = l, r0 = r;
  float* ch[2] = {l.data(), r.data()};
  host.ProcessBlock(solo, 1000, ch);
  EXPECT_EQ(l0, l);
  EXPECT_EQ(r0, r);
}

TEST_F(AltSoloTest, ActiveSolosTheBand) {
  solo.SetFloatParam(DSP::kDSPThread, AltSolo::kFreq, 1000.0f);
  solo.SetBoolParam(DSP::kDSPThread, AltSolo::kActive, true);
  Sine(1000, 0.2);  // let the coefficient crossfade finish
  EXPECT_NEAR(1.0f, PeakOfLast(Sine(1000, 0.2), 4800), 0.01f);
  // The lower tone gets 0.5 s, so 0.4 s of settling passes before the measured 4800 samples.
  EXPECT_LT(PeakOfLast(Sine(100, 0.5), 4800), 0.05f);
  EXPECT_LT(PeakOfLast(Sine(10000, 0.2), 4800), 0.1f);

  solo.SetFloatParam(DSP::kDSPThread, AltSolo::kGain, -30.0f);
  Sine(1000, 0.2);
  EXPECT_NEAR(0.0316f, PeakOfLast(Sine(1000, 0.2), 4800), 0.001f);

  std::vector<double> c;
  solo.GetCoefficients(c);
  DSP::BiquadCoeffs band;
  DSP::ComputeBandPassBiquad(band, kRate, 1000, 3);
  ASSERT_EQ(6u, c.size());
  // Converts -30 dB to about 0.0316 in float, as the comparison tolerates only a few double
  // rounding steps. The gain scales the numerator alone, so a1 is compared unscaled.
  const float g = std::exp(-30.0f * 0.115129255f);
  EXPECT_DOUBLE_EQ(band.b0 * g, c[0]);
  EXPECT_DOUBLE_EQ(band.b2 * g, c[2]);
  EXPECT_DOUBLE_EQ(band.a1, c[4]);
}

TEST_F(AltSoloTest, DefaultBandIsSoloedAtOnce) {
  solo.SetBoolParam(DSP::kDSPThread, AltSolo::kActive, true);
  EXPECT_NEAR(1.0f, PeakOfLast(Sine(200, 0.3), 4800), 0.01f);
  EXPECT_LT(PeakOfLast(Sine(5000, 0.3), 4800), 0.05f);
}

TEST_F(AltSoloTest, MovingTheBandDoesNotClick) {
  solo.SetFloatParam(DSP::kDSPThread, AltSolo::kFreq, 1000.0f);
  solo.SetBoolParam(DSP::kDSPThread, AltSolo::kActive, true);
  Sine(1000, 0.2);
  // Its last sample is the reference for the first step after the move.
  std::vector<float> before = Sine(1000, 0.01);
  solo.SetFloatParam(DSP::kDSPThread, AltSolo::kFreq, 1300.0f);
  std::vector<float> y = Sine(1000, 0.1);
  // About 0.157: 0.131 per sample for a full-scale 1 kHz sine, plus 20 percent leeway.
  const float bound = 1.2f * static_cast<float>(2 * kPi * 1000 / kRate);  // steepest step of the sine
  float prev = before.back();
  for (size_t i = 0; i < y.size(); ++i) {
    ASSERT_LE(std::fabs(y[i] - prev), bound) << i;
    ASSERT_LE(std::fabs(y[i]), 1.02f) << i;
    prev = y[i];
  }
  // A band-pass of Q 3 at 1300 Hz passes 1 kHz at about 0.53, whereas an unmoved band would leave
  // it near 1.
  EXPECT_LT(PeakOfLast(y, 960), 0.8f);  // settled on the new band
  solo.Reset();
}

}  // namespace
