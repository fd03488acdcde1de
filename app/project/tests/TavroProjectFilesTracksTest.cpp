// The project's folder operations with real tracks: a project over the real
// engine front on the null device and the suite's DSP set.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iterator>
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

// An import reuses a file of the same name that holds the same bytes, and
// the state files of one folder share its audio: a file that a track plays,
// or that a saved state file names, stays when another track drops it.
TEST_F(ProjectFilesTracksTest, AFileATrackOrASavedFileStillNeedsIsNeverRemoved) {
  enum class Then { Close, Save, SaveAnotherSession };
  struct Case {
    const char* name;
    bool deleteFile;   // the saved track is removed with its file
    bool importAgain;  // and its file imported again
    Then then;
  };
  const Case cases[] = {
      {"kept track, imported again, closed unsaved", false, true, Then::Close},
      {"deleted track, imported again, saved", true, true, Then::Save},
      {"deleted track, saved as another session", true, false, Then::SaveAnotherSession},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(makeProject());
    const Util::FilePath stateFile = project->getStateFilePath();
    const std::string shared =
        project->getProjectFolder().GetPathString().StdString() + "Imported Audio Files/take.wav";
    ASSERT_NO_FATAL_FAILURE(importAndWait(sourcesNamed({"take.wav"}), 1));
    ASSERT_TRUE(project->saveProject());

    if (c.deleteFile) project->markTrackRemoved(project->getTracks()[0]);
    project->removeTrack(0);
    pump();
    if (c.importAgain) {
      ASSERT_NO_FATAL_FAILURE(importAndWait(sourcesNamed({"take.wav"}), 1));
      ASSERT_EQ(shared, project->getTracks()[0]->getOriginalFilePath().GetPathString().StdString());
    }
    switch (c.then) {
      case Then::Close:
        break;
      case Then::Save:
        ASSERT_TRUE(project->saveProject());
        break;
      case Then::SaveAnotherSession:
        project->saveSessionAs(String("Other"));
        ASSERT_EQ(TavroApp::TavroProject::State::Saved, project->getState());
        break;
    }
    EXPECT_TRUE(exists(shared));
    project->closeProject(false);
    pump();
    EXPECT_TRUE(exists(shared));

    // The first state file opens again with its one track.
    project->openProject(stateFile);
    EXPECT_TRUE(pumpUntil([&] { return project->getTrackCount() == 1 && allReady(); }))
        << project->getTrackCount() << " tracks";
    project->closeProject(false);
    pump();
  }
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

// A track resampled on import plays a float WAV copy beside its imported
// original, named as the WAV it is; the saved project opens that copy again.
// A project saved when the copy kept the original's extension opens its copy
// as well.
TEST_F(ProjectFilesTracksTest, AResampledImportPlaysACopyNamedAsTheWavItIsAndOpensAgain) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  const std::string flac = sources + "/song48.flac";
  ASSERT_NO_FATAL_FAILURE(project_test::writeWav(flac, 2, 48000, 9600, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
  auto playing = [&]() -> std::string {
    if (project->getTrackCount() != 1 || !allReady()) return std::string();
    return project->getTracks()[0]->getFirstSourceFile().GetFileName().StdString();
  };
  project->importAudio({Util::FilePath(String(flac.c_str()))}, {});
  ASSERT_TRUE(pumpUntil([&] { return playing() == "song48_44100.wav"; })) << playing();
  pump();
  SF_INFO copy{};
  SNDFILE* file = sf_open(imported("song48_44100.wav").c_str(), SFM_READ, &copy);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  sf_close(file);
  EXPECT_EQ(SF_FORMAT_WAV, copy.format & SF_FORMAT_TYPEMASK);
  EXPECT_EQ(SF_FORMAT_FLOAT, copy.format & SF_FORMAT_SUBMASK);
  EXPECT_EQ(44100, copy.samplerate);
  EXPECT_TRUE(exists(imported("song48.flac")));
  ASSERT_TRUE(project->saveProject());
  const Util::FilePath state = project->getStateFilePath();

  for (const std::string played : {"song48_44100.wav", "song48_44100.flac"}) {
    SCOPED_TRACE(played);
    project->closeProject(false);
    pump();
    if (played != "song48_44100.wav") {
      // As an earlier version left it: the WAV copy under the FLAC's extension.
      ASSERT_EQ(0, std::rename(imported("song48_44100.wav").c_str(), imported(played).c_str()));
      std::ifstream in(state.GetPathString().CStr());
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const size_t at = text.find("song48_44100.wav");
      ASSERT_NE(at, std::string::npos);
      text.replace(at, std::string("song48_44100.wav").size(), played);
      std::ofstream(state.GetPathString().CStr()) << text;
    }
    project->openProject(state);
    ASSERT_TRUE(pumpUntil([&] { return playing() == played; })) << playing();
    pump();
    EXPECT_EQ(44100.0f, project->getTracks()[0]->getSampleRate().value_or(0.0f));
    EXPECT_EQ("song48.flac", trackFiles()[0]);
    // Opened as it is, not resampled again.
    EXPECT_FALSE(exists(imported("song48_44100_1.wav")));
  }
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
  ASSERT_NO_FATAL_FAILURE(project_test::expectTrackCountReport(dispatcher->events, 1));
  std::vector<String> reported;
  for (const auto& e : dispatcher->events)
    if (e.category == String("File Save") && e.action == String("Module in Chain"))
      reported.push_back(std::get<String>(e.detail));
  EXPECT_EQ(chain, reported);
}

TEST_F(ProjectFilesTracksTest, SaveProjectAsKeepsTheUntitledFolderWhenATracksAudioDidNotMove) {
  // The untitled project's private folder goes in this test's own folder.
  const std::string tmp = root + "/tmp";
  ASSERT_EQ(0, ::mkdir(tmp.c_str(), 0700));
  const char* oldTmp = std::getenv("TMPDIR");
  const std::string savedTmp = oldTmp ? oldTmp : "";
  ::setenv("TMPDIR", tmp.c_str(), 1);
  struct RestoreTmp {
    bool had;
    std::string value;
    ~RestoreTmp() { had ? ::setenv("TMPDIR", value.c_str(), 1) : ::unsetenv("TMPDIR"); }
  } restore{oldTmp != nullptr, savedTmp};

  project->newUntitledProject();
  ASSERT_EQ(TavroApp::TavroProject::State::Untitled, project->getState());
  importAndWait(sourcesNamed({"take.wav"}), 1);
  const std::string untitledAudio =
      project->getProjectFolder().GetPathString().StdString() + "Imported Audio Files/take.wav";
  ASSERT_TRUE(exists(untitledAudio));

  // Another file already stands under the track's name in the new folder when
  // the audio is copied, so the copy fails.
  const std::string foreign = root + "/Moved/Imported Audio Files/take.wav";
  bool placed = false;
  ScopedConnection placing = project->stateChanged.connect([&](unsigned) {
    if (placed || !exists(root + "/Moved/Imported Audio Files")) return;
    std::ofstream(foreign) << "not the take";
    placed = true;
  });
  project->saveProjectAs(Util::FolderPath(String(root.c_str())), String("Moved"));
  pump();
  placing.disconnect();
  ASSERT_TRUE(placed);
  // The only copy of the take is still on disk.
  EXPECT_TRUE(exists(untitledAudio));

  // Without a failed copy the untitled folder goes.
  project->newUntitledProject();
  importAndWait(sourcesNamed({"second.wav"}), 1);
  const std::string untitledFolder = project->getProjectFolder().GetPathString().StdString();
  project->saveProjectAs(Util::FolderPath(String(root.c_str())), String("Clean"));
  pump();
  EXPECT_FALSE(exists(untitledFolder));
  EXPECT_TRUE(exists(root + "/Clean/Imported Audio Files/second.wav"));
}

}  // namespace
