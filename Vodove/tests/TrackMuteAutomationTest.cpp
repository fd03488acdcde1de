#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

#include "TsBase/Util/CommandPipe.h"
#include "TsBase/Util/CriticalSection.h"
#include "Vodove/TrackMuteAutomation.h"
#include "Vodove/TrackMuteAutomationCommands.h"
#include "tests/support/HeapCounter.h"

namespace Vodove {
void PrintTo(const EngineAutomationEnvelope::Point& p, std::ostream* os) {
  *os << "{" << p.position << ", " << int(p.state) << "}";
}
}  // namespace Vodove

namespace {

using Vodove::EngineAutomationEnvelope;
using Vodove::EngineAutomationGainElement;
using Point = EngineAutomationEnvelope::Point;
using Points = std::vector<Point>;
using Change = EngineAutomationEnvelope::StateChange;
using Ranges = std::vector<std::pair<uint64_t, uint64_t>>;

struct FakeTransport : Vodove::EngineAutomationTransport {
  uint64_t position = 0;
  checked_value<uint64_t> stop;
  value_range<uint64_t> loop{1, 0};
  uint64_t getAutomationPlayPosition() const override { return position; }
  checked_value<uint64_t> getAutomationStopSample() const override { return stop; }
  value_range<uint64_t> getAutomationLoopRange() const override { return loop; }
};

Points UI(const EngineAutomationEnvelope& e) { return Points(e.getPoints().begin(), e.getPoints().end()); }
Points Audio(const EngineAutomationEnvelope& e) {
  return Points(e.getAudioPoints().begin(), e.getAudioPoints().end());
}

std::vector<std::pair<uint32_t, int>> Process(EngineAutomationEnvelope& e, unsigned frames) {
  std::vector<Change> out;
  out.reserve(64);
  e.process(frames, out);
  std::vector<std::pair<uint32_t, int>> r;
  for (const Change& c : out) r.push_back({c.offset, c.state});
  return r;
}

// Each case applies edits in order to an empty envelope (initial state 0).
TEST(EngineAutomationEnvelope, SetRange) {
  struct Edit {
    uint64_t first, last;
    uint8_t state;
  };
  const struct Case {
    const char* name;
    std::vector<Edit> edits;
    Points expected;
  } cases[] = {
      {"mute on empty", {{100, 199, 1}}, {{100, 1}, {200, 0}}},
      {"inside a muted section", {{100, 199, 1}, {120, 150, 1}}, {{100, 1}, {200, 0}}},
      {"over the end", {{100, 199, 1}, {150, 250, 1}}, {{100, 1}, {251, 0}}},
      {"over the start", {{100, 199, 1}, {50, 120, 1}}, {{50, 1}, {200, 0}}},
      {"bridging two sections", {{100, 199, 1}, {300, 399, 1}, {150, 350, 1}}, {{100, 1}, {400, 0}}},
      {"adjacent sections merge", {{100, 199, 1}, {200, 299, 1}}, {{100, 1}, {300, 0}}},
      {"unmute a hole", {{100, 399, 1}, {200, 299, 0}}, {{100, 1}, {200, 0}, {300, 1}, {400, 0}}},
      {"unmute a whole section", {{100, 199, 1}, {100, 199, 0}}, {}},
      // This system's own rule: the range returns to the state that
      // followed it before the edit, never to a state that held nowhere
      // after it (with no point left after the range, the opposite state
      // would hold to the end of the track).
      {"unmute over the end", {{100, 199, 1}, {150, 300, 0}}, {{100, 1}, {150, 0}}},
      {"unmute on empty", {{100, 199, 0}}, {}},
      {"inverted range ignored", {{100, 199, 1}, {300, 200, 1}}, {{100, 1}, {200, 0}}},
      {"from zero", {{0, 9, 1}}, {{0, 1}, {10, 0}}},
  };
  for (const Case& c : cases) {
    EngineAutomationEnvelope e(nullptr, nullptr, 0);
    for (const Edit& d : c.edits) e.setRange({d.first, d.last}, d.state);
    EXPECT_EQ(c.expected, UI(e)) << c.name;
    EXPECT_EQ(c.expected, Audio(e)) << c.name;  // sent whole (no pipe: in place)
  }
}

// Every edit posts the whole list, also one that changes nothing; the audio
// side swaps it in without the heap and the old list is freed on the poll.
TEST(EngineAutomationEnvelope, EditsTravelThroughThePipe) {
  ASSERT_TRUE(TestSupport::HeapCounter::Active());
  Atomic::CriticalSection mutex("test pipe");
  Atomic::CommandPipe pipe("Vodove::Engine-UI", nullptr, 16, checked_value<unsigned>(), &mutex);
  EngineAutomationEnvelope e(nullptr, &pipe, 0);
  e.setRange({100, 199}, 1);
  e.setRange({120, 150}, 1);
  EXPECT_EQ(2, pipe.GetCommandsInFlight());
  EXPECT_TRUE(Audio(e).empty());

  e.seek(150);
  TestSupport::HeapCounter::Begin();
  mutex.Lock();
  pipe.ConsumerAlive();
  mutex.Unlock();
  EXPECT_EQ(0u, TestSupport::HeapCounter::End());
  EXPECT_EQ((Points{{100, 1}, {200, 0}}), Audio(e));
  // The cursor was valid: it is sought back to its position.
  EXPECT_TRUE(e.isCursorValid());
  EXPECT_EQ(150u, e.getCursorPosition());
  EXPECT_EQ((std::vector<std::pair<uint32_t, int>>{{0, 1}, {50, 0}}), Process(e, 100));
  pipe.Poll();
  EXPECT_EQ(0, pipe.GetCommandsInFlight());
}

TEST(EngineAutomationEnvelope, GetRangesStateAtAndNextPoint) {
  EngineAutomationEnvelope e(nullptr, nullptr, 0);
  Ranges r{{7, 7}};
  e.getRanges(r, {0, 1000}, 1);
  EXPECT_TRUE(r.empty());
  e.setRange({100, 199}, 1);
  e.getRanges(r, {0, 1000}, 1);
  EXPECT_EQ((Ranges{{100, 199}}), r);
  e.getRanges(r, {0, 1000}, 0);
  EXPECT_EQ((Ranges{{0, 99}, {200, 1000}}), r);
  e.getRanges(r, {150, 160}, 0);  // overlap only, unclipped
  EXPECT_TRUE(r.empty());
  e.getRanges(r, {150, 160}, 1);
  EXPECT_EQ((Ranges{{100, 199}}), r);
  e.getRanges(r, {500, 400}, 0);
  EXPECT_TRUE(r.empty());

  EXPECT_FALSE(e.stateAt(99));
  EXPECT_TRUE(e.stateAt(100));
  EXPECT_TRUE(e.stateAt(199));
  EXPECT_FALSE(e.stateAt(200));
  EXPECT_EQ(checked_value<uint64_t>(100), e.nextPointAt(0));
  EXPECT_EQ(checked_value<uint64_t>(200), e.nextPointAt(101));
  EXPECT_FALSE(e.nextPointAt(201).valid());
}

TEST(EngineAutomationEnvelope, ClearOnSections) {
  const struct Case {
    const char* name;
    value_range<uint64_t> range;
    bool changed;
    Points expected;
  } cases[] = {
      {"inverted: everything", {1, 0}, true, {}},
      {"in effect at first", {150, 150}, true, {{300, 1}, {400, 0}, {600, 1}, {700, 0}}},
      {"begins inside", {250, 650}, true, {{100, 1}, {200, 0}}},
      {"between sections", {210, 290}, false, {{100, 1}, {200, 0}, {300, 1}, {400, 0}, {600, 1}, {700, 0}}},
  };
  for (const Case& c : cases) {
    EngineAutomationEnvelope e(nullptr, nullptr, 0);
    e.setRange({100, 199}, 1);
    e.setRange({300, 399}, 1);
    e.setRange({600, 699}, 1);
    EXPECT_EQ(c.changed, e.clearOnSections(c.range)) << c.name;
    EXPECT_EQ(c.expected, UI(e)) << c.name;
    EXPECT_EQ(c.expected, Audio(e)) << c.name;
  }
}

TEST(EngineAutomationEnvelope, SetFromRanges) {
  EngineAutomationEnvelope e(nullptr, nullptr, 0);
  e.setFromRanges({{10, 20}, {40, 50}}, 1);
  EXPECT_EQ((Points{{10, 1}, {20, 0}, {40, 1}, {50, 0}}), UI(e));
  e.setFromRanges({{10, 20}}, 0);  // the initial state: no points
  EXPECT_TRUE(UI(e).empty());
  EXPECT_TRUE(Audio(e).empty());
}

TEST(EngineAutomationEnvelope, ProcessReportsChangesWithinBlocks) {
  EngineAutomationEnvelope e(nullptr, nullptr, 0);
  EXPECT_TRUE(e.isIdle());
  e.setRange({100, 199}, 1);
  EXPECT_FALSE(e.isIdle());
  using R = std::vector<std::pair<uint32_t, int>>;
  EXPECT_TRUE(Process(e, 64).empty());  // not sought yet
  e.seek(0);
  EXPECT_EQ((R{{0, 0}}), Process(e, 100));         // ends just before the point
  EXPECT_EQ((R{{0, 1}}), Process(e, 50));          // 100 .. 149
  EXPECT_EQ((R{{0, 1}, {50, 0}}), Process(e, 64)); // 150 .. 213
  EXPECT_EQ(214u, e.getCursorPosition());
  e.seek(90);
  EXPECT_EQ((R{{0, 0}, {10, 1}, {110, 0}}), Process(e, 200));
  EXPECT_TRUE(Process(e, 0).empty());
}

// Recording from play position 1000 on a grid of 480 starts at 1440: the
// block from 1000 reports it from offset 440. A stop sample inside a block
// ends recording; switching off reports that position.
TEST(EngineAutomationEnvelope, RecordMute) {
  FakeTransport transport;
  transport.position = 1000;
  EngineAutomationEnvelope e(&transport, nullptr, 0);
  std::vector<std::pair<bool, uint64_t>> reported;
  {
    auto* command = new Vodove::MuteAutomationRecordCommand(&e, true, 480.0);
    command->recorded().connect([&](bool on, checked_value<uint64_t> at) { reported.push_back({on, *at}); });
    ASSERT_TRUE(command->Execute());
    command->Complete();
    delete command;
  }
  ASSERT_EQ(1u, reported.size());
  EXPECT_EQ((std::pair<bool, uint64_t>{true, 1440}), reported[0]);
  EXPECT_TRUE(e.isRecording());
  EXPECT_FALSE(e.isIdle());

  using R = std::vector<std::pair<uint32_t, int>>;
  e.seek(1000);
  EXPECT_EQ((R{{0, 0}, {440, 1}}), Process(e, 512));
  EXPECT_EQ((R{{0, 1}}), Process(e, 512));
  transport.stop = 2100;
  EXPECT_EQ((R{{0, 1}}), Process(e, 512));  // 2024 .. 2535 holds the stop
  EXPECT_FALSE(e.isRecording());
  EXPECT_EQ((R{{0, 0}}), Process(e, 512));

  transport.position = 2536;
  Vodove::MuteAutomationRecordCommand off(&e, false, 480.0);
  off.Execute();
  EXPECT_EQ(checked_value<uint64_t>(2100), off.result);
  Vodove::MuteAutomationRecordCommand offAgain(&e, false, 480.0);
  offAgain.Execute();
  EXPECT_EQ(checked_value<uint64_t>(2536), offAgain.result);
}

// A grid of 0 (or less) would divide by zero: recordMute refuses it, and a
// command that carries one starts at the play position.
TEST(EngineAutomationEnvelope, RecordingWithoutAGrid) {
  FakeTransport transport;
  transport.position = 777;
  EngineAutomationEnvelope e(&transport, nullptr, 0);
  e.recordMute(true, 0.0);
  EXPECT_FALSE(e.isRecording());
  Vodove::MuteAutomationRecordCommand command(&e, true, 0.0);
  command.Execute();
  EXPECT_EQ(checked_value<uint64_t>(777), command.result);
  e.seek(777);
  EXPECT_EQ((std::vector<std::pair<uint32_t, int>>{{0, 1}}), Process(e, 64));
}

TEST(EngineAutomationEnvelope, RecordingStopsAtTheLoopEnd) {
  FakeTransport transport;
  transport.position = 0;
  transport.loop = {0, 700};
  EngineAutomationEnvelope e(&transport, nullptr, 0);
  e.recordMute(true, 100.0);
  EXPECT_TRUE(e.isRecording());
  e.seek(0);
  using R = std::vector<std::pair<uint32_t, int>>;
  EXPECT_EQ((R{{0, 1}}), Process(e, 512));
  EXPECT_TRUE(e.isRecording());
  Process(e, 512);  // 512 .. 1023 holds the loop end
  EXPECT_FALSE(e.isRecording());
  Vodove::MuteAutomationRecordCommand off(&e, false, 100.0);
  off.Execute();
  EXPECT_EQ(checked_value<uint64_t>(700), off.result);
}

TEST(EngineAutomationGainElement, MuteRamps) {
  std::vector<float> rising, falling;
  EngineAutomationGainElement::makeMuteRamps(rising, falling, 44100);
  ASSERT_EQ(22u, rising.size());  // 22.05 rounded
  ASSERT_EQ(22u, falling.size());
  EXPECT_EQ(0.0f, rising[0]);
  EXPECT_NEAR(1.0f, rising[21], 1e-6);
  for (size_t j = 0; j < rising.size(); ++j) {
    EXPECT_NEAR(std::sin(j * M_PI / 42.0), rising[j], 1e-6);
    EXPECT_EQ(1.0f - rising[j], falling[j]);
  }
  EngineAutomationGainElement::makeMuteRamps(rising, falling, 96000);
  EXPECT_EQ(48u, rising.size());
  EngineAutomationGainElement::makeMuteRamps(rising, falling, 1000);
  ASSERT_EQ(1u, rising.size());
  EXPECT_NEAR(0.0f, rising[0], 1e-6);
  EXPECT_EQ(1.0f, falling[0]);
}

std::vector<float> Gains(EngineAutomationGainElement& g, unsigned frames) {
  std::vector<float> ones(frames, 1.0f);
  float* p = ones.data();
  g.apply(1, frames, &p);
  return ones;
}

TEST(EngineAutomationGainElement, FadesOutAndIn) {
  std::vector<float> rising, falling;
  EngineAutomationGainElement::makeMuteRamps(rising, falling, 44100);
  EngineAutomationGainElement g;
  EXPECT_EQ(std::vector<float>(8, 1.0f), Gains(g, 8));  // no ramps: untouched
  g.init(&rising, &falling);
  EXPECT_EQ(std::vector<float>(8, 1.0f), Gains(g, 8));
  g.update(true);
  std::vector<float> out = Gains(g, 30);
  for (unsigned i = 0; i < 22; ++i) EXPECT_EQ(falling[i], out[i]) << i;
  for (unsigned i = 22; i < 30; ++i) EXPECT_EQ(0.0f, out[i]) << i;
  EXPECT_EQ(EngineAutomationGainElement::kMuted, g.getState());
  g.update(false);
  out = Gains(g, 10);
  for (unsigned i = 0; i < 10; ++i) EXPECT_EQ(rising[i], out[i]) << i;
  out = Gains(g, 20);
  for (unsigned i = 0; i < 12; ++i) EXPECT_EQ(rising[10 + i], out[i]) << i;
  EXPECT_EQ(1.0f, out[19]);
  EXPECT_EQ(EngineAutomationGainElement::kAudible, g.getState());

  // Only the state advances without channels.
  g.update(true);
  g.apply(0, 22, nullptr);
  EXPECT_EQ(EngineAutomationGainElement::kMuted, g.getState());
}

// This system's own rule: a request that reverses a running fade goes on
// from the gain reached, in the new direction, without a jump (the falling
// ramp is 1 - rising, so the mirrored position of the other ramp would jump).
TEST(EngineAutomationGainElement, ReversedFadeContinuesFromTheSameGain) {
  std::vector<float> rising, falling;
  EngineAutomationGainElement::makeMuteRamps(rising, falling, 44100);
  const float step = float(M_PI / 42.0);  // largest change of one ramp sample
  for (unsigned at : {1u, 5u, 11u, 17u, 21u}) {
    for (bool fadeInFirst : {true, false}) {
      EngineAutomationGainElement g;
      g.init(&rising, &falling);
      if (fadeInFirst) {
        g.update(true);
        Gains(g, 40);
        g.update(false);
      } else {
        g.update(true);
      }
      const std::vector<float> before = Gains(g, at);
      g.update(fadeInFirst);
      const std::vector<float> after = Gains(g, 4);
      const float last = before.back();
      if (fadeInFirst) {
        EXPECT_LE(after[0], last + 1e-6f) << at;
        EXPECT_GE(after[1], 0.0f);
        EXPECT_LE(after[1], after[0]) << at;
      } else {
        EXPECT_GE(after[0], last - 1e-6f) << at;
        EXPECT_GE(after[1], after[0]) << at;
      }
      EXPECT_LT(std::fabs(after[0] - last), step) << at << " " << fadeInFirst;
    }
  }
}

}  // namespace
