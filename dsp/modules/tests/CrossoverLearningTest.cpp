#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ModulesTestSupport.h"
#include "dsp/modules/CrossoverLearning.h"
#include "dsp/modules/MultibandCrossoverElement.h"

using namespace DSP;
typedef DSP::CrossoverAdaptation::CrossoverAdaptation Learner;
typedef DSP::CrossOver::CrossOver XO;

TEST(SmoothHannBins, WeightsSumToOneAndEndsMirror) {
  const std::vector<float> flat(20, 3.0f);
  std::vector<float> out(20);
  smoothHannBins(flat.data(), out.data(), 20, 4);
  for (float v : out) EXPECT_NEAR(v, 3.0f, 1e-5f);
  std::vector<float> ramp(10);
  for (int i = 0; i < 10; ++i) ramp[i] = float(i);
  smoothHannBins(ramp.data(), out.data(), 10, 2);
  EXPECT_NEAR(out[5], 5.0f, 1e-5f);
  EXPECT_GT(out[0], 0.0f);  // mirrored neighbours 1, 2 pull the first value up
  smoothHannBins(ramp.data(), out.data(), 2, 3);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[1], 1.0f);
}

// With a spectral valley at 1.5 kHz, repeatedly applying the proposals moves
// a two-band crossover from 1 kHz into the valley.
TEST(CrossoverLearning, ProposalsGlideIntoTheValley) {
  const float fs = 22050.0f;
  ModulesTest::TestHost host(4096);
  CrossOver::CrossOverSetup setup;
  const float cutoffs[3] = {1000.0f, 2000.0f, 10000.0f};
  auto target = std::make_shared<XO>(&host, kChannelConfigMono, setup, cutoffs, fs);
  target->SetEnumParam(kDSPThread, XO::kBandCount, 2);
  Learner learn(&host, kChannelConfigMono, nullptr, 4, fs);
  EXPECT_EQ(learn.GetTransformLength(), 4096u);
  std::vector<float> proposals{1.0f};
  learn.GetLearnedCutoffs(proposals);
  EXPECT_TRUE(proposals.empty());  // no target: nothing to apply
  learn.SetTarget(target);
  learn.SetBoolParam(kUIThread, Learner::kEnable, true);

  const unsigned block = learn.GetHop();
  std::vector<float> signal(block);
  double phase[200] = {};
  unsigned t = 0;
  auto fill = [&]() {
    std::fill(signal.begin(), signal.end(), 0.0f);
    for (int s = 0; s < 160; ++s) {
      const double f = 100.0 + 50.0 * s;
      if (f > 1250.0 && f < 1750.0) continue;
      for (unsigned i = 0; i < block; ++i) signal[i] += float(0.01 * std::sin(phase[s] + 2 * M_PI * f * i / fs));
      phase[s] += 2 * M_PI * f * block / fs;
    }
    t += block;
  };
  float previous = 1000.0f;
  for (int k = 0; k < 66; ++k) {
    fill();
    float* p[1] = {signal.data()};
    host.ProcessBlock(learn, block, p);
    learn.GetLearnedCutoffs(proposals);
    if (proposals.empty()) continue;
    ASSERT_EQ(proposals.size(), 1u);
    const float h = 1.0f + float(block) / fs;
    EXPECT_LE(proposals[0], previous * h * 1.0001f);
    EXPECT_GE(proposals[0], previous / h * 0.9999f);
    target->SetFloatParam(kDSPThread, XO::kCutoff1, proposals[0]);
    previous = proposals[0];
  }
  EXPECT_NEAR(previous, 1500.0f, 150.0f);
  const checked_value<bool> state = learn.GetLearningState();
  ASSERT_TRUE(state.valid());
  EXPECT_TRUE(state.get());  // 66 hops of 2048 samples exceed six seconds
}
