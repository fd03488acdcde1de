/*
 * Checks the transport controls, from the split of samples into clock time up to play, stop, skip
 * and loop on a real engine. Two positions matter throughout: the play position, which runs, and
 * the anchor sample, the point where playback starts and to which it may return. Whether the
 * playhead follows playback decides which of them wins on a pause. The engine settles some changes
 * while events are pumped, so many tests wait with pumpUntil before they compare. The last test
 * emits the source signals by hand to check the relays.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/controllers/TransportController.h"
#include "app/controllers/tests/ControllerTestSupport.h"
#include "controller/ParamConfigFile.h"

namespace {

using UI::TrackTimeSplit;

TEST(TrackTimeSplit, SplitsSamplesIntoRoundedMilliseconds) {
  struct Case {
    uint64_t samples;
    float rate;
    TrackTimeSplit expected;
  };
  // 3723456 ms is 3600000 + 120000 + 3000 + 456, so 1 h, 2 min, 3 s and 456 ms. At 48 kHz a
  // millisecond is 48 samples, which makes 24 samples the exact half that rounds up. A rate of
  // zero or below gives all zeros.
  const Case cases[] = {
      {0, 48000.0f, {0, 0, 0, 0}},
      {36, 48000.0f, {0, 0, 0, 1}},   // 0.75 ms
      {12, 48000.0f, {0, 0, 0, 0}},   // 0.25 ms
      {24, 48000.0f, {0, 0, 0, 1}},   // 0.5 ms rounds away from zero
      {22050, 44100.0f, {0, 0, 0, 500}},
      {uint64_t(3723456) * 48, 48000.0f, {1, 2, 3, 456}},
      {uint64_t(6000) * 44100, 44100.0f, {1, 40, 0, 0}},
      {1000, 0.0f, {0, 0, 0, 0}},     // no rate: nothing to divide by
      {1000, -44100.0f, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.samples << " at " << c.rate);
    const TrackTimeSplit t = TrackTimeSplit::fromSamples(c.samples, c.rate);
    EXPECT_EQ(c.expected.hours, t.hours);
    EXPECT_EQ(c.expected.minutes, t.minutes);
    EXPECT_EQ(c.expected.seconds, t.seconds);
    EXPECT_EQ(c.expected.milliseconds, t.milliseconds);
  }
}

class TransportTest : public controller_test::TrackFixture {
 protected:
  void SetUp() override {
    TrackFixture::SetUp();
    follow.reset(new Controller::BoolParamConfigFile(false, nullptr, String("PlayheadFollowsPlayback"), false));
    // The controller gets plain pointers to the engine, the clips and the follow parameter, so all
    // three must exist first and outlive it. TearDown goes the other way round.
    transport.reset(new UIControllers::TransportController(engine.get(), clips.get(), follow.get()));
  }
  void TearDown() override {
    transport.reset();
    follow.reset();
    TrackFixture::TearDown();
  }

  // Plays until the position passed from by at least a tenth of a second.
  bool playPast(unsigned long long from) {
    // The tenth of a second is 4410 samples at 44100 Hz. Asking for isPlaying as well keeps a mere
    // seek from passing as playback.
    return pumpUntil([&] { return engine->isPlaying() && engine->getPlayPosition() > from + 4410; }, 20000);
  }

  std::unique_ptr<Controller::BoolParamConfigFile> follow;
  std::unique_ptr<UIControllers::TransportController> transport;
};

TEST_F(TransportTest, PlayPauseStopsInPlaceWhenFollowingElseReturnsToTheStartPoint) {
  ASSERT_NO_FATAL_FAILURE(makeTracks({"one.wav"}, 3.0));
  for (const bool following : {true, false}) {
    SCOPED_TRACE(following ? "following" : "not following");
    transport->setPlayheadFollowing(following);
    ASSERT_TRUE(seekTo(22050));
    transport->playPause();
    EXPECT_TRUE(engine->isPlaying());
    ASSERT_TRUE(playPast(22050));
    transport->playPause();
    EXPECT_FALSE(engine->isPlaying());
    pump();
    // Once the stop has settled, the play position rests on the anchor in both modes. What differs
    // is the anchor: moved to the pause when following, left at 22050 when not.
    ASSERT_TRUE(pumpUntil([&] { return engine->getPlayPosition() == engine->getAnchorSample(); }));
    if (following)
      EXPECT_GT(engine->getPlayPosition(), 22050u + 4410u);
    else
      EXPECT_EQ(22050u, engine->getPlayPosition());
  }
}

TEST_F(TransportTest, PlayPauseAfterTheEndRestartsFromTheStartWhenFollowingElseFromTheStartPoint) {
  ASSERT_NO_FATAL_FAILURE(makeTracks({"one.wav"}, 1.0));
  // Sample 39690 leaves a tenth of a second to play, so the track soon ends by itself.
  const unsigned long long nearEnd = 44100 - 4410;
  for (const bool following : {true, false}) {
    SCOPED_TRACE(following ? "following" : "not following");
    transport->setPlayheadFollowing(following);
    ASSERT_TRUE(seekTo(nearEnd));
    transport->playPause();
    ASSERT_TRUE(pumpUntil([&] { return !engine->isPlaying(); }, 20000));
    EXPECT_TRUE(transport->hasReachedEnd());
    transport->playPause();
    EXPECT_TRUE(engine->isPlaying());
    // Starting again clears the mark, or the next press would take a running track for an ended
    // one.
    EXPECT_FALSE(transport->hasReachedEnd());
    // The anchor is compared because the play position is already moving by now.
    EXPECT_EQ(following ? 0u : nearEnd, engine->getAnchorSample());
    // Stops and pumps so that the second round begins with an idle engine.
    transport->stop();
    pump();
  }
}

TEST_F(TransportTest, StopReturnsToTheStartPointWhilePlayingElseToTheTrackStart) {
  ASSERT_NO_FATAL_FAILURE(makeTracks({"one.wav"}, 3.0));
  ASSERT_TRUE(seekTo(22050));
  transport->playPause();
  ASSERT_TRUE(playPast(22050));
  // The first stop interrupts playback and goes back to where it started. The second finds the
  // engine stopped and goes to the start of the track.
  transport->stop();
  EXPECT_FALSE(engine->isPlaying());
  ASSERT_TRUE(pumpUntil([&] { return engine->getPlayPosition() == 22050; }));
  transport->stop();
  EXPECT_EQ(0u, engine->getAnchorSample());
  EXPECT_TRUE(pumpUntil([&] { return engine->getPlayPosition() == 0; }));
}

TEST_F(TransportTest, SkipBackSelectsThePreviousTrackOnlyEarlyInATrack) {
  // Four seconds are long enough for the seek to 3.0 s to lie inside the track.
  ASSERT_NO_FATAL_FAILURE(makeTracks({"one.wav", "two.wav"}, 4.0));
  struct Case {
    unsigned track;
    double seconds;
    bool playing;
    unsigned selectedAfter;
    bool rewound;
  };
  // Skipping back from 1.5 s goes to the previous track, from 3.0 s to the start of the same one,
  // so the limit lies between these two. Track 0 has none before it and rewinds even at 1.0 s.
  const Case cases[] = {
      {1, 1.5, false, 0, false}, {1, 1.5, true, 0, false}, {1, 3.0, false, 1, true},
      {1, 3.0, true, 1, true},   {0, 1.0, false, 0, true},  {0, 1.0, true, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "track " << c.track << " at " << c.seconds << " s"
                                    << (c.playing ? " playing" : ""));
    clips->selectTrack(c.track);
    ASSERT_TRUE(pumpUntil([&] { return project->getSelectedTrack().valid(); }));
    ASSERT_EQ(c.track, project->getSelectedTrack().get());
    // For example 1.5 s is sample 66150.
    const auto at = static_cast<unsigned long long>(c.seconds * 44100);
    ASSERT_TRUE(seekTo(at));
    if (c.playing) engine->play();

    transport->skipBack();
    ASSERT_TRUE(project->getSelectedTrack().valid());
    EXPECT_EQ(c.selectedAfter, project->getSelectedTrack().get());
    // A skip must neither start nor stop playback.
    EXPECT_EQ(c.playing, engine->isPlaying());
    if (c.rewound) { EXPECT_EQ(0u, engine->getAnchorSample()); }
    transport->stop();
    pump();
  }
}

TEST_F(TransportTest, SkipForwardMovesOnePerSelectionAndNotPastTheLastTrack) {
  ASSERT_NO_FATAL_FAILURE(makeTracks({"one.wav", "two.wav"}, 1.0));
  transport->skipForward();
  EXPECT_EQ(1u, project->getSelectedTrack().get());
  // On the last track nothing happens, and the press stays pending.
  transport->skipForward();
  EXPECT_EQ(1u, project->getSelectedTrack().get());
  EXPECT_TRUE(transport->isSkipForwardPending());
  // A new selection ends the pending press, so the skip after it acts again. While a press is
  // pending, further ones have no effect.
  clips->selectTrack(0);
  EXPECT_FALSE(transport->isSkipForwardPending());
  transport->skipForward();
  EXPECT_EQ(1u, project->getSelectedTrack().get());
}

TEST_F(TransportTest, TimesFollowTheTracksAndTheSelection) {
  // The nines show whether a call wrote anything: the total length writes zeros when there are no
  // tracks, while the play position leaves its argument alone.
  TrackTimeSplit time{9, 9, 9, 9};
  transport->getTotalLengthTime(time);
  EXPECT_EQ(TrackTimeSplit(), time) << "no tracks";
  time = TrackTimeSplit{9, 9, 9, 9};
  transport->getPlayPositionTime(time);
  EXPECT_EQ((TrackTimeSplit{9, 9, 9, 9}), time) << "no selected track leaves it";

  ASSERT_NO_FATAL_FAILURE(makeTracks({"one.wav", "two.wav"}, 2.0));
  // Each track's crop ends at its last frame.
  transport->getTotalLengthTime(time);
  // Two tracks of 88200 frames count 88199 each, 176398 samples together. The sum is split once,
  // so rounding happens on the total and not per track.
  EXPECT_EQ(TrackTimeSplit::fromSamples(2 * (88200 - 1), 44100.0f), time);
  // 66150 samples at 44100 Hz are 1.5 s.
  ASSERT_TRUE(seekTo(66150));
  transport->getPlayPositionTime(time);
  EXPECT_EQ((TrackTimeSplit{0, 0, 1, 500}), time);
}

TEST_F(TransportTest, TheTrackLoopUsesTheGivenRangeOrElseTheWholeTrack) {
  int loops = 0;
  listen(transport->loopChanged, [&] { ++loops; });
  // With no track open the call changes nothing and announces nothing.
  transport->setTrackLoop(true);
  EXPECT_FALSE(engine->isLoopEnabled()) << "no open tracks";
  EXPECT_EQ(0, loops);

  ASSERT_NO_FATAL_FAILURE(makeTracks({"one.wav"}, 1.0));
  transport->setTrackLoop(true);
  EXPECT_TRUE(engine->isLoopEnabled());
  // No range has been given yet, so the loop takes the trim range.
  EXPECT_EQ(engine->getTrimRange(), engine->getLoopRange());

  // The given range outlasts switching the loop off and is used when it comes back on.
  transport->setLoopRange(value_range<unsigned long long>(1000, 5000));
  transport->setTrackLoop(false);
  EXPECT_FALSE(engine->isLoopEnabled());
  transport->setTrackLoop(true);
  EXPECT_TRUE(engine->isLoopEnabled());
  EXPECT_EQ(AudioEngine::AudioEngine::SampleRange(1000, 5000), engine->getLoopRange());
  // On, off and on make three changes. Setting the range may announce one more, so the count is a
  // lower bound.
  EXPECT_GE(loops, 3);
}

TEST_F(TransportTest, FollowingIsSetAsOneGestureAndAnnounced) {
  std::vector<bool> announced;
  listen(transport->playheadFollowChanged, [&](const bool& on) { announced.push_back(on); });
  transport->setPlayheadFollowing(true);
  EXPECT_TRUE(transport->isPlayheadFollowing());
  // The parameter must be released again after the change; one left grabbed would look like a
  // gesture still going on.
  EXPECT_FALSE(follow->grabbed);
  transport->setPlayheadFollowing(false);
  // One announcement for each of the two calls, in order, so a set is not reported twice.
  EXPECT_EQ((std::vector<bool>{true, false}), announced);
}

TEST_F(TransportTest, PauseOnlyActsWhilePlaying) {
  int pausedCount = 0;
  listen(transport->paused, [&] { ++pausedCount; });
  // Nothing is playing, so neither a stop nor a paused signal may result.
  transport->pause();
  EXPECT_EQ(0, pausedCount);
  ASSERT_NO_FATAL_FAILURE(makeTracks({"one.wav"}, 2.0));
  transport->playPause();
  ASSERT_TRUE(playPast(0));
  transport->pause();
  EXPECT_FALSE(engine->isPlaying());
  EXPECT_EQ(1, pausedCount);
  // pause keeps the reached position, whereas playPause returns to the start point when the
  // playhead does not follow.
  EXPECT_GT(engine->getAnchorSample(), 0u) << "paused in place";
}

// What the views follow: each source signal reaches exactly its own
// relay, with its value.
TEST_F(TransportTest, RelaysTheEngineAndClipsSignalsOneToOne) {
  std::vector<std::string> heard;
  listen(transport->loopChanged, [&] { heard.push_back("loop"); });
  listen(transport->transportChanged, [&] { heard.push_back("transport"); });
  listen(transport->trimChanged, [&] { heard.push_back("trim"); });
  listen(transport->trackOpened, [&] { heard.push_back("opened"); });
  listen(transport->selectedTrackShown, [&](unsigned i) { heard.push_back("shown " + std::to_string(i)); });
  listen(transport->positionUpdated, [&] { heard.push_back("position"); });
  // The signal is wrapped in a function so that it fires inside the loop, after heard has been
  // cleared.
  struct Case {
    const char* name;
    std::function<void()> emit;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"engine loop", [&] { engine->loopChanged(); }, {"loop"}},
      {"engine transport", [&] { engine->transportChanged(); }, {"transport"}},
      {"engine trim", [&] { engine->trimChanged(); }, {"trim"}},
      {"clips opened", [&] { clips->trackOpened(); }, {"opened"}},
      {"clips shown", [&] { clips->selectedTrackShown(5); }, {"shown 5"}},
      {"position", [&] { transport->notifyPositionUpdated(); }, {"position"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    heard.clear();
    c.emit();
    // The whole list is compared, so a signal that also reached a second relay would fail here.
    EXPECT_EQ(c.expected, heard);
  }
  // The argument decides the mark: true sets it and false clears it again.
  engine->playbackEnded(true);
  EXPECT_TRUE(transport->hasReachedEnd());
  engine->playbackEnded(false);
  EXPECT_FALSE(transport->hasReachedEnd());
}

}  // namespace
