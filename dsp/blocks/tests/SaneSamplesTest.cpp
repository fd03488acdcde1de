#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "dsp/kernels/SaneSamples.h"
#include "tests/support/HeapCounter.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Samples on the edge of the sane range and far inside it, which keep
// their bits, and those past it, which become silence.
const std::vector<float> kKept = {0.0f, -0.0f, 1e-45f, -1e-40f, 0.5f, -1.0f, 1e10f, -1e10f, 9.9e9f};
const std::vector<float> kSilenced = {kNaN, -kNaN, kInf, -kInf, 1e30f, -1e30f, 1.0001e10f, 3.4e38f};

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST(SaneSamples, InPlaceSilencesOnlyWhatLiesPastTheSaneRangeAndCountsIt) {
  std::vector<float> left = kKept, right = kSilenced;
  right.resize(kKept.size(), 0.25f);
  left.resize(right.size(), 0.25f);
  const std::vector<float> leftBefore = left, rightBefore = right;
  float* channels[3] = {left.data(), right.data(), nullptr};
  const uint64_t before = DSP::SilencedSampleCount();
  EXPECT_EQ(DSP::SilenceInsaneSamples(channels, 3, unsigned(left.size())), unsigned(kSilenced.size()));
  EXPECT_EQ(DSP::SilencedSampleCount() - before, kSilenced.size());
  for (size_t i = 0; i < left.size(); ++i) {
    EXPECT_TRUE(SameBits(left[i], leftBefore[i])) << i;
    if (i < kSilenced.size())
      EXPECT_TRUE(SameBits(right[i], 0.0f)) << i;
    else
      EXPECT_TRUE(SameBits(right[i], rightBefore[i])) << i;
  }
}

// Every length, and each kind of insane sample at every position of it:
// runs of 32 and of eight and the tail after them alike.
TEST(SaneSamples, CountsEveryPositionOfEveryLength) {
  for (unsigned n = 1; n <= 77; ++n)
    for (float bad : kSilenced)
      for (unsigned at = 0; at < n; ++at) {
        std::vector<float> x(n, 0.5f), y(n, -1e10f);
        x[at] = bad;
        if (at + 1 < n) x[at + 1] = kKept[at % kKept.size()];
        const std::vector<float> before = x;
        float* channels[2] = {y.data(), x.data()};
        ASSERT_EQ(DSP::SilenceInsaneSamples(channels, 2, n), 1u) << n << " " << at << " " << bad;
        for (unsigned i = 0; i < n; ++i) ASSERT_TRUE(SameBits(x[i], i == at ? 0.0f : before[i])) << n << " " << i;
        ASSERT_EQ(y, std::vector<float>(n, -1e10f));
      }
  std::vector<float> all(1000, kNaN);
  float* one[1] = {all.data()};
  EXPECT_EQ(DSP::SilenceInsaneSamples(one, 1, 1000), 1000u);
  EXPECT_EQ(all, std::vector<float>(1000, 0.0f));
}

// The reader's view: the block itself while it is sane; otherwise copies of
// the channels that need them, the block untouched, without allocating.
TEST(SaneSamples, TheViewCopiesOnlyChannelsThatNeedItAndLeavesTheBlock) {
  DSP::SaneSamples view;
  view.Init(2, 64);
  std::vector<float> a(64, 0.5f), b(64, -0.25f);
  float* channels[2] = {a.data(), b.data()};
  TestSupport::HeapCounter::Begin();
  float** same = view.View(channels, 64);
  b[10] = kNaN;
  b[11] = 1e30f;
  const uint64_t before = DSP::SilencedSampleCount();
  float** cleaned = view.View(channels, 64);
  EXPECT_EQ(TestSupport::HeapCounter::End(), 0u);
  EXPECT_EQ(same, static_cast<float**>(channels));
  ASSERT_NE(cleaned, static_cast<float**>(channels));
  EXPECT_EQ(cleaned[0], a.data()) << "the sane channel is read in place";
  ASSERT_NE(cleaned[1], b.data());
  EXPECT_EQ(cleaned[1][10], 0.0f);
  EXPECT_EQ(cleaned[1][11], 0.0f);
  EXPECT_EQ(cleaned[1][12], -0.25f);
  EXPECT_TRUE(std::isnan(b[10])) << "the block is not written";
  EXPECT_EQ(DSP::SilencedSampleCount() - before, 2u);
}
