// What the next start finds of a run that ended without closing its project:
// the unsaved edits kept at a signal (offered until answered, said to be
// older than a later save, kept where they can be written) and the
// temporaries of writes a killed run left in the folders it wrote in.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "TsBase/Util/FileFaults.h"
#include "TsBase/Util/SafeFileWrite.h"
#include "app-frame/AppLog.h"
#include "app/project/NoteFile.h"
#include "app/project/WrittenFolders.h"
#include "app/tasks/TavroTask.h"
#include "app/project/tests/ProjectTestSupport.h"
#include "dsp/chain/AutoDSPSet.h"
#include "tests/support/ScopedEnv.h"

namespace {

using project_test::exists;
using Project = TavroApp::TavroProject;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class RecoveryTest : public project_test::Fixture {
 protected:
  void SetUp() override {
    project_test::Fixture::SetUp();
    stateHome = std::make_unique<TestSupport::ScopedEnv>("XDG_STATE_HOME", root + "/state");
  }
  void TearDown() override {
    project_test::Fixture::TearDown();
    stateHome.reset();
  }

  // The program ends and starts again over the same DSP holder, at its
  // defaults.
  void restart() {
    project.reset();
    pump();
    dsp->resetToDefaults();
    ASSERT_NE(2u, ditherType());
    project.reset(new Project(*engine, *dsp, taskMaster, *instantiator, analytics,
                              std::unique_ptr<TavroApp::LegacyProjectHandler>(new TavroApp::LegacyProjectHandler(
                                  dsp.get(), instantiator->GetPluginManager()))));
  }
  void setDither(unsigned value) {
    dsp->getDSPSet()->GetElement(String("Dither"))->SetParamValue(DSP::kUIThread, String("Dithering Type"),
                                                                  DSP::ParamValue(value));
    dsp->getDSPSet()->FlushParamChanges();
  }
  unsigned ditherType() {
    return dsp->getDSPSet()->GetElement(String("Dither"))->GetEnumParamValue(DSP::kUIThread, String("Dithering Type"));
  }
  void waitForOneTrack() {
    ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 1 && allReady(); }));
    pump();
  }
  // A saved project Mix with one track, its dither at 0 in the file and 2
  // in the unsaved edits that a signal kept; the project's file.
  Util::FilePath keptEditsOfASavedProject() {
    makeProject();
    importAndWait(sourcesNamed({"one.wav"}), 1);
    project->selectTrack(0, true);
    pump();
    setDither(0);
    EXPECT_TRUE(project->saveProject());
    setDither(2);
    project->setState(Project::State::SavedModified);
    return project->getStateFilePath();
  }
  std::string keptFolder() const { return root + "/state/Tessaly/Interrupted Projects/"; }

  std::unique_ptr<TestSupport::ScopedEnv> stateHome;
};

// Kept edits not offered at a start (the project opened otherwise), then the
// project saved anew: the next start still has them, but as older than the
// save, for the user to be told so; edits no save followed are not.
TEST_F(RecoveryTest, KeptEditsThatALaterSaveFollowedAreFoundAsOlderThanIt) {
  const Util::FilePath path = keptEditsOfASavedProject();
  const Util::FilePath copy = project->keepEditsForRecovery();
  ASSERT_FALSE(copy.IsEmpty());
  ASSERT_NO_FATAL_FAILURE(restart());
  std::vector<TavroApp::KeptEdits> found = Project::findKeptEdits();
  ASSERT_EQ(1u, found.size());
  EXPECT_FALSE(found[0].savedSince) << "edits no save followed are taken as older";

  project->openProject(path);
  ASSERT_NO_FATAL_FAILURE(waitForOneTrack());
  setDither(1);
  project->setState(Project::State::SavedModified);
  ASSERT_TRUE(project->saveProject());
  const std::string newer = readFile(path.GetPathString().StdString());
  ASSERT_NO_FATAL_FAILURE(restart());
  found = Project::findKeptEdits();
  ASSERT_EQ(1u, found.size());
  EXPECT_EQ(copy, found[0].copy);
  EXPECT_TRUE(found[0].savedSince) << "the edits are offered as the newest state over a later save";
  EXPECT_EQ(newer, readFile(path.GetPathString().StdString()));

  // A note of an earlier version names no stamp: the files' times tell.
  const std::string note = found[0].note.StdString();
  writeFile(note, path.GetPathString().StdString() + "\n" + copy.GetPathString().StdString() + "\n");
  struct timespec times[2] = {{0, UTIME_OMIT}, {1000000, 0}};
  ASSERT_EQ(0, ::utimensat(AT_FDCWD, copy.GetPathString().CStr(), times, 0));
  found = Project::findKeptEdits();
  ASSERT_EQ(1u, found.size());
  EXPECT_TRUE(found[0].savedSince);
  Project::discardKeptEdits(found[0]);
  EXPECT_TRUE(Project::findKeptEdits().empty());
}

// Kept edits are older than the project's file exactly when a save would
// find the file changed since it was read: its bytes, not its time, tell
// (a copy put back is the same; another program's bytes under the old size
// and time are not), and a save by another program while the edits were
// being made counts too. A note an earlier version wrote (size and time
// only) is judged by those.
TEST_F(RecoveryTest, KeptEditsAreOlderThanTheProjectExactlyWhenASaveWouldFindItChanged) {
  const Util::FilePath path = keptEditsOfASavedProject();
  const std::string state = path.GetPathString().StdString();
  const std::string saved = readFile(state);
  struct stat original {};
  ASSERT_EQ(0, ::stat(state.c_str(), &original));
  ASSERT_FALSE(project->keepEditsForRecovery().IsEmpty());
  auto savedSince = [] {
    const std::vector<TavroApp::KeptEdits> found = Project::findKeptEdits();
    EXPECT_EQ(1u, found.size());
    return !found.empty() && found[0].savedSince;
  };
  auto setTime = [&](const struct timespec& when) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, when};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, state.c_str(), times, 0));
  };
  EXPECT_FALSE(savedSince()) << "untouched";

  // The same bytes put back as a copy, an hour older.
  writeFile(state + ".copy", saved);
  ASSERT_EQ(0, std::rename((state + ".copy").c_str(), state.c_str()));
  setTime({original.st_mtim.tv_sec - 3600, 0});
  EXPECT_FALSE(savedSince()) << "a copy of the same bytes is told as a later save";

  // Another program's bytes, of the same size, under the time noted.
  std::string theirs = saved;
  theirs[theirs.find("<State>") + 1] = 's';
  writeFile(state, theirs);
  setTime(original.st_mtim);
  EXPECT_TRUE(savedSince()) << "other bytes under the same size and time are told as no save";

  // An earlier version's note names the size and time alone.
  const std::vector<TavroApp::KeptEdits> found = Project::findKeptEdits();
  ASSERT_EQ(1u, found.size());
  const std::string note = found[0].note.StdString();
  const std::string copy = found[0].copy.GetPathString().StdString();
  const std::string sizeAndTime = std::to_string(original.st_size) + " " + std::to_string(original.st_mtim.tv_sec) +
                                  "." + std::to_string(original.st_mtim.tv_nsec);
  writeFile(note, state + "\n" + copy + "\n" + sizeAndTime + "\n");
  EXPECT_FALSE(savedSince()) << "an earlier note of the same size and time";
  setTime({original.st_mtim.tv_sec - 3600, 0});
  EXPECT_TRUE(savedSince()) << "an earlier note of another time";
  Project::discardKeptEdits(found[0]);

  // Saved by another program while the edits were made here: they are
  // older than that save, though the file is as it was at the signal.
  writeFile(state, saved);
  setTime(original.st_mtim);
  ASSERT_TRUE(Project::findKeptEdits().empty());
  writeFile(state, theirs + "\n");
  ASSERT_FALSE(project->keepEditsForRecovery().IsEmpty());
  ASSERT_NO_FATAL_FAILURE(restart());
  EXPECT_TRUE(savedSince()) << "edits made over a file another program saved are told as newer";
}

// A project whose folder's name holds a line feed: its kept edits are noted
// as any others, found at the next start with both paths whole, and open
// the project with them.
TEST_F(RecoveryTest, EditsOfAProjectWhosePathHoldsALineFeedAreFoundAndOpen) {
  project->newProject(checked_value<float>(44100.0f), Util::FolderPath(String(root.c_str())), String("Mi\nx"), false);
  ASSERT_EQ(Project::State::Saved, project->getState());
  importAndWait(sourcesNamed({"one.wav"}), 1);
  project->selectTrack(0, true);
  pump();
  setDither(0);
  ASSERT_TRUE(project->saveProject());
  setDither(2);
  project->setState(Project::State::SavedModified);
  const Util::FilePath path = project->getStateFilePath();
  ASSERT_NE(std::string::npos, path.GetPathString().StdString().find("/Mi\nx/"));
  const Util::FilePath copy = project->keepEditsForRecovery();
  ASSERT_FALSE(copy.IsEmpty());
  EXPECT_TRUE(exists(copy.GetPathString().StdString()));
  ASSERT_NO_FATAL_FAILURE(restart());
  const std::vector<TavroApp::KeptEdits> found = Project::findKeptEdits();
  ASSERT_EQ(1u, found.size()) << "the edits are not offered";
  EXPECT_EQ(path, found[0].project);
  EXPECT_EQ(copy, found[0].copy);
  EXPECT_FALSE(found[0].savedSince);
  ASSERT_TRUE(project->recoverKeptEdits(found[0]));
  ASSERT_NO_FATAL_FAILURE(waitForOneTrack());
  EXPECT_EQ(2u, ditherType()) << "the kept edits were not opened";
  EXPECT_EQ(path, project->getStateFilePath());
  EXPECT_EQ(Project::State::SavedModified, project->getState());
}

// Edits that neither the project's folder nor the state folder takes at a
// signal are lost: the next start tells so once, naming the project and
// each place tried with why. The record goes where it can: the kept edits'
// folder, else the log folder, else the temporary folder.
TEST_F(RecoveryTest, EditsNoPlaceCouldKeepAreToldAtTheNextStartWithWhereTheyWereTried) {
  TestSupport::ScopedEnv temp("TMPDIR", root + "/tmp");
  ASSERT_EQ(0, ::mkdir((root + "/tmp").c_str(), 0700));
  const Util::FilePath path = keptEditsOfASavedProject();
  const std::string saved = readFile(path.GetPathString().StdString());
  struct Case {
    const char* name;
    std::vector<std::string> refusing;
    std::string recordIn;
  };
  const std::string state = root + "/state/Tessaly/";
  const Case cases[] = {
      {"the state folder refused", {root + "/Mix", state + "Interrupted Projects"}, state + "Logs"},
      {"the log folder refused too", {root + "/Mix", state + "Interrupted Projects", state + "Logs"},
       root + "/tmp/Tessaly Interrupted Projects"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Util::FilePath kept;
    {
      auto refused = [&c](const std::string& file) {
        for (const std::string& folder : c.refusing)
          if (file.compare(0, folder.size(), folder) == 0) return EROFS;
        return 0;
      };
      Util::FileFaults::Scoped files(refused);
      Util::FileFaults::ArmFolders(refused);
      kept = project->keepEditsForRecovery();
      Util::FileFaults::ArmFolders(Util::FileFaults::Answer());
    }
    EXPECT_TRUE(kept.IsEmpty()) << kept.GetPathString().StdString();
    unsigned records = 0;
    TavroApp::NoteFile::sweep(c.recordIn, "lost-", [&records](const std::string&, std::vector<std::string>&) {
      ++records;
      return TavroApp::NoteFile::Verdict::Keep;
    });
    EXPECT_EQ(1u, records) << "no record in " << c.recordIn;
    ASSERT_NO_FATAL_FAILURE(restart());
    const std::vector<Project::LostEdits> lost = Project::takeLostEdits();
    ASSERT_EQ(1u, lost.size());
    const std::string told = Project::describeLostEdits(lost[0]).StdString();
    for (const std::string& part :
         {"The unsaved changes to the project \"" + path.GetPathString().StdString() + "\" could not be kept",
          "\"" + root + "/Mix/Mix (unsaved edits).tvn\" (Read-only file system)",
          " nor in \"" + state + "Interrupted Projects/\"", std::string("The project is as it was last saved.")})
      EXPECT_NE(std::string::npos, told.find(part)) << part << "\nin: " << told;
    EXPECT_TRUE(Project::takeLostEdits().empty()) << "told at every start";
    EXPECT_TRUE(Project::findKeptEdits().empty());
    EXPECT_EQ(saved, readFile(path.GetPathString().StdString()));
    project->openProject(path);
    ASSERT_NO_FATAL_FAILURE(waitForOneTrack());
    setDither(2);
    project->setState(Project::State::SavedModified);
  }
}

// A support file's write killed before its rename leaves its temporary
// (".<name>.SnapshotFile." + 6 characters, "<name>.SnapshotFile.tmp" from an
// earlier version) in the project's support files: it goes at the next start
// (the run noted the folder when it opened the project) and when the project
// is opened again, unless a running writer holds it.
TEST_F(RecoveryTest, SupportFileTemporariesOfAKilledWriteGoUnlessHeld) {
  makeProject();
  importAndWait(sourcesNamed({"a.wav"}), 1);
  ASSERT_TRUE(project->saveProject());
  const Util::FilePath path = project->getStateFilePath();
  const std::string support = root + "/Mix/Imported Audio Files/Support Files/";
  const std::string suffix = ".SnapshotFile";
  auto endsWith = [](const std::string& name, const std::string& tail) {
    return name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
  };
  auto isSupportFile = [&](const std::string& name) { return endsWith(name, suffix); };
  auto isTemporary = [&](const std::string& name) {
    return endsWith(name, ".tmp") || !Util::SafeFileWrite::TemporaryTarget(name).empty();
  };
  // A start sweeping while the support files are written takes nothing of
  // the write: its temporary is held until it has its name.
  unsigned sweeps = 0, swept = 0;
  {
    Util::FileFaults::Scoped during([&](const std::string& file) {
      const std::string name = file.substr(file.rfind('/') + 1);
      if (file.compare(0, support.size(), support) == 0 && isTemporary(name)) {
        ++sweeps;
        swept += Project::removeAbandonedSnapshotTemporaries(Util::FolderPath(String(support.c_str())));
      }
      return 0;
    });
    setDither(1);
    project->setState(Project::State::SavedModified);
    ASSERT_TRUE(project->saveProject());
  }
  EXPECT_GT(sweeps, 0u) << "no support file was written";
  EXPECT_EQ(0u, swept) << "a sweep took the temporary of a running write";
  std::vector<std::string> written;
  unsigned temporaries = 0;
  Util::SafeFileWrite::RemoveUnheldFiles(support, [&](const std::string& name) {
    if (isSupportFile(name)) written.push_back(name);
    temporaries += isTemporary(name);
    return false;
  });
  EXPECT_EQ(2u, written.size()) << "the support files were not written";
  EXPECT_EQ(0u, temporaries);
  // Held by running writers: one of each naming.
  std::vector<int> holders;
  const std::vector<std::string> held = {support + "b0b0b0b0b0b0b0b0.SnapshotFile.tmp",
                                         support + ".b1b1b1b1b1b1b1b1.SnapshotFile.Hq3Zx0"};
  for (const std::string& file : held) {
    writeFile(file, "partial");
    holders.push_back(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_GE(holders.back(), 0);
    ASSERT_EQ(0, ::flock(holders.back(), LOCK_EX | LOCK_NB));
  }
  for (const bool atOpen : {false, true}) {
    SCOPED_TRACE(atOpen ? "the project opened again" : "the next start");
    const std::vector<std::string> left = {
        support + "a1a1a1a1a1a1a1a1.SnapshotFile.tmp", support + ".SnapshotFile.tmp",
        support + ".a2a2a2a2a2a2a2a2.SnapshotFile.k2Lm9P", support + "..SnapshotFile.Wd81sQ"};
    for (const std::string& file : left) writeFile(file, "partial");
    ASSERT_NO_FATAL_FAILURE(restart());
    if (atOpen) {
      project->openProject(path);
      ASSERT_NO_FATAL_FAILURE(waitForOneTrack());
    } else {
      Project::removeAbandonedTemporaries();
    }
    for (const std::string& file : left) EXPECT_FALSE(exists(file)) << file << " stays";
    for (const std::string& file : held) EXPECT_TRUE(exists(file)) << "a temporary a running writer holds was removed: " << file;
    for (const std::string& name : written) EXPECT_TRUE(exists(support + name)) << "the support file " << name << " went";
    if (!atOpen) {
      project->openProject(path);
      ASSERT_NO_FATAL_FAILURE(waitForOneTrack());
    }
  }
  for (const int holder : holders) ::close(holder);
}

// A start that reads the notes while a signal's note is still being written
// (one program ending as another starts) leaves that note alone: it is not
// offered half written, and the next start offers the edits.
TEST_F(RecoveryTest, ANoteStillBeingWrittenIsLeftAloneByAStartThatReadsTheNotes) {
  keptEditsOfASavedProject();
  size_t foundMeanwhile = 0, reads = 0;
  Util::FilePath copy;
  {
    Util::FileFaults::Scoped starting([&](const std::string& path) {
      if (path.find("/Interrupted Projects/edits-") != std::string::npos) {
        ++reads;
        foundMeanwhile += Project::findKeptEdits().size();
      }
      return 0;
    });
    copy = project->keepEditsForRecovery();
  }
  ASSERT_FALSE(copy.IsEmpty());
  ASSERT_EQ(1u, reads) << "the note was not written";
  EXPECT_EQ(0u, foundMeanwhile) << "a note not yet written was offered";
  ASSERT_NO_FATAL_FAILURE(restart());
  const std::vector<TavroApp::KeptEdits> found = Project::findKeptEdits();
  ASSERT_EQ(1u, found.size()) << "the note went while it was written";
  EXPECT_EQ(copy, found[0].copy);
}

// A start while the disk of a project with kept edits is not there (its
// folder gone) offers nothing and keeps the note: with the folder back they
// are offered again. The same for edits kept in the state folder while the
// project's folder is away.
TEST_F(RecoveryTest, KeptEditsOfAProjectWhoseDiskIsAwayAreOfferedOnceItIsBack) {
  const Util::FilePath path = keptEditsOfASavedProject();
  const std::string folder = root + "/Mix";
  for (const bool inStateFolder : {false, true}) {
    SCOPED_TRACE(inStateFolder ? "kept in the state folder" : "kept beside the project");
    Util::FilePath copy;
    {
      std::unique_ptr<Util::FileFaults::Scoped> readOnly;
      if (inStateFolder) readOnly = std::make_unique<Util::FileFaults::Scoped>(folder, EROFS);
      copy = project->keepEditsForRecovery();
    }
    ASSERT_FALSE(copy.IsEmpty());
    EXPECT_EQ(inStateFolder, copy.GetPathString().StartsWith(String(keptFolder().c_str())));
    ASSERT_NO_FATAL_FAILURE(restart());
    ASSERT_EQ(0, std::rename(folder.c_str(), (folder + ".away").c_str()));
    EXPECT_TRUE(Project::findKeptEdits().empty()) << "edits of a folder that is not there are offered";
    EXPECT_TRUE(Project::findKeptEdits().empty());
    ASSERT_EQ(0, std::rename((folder + ".away").c_str(), folder.c_str()));
    const std::vector<TavroApp::KeptEdits> found = Project::findKeptEdits();
    ASSERT_EQ(1u, found.size()) << "the note went while the disk was away";
    EXPECT_EQ(copy, found[0].copy);
    ASSERT_TRUE(project->recoverKeptEdits(found[0]));
    ASSERT_NO_FATAL_FAILURE(waitForOneTrack());
    EXPECT_EQ(2u, ditherType());
    EXPECT_EQ(path, project->getStateFilePath());
    EXPECT_EQ(Project::State::SavedModified, project->getState());
  }
}

// At a signal, edits of a project whose folder cannot be written (a
// read-only or full disk, or one unplugged), or that another program holds
// (opened here to look at), are kept in the program's own state folder; the note names
// them there, they open with the project, and they go when declined. The
// project's file is never written.
TEST_F(RecoveryTest, EditsThatCannotBeKeptBesideTheProjectAreKeptInTheStateFolder) {
  const Util::FilePath path = keptEditsOfASavedProject();
  const std::string saved = readFile(path.GetPathString().StdString());
  const std::string folder = root + "/Mix";
  for (const std::string how : {"read-only disk", "full disk", "held by another program", "unplugged disk"}) {
    SCOPED_TRACE(how);
    int other = -1;
    Util::FilePath copy;
    {
      std::unique_ptr<Util::FileFaults::Scoped> fault;
      if (how == "unplugged disk") {
        // The project's file is not there as the edits are kept, so the
        // note holds no stamp of it.
        ASSERT_EQ(0, std::rename(folder.c_str(), (folder + ".away").c_str()));
        copy = project->keepEditsForRecovery();
        ASSERT_EQ(0, std::rename((folder + ".away").c_str(), folder.c_str()));
      } else if (how == "held by another program") {
        project->closeProject(false);
        pump();
        other = ::open((folder + "/.in-use").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(other, 0);
        ASSERT_EQ(0, ::flock(other, LOCK_EX | LOCK_NB));
        project->openProject(path);
        ASSERT_NO_FATAL_FAILURE(waitForOneTrack());
        ASSERT_TRUE(project->isHeldElsewhere());
        setDither(2);
        project->setState(Project::State::SavedModified);
      } else {
        fault = std::make_unique<Util::FileFaults::Scoped>(folder, how == "full disk" ? ENOSPC : EROFS);
      }
      if (how != "unplugged disk") copy = project->keepEditsForRecovery();
    }
    ASSERT_FALSE(copy.IsEmpty()) << "the edits are not kept";
    EXPECT_EQ(keptFolder() + "Mix (unsaved edits).tvn", copy.GetPathString().StdString());
    EXPECT_EQ(saved, readFile(path.GetPathString().StdString()));
    ASSERT_NO_FATAL_FAILURE(restart());
    if (other >= 0) ::close(other);
    std::vector<TavroApp::KeptEdits> found = Project::findKeptEdits();
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ(path, found[0].project);
    EXPECT_EQ(copy, found[0].copy);
    EXPECT_FALSE(found[0].savedSince) << "edits no save followed are told as older than a save";
    ASSERT_TRUE(project->recoverKeptEdits(found[0]));
    ASSERT_NO_FATAL_FAILURE(waitForOneTrack());
    EXPECT_EQ(2u, ditherType()) << "the kept edits were not opened";
    EXPECT_EQ(path, project->getStateFilePath());
    // Declined at a later start, they go from the state folder; the
    // project's audio stays.
    ASSERT_NO_FATAL_FAILURE(restart());
    found = Project::findKeptEdits();
    ASSERT_EQ(1u, found.size());
    Project::discardKeptEdits(found[0]);
    EXPECT_FALSE(exists(copy.GetPathString().StdString()));
    EXPECT_TRUE(Project::findKeptEdits().empty());
    EXPECT_TRUE(exists(folder + "/Imported Audio Files/one.wav"));
    EXPECT_EQ(saved, readFile(path.GetPathString().StdString()));
    project->openProject(path);
    ASSERT_NO_FATAL_FAILURE(waitForOneTrack());
    setDither(2);
    project->setState(Project::State::SavedModified);
  }
}

// An untitled project's folder holds its settings only once a state file
// was written there (at a signal): a killed program's empty file is told as
// no settings.
TEST_F(RecoveryTest, AnUntitledFolderHoldsItsSettingsOnlyOnceTheyWereKept) {
  project->newUntitledProject();
  importAndWait(sourcesNamed({"take.wav"}), 1);
  const Util::FolderPath folder = project->getProjectFolder();
  EXPECT_FALSE(Project::hasKeptSettings(folder)) << "the empty state file of a running session counts as settings";
  ASSERT_TRUE(project->keepUntitledForRecovery());
  EXPECT_TRUE(Project::hasKeptSettings(folder));
}

// The temporaries a killed run's writes left (a save's state file killed at
// its rename, an export's hidden part file, a copy's partial file) go at the
// next start, wherever the run wrote, without its project being opened:
// never one that a running program still holds, nor any in a folder noted
// by a run that still runs. A folder not there now is swept once it is back.
TEST_F(RecoveryTest, TemporariesOfAKilledRunsWritesGoAtTheNextStartUnlessHeld) {
  makeProject();
  importAndWait(sourcesNamed({"a.wav"}), 1);
  ASSERT_TRUE(project->saveProject());
  std::shared_ptr<Tasks::TavroTask> started;
  listen(project->exportTaskStarted, [&](const std::shared_ptr<Tasks::TavroTask>& task) { started = task; });
  project->selectTrack(0, true);
  pump();
  const std::string out = root + "/out";
  ASSERT_EQ(0, ::mkdir(out.c_str(), 0755));
  AudioEngine::TavroExportState state;
  state.exportAllTracks = true;
  state.savePath = Util::FolderPath(String((out + "/").c_str()));
  state.sampleRate = 44100.0f;
  state.bitDepth = 16;
  ASSERT_TRUE(project->ExportAudio(state, false, AudioEngine::TavroFileTagState()));
  ASSERT_TRUE(started);
  ASSERT_TRUE(pumpUntil([&] { return started->getState() == Tasks::State::Finished; }, 60000));
  started.reset();
  pump();

  // What the writes would have left had the run been killed in them, and one
  // that another running program writes.
  const std::string mix = root + "/Mix";
  const std::vector<std::string> left = {mix + "/.Mix.tvn.Ab12Cd", out + "/.a.wav.0123abcd.part",
                                         out + "/.tavro-partial-Qw34Er"};
  const std::string held = mix + "/.Mix.tvn.Zx98Yw";
  for (const std::string& file : left) writeFile(file, "partial");
  writeFile(held, "partial");
  const int holder = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(0, ::flock(holder, LOCK_EX | LOCK_NB));
  // A folder another run that still runs noted: its temporary stays.
  const std::string running = root + "/running";
  ASSERT_EQ(0, ::mkdir(running.c_str(), 0755));
  const std::string runningTemp = running + "/.R.tvn.Ab12Cd";
  writeFile(runningTemp, "partial");
  auto otherRun = std::make_unique<TavroApp::WrittenFolders>(root + "/state/Tessaly/Written Folders");
  ASSERT_TRUE(otherRun->note(Util::FolderPath(String((running + "/").c_str()))));

  // While the run that wrote runs, nothing of it goes.
  Project::removeAbandonedTemporaries();
  for (const std::string& file : left) EXPECT_TRUE(exists(file)) << file;

  ASSERT_NO_FATAL_FAILURE(restart());
  EXPECT_GE(Project::removeAbandonedTemporaries(), unsigned(left.size()));
  for (const std::string& file : left) EXPECT_FALSE(exists(file)) << file << " stays";
  EXPECT_TRUE(exists(held)) << "a temporary a running program writes was removed";
  EXPECT_TRUE(exists(runningTemp)) << "a running run's folder was swept";
  ::close(holder);
  otherRun.reset();

  // The noted folders went with the sweep; the held temporary is the
  // running program's own to remove. A folder that is not there (its disk
  // away) stays noted.
  writeFile(held, "partial");
  ASSERT_EQ(0, std::rename(running.c_str(), (running + ".away").c_str()));
  Project::removeAbandonedTemporaries();
  EXPECT_TRUE(exists(held)) << "a swept note was swept again";
  ASSERT_EQ(0, std::rename((running + ".away").c_str(), running.c_str()));
  Project::removeAbandonedTemporaries();
  EXPECT_FALSE(exists(runningTemp)) << "a folder that was away is never swept";
}

}  // namespace
