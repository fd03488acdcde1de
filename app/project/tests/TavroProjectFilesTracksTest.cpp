// The project's folder operations with real tracks: a project over the real
// engine front on the null device and the suite's DSP set.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/project/TavroStateFile.h"
#include "app/project/tests/ProjectTestSupport.h"
#include "dsp/chain/AutoDSPSet.h"

namespace {

using project_test::exists;

class ProjectFilesTracksTest : public project_test::Fixture {
 protected:
  std::string imported(const std::string& name) const { return root + "/Mix/Imported Audio Files/" + name; }
};

TEST_F(ProjectFilesTracksTest, ClosingWithoutSavingDropsTheFilesAddedSinceTheSaveAndKeepsTheRemovedOnes) {
  makeProject();
  importAndWait(sourcesNamed({"kept.wav"}), 1);
  ASSERT_TRUE(project->saveProject());
  ASSERT_TRUE(exists(imported("kept.wav")));

  importAndWait(sourcesNamed({"added.wav"}), 2);
  ASSERT_TRUE(exists(imported("added.wav")));
  project->removeTrack(0);
  pump();
  project->closeProject(false);
  pump();
  EXPECT_FALSE(exists(imported("added.wav")));
  EXPECT_TRUE(exists(imported("kept.wav")));
  EXPECT_EQ(0u, project->getTrackCount());
}

TEST_F(ProjectFilesTracksTest, ASavedProjectOpensAgainWithItsTracksInOrder) {
  makeProject();
  importAndWait(sourcesNamed({"one.wav", "two.wav"}), 2);
  ASSERT_TRUE(project->saveProject());
  const Util::FilePath path = project->getStateFilePath();

  TavroApp::TavroStateFile check;
  ASSERT_TRUE(check.read(path));
  ASSERT_EQ(2u, check.getOpenClips().size());
  EXPECT_EQ(String("one.wav"), check.getOpenClips()[0].originalFilename);
  EXPECT_EQ(String("two.wav"), check.getOpenClips()[1].originalFilename);
  EXPECT_FALSE(check.getOpenClips()[0].dspState.empty());

  project->closeProject(false);
  pump();
  project->openProject(path);
  ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 2 && allReady(); }));
  EXPECT_EQ((std::vector<std::string>{"one.wav", "two.wav"}), trackFiles());
  EXPECT_EQ(TavroApp::TavroProject::State::Saved, project->getState());
  EXPECT_EQ(path, project->getStateFilePath());
}

TEST_F(ProjectFilesTracksTest, ASaveReportsTheTracksAndTheModulesOfTheirSavedChains) {
  makeProject();
  importAndWait(sourcesNamed({"a.wav"}), 1);
  std::vector<String> chain;
  for (const auto& entry : dsp->getDSPSet()->GetChainElements()) chain.push_back(entry.first);
  ASSERT_FALSE(chain.empty());
  dsp->getDSPSet()->SetChainOrder(chain);
  // The report comes before the save takes the chain into the track, so the
  // second save reports what the first one stored.
  ASSERT_TRUE(project->saveProject());
  dispatcher->events.clear();
  ASSERT_TRUE(project->saveProject());
  ASSERT_FALSE(dispatcher->events.empty());
  EXPECT_EQ(String("File Save"), dispatcher->events[0].category);
  EXPECT_EQ(String("Number of Tracks"), dispatcher->events[0].action);
  EXPECT_EQ(1u, std::get<uint32_t>(dispatcher->events[0].detail));
  std::vector<String> reported;
  for (const auto& e : dispatcher->events)
    if (e.category == String("File Save") && e.action == String("Module in Chain"))
      reported.push_back(std::get<String>(e.detail));
  EXPECT_EQ(chain, reported);
}

}  // namespace
