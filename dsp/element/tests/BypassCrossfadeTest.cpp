#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/element/BypassCrossfade.h"

namespace {

// Mono crossfade between a dry signal of 1 and a wet signal of 0: the output
// is the dry weight.
struct BypassCrossfadeTest : ::testing::Test {
  explicit BypassCrossfadeTest(unsigned length = 441) : xf(1, length) {}
  std::vector<float> Run(unsigned n) {
    std::vector<float> dry(n, 1.0f), wet(n, 0.0f);
    float* d[1] = {dry.data()};
    float* w[1] = {wet.data()};
    xf.Process(n, d, w);
    return wet;
  }
  DSP::BypassCrossfade xf;
};

// Every change fades, also before any audio; Reset goes at once to the
// requested side, which is how the element core switches where nothing has
// played.
TEST_F(BypassCrossfadeTest, ChangesFadeAndResetSwitchesAtOnce) {
  xf.SetBypassed(true);
  EXPECT_EQ(DSP::BypassCrossfade::kFadingToDry, xf.GetState());
  xf.Reset();
  EXPECT_EQ(DSP::BypassCrossfade::kDry, xf.GetState());
  EXPECT_FALSE(xf.IsFading());
  EXPECT_EQ(std::vector<float>(8, 1.0f), Run(8));
  xf.Reset();
  EXPECT_EQ(DSP::BypassCrossfade::kDry, xf.GetState());  // reset keeps the bypass
  xf.SetBypassed(false);
  EXPECT_EQ(DSP::BypassCrossfade::kFadingToWet, xf.GetState());
  EXPECT_FLOAT_EQ(1.0f, Run(1)[0]);
  xf.Reset();
  EXPECT_EQ(DSP::BypassCrossfade::kWet, xf.GetState());
  EXPECT_EQ(std::vector<float>(8, 0.0f), Run(8));
}

TEST_F(BypassCrossfadeTest, FadeToDryEndsExactlyOnDry) {
  Run(10);
  xf.SetBypassed(true);
  EXPECT_TRUE(xf.IsFading());
  std::vector<float> y = Run(441);
  EXPECT_EQ(0.0f, y[0]);
  for (unsigned i = 1; i < 441; ++i) ASSERT_GT(y[i], y[i - 1]) << i;
  EXPECT_EQ(DSP::BypassCrossfade::kDry, xf.GetState());
  EXPECT_FALSE(xf.IsFading());
  EXPECT_EQ(std::vector<float>(5, 1.0f), Run(5));

  // The same across small blocks: 441 samples later the output is dry.
  DSP::BypassCrossfade other(1, 441);
  std::vector<float> dry(7, 1.0f), wet(7, 0.0f);
  float* d[1] = {dry.data()};
  float* w[1] = {wet.data()};
  other.Process(7, d, w);
  other.SetBypassed(true);
  for (int b = 0; b < 63; ++b) {
    wet.assign(7, 0.0f);
    other.Process(7, d, w);
  }
  EXPECT_EQ(DSP::BypassCrossfade::kDry, other.GetState());
  EXPECT_LT(wet[6], 1.0f);  // the ramp's last step
  wet.assign(7, 0.0f);
  other.Process(7, d, w);
  EXPECT_EQ(std::vector<float>(7, 1.0f), wet);
}

TEST_F(BypassCrossfadeTest, ReversalMidFadeHasNoJump) {
  Run(1);
  xf.SetBypassed(true);
  std::vector<float> a = Run(200);
  xf.SetBypassed(false);
  EXPECT_EQ(DSP::BypassCrossfade::kFadingToWet, xf.GetState());
  std::vector<float> b = Run(441);
  const float maxStep = 3.1415927f / 441;  // steepest step of the ramp
  EXPECT_LE(std::fabs(b[0] - a.back()), 2 * maxStep);
  for (unsigned i = 1; i < b.size(); ++i) ASSERT_LE(b[i], b[i - 1]) << i;
  EXPECT_EQ(DSP::BypassCrossfade::kWet, xf.GetState());
  EXPECT_EQ(0.0f, Run(3)[2]);
}

}  // namespace

namespace {

// Dry weights of a mono crossfade fed dry 1 and wet 0.
std::vector<float> DryWeights(DSP::BypassCrossfade& xf, unsigned n) {
  std::vector<float> dry(n, 1.0f), wet(n, 0.0f);
  float* d[1] = {dry.data()};
  float* w[1] = {wet.data()};
  xf.Process(n, d, w);
  return wet;
}

// A fade reversed after p samples returns in p samples: it resumes at the
// exact mirror of its mix level and retraces the forward ramp.
TEST(BypassCrossfadeMix, ResumesAtTheMirrorPoint) {
  struct Case {
    unsigned forward;
    unsigned back;
  };
  const Case cases[] = {{10, 10}, {1, 1}};
  for (const Case& c : cases) {
    DSP::BypassCrossfade xf(1, 64);
    DryWeights(xf, 1);
    xf.SetBypassed(true);
    const std::vector<float> a = DryWeights(xf, c.forward);
    xf.SetBypassed(false);
    const std::vector<float> b = DryWeights(xf, c.back + 1);
    SCOPED_TRACE(c.forward);
    EXPECT_GT(b[c.back - 1], 0.0f);
    EXPECT_EQ(0.0f, b[c.back]);
    EXPECT_EQ(DSP::BypassCrossfade::kWet, xf.GetState());
    if (c.forward > 1) {
      EXPECT_NEAR(a[c.forward - 1], b[1], 1e-6f);  // retraces the forward ramp
    }
  }
}

TEST(BypassCrossfadeMix, NullChannelsAreLeftAlone) {
  DSP::BypassCrossfade xf(2, 4);
  std::vector<float> dry(8, 1.0f), wet(8, 0.0f);
  float* d[2] = {dry.data(), nullptr};
  float* w[2] = {nullptr, wet.data()};
  xf.SetBypassed(true);
  xf.Process(8, d, w);
  EXPECT_EQ(std::vector<float>(8, 0.0f), wet);
}

}  // namespace
