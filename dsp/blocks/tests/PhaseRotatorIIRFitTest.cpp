#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "BlocksTestSupport.h"
#include "dsp/kernels/Fir.h"
#include "dsp/blocks/IIRFromMagnitude.h"
#include "dsp/blocks/PhaseRotator.h"
#include "dsp/element/ChannelConfig.h"

using BlocksTest::HeapCounter;
using BlocksTest::Noise;
using DSP::Shared::PhaseRotator;

namespace {

const double kPi = 3.14159265358979323846;

// |B(e^jw) / A(e^jw)| of one section of order p (b0..bp, a0..ap).
double SectionMagnitude(const std::vector<double>& c, unsigned p, double w) {
  std::complex<double> num = 0, den = 0;
  for (unsigned i = 0; i <= p; ++i) {
    const std::complex<double> z = std::polar(1.0, -w * i);
    num += c[i] * z;
    den += c[p + 1 + i] * z;
  }
  return std::abs(num / den);
}

}  // namespace

// ---------------------------------------------------------------- magnitude-fitted IIR

TEST(IIRFromMagnitude, RecoversAKnownResonance) {
  // Target: a stable two-pole resonance with a zero pair.
  const std::vector<double> target = {1.0, -0.5, 0.2, 1.0, -1.6, 0.81};
  const unsigned p = 2, N = 2048;
  std::vector<float> magnitude(N / 2 + 1);
  for (unsigned k = 0; k <= N / 2; ++k) magnitude[k] = float(SectionMagnitude(target, p, 2 * kPi * k / N));
  std::vector<double> out(2 * p + 2, -9.0);
  Fir engine(N, 16384, nullptr);
  DSP::DesignIIRFromMagnitude(magnitude.data(), p, N, out.data(), 16384, &engine, 9.0f);
  EXPECT_EQ(out[p + 1], 1.0);
  for (unsigned k = 1; k < N / 2; k += 37)
    EXPECT_NEAR(SectionMagnitude(out, p, 2 * kPi * k / N), magnitude[k], 0.02 * magnitude[k] + 1e-4) << k;
  // Without an engine: a temporary one of the same lengths, same result.
  std::vector<double> again(2 * p + 2);
  DSP::DesignIIRFromMagnitude(magnitude.data(), p, N, again.data(), 16384, nullptr, 9.0f);
  for (unsigned i = 0; i < 2 * p + 2; ++i) EXPECT_DOUBLE_EQ(again[i], out[i]);
  // A length below N is raised to N: the engine prepared for N only works.
  Fir small(N, N, nullptr);
  std::vector<double> raised(2 * p + 2, -9.0);
  DSP::DesignIIRFromMagnitude(magnitude.data(), p, N, raised.data(), 1000, &small, 9.0f);
  EXPECT_EQ(raised[p + 1], 1.0);
  EXPECT_NE(raised[0], 0.0);
}

TEST(IIRFromMagnitude, WithoutPredictionEquationsTheSectionIsFir) {
  const unsigned p = 3, N = p + 2;  // N = 5: no prediction rows
  std::vector<float> magnitude(N / 2 + 1, 1.0f);
  std::vector<double> out(2 * p + 2, -9.0);
  Fir engine(8, 64, nullptr);
  DSP::DesignIIRFromMagnitude(magnitude.data(), p, N, out.data(), 64, &engine, 0.0f);
  EXPECT_EQ(out[p + 1], 1.0);
  for (unsigned j = 1; j <= p; ++j) EXPECT_EQ(out[p + 1 + j], 0.0);
}

// ---------------------------------------------------------------- phase rotator

namespace {

struct RotatorRig {
  explicit RotatorRig(float rate, unsigned channels = 1)
      : rotator(&host, rate, channels == 1 ? DSP::kChannelConfigMono : DSP::kChannelConfigStereo) {}
  // Runs `in` through the rotator in blocks, returning the output.
  std::vector<float> Run(const std::vector<float>& in, unsigned block = 1000) {
    std::vector<float> out = in;
    for (size_t pos = 0; pos < out.size(); pos += block) {
      const unsigned n = unsigned(std::min<size_t>(block, out.size() - pos));
      float* ch[1] = {out.data() + pos};
      rotator.Process(n, ch);
    }
    return out;
  }
  BlocksTest::ScratchHost host;
  PhaseRotator rotator;
};

}  // namespace

TEST(PhaseRotator, TapsAndLatencies) {
  RotatorRig rig(44100.0f);
  EXPECT_EQ(rig.rotator.GetNumTaps(), 4411u);
  EXPECT_EQ(rig.rotator.GetLatency(DSP::kDSPThread), 2205u);
  EXPECT_EQ(rig.rotator.GetMaxLatency(), 2205u);
  const std::vector<float>& taps = rig.rotator.GetTaps();
  const int D = 2205;
  for (int m = 0; m <= D; m += 2) {
    ASSERT_EQ(taps[size_t(D + m)], 0.0f);
    ASSERT_EQ(taps[size_t(D - m)], 0.0f);
  }
  EXPECT_NEAR(taps[size_t(D + 1)], 2.0 / kPi, 1e-6);
  EXPECT_FLOAT_EQ(taps[size_t(D - 1)], -taps[size_t(D + 1)]);

  RotatorRig rig48(48000.0f);
  rig48.rotator.SetFloatParam(DSP::kDSPThread, PhaseRotator::kLatencyParam, 5.0f);
  EXPECT_EQ(rig48.rotator.GetNumTaps(), 243u);
  EXPECT_EQ(rig48.rotator.GetLatency(DSP::kDSPThread), 121u);
  // The host hears of the latency change (kind 0).
  ASSERT_FALSE(rig48.host.notifications.empty());
  EXPECT_EQ(rig48.host.notifications.back(), 0u);
}

TEST(PhaseRotator, AnglesOnACosine) {
  const float fs = 44100.0f;
  const int D = 2205;
  const double w = 2 * kPi * 1000.0 / fs;
  std::vector<float> in(12000);
  for (size_t n = 0; n < in.size(); ++n) in[n] = float(std::cos(w * double(n)));
  struct Case {
    float degrees;
  } cases[] = {{0.0f}, {90.0f}, {180.0f}, {-90.0f}, {45.0f}};
  for (const auto& c : cases) {
    RotatorRig rig(fs);
    rig.rotator.SetFloatParam(DSP::kDSPThread, PhaseRotator::kRotationParam, c.degrees);
    const std::vector<float> out = rig.Run(in, 512);
    const double theta = c.degrees * kPi / 180.0;
    // Past the transformer's warm-up, the cosine lags by the angle.
    for (size_t n = 2 * D + 10; n < in.size(); ++n)
      ASSERT_NEAR(out[n], std::cos(w * double(n - D) - theta), 1e-3) << c.degrees << " at " << n;
  }
}

TEST(PhaseRotator, ZeroAndHalfTurnAreExactDelays) {
  Noise noise(77);
  std::vector<float> in(6000);
  for (auto& v : in) v = noise();
  for (float degrees : {0.0f, 180.0f}) {
    RotatorRig rig(44100.0f);
    rig.rotator.SetFloatParam(DSP::kDSPThread, PhaseRotator::kLatencyParam, 20.0f);  // 883 taps
    rig.rotator.SetFloatParam(DSP::kDSPThread, PhaseRotator::kRotationParam, degrees);
    const unsigned D = rig.rotator.GetLatency(DSP::kDSPThread);
    ASSERT_EQ(D, 441u);
    const std::vector<float> out = rig.Run(in, 700);
    const float sign = degrees == 0.0f ? 1.0f : -1.0f;
    for (size_t n = 0; n < in.size(); ++n)
      ASSERT_NEAR(out[n], n >= D ? sign * in[n - D] : 0.0f, 1e-5) << degrees << " at " << n;
  }
}

TEST(PhaseRotator, LatencyChangeAndResetOnTheProcessingSide) {
  RotatorRig rig(44100.0f);
  rig.rotator.SetFloatParam(DSP::kDSPThread, PhaseRotator::kRotationParam, 90.0f);
  Noise noise(5);
  std::vector<float> in(3000);
  for (auto& v : in) v = noise();
  rig.Run(in);
  // A new latency neither allocates nor re-plans: the transform stays.
  HeapCounter::Begin();
  rig.rotator.SetFloatParam(DSP::kDSPThread, PhaseRotator::kRotationParam, 80.0f);
  EXPECT_EQ(HeapCounter::End(), 0u) << "rotation";
  HeapCounter::Begin();
  rig.rotator.SetFloatParam(DSP::kDSPThread, PhaseRotator::kLatencyParam, 30.0f);
  EXPECT_EQ(HeapCounter::End(), 0u);
  EXPECT_EQ(rig.rotator.GetNumTaps(), 1323u);
  EXPECT_EQ(rig.rotator.GetLatency(DSP::kDSPThread), 661u);
  // Buffers restart from silence; after a reset, silence stays silent.
  rig.Run(in);
  rig.rotator.Reset();
  const std::vector<float> silence(5000, 0.0f);
  const std::vector<float> out = rig.Run(silence, 5000);
  for (float v : out) ASSERT_EQ(v, 0.0f);
}

// The partitioned convolution against the plain sum in double precision:
// two channels of noise at the full length (100 ms) at 44.1, 48 and 192 kHz,
// cut into calls of 1 to 2000 frames, past the whole transformer. Tolerance:
// 3e-7 of sum |tap| (the largest transformer output for inputs in [-1, 1]);
// float transforms err by less than 1e-7 of it, while leaving out the last
// 300 taps, where the window is nearly closed, errs by 8e-7 of it at 48 kHz.
TEST(PhaseRotator, MatchesThePlainConvolutionAtAnyCallLength) {
  const struct {
    float fs;
    unsigned taps;
  } rates[] = {{48000.0f, 4803}, {44100.0f, 4411}, {192000.0f, 19203}};
  for (const auto& rate : rates) {
    SCOPED_TRACE(rate.fs);
    const float degrees = -25.0f;
    BlocksTest::ScratchHost host;
    PhaseRotator rotator(&host, rate.fs, DSP::kChannelConfigStereo);
    rotator.SetFloatParam(DSP::kDSPThread, PhaseRotator::kRotationParam, degrees);
    const std::vector<float>& taps = rotator.GetTaps();
    const unsigned D = rotator.GetLatency(DSP::kDSPThread);
    ASSERT_EQ(rotator.GetNumTaps(), rate.taps);
    double scale = 0;
    for (float t : taps) scale += std::fabs(t);

    const size_t frames = std::max<size_t>(14000, rate.taps + 4000);
    std::vector<std::vector<float>> in(2, std::vector<float>(frames));
    Noise noise(11);
    for (auto& c : in)
      for (float& v : c) v = noise();
    std::vector<std::vector<float>> out = in;
    const unsigned calls[] = {1, 37, 256, 512, 700, 2000, 255};
    for (size_t pos = 0, k = 0; pos < frames; ++k) {
      const unsigned n = unsigned(std::min<size_t>(calls[k % 7], frames - pos));
      float* ch[2] = {out[0].data() + pos, out[1].data() + pos};
      rotator.Process(n, ch);
      pos += n;
    }
    const double theta = double(degrees) * kPi / 180.0;
    const double c = double(float(std::cos(theta))), s = double(float(std::sin(theta)));
    std::vector<size_t> nonzero;
    for (size_t i = 0; i < taps.size(); ++i)
      if (taps[i] != 0.0f) nonzero.push_back(i);
    for (unsigned ch = 0; ch < 2; ++ch) {
      double worst = 0;
      for (size_t n = 0; n < frames; ++n) {
        double wet = 0;
        for (size_t i : nonzero) {
          if (i > n) break;
          wet += double(taps[i]) * in[ch][n - i];
        }
        const double dry = n >= D ? double(in[ch][n - D]) : 0.0;
        worst = std::max(worst, std::fabs(out[ch][n] - (dry * c + wet * s)));
      }
      EXPECT_LE(worst, 3e-7 * scale) << ch;
    }
  }
}
