/*
 * Feeds a rising ramp through the audio streamer and the min/max meter and checks which frames
 * each result covers, how many it counts and where in the block it is stamped. A listener on a
 * delegate's signal copies results into plain vectors while a subscriber sentry is held, and each
 * processed block is followed by UpdateUI before the vectors are checked. One test subscribes only
 * after a block has run, and another counts the allocations made during processing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dsp/meters/AudioStreamer.h"
#include "dsp/meters/tests/MeterTestSupport.h"

using namespace DSP;
using namespace DSP::Meter;
using DSP::Meter::AudioStreamer::AudioResult;
using DSP::Meter::AudioStreamer::MinMaxResult;
using ElementTest::AllocationCounter;
using ElementTest::TestHost;

namespace {

// Sample value = running frame index (channel 1 negated), so every result
// shows which frames it holds.
template <typename E>
struct StreamRun {
  template <typename... A>
  explicit StreamRun(A&&... args) : element(&host, std::forward<A>(args)...) {}
  // The position carries on across blocks and calls, so the ramp has no seam: with 100-frame
  // blocks the third starts at 200. Frame numbers up to 2^24 are exact as floats, far above what
  // is fed here, so the tests can compare them for equality.
  void Feed(unsigned blocks, unsigned n) {
    for (unsigned k = 0; k < blocks; ++k) {
      ElementTest::Buffers b(2, n);
      for (unsigned i = 0; i < n; ++i) {
        b.data[0][i] = float(position + i);
        b.data[1][i] = -float(position + i);
      }
      host.ProcessBlock(element, n, b.get());
      EXPECT_EQ(float(position), b.data[0][0]) << "audio unchanged";
      element.UpdateUI();
      position += n;
    }
  }
  // Declared before the element, which takes its address on construction, so the host is built
  // first and destroyed last.
  TestHost host;
  E element;
  uint64_t position = 0;
};

struct Raw {
  std::vector<float> first, last;
  std::vector<uint64_t> stamps;
};
struct Extremes {
  std::vector<float> minimums, maximums;
  std::vector<int32_t> frames;
  std::vector<uint64_t> stamps;
};

// Takes the maximum of channel 0 and the minimum of channel 1: on the ramp these are the result's
// last frame number and its negative. The slot keeps a reference to out, so out must outlive the
// connection; callers declare it first. The caller also has to hold the returned sentry for as
// long as it wants to count as a subscriber.
template <typename D>
std::unique_ptr<MeterSubscriberSentry> Listen(D* d, Extremes& out, ScopedConnection& c) {
  c = d->GetResultsSignal().connect([&out](MeterDSPHolder*, const std::vector<MinMaxResult*>& rs) {
    for (MinMaxResult* r : rs) {
      out.minimums.push_back(r->minimums[1]);
      out.maximums.push_back(r->maximums[0]);
      out.frames.push_back(r->frameCount);
      out.stamps.push_back(r->timeStamp);
    }
  });
  return std::unique_ptr<MeterSubscriberSentry>(new MeterSubscriberSentry(d));
}

}  // namespace

TEST(AudioStreamer, RawResultsHoldConsecutiveFramesAcrossBlocks) {
  struct Case {
    unsigned block;
  } cases[] = {{512}, {100}, {1000}};
  for (const Case& c : cases) {
    StreamRun<AudioStreamer::AudioStreamer> run(String("AudioStreamer"), kChannelConfigStereo, 48000.0f);
    Raw raw;
    ScopedConnection con = run.element.GetRawDelegate()->GetResultsSignal().connect(
        [&raw](MeterDSPHolder*, const std::vector<AudioResult*>& rs) {
          for (AudioResult* r : rs) {
            EXPECT_EQ(256, r->frameCount);
            raw.first.push_back(r->channels[0][0]);
            raw.last.push_back(r->channels[0][255]);
            EXPECT_EQ(-r->channels[0][17], r->channels[1][17]);
            // A result ending at frame 255 under 100-frame blocks ends at offset 55 of its block,
            // so the stamp expected below is 56. One that ends with its block is stamped with the
            // block length, not 0.
            raw.stamps.push_back(r->timeStamp);
          }
        });
    MeterSubscriberSentry sentry(run.element.GetRawDelegate());
    run.Feed(30, c.block);
    // The shortest case feeds 3000 frames, room for just eleven results of 256 laid end to end.
    ASSERT_GT(raw.first.size(), 10u) << c.block;
    for (size_t k = 0; k < raw.first.size(); ++k) EXPECT_EQ(raw.first[k] + 255, raw.last[k]);
    // Stamped in the completing block at the frame just past the result.
    for (size_t k = 0; k < raw.first.size(); ++k)
      EXPECT_EQ(uint64_t(raw.last[k]) % c.block + 1, raw.stamps[k]) << c.block;
  }
}

TEST(AudioStreamer, MinMaxPerChunkAndNames) {
  StreamRun<AudioStreamer::AudioStreamer> run(String("AudioStreamer"), kChannelConfigStereo, 48000.0f);
  auto table = run.element.GetMeterDelegates();
  EXPECT_EQ(1u, table.count(String("Raw Audio Stream")));
  EXPECT_EQ(1u, table.count(String("AudioStreamerMinMax Stream")));
  Extremes mm;
  ScopedConnection con;
  auto sentry = Listen(run.element.GetMinMaxDelegate(), mm, con);
  run.Feed(10, 600);  // chunks of 256, 256 and 88 frames
  ASSERT_GT(mm.frames.size(), 9u);
  for (size_t k = 0; k < mm.frames.size(); ++k) {
    const int32_t expected = k % 3 == 2 ? 88 : 256;
    EXPECT_EQ(expected, mm.frames[k]);
    EXPECT_EQ(-mm.minimums[k], mm.maximums[k]) << k;
    // The chunk's first frame is where it is stamped.
    EXPECT_EQ(uint64_t(k % 3) * 256, mm.stamps[k]);
    // The maximum is the chunk's last frame, so adding 1 and taking off the count gives its first.
    // For the third chunk 599 + 1 - 88 = 512, which is also its stamp.
    EXPECT_EQ(mm.stamps[k], (uint64_t(mm.maximums[k]) + 1 - mm.frames[k]) % 600);
  }
}

TEST(MinMaxStream, IntervalsFromMilliseconds) {
  // The expected count is rate times milliseconds over 1000, to the nearest frame: 5.8 ms is
  // 255.78 frames at 44100, hence 256, and 278.4 at 48000, hence 278. The cases cover several
  // results within a block as well as one spread over many.
  struct Case {
    float rate;
    float ms;
    unsigned block;
    int32_t frames;
  } cases[] = {{44100, 5.8f, 512, 256}, {48000, 5.8f, 512, 278}, {48000, 1.0f, 512, 48}, {48000, 250.0f, 512, 12000},
               {44100, 5.8f, 128, 256}};
  for (const Case& c : cases) {
    StreamRun<MinMax> run(c.rate, kChannelConfigStereo);
    EXPECT_EQ(String("MinMax"), run.element.GetName());
    run.element.SetFloatParam(kUIThread, MinMax::kBufferSizeMS, c.ms);
    Extremes mm;
    ScopedConnection con;
    auto sentry = Listen(run.element.GetDelegate(), mm, con);
    // At least four intervals' worth of frames, whatever the block size: for 12000 frames in
    // blocks of 512 this is 93 + 8 = 101 blocks.
    run.Feed(unsigned(4 * c.frames / c.block + 8), c.block);
    ASSERT_GE(mm.frames.size(), 2u) << c.ms;
    // Starts at 1 because each result is measured against the one before it.
    for (size_t k = 1; k < mm.frames.size(); ++k) {
      EXPECT_EQ(c.frames, mm.frames[k]) << c.ms;
      // Each result covers exactly the frames since the previous one.
      EXPECT_EQ(mm.maximums[k] - mm.maximums[k - 1], float(c.frames));
      EXPECT_EQ(-mm.minimums[k], mm.maximums[k]);
    }
  }
}

// Blocks that nobody listens to keep their extremes whole: the first result
// after a subscriber arrives holds those of the block before, wherever in it
// they lie, with its frames counted.
TEST(MinMaxStream, ExtremesOfTheBlockBeforeASubscriberCarryOver) {
  for (unsigned block : {1u, 7u, 8u, 9u, 17u, 512u})
    for (unsigned at : {0u, 5u, 8u, block / 2, block - 1}) {
      if (at >= block) continue;
      SCOPED_TRACE(testing::Message() << block << " frames, extremes at " << at);
      StreamRun<MinMax> run(48000.0f, kChannelConfigStereo);
      run.element.SetFloatParam(kUIThread, MinMax::kBufferSizeMS, 1.0f);  // 48 frames
      ElementTest::Buffers b(2, block);
      for (unsigned i = 0; i < block; ++i) {
        b.data[0][i] = 0.5f * float(std::sin(0.9 * i));
        b.data[1][i] = 0.5f * float(std::cos(0.7 * i));
      }
      b.data[0][at] = 3.0f;
      // Both peaks stand clear of the 0.5 background. The minimum lies three frames further on,
      // wrapping round the block, so the two fall on different frames except in a block of one.
      b.data[1][(at + 3) % block] = -2.0f;
      run.host.ProcessBlock(run.element, block, b.get());
      Extremes mm;
      ScopedConnection con;
      auto sentry = Listen(run.element.GetDelegate(), mm, con);
      ElementTest::Buffers quiet(2, 1);
      // One-frame blocks complete the result with as few new frames as possible; the limit of 200
      // keeps a missing result from looping forever.
      for (unsigned k = 0; k < 200 && mm.frames.empty(); ++k) {
        run.host.ProcessBlock(run.element, 1, quiet.get());
        run.element.UpdateUI();
      }
      ASSERT_FALSE(mm.frames.empty());
      EXPECT_EQ(3.0f, mm.maximums[0]);
      EXPECT_EQ(-2.0f, mm.minimums[0]);
      // Holds for the 512-frame block too, so the first result may be far longer than the 48-frame
      // interval.
      EXPECT_GT(mm.frames[0], int32_t(block));
    }
}

TEST(MinMaxStream, DefaultStampsAtCompletingFrame) {
  StreamRun<MinMax> run(44100.0f, kChannelConfigStereo);
  Extremes mm;
  ScopedConnection con;
  auto sentry = Listen(run.element.GetDelegate(), mm, con);
  // Reserved before the counting starts, so that growth of this container within 4096 entries does
  // not show up as an allocation.
  run.host.offsets.reserve(4096);
  run.Feed(4, 512);
  ASSERT_GE(mm.stamps.size(), 4u);
  // At this rate the default interval gives 256 frames, so results complete at offsets 255 and
  // 511. The stamp is the last frame itself, unlike the raw stream's, which is one past it.
  for (uint64_t s : mm.stamps) EXPECT_TRUE(s == 255 || s == 511) << s;
  unsigned allocations = 0;
  ElementTest::Buffers b(2, 512);
  for (unsigned k = 0; k < 50; ++k) {
    // Only the processing call is counted; UpdateUI and the first four blocks stay outside.
    AllocationCounter::Begin();
    run.host.ProcessBlock(run.element, 512, b.get());
    allocations += AllocationCounter::End();
    run.element.UpdateUI();
  }
  EXPECT_EQ(0u, allocations);
}
