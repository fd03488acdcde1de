/*
 * Checks how a smooth play position is worked out from the engine's occasional transport reports.
 * interpolate moves inside a single report by the time passed since its stamp. walkReports goes
 * through a queue of them and remembers in the controller the report in use and the last position,
 * so the order of calls matters in these tests. A seek must drop both the queue and the report in
 * use. The last tests run the same path on a real engine, stopped and playing.
 */
#include <gtest/gtest.h>

#include "app/controllers/PlayHeadController.h"
#include "app/controllers/tests/ControllerTestSupport.h"

namespace {

using UIControllers::PlayHeadController;
using Report = PlayHeadController::TransportReport;

// Builds a forward report without loop or stop; the helpers in the tests add those. after is the
// position shown once the report is used up or when it is not playing, and limit caps how far the
// position may advance within it.
Report playing(unsigned long long position, unsigned long long after, uint32_t frames, unsigned long long limit,
               uint32_t stamp) {
  Report r;
  r.playing = true;
  r.startPosition = position;
  r.endPosition = after;
  r.frames = frames;
  r.clipFrames = limit;
  r.timeStamp = stamp;
  return r;
}

TEST(PlayHeadInterpolation, MovesInsideOneReport) {
  struct Case {
    const char* name;
    Report report;
    uint32_t elapsedMs;
    float rate;
    unsigned long long expected;
  };
  auto looped = [](Report r, unsigned long long a, unsigned long long b) {
    r.loopStart = a;
    r.loopEnd = b;
    return r;
  };
  // The flag is separate from the position, so a stop at sample 0 can be told from no stop.
  auto stopped = [](Report r, unsigned long long at) {
    r.stopSample = at;
    r.stopSampleValid = true;
    return r;
  };
  auto reversed = [](Report r) {
    r.reverse = true;
    return r;
  };
  Report idle = playing(1000, 777, 8820, 8820, 0);
  idle.playing = false;
  // At 44100 Hz, 100 ms are 4410 samples, so 1000 becomes 5410, or 3048 where the limit is 2048.
  // Loop ends are inclusive: 0 to 999 is 1000 samples long, so 990 + 25 = 1015 wraps to 15. With a
  // loop from 1000 to 1999, 1900 + 300 = 2200 wraps to 1200, and a stop at 5000 is not reached.
  const Case cases[] = {
      {"forward", playing(1000, 9820, 8820, 8820, 0), 100, 44100.0f, 5410},
      {"held to the block's advance", playing(1000, 3048, 8820, 2048, 0), 100, 44100.0f, 3048},
      {"not playing shows the end", idle, 100, 44100.0f, 777},
      {"wraps in the loop", looped(playing(990, 15, 1000, 1000, 0), 0, 999), 25, 1000.0f, 15},
      {"reaches the loop first", looped(playing(900, 0, 1000, 1000, 0), 1000, 1999), 300, 1000.0f, 1200},
      {"short of the loop stays short", looped(playing(100, 0, 1000, 1000, 0), 1000, 1999), 500, 1000.0f, 600},
      {"a stop inside the loop ends it", stopped(looped(playing(1000, 0, 1000, 1000, 0), 0, 1999), 1200), 500,
       1000.0f, 1200},
      {"a stop past the loop keeps it", stopped(looped(playing(1900, 0, 1000, 1000, 0), 1000, 1999), 5000), 300,
       1000.0f, 1200},
      {"forward to the stop", stopped(playing(1000, 0, 1000, 1000, 0), 1200), 500, 1000.0f, 1200},
      {"reverse", reversed(playing(1000, 0, 1000, 1000, 0)), 300, 1000.0f, 700},
      {"reverse stops at 0", reversed(playing(100, 0, 1000, 1000, 0)), 500, 1000.0f, 0},
      {"no rate, no advance", playing(1000, 0, 1000, 1000, 0), 500, 0.0f, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, PlayHeadController::interpolate(c.report, c.report.timeStamp + c.elapsedMs, c.rate));
  }
}

TEST(PlayHeadWalk, FollowsTheReportsInTimeOrder) {
  Vodove::PlayHeadHistory reports(String("walk"), 8, false);
  // No engine is needed here, since reports, clock and rate are all passed in.
  PlayHeadController head(nullptr);
  const float rate = 44100.0f;
  // Nothing yet: the first position, valid.
  checked_value<unsigned long long> at = head.walkReports(reports, 5000, rate);
  ASSERT_TRUE(at.valid());
  EXPECT_EQ(0u, at.get());

  // 200 ms from 1000 at time 10000, then 200 ms from 9820 at 10200.
  ASSERT_TRUE(reports.Write(playing(1000, 9820, 8820, 8820, 10000)));
  ASSERT_TRUE(reports.Write(playing(9820, 18640, 8820, 8820, 10200)));
  struct Step {
    uint32_t now;
    unsigned long long expected;
  };
  // The steps share one controller and must run in this order. At 10300 the second report is 100
  // ms old, giving 9820 + 4410 = 14230. The step back to 10150 keeps that value because the walk
  // has already moved on to the second report.
  const Step steps[] = {
      {9990, 0},       // stamped later than now: unchanged
      {10100, 5410},   // inside the first
      {10300, 14230},  // the first used up, inside the second
      {10150, 14230},  // clock going back before the second's stamp: unchanged
      {10450, 18640},  // both used up, nothing more: the last end
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.now);
    at = head.walkReports(reports, s.now, rate);
    ASSERT_TRUE(at.valid());
    EXPECT_EQ(s.expected, at.get());
  }
}

TEST(PlayHeadWalk, TheMillisecondClockMayWrap) {
  Vodove::PlayHeadHistory reports(String("wrap"), 4, false);
  PlayHeadController head(nullptr);
  // The stamp lies 16 ms before the 32-bit clock wraps, so unsigned subtraction gives 16 + 100 =
  // 116 ms. That is 5115.6 samples, cut to 5115. A plain comparison would take now for earlier
  // than the stamp.
  ASSERT_TRUE(reports.Write(playing(0, 8820, 8820, 8820, 0xFFFFFFF0u)));
  // 116 ms after the stamp, across the wrap.
  const checked_value<unsigned long long> at = head.walkReports(reports, 100, 44100.0f);
  ASSERT_TRUE(at.valid());
  EXPECT_EQ(5115u, at.get());
}

// A report half used when the seek comes is dropped with the queued ones:
// nothing is shown until a report posted after the seek arrives.
TEST(PlayHeadWalk, ASeekForgetsTheReportInUse) {
  Vodove::PlayHeadHistory reports(String("seek"), 4, false);
  PlayHeadController head(nullptr);
  const float rate = 44100.0f;
  ASSERT_TRUE(reports.Write(playing(1000, 9820, 8820, 8820, 10000)));
  checked_value<unsigned long long> at = head.walkReports(reports, 10050, rate);
  ASSERT_TRUE(at.valid());
  // 50 ms are 2205 samples, added to 1000.
  EXPECT_EQ(3205u, at.get());

  head.onSeeked();
  at = head.walkReports(reports, 10100, rate);
  // Without the seek the report would still have 100 ms to run here and would show 5410.
  EXPECT_FALSE(at.valid()) << at.get();

  ASSERT_TRUE(reports.Write(playing(50000, 58820, 8820, 8820, 10100)));
  at = head.walkReports(reports, 10200, rate);
  ASSERT_TRUE(at.valid());
  EXPECT_EQ(54410u, at.get());
}

class PlayHeadOnTheFront : public controller_test::TrackFixture {};

TEST_F(PlayHeadOnTheFront, ASeekDropsTheReportsBeforeIt) {
  // A fatal failure inside a helper ends just the helper. The macro ends the test as well, so it
  // does not run on without tracks.
  ASSERT_NO_FATAL_FAILURE(makeTracks({"one.wav"}, 1.0));
  PlayHeadController head(engine.get());
  ASSERT_TRUE(seekTo(4410));
  checked_value<unsigned long long> at = head.getDisplayPosition();
  ASSERT_TRUE(at.valid()) << "stopped: the engine's position";
  EXPECT_EQ(4410u, at.get());

  Vodove::PlayHeadHistory& reports = engine->getEngine()->GetPlayHeadHistory();
  // Not playing, so it would show its end position, 200, if it survived the seek.
  Report stale = playing(100, 200, 512, 512, 0);
  stale.playing = false;
  ASSERT_TRUE(reports.Write(stale));
  // onSeeked is not called by hand here; the controller has to learn of the seek from the engine.
  engine->setPlayPosition(8820);
  at = head.walkReports(reports, 1000, 44100.0f);
  // Stopped, the engine reports nothing new: no position until it does.
  EXPECT_FALSE(at.valid()) << at.get();
}

}  // namespace

namespace {

TEST_F(PlayHeadOnTheFront, WhilePlayingThePositionMovesForwardWithTheEngine) {
  ASSERT_NO_FATAL_FAILURE(makeTracks({"one.wav"}, 2.0));
  PlayHeadController head(engine.get());
  ASSERT_TRUE(seekTo(0));
  engine->play();
  std::vector<unsigned long long> shown;
  ASSERT_TRUE(pumpUntil([&] {
    // Sampled at each check of the condition, as a view would do while playing. An answer without
    // a position is skipped, not counted as a step back.
    const checked_value<unsigned long long> at = head.getDisplayPosition();
    if (at.valid()) shown.push_back(at.get());
    return engine->getPlayPosition() > 22050;
  }, 20000));
  engine->stop();
  ASSERT_FALSE(shown.empty());
  // Equal neighbours are allowed, since two samples may fall on the same position.
  for (size_t i = 1; i < shown.size(); ++i) ASSERT_LE(shown[i - 1], shown[i]) << "at " << i;
  EXPECT_GT(shown.back(), 0u);
  // The track is 2 s long, 88200 samples at 44100 Hz, and the shown position must not run past it.
  EXPECT_LE(shown.back(), 88200u);
}

}  // namespace
