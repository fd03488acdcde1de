#include "app/engine/AudioEngine.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(AudioEngineTest, TheTrimRangeGoesToTheCurrentTrackOnly) {
  AudioEngine::AudioEngine engine;
  EXPECT_FALSE(engine.getTrimRange().valid);
  engine.applyTrimRange(AudioEngine::TrimRange::of(5, 9));
  EXPECT_EQ(0u, engine.getAppliedRanges());

  AudioEngine::Track track(48000);
  engine.setCurrentTrack(&track);
  EXPECT_EQ(AudioEngine::TrimRange::of(0, 48000), engine.getTrimRange());
  engine.applyTrimRange(AudioEngine::TrimRange::of(100, 2000));
  EXPECT_EQ(AudioEngine::TrimRange::of(100, 2000), engine.getTrimRange());
  engine.applyTrimRange(AudioEngine::TrimRange());
  EXPECT_EQ(AudioEngine::TrimRange::of(0, 48000), engine.getTrimRange());
  EXPECT_EQ(2u, engine.getAppliedRanges());
}

}  // namespace

namespace {

// Each position is set as one gesture of its own, or plainly inside a
// gesture that already holds it.
TEST(AudioEngineTest, EachTrimPositionIsSetInsideAGrabUnlessOneIsInProgress) {
  struct Case {
    const char* what;
    AudioEngine::TrimRange range;
    bool startHeld, endHeld;
    int64_t start, end;
  };
  const Case cases[] = {
      {"a set range", AudioEngine::TrimRange::of(100, 2000), false, false, 100, 2000},
      {"an unset range", AudioEngine::TrimRange(), false, false, 0, 48000},
      {"the start held by a drag", AudioEngine::TrimRange::of(7, 900), true, false, 7, 900},
      {"both held", AudioEngine::TrimRange::of(8, 800), true, true, 8, 800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AudioEngine::AudioEngine engine;
    AudioEngine::Track track(48000);
    track.setTrim(50, 60);
    engine.setCurrentTrack(&track);
    AudioEngine::SampleParam& start = track.getTrimStartParam();
    AudioEngine::SampleParam& end = track.getTrimEndParam();
    EXPECT_STREQ("TrimStartSample", start.getName());
    EXPECT_STREQ("TrimEndSample", end.getName());
    const unsigned plainBefore = start.getUngrabbedSets() + end.getUngrabbedSets();
    start.grabbed = c.startHeld;
    end.grabbed = c.endHeld;
    std::vector<std::string> seen;
    ScopedConnection s(start.valueChanged.connect([&](const int64_t&) { seen.push_back("start"); }));
    ScopedConnection e(end.valueChanged.connect([&](const int64_t&) { seen.push_back("end"); }));

    engine.applyTrimRange(c.range);

    EXPECT_EQ(c.start, track.getTrimStartSample());
    EXPECT_EQ(c.end, track.getTrimEndSample());
    EXPECT_EQ((std::vector<std::string>{"start", "end"}), seen);
    EXPECT_EQ(c.startHeld ? 0u : 1u, start.getBeginGrabs());
    EXPECT_EQ(start.getBeginGrabs(), start.getEndGrabs());
    EXPECT_EQ(c.endHeld ? 0u : 1u, end.getBeginGrabs());
    EXPECT_EQ(end.getBeginGrabs(), end.getEndGrabs());
    EXPECT_EQ(plainBefore, start.getUngrabbedSets() + end.getUngrabbedSets());
    // A held gesture stays held; one the engine made is over.
    EXPECT_EQ(c.startHeld, start.grabbed);
    EXPECT_EQ(c.endHeld, end.grabbed);
  }
}

}  // namespace
