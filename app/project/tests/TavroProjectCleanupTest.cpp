// What a removed track, a failed import and a failed resample leave behind:
// nothing the project no longer needs, in memory or in its folder.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TsBase/Util/FileFaults.h"
#include "app/engine/ResampleAndOpenTask.h"
#include "app/engine/TavroDSP.h"
#include "app/project/tests/ProjectTestSupport.h"
#include "app/tasks/TavroTask.h"
#include "dsp/meters/Snapshot.h"
#include "tests/support/ScopedEnv.h"

namespace {

using namespace project_test;
using TavroApp::TavroProject;
using CleanupTest = Fixture;
using WeakTrack = std::weak_ptr<Controller::TavroClipController>;

std::vector<std::string> entriesOf(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const struct dirent* e = ::readdir(dir)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class CleanupFixture : public Fixture {
 protected:
  std::string importFolder() const {
    return project->getProjectFolder().GetPathString().StdString() + "Imported Audio Files";
  }
  std::string supportFolder() const { return importFolder() + "/Support Files"; }

  // The snapshot files of tracks (named by an identifier) in the support
  // files; the suite's shared file is not one.
  std::vector<std::string> trackSnapshotFiles() const {
    std::vector<std::string> found;
    const std::string suffix = DSP::Meter::Snapshot::Snapshot::kSuiteStateFileSuffix;
    for (const std::string& name : entriesOf(supportFolder()))
      if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        found.push_back(name.substr(0, name.size() - suffix.size()));
    return found;
  }

  // The audio files in a project's imported audio (the open one's).
  std::vector<std::string> importedAudio(std::string folder = std::string()) const {
    if (folder.empty()) folder = importFolder();
    std::vector<std::string> audio;
    for (const std::string& name : entriesOf(folder))
      if (name != "Support Files") audio.push_back(name);
    return audio;
  }

  // As the Remove Audio question does it: Delete (markFile) or Keep, the
  // track taken out, a neighbour selected or none left current.
  void removeAsTheUserDoes(const TrackPtr& track, bool markFile) {
    const std::vector<TrackPtr>& tracks = project->getTracks();
    const size_t index = size_t(std::find(tracks.begin(), tracks.end(), track) - tracks.begin());
    ASSERT_LT(index, tracks.size());
    if (markFile) project->markTrackRemoved(track);
    project->removeTrack(unsigned(index));
    const unsigned left = project->getTrackCount();
    if (index < left)
      project->selectTrack(unsigned(index), true);
    else if (left > 0)
      project->selectTrack(unsigned(index - 1), true);
    else
      engine->setCurrentTrack(TrackPtr());
    ASSERT_TRUE(pumpUntil([&] { return engine->getClipSet()->getPendingRemovalCount() == 0; }, 60000));
    pump();
  }

  // The identifier of the snapshot file a track's settings name, after the
  // live settings were captured into it.
  std::string snapshotOf(const TrackPtr& track) {
    if (engine->getCurrentTrack() == track.get()) project->captureTrackState();
    return TavroApp::snapshotIdentifierOf(track->clipInfo.dspState).StdString();
  }
};

// Cycles of importing a file and removing its track, with either answer,
// alone in the project or beside a track that stays (the removed one current,
// its neighbour selected after it): nothing keeps a removed track, and its
// snapshot file goes with it; the staying track's stays.
TEST_F(CleanupFixture, ImportAndRemoveCyclesKeepNoTrackAndNoSnapshotFileOfOne) {
  for (const bool beside : {false, true}) {
    SCOPED_TRACE(beside ? "beside a track that stays" : "alone");
    const TestSupport::ScopedEnv stateHome("XDG_STATE_HOME", root + (beside ? "/beside" : "/alone"));
    project->newUntitledProject();
    std::vector<std::string> staying;
    if (beside) {
      ASSERT_NO_FATAL_FAILURE(importAndWait({source("stays.wav")}, 1));
      staying.push_back(snapshotOf(project->getTracks()[0]));
    }
    const size_t others = staying.size();
    std::vector<WeakTrack> removed;
    for (int k = 0; k < 6; ++k) {
      ASSERT_NO_FATAL_FAILURE(importAndWait({source("take" + std::to_string(k) + ".wav")}, others + 1));
      const TrackPtr track = project->getTracks()[others];
      project->selectTrack(unsigned(others), true);
      ASSERT_EQ(engine->getCurrentTrack(), track.get());
      ASSERT_FALSE(snapshotOf(track).empty());
      removed.push_back(track);
      ASSERT_NO_FATAL_FAILURE(removeAsTheUserDoes(track, k % 2 == 0));
    }
    for (size_t i = 0; i < removed.size(); ++i) EXPECT_TRUE(removed[i].expired()) << "removed track " << i << " is kept";
    EXPECT_EQ(trackSnapshotFiles(), staying) << "snapshot files of removed tracks stay";
    project->closeProject(false);
    pump();
  }
}

// A track removed after an export of every track is held by nothing: the
// export that has ended keeps none of the tracks it wrote.
TEST_F(CleanupFixture, ATrackRemovedAfterAnExportIsHeldByNothing) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  ASSERT_NO_FATAL_FAILURE(importAndWait({source("a.wav"), source("b.wav")}, 2));
  std::shared_ptr<Tasks::TavroTask> started;
  listen(project->exportTaskStarted, [&](const std::shared_ptr<Tasks::TavroTask>& task) { started = task; });
  project->selectTrack(0, true);
  pump();
  AudioEngine::TavroExportState state;
  state.exportAllTracks = true;
  state.savePath = Util::FolderPath(String((root + "/Mix/Exported Audio Files/").c_str()));
  state.sampleRate = 44100.0f;
  state.bitDepth = 16;
  ASSERT_TRUE(project->ExportAudio(state, false, AudioEngine::TavroFileTagState()));
  ASSERT_TRUE(started);
  ASSERT_TRUE(pumpUntil([&] { return started->getState() == Tasks::State::Finished; }, 60000));
  started.reset();
  pump();
  TrackPtr track = project->getTracks()[0];
  const WeakTrack removed = track;
  ASSERT_NO_FATAL_FAILURE(removeAsTheUserDoes(track, false));
  track.reset();
  EXPECT_TRUE(removed.expired()) << "the removed track is held " << removed.use_count() << " times";
}

// The snapshot files that something still names stay: the other track's, and
// a removed track's while the saved project file names it (until the next
// save).
TEST_F(CleanupFixture, ASnapshotFileStaysWhileATrackOrTheSavedProjectNamesIt) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  ASSERT_NO_FATAL_FAILURE(importAndWait({source("a.wav"), source("b.wav"), source("c.wav")}, 3));
  std::vector<TrackPtr> tracks = project->getTracks();
  std::vector<std::string> ids;
  for (unsigned i = 0; i < 3; ++i) {
    project->selectTrack(i, true);
    ids.push_back(snapshotOf(tracks[i]));
  }
  ASSERT_TRUE(ids[0] != ids[1] && ids[1] != ids[2] && ids[0] != ids[2]);
  ASSERT_TRUE(project->saveProject());
  auto has = [this](const std::string& id) {
    const std::vector<std::string> files = trackSnapshotFiles();
    return std::find(files.begin(), files.end(), id) != files.end();
  };
  ASSERT_TRUE(has(ids[0]) && has(ids[1]) && has(ids[2]));

  // The current track (c) goes: the saved project still names its settings.
  ASSERT_NO_FATAL_FAILURE(removeAsTheUserDoes(tracks[2], true));
  EXPECT_TRUE(has(ids[2])) << "the saved project file names it";
  // A track that is not the current one goes after the save.
  project->selectTrack(0, true);
  ASSERT_TRUE(project->saveProject());
  EXPECT_FALSE(has(ids[2])) << "no track and no saved file names it";
  ASSERT_NO_FATAL_FAILURE(removeAsTheUserDoes(tracks[1], false));
  ASSERT_TRUE(project->saveProject());
  EXPECT_FALSE(has(ids[1]));
  EXPECT_TRUE(has(ids[0])) << "the remaining track's snapshot file went";
  EXPECT_EQ(trackFiles(), std::vector<std::string>{"a.wav"});
  EXPECT_EQ(snapshotOf(project->getTracks()[0]), ids[0]);
}

// An import into the empty untitled project takes its first file's rate; one
// whose copy fails for lack of space leaves the project as it was, and the
// next file's rate is taken as if it had never been.
TEST_F(CleanupFixture, AnImportThatFailsForLackOfSpaceLeavesTheProjectsRate) {
  const TestSupport::ScopedEnv stateHome("XDG_STATE_HOME", root);
  project->newUntitledProject();
  ASSERT_TRUE(engine->adoptNextFileRate);
  ASSERT_EQ(engine->getSampleRate().get(), 44100.0f);
  unsigned resamples = 0;
  listen(engine->resampleStarted, [&](const std::shared_ptr<AudioEngine::ResampleAndOpenTask>&) { ++resamples; });
  int failed = 0;
  listen(project->importCopyFailed, [&](const Util::FilePath&) { ++failed; });
  const Util::FilePath fast = source("fast.wav", 2, 48000);
  {
    Util::FileFaults::Scoped full(importFolder() + "/", ENOSPC);
    project->importAudio({fast}, {});
    ASSERT_TRUE(pumpUntil([&] { return failed == 1 && taskMaster.getTasks().empty(); }));
    pump();
  }
  EXPECT_EQ(project->getTrackCount(), 0u);
  EXPECT_EQ(engine->getSampleRate().get(), 44100.0f) << "the failed import's rate stayed";
  EXPECT_TRUE(engine->adoptNextFileRate);

  ASSERT_NO_FATAL_FAILURE(importAndWait({source("cd.wav", 2, 44100)}, 1));
  pump();
  EXPECT_EQ(resamples, 0u) << "the next file was resampled to the failed file's rate";
  EXPECT_EQ(engine->getSampleRate().get(), 44100.0f);
  EXPECT_EQ(project->getTracks()[0]->getFirstSourceFile().GetFileName(), String("cd.wav"));

  // Taken again by the next import into the empty project: a file at 48 kHz
  // that does open sets the rate.
  ASSERT_NO_FATAL_FAILURE(removeAsTheUserDoes(project->getTracks()[0], true));
  ASSERT_TRUE(engine->adoptNextFileRate);
  ASSERT_NO_FATAL_FAILURE(importAndWait({fast}, 1));
  EXPECT_EQ(engine->getSampleRate().get(), 48000.0f);
  EXPECT_EQ(resamples, 0u);
}

// A resample whose copy the full disk refuses: the user is told why, and the
// track it was for goes with its file; no copy is left that no track plays.
TEST_F(CleanupFixture, AResampleTheDiskRefusesSaysWhyAndLeavesNoFileWithoutATrack) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  ASSERT_NO_FATAL_FAILURE(importAndWait({source("keep.wav")}, 1));
  std::vector<std::shared_ptr<AudioEngine::ResampleAndOpenTask>> resamples;
  std::unique_ptr<Util::FileFaults::Scoped> full;
  // The disk fills once the import's copy is in place, as the copy at the
  // project's rate is written.
  listen(engine->resampleStarted, [&](const std::shared_ptr<AudioEngine::ResampleAndOpenTask>& t) {
    resamples.push_back(t);
    full.reset(new Util::FileFaults::Scoped(importFolder() + "/", ENOSPC));
  });
  project->importAudio({source("slow.wav", 2, 22050)}, {});
  ASSERT_TRUE(pumpUntil([&] {
    return resamples.size() == 1 && resamples[0]->getState() == Tasks::State::Finished &&
           project->getTrackCount() == 1 && taskMaster.getTasks().empty();
  })) << project->getTrackCount();
  pump();
  full.reset();
  EXPECT_FALSE(resamples[0]->succeeded());
  const checked_value<String> message = resamples[0]->getErrorMessage();
  ASSERT_TRUE(message.valid());
  const std::string text = message.get().StdString();
  EXPECT_NE(text.find(std::strerror(ENOSPC)), std::string::npos) << text;
  EXPECT_NE(text.find("slow_44100.wav"), std::string::npos) << text;
  EXPECT_EQ(trackFiles(), std::vector<std::string>{"keep.wav"});
  EXPECT_EQ(importedAudio(), std::vector<std::string>{"keep.wav"});
}

// A missing track pointed at a file at another rate, which then plays from a
// resampled copy: closing without saving leaves the saved project's audio as
// it was, neither the located file's copy nor its resampled one.
TEST_F(CleanupFixture, ALocatedTrackDiscardedLeavesNeitherItsCopyNorItsResampledCopy) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  const Util::FilePath path = project->getStateFilePath();
  const std::string imports = importFolder();
  ASSERT_NO_FATAL_FAILURE(importAndWait({source("one.wav"), source("two.wav")}, 2));
  ASSERT_TRUE(project->saveProject());
  project->closeProject(false);
  pump();
  ASSERT_EQ(0, std::remove((imports + "/two.wav").c_str()));
  project->openProject(path);
  ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 1 && allReady(); }));
  ASSERT_EQ(1u, project->getMissingTrackFiles().size());

  std::vector<std::shared_ptr<AudioEngine::ResampleAndOpenTask>> resamples;
  listen(engine->resampleStarted,
         [&](const std::shared_ptr<AudioEngine::ResampleAndOpenTask>& t) { resamples.push_back(t); });
  ASSERT_EQ("", project->locateMissingTrack(0, source("slow.wav", 2, 22050)).StdString());
  ASSERT_TRUE(pumpUntil([&] {
    return resamples.size() == 1 && resamples[0]->getState() == Tasks::State::Finished &&
           project->getTrackCount() == 2 && allReady() && taskMaster.getTasks().empty();
  }));
  pump();
  ASSERT_TRUE(resamples[0]->succeeded());
  ASSERT_EQ(importedAudio(), (std::vector<std::string>{"one.wav", "slow.wav", "slow_44100.wav"}));
  project->closeProject(false);
  pump();
  EXPECT_EQ(importedAudio(imports), std::vector<std::string>{"one.wav"});
}

}  // namespace
