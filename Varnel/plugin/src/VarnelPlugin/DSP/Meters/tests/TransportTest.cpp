// The level element's record streams: pools, delivery order, a stalled UI
// pump, stop and start.

#include <gtest/gtest.h>

#include <algorithm>

#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/tests/LevelTestSupport.h"

using namespace LevelTest;
using Ormelin::DSP::Meter::Level::LevelResult;
using Ormelin::DSP::Meter::Level::SurroundResult;

namespace {

struct Collector {
  std::vector<uint64_t> positions;
  std::vector<bool> resets;
  unsigned batches = 0;
  void Connect(Level& e) {
    e.GetLoudnessDelegate().resultSignal.connect([this](::DSP::ElementImpl*, const std::vector<LevelResult*>& b) {
      ++batches;
      for (const LevelResult* r : b) {
        positions.push_back(r->samplePosition);
        resets.push_back(r->reset);
      }
    });
  }
};

TEST(LevelStreams, PoolsHold4096Records) {
  Meter m(1, 48000, 64);
  EXPECT_EQ(m.element.GetLoudnessDelegate().manager().count(), 4096u);
  EXPECT_EQ(m.element.GetSurroundDelegate().manager().count(), 4096u);
  EXPECT_EQ(m.element.GetLoudnessDelegate().name(), String("LevelMeter Loudness"));
  EXPECT_EQ(m.element.GetSurroundDelegate().name(), String("LevelMeter Surround Level"));
}

TEST(LevelStreams, NothingBeforeStartThenEveryBlockInOrder) {
  Meter m(1, 48000, 64);
  Collector got;
  got.Connect(m.element);
  m.Feed(SineOn({0}, 0.5, 1000, 48000), 640, 64, [&]() { m.element.UpdateUI(); });
  EXPECT_TRUE(got.positions.empty());
  EXPECT_EQ(m.element.GetLoudnessDelegate().manager().filledCount(), 0u);

  m.element.GetLoudnessDelegate().startStream();
  m.Feed(SineOn({0}, 0.5, 1000, 48000), 64 * 20, 64, [&]() { m.element.UpdateUI(); });
  m.Read();
  m.Read();
  ASSERT_EQ(got.positions.size(), 20u);
  for (size_t i = 0; i < got.positions.size(); ++i) EXPECT_EQ(got.positions[i], 640 + 64 * i);
}

// While the UI pump stalls, blocks publish until the pool is empty and drop
// the rest; the pump then delivers every published record in order.
TEST(LevelStreams, StalledPumpDropsThenDeliversInOrder) {
  Meter m(0, 48000, 16);
  Collector got;
  got.Connect(m.element);
  m.element.GetLoudnessDelegate().startStream();
  m.Feed(SineOn({0}, 0.5, 1000, 48000), 16, 16);
  m.element.UpdateUI();                                  // the shuttle returns once
  m.Feed(SineOn({0}, 0.5, 1000, 48000), 16 * 5000, 16);  // no pump
  EXPECT_EQ(m.element.GetLoudnessDelegate().manager().freeCount(), 0u);
  for (int i = 0; i < 4; ++i) m.Read();
  ASSERT_EQ(got.positions.size(), 4096u);  // the whole pool, the first record among it
  for (size_t i = 0; i < got.positions.size(); ++i) ASSERT_EQ(got.positions[i], 16 * i) << i;
  // Publication resumes once records are back.
  m.Feed(SineOn({0}, 0.5, 1000, 48000), 16 * 3, 16, [&]() { m.element.UpdateUI(); });
  m.Read();
  m.Read();
  ASSERT_EQ(got.positions.size(), 4096u + 3u);
  EXPECT_EQ(got.positions.back(), 16u * 5003u);
}

// Stopping refills the pool on the processing side with every record, also
// those still in transit; a stopped stream delivers nothing.
TEST(LevelStreams, StopAndStartRefillThePool) {
  Meter m(1, 48000, 64);
  Collector got;
  got.Connect(m.element);
  auto& d = m.element.GetLoudnessDelegate();
  d.startStream();
  m.Feed(SineOn({0}, 0.5, 1000, 48000), 64 * 30, 64);  // records in transit
  d.stopStream();
  EXPECT_FALSE(d.isRunning());
  const size_t delivered = got.positions.size();
  m.Read();
  EXPECT_EQ(d.manager().freeCount(), 4096u);
  m.Feed(SineOn({0}, 0.5, 1000, 48000), 64 * 3, 64, [&]() { m.element.UpdateUI(); });
  m.Read();
  EXPECT_EQ(got.positions.size(), delivered);

  d.startStream();
  m.Read();
  EXPECT_EQ(d.manager().freeCount(), 4096u);
  EXPECT_EQ(d.manager().filledCount(), 0u);
  m.Feed(SineOn({0}, 0.5, 1000, 48000), 64 * 2, 64, [&]() { m.element.UpdateUI(); });
  m.Read();
  m.Read();
  EXPECT_EQ(got.positions.size(), delivered + 2);
}

// A stopped shuttle may be on its way through the processing side, which
// reads its pending flag: stopping leaves the flag alone, the shuttle moves
// nothing more and the UI pump ends it on its way back.
TEST(LevelStreams, StoppingLeavesTheShuttleToTheProcessingSide) {
  Meter m(1, 48000, 64);
  Collector got;
  got.Connect(m.element);
  auto& d = m.element.GetLoudnessDelegate();
  d.startStream();
  ASSERT_FALSE(m.host.posted.empty());
  ::DSP::DSPCommand* shuttle = m.host.posted.back();
  m.Feed(SineOn({0}, 0.5, 1000, 48000), 64 * 4, 64, [&]() { m.element.UpdateUI(); });
  const size_t delivered = got.positions.size();
  ASSERT_GT(delivered, 0u);
  d.stopStream();  // the shuttle is in the processing side's queue
  EXPECT_TRUE(shuttle->IsPending()) << "the UI side wrote the flag the processing side reads";
  EXPECT_EQ(std::count(m.host.completed.begin(), m.host.completed.end(), shuttle), 0);
  m.Feed(SineOn({0}, 0.5, 1000, 48000), 64 * 2, 64, [&]() { m.element.UpdateUI(); });
  m.Read();
  EXPECT_EQ(std::count(m.host.completed.begin(), m.host.completed.end(), shuttle), 1);
  EXPECT_EQ(got.positions.size(), delivered);
}

// The surround stream carries sqrt(2) x RMS per channel; both streams mark
// the block after a reset.
TEST(LevelStreams, SurroundLevelsAndResetMarks) {
  Meter m(1, 48000, 512);
  Collector got;
  got.Connect(m.element);
  std::vector<float> last(2, 0.0f);
  m.element.GetSurroundDelegate().resultSignal.connect(
      [&](::DSP::ElementImpl*, const std::vector<SurroundResult*>& b) {
        for (const SurroundResult* r : b) last.assign(r->values.begin(), r->values.begin() + 2);
      });
  m.element.GetLoudnessDelegate().startStream();
  m.element.GetSurroundDelegate().startStream();
  m.Feed(SineOn({0}, 0.5, 1000, 48000), 48000, 512, [&]() { m.element.UpdateUI(); });
  m.Read();
  m.Read();
  EXPECT_NEAR(last[0], 0.5, 0.005);
  EXPECT_EQ(last[1], 0.0f);
  m.Set(Level::kEnableRMS, true);
  m.Set(Level::kEnableLeq, true);  // a switch that resets the streams
  m.Feed(SineOn({0}, 0.5, 1000, 48000), 512 * 2, 512, [&]() { m.element.UpdateUI(); });
  m.Read();
  m.Read();
  ASSERT_GE(got.resets.size(), 3u);
  const size_t n = got.resets.size();
  EXPECT_TRUE(got.resets[n - 2]);
  EXPECT_FALSE(got.resets[n - 1]);
  EXPECT_EQ(got.positions[n - 2], 0u);
  EXPECT_EQ(got.positions[n - 1], 512u);
}

}  // namespace
