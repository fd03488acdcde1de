/*
 * Checks the controller that feeds the strip of track tabs. The tests import real sources, pump
 * events until the tracks are ready, and compare the tabs, pairs of display name and track number,
 * with the project's track list. They also check that selection, the shown track and moves are
 * relayed, and that a move is announced after the list has changed, since a listener reads the
 * tabs again from inside the signal.
 */
#include <gtest/gtest.h>

#include "app/controllers/tests/ControllerTestSupport.h"

namespace {

using Tabs = UIControllers::SessionClipsController::TrackTabs;

class SessionClipsTest : public controller_test::TrackFixture {};

TEST_F(SessionClipsTest, NoSamplingRateNoTabs) {
  EXPECT_TRUE(clips->getTrackTabs().empty());
  EXPECT_EQ(0u, clips->getTrackCount());
  EXPECT_FALSE(clips->getSelectedTrack().valid());
}

TEST_F(SessionClipsTest, EveryReadyTrackGetsATabByNameThenNumber) {
  makeProject();
  importAndWait(sourcesNamed({"c.wav", "b.wav", "a.wav"}), 3);
  // The third track takes the first one's name.
  const auto& tracks = project->getTracks();
  // Now tracks 0 and 2 are both named c.wav. Both must keep a tab, so the name alone cannot be the
  // key, and the lower number comes first.
  tracks[2]->setSourceFiles(tracks[0]->getSourceFiles(), tracks[2]->getFilePath());
  ASSERT_EQ(tracks[0]->getDisplayName(), tracks[2]->getDisplayName());

  std::vector<std::pair<std::string, unsigned>> shown;
  for (const auto& tab : clips->getTrackTabs()) shown.emplace_back(tab.first.StdString(), tab.second);
  const std::vector<std::pair<std::string, unsigned>> expected{{"b.wav", 1}, {"c.wav", 0}, {"c.wav", 2}};
  EXPECT_EQ(expected, shown);
}

TEST_F(SessionClipsTest, ATrackAtAnotherRateHasNoTabUntilItIsResampled) {
  makeProject();
  importAndWait({longSource("a.wav", 0.1)}, 1);
  project->importAudio({longSource("b.wav", 0.1, 48000)}, {});
  int rebuilt = 0;
  listen(clips->trackOpened, [&] { ++rebuilt; });
  bool sawOnlyOne = false;
  // The condition also watches the stages in between: it notes when the project has two tracks but
  // the strip a single tab, which the end state no longer shows.
  ASSERT_TRUE(pumpUntil([&] {
    const Tabs tabs = clips->getTrackTabs();
    if (tabs.size() == 1 && project->getTrackCount() == 2) sawOnlyOne = true;
    // Waits for the resampling to finish, because a track can be in the project before its rate
    // has changed.
    for (const auto& t : project->getTracks())
      if (!t->isReady() || t->resamplePending || t->getSampleRate().get() != 44100.0f) return false;
    return project->getTrackCount() == 2 && clips->getTrackTabs().size() == 2;
  }, 20000));
  EXPECT_TRUE(sawOnlyOne) << "the 48 kHz track showed before its resampling";
  EXPECT_GT(rebuilt, 0);
}

TEST_F(SessionClipsTest, RelaysSelectionMovesAndTheShownTrack) {
  makeProject();
  importAndWait(sourcesNamed({"a.wav", "b.wav"}), 2);
  std::vector<unsigned> selected, shown;
  int changed = 0;
  listen(clips->trackSelected, [&](unsigned i) { selected.push_back(i); });
  listen(clips->selectedTrackShown, [&](unsigned i) { shown.push_back(i); });
  listen(clips->tracksChanged, [&] { ++changed; });

  clips->selectTrack(1);
  ASSERT_TRUE(pumpUntil([&] { return clips->getSelectedTrack().valid(); }));
  EXPECT_EQ(1u, clips->getSelectedTrack().get());
  // One entry, so a single selection is not relayed twice.
  EXPECT_EQ(std::vector<unsigned>{1u}, selected);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(1u, shown.back());

  // The engine switching clips while no track is selected shows 0.
  engine->setCurrentTrack(project_test::TrackPtr());
  ASSERT_FALSE(clips->getSelectedTrack().valid());
  // Emitted by hand, to test the relay without a track to fall back on.
  engine->currentTrackChanged();
  EXPECT_EQ(0u, shown.back());

  const std::vector<std::string> before = trackFiles();
  clips->moveTrack(0, 1);
  EXPECT_GT(changed, 0);
  // Moving track 0 to 1 puts the former first file second.
  EXPECT_EQ(before[0], trackFiles()[1]);
}

// The strip rebuilds on tracksChanged: each one must come after the list
// changed, so that the tabs read the moved tracks and their new numbers.
TEST_F(SessionClipsTest, AMoveIsAnnouncedOnlyOnceTheTracksMoved) {
  makeProject();
  importAndWait(sourcesNamed({"a.wav", "b.wav", "c.wav"}), 3);
  const std::vector<std::string> before = trackFiles();
  std::vector<std::vector<std::string>> seen;
  std::vector<std::vector<std::pair<std::string, unsigned>>> tabsSeen;
  // Files and tabs are read inside the slot, so an announcement made too early would record the
  // old order.
  listen(clips->tracksChanged, [&] {
    seen.push_back(trackFiles());
    std::vector<std::pair<std::string, unsigned>> tabs;
    for (const auto& tab : clips->getTrackTabs()) tabs.emplace_back(tab.first.StdString(), tab.second);
    tabsSeen.push_back(tabs);
  });
  clips->moveTrack(0, 2);
  const std::vector<std::string> moved{before[1], before[2], before[0]};
  ASSERT_EQ(moved, trackFiles());
  // Without this the loop below would pass if no announcement came at all.
  ASSERT_FALSE(seen.empty());
  // After the move the tracks run b, c, a. The tabs stay sorted by name, so a.wav is first but
  // carries number 2.
  const std::vector<std::pair<std::string, unsigned>> tabs{{"a.wav", 2}, {"b.wav", 0}, {"c.wav", 1}};
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(moved, seen[i]);
    EXPECT_EQ(tabs, tabsSeen[i]);
  }
}

}  // namespace
