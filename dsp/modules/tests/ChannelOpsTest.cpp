#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ModulesTestSupport.h"
#include "dsp/modules/ChannelOps.h"

using namespace DSP;
using Ops = DSP::ChannelOps::ChannelOps;

TEST(ChannelOps, StereoOperationsMatchHandComputedMatrices) {
  // Each case: the switches and the 2x2 matrix out = M * (L, R) they amount
  // to (swap, then inversions, then mono).
  struct Case {
    bool swap, invL, invR, mono;
    float m[2][2];
  } cases[] = {
      {false, false, false, false, {{1, 0}, {0, 1}}},
      {true, false, false, false, {{0, 1}, {1, 0}}},
      {false, true, false, false, {{-1, 0}, {0, 1}}},
      {false, false, true, false, {{1, 0}, {0, -1}}},
      {true, true, false, false, {{0, -1}, {1, 0}}},
      {true, false, true, false, {{0, 1}, {-1, 0}}},
      {false, false, false, true, {{0.5f, 0.5f}, {0.5f, 0.5f}}},
      {false, false, true, true, {{0.5f, -0.5f}, {0.5f, -0.5f}}},
      {true, true, true, true, {{-0.5f, -0.5f}, {-0.5f, -0.5f}}},
      {true, true, false, true, {{0.5f, -0.5f}, {0.5f, -0.5f}}},
  };
  ModulesTest::TestHost host;
  const float left[] = {0.25f, -0.5f, 0.75f, 1.0f}, right[] = {0.125f, 0.5f, -0.25f, 0.0f};
  for (size_t n = 0; n < sizeof(cases) / sizeof(cases[0]); ++n) {
    const Case& c = cases[n];
    Ops ops(&host, kChannelConfigStereo, 48000.0f);
    ops.SetBoolParam(kDSPThread, Ops::kSwap, c.swap);
    ops.SetBoolParam(kDSPThread, Ops::kInvertL, c.invL);
    ops.SetBoolParam(kDSPThread, Ops::kInvertR, c.invR);
    ops.SetBoolParam(kDSPThread, Ops::kMono, c.mono);
    ModulesTest::Buffers buf(2, 4);
    for (int i = 0; i < 4; ++i) buf.data[0][i] = left[i], buf.data[1][i] = right[i];
    host.ProcessBlock(ops, 4, buf.get());
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(buf.data[0][i], c.m[0][0] * left[i] + c.m[0][1] * right[i]) << "case " << n;
      EXPECT_FLOAT_EQ(buf.data[1][i], c.m[1][0] * left[i] + c.m[1][1] * right[i]) << "case " << n;
    }
  }
}

TEST(ChannelOps, StereoOperationsLeaveOtherLayoutsAlone) {
  ModulesTest::TestHost host;
  for (ChannelConfig config : {ChannelConfig(kChannelConfigMono), ChannelConfig(6)}) {
    Ops ops(&host, config, 48000.0f);
    const unsigned channels = ops.GetNumChannels();
    for (unsigned idx : {Ops::kSwap, Ops::kInvertL, Ops::kInvertR, Ops::kMono}) ops.SetBoolParam(kDSPThread, idx, true);
    ModulesTest::Buffers buf(channels, 8);
    for (unsigned c = 0; c < channels; ++c)
      for (int i = 0; i < 8; ++i) buf.data[c][i] = 0.1f * (c + 1) + 0.01f * i;
    auto before = buf.data;
    host.ProcessBlock(ops, 8, buf.get());
    EXPECT_EQ(buf.data, before) << channels;
  }
}

TEST(ChannelOps, PhaseRotationIsAnAllpassAround100Hz) {
  ModulesTest::TestHost host;
  const float rate = 48000.0f;
  double section[6];
  Ops::AllpassSection(100.0f, rate, section);
  const double r = 0.9, c = std::cos(2 * M_PI * 100 / rate);
  const double expected[6] = {r * r, -2 * r * c, 1, 1, -2 * r * c, r * r};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(section[k], expected[k], 1e-6) << k;

  struct Case {
    float amount;
    bool shifted;
  } cases[] = {{0.0f, false}, {100.0f, true}};
  for (const Case& k : cases) {
    Ops ops(&host, kChannelConfigStereo, rate);
    ops.SetFloatParam(kDSPThread, Ops::kRotationAmount, k.amount);
    ops.SetBoolParam(kDSPThread, Ops::kRotatePhase, true);
    const unsigned n = 48000;
    ModulesTest::Buffers buf(2, n);
    std::vector<float> in(n);
    for (unsigned i = 0; i < n; ++i) in[i] = buf.data[0][i] = buf.data[1][i] = float(0.5 * std::sin(2 * M_PI * 100 * i / rate));
    for (unsigned pos = 0; pos < n; pos += 4096) {
      float* p[2] = {buf.data[0].data() + pos, buf.data[1].data() + pos};
      host.ProcessBlock(ops, std::min(4096u, n - pos), p);
    }
    // Second half: steady state. Level kept, phase moved only with an amount.
    double pin = 0, pout = 0, maxDiff = 0;
    for (unsigned i = n / 2; i < n; ++i) {
      pin += double(in[i]) * in[i];
      pout += double(buf.data[0][i]) * buf.data[0][i];
      maxDiff = std::max(maxDiff, std::fabs(double(buf.data[0][i]) - in[i]));
    }
    EXPECT_NEAR(10 * std::log10(pout / pin), 0.0, 0.05) << k.amount;
    if (k.shifted)
      EXPECT_GT(maxDiff, 0.1);
    else
      EXPECT_EQ(maxDiff, 0.0);
  }
}

TEST(ChannelOps, ProcessingDoesNotAllocate) {
  ModulesTest::TestHost host;
  Ops ops(&host, kChannelConfigStereo, 44100.0f);
  ops.SetFloatParam(kDSPThread, Ops::kRotationAmount, 60.0f);
  for (unsigned idx : {Ops::kRotatePhase, Ops::kSwap, Ops::kInvertL, Ops::kMono}) ops.SetBoolParam(kDSPThread, idx, true);
  ModulesTest::Buffers buf(2, 4096);
  float** p = buf.get();
  ModulesTest::HeapCounter::Begin();
  host.ProcessBlock(ops, 4096, p);
  EXPECT_EQ(ModulesTest::HeapCounter::End(), 0u);
}
