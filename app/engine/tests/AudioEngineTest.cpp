#include "app/engine/AudioEngine.h"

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
