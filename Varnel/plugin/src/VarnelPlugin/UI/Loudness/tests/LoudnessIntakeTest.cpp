// The loudness history's intake: groups of results become points holding
// their maxima, a full history halves once, resets and transport stops
// decide what is kept, and batches that have no place on the time axis are
// dropped.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Varnel/plugin/src/VarnelPlugin/UI/Loudness/tests/LoudnessTestSupport.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/views/audio-canvas/TimeScale.h"
#include "ui/widgets/saffron/SaffronProperPushButton.h"

namespace {

using namespace loudness_test;
using UI::Varnel::LoudnessHistory;
using UI::Varnel::LoudnessPoint;

// Drives a real meter through the level element's loudness signal and checks what its history,
// time scale and traces make of the results. The constructor makes a meter at once, in transport
// state 2, so the first delivery is let in; tests that need a fresh history call make() again.
// counted() builds the batches, deliver() sends them and history() shows the outcome. Stamps
// derive from `first`, so a batch continues the previous ones when its `first` is the number of
// results sent before it.
class LoudnessIntake : public MeterFixture {
 protected:
  LoudnessIntake() { make(); }

  // n results of 480 samples (10 ms at 48 kHz) whose momentary value grows
  // and whose short-term value falls with their index from `first` on.
  std::vector<LevelResult*> counted(unsigned n, unsigned first) {
    // The zero powers are overwritten below. The start stamp is widened to 64 bits before it is
    // multiplied. counted(2, 3569) gives stamps 1713120 and 1713600, momentary values 3570 and
    // 3571, and short-term values 96431 and 96430.
    std::vector<LevelResult*> out = batch(n, uint64_t(first) * 480u, 480, 0, 0, 0);
    for (unsigned k = 0; k < n; ++k) {
      // Opposite slopes tell a maximum taken per value from a copy of one whole result: in a
      // merged pair the momentary maximum comes from the later result, the short-term one from the
      // earlier.
      out[k]->values = {float(first + k + 1), float(100000 - first - k), 0.5f};
    }
    return out;
  }
  const LoudnessHistory& history() const { return meter->getHistory(); }
};

// Runs one history up to its limit of 3571 points and then past it. Room is judged by the points
// already held plus the new batch, so 3569 + 2 still fits while 3571 + 1 halves.
TEST_F(LoudnessIntake, AFullHistoryHalvesOnceAndTheNextGroupsAreTwiceAsLong) {
  EXPECT_EQ(history().totalLength(), 0u) << "before any result the axis is empty";
  deliver(counted(3569, 0));
  ASSERT_EQ(history().points().size(), 3569u);
  EXPECT_FLOAT_EQ(history().secondsPerPoint(), 0.01f);
  EXPECT_EQ(history().totalLength(), 1713120u);  // 3569 x 480
  // 3569 + 2 fits exactly.
  deliver(counted(2, 3569));
  ASSERT_EQ(history().points().size(), 3571u);
  EXPECT_FLOAT_EQ(history().secondsPerPoint(), 0.01f);
  EXPECT_EQ(history().points().back().time, 3570u * 480u);

  // One more: 3571 points halve to 1785 (the last one unpaired), and the new
  // result waits for the second member of its group.
  deliver(counted(1, 3571));
  // A reference into the history, not a copy: the checks after the later deliveries read the grown
  // list through it.
  const std::vector<LoudnessPoint>& p = history().points();
  // Points 0 and 1 up to 3568 and 3569 pair up. Point 3570 has no partner and its values are
  // dropped, yet its 480 samples still count in the total length of 3571 x 480.
  ASSERT_EQ(p.size(), 1785u);
  EXPECT_FLOAT_EQ(history().secondsPerPoint(), 0.02f);
  ASSERT_EQ(history().pending().size(), 1u);
  EXPECT_EQ(history().totalLength(), 1714080u) << "a pending result adds no time";
  // The first, second, middle and last merged points. For j = 892 the pair is results 1784 and
  // 1785: momentary 1786, short-term 98216, stamp 1785 x 480.
  for (size_t j : {size_t(0), size_t(1), size_t(892), size_t(1784)}) {
    EXPECT_FLOAT_EQ(p[j].values[0], float(2 * j + 2)) << j << ": the larger of the rising pair";
    EXPECT_FLOAT_EQ(p[j].values[1], float(100000 - 2 * j)) << j << ": the larger of the falling pair";
    EXPECT_EQ(p[j].time, (2 * j + 1) * 480u) << j << ": the later stamp";
  }

  // The pending result is the first member of the next group.
  deliver(counted(3, 3572));
  // The pending result 3571 and the new ones 3572 to 3574 make two groups of two.
  ASSERT_EQ(p.size(), 1787u);
  EXPECT_TRUE(history().pending().empty());
  EXPECT_FLOAT_EQ(p[1785].values[0], 3573.0f);
  EXPECT_FLOAT_EQ(p[1785].values[1], float(100000 - 3571));
  EXPECT_EQ(p[1785].time, 3572u * 480u) << "the group's last result lends its stamp";
  // The point keeps the length of a single result although it stands for two; the axis still grows
  // by 960 samples per group, 1920 for both.
  EXPECT_EQ(p[1785].length, 480u);
  EXPECT_EQ(history().totalLength(), 1714080u + 1920u);
  deliver(counted(3, 3575));
  EXPECT_EQ(p.size(), 1788u);
  EXPECT_EQ(history().pending().size(), 1u);
  // The time view followed the whole way.
  EXPECT_TRUE(meter->isFollowing());
  EXPECT_EQ(meter->getTimeScale()->length, history().totalLength());
  EXPECT_EQ(meter->getTimeScale()->view.min, 0u);
  // The view's maximum is the last sample itself, hence the - 1.
  EXPECT_EQ(meter->getTimeScale()->view.max, history().totalLength() - 1);
}

TEST_F(LoudnessIntake, ABatchLargerThanTheEmptyHistoryLeavesTheTimeOfAPointToItsResults) {
  // Nothing to halve yet: the room check must not make a time per point of
  // zero, which would keep the time axis at its first sample for good.
  for (const char* when : {"after construction", "after a reset"}) {
    SCOPED_TRACE(when);
    deliver(counted(3600, 0));
    // An empty history takes a batch beyond the 3571 limit whole, one point per result.
    ASSERT_EQ(history().points().size(), 3600u);
    EXPECT_FLOAT_EQ(history().secondsPerPoint(), 0.01f);
    // The second pass starts from the one-sample axis that a reset leaves, so its total is 1728001
    // instead of 1728000.
    EXPECT_NEAR(double(history().totalLength()), 3600.0 * 480.0, 1.0) << "the axis starts at 0 or 1";
    EXPECT_EQ(meter->getTimeScale()->length, history().totalLength());
    // The next batch halves as usual.
    deliver(counted(1, 3600));
    EXPECT_EQ(history().points().size(), 1800u);
    EXPECT_FLOAT_EQ(history().secondsPerPoint(), 0.02f);
    EXPECT_EQ(history().pending().size(), 1u);

    // The flagged result empties the history for the second pass and is not kept as a point
    // itself.
    std::vector<LevelResult*> reset = counted(1, 0);
    reset[0]->reset = true;
    deliver(reset);
    ASSERT_TRUE(history().points().empty());
  }
}

TEST_F(LoudnessIntake, AResultWithTheResetFlagDropsItsBatchAndTheHistory) {
  deliver(counted(5, 0));
  ASSERT_EQ(history().points().size(), 5u);
  std::vector<LevelResult*> b = counted(4, 5);
  // The flag sits on the third of four results, so the check covers results both before and after
  // it in the batch.
  b[2]->reset = true;
  deliver(b);
  EXPECT_TRUE(history().points().empty());
  EXPECT_TRUE(history().pending().empty());
  EXPECT_FALSE(history().isSecondsPerPointKnown());
  // One sample, not the 0 of a new meter: the axis is then sample 0 alone, and length - 1 gives a
  // valid view maximum of 0 where an unsigned 0 - 1 would wrap.
  EXPECT_EQ(history().totalLength(), 1u);
  EXPECT_EQ(meter->getTimeScale()->length, 1u);
  EXPECT_EQ(meter->getTimeScale()->view.min, 0u);
  EXPECT_EQ(meter->getTimeScale()->view.max, 0u);
  for (unsigned set = 0; set < 2; ++set)
    for (unsigned i = 0; i < 3; ++i) EXPECT_TRUE(meter->getTraces().xs[set][i].empty()) << set << i;
}

TEST_F(LoudnessIntake, AfterAStopTheFirstBatchClearsUnlessResetsAreManual) {
  struct Case {
    int stoppedState;
    bool manualResetOnly;
    size_t pointsAfterRestart;
  };
  // States 1 and 4 count as stopped. Three points exist before the stop and one result follows the
  // restart: 1 point is left when the restart clears, 3 + 1 = 4 when resets are manual.
  const Case cases[] = {{1, false, 1}, {4, false, 1}, {1, true, 4}, {4, true, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stoppedState) + (c.manualResetOnly ? " manual" : " automatic"));
    transport = 2;
    globalBool("Level Manual Reset Only")->set(c.manualResetOnly);
    make();
    deliver(counted(3, 0));
    transport = c.stoppedState;
    // Two deliveries, to show that dropping does not end with the first one.
    deliver(counted(2, 3));
    deliver(counted(2, 5));
    EXPECT_EQ(history().points().size(), 3u) << "batches are dropped while stopped";
    EXPECT_TRUE(meter->isPausedByTransport());
    transport = 2;
    deliver(counted(1, 7));
    EXPECT_FALSE(meter->isPausedByTransport());
    EXPECT_EQ(history().points().size(), c.pointsAfterRestart);
  }
  // Unknown and recording states let results in.
  for (int state : {0, 3}) {
    make();
    // Setting the state after make() is enough, because the meter's callback reads this variable
    // whenever it is called.
    transport = state;
    deliver(counted(2, 0));
    EXPECT_EQ(history().points().size(), 2u) << state;
    EXPECT_FALSE(meter->isPausedByTransport()) << state;
  }
}

// A dropped batch must leave the restart's clearing still to be done. If it used that up, the next
// good result would be appended to the three old points instead of starting anew.
TEST_F(LoudnessIntake, BatchesWithoutLengthOrRateAreDroppedWithoutUsingTheRestart) {
  deliver(counted(3, 0));
  transport = 1;
  deliver(counted(1, 3));
  transport = 2;
  // No length: dropped, and the restart still waits for the next batch.
  deliver(batch(2, 4 * 480, 0, 1, 1, 1));
  EXPECT_EQ(history().points().size(), 3u);
  EXPECT_TRUE(meter->isPausedByTransport());
  deliver(batch(2, 4 * 480, -5, 1, 1, 1));
  EXPECT_EQ(history().points().size(), 3u);
  deliver(counted(1, 4));
  EXPECT_EQ(history().points().size(), 1u);
  // The length grows by the result's 480 samples from the cleared axis's single one; the stamp, 4
  // x 480 = 1920, does not enter into it.
  EXPECT_EQ(history().totalLength(), 1u + 480u);

  const std::vector<LevelResult*> one = batch(1, 0, 480, 1, 1, 1);
  // A rate of 0.5 is refused and 1 accepted. NaN compares false with any number, so a test for
  // `rate < 1` alone would let it through. An empty batch is refused even at a usual rate.
  EXPECT_FALSE(LoudnessHistory::isMeasurable(one, 0.5f));
  EXPECT_FALSE(LoudnessHistory::isMeasurable(one, std::numeric_limits<float>::quiet_NaN()));
  EXPECT_TRUE(LoudnessHistory::isMeasurable(one, 1.0f));
  EXPECT_FALSE(LoudnessHistory::isMeasurable({}, 48000.0f));
}

TEST_F(LoudnessIntake, ValuesThatAreNotNumbersCountAsSilenceAndTheTracesStayFinite) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  for (unsigned i = 0; i < 3; ++i) stateBool(("LoudnessHistory Trace " + std::to_string(i) + " Enabled").c_str())->set(true);
  deliver(batch(1, 0, 480, nan, inf, -inf));
  deliver(batch(1, 480, 480, power(-20), power(-20), power(-20)));
  ASSERT_EQ(history().points().size(), 2u);
  // One count for each replaced value. The traces then see powers of 0, so their own count of
  // non-finite points stays 0.
  EXPECT_EQ(history().nonFiniteValues(), 3u);
  for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(history().points()[0].values[i], 0.0f) << i;
  EXPECT_EQ(meter->getTraces().nonFinitePoints, 0u);
  for (unsigned set = 0; set < 2; ++set)
    for (unsigned i = 0; i < 3; ++i) {
      for (float x : meter->getTraces().xs[set][i]) EXPECT_TRUE(std::isfinite(x));
      for (float y : meter->getTraces().ys[set][i]) EXPECT_TRUE(std::isfinite(y));
    }
}

TEST_F(LoudnessIntake, StampsPastTheSampleCountersWrapKeepGrowing) {
  // Two results short of the wrap: stamps 2^32 - 960 and 2^32 - 480 go in first, then 0 and 480,
  // which the history raises by 2^32 so that they follow without a gap.
  const uint64_t nearWrap = (uint64_t(1) << 32) - 960;
  deliver(batch(2, nearWrap, 480, 1, 1, 1));
  // The element's 32-bit count starts over.
  deliver(batch(2, 0, 480, 1, 1, 1));
  const std::vector<LoudnessPoint>& p = history().points();
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[1].time, nearWrap + 480);
  EXPECT_EQ(p[2].time, uint64_t(1) << 32);
  EXPECT_EQ(p[3].time, (uint64_t(1) << 32) + 480);
}

TEST_F(LoudnessIntake, AZoomedViewStaysWhileTheLengthGrowsAndZoomOutFollowsAgain) {
  deliver(counted(100, 0));
  const uint64_t total = history().totalLength();
  UI::TimeScale* scale = meter->getTimeScale();
  // A view covering less than the whole axis ends following and brings up the zoom-out button.
  scale->setViewRange(UI::TimeScale::SampleRange(1000, 20000), false);
  EXPECT_FALSE(meter->isFollowing());
  EXPECT_TRUE(meter->getZoomOutButton()->isVisible());
  stateFloat("LoudnessHistory Magnitude Range Minimum")->set(-30.0f);
  stateFloat("LoudnessHistory Magnitude Range Maximum")->set(-10.0f);
  EXPECT_EQ(meter->getMagScale()->getRange().min, -30.0f) << "the scale follows its parameters";

  deliver(counted(10, 100));
  EXPECT_EQ(scale->length, total + 4800u);
  // New results lengthen the axis but must not move a view that was chosen by hand.
  EXPECT_EQ(scale->view.min, 1000u);
  EXPECT_EQ(scale->view.max, 20000u);

  meter->onZoomOutClicked();
  EXPECT_TRUE(meter->isFollowing());
  EXPECT_FALSE(meter->getZoomOutButton()->isVisible());
  EXPECT_EQ(scale->view.min, 0u);
  EXPECT_EQ(scale->view.max, total + 4800u - 1);
  // Zooming out also resets the magnitude range, through the parameters, to -50 and 0.
  EXPECT_EQ(stateFloat("LoudnessHistory Magnitude Range Minimum")->get(), -50.0f);
  EXPECT_EQ(stateFloat("LoudnessHistory Magnitude Range Maximum")->get(), 0.0f);
  deliver(counted(10, 110));
  EXPECT_EQ(scale->view.max, total + 9600u - 1) << "following again";
}

}  // namespace
