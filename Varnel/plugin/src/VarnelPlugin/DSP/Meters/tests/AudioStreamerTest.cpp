// The audio streamer: gapless 512-frame records in filling order for any
// block size, the pool of 1.5 seconds, the dropped remainder of a block when
// the pool is lent out, and a restart that lets go of the held record.

#include <gtest/gtest.h>

#include <vector>

#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/AudioStreamer.h"
#include "tests/support/HeapElementHost.h"

namespace {

using Ormelin::DSP::Meter::AudioStreamer::AudioStreamer;
using Ormelin::DSP::Meter::AudioStreamer::AudioStreamerResult;

class Host : public TestSupport::HeapElementHost {
 public:
  Host() : HeapElementHost(4096) {}
  bool IsProcessing() override { return true; }
};

// Channel c, frame i carries i * 2 + c (exact in float up to 2^24).
struct Fixture {
  explicit Fixture(unsigned channels, float rate = 48000.0f)
      : element(&host, ::DSP::ChannelConfigForChannelCount(channels), rate) {
    element.resultSignal.connect([this](AudioStreamer*, const std::vector<AudioStreamerResult*>& b) {
      for (auto* r : b) {
        EXPECT_EQ(r->frames, 512);
        got.push_back(r->channels);
      }
    });
    buffers.assign(channels, std::vector<float>(4096));
    for (auto& b : buffers) ptrs.push_back(b.data());
  }
  void Block(unsigned n, bool pump = true) {
    for (unsigned c = 0; c < buffers.size(); ++c)
      for (unsigned i = 0; i < n; ++i) buffers[c][i] = float((position + i) * 2 + c);
    element.Process(n, ptrs.data());
    position += n;
    if (pump) element.UpdateUI();
  }
  void Pump() {
    element.Process(0, nullptr);
    element.UpdateUI();
    element.Process(0, nullptr);
    element.UpdateUI();
  }
  // The first frame a delivered record holds.
  uint64_t Start(size_t record) const { return uint64_t(got[record][0][0]) / 2; }
  // True when every channel of the record holds consecutive frames.
  bool Consecutive(size_t record) const {
    const uint64_t first = Start(record);
    for (unsigned c = 0; c < got[record].size(); ++c)
      for (unsigned i = 0; i < 512; ++i)
        if (got[record][c][i] != float((first + i) * 2 + c)) return false;
    return true;
  }

  Host host;
  AudioStreamer element;
  std::vector<std::vector<float>> buffers;
  std::vector<float*> ptrs;
  std::vector<std::vector<std::vector<float>>> got;
  uint64_t position = 0;
};

TEST(AudioStreamer, PoolCoversOneAndAHalfSecondsWithOneVectorPerChannel) {
  struct Case {
    float rate;
    unsigned channels, records;
  };
  for (Case k : {Case{44100.0f, 1, 130}, Case{48000.0f, 2, 141}, Case{96000.0f, 2, 282}}) {
    Fixture f(k.channels, k.rate);
    EXPECT_EQ(f.element.GetResultCountMade(), k.records) << k.rate;
    f.element.StartDelivery();
    f.Block(512);
    f.Pump();
    ASSERT_EQ(f.got.size(), 1u);
    EXPECT_EQ(f.got[0].size(), k.channels);
    EXPECT_EQ(f.element.GetSamplesPerResult(::DSP::kDSPThread), 512);
  }
}

TEST(AudioStreamer, GaplessRecordsForAnyBlockSize) {
  for (unsigned block : {1u, 100u, 512u, 1000u, 4096u}) {
    SCOPED_TRACE(block);
    Fixture f(2);
    f.element.StartDelivery();
    const uint64_t total = 20 * 512 + 300;
    while (f.position < total) f.Block(unsigned(std::min<uint64_t>(block, total - f.position)));
    f.Pump();
    ASSERT_EQ(f.got.size(), 20u) << "a partly filled record is never delivered";
    for (size_t r = 0; r < f.got.size(); ++r) {
      EXPECT_EQ(f.Start(r), r * 512);
      EXPECT_TRUE(f.Consecutive(r)) << r;
    }
  }
}

TEST(AudioStreamer, ALentOutPoolDropsTheRestOfTheBlock) {
  Fixture f(1, 44100.0f);  // 130 records
  f.element.StartDelivery();
  f.Block(1000);  // one record and 488 frames of the next
  f.Pump();
  ASSERT_EQ(f.got.size(), 1u);
  // A stalled view: 129 records are filled, the 130th is the current one;
  // when it completes, the free list is empty and the rest is lost.
  for (int i = 0; i < 20; ++i) f.Block(4096, false);
  const uint64_t stalledEnd = f.position;
  f.Pump();
  ASSERT_EQ(f.got.size(), 131u);
  for (size_t r = 1; r < f.got.size(); ++r) EXPECT_EQ(f.Start(r), r * 512) << r;
  // The next block starts a fresh record at its first frame.
  f.Block(512);
  f.Pump();
  ASSERT_EQ(f.got.size(), 132u);
  EXPECT_EQ(f.Start(131), stalledEnd);
  EXPECT_TRUE(f.Consecutive(131));
}

TEST(AudioStreamer, RestartLetsGoOfTheHeldRecord) {
  Fixture f(2);
  f.element.StartDelivery();
  f.Block(700);  // one record out, 188 frames held
  f.Pump();
  ASSERT_EQ(f.got.size(), 1u);
  f.got.clear();
  f.element.StopDelivery();
  f.Pump();
  f.element.StartDelivery();  // every record is free again, the held one too
  const uint64_t restart = f.position;
  f.Block(1, false);  // primes the lists
  f.Block(3 * 512 - 1, false);
  f.Pump();
  ASSERT_EQ(f.got.size(), 3u);
  for (size_t r = 0; r < 3; ++r) {
    EXPECT_EQ(f.Start(r), restart + r * 512) << "a record filled twice at once, or the held one continued";
    EXPECT_TRUE(f.Consecutive(r)) << r;
  }
}

TEST(AudioStreamer, ResetZeroesTheCurrentRecordAndRestartsIt) {
  Fixture f(1);
  f.element.StartDelivery();
  f.Block(300);
  f.element.Reset();
  f.Block(512);
  f.Pump();
  ASSERT_EQ(f.got.size(), 1u);
  EXPECT_EQ(f.Start(0), 300u);
  EXPECT_TRUE(f.Consecutive(0));
}

}  // namespace
