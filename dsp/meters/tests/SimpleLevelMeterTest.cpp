/*
 * Runs known signals through a level meter and compares the delivered results with values worked
 * out by hand. Feed sends blocks through a test host and calls UpdateUI after each one, which
 * hands finished results to a collector. The last block's result stays outstanding until the host
 * processes again, so a test calls Flush after its last Feed and before it indexes the results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "dsp/meters/SimpleLevelMeter.h"
#include "dsp/meters/tests/MeterTestSupport.h"
#include "dsp/meters/tests/ResultCollector.h"

using namespace DSP;
using ElementTest::AllocationCounter;
using ElementTest::TestHost;
using MeterResults::SimpleStereoLevelResult;
using MeterTest::ResultCollector;

namespace {

typedef std::function<float(unsigned, uint64_t)> Source;

// A meter fed in equal blocks; results[i] is the result of block i.
struct LevelRun {
  explicit LevelRun(ChannelConfig config = kChannelConfigStereo, unsigned maxDelay = 0)
      : meter(&host, 48000.0f, config, String("Level Meter Pre"), maxDelay),
        channels(meter.GetNumChannels()),
        view(meter.GetResultDelegate()) {}

  // The frame position runs on across blocks and calls, so f describes one continuous signal even
  // when the block size changes. The buffer is filled anew for each block.
  void Feed(unsigned blocks, unsigned n, const Source& f) {
    ElementTest::Buffers b(channels, n);
    for (unsigned k = 0; k < blocks; ++k) {
      for (unsigned c = 0; c < channels; ++c)
        for (unsigned i = 0; i < n; ++i) b.data[c][i] = f(c, position + i);
      const float first = b.data[0][0];
      host.ProcessBlock(meter, n, b.get());
      EXPECT_EQ(first, b.data[0][0]) << "audio unchanged";
      meter.UpdateUI();
      position += n;
    }
  }
  // Brings the results of the last fed block over.
  void Flush() {
    // The block has 0 frames and adds no result of its own: 40 + 10 fed blocks give exactly 50
    // results after a flush. The buffer still holds one frame per channel, so the host gets real
    // pointers.
    ElementTest::Buffers b(channels, 1);
    host.ProcessBlock(meter, 0, b.get());
    meter.UpdateUI();
  }
  const std::vector<SimpleStereoLevelResult>& results() const { return view.results; }

  // Declaration order matters: the meter is built with the host's address, channels and view are
  // read from the meter, and destruction in reverse order drops the view's subscription before the
  // meter goes.
  TestHost host;
  SimpleLevelMeter meter;
  unsigned channels;
  uint64_t position = 0;
  ResultCollector<SimpleStereoLevelResult> view;
};

// 997 is prime and does not divide 48000, so the sine hits new phases from cycle to cycle and some
// samples come very close to the crest. Both channels get the same signal.
float FullScale(unsigned, uint64_t i) { return float(std::sin(2.0 * M_PI * 997.0 * double(i) / 48000.0)); }
float Silence(unsigned, uint64_t) { return 0.0f; }

}  // namespace

TEST(SimpleLevelMeter, PeakSettlesAtFullScaleAndDecaysWithTwiceTheRMSTime) {
  LevelRun run;
  run.Feed(40, 512, FullScale);
  run.Feed(10, 512, Silence);
  run.Flush();
  ASSERT_EQ(50u, run.results().size());
  EXPECT_NEAR(1.0f, run.results()[39].levels[0], 1e-3f);
  EXPECT_NEAR(1.0f, run.results()[39].levels[1], 1e-3f);
  // k = 1 - exp(-1 / (0.025 fs)); each silent block multiplies by (1 - k)^(n/2),
  // that is exp(-n / (0.05 fs)).
  const double perBlock = std::exp(-512.0 / (0.05 * 48000.0));
  // Block 40 is the first silent one. Starting at 41 keeps both levels of each ratio within the
  // silence, where the factor is exp(-512 / 2400), about 0.808.
  for (unsigned k = 41; k < 50; ++k)
    EXPECT_NEAR(perBlock, run.results()[k].levels[0] / run.results()[k - 1].levels[0], 1e-4) << k;
}

// A fresh meter's peak after one block is the block's largest magnitude to
// the bit, wherever in the block it lies (each lane of a vector step, the
// steps' seams, the tail) and whatever its sign, among smaller values of
// both signs.
TEST(SimpleLevelMeter, PeakIsTheLargestMagnitudeWhereverItLies) {
  for (unsigned block : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 100u, 512u}) {
    std::vector<unsigned> at;
    // Blocks of up to 17 frames try each position. Longer ones try the first 9, the middle and the
    // last 8: for 100 frames that is 0 to 8, 50 and 92 to 99.
    for (unsigned p = 0; p < block; ++p)
      if (block <= 17 || p < 9 || p + 9 > block || p == block / 2) at.push_back(p);
    for (unsigned p : at) {
      SCOPED_TRACE(testing::Message() << block << " frames, peak at " << p);
      const float peaks[2] = {0.5f, -0.75f};
      LevelRun run;
      // Channel 1 peaks three frames after channel 0, wrapping at the block's end: with 8 frames
      // and p = 6 it peaks at 9 % 8 = 1. The filler stays within 0.49, below both peaks.
      run.Feed(1, block, [&](unsigned c, uint64_t i) {
        if (i == (p + 3 * c) % block) return peaks[c];
        return float(std::sin(0.7 * double(i) + c)) * 0.49f;
      });
      run.Flush();
      ASSERT_EQ(1u, run.results().size());
      EXPECT_EQ(0.5f, run.results()[0].levels[0]);
      EXPECT_EQ(0.75f, run.results()[0].levels[1]);
    }
  }
}

TEST(SimpleLevelMeter, RMSLevelIsTheSmoothedBlockEnergyTimesSqrt2) {
  // The squares of a full-scale sine sum to about n / 2 over n frames, so the level settles near
  // sqrt(2) * sqrt(n / 2) = sqrt(n). That is 22.6 for 512 frames and 16 for 256: the level depends
  // on the block size.
  struct Case {
    unsigned block;
    float expected;
  } cases[] = {{512, std::sqrt(512.0f)}, {256, 16.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    LevelRun run;
    run.meter.SetEnumParam(kUIThread, SimpleLevelMeter::kDetectionMode, SimpleLevelMeter::kRMSDetection);
    run.Feed(48000 / c.block, c.block, FullScale);  // one second, many RMS times
    run.Flush();
    EXPECT_NEAR(c.expected, run.results().back().levels[0], c.expected * 0.01f);
  }
}

TEST(SimpleLevelMeter, ParametersAndDelegate) {
  TestHost host;
  // This constructor takes the layout first and the sample rate last, unlike the one LevelRun
  // uses, so the checks below also show that each argument lands in its place.
  SimpleLevelMeter byChainOrder(&host, kChannelConfigStereo, String("Simple Level Meter Post Element"), 0, 44100.0f);
  EXPECT_EQ(44100.0f, byChainOrder.GetSampleRate());
  EXPECT_EQ(String("Simple Level Meter Post ElementResults"), byChainOrder.GetResultDelegate()->GetName());
  auto table = byChainOrder.GetMeterDelegates();
  ASSERT_EQ(1u, table.count(String("Simple Level Meter Post ElementResults")));
  EXPECT_EQ(String("Bypass"), byChainOrder.GetParamName(0));
  EXPECT_EQ(String("Detection Mode"), byChainOrder.GetParamName(1));
  EXPECT_EQ(String("RMS Time MS"), byChainOrder.GetParamName(2));
  EXPECT_EQ(0u, byChainOrder.GetEnumParam(kUIThread, 1));
  EXPECT_EQ(25.0f, byChainOrder.GetFloatParam(kUIThread, 2));
  // What the registry sets: 5 ms is raised to the range's 10.
  byChainOrder.SetFloatParam(kUIThread, 2, 5.0f);
  EXPECT_EQ(10.0f, byChainOrder.GetFloatParam(kUIThread, 2));
  EXPECT_FALSE(byChainOrder.SupportsAudioConfigurationChange());

  // A maximum of 0 means no delay until an owner raises it.
  byChainOrder.SetDelaySamples(100);
  EXPECT_EQ(0u, byChainOrder.GetDelaySamples());
  // The request for 100 is made again after the maximum is raised, and is then held to 64.
  byChainOrder.SetMaxDelaySamples(64);
  byChainOrder.SetDelaySamples(100);
  EXPECT_EQ(64u, byChainOrder.GetDelaySamples());
}

TEST(SimpleLevelMeter, DelayedClickShowsLater) {
  LevelRun run(kChannelConfigStereo, 1000);
  run.meter.SetDelaySamples(600);
  EXPECT_EQ(600u, run.meter.GetDelaySamples());
  run.Feed(4, 256, [](unsigned, uint64_t i) { return i == 0 ? 0.5f : 0.0f; });
  run.Flush();
  ASSERT_EQ(4u, run.results().size());
  // Frame 600 lies in block 2 (512 ... 767).
  EXPECT_EQ(0.0f, run.results()[0].levels[0]);
  EXPECT_EQ(0.0f, run.results()[1].levels[0]);
  EXPECT_NEAR(0.5f, run.results()[2].levels[0], 1e-6f);
  // Block 3 is silent, but the peak decays gradually and so is still above 0.
  EXPECT_GT(run.results()[3].levels[0], 0.0f);

  // Undelayed, the click shows in block 0.
  LevelRun direct;
  direct.Feed(1, 256, [](unsigned, uint64_t i) { return i == 0 ? 0.5f : 0.0f; });
  direct.Flush();
  EXPECT_NEAR(0.5f, direct.results()[0].levels[0], 1e-6f);
}

TEST(SimpleLevelMeter, MonoAndWideLayoutsFillTheTwoFields) {
  struct Case {
    ChannelConfig config;
    float second;
  } cases[] = {{kChannelConfigMono, 0.0f}, {ChannelConfigForChannelCount(4), 0.25f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    LevelRun run(c.config);
    // The channels hold 0.5, 0.25, 0.125 and 0.0625, so the 0.25 expected in the second field is
    // no sum with the quieter channels. Mono has no second channel and leaves that field at 0.
    run.Feed(5, 512, [](unsigned ch, uint64_t) { return 0.5f / float(1 << ch); });
    run.Flush();
    ASSERT_EQ(5u, run.results().size());
    EXPECT_NEAR(0.5f, run.results().back().levels[0], 1e-6f);
    EXPECT_NEAR(c.second, run.results().back().levels[1], 1e-6f);
  }
}

TEST(SimpleLevelMeter, BypassPostsZerosAndRestartsFromZero) {
  LevelRun run;
  run.Feed(10, 512, FullScale);
  run.meter.SetBoolParam(kUIThread, SimpleLevelMeter::kBypass, true);
  run.Feed(3, 512, FullScale);
  run.meter.SetBoolParam(kUIThread, SimpleLevelMeter::kBypass, false);
  run.meter.SetEnumParam(kUIThread, SimpleLevelMeter::kDetectionMode, SimpleLevelMeter::kRMSDetection);
  run.Feed(1, 512, FullScale);
  run.Flush();
  // 10 + 3 + 1 blocks: a bypassed block still delivers a result, so the indexes stay in step with
  // the blocks.
  ASSERT_EQ(14u, run.results().size());
  EXPECT_GT(run.results()[9].levels[0], 0.9f);
  for (unsigned k = 10; k < 13; ++k) {
    EXPECT_EQ(0.0f, run.results()[k].levels[0]) << k;
    EXPECT_EQ(0.0f, run.results()[k].levels[1]) << k;
  }
  // One RMS step from 0: sqrt(2) * a * e with a = 1 - exp(-512 / (0.025 fs)).
  const double a = 1.0 - std::exp(-512.0 / (0.025 * 48000.0));
  // Here a is about 0.347, which gives about 7.86. A level carried over from before the bypass
  // would lie nearer the settled 22.6.
  EXPECT_NEAR(std::sqrt(2.0) * a * std::sqrt(256.0), run.results()[13].levels[0], 0.05);
}

TEST(SimpleLevelMeter, ReadLevelsOnlyOncePerBlock) {
  TestHost host;
  SimpleLevelMeter meter(&host, 48000.0f, kChannelConfigStereo, String("M"), 0);
  // The -1 markers show that a call with nothing new leaves the output alone. After one block the
  // first read succeeds, with the sign dropped, and a second read returns false.
  float out[2] = {-1.0f, -1.0f};
  EXPECT_FALSE(meter.ReadLevels(out));
  EXPECT_EQ(-1.0f, out[0]);
  ElementTest::Buffers b(2, 64);
  b.data[0][3] = -0.75f;
  host.ProcessBlock(meter, 64, b.get());
  EXPECT_TRUE(meter.ReadLevels(out));
  EXPECT_EQ(0.75f, out[0]);
  EXPECT_EQ(0.0f, out[1]);
  EXPECT_FALSE(meter.ReadLevels(out));
}

TEST(SimpleLevelMeter, ProcessingDoesNotAllocate) {
  LevelRun run(kChannelConfigStereo, 2048);
  run.meter.SetDelaySamples(300);
  run.Feed(3, 512, FullScale);
  // Room is reserved ahead so that growth of the host's own list cannot add to the count.
  run.host.offsets.reserve(4096);
  ElementTest::Buffers b(2, 512);
  unsigned heapCalls = 0;
  for (unsigned mode = 0; mode < 2; ++mode) {
    run.meter.SetEnumParam(kUIThread, SimpleLevelMeter::kDetectionMode, mode);
    for (int k = 0; k < 10; ++k) {
      // Only the processing call is counted. UpdateUI stays outside, because the collector's
      // vector may grow when results are delivered.
      AllocationCounter::Begin();
      run.host.ProcessBlock(run.meter, 512, b.get());
      heapCalls += AllocationCounter::End();
      run.meter.UpdateUI();
    }
  }
  EXPECT_EQ(0u, heapCalls);
  // 3 fed blocks and 20 counted ones make 23; without a flush the last result is still
  // outstanding.
  EXPECT_EQ(22u, run.results().size());
}

TEST(SimpleLevelMeter, ResultsCarryTheStreamPositionOfTheirBlock) {
  // A meter before and one after a module see the same blocks; their
  // results of one block must carry the same position, bypass or not.
  LevelRun pre, post;
  post.meter.SetBoolParam(kUIThread, SimpleLevelMeter::kBypass, true);
  const unsigned sizes[] = {256, 512, 64, 300};
  for (unsigned n : sizes) {
    pre.Feed(1, n, FullScale);
    post.Feed(1, n, FullScale);
  }
  pre.Flush();
  post.Flush();
  // Each position is the sum of the earlier block sizes, that is the block's first frame: 0, 256,
  // 256 + 512 = 768, 768 + 64 = 832.
  const int64_t expected[] = {0, 256, 768, 832};
  ASSERT_EQ(4u, pre.results().size());
  ASSERT_EQ(4u, post.results().size());
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(pre.results()[i].hasPosition);
    EXPECT_EQ(expected[i], pre.results()[i].position);
    EXPECT_TRUE(post.results()[i].hasPosition);
    EXPECT_EQ(expected[i], post.results()[i].position);
  }
}
