// The project's folder operations with real tracks: a project over the real
// engine front on the null device and the suite's DSP set.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "TsBase/Util/Dir.h"
#include "TsBase/Util/FileFaults.h"
#include "TsBase/Util/SafeFileWrite.h"
#include "Vodove/Clip.h"
#include "Vodove/EditList.h"
#include "app-frame/AppLog.h"
#include "app/clips/SessionFolder.h"
#include "app/project/TavroStateFile.h"
#include "app/project/tests/ProjectTestSupport.h"
#include "PluginCore/Preset/AppPresetHub.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/TavroElementChainManager.h"
#include "tests/support/ScopedEnv.h"

namespace {

using project_test::exists;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ProjectFilesTracksTest : public project_test::Fixture {
 protected:
  std::string imported(const std::string& name) const { return root + "/Mix/Imported Audio Files/" + name; }

  // The program ends and starts again: the project goes, a new one comes.
  void restartProject() {
    project.reset();
    pump();
    project.reset(new TavroApp::TavroProject(*engine, *dsp, taskMaster, *instantiator, analytics,
                                             std::unique_ptr<TavroApp::LegacyProjectHandler>(
                                                 new TavroApp::LegacyProjectHandler(dsp.get(),
                                                                                    instantiator->GetPluginManager()))));
  }

  // Imports the files into a new project, gives track `own` settings of its
  // own (it is selected, then `selected` is), saves, and reads the saved
  // state file back into `saved`; its path goes to `path`.
  void saveWithSettingsOf(const std::vector<std::string>& names, unsigned own, unsigned selected,
                          Util::FilePath& path, TavroApp::TavroStateFile& saved) {
    ASSERT_NO_FATAL_FAILURE(makeProject());
    ASSERT_NO_FATAL_FAILURE(importAndWait(sourcesNamed(names), names.size()));
    project->selectTrack(own, true);
    pump();
    project->selectTrack(selected, true);
    pump();
    ASSERT_TRUE(project->saveProject());
    path = project->getStateFilePath();
    ASSERT_TRUE(saved.read(path));
  }

  // Takes the module at that place out of the chain the holder shows, as
  // the user does; the chain's order afterwards.
  std::vector<uint8_t> dropModule(size_t place) {
    const std::vector<uint8_t> before = dsp->getElementOrder();
    std::vector<DSP::TavroElementChainManager::Entry> entries =
        DSP::TavroElementChainManager::ReadRecord(array_ref<const uint8_t>(before.data(), before.size()));
    EXPECT_LT(place, entries.size());
    if (place >= entries.size()) return before;
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(place));
    dsp->setElementOrder(DSP::TavroElementChainManager::WriteRecord(entries));
    pump();
    const std::vector<uint8_t> after = dsp->getElementOrder();
    EXPECT_NE(before, after) << "the chain did not change";
    return after;
  }

  // The modules of an element order, by name.
  static std::vector<std::string> modulesOf(const std::vector<uint8_t>& order) {
    std::vector<std::string> names;
    for (const auto& entry : DSP::TavroElementChainManager::ReadRecord(array_ref<const uint8_t>(order.data(), order.size())))
      names.push_back(entry.name.StdString());
    return names;
  }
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

// A track whose audio file is missing when the project opens stays in it:
// not played, its record written back as it was, in its place, at every
// save, until its file is back or the user removes it.
TEST_F(ProjectFilesTracksTest, ATrackWhoseAudioIsMissingStaysInTheProjectAndIsSavedUnchanged) {
  // The second track gets settings of its own; the third stays selected.
  Util::FilePath path;
  TavroApp::TavroStateFile saved;
  ASSERT_NO_FATAL_FAILURE(saveWithSettingsOf({"one.wav", "two.wav", "three.wav"}, 1, 2, path, saved));
  ASSERT_EQ(3u, saved.getOpenClips().size());
  const TavroApp::OpenClipRecord kept = saved.getOpenClips()[1];
  ASSERT_EQ(String("two.wav"), kept.clipPath);
  ASSERT_FALSE(kept.dspState.empty());
  auto sameRecord = [](const TavroApp::OpenClipRecord& a, const TavroApp::OpenClipRecord& b) {
    return a.clipPath == b.clipPath && a.originalFilename == b.originalFilename && a.dspState == b.dspState &&
           a.elementOrder == b.elementOrder && a.uiState == b.uiState &&
           a.selectedModule.get() == b.selectedModule.get() && a.playHeadPos.get() == b.playHeadPos.get();
  };

  const std::string away = root + "/two.wav";
  project->closeProject(false);
  pump();
  ASSERT_EQ(0, std::rename(imported("two.wav").c_str(), away.c_str()));
  std::vector<std::vector<Util::FilePath>> told;
  listen(project->missingTracksKept, [&](const std::vector<Util::FilePath>& files) { told.push_back(files); });
  project->openProject(path);
  ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 2 && allReady(); }));
  pump();
  EXPECT_EQ((std::vector<std::string>{"one.wav", "three.wav"}), trackFiles());
  const std::vector<Util::FilePath> missing{Util::FilePath(String(imported("two.wav").c_str()))};
  EXPECT_EQ(missing, project->getMissingTrackFiles());
  EXPECT_EQ(std::vector<std::vector<Util::FilePath>>{missing}, told);
  // The stored selection, the third record, is the second track now.
  EXPECT_EQ(1u, project->getSelectedTrack().value_or(99));

  // One edit and a save: the missing track is written back in its place.
  importAndWait(sourcesNamed({"four.wav"}), 3);
  ASSERT_TRUE(project->saveProject());
  TavroApp::TavroStateFile check;
  ASSERT_TRUE(check.read(path));
  ASSERT_EQ(4u, check.getOpenClips().size());
  EXPECT_TRUE(sameRecord(kept, check.getOpenClips()[1])) << check.getOpenClips()[1].clipPath.StdString();
  EXPECT_EQ(String("three.wav"), check.getOpenClips()[2].clipPath);
  EXPECT_EQ(String("four.wav"), check.getOpenClips()[3].originalFilename);
  EXPECT_EQ(2u, check.getSelectedTrack());

  // With its file back, it plays again with its settings.
  project->closeProject(false);
  pump();
  ASSERT_EQ(0, std::rename(away.c_str(), imported("two.wav").c_str()));
  project->openProject(path);
  ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 4 && allReady(); }));
  EXPECT_EQ((std::vector<std::string>{"one.wav", "two.wav", "three.wav", "four.wav"}), trackFiles());
  EXPECT_TRUE(project->getMissingTrackFiles().empty());
  EXPECT_EQ(kept.dspState, project->getTracks()[1]->clipInfo.dspState);

  // Removed by the user, it is gone at the next save.
  project->closeProject(false);
  pump();
  ASSERT_EQ(0, std::rename(imported("two.wav").c_str(), away.c_str()));
  project->openProject(path);
  ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 3 && allReady(); }));
  project->removeMissingTracks();
  EXPECT_EQ(TavroApp::TavroProject::State::SavedModified, project->getState());
  ASSERT_TRUE(project->saveProject());
  ASSERT_TRUE(check.read(path));
  ASSERT_EQ(3u, check.getOpenClips().size());
  for (const TavroApp::OpenClipRecord& r : check.getOpenClips()) EXPECT_NE(String("two.wav"), r.clipPath);
}

// A project another instance holds takes no files here: its folder's audio
// may be that instance's unsaved imports, which a close here must not delete
// (an import reuses a file of the same bytes already in the folder).
TEST_F(ProjectFilesTracksTest, AProjectOpenElsewhereTakesNoFilesAndLosesNoneOfTheOthers) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  importAndWait(sourcesNamed({"one.wav"}), 1);
  ASSERT_TRUE(project->saveProject());
  const Util::FilePath path = project->getStateFilePath();
  project->closeProject(false);
  pump();

  // The other instance holds the folder and has imported take.wav unsaved.
  const int other = ::open((root + "/Mix/.in-use").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(other, 0);
  ASSERT_EQ(0, ::flock(other, LOCK_EX | LOCK_NB));
  const std::vector<Util::FilePath> files = sourcesNamed({"take.wav", "new.wav"});
  std::ofstream(imported("take.wav"), std::ios::binary) << std::ifstream(sources + "/take.wav", std::ios::binary).rdbuf();
  ASSERT_TRUE(exists(imported("take.wav")));

  project->openProject(path);
  ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 1 && allReady(); }));
  ASSERT_TRUE(project->isHeldElsewhere());
  std::vector<std::string> refused;
  listen(project->importOpenFailed, [&](const Util::FilePath& file, const String& why) {
    refused.push_back(file.GetFileName().StdString());
    EXPECT_NE(std::string::npos, why.StdString().find("another instance")) << why.StdString();
  });
  project->importAudio(files, {});
  EXPECT_FALSE(pumpUntil([&] { return project->getTrackCount() > 1; }, 200));
  EXPECT_EQ((std::vector<std::string>{"take.wav", "new.wav"}), refused);
  EXPECT_FALSE(exists(imported("new.wav")));
  project->closeProject(false);
  pump();
  EXPECT_TRUE(exists(imported("take.wav"))) << "the other instance's import was deleted";
  EXPECT_TRUE(exists(imported("one.wav")));
  ::close(other);
}

// A project opened to look at while another program held it saves into its
// folder once that program has closed it: the save takes the folder's lock
// again (and holds it from then on), as long as the file did not change.
TEST_F(ProjectFilesTracksTest, AProjectOpenedToLookAtSavesOnceItsHolderHasClosedIt) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  importAndWait(sourcesNamed({"one.wav", "two.wav"}), 2);
  ASSERT_TRUE(project->saveProject());
  const Util::FilePath path = project->getStateFilePath();
  const std::string lock = root + "/Mix/.in-use";
  project->closeProject(false);
  pump();
  int other = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(other, 0);
  ASSERT_EQ(0, ::flock(other, LOCK_EX | LOCK_NB));
  project->openProject(path);
  ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 2 && allReady(); }));
  ASSERT_TRUE(project->isHeldElsewhere());
  project->removeTrack(0);
  pump();
  EXPECT_FALSE(project->saveProject()) << "saved into a folder another program holds";

  // The other program quits.
  ::close(other);
  EXPECT_TRUE(project->saveProject()) << project->getSaveFailure().StdString();
  EXPECT_FALSE(project->isHeldElsewhere());
  TavroApp::TavroStateFile saved;
  ASSERT_TRUE(saved.read(path));
  EXPECT_EQ(1u, saved.getOpenClips().size()) << "the save did not reach the file";
  other = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  EXPECT_NE(0, ::flock(other, LOCK_EX | LOCK_NB)) << "the project saved here is not held here";
  ::close(other);
}

// A project's state file that is a link (to a file in another folder, by a
// relative or an absolute name) is saved through it: the file it names holds
// the save, the link stays a link, and no temporary is left in either folder.
TEST_F(ProjectFilesTracksTest, AStateFileThatIsALinkIsSavedThroughIt) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  importAndWait(sourcesNamed({"one.wav", "two.wav"}), 2);
  ASSERT_TRUE(project->saveProject());
  const Util::FilePath path = project->getStateFilePath();
  const std::string state = path.GetPathString().StdString();
  const std::string store = root + "/store";
  ASSERT_EQ(0, ::mkdir(store.c_str(), 0755));
  project->closeProject(false);
  pump();
  for (const bool relative : {true, false}) {
    SCOPED_TRACE(relative ? "relative link" : "absolute link");
    const std::string target = store + (relative ? "/mix-relative.tvn" : "/mix-absolute.tvn");
    ASSERT_EQ(0, std::rename(state.c_str(), target.c_str()));
    ASSERT_EQ(0, ::symlink(relative ? ("../store/" + target.substr(store.size() + 1)).c_str() : target.c_str(),
                           state.c_str()));
    project->openProject(path);
    ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 2 && allReady(); }));
    project->removeTrack(0);
    pump();
    ASSERT_TRUE(project->saveProject()) << project->getSaveFailure().StdString();
    struct stat st {};
    ASSERT_EQ(0, ::lstat(state.c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
    TavroApp::TavroStateFile saved;
    ASSERT_TRUE(saved.read(Util::FilePath(String(target.c_str()))));
    EXPECT_EQ(1u, saved.getOpenClips().size()) << "the file the link names keeps the old state";
    for (const std::string& folder : {root + "/Mix", store})
      EXPECT_EQ(0u, Util::SafeFileWrite::RemoveUnheldFiles(folder, [](const std::string& name) {
                  return name.find(".tvn.") != std::string::npos;
                })) << folder;
    project->closeProject(false);
    pump();
    ASSERT_EQ(0, ::unlink(state.c_str()));
    ASSERT_EQ(0, std::rename(target.c_str(), state.c_str()));
    if (!relative) break;
    // The next round starts from two tracks again.
    project->openProject(path);
    ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 1 && allReady(); }));
    importAndWait(sourcesNamed({"three.wav"}), 2);
    ASSERT_TRUE(project->saveProject());
    project->closeProject(false);
    pump();
  }
}

// A save through a link into a folder that takes no file fails naming the
// file the link names and its disk's refusal (the link's own folder takes
// files), and leaves both the link and that file as they were.
TEST_F(ProjectFilesTracksTest, ASaveThroughALinkThatFailsNamesTheFileTheLinkNames) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  importAndWait(sourcesNamed({"one.wav", "two.wav"}), 2);
  ASSERT_TRUE(project->saveProject());
  const Util::FilePath path = project->getStateFilePath();
  const std::string state = path.GetPathString().StdString();
  const std::string store = root + "/store";
  const std::string target = store + "/mix.tvn";
  ASSERT_EQ(0, ::mkdir(store.c_str(), 0755));
  project->closeProject(false);
  pump();
  ASSERT_EQ(0, std::rename(state.c_str(), target.c_str()));
  ASSERT_EQ(0, ::symlink("../store/mix.tvn", state.c_str()));
  const std::string before = readFile(target);
  project->openProject(path);
  ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 2 && allReady(); }));
  project->removeTrack(0);
  pump();
  {
    Util::FileFaults::Scoped disk(store + "/", EROFS);
    EXPECT_FALSE(project->saveProject()) << "saved into a folder that takes no file";
  }
  const std::string told = project->getSaveFailure().StdString();
  char real[PATH_MAX];
  ASSERT_TRUE(::realpath(store.c_str(), real));
  EXPECT_NE(std::string::npos, told.find("\"" + std::string(real) + "/mix.tvn\"")) << told;
  EXPECT_NE(std::string::npos, told.find("\"" + state + "\" links to")) << told;
  EXPECT_NE(std::string::npos, told.find(std::strerror(EROFS))) << told;
  struct stat st {};
  ASSERT_EQ(0, ::lstat(state.c_str(), &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
  EXPECT_EQ(before, readFile(target));
  project->closeProject(false);
  pump();
}

// A project is held by the one program that has it open: another opening it
// is told so and saves nothing into it, and no save writes over a state
// file that changed on disk since it was read.
TEST_F(ProjectFilesTracksTest, AProjectOpenElsewhereOrChangedOnDiskIsNeverSavedOver) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  importAndWait(sourcesNamed({"one.wav"}), 1);
  ASSERT_TRUE(project->saveProject());
  const Util::FilePath path = project->getStateFilePath();
  const std::string state = path.GetPathString().StdString();
  const std::string lock = root + "/Mix/.in-use";
  auto slurp = [](const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  auto heldHere = [&] {
    const int fd = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
  };
  EXPECT_TRUE(heldHere()) << "a project this program has open is not held";
  std::vector<std::string> told;
  listen(project->projectHeldElsewhere, [&](const Util::FilePath& p) { told.push_back(p.GetPathString().StdString()); });
  int failures = 0;
  listen(project->saveFailed, [&] { ++failures; });

  // Another program holds it.
  project->closeProject(false);
  pump();
  EXPECT_FALSE(heldHere());
  const int other = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(other, 0);
  ASSERT_EQ(0, ::flock(other, LOCK_EX | LOCK_NB));
  project->openProject(path);
  ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 1 && allReady(); }));
  EXPECT_EQ(std::vector<std::string>{state}, told);
  EXPECT_TRUE(project->isHeldElsewhere());
  const std::string before = slurp(state);
  project->removeTrack(0);
  pump();
  EXPECT_FALSE(project->saveProject());
  project->saveSessionAs(String("Other"));
  EXPECT_EQ(2, failures);
  EXPECT_TRUE(project->getSaveFailure().Find(String("another instance")).valid())
      << project->getSaveFailure().StdString();
  EXPECT_EQ(before, slurp(state));
  EXPECT_FALSE(exists(root + "/Mix/Other.tvn"));
  project->closeProject(false);
  pump();
  ::close(other);

  // Changed on disk since it was read here: refused, the other's file stays.
  told.clear();
  failures = 0;
  project->openProject(path);
  ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 1 && allReady(); }));
  EXPECT_TRUE(told.empty());
  EXPECT_FALSE(project->isHeldElsewhere());
  const std::string theirs = before + "\n";
  std::ofstream(state, std::ios::binary) << theirs;
  EXPECT_FALSE(project->saveProject());
  EXPECT_EQ(1, failures);
  EXPECT_EQ(theirs, slurp(state));
  EXPECT_TRUE(project->getSaveFailure().Find(String("changed")).valid()) << project->getSaveFailure().StdString();

  // Read again, it saves; and saves again after its own save.
  project->closeProject(false);
  pump();
  project->openProject(path);
  ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 1 && allReady(); }));
  EXPECT_TRUE(project->saveProject());
  EXPECT_TRUE(project->saveProject());
  EXPECT_EQ(1, failures);
}

// A program killed in the middle of a Save As leaves the folder it was
// making; the next start removes it, and only it.
TEST_F(ProjectFilesTracksTest, AFolderAKilledSaveAsLeftIsRemovedAtTheNextStart) {
  const TestSupport::ScopedEnv stateHome("XDG_STATE_HOME", root + "/state");
  ASSERT_NO_FATAL_FAILURE(makeProject());
  importAndWait(sourcesNamed({"one.wav", "two.wav"}), 2);
  ASSERT_TRUE(project->saveProject());
  const std::string copy = root + "/Copy";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(60);
    Util::FileFaults::Arm([](const std::string& path) {
      if (path.find("/Copy/Imported Audio Files/") != std::string::npos) ::raise(SIGKILL);
      return 0;
    });
    project->saveProjectAs(Util::FolderPath(String(root.c_str())), String("Copy"));
    ::_exit(3);
  }
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  ASSERT_TRUE(exists(copy + "/Copy.tvn")) << "the killed Save As made no folder";

  // A folder named by such a note that holds anything of the user's stays.
  const std::string kept = root + "/Kept";
  ASSERT_EQ(0, std::system(("mkdir -p '" + kept + "/Imported Audio Files' && touch '" + kept + "/Kept.tvn' '" + kept +
                            "/notes.txt'")
                               .c_str()));
  std::ofstream(root + "/state/Tessaly/Unfinished Saves/save-kept1") << kept << "/";
  EXPECT_EQ(1u, TavroApp::TavroProject::removeUnfinishedSaves());
  EXPECT_TRUE(exists(kept + "/notes.txt"));
  EXPECT_TRUE(exists(kept + "/Kept.tvn"));
  struct stat st {};
  EXPECT_NE(0, ::lstat(copy.c_str(), &st)) << "the unfinished folder stays";
  EXPECT_TRUE(exists(imported("one.wav")));
  EXPECT_TRUE(exists(imported("two.wav")));
  EXPECT_TRUE(exists(root + "/Mix/Mix.tvn"));
  EXPECT_EQ(0u, TavroApp::TavroProject::removeUnfinishedSaves());

  // A Save As that finishes leaves nothing for the next start.
  project->saveProjectAs(Util::FolderPath(String(root.c_str())), String("Copy"));
  ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 2 && allReady(); }));
  EXPECT_EQ(0u, TavroApp::TavroProject::removeUnfinishedSaves());
  EXPECT_TRUE(exists(copy + "/Imported Audio Files/two.wav"));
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
  int changed = 0;
  listen(project->trackAudioChanged, [&](const std::vector<TavroApp::ChangedTrackAudio>&) { ++changed; });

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
    EXPECT_EQ(0, changed) << "the resampled copy was told as other audio";
  }
}

// A new project's first file at another rate: its copy becomes the current
// track once it replaces the file, and what the user sets on it stands when
// a second file comes.
TEST_F(ProjectFilesTracksTest, ANewProjectsResampledFirstFileIsTheCurrentTrackAndKeepsItsSettings) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  const std::string first = sources + "/song48.wav";
  ASSERT_NO_FATAL_FAILURE(project_test::writeWav(first, 2, 48000, 9600));
  project->importAudio({Util::FilePath(String(first.c_str()))}, {});
  auto current = [&] {
    const checked_value<unsigned> selected = project->getSelectedTrack();
    return selected.valid() && project->getTrackCount() == 1 && allReady() &&
           project->getTracks()[0]->getFirstSourceFile().GetFileName() == String("song48_44100.wav");
  };
  ASSERT_TRUE(pumpUntil(current)) << "the copy is not the current track";
  pump();
  EXPECT_EQ(engine->getCurrentTrack(), project->getTracks()[0].get());

  auto& out = dynamic_cast<DSP::CompositeElement&>(*dsp->getDSPSet()->GetElement(String("Gain Output")));
  out.SetFloatParam(DSP::kUIThread, out.GetParamIndexForID(String("Gain Output Left")), -4.0f);
  const std::vector<uint8_t> edited = dsp->getDSPState();
  importAndWait({source("second.wav")}, 2);
  pump();
  EXPECT_EQ(0u, project->getSelectedTrack().value_or(9u));
  EXPECT_EQ(edited, dsp->getDSPState()) << "the second file changed the first track's settings";
  EXPECT_NEAR(-4.0f, out.GetFloatParamValue(DSP::kUIThread, String("Gain Output Left")), 1e-4f);
}

// The untitled project takes the rate of its first file, and the set is
// built again for it a step at a time while the file opens. The track that
// became current meanwhile plays the settings as they are: no preset is
// loaded, now or later, over what the user sets on it.
TEST_F(ProjectFilesTracksTest, AnUntitledProjectsFirstFileAtAnotherRateLoadsNoPresetOverTheSettings) {
  dsp->setPluginManager(instantiator->GetPluginManager(), true);
  Preset::TavroAppPresetHub* hub = dsp->getAppPresetHub();
  ASSERT_NE(nullptr, hub);
  project->newUntitledProject();
  pump();
  std::vector<boost::function<void()>> posted;
  engine->setRebuildPoster([&posted](const boost::function<void()>& step) { posted.push_back(step); });
  int loads = 0;
  listen(hub->presetAppliedSignal(), [&loads] { ++loads; });
  const std::string file = sources + "/song48.wav";
  ASSERT_NO_FATAL_FAILURE(project_test::writeWav(file, 2, 48000, 9600));
  project->importAudio({Util::FilePath(String(file.c_str()))}, {});
  const bool current = pumpUntil([&] { return project->getSelectedTrack().valid() && allReady(); });
  const bool rebuilding = engine->isRateChangeInFlight();
  // Each step may post the next.
  for (size_t i = 0; i < posted.size() && i < 10000; ++i) {
    const boost::function<void()> step = posted[i];
    step();
  }
  engine->setRebuildPoster(AudioEngine::AudioEngine::Poster());
  ASSERT_TRUE(current) << "the file did not become the current track";
  ASSERT_TRUE(rebuilding) << "the set stood at the file's rate before the file was current";
  EXPECT_FALSE(engine->isRateChangeInFlight());
  EXPECT_EQ(48000.0f, dsp->getDSPSet()->GetSampleRate());
  EXPECT_EQ(0, loads) << "a preset was loaded over the settings";
  EXPECT_FALSE(hub->isPending()) << "a preset waits to be loaded over the settings";
}

// Sources of one name in two formats, imported together at another rate:
// each track plays a copy of its own under its own name.
TEST_F(ProjectFilesTracksTest, ResampledImportsOfOneNameInTwoFormatsEachGetTheirOwnCopy) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  const std::string wav = sources + "/mix.wav", flac = sources + "/mix.flac";
  ASSERT_NO_FATAL_FAILURE(project_test::writeWav(wav, 2, 48000, 9600));
  ASSERT_NO_FATAL_FAILURE(project_test::writeWav(flac, 2, 48000, 4800, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
  auto playing = [&](size_t i) { return project->getTracks()[i]->getFirstSourceFile().GetFileName().StdString(); };
  auto resampled = [&] {
    if (project->getTrackCount() != 2 || !allReady()) return false;
    for (size_t i = 0; i < 2; ++i)
      if (playing(i).rfind("mix_44100", 0) != 0) return false;
    return true;
  };
  project->importAudio({Util::FilePath(String(wav.c_str())), Util::FilePath(String(flac.c_str()))}, {});
  ASSERT_TRUE(pumpUntil(resampled)) << [&] {
    std::string tracks = std::to_string(project->getTrackCount()) + " tracks:";
    for (size_t i = 0; i < project->getTrackCount(); ++i) tracks += " " + playing(i);
    return tracks;
  }();
  pump();
  std::vector<std::string> names = {playing(0), playing(1)};
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"mix_44100.wav", "mix_44100_1.wav"}));
  // The two copies hold the two sources: half a second and a tenth less.
  std::vector<sf_count_t> lengths;
  for (const std::string& name : names) {
    SF_INFO info{};
    SNDFILE* file = sf_open(imported(name).c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << name << ": " << sf_strerror(nullptr);
    sf_close(file);
    lengths.push_back(info.frames);
  }
  std::sort(lengths.begin(), lengths.end());
  EXPECT_EQ(lengths, (std::vector<sf_count_t>{4410, 8820}));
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

  // The take's copy into the new folder fails.
  char real[PATH_MAX];
  ASSERT_NE(nullptr, ::realpath(root.c_str(), real));
  const std::string copy = std::string(real) + "/Moved/Imported Audio Files/take.wav";
  bool refused = false;
  {
    // The copy is written under a hidden name beside it.
    const std::string into = copy.substr(0, copy.find_last_of('/') + 1);
    Util::FileFaults::Scoped disk([&](const std::string& path) {
      if (path.rfind(into, 0) != 0) return 0;
      refused = true;
      return ENOSPC;
    });
    project->saveProjectAs(Util::FolderPath(String(root.c_str())), String("Moved"));
    pump();
  }
  ASSERT_TRUE(refused);
  // The only copy of the take is still on disk, in the project still open.
  EXPECT_TRUE(exists(untitledAudio));
  EXPECT_TRUE(project->getState() == TavroApp::TavroProject::State::Untitled ||
              project->getState() == TavroApp::TavroProject::State::UntitledModified);
  EXPECT_EQ(1u, project->getTrackCount());

  // Without a failed copy the untitled folder goes.
  project->newUntitledProject();
  importAndWait(sourcesNamed({"second.wav"}), 1);
  const std::string untitledFolder = project->getProjectFolder().GetPathString().StdString();
  project->saveProjectAs(Util::FolderPath(String(root.c_str())), String("Clean"));
  pump();
  EXPECT_FALSE(exists(untitledFolder));
  EXPECT_TRUE(exists(root + "/Clean/Imported Audio Files/second.wav"));
}

// A Save As whose audio cannot arrive (no space, a read-only disk, the
// project's own copy gone) stops before it closes anything: the working
// project stays open and unchanged, the new folder goes, and the message
// and the log name the file and the system's reason.
TEST_F(ProjectFilesTracksTest, SaveProjectAsWhoseAudioCannotBeCopiedLeavesTheWorkingProjectAsItWas) {
  struct Case {
    const char* what;
    int injected;  // the error of every write of audio into the new folder; 0: none
    bool ownCopyGone;
    int reported;
  };
  const Case cases[] = {
      {"no space", ENOSPC, false, ENOSPC},
      {"read-only", EROFS, false, EROFS},
      {"the project's own copy is missing", 0, true, ENOENT},
  };
  ASSERT_TRUE(AppLog::openAt(root + "/app.log", false));
  char real[PATH_MAX];
  ASSERT_NE(nullptr, ::realpath(root.c_str(), real));
  const std::string target = std::string(real) + "/Copy";
  int failures = 0;
  listen(project->saveFailed, [&] { ++failures; });
  makeProject();
  importAndWait(sourcesNamed({"take.wav", "other.wav"}), 2);
  ASSERT_TRUE(project->saveProject());
  const Util::FilePath stateFile = project->getStateFilePath();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    failures = 0;
    if (c.ownCopyGone) {
      ASSERT_EQ(0, std::remove(imported("other.wav").c_str()));
    }
    {
      std::unique_ptr<Util::FileFaults::Scoped> disk;
      // The state file would fit; the audio does not.
      if (c.injected) disk.reset(new Util::FileFaults::Scoped(target + "/Imported Audio Files/", c.injected));
      project->saveProjectAs(Util::FolderPath(String(root.c_str())), String("Copy"));
      pump();
    }
    EXPECT_EQ(1, failures);
    EXPECT_FALSE(exists(root + "/Copy")) << "the partial target stays";
    EXPECT_EQ(stateFile, project->getStateFilePath());
    EXPECT_EQ(TavroApp::TavroProject::State::Saved, project->getState());
    EXPECT_EQ((std::vector<std::string>{"take.wav", "other.wav"}), trackFiles());
    EXPECT_TRUE(exists(imported("take.wav")));

    // The file that did not arrive: the missing one, else the first copied.
    const std::string reason = project->getSaveFailure().StdString();
    const bool named = c.ownCopyGone ? reason.find("Imported Audio Files/other.wav\"") != std::string::npos
                                     : (reason.find("Imported Audio Files/take.wav\"") != std::string::npos ||
                                        reason.find("Imported Audio Files/other.wav\"") != std::string::npos);
    EXPECT_TRUE(named) << reason;
    // A disk that refused is told by the full target it refused.
    if (c.injected) {
      EXPECT_NE(std::string::npos, reason.find("to \"" + target + "/Imported Audio Files/")) << reason;
    }
    EXPECT_NE(std::string::npos, reason.find(std::strerror(c.reported))) << reason;
    std::ifstream log(root + "/app.log");
    const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, logged.find(reason)) << logged;
  }
  // With the disk whole again the copy saves and opens with both tracks.
  const std::string gone = imported("other.wav");
  std::ofstream(gone, std::ios::binary) << std::ifstream(sources + "/other.wav", std::ios::binary).rdbuf();
  project->saveProjectAs(Util::FolderPath(String(root.c_str())), String("Copy"));
  EXPECT_TRUE(pumpUntil([&] { return project->getTrackCount() == 2 && allReady(); }));
  EXPECT_EQ(root + "/Copy/Copy.tvn", project->getStateFilePath().GetPathString().StdString());
  EXPECT_TRUE(exists(root + "/Copy/Imported Audio Files/other.wav"));
  EXPECT_TRUE(exists(imported("other.wav")));
}

// A state file that the disk refuses says why, in the message and the log.
TEST_F(ProjectFilesTracksTest, ASaveThatTheDiskRefusesTellsTheFileAndTheReason) {
  ASSERT_TRUE(AppLog::openAt(root + "/app.log", false));
  makeProject();
  char real[PATH_MAX];
  ASSERT_NE(nullptr, ::realpath(root.c_str(), real));
  for (int error : {ENOSPC, EROFS, EACCES}) {
    SCOPED_TRACE(error);
    {
      Util::FileFaults::Scoped disk(std::string(real) + "/Mix/", error);
      EXPECT_FALSE(project->saveProject());
    }
    const std::string reason = project->getSaveFailure().StdString();
    EXPECT_NE(std::string::npos, reason.find("Mix.tvn")) << reason;
    EXPECT_NE(std::string::npos, reason.find(std::strerror(error))) << reason;
    std::ifstream log(root + "/app.log");
    const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, logged.find(reason)) << logged;
  }
  EXPECT_TRUE(project->saveProject());
  EXPECT_TRUE(project->getSaveFailure().IsEmpty());
}

// A missing track is pointed at a file again or removed by the user. A file
// that cannot stand for it is refused with the reason and the track stays
// missing; one that can is copied into the project's audio and plays as the
// track, in its place, with its settings; its own file put back plays as it
// is, no edit and never deleted as an addition.
TEST_F(ProjectFilesTracksTest, AMissingTrackIsPointedAtAFileOrRemoved) {
  Util::FilePath path;
  TavroApp::TavroStateFile saved;
  ASSERT_NO_FATAL_FAILURE(saveWithSettingsOf({"one.wav", "two.wav", "three.wav"}, 1, 2, path, saved));
  const TavroApp::OpenClipRecord kept = saved.getOpenClips()[1];
  ASSERT_FALSE(kept.dspState.empty());
  using State = TavroApp::TavroProject::State;
  int changes = 0;
  listen(project->missingTracksChanged, [&] { ++changes; });
  auto reopenWithout = [&](const std::string& name, size_t tracks) {
    project->closeProject(false);
    pump();
    ASSERT_EQ(0, std::rename(imported(name).c_str(), (root + "/" + name).c_str()));
    project->openProject(path);
    ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == tracks && allReady(); }));
    ASSERT_EQ(1u, project->getMissingTrackFiles().size());
  };
  ASSERT_NO_FATAL_FAILURE(reopenWithout("two.wav", 2));

  // Refused: the track stays missing and the project unchanged.
  std::ofstream(sources + "/notes.wav") << "no audio";
  project_test::writeWav(sources + "/six.wav", 6, 44100, 4410);
  // The decoders read it; the program imports no file of its type.
  project_test::writeWav(sources + "/song.ogg", 2, 44100, 4410, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
  const struct {
    std::string file;
    const char* why;
  } refused[] = {
      {sources + "/gone.wav", "it could not be found"},
      {sources + "/notes.wav", "it is not a supported audio file"},
      {sources + "/six.wav", "it has 6 channels; files of up to 2 channels can be opened"},
      {sources + "/song.ogg",
       "it is not a supported audio file; audio files of the types .wav, .mp3, .aiff, .aif and .flac can be used"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.file);
    EXPECT_EQ(r.why, project->locateMissingTrack(0, Util::FilePath(String(r.file.c_str()))).StdString());
    EXPECT_EQ(1u, project->getMissingTrackFiles().size());
    EXPECT_EQ(State::Saved, project->getState());
  }
  EXPECT_EQ(0, changes);

  // Another file: copied in, in the track's place, with its settings.
  const std::string elsewhere = sources + "/renamed.wav";
  ASSERT_EQ(0, std::rename((root + "/two.wav").c_str(), elsewhere.c_str()));
  EXPECT_EQ("", project->locateMissingTrack(0, Util::FilePath(String(elsewhere.c_str()))).StdString());
  ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 3 && allReady() && trackFiles()[1] == "renamed.wav"; }))
      << trackFiles()[0] << " " << trackFiles()[1];
  EXPECT_EQ(1, changes);
  EXPECT_TRUE(project->getMissingTrackFiles().empty());
  EXPECT_EQ((std::vector<std::string>{"one.wav", "renamed.wav", "three.wav"}), trackFiles());
  EXPECT_TRUE(exists(imported("renamed.wav")));
  EXPECT_TRUE(exists(elsewhere)) << "the located file itself stays where it was";
  EXPECT_EQ(kept.dspState, project->getTracks()[1]->clipInfo.dspState);
  EXPECT_EQ(State::SavedModified, project->getState());
  ASSERT_TRUE(project->saveProject());
  ASSERT_TRUE(saved.read(path));
  ASSERT_EQ(3u, saved.getOpenClips().size());
  EXPECT_EQ(String("renamed.wav"), saved.getOpenClips()[1].originalFilename);
  EXPECT_EQ(kept.dspState, saved.getOpenClips()[1].dspState);

  // Its own file back under its name: played as it is, no edit of its own,
  // and a close without saving leaves it, also after other edits.
  for (const bool edited : {false, true}) {
    SCOPED_TRACE(edited);
    ASSERT_NO_FATAL_FAILURE(reopenWithout("three.wav", 2));
    if (edited) project->moveTrack(0, 1);
    const State before = project->getState();
    const std::string own = imported("three.wav");
    ASSERT_EQ(0, std::rename((root + "/three.wav").c_str(), own.c_str()));
    EXPECT_EQ("", project->locateMissingTrack(0, Util::FilePath(String(own.c_str()))).StdString());
    ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 3 && allReady(); }));
    EXPECT_EQ(edited ? (std::vector<std::string>{"renamed.wav", "one.wav", "three.wav"})
                     : (std::vector<std::string>{"one.wav", "renamed.wav", "three.wav"}),
              trackFiles());
    EXPECT_EQ(before, project->getState());
    project->closeProject(false);
    pump();
    EXPECT_TRUE(exists(own));
    project->openProject(path);
    ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 3 && allReady(); }));
  }

  // Removed: gone at the next save.
  ASSERT_NO_FATAL_FAILURE(reopenWithout("one.wav", 2));
  const int before = changes;
  project->removeMissingTrack(0);
  EXPECT_EQ(before + 1, changes);
  EXPECT_TRUE(project->getMissingTrackFiles().empty());
  EXPECT_EQ(State::SavedModified, project->getState());
  ASSERT_TRUE(project->saveProject());
  ASSERT_TRUE(saved.read(path));
  ASSERT_EQ(2u, saved.getOpenClips().size());
  EXPECT_EQ(String("renamed.wav"), saved.getOpenClips()[0].originalFilename);
}

// A located file that does not open as the track leaves the track missing
// as it was, its record and settings saved: at the track limit (said at
// once), and when its copy is gone before it opens.
TEST_F(ProjectFilesTracksTest, ALocateThatFailsKeepsTheMissingTrack) {
  for (const bool full : {true, false}) {
    SCOPED_TRACE(full ? "at the track limit" : "its copy gone before it opens");
    Util::FilePath path;
    TavroApp::TavroStateFile saved;
    ASSERT_NO_FATAL_FAILURE(saveWithSettingsOf({"one.wav", "two.wav"}, 1, 0, path, saved));
    const TavroApp::OpenClipRecord kept = saved.getOpenClips()[1];
    project->closeProject(false);
    pump();
    const std::string away = sources + "/moved.wav";
    ASSERT_EQ(0, std::rename(imported("two.wav").c_str(), away.c_str()));
    project->openProject(path);
    ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 1 && allReady(); }));
    ASSERT_EQ(1u, project->getMissingTrackFiles().size());

    const size_t tracks = full ? TavroApp::TavroProject::maxTracks : 1;
    if (full) {
      std::vector<std::string> names;
      for (size_t i = 1; i < tracks; ++i) names.push_back("more" + std::to_string(i) + ".wav");
      ASSERT_NO_FATAL_FAILURE(importAndWait(sourcesNamed(names), tracks));
      ASSERT_TRUE(project->saveProject());
    }
    const std::string why = project->locateMissingTrack(0, Util::FilePath(String(away.c_str()))).StdString();
    if (full) {
      EXPECT_NE(std::string::npos, why.find("16 tracks")) << why;
    } else {
      EXPECT_EQ("", why);
      ASSERT_EQ(0, ::unlink(imported("moved.wav").c_str()));
    }
    EXPECT_FALSE(pumpUntil([&] { return project->getTrackCount() > tracks; }, 200));
    EXPECT_EQ(1u, project->getMissingTrackFiles().size());
    EXPECT_EQ(TavroApp::TavroProject::State::Saved, project->getState());
    ASSERT_TRUE(project->saveProject());
    ASSERT_TRUE(saved.read(path));
    ASSERT_EQ(tracks + 1, saved.getOpenClips().size());
    EXPECT_EQ(kept.clipPath, saved.getOpenClips()[1].clipPath);
    EXPECT_EQ(kept.dspState, saved.getOpenClips()[1].dspState);
    EXPECT_FALSE(exists(imported("moved.wav")));

    project->closeProject(false);
    pump();
    project_test::removeTree(root + "/Mix");
  }
}

// A saved project records what each track's audio holds; a file located for
// a missing track is told apart from it (channels, length, rate) before it
// stands for the track. A project saved without the record tells nothing.
TEST_F(ProjectFilesTracksTest, AFileLocatedForAMissingTrackIsToldApartFromItsAudio) {
  Util::FilePath path;
  TavroApp::TavroStateFile saved;
  ASSERT_NO_FATAL_FAILURE(saveWithSettingsOf({"one.wav", "two.wav"}, 1, 0, path, saved));
  project->closeProject(false);
  pump();
  ASSERT_EQ(0, std::rename(imported("two.wav").c_str(), (root + "/two.wav").c_str()));
  project->openProject(path);
  ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 1 && allReady(); }));
  ASSERT_EQ(1u, project->getMissingTrackFiles().size());

  // The track held 4410 stereo frames at 44100 Hz.
  const struct {
    const char* name;
    int channels, rate, frames;
    std::vector<std::string> said;
  } cases[] = {
      {"same.wav", 2, 44100, 4410, {}},
      {"mono.wav", 1, 44100, 4410, {"it is mono, where the track is stereo"}},
      {"longer.wav", 2, 44100, 88200, {"it lasts 2.0 s, where the track lasts 0.1 s"}},
      {"other-rate.wav", 2, 48000, 4800, {"its sample rate is 48000 Hz, where the track's is 44100 Hz"}},
      {"all.wav",
       1,
       22050,
       8820,
       {"it is mono, where the track is stereo", "it lasts 0.4 s, where the track lasts 0.1 s",
        "its sample rate is 22050 Hz, where the track's is 44100 Hz"}},
  };
  auto differences = [&](const std::string& file) {
    std::vector<std::string> said;
    for (const String& s : project->describeLocateDifferences(0, Util::FilePath(String(file.c_str()))))
      said.push_back(s.StdString());
    return said;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    project_test::writeWav(sources + "/" + c.name, c.channels, c.rate, c.frames);
    EXPECT_EQ(c.said, differences(sources + "/" + c.name));
  }
  // A file refused anyway asks nothing first.
  project_test::writeWav(sources + "/mono.ogg", 1, 44100, 4410, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
  EXPECT_TRUE(differences(sources + "/mono.ogg").empty());
  EXPECT_TRUE(differences(sources + "/gone.wav").empty());
  EXPECT_EQ(1u, project->getMissingTrackFiles().size()) << "telling apart changes nothing";

  // The same project as an earlier version saved it: nothing recorded.
  project->closeProject(false);
  pump();
  std::ifstream in(path.GetPathString().CStr());
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  // The UI state's quotes are escaped in the state file's text.
  const std::string recorded = "&quot;Track Audio&quot;:{";
  size_t at;
  int removed = 0;
  while ((at = text.find(recorded)) != std::string::npos) {
    const size_t end = text.find('}', at);
    ASSERT_NE(std::string::npos, end);
    text.erase(at, end + 1 - at + (text[end + 1] == ',' ? 1 : 0));
    ++removed;
  }
  ASSERT_EQ(2, removed) << "one record for each track: " << text;
  std::ofstream(path.GetPathString().CStr(), std::ios::trunc) << text;
  project->openProject(path);
  ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 1 && allReady(); }));
  ASSERT_EQ(1u, project->getMissingTrackFiles().size());
  EXPECT_TRUE(differences(sources + "/all.wav").empty());
}

// A track whose file is there but cannot be read (other bytes put in its
// place, emptied, a folder or a link to nothing under its name) stays in the project as a missing one does: told why,
// silent, its record saved as it was, and it plays again with its settings
// once its audio is back. Nothing is refused as an import.
TEST_F(ProjectFilesTracksTest, ATrackWhoseFileCannotBeReadIsKeptWithItsSettings) {
  enum class In { Bytes, Folder, LinkToNothing };
  const struct {
    const char* name;
    In in;
    std::string bytes;
    const char* why;
  } cases[] = {
      {"random bytes", In::Bytes,
       std::string("\x5f\x13\xc7\x02\x9e\x41\xd0\x7a\x33\x88\x01\xfe\x6b\x20\x94\x5c", 16) + std::string(4096, '\xa7'),
       "it is not a supported audio file"},
      {"an empty file", In::Bytes, std::string(), "it is empty"},
      {"a folder", In::Folder, std::string(), "it is a folder, not an audio file"},
      {"a link to nothing", In::LinkToNothing, std::string(), "it cannot be opened: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(makeProject());
    ASSERT_NO_FATAL_FAILURE(importAndWait(sourcesNamed({"one.wav", "two.wav"}), 2));
    project->selectTrack(1, true);
    pump();
    const std::vector<uint8_t> own = dropModule(1);
    project->selectTrack(0, true);
    pump();
    ASSERT_TRUE(project->saveProject());
    const Util::FilePath path = project->getStateFilePath();
    TavroApp::TavroStateFile saved;
    ASSERT_TRUE(saved.read(path));
    ASSERT_EQ(2u, saved.getOpenClips().size());
    const TavroApp::OpenClipRecord kept = saved.getOpenClips()[1];
    ASSERT_EQ(own, kept.elementOrder) << "the fixture's track has no chain of its own";
    project->closeProject(false);
    pump();

    const std::string audio = imported("two.wav"), aside = root + "/two.wav";
    ASSERT_EQ(0, std::rename(audio.c_str(), aside.c_str()));
    switch (c.in) {
      case In::Bytes:
        std::ofstream(audio, std::ios::binary) << c.bytes;
        break;
      case In::Folder:
        ASSERT_EQ(0, ::mkdir(audio.c_str(), 0700));
        break;
      case In::LinkToNothing:
        ASSERT_EQ(0, ::symlink((root + "/nothing.wav").c_str(), audio.c_str()));
        break;
    }
    std::vector<std::vector<Util::FilePath>> told;
    int refused = 0;
    listen(project->missingTracksKept, [&](const std::vector<Util::FilePath>& files) { told.push_back(files); });
    listen(project->importFileRejected, [&](const Util::FilePath&) { ++refused; });
    listen(project->importOpenFailed, [&](const Util::FilePath&, const String&) { ++refused; });
    project->openProject(path);
    ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 1 && allReady(); }));
    pump();
    const std::vector<Util::FilePath> files{Util::FilePath(String(audio.c_str()))};
    EXPECT_EQ(files, project->getMissingTrackFiles());
    EXPECT_EQ(std::vector<String>{String(c.why)}, project->getMissingTrackProblems());
    EXPECT_EQ(std::vector<std::vector<Util::FilePath>>{files}, told);
    EXPECT_EQ(0, refused);
    EXPECT_EQ(TavroApp::TavroProject::State::Saved, project->getState());

    // Saved with its record as it was, in its place.
    ASSERT_TRUE(project->saveProject());
    TavroApp::TavroStateFile check;
    ASSERT_TRUE(check.read(path));
    ASSERT_EQ(2u, check.getOpenClips().size());
    EXPECT_EQ(kept.clipPath, check.getOpenClips()[1].clipPath);
    EXPECT_EQ(kept.dspState, check.getOpenClips()[1].dspState);
    EXPECT_EQ(kept.elementOrder, check.getOpenClips()[1].elementOrder);
    EXPECT_EQ(kept.uiState, check.getOpenClips()[1].uiState);

    // Its audio back: it plays with its settings.
    project->closeProject(false);
    pump();
    if (c.in == In::Folder) {
      ASSERT_EQ(0, ::rmdir(audio.c_str()));
    }
    ASSERT_EQ(0, std::rename(aside.c_str(), audio.c_str()));
    project->openProject(path);
    ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 2 && allReady(); }));
    EXPECT_TRUE(project->getMissingTrackFiles().empty());
    EXPECT_EQ(kept.elementOrder, project->getTracks()[1]->clipInfo.elementOrder);
    held.clear();
    project->closeProject(false);
    pump();
    project_test::removeTree(root + "/Mix");
  }
}

// Other audio under a track's name (a longer take, another rate, mono)
// opens with the track's settings, and the user hears how it differs from
// what the track held; the audio the track was saved with tells nothing.
TEST_F(ProjectFilesTracksTest, OtherAudioUnderATracksNameOpensWithItsSettingsAndSaysHowItDiffers) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  ASSERT_NO_FATAL_FAILURE(importAndWait(sourcesNamed({"one.wav", "two.wav"}), 2));
  project->selectTrack(1, true);
  pump();
  const std::vector<uint8_t> own = dropModule(2);
  project->selectTrack(0, true);
  pump();
  ASSERT_TRUE(project->saveProject());
  const Util::FilePath path = project->getStateFilePath();
  std::vector<std::vector<TavroApp::ChangedTrackAudio>> told;
  listen(project->trackAudioChanged,
         [&](const std::vector<TavroApp::ChangedTrackAudio>& tracks) { told.push_back(tracks); });
  auto reopen = [&] {
    project->closeProject(false);
    pump();
    project->openProject(path);
    ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 2 && allReady(); }));
    pump();
  };
  ASSERT_NO_FATAL_FAILURE(reopen());
  EXPECT_TRUE(told.empty()) << "the same audio was told as changed";

  // The tracks held 4410 stereo frames at 44100 Hz.
  const struct {
    const char* name;
    int channels, rate, frames;
    std::vector<std::string> said;
  } cases[] = {
      {"longer", 2, 44100, 8820, {"it lasts 0.2 s, where the track lasts 0.1 s"}},
      {"mono", 1, 44100, 4410, {"it is mono, where the track is stereo"}},
      {"another rate", 2, 48000, 4800, {"its sample rate is 48000 Hz, where the track's is 44100 Hz"}},
  };
  const std::string audio = imported("two.wav");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    told.clear();
    ASSERT_NO_FATAL_FAILURE(project_test::writeWav(audio, c.channels, c.rate, c.frames));
    ASSERT_NO_FATAL_FAILURE(reopen());
    ASSERT_EQ(1u, told.size());
    ASSERT_EQ(1u, told[0].size());
    EXPECT_EQ(Util::FilePath(String(audio.c_str())), told[0][0].file);
    std::vector<std::string> said;
    for (const String& s : told[0][0].differences) said.push_back(s.StdString());
    EXPECT_EQ(c.said, said);
    EXPECT_TRUE(project->getMissingTrackFiles().empty());
    EXPECT_EQ(own, project->getTracks()[1]->clipInfo.elementOrder) << "the track's settings were not kept";
  }
}

// While the only track is missing the chain shows that track's settings,
// and what the user edits there is saved as its own: the state file holds
// the edit, and the track plays with it once its audio is back. A save
// without an edit writes the record as it was read.
TEST_F(ProjectFilesTracksTest, AnEditWhileTheOnlyTrackIsMissingIsSavedAsThatTracks) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  ASSERT_NO_FATAL_FAILURE(importAndWait(sourcesNamed({"one.wav"}), 1));
  const std::vector<uint8_t> own = dropModule(1);
  ASSERT_TRUE(project->saveProject());
  const Util::FilePath path = project->getStateFilePath();
  TavroApp::TavroStateFile saved;
  ASSERT_TRUE(saved.read(path));
  ASSERT_EQ(1u, saved.getOpenClips().size());
  const TavroApp::OpenClipRecord kept = saved.getOpenClips()[0];
  ASSERT_EQ(own, kept.elementOrder);
  project->closeProject(false);
  pump();
  // The program starts with the default chain.
  dsp->resetToDefaults();
  pump();
  ASSERT_NE(own, dsp->getElementOrder());

  const std::string away = root + "/one.wav";
  ASSERT_EQ(0, std::rename(imported("one.wav").c_str(), away.c_str()));
  project->openProject(path);
  pump();
  ASSERT_EQ(1u, project->getMissingTrackFiles().size());
  ASSERT_EQ(0u, project->getTrackCount());
  EXPECT_EQ(modulesOf(own), modulesOf(dsp->getElementOrder())) << "the chain does not show the track's settings";

  ASSERT_TRUE(project->saveProject());
  TavroApp::TavroStateFile check;
  ASSERT_TRUE(check.read(path));
  ASSERT_EQ(1u, check.getOpenClips().size());
  EXPECT_EQ(kept.dspState, check.getOpenClips()[0].dspState) << "a save without an edit changed the record";
  EXPECT_EQ(kept.elementOrder, check.getOpenClips()[0].elementOrder);

  const std::vector<uint8_t> edited = dropModule(0);
  ASSERT_TRUE(project->saveProject());
  ASSERT_TRUE(check.read(path));
  ASSERT_EQ(1u, check.getOpenClips().size());
  EXPECT_EQ(modulesOf(edited), modulesOf(check.getOpenClips()[0].elementOrder)) << "the edit was not saved";
  EXPECT_EQ(String("one.wav"), check.getOpenClips()[0].clipPath);

  project->closeProject(false);
  pump();
  dsp->resetToDefaults();
  ASSERT_EQ(0, std::rename(away.c_str(), imported("one.wav").c_str()));
  project->openProject(path);
  ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 1 && allReady(); }));
  pump();
  EXPECT_TRUE(project->getMissingTrackFiles().empty());
  EXPECT_EQ(modulesOf(edited), modulesOf(project->getTracks()[0]->clipInfo.elementOrder));
  EXPECT_EQ(modulesOf(edited), modulesOf(dsp->getElementOrder()));
}

// A file whose header promises 60 s but whose audio ends at about 10 s opens
// with what it holds, and the user and the log hear how much of how much; a
// whole file says nothing. The track holds what the sound-file library reads
// from the cut file, sample for sample the start of the whole file.
TEST_F(ProjectFilesTracksTest, AFileShorterThanItsHeaderSaysSoWhenImported) {
  ASSERT_TRUE(AppLog::openAt(root + "/app.log", false));
  struct Told {
    std::string file;
    double held, declared;
  };
  std::vector<Told> told;
  listen(project->importFileTruncated, [&](const Util::FilePath& file, double held, double declared) {
    told.push_back({file.GetPathString().StdString(), held, declared});
  });
  makeProject();
  const int rate = 8000;
  struct Case {
    const char* name;
    int format;
    bool declares;  // the header declares the length
  };
  const Case cases[] = {
      {"cut.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, true},
      {"cut.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, true},
      {"cut.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, true},
      // Its length is known only to the header; the decode finds it short.
      {"cut.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, true},
      // No length declared: it ends without the page that closes it.
      {"cut.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, false},
  };
  // Interleaved frames as the sound-file library reads them: up to where it stops.
  auto readAll = [](const std::string& path, int* channels) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    std::vector<float> all;
    if (!f) return all;
    *channels = info.channels;
    std::vector<float> block(size_t(4096) * size_t(info.channels));
    for (sf_count_t n; (n = sf_readf_float(f, block.data(), 4096)) > 0;)
      all.insert(all.end(), block.begin(), block.begin() + ptrdiff_t(n * info.channels));
    sf_close(f);
    return all;
  };
  size_t tracks = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    told.clear();
    const std::string cut = sources + "/" + c.name;
    project_test::writeWav(cut, 1, rate, 60 * rate, c.format);
    int channels = 0;
    const std::vector<float> whole = readAll(cut, &channels);
    ASSERT_EQ(size_t(60 * rate), whole.size());
    struct stat st {};
    ASSERT_EQ(0, ::stat(cut.c_str(), &st));
    ASSERT_EQ(0, ::truncate(cut.c_str(), st.st_size / 6));
    const std::vector<float> held = readAll(cut, &channels);
    ASSERT_GT(held.size(), size_t(5 * rate));
    ASSERT_LT(held.size(), size_t(12 * rate));
    const std::string wholeName = std::string("whole.") + (std::strrchr(c.name, '.') + 1);
    project_test::writeWav(sources + "/" + wholeName, 1, rate, 2 * rate, c.format);

    importAndWait({Util::FilePath(String(cut.c_str())), Util::FilePath(String((sources + "/" + wholeName).c_str()))},
                  tracks + 2);
    ASSERT_EQ(1u, told.size());
    // The file the user chose, not the project's copy of it.
    EXPECT_EQ(cut, told[0].file);
    EXPECT_NEAR(double(held.size()) / rate, told[0].held, 1e-9);
    EXPECT_DOUBLE_EQ(c.declares ? 60.0 : told[0].held, told[0].declared);
    const project_test::TrackPtr track = project->getTracks()[tracks];
    ASSERT_TRUE(track->getLengthInSamples().valid());
    EXPECT_EQ(held.size(), track->getLengthInSamples().get());
    // What the engine plays: the clip read through its edit list.
    Vodove::Clip* clip = track->getClip();
    ASSERT_NE(nullptr, clip);
    std::unique_ptr<Vodove::EditListReader> reader(clip->createReader(0));
    std::vector<float> played(whole.size() + 100, -2.0f);
    uint64_t got = 0;
    ASSERT_TRUE(clip->ReadInterleaved(reader.get(), played.size(), played.data(), got, nullptr));
    ASSERT_EQ(held.size(), got);
    EXPECT_TRUE(std::equal(played.begin(), played.begin() + ptrdiff_t(got), whole.begin()))
        << "the track plays other audio";
    std::ifstream log(root + "/app.log");
    const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    char line[128];
    if (c.declares)
      std::snprintf(line, sizeof line, " is shorter than its header says: it holds %.1f s of 60.0 s",
                    double(held.size()) / rate);
    else
      std::snprintf(line, sizeof line, " is cut short: it ends after %.1f s without the mark that closes it",
                    double(held.size()) / rate);
    EXPECT_NE(std::string::npos, logged.find(cut + line)) << logged;
    tracks += 2;
  }
}

// A file whose name is near the longest a folder holds imports: its track's
// working folder takes a shortened name, cut at a character's end, unique
// for names that differ only past the cut. A working folder that cannot be
// made at all says so, on screen and in the log.
TEST_F(ProjectFilesTracksTest, AFileWithALongNameImportsAndAFailedOpenSaysWhy) {
  ASSERT_TRUE(AppLog::openAt(root + "/app.log", false));
  std::vector<std::pair<std::string, std::string>> notOpened;
  listen(project->importOpenFailed, [&](const Util::FilePath& file, const String& why) {
    notOpened.emplace_back(file.GetPathString().StdString(), why.StdString());
  });
  const std::string temp = root + "/tmp";
  ASSERT_EQ(0, ::mkdir(temp.c_str(), 0700));
  const TestSupport::ScopedEnv tmpdir("TMPDIR", temp);
  makeProject();
  // Each lead byte followed by as many continuation bytes as it announces.
  auto wholeCharacters = [](const std::string& text) {
    for (size_t i = 0; i < text.size();) {
      const unsigned char lead = static_cast<unsigned char>(text[i]);
      const size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
      if (n == 0 || i + n > text.size()) return false;
      for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
      i += n;
    }
    return true;
  };
  // 250 bytes in two- and three-byte characters, differing only at the end.
  std::string stem;
  while (stem.size() < 236) stem += "Take \xC3\xA9 \xE9\x9F\xB3 ";
  auto named = [&](const std::string& ending, const std::string& extension) {
    std::string name = stem;
    while (name.size() + ending.size() + extension.size() < 250) name += "x";
    return name + ending + extension;
  };
  const std::vector<std::string> names = {named("1", ".wav"), named("2", ".wav"), named("3", ".flac")};
  std::vector<Util::FilePath> files;
  for (const std::string& name : names) {
    ASSERT_EQ(250u, name.size());
    project_test::writeWav(sources + "/" + name, 2, 44100, 4410,
                           name.back() == 'c' ? SF_FORMAT_FLAC | SF_FORMAT_PCM_16 : SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    files.push_back(Util::FilePath(String((sources + "/" + name).c_str())));
  }
  importAndWait(files, 3);
  EXPECT_EQ(names, trackFiles());
  EXPECT_TRUE(notOpened.empty());
  std::set<std::string> folders;
  for (const project_test::TrackPtr& track : project->getTracks()) {
    ASSERT_TRUE(track->getSessionFolder());
    const std::string folder = track->getSessionFolder()->getPath().GetDisplayName().StdString();
    EXPECT_LE(folder.size(), size_t(NAME_MAX));
    EXPECT_EQ(0u, folder.rfind(stem.substr(0, 200), 0)) << folder;
    EXPECT_TRUE(wholeCharacters(folder)) << folder;
    folders.insert(folder);
  }
  EXPECT_EQ(3u, folders.size());

  // A temporary folder that is a file: no working folder can be made.
  project->removeTrack(0);
  pump();
  project_test::removeTree(temp);
  std::ofstream(temp) << "not a folder";
  project->importAudio({files[0]}, {});
  ASSERT_TRUE(pumpUntil([&] { return !notOpened.empty(); }));
  EXPECT_EQ(2u, project->getTrackCount());
  // The file the user chose, not the project's copy of it.
  EXPECT_EQ(files[0].GetPathString().StdString(), notOpened[0].first);
  EXPECT_NE(std::string::npos, notOpened[0].second.find(temp)) << notOpened[0].second;
  // The cause in words, not the system call's raw form.
  EXPECT_NE(std::string::npos, notOpened[0].second.find("could not be made: a file stands where a folder above it "
                                                        "should be"))
      << notOpened[0].second;
  std::ifstream log(root + "/app.log");
  const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(std::string::npos, logged.find(notOpened[0].first + " not opened: " + notOpened[0].second)) << logged;
}

// An untitled project lives in the user's own state folder, held while the
// program runs. What a killed program left there is found at the next
// start, opens again with its audio or is discarded with its folder, and a
// clean end leaves nothing: the untitled number does not climb.
TEST_F(ProjectFilesTracksTest, AnUntitledProjectAKilledProgramLeftIsOfferedAgainAndNothingPilesUp) {
  const std::string state = root + "/state";
  const TestSupport::ScopedEnv stateHome("XDG_STATE_HOME", state);
  const std::string location = state + "/Tessaly/Untitled Projects/";
  using Project = TavroApp::TavroProject;
  auto folders = [](const std::vector<Util::FolderPath>& found) {
    std::vector<std::string> names;
    for (const Util::FolderPath& f : found) names.push_back(f.GetDisplayName().StdString());
    return names;
  };

  project->newUntitledProject();
  const Util::FolderPath first = project->getProjectFolder();
  EXPECT_EQ(location + "Untitled Tavro Project/", first.GetPathString().StdString());
  importAndWait(sourcesNamed({"take.wav"}), 1);
  EXPECT_TRUE(Project::findInterruptedUntitledProjects().empty()) << "the running program's own folder is offered";

  // What a killed program leaves: its folder with the audio, its lock free.
  auto leave = [&](const std::string& name) {
    const std::string audio = location + name + "/Imported Audio Files";
    EXPECT_EQ(0, std::system(("mkdir -p '" + audio + "'").c_str()));
    std::ofstream(audio + "/old.wav", std::ios::binary) << std::ifstream(sources + "/take.wav", std::ios::binary).rdbuf();
    std::ofstream(location + name + "/.in-use");
  };
  leave("Untitled Tavro Project 2");
  leave("Untitled Tavro Project 3");
  ASSERT_EQ((std::vector<std::string>{"Untitled Tavro Project 2", "Untitled Tavro Project 3"}),
            folders(Project::findInterruptedUntitledProjects()));

  // One opens again in place of the fresh project; the other is discarded.
  const Util::FolderPath again(String((location + "Untitled Tavro Project 2/").c_str()));
  ASSERT_TRUE(project->recoverUntitledProject(again));
  ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 1 && allReady(); }));
  EXPECT_EQ(std::vector<std::string>{"old.wav"}, trackFiles());
  EXPECT_EQ(again, project->getProjectFolder());
  EXPECT_EQ(Project::State::UntitledModified, project->getState());
  EXPECT_FALSE(exists(first.GetPathString().StdString()));
  EXPECT_EQ(std::vector<std::string>{"Untitled Tavro Project 3"}, folders(Project::findInterruptedUntitledProjects()));
  EXPECT_TRUE(Project::deleteProjectFolder(Util::FolderPath(String((location + "Untitled Tavro Project 3/").c_str()))));
  EXPECT_TRUE(Project::findInterruptedUntitledProjects().empty());

  // The next untitled project takes the plain name again, and a clean end
  // leaves no folder behind.
  project->closeProject(true);
  pump();
  EXPECT_EQ(location + "Untitled Tavro Project/", project->getProjectFolder().GetPathString().StdString());
  EXPECT_FALSE(exists(again.GetPathString().StdString()));
  project.reset();
  pump();
  std::vector<String> left;
  Util::Dir(Util::FolderPath(String(location.c_str()))).GetFileNames(left, String(), false, true);
  EXPECT_TRUE(left.empty()) << left.size() << " entries left, the first " << (left.empty() ? "" : left[0].StdString());
}

// At a termination signal an untitled project keeps its settings with its
// audio, and a saved project keeps its unsaved edits in a copy beside its
// file, never over it; the next start opens either with those settings.
TEST_F(ProjectFilesTracksTest, ATerminationSignalKeepsTheSettingsOfUntitledAndSavedProjects) {
  const std::string state = root + "/state";
  const TestSupport::ScopedEnv stateHome("XDG_STATE_HOME", state);
  using Project = TavroApp::TavroProject;
  const String dither("Dither"), type("Dithering Type");
  auto setDither = [&](unsigned value) {
    dsp->getDSPSet()->GetElement(dither)->SetParamValue(DSP::kUIThread, type, DSP::ParamValue(value));
    dsp->getDSPSet()->FlushParamChanges();
  };
  auto ditherType = [&] { return dsp->getDSPSet()->GetElement(dither)->GetEnumParamValue(DSP::kUIThread, type); };
  // The program ends and starts again over the same DSP holder, at its defaults.
  auto restart = [&] {
    project.reset();
    pump();
    dsp->resetToDefaults();
    ASSERT_NE(2u, ditherType());
    project.reset(new Project(*engine, *dsp, taskMaster, *instantiator, analytics,
                              std::unique_ptr<TavroApp::LegacyProjectHandler>(new TavroApp::LegacyProjectHandler(
                                  dsp.get(), instantiator->GetPluginManager()))));
  };

  project->newUntitledProject();
  importAndWait(sourcesNamed({"take.wav"}), 1);
  project->selectTrack(0, true);
  pump();
  setDither(2);
  const Util::FolderPath folder = project->getProjectFolder();
  ASSERT_TRUE(project->keepUntitledForRecovery());
  ASSERT_NO_FATAL_FAILURE(restart());
  ASSERT_EQ(std::vector<Util::FolderPath>{folder}, Project::findInterruptedUntitledProjects());
  ASSERT_TRUE(project->recoverUntitledProject(folder));
  ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 1 && allReady(); }));
  pump();
  EXPECT_EQ(std::vector<std::string>{"take.wav"}, trackFiles());
  EXPECT_EQ(2u, ditherType()) << "the untitled project's settings were not kept";

  // A saved project, changed after its save.
  ASSERT_NO_FATAL_FAILURE(makeProject());
  importAndWait(sourcesNamed({"one.wav"}), 1);
  project->selectTrack(0, true);
  pump();
  setDither(0);
  ASSERT_TRUE(project->saveProject());
  const Util::FilePath path = project->getStateFilePath();
  const std::string saved = readFile(path.GetPathString().StdString());
  setDither(2);
  project->setState(Project::State::SavedModified);
  const Util::FilePath copy = project->keepEditsForRecovery();
  ASSERT_FALSE(copy.IsEmpty());
  EXPECT_EQ(path.GetFolder(), copy.GetFolder()) << "the edits are not kept beside the project";
  EXPECT_EQ(saved, readFile(path.GetPathString().StdString())) << "the edits were written over the project";
  ASSERT_NO_FATAL_FAILURE(restart());
  const std::vector<TavroApp::KeptEdits> kept = Project::findKeptEdits();
  ASSERT_EQ(1u, kept.size());
  EXPECT_EQ(path, kept[0].project);
  EXPECT_EQ(copy, kept[0].copy);
  ASSERT_TRUE(project->recoverKeptEdits(kept[0]));
  ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 1 && allReady(); }));
  pump();
  EXPECT_EQ(2u, ditherType()) << "the unsaved edits were not opened";
  EXPECT_EQ(path, project->getStateFilePath());
  EXPECT_EQ(Project::State::SavedModified, project->getState());
  EXPECT_EQ(saved, readFile(path.GetPathString().StdString()));
  // Until they are saved a crash offers them again.
  EXPECT_TRUE(exists(copy.GetPathString().StdString())) << "the edits went before they were saved";
  ASSERT_EQ(1u, Project::findKeptEdits().size());
  EXPECT_EQ(copy, Project::findKeptEdits()[0].copy);
  // Saved now, the edits are the project's.
  ASSERT_TRUE(project->saveProject());
  EXPECT_FALSE(exists(copy.GetPathString().StdString()));
  EXPECT_FALSE(exists(kept[0].note.StdString()));
  EXPECT_TRUE(Project::findKeptEdits().empty());
  ASSERT_NO_FATAL_FAILURE(restart());
  project->openProject(path);
  ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 1 && allReady(); }));
  pump();
  EXPECT_EQ(2u, ditherType());

  // Edits the user does not want go with their note, as do edits opened and
  // then closed without a save; a note whose copy is gone is nothing to
  // offer.
  for (const std::string how : {"declined", "closed unsaved", "copy gone"}) {
    SCOPED_TRACE(how);
    setDither(1);
    project->setState(Project::State::SavedModified);
    const Util::FilePath again = project->keepEditsForRecovery();
    ASSERT_FALSE(again.IsEmpty());
    const std::vector<TavroApp::KeptEdits> found = Project::findKeptEdits();
    ASSERT_EQ(1u, found.size());
    if (how == "declined") {
      Project::discardKeptEdits(found[0]);
    } else if (how == "closed unsaved") {
      ASSERT_NO_FATAL_FAILURE(restart());
      ASSERT_TRUE(project->recoverKeptEdits(found[0]));
      ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 1 && allReady(); }));
      pump();
      EXPECT_TRUE(exists(again.GetPathString().StdString()));
      // A second signal keeps the edits anew, in place of the first copy.
      const Util::FilePath anew = project->keepEditsForRecovery();
      ASSERT_FALSE(anew.IsEmpty());
      const std::vector<TavroApp::KeptEdits> left = Project::findKeptEdits();
      ASSERT_EQ(1u, left.size());
      EXPECT_EQ(anew, left[0].copy);
      EXPECT_FALSE(exists(again.GetPathString().StdString()));
      ASSERT_NO_FATAL_FAILURE(restart());
      ASSERT_TRUE(project->recoverKeptEdits(left[0]));
      ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 1 && allReady(); }));
      pump();
      project->closeProject(false);
      pump();
      EXPECT_FALSE(exists(anew.GetPathString().StdString()));
      EXPECT_FALSE(exists(left[0].note.StdString()));
      pump();
      project->openProject(path);
      ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 1 && allReady(); }));
      pump();
    } else {
      ASSERT_EQ(0, std::remove(again.GetPathString().CStr()));
    }
    EXPECT_FALSE(exists(again.GetPathString().StdString()));
    EXPECT_TRUE(Project::findKeptEdits().empty());
    EXPECT_FALSE(exists(found[0].note.StdString())) << "the note stays";
  }
}

// Edits kept at a signal that add a track: when the user declines them at
// the next start, or opens them and closes the project unsaved, the added
// track's audio goes with them (no state file names it); the saved track's
// stays. While another program has the project open, nothing of its audio
// goes.
TEST_F(ProjectFilesTracksTest, DeclinedOrClosedKeptEditsTakeTheAudioOnlyTheyNamed) {
  const std::string state = root + "/state";
  const TestSupport::ScopedEnv stateHome("XDG_STATE_HOME", state);
  using Project = TavroApp::TavroProject;
  auto restart = [this] { restartProject(); };
  for (const std::string how : {"declined", "opened and closed unsaved", "declined while open elsewhere"}) {
    SCOPED_TRACE(how);
    ASSERT_NO_FATAL_FAILURE(restart());
    project->newProject(checked_value<float>(44100.0f), Util::FolderPath(String(root.c_str())), String("Kept"), false);
    ASSERT_EQ(Project::State::Saved, project->getState());
    importAndWait(sourcesNamed({"saved.wav"}), 1);
    ASSERT_TRUE(project->saveProject());
    const Util::FilePath path = project->getStateFilePath();
    const std::string audio = path.GetFolder().GetPathString().StdString() + "Imported Audio Files/";
    importAndWait(sourcesNamed({"added.wav"}), 2);
    ASSERT_EQ(Project::State::SavedModified, project->getState());
    ASSERT_FALSE(project->keepEditsForRecovery().IsEmpty());
    ASSERT_NO_FATAL_FAILURE(restart());
    ASSERT_TRUE(exists(audio + "added.wav")) << "the kept edits' audio went at the end";
    const std::vector<TavroApp::KeptEdits> found = Project::findKeptEdits();
    ASSERT_EQ(1u, found.size());
    int other = -1;
    if (how == "opened and closed unsaved") {
      ASSERT_TRUE(project->recoverKeptEdits(found[0]));
      ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 2 && allReady(); }));
      pump();
      project->closeProject(false);
      pump();
    } else {
      if (how == "declined while open elsewhere") {
        other = ::open((audio + "../.in-use").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(other, 0);
        ASSERT_EQ(0, ::flock(other, LOCK_EX | LOCK_NB));
      }
      Project::discardKeptEdits(found[0]);
    }
    EXPECT_FALSE(exists(found[0].copy.GetPathString().StdString()));
    EXPECT_TRUE(Project::findKeptEdits().empty());
    EXPECT_TRUE(exists(audio + "saved.wav")) << "the saved track's audio went";
    EXPECT_EQ(other >= 0, exists(audio + "added.wav")) << "the audio only the declined edits named";
    if (other >= 0) ::close(other);
    project->closeProject(false);
    pump();
    ASSERT_TRUE(Project::deleteProjectFolder(path.GetFolder()));
  }
}

// An untitled project opened again from the settings kept at a signal, then
// given more audio by a program that was killed: the next start opens that
// audio too, beside the tracks the settings name, a resampled track's
// original among them.
TEST_F(ProjectFilesTracksTest, AnUntitledProjectsAudioImportedAfterItsSettingsWereKeptOpensAgainToo) {
  const std::string state = root + "/state";
  const TestSupport::ScopedEnv stateHome("XDG_STATE_HOME", state);
  auto restart = [this] { restartProject(); };

  project->newUntitledProject();
  importAndWait(sourcesNamed({"take.wav"}), 1);
  const std::string flac = sources + "/song48.flac";
  ASSERT_NO_FATAL_FAILURE(project_test::writeWav(flac, 2, 48000, 9600, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
  project->importAudio({Util::FilePath(String(flac.c_str()))}, {});
  ASSERT_TRUE(pumpUntil([&] {
    return project->getTrackCount() == 2 && allReady() &&
           project->getTracks()[1]->getFirstSourceFile().GetFileName() == String("song48_44100.wav");
  }));
  pump();
  const Util::FolderPath folder = project->getProjectFolder();
  ASSERT_TRUE(project->keepUntitledForRecovery());
  ASSERT_NO_FATAL_FAILURE(restart());
  // What the killed program imported after the settings were kept.
  const std::string audio = folder.GetPathString().StdString() + "Imported Audio Files/";
  std::ofstream(audio + "late.wav", std::ios::binary) << std::ifstream(sources + "/take.wav", std::ios::binary).rdbuf();

  ASSERT_TRUE(project->recoverUntitledProject(folder));
  ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() >= 3 && allReady(); }));
  pump();
  EXPECT_EQ((std::vector<std::string>{"take.wav", "song48.flac", "late.wav"}), trackFiles());
}

// An interrupted project is found at start and answered later: by then
// another program may have taken it over, or the name may be a link to the
// user's own folder. Neither is opened here nor discarded with its audio.
TEST_F(ProjectFilesTracksTest, AnInterruptedProjectHeldByAnotherProgramOrLinkedIsNeitherOpenedNorDiscarded) {
  const std::string state = root + "/state";
  const TestSupport::ScopedEnv stateHome("XDG_STATE_HOME", state);
  const std::string location = state + "/Tessaly/Untitled Projects/";
  using Project = TavroApp::TavroProject;

  project->newUntitledProject();
  importAndWait(sourcesNamed({"take.wav"}), 1);
  const Util::FolderPath own = project->getProjectFolder();

  auto leave = [&](const std::string& folder) {
    const std::string audio = folder + "/Imported Audio Files";
    EXPECT_EQ(0, std::system(("mkdir -p '" + audio + "'").c_str()));
    std::ofstream(audio + "/old.wav", std::ios::binary) << std::ifstream(sources + "/take.wav", std::ios::binary).rdbuf();
  };
  const std::string held = location + "Untitled Tavro Project 2";
  leave(held);
  const std::string mine = root + "/My Album";
  leave(mine);
  const std::string linked = location + "Untitled Tavro Project 3";
  ASSERT_EQ(0, ::symlink(mine.c_str(), linked.c_str()));
  // Found while free; then another program opens it again and holds it.
  ASSERT_EQ(1u, Project::findInterruptedUntitledProjects().size());
  const int other = ::open((held + "/.in-use").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(other, 0);
  ASSERT_EQ(0, ::flock(other, LOCK_EX | LOCK_NB));

  const struct {
    const char* what;
    std::string folder;
  } cases[] = {{"held by another program", held}, {"a link to the user's folder", linked}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Util::FolderPath folder(String((c.folder + "/").c_str()));
    EXPECT_FALSE(project->recoverUntitledProject(folder));
    pump();
    EXPECT_EQ(own, project->getProjectFolder());
    EXPECT_EQ(std::vector<std::string>{"take.wav"}, trackFiles());
    EXPECT_FALSE(Project::discardInterruptedUntitledProject(folder));
    EXPECT_TRUE(exists(c.folder + "/Imported Audio Files/old.wav"));
  }
  EXPECT_TRUE(exists(mine + "/Imported Audio Files/old.wav"));

  // Once the other program has ended, it goes.
  ::close(other);
  EXPECT_TRUE(Project::discardInterruptedUntitledProject(Util::FolderPath(String((held + "/").c_str()))));
  EXPECT_FALSE(exists(held));
  ::unlink(linked.c_str());
}

}  // namespace

// Audio of every type the import takes, written by other programs in the
// forms they write, reopens as its own tracks: none is held unreadable and
// none is told as other audio.
TEST_F(ProjectFilesTracksTest, AudioOtherProgramsWroteReopensAsItsTracksWithoutANotice) {
  if (std::system("ffmpeg -version >/dev/null 2>&1") != 0 || std::system("sox --version >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "ffmpeg or sox is not installed";
  const struct {
    const char* name;
    const char* command;  // %s: the file to write
  } cases[] = {
      {"cbr.mp3", "ffmpeg -v error -f lavfi -i sine=f=440:d=1.3:r=44100 -ac 2 -b:a 192k '%s'"},
      {"vbr.mp3", "ffmpeg -v error -f lavfi -i sine=f=440:d=1.3:r=44100 -ac 2 -q:a 4 '%s'"},
      {"plain.mp3", "ffmpeg -v error -f lavfi -i sine=f=440:d=1.3:r=44100 -ac 1 -write_xing 0 -id3v2_version 0 '%s'"},
      {"mono48.mp3", "ffmpeg -v error -f lavfi -i sine=f=440:d=0.7:r=48000 -ac 1 '%s'"},
      {"ff.flac", "ffmpeg -v error -f lavfi -i sine=f=440:d=1.1:r=44100 -ac 2 -sample_fmt s32 '%s'"},
      {"sox.flac", "sox -n -r 44100 -c 2 -b 24 '%s' synth 0.9 sine 300"},
      {"sox24.wav", "sox -n -r 44100 -c 2 -b 24 '%s' synth 0.9 sine 300"},
      {"ffext.wav", "ffmpeg -v error -f lavfi -i sine=f=440:d=0.8:r=44100 -ac 2 -c:a pcm_s24le '%s'"},
      {"fffloat.wav", "ffmpeg -v error -f lavfi -i sine=f=440:d=0.8:r=96000 -ac 2 -c:a pcm_f32le '%s'"},
      {"sox.aiff", "sox -n -r 48000 -c 2 -b 16 '%s' synth 0.9 sine 300"},
      {"ff.aif", "ffmpeg -v error -f lavfi -i sine=f=440:d=0.8:r=44100 -ac 2 '%s'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(makeProject());
    const std::string file = sources + "/" + c.name;
    char command[1024];
    std::snprintf(command, sizeof command, c.command, file.c_str());
    ASSERT_EQ(0, std::system(command)) << command;
    ASSERT_NO_FATAL_FAILURE(importAndWait({Util::FilePath(String(file.c_str()))}, 1));
    ASSERT_TRUE(project->saveProject());
    const Util::FilePath path = project->getStateFilePath();
    project->closeProject(false);
    pump();
    std::vector<std::string> told;
    listen(project->trackAudioChanged, [&](const std::vector<TavroApp::ChangedTrackAudio>& tracks) {
      for (const auto& t : tracks)
        for (const String& s : t.differences) told.push_back(s.StdString());
    });
    project->openProject(path);
    ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 1 && allReady(); }))
        << "missing: " << project->getMissingTrackFiles().size() << " "
        << (project->getMissingTrackProblems().empty() ? std::string() : project->getMissingTrackProblems()[0].StdString());
    EXPECT_TRUE(project->getMissingTrackFiles().empty());
    EXPECT_EQ(std::vector<std::string>(), told);
    held.clear();
    project->closeProject(false);
    pump();
    project_test::removeTree(root + "/Mix");
  }
}
