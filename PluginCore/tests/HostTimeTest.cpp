#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include "PluginTestSupport.h"

using namespace PluginTest;

namespace {

// A record whose every field follows from k, so that a torn copy shows.
PluginTransportInfo RecordFor(uint32_t k) {
  PluginTransportInfo t{};
  t.tempo = 60.0 + k;
  t.state = int32_t(k % 5);
  t.numerator = k % 7 + 1;
  t.denominator = 4;
  t.samplePosition = double(k) * 10.0;
  t.samplePositionValid = 1;
  const double ticks = double(k) * 0.5;
  std::memcpy(&t.valueA, &ticks, sizeof ticks);
  t.valueAValid = 1;
  t.rangeStart = double(k);
  t.rangeStartValid = 1;
  t.rangeEnd = double(k) + 0.5;
  t.rangeEndValid = 1;
  return t;
}

// The k the record was made for, or -1 when its fields disagree.
int64_t KOf(const PluginTransportInfo& t) {
  const int64_t k = int64_t(t.tempo) - 60;
  double ticks;
  std::memcpy(&ticks, &t.valueA, sizeof ticks);
  const bool whole = t.state == int32_t(k % 5) && t.numerator == uint32_t(k % 7 + 1) &&
                     t.samplePosition == double(k) * 10.0 && ticks == double(k) * 0.5 && t.rangeStart == double(k) &&
                     t.rangeEnd == double(k) + 0.5;
  return whole ? k : -1;
}

int32_t ProcessBlock(Instance& i, Audio& audio, uint32_t frames, const PluginTransportInfo* transport) {
  PluginProcessBlock block{};
  block.frames = frames;
  block.channels = audio.get();
  block.transport = transport;
  return Call(22, 0, i.core, &block);
}

}  // namespace

// The UI thread reads the host time while the processing thread publishes
// a new record with every block: each read is one block's record whole, and
// the records arrive in block order.
TEST(PluginHostTime, EachReadIsOneBlocksRecordWhole) {
  Instance i;
  ASSERT_EQ(Call(5, 1, i.core, nullptr), kPluginDone);
  constexpr uint32_t kBlocks = 20000;
  std::atomic<bool> done{false};
  std::atomic<unsigned> refused{0};
  std::thread processing([&]() {
    Audio audio(2, 64);
    for (uint32_t k = 1; k <= kBlocks; ++k) {
      const PluginTransportInfo t = RecordFor(k);
      if (ProcessBlock(i, audio, 64, &t) != kPluginDone) ++refused;
    }
    done = true;
  });
  unsigned torn = 0, backwards = 0, reads = 0;
  int64_t last = 0;
  while (!done) {
    PluginTransportInfo t;
    if (!i.plugin().ReadPublishedTransport(t)) continue;
    ++reads;
    const int64_t k = KOf(t);
    if (k < 0) ++torn;
    else if (k < last) ++backwards;
    else last = k;
  }
  processing.join();
  PluginTransportInfo final;
  ASSERT_TRUE(i.plugin().ReadPublishedTransport(final));
  EXPECT_EQ(KOf(final), int64_t(kBlocks));
  EXPECT_EQ(refused, 0u);
  EXPECT_EQ(torn, 0u) << "of " << reads << " reads";
  EXPECT_EQ(backwards, 0u);
}

// Logging block sizes and publishing the host time take no heap memory on
// the processing side, and the log keeps to its first 19 entries.
TEST(PluginHostTime, TheProcessingSideAllocatesNothing) {
  Instance i;
  ASSERT_EQ(Call(5, 1, i.core, nullptr), kPluginDone);
  Audio audio(2, 2048);
  const PluginTransportInfo t = RecordFor(3);
  ASSERT_EQ(ProcessBlock(i, audio, 64, &t), kPluginDone);  // settles the first-block work
  i.plugin().SetBlockSizeLogging(true);
  AllocationCounter::Begin();
  for (uint32_t k = 0; k < 25; ++k) ProcessBlock(i, audio, 32 + 61 * k, k % 2 ? &t : nullptr);
  EXPECT_EQ(AllocationCounter::End(), 0u);
  const auto log = i.plugin().GetBlockSizeLog();
  for (unsigned k = 0; k < 19; ++k) EXPECT_EQ(log.first[k].load(), int32_t(32 + 61 * k)) << k;
  EXPECT_EQ(log.first[19].load(), -1);
}

// Samples to the next beat, as the processing side and the published copy
// read it: a position before zero counts up to its beat like any other,
// and without a beat length (an infinite tempo), a finite position or a
// finite host figure there is no answer rather than a remainder by zero or
// "nan". An instance always has a rate: the entry refuses to make one without.
TEST(PluginHostTime, SamplesToTheNextBeatFromEitherSideOfZeroOrNone) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const checked_value<double> none;
  struct Case {
    const char* name;
    float rate;
    double tempo;
    double position;
    checked_value<double> host;
    checked_value<double> expected;
  };
  const Case cases[] = {
      {"120 BPM at 48 kHz", 48000.0f, 120.0, 1000.0, none, checked_value<double>(23000.0)},
      {"on a beat", 48000.0f, 120.0, 48000.0, none, checked_value<double>(0.0)},
      {"before zero", 48000.0f, 120.0, -1000.0, none, checked_value<double>(1000.0)},
      {"a beat before zero", 48000.0f, 120.0, -24000.0, none, checked_value<double>(0.0)},
      {"more than a beat before zero", 48000.0f, 120.0, -47000.0, none, checked_value<double>(23000.0)},
      {"half a sample before zero", 48000.0f, 120.0, -0.5, none, checked_value<double>(0.5)},
      {"the host's figure", 48000.0f, 120.0, 1000.0, checked_value<double>(7.5), checked_value<double>(7.5)},
      {"infinite tempo", 48000.0f, inf, 1000.0, none, none},
      {"infinite position", 48000.0f, 120.0, inf, none, none},
      {"position before zero without end", 48000.0f, 120.0, -inf, none, none},
      {"position not a number", 48000.0f, 120.0, nan, none, none},
      {"the host's figure not a number", 48000.0f, 120.0, 1000.0, checked_value<double>(nan), none},
      {"the host's figure infinite", 48000.0f, 120.0, 1000.0, checked_value<double>(-inf), none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Instance i("", c.rate);
    ASSERT_NE(i.core, nullptr);
    Audio audio(2, 64);
    PluginTransportInfo t{};
    t.tempo = c.tempo;
    t.samplePosition = c.position;
    t.samplePositionValid = 1;
    if (c.host.valid()) {
      t.samplesToNextBeat = c.host.get();
      t.samplesToNextBeatValid = 1;
    }
    ASSERT_EQ(ProcessBlock(i, audio, 64, &t), kPluginDone);
    const checked_value<double> reads[] = {i.plugin().getHostSamplesToNextBeat(), i.plugin().GetSamplesToNextBeat()};
    for (const checked_value<double>& next : reads) {
      EXPECT_EQ(next.valid(), c.expected.valid());
      if (next.valid() && c.expected.valid()) {
        EXPECT_EQ(next.get(), c.expected.get());
      }
    }
  }
}

// Both sample-position reads round halves away from zero; a position no
// 64-bit count can hold (or none at all) reads as missing, not as whatever
// the conversion happens to give.
TEST(PluginHostTime, SamplePositionsRoundAwayFromZeroAndOutOfRangeReadsAsMissing) {
  struct Case {
    double position;
    checked_value<long long> expected;
  };
  const Case cases[] = {
      {1234.5, checked_value<long long>(1235)},
      {-2.5, checked_value<long long>(-3)},
      {0.49, checked_value<long long>(0)},
      {9.0e18, checked_value<long long>(9000000000000000000LL)},
      {1.0e19, checked_value<long long>()},
      {-1.0e19, checked_value<long long>()},
      {std::numeric_limits<double>::infinity(), checked_value<long long>()},
      {std::numeric_limits<double>::quiet_NaN(), checked_value<long long>()},
  };
  Instance i("", 48000.0f);
  ASSERT_NE(i.core, nullptr);
  Audio audio(2, 16);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    PluginTransportInfo t{};
    t.samplePosition = c.position;
    t.samplePositionValid = 1;
    ASSERT_EQ(ProcessBlock(i, audio, 16, &t), kPluginDone);
    const checked_value<long long> published = i.plugin().getHostSamplePosition();
    const checked_value<int64_t> received = i.plugin().GetSamplePositionInfo();
    EXPECT_EQ(published.valid(), c.expected.valid());
    EXPECT_EQ(received.valid(), c.expected.valid());
    if (c.expected.valid() && published.valid()) { EXPECT_EQ(published.get(), c.expected.get()); }
    if (c.expected.valid() && received.valid()) { EXPECT_EQ(received.get(), c.expected.get()); }
  }
}
