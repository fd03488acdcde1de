/*
 * Checks how a project handles its own files: the names it takes, the folders it makes and
 * deletes, and what a save, a save under another name, a close or an open leaves on disk, above
 * all when a step fails. The first group calls static helpers on bare scratch folders and needs no
 * project. The second group drives a real project whose engine front, DSP holder and track opening
 * are replaced by recorders, so a test reads back what a load handed over without playing
 * anything. The fixture points the state and temporary folders into the scratch folder and logs
 * the project's signals in order of arrival; many tests clear that log just before the step they
 * look at.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "TsBase/Util/FileFaults.h"
#include "TsBase/Util/SystemInfo.h"
#include "TsBase/Util/tests/ScratchFolder.h"
#include "app-frame/Analytics.h"
#include "app/clips/SessionFolder.h"
#include "app-frame/TaskMaster.h"
#include "app/engine/AudioEngine.h"
#include "app/engine/TavroDSP.h"
#include "app/project/TavroProject.h"
#include "app/project/TavroStateFile.h"
#include "app/project/legacy/LegacyProjectHandler.h"
#include "app/project/tests/ProjectTestSupport.h"
#include "app/project/tests/StateFileTestSupport.h"
#include "Vodove/Hosting/ElementHostImpl.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/TavroPluginInstantiator.h"
#include "tests/support/ScopedEnv.h"

namespace {

using TavroApp::TavroProject;
using State = TavroProject::State;
using ScratchTest::ScratchFolder;
using ProjectTest::filesIn;
using project_test::RecordingDispatcher;

Util::FolderPath folderOf(const std::string& path) { return Util::FolderPath(String(path)); }
Util::FilePath fileOf(const std::string& path) { return Util::FilePath(String(path)); }

bool isFolder(const std::string& p) { return ScratchFolder::IsFolder(p); }
// Gives the permission bits with the set-id and sticky bits, without the file type. A path that
// cannot be read gives 0, so a missing folder fails a comparison with 0700 instead of passing
// unseen.
mode_t modeOf(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// ---------------------------------------------------------------------------
// Folder and path helpers

TEST(ProjectFolders, UniqueFolderNamesCountUpFromTheOriginalName) {
  // The folders in present are made first, then the path for name is made unique and must come out
  // as expected.
  struct Case {
    const char* name;
    std::vector<const char*> present;
    const char* expected;
  };
  // The first free number is taken, not the one after the highest: with Mix and Mix-2 there, the
  // answer is Mix-1. A name that is free stays without a number.
  const Case cases[] = {
      {"Mix", {}, "Mix"},
      {"Mix", {"Mix"}, "Mix-1"},
      {"Mix", {"Mix", "Mix-1"}, "Mix-2"},
      {"Mix", {"Mix", "Mix-2"}, "Mix-1"},
      // A dot in the name belongs to the name.
      {"Album v1.2", {"Album v1.2"}, "Album v1.2-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // Each case gets a scratch folder of its own, or the folders of the case before would count as
    // taken names.
    ScratchFolder scratch;
    for (const char* p : c.present) scratch.MakeFolder(p);
    // A plain file in the way counts as taken too.
    Util::FolderPath folder = folderOf(scratch(c.name));
    // The path is changed in place, so the same variable goes in as the wish and comes out as the
    // answer.
    TavroProject::makeUniqueFolderPath(folder);
    EXPECT_EQ(folderOf(scratch(c.expected)), folder);
  }
  ScratchFolder scratch;
  scratch.Put("Mix", "a file");
  Util::FolderPath folder = folderOf(scratch("Mix"));
  TavroProject::makeUniqueFolderPath(folder);
  EXPECT_EQ(folderOf(scratch("Mix-1")), folder);
}

TEST(ProjectFolders, ANewProjectFolderHasItsLayoutAndNeverReusesAName) {
  ScratchFolder scratch;
  const Util::FolderPath location = folderOf(scratch.Root());
  const char* expected[] = {"Mix", "Mix-1", "Mix-2"};
  for (const char* name : expected) {
    SCOPED_TRACE(name);
    // The answer is the name really taken, which may differ from the one asked for. The state file
    // has to be made with that answer: the second round asks for Mix, gets Mix-1, and the file is
    // then Mix-1/Mix-1.tvn.
    const checked_value<String> made = TavroProject::createProjectFolder(location, String("Mix"));
    ASSERT_TRUE(made.valid());
    EXPECT_EQ(String(name), made.get());
    EXPECT_TRUE(isFolder(scratch(std::string(name) + "/Imported Audio Files/Support Files")));
    EXPECT_TRUE(isFolder(scratch(std::string(name) + "/Exported Audio Files")));
    const Util::FilePath state = TavroProject::makeStateFilePath(location, made.get());
    EXPECT_EQ(fileOf(scratch(std::string(name) + "/" + name + ".tvn")), state);
    EXPECT_TRUE(ScratchFolder::Exists(scratch(std::string(name) + "/" + name + ".tvn")));
    // A second call finds the file there and answers the empty path.
    EXPECT_TRUE(TavroProject::makeStateFilePath(location, made.get()).IsEmpty());
  }
}

TEST(ProjectFolders, UniqueFileNamesKeepTheExtension) {
  struct Case {
    const char* file;
    std::vector<const char*> present;
    const char* expected;
  };
  // For a file the number goes before the extension, so Mix.tvn becomes Mix-1.tvn and still opens
  // as a project. A name without an extension gets it at the end, as a folder does.
  const Case cases[] = {
      {"Mix.tvn", {}, "Mix.tvn"},
      {"Mix.tvn", {"Mix.tvn"}, "Mix-1.tvn"},
      {"Mix.tvn", {"Mix.tvn", "Mix-1.tvn"}, "Mix-2.tvn"},
      {"Notes", {"Notes"}, "Notes-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    ScratchFolder scratch;
    for (const char* p : c.present) scratch.Put(p, "x");
    Util::FilePath path = fileOf(scratch(c.file));
    TavroProject::makeUniqueFilePath(path);
    EXPECT_EQ(fileOf(scratch(c.expected)), path);
  }
}

// The answer tells whether the whole folder went. Project P holds just what the layout knows, a
// file in every one of its folders, and goes completely.
TEST(ProjectFolders, DeletingAProjectFolderRemovesItsLayoutButNoForeignFolder) {
  ScratchFolder scratch;
  const Util::FolderPath location = folderOf(scratch.Root());
  const String name = TavroProject::createProjectFolder(location, String("P")).get();
  scratch.Put("P/P.tvn", "<State/>");
  scratch.Put("P/Imported Audio Files/a.wav", "RIFF");
  scratch.Put("P/Imported Audio Files/Support Files/s.snap", "s");
  scratch.Put("P/Exported Audio Files/e.wav", "RIFF");
  EXPECT_TRUE(TavroProject::deleteProjectFolder(location.GetSubFolder(name)));
  EXPECT_FALSE(ScratchFolder::Exists(scratch("P")));

  TavroProject::createProjectFolder(location, String("Q"));
  scratch.Put("Q/Q.tvn", "<State/>");
  // A folder that the layout does not know makes the deletion answer false, and what lies in it
  // must survive. The test asks nothing about the rest of Q.
  scratch.MakeFolder("Q/Mine");
  scratch.Put("Q/Mine/keep.txt", "keep");
  EXPECT_FALSE(TavroProject::deleteProjectFolder(folderOf(scratch("Q"))));
  EXPECT_EQ("keep", ScratchFolder::Slurp(scratch("Q/Mine/keep.txt")));
  // The empty path is refused with false; a caller whose project has no folder gets an answer and
  // no deletion.
  EXPECT_FALSE(TavroProject::deleteProjectFolder(Util::FolderPath()));
}

// A link anywhere in a project folder goes itself: the files it points to,
// outside the folder, stay, and the folder still goes.
TEST(ProjectFolders, DeletingAProjectFolderRemovesLinksAndNeverWhatTheyPointTo) {
  struct Case {
    const char* what;
    const char* link;    // inside the project folder P
    const char* target;  // inside the user's folder "mine"
  };
  // The links stand at each level: in place of a layout folder, of a file inside one, beside the
  // state file, and of the project folder itself, which the empty link name stands for. A deletion
  // that walked through any of them would empty the folder mine.
  const Case cases[] = {
      {"the imported audio folder", "Imported Audio Files", "mine"},
      {"the support files folder", "Imported Audio Files/Support Files", "mine"},
      {"the exported audio folder", "Exported Audio Files", "mine"},
      {"an imported file", "Imported Audio Files/a.wav", "mine/a.wav"},
      {"a file beside the state file", "notes.txt", "mine/a.wav"},
      {"a folder beside the state file", "Other", "mine"},
      {"the project folder itself", "", "mine"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder scratch;
    scratch.MakeFolder("mine");
    scratch.MakeFolder("mine/Support Files");
    scratch.Put("mine/a.wav", "RIFF mine");
    scratch.Put("mine/Support Files/s.snap", "snap");
    const std::string project = scratch("P");
    if (*c.link) {
      const Util::FolderPath location = folderOf(scratch.Root());
      TavroProject::createProjectFolder(location, String("P"));
      scratch.Put("P/P.tvn", "<State/>");
      const std::string link = project + "/" + c.link;
      // createProjectFolder has already made the layout folders, and symlink fails on a name that
      // exists, so the place is cleared first. The quotes are needed for the spaces in the folder
      // names; where nothing is there yet, rm with -f still answers 0.
      ASSERT_EQ(0, std::system(("rm -rf '" + link + "'").c_str()));
      ASSERT_EQ(0, ::symlink(scratch(c.target).c_str(), link.c_str()));
    } else {
      // Here no project is made at all: P is itself the link, and deleting it must take the link
      // and leave mine with its files.
      ASSERT_EQ(0, ::symlink(scratch(c.target).c_str(), project.c_str()));
    }
    EXPECT_TRUE(TavroProject::deleteProjectFolder(folderOf(project + "/")));
    struct stat st {};
    // lstat looks at the link itself. With stat, a link left behind whose target had gone would
    // look like a folder that was removed.
    EXPECT_NE(0, ::lstat(project.c_str(), &st)) << "the project folder stays";
    EXPECT_EQ("RIFF mine", ScratchFolder::Slurp(scratch("mine/a.wav")));
    EXPECT_EQ("snap", ScratchFolder::Slurp(scratch("mine/Support Files/s.snap")));
  }
}

// What a killed program left in the temporary folder goes at the next
// start: its session folders, its clips' and its saves' temporaries. What
// a running program holds, and what carries no owner, stays.
TEST(ProjectFolders, TheTemporariesOfAnEndedProgramAreRemovedAtStart) {
  ScratchFolder scratch;
  const TestSupport::ScopedEnv temp("TMPDIR", scratch.Root());
  const TestSupport::ScopedEnv state("XDG_STATE_HOME", scratch("state"));
  // A child that ends at once supplies a process number that belonged to a real program. waitpid
  // must collect it before the number is used, since an ended child that nobody has waited for
  // still counts as an existing process. _exit keeps the child from running the exit handlers and
  // flushing the buffers it shares with the test program.
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ASSERT_GT(ended, 0);
  ASSERT_EQ(ended, ::waitpid(ended, nullptr, 0));
  const std::string gone = std::to_string(ended), running = std::to_string(::getpid());

  const Util::FolderPath mine = Model::SessionFolder::createUniqueFolder(String("mine"));
  ASSERT_FALSE(mine.IsEmpty());
  ASSERT_TRUE(Model::SessionFolder(mine).create());
  // The Owner file is what ties a session folder to a program: the process number and a line feed.
  // The folder killed.tssession below gets the same file with the ended child's number, and
  // unowned.tssession gets none.
  EXPECT_EQ(running + "\n", ScratchFolder::Slurp(mine.GetFilePath(String("Owner")).GetPathString().StdString()));
  scratch.MakeFolder("killed.tssession");
  scratch.MakeFolder("killed.tssession/Data");
  scratch.MakeFolder("unowned.tssession");
  scratch.Put("killed.tssession/Owner", gone + "\n");
  scratch.Put("killed.tssession/SessionState", "state");
  scratch.Put("killed.tssession/Data/clip.dat", "data");
  scratch.Put("unowned.tssession/SessionState", "state");
  // The last number before .tmp is the process number, with either one or two numbers in front of
  // it. Both shapes go for the ended program, while the same shape with the running program's
  // number stays.
  scratch.Put("TsVodove.3.77." + gone + ".tmp", "left");
  scratch.Put("TsVodove.77." + gone + ".tmp", "left");
  scratch.Put("TsVodove.3.77." + running + ".tmp", "in use");
  scratch.Put("TsVodove.notes.txt", "the user's");
  // A killed save's temporary of a state file, just written (no running
  // save holds it); one of a save under way now, which holds it locked.
  const std::string leftState = scratch.Put(".Mix.tvn.a1B2c3", "<State>");
  const std::string savingState = scratch.Put(".Mix.tvn.d4E5f6", "<State>");
  // The lock belongs to this open of the file, so it conflicts with a lock tried through another
  // open even within the same process. That lets one program play both the save under way and the
  // clean-up. It lasts until the descriptor is closed, which must come after the checks.
  const int saving = ::open(savingState.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(saving, 0);
  ASSERT_EQ(0, ::flock(saving, LOCK_EX));
  // The locked file is made an hour old while the leftover one is fresh. A clean-up that went by
  // age would then do the reverse of what is expected, so the result has to come from the lock.
  const struct timeval old[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
  ASSERT_EQ(0, ::utimes(savingState.c_str(), old));
  // A hidden file that is just as old but not named like a state file's temporary: neither the
  // leading dot nor the age may be enough to have it removed.
  scratch.Put(".hidden.txt", "the user's");
  ASSERT_EQ(0, ::utimes(scratch(".hidden.txt").c_str(), old));

  TavroProject::removeAbandonedTemporaries();
  EXPECT_FALSE(ScratchFolder::Exists(scratch("killed.tssession")));
  EXPECT_FALSE(ScratchFolder::Exists(scratch("TsVodove.3.77." + gone + ".tmp")));
  EXPECT_FALSE(ScratchFolder::Exists(scratch("TsVodove.77." + gone + ".tmp")));
  EXPECT_TRUE(isFolder(mine.GetPathString().StdString()));
  EXPECT_TRUE(ScratchFolder::Exists(scratch("unowned.tssession/SessionState")));
  EXPECT_TRUE(ScratchFolder::Exists(scratch("TsVodove.3.77." + running + ".tmp")));
  EXPECT_TRUE(ScratchFolder::Exists(scratch("TsVodove.notes.txt")));
  EXPECT_FALSE(ScratchFolder::Exists(leftState));
  EXPECT_TRUE(ScratchFolder::Exists(savingState)) << "the temporary of a save under way went";
  EXPECT_TRUE(ScratchFolder::Exists(scratch(".hidden.txt")));
  ::close(saving);
  EXPECT_TRUE(Model::SessionFolder(mine).remove());
}

TEST(ProjectFolders, SupportFilesAreCopiedOverTheOnesThere) {
  ScratchFolder scratch;
  const Util::FolderPath location = folderOf(scratch.Root());
  TavroProject::createProjectFolder(location, String("A"));
  TavroProject::createProjectFolder(location, String("B"));
  // The file one is in both projects with different bytes, so the check shows that the source
  // wins; two is in the source alone and has to be added.
  scratch.Put("A/Imported Audio Files/Support Files/one", "new one");
  scratch.Put("A/Imported Audio Files/Support Files/two", "two");
  scratch.Put("B/Imported Audio Files/Support Files/one", "old one");
  TavroProject::copySupportFiles(folderOf(scratch("A")), folderOf(scratch("B")));
  EXPECT_EQ("new one", ScratchFolder::Slurp(scratch("B/Imported Audio Files/Support Files/one")));
  EXPECT_EQ("two", ScratchFolder::Slurp(scratch("B/Imported Audio Files/Support Files/two")));
  // Onto itself, nothing is lost.
  TavroProject::copySupportFiles(folderOf(scratch("A")), folderOf(scratch("A")));
  EXPECT_EQ("new one", ScratchFolder::Slurp(scratch("A/Imported Audio Files/Support Files/one")));
}

// ---------------------------------------------------------------------------
// A project over stand-ins for the engine front and the DSP holder

class FakeFront : public AudioEngine::AudioEngine {
 public:
  explicit FakeFront(Tasks::TaskMaster* master)
      : AudioEngine::AudioEngine(nullptr, nullptr, master, DSP::kChannelConfigStereo, [] {}) {}
  // Rate starts without a value and is changed through setSampleRate or by a test directly. After
  // an open it therefore shows exactly what the project handed to the engine, or that it handed
  // over nothing.
  checked_value<float> getSampleRate() override { return rate; }
  void setSampleRate(checked_value<float> value) override { rate = value; }
  // With no current track, code in the project that asks for one has to take its path for none; no
  // clip controller is needed behind this front.
  Controller::TavroClipController* getCurrentTrack() override { return nullptr; }
  void stop() override { ++stops; }
  // Plays stereo, as the real front on the null device does.
  unsigned getChannelCount() override { return 2; }

  checked_value<float> rate;
  int stops = 0;
};

class RecordingDSP : public TavroApp::TavroDSP {
 public:
  RecordingDSP() : TavroApp::TavroDSP(String(), DSP::kChannelConfigStereo, nullptr, nullptr, 44100.0f) {}
  // The call is recorded before it is answered, so a refused state is in the list too. Each call
  // adds one entry to both lists, which is why the same index in applied and appliedOrders belongs
  // to the same call.
  bool setDSPState(const std::vector<uint8_t>& state, const std::vector<uint8_t>& order) override {
    applied.push_back(state);
    appliedOrders.push_back(order);
    return !refuse;
  }
  void resetToDefaults() override { ++resets; }
  void savePersistentParams() override { ++persistentSaves; }
  void loadPersistentParams() override {}

  std::vector<std::vector<uint8_t>> applied;
  std::vector<std::vector<uint8_t>> appliedOrders;
  int resets = 0;
  int persistentSaves = 0;
  // Set to true, this makes every later setDSPState answer false, which the project must treat as
  // a file that does not open.
  bool refuse = false;
};

// Records what a load hands to the opening of tracks instead of opening them.
class TestProject : public TavroProject {
 public:
  using TavroProject::TavroProject;
  void openAudio(const std::vector<Util::FilePath>& files, const std::vector<ClipInfo>& clipInfos,
                 bool loading) override {
    // The last call's arguments are what is kept, and openCalls tells whether there was one. A
    // test should check the count first, as the lists are just as empty when no call came.
    openedFiles = files;
    openedInfos = clipInfos;
    openedLoading = loading;
    ++openCalls;
  }
  std::vector<Util::FilePath> openedFiles;
  std::vector<ClipInfo> openedInfos;
  bool openedLoading = false;
  int openCalls = 0;
};

class ProjectFilesTest : public ::testing::Test {
 protected:
  // Members are built in the order they are declared below, not in the order of this list: the
  // task master and the DSP holder come before the front and the instantiator that take pointers
  // to them. Moving a declaration can hand out a pointer to something not yet built.
  ProjectFilesTest()
      : front(&master),
        instantiator(dsp.getDSPSet().get(), dsp.getElementHost().get(), nullptr, &master),
        dispatcher(std::make_shared<RecordingDispatcher>()),
        analytics(std::make_shared<Analytics::AnalyticsManager>(dispatcher)) {
    scratch.MakeFolder("tmp");
    // Both folders are redirected before the project is made, so that nothing it looks up from its
    // constructor on lands in the real temporary or state folder of whoever runs the tests.
    scratch.SetEnv("TMPDIR", scratch("tmp").c_str());
    // Untitled projects live in the user's state folder.
    for (const char* folder : {"state", "state/Tessaly", "state/Tessaly/Untitled Projects"}) scratch.MakeFolder(folder);
    scratch.SetEnv("XDG_STATE_HOME", scratch("state").c_str());
    // Reporting is switched on for the events to reach the recording dispatcher, which the track
    // count test reads.
    analytics->SetEnabled(true);
    project.reset(new TestProject(front, dsp, master, instantiator, analytics,
                                  std::make_unique<TavroApp::LegacyProjectHandler>(&dsp, nullptr)));
    // The state is logged as its number; State::Saved appears as "state 3" in the lists the tests
    // expect. A new value put before it in the enumeration changes those texts.
    project->stateChanged.connect([this](unsigned s) { signals.push_back("state " + std::to_string(s)); });
    project->saveFailed.connect([this] { signals.push_back("saveFailed"); });
    project->openFailed.connect([this](const Util::FilePath&) { signals.push_back("openFailed"); });
    project->projectReady.connect([this] { signals.push_back("ready"); });
    project->projectFileChanged.connect([this](const Util::FilePath&) { signals.push_back("fileChanged"); });
    project->projectClosing.connect([this] { signals.push_back("closing"); });
    project->projectOpening.connect([this] { signals.push_back("opening"); });
    project->projectOpened.connect([this] { signals.push_back("opened"); });
  }
  // The log is declared after the project and would be destroyed before it, while the handlers
  // still point at it. Ending the project here means that a signal sent on its way out finds the
  // log, the front and the DSP holder alive.
  ~ProjectFilesTest() override { project.reset(); }

  std::string untitledPath(const std::string& name) const { return scratch("state/Tessaly/Untitled Projects/" + name); }
  // A named project Mix in the scratch folder.
  void newNamed(const char* name, checked_value<float> rate = checked_value<float>()) {
    // If the name is taken, the project goes to the next free one. Tests that call this in a loop
    // with one name get Safe, then Safe-1, and so read the paths back from the project instead of
    // composing them.
    project->newProject(rate, folderOf(scratch.Root()), String(name), false);
  }
  // A track that carries nothing but the path of its original file, which is enough for a test to
  // mark it removed and see what becomes of that file.
  std::shared_ptr<Controller::TavroClipController> trackWithOriginal(const std::string& path) {
    Controller::TavroClipController::TavroClipInfo info;
    info.originalFilePath = fileOf(path);
    return std::make_shared<Controller::TavroClipController>(info);
  }

  // Declared first and so destroyed last: the folder outlives the project and everything else that
  // may still have files in it.
  ScratchFolder scratch;
  Tasks::TaskMaster master;
  RecordingDSP dsp;
  FakeFront front;
  TavroPluginInstantiator instantiator;
  std::shared_ptr<RecordingDispatcher> dispatcher;
  std::shared_ptr<Analytics::AnalyticsManager> analytics;
  std::unique_ptr<TestProject> project;
  std::vector<std::string> signals;
};

TEST_F(ProjectFilesTest, ANamedProjectIsSavedWithItsOwnRateAndState) {
  newNamed("Mix", checked_value<float>(96000.0f));
  EXPECT_EQ(State::Saved, project->getState());
  EXPECT_EQ(fileOf(scratch("Mix/Mix.tvn")), project->getStateFilePath());
  EXPECT_EQ(String("Mix"), project->getProjectName());
  // The file holds the new project's rate, not what the engine had before.
  TavroApp::TavroStateFile check;
  ASSERT_TRUE(check.read(fileOf(scratch("Mix/Mix.tvn"))));
  EXPECT_EQ(checked_value<float>(96000.0f), check.getSamplingRate());
  EXPECT_EQ(1, dsp.resets);
  // The list is compared whole, from the fixture's start on, so an extra, a missing or a reordered
  // signal fails here. The file is announced before the project is said to be ready.
  EXPECT_EQ((std::vector<std::string>{"closing", "state 3", "state 3", "fileChanged", "ready"}), signals);

  // The next projects of that name go beside it.
  newNamed("Mix");
  EXPECT_EQ(fileOf(scratch("Mix-1/Mix-1.tvn")), project->getStateFilePath());
  newNamed("Mix");
  EXPECT_EQ(fileOf(scratch("Mix-2/Mix-2.tvn")), project->getStateFilePath());
  EXPECT_TRUE(isFolder(scratch("Mix-2/Imported Audio Files/Support Files")));
  EXPECT_TRUE(isFolder(scratch("Mix-2/Exported Audio Files")));
}

TEST_F(ProjectFilesTest, UntitledProjectsArePrivateAndTakeTheNextFreeName) {
  project->newUntitledProject();
  EXPECT_EQ(State::Untitled, project->getState());
  EXPECT_EQ(fileOf(untitledPath("Untitled Tavro Project/Untitled Tavro Project.tvn")), project->getStateFilePath());
  // Only the owner may enter the folder; other users of the machine cannot see the audio of a
  // project that was never given a place.
  EXPECT_EQ(0700u, modeOf(untitledPath("Untitled Tavro Project")));
  // An untitled project is not written until it is saved.
  EXPECT_EQ("", ScratchFolder::Slurp(untitledPath("Untitled Tavro Project/Untitled Tavro Project.tvn")));

  // The current folder still stands when the next name is chosen, and goes after.
  project->newUntitledProject();
  EXPECT_EQ(fileOf(untitledPath("Untitled Tavro Project 2/Untitled Tavro Project 2.tvn")), project->getStateFilePath());
  EXPECT_FALSE(ScratchFolder::Exists(untitledPath("Untitled Tavro Project")));
  // The name chosen swings back: the folder in use is now the one ending in 2, so the first name
  // is free again and is taken, and the folder with the 2 goes afterwards.
  project->newUntitledProject();
  EXPECT_EQ(fileOf(untitledPath("Untitled Tavro Project/Untitled Tavro Project.tvn")), project->getStateFilePath());
  EXPECT_FALSE(ScratchFolder::Exists(untitledPath("Untitled Tavro Project 2")));
}

TEST_F(ProjectFilesTest, AnUntitledProjectNeverFollowsALinkInItsPlace) {
  scratch.MakeFolder("elsewhere");
  // The link holds the first untitled name. If the project took the link for its own folder, its
  // files would land in elsewhere, so it has to count as taken and the name with the 2 is used.
  ASSERT_EQ(0, ::symlink(scratch("elsewhere").c_str(), untitledPath("Untitled Tavro Project").c_str()));
  project->newUntitledProject();
  EXPECT_EQ(fileOf(untitledPath("Untitled Tavro Project 2/Untitled Tavro Project 2.tvn")), project->getStateFilePath());
  EXPECT_TRUE(filesIn(scratch("elsewhere")).empty());
}

TEST_F(ProjectFilesTest, SaveSessionAsBesideAnExistingFileTakesTheNextName) {
  newNamed("Mix");
  ASSERT_TRUE(ScratchFolder::Exists(scratch("Mix/Mix.tvn")));
  // The new state file goes into the same project folder, beside the current one. Even the
  // project's own Mix.tvn is not written over: asking for Mix gives Mix-1.tvn, while Other is free
  // and is taken as it is.
  project->saveSessionAs(String("Mix"));
  EXPECT_EQ(fileOf(scratch("Mix/Mix-1.tvn")), project->getStateFilePath());
  EXPECT_EQ(State::Saved, project->getState());
  TavroApp::TavroStateFile check;
  EXPECT_TRUE(check.read(fileOf(scratch("Mix/Mix-1.tvn"))));
  project->saveSessionAs(String("Other"));
  EXPECT_EQ(fileOf(scratch("Mix/Other.tvn")), project->getStateFilePath());
}

TEST_F(ProjectFilesTest, AFailedSaveLeavesTheOldFileTheRemovedAudioAndTheState) {
  struct Case {
    const char* name;
    bool readOnlyFolder;
  };
  // Two ways to fail at different depths: a writer that refuses the bytes, and a folder in which
  // nothing can be created. Both must have the same outcome.
  const Case cases[] = {{"failing writer", false}, {"read-only folder", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    newNamed("Safe");
    const std::string folder = project->getProjectFolder().GetPathString().StdString();
    const std::string tvn = project->getStateFilePath().GetPathString().StdString();
    const std::string audio = folder + "Imported Audio Files/removed.wav";
    // Put takes a path relative to the scratch folder, so the root and the slash after it are cut
    // off: with a root of 6 characters the rest starts at index 7. The same cut is used wherever a
    // full path is handed to Put.
    scratch.Put(audio.substr(scratch.Root().size() + 1), "RIFF audio");
    // Marking just notes the file for removal. The audio may go when a save has succeeded, because
    // until then the state file on disk still counts as the project and may name it.
    project->markTrackRemoved(trackWithOriginal(audio));
    project->setState(State::SavedModified);
    const std::string before = ScratchFolder::Slurp(tvn);
    signals.clear();

    bool saved = true;
    {
      // The guard lives in this inner block, so the folder can be written again before the second
      // save, which has to work.
      std::unique_ptr<ProjectTest::ReadOnlyFolder> guard;
      if (c.readOnlyFolder) {
        guard.reset(new ProjectTest::ReadOnlyFolder(folder, {scratch.Root()}));
        ASSERT_TRUE(guard->isReadOnly());
      } else {
        project->getStateFile().setOutputFilter([](const char*, size_t) { return false; });
      }
      saved = project->saveProject();
    }
    project->getStateFile().setOutputFilter(nullptr);
    EXPECT_FALSE(saved);
    EXPECT_EQ(before, ScratchFolder::Slurp(tvn));
    EXPECT_EQ("RIFF audio", ScratchFolder::Slurp(audio));
    EXPECT_EQ(State::SavedModified, project->getState());
    EXPECT_EQ(std::vector<std::string>{"saveFailed"}, signals);

    // The next save that works removes the file.
    EXPECT_TRUE(project->saveProject());
    EXPECT_FALSE(ScratchFolder::Exists(audio));
    EXPECT_EQ(State::Saved, project->getState());
  }
}

// The filter is in place before the project is made, so the very first write, done while creating
// it, is the one that fails. The project must then count as modified, as its content is not on
// disk, and the failure is told once, not once for each attempt inside.
TEST_F(ProjectFilesTest, ANamedProjectWhoseSaveFailedIsModified) {
  project->getStateFile().setOutputFilter([](const char*, size_t) { return false; });
  newNamed("Broken");
  EXPECT_EQ(State::SavedModified, project->getState());
  EXPECT_EQ(1, static_cast<int>(std::count(signals.begin(), signals.end(), "saveFailed")));
}

TEST_F(ProjectFilesTest, SaveProjectAsStopsAtAFailedSaveAndKeepsEverything) {
  project->newUntitledProject();
  const Util::FilePath untitled = project->getStateFilePath();
  signals.clear();
  // The writer refuses the state at the new place. The single saveFailed in the list shows that
  // the untitled project was neither closed nor opened again on the way.
  project->getStateFile().setOutputFilter([](const char*, size_t) { return false; });
  project->saveProjectAs(folderOf(scratch.Root()), String("Kept"));
  EXPECT_EQ(untitled, project->getStateFilePath());
  EXPECT_EQ(State::Untitled, project->getState());
  EXPECT_TRUE(isFolder(untitledPath("Untitled Tavro Project")));
  EXPECT_EQ(std::vector<std::string>{"saveFailed"}, signals);

  EXPECT_FALSE(ScratchFolder::Exists(scratch("Kept"))) << "the failed attempt's folder stays";

  project->getStateFile().setOutputFilter(nullptr);
  project->saveProjectAs(folderOf(scratch.Root()), String("Kept"));
  // The failed attempt left nothing, so this one takes the name.
  EXPECT_EQ(fileOf(scratch("Kept/Kept.tvn")), project->getStateFilePath());
  EXPECT_EQ(State::Saved, project->getState());
  // Once the project lives under its new name, its untitled folder is no longer needed and goes;
  // after the failed attempt above it had to stay.
  EXPECT_FALSE(ScratchFolder::Exists(untitledPath("Untitled Tavro Project")));
}

TEST_F(ProjectFilesTest, SaveProjectAsIntoAFolderThatCannotTakeTheProjectFailsAndKeepsEverything) {
  project->newUntitledProject();
  const Util::FilePath untitled = project->getStateFilePath();
  scratch.MakeFolder("locked");
  signals.clear();
  {
    ProjectTest::ReadOnlyFolder guard(scratch("locked"), {scratch.Root()});
    ASSERT_TRUE(guard.isReadOnly());
    // The failure has to arrive as a signal, not as an exception, even though here not even the
    // project folder can be made.
    EXPECT_NO_THROW(project->saveProjectAs(folderOf(scratch("locked")), String("Mix")));
  }
  EXPECT_EQ(std::vector<std::string>{"saveFailed"}, signals);
  EXPECT_EQ(untitled, project->getStateFilePath());
  EXPECT_EQ(State::Untitled, project->getState());
  EXPECT_TRUE(filesIn(scratch("locked")).empty());
  EXPECT_TRUE(isFolder(untitledPath("Untitled Tavro Project")));
}

// A support file (a snapshot) that does not arrive in the new folder: the
// disk fills on it, or the system refuses its path. The save fails in words
// with the cause, the working project stays open as it was with its own
// files, and no part of the new folder is left.
TEST_F(ProjectFilesTest, SaveProjectAsWhoseSupportFileDoesNotCopyIsToldAndKeepsEverything) {
  const struct {
    int error;
    const char* cause;
  } cases[] = {{ENOSPC, "No space left on device"}, {ENAMETOOLONG, "File name too long"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cause);
    project->newUntitledProject();
    // The modified state is set so that the check below can tell a state that was kept from one
    // that was reset to Untitled.
    project->setState(State::UntitledModified);
    const Util::FilePath untitled = project->getStateFilePath();
    const std::string support =
        project->getProjectFolder().GetPathString().StdString() + "Imported Audio Files/Support Files/";
    scratch.Put(support.substr(scratch.Root().size() + 1) + "A1.SnapshotFile", "snapshot bytes");
    const std::string target = scratch("Copy/Imported Audio Files/Support Files/");
    signals.clear();
    {
      // The fault covers just the support folder of the new project. Everything up to it succeeds,
      // so the save fails half way and has a folder tree of its own to take back.
      Util::FileFaults::Scoped refused(target, c.error);
      EXPECT_NO_THROW(project->saveProjectAs(folderOf(scratch.Root()), String("Copy")));
    }
    EXPECT_EQ(std::vector<std::string>{"saveFailed"}, signals);
    EXPECT_EQ(std::string("A support file of the project could not be copied: ") + c.cause + ". The file \"" +
                  support + "A1.SnapshotFile\" was to go to \"" + target + "\".",
              project->getSaveFailure().StdString());
    EXPECT_EQ(untitled, project->getStateFilePath());
    EXPECT_EQ(State::UntitledModified, project->getState());
    EXPECT_EQ("snapshot bytes", ScratchFolder::Slurp(support + "A1.SnapshotFile"));
    EXPECT_FALSE(ScratchFolder::Exists(scratch("Copy"))) << "a half made project folder stays";
  }
  // A folder of the user's under the name stays whole: the save makes and
  // removes only a folder of its own beside it.
  for (const char* folder : {"Mine", "Mine/Imported Audio Files", "Mine/Imported Audio Files/Support Files"})
    scratch.MakeFolder(folder);
  scratch.Put("Mine/Mine.tvn", "the user's project");
  scratch.Put("Mine/notes.txt", "the user's notes");
  scratch.Put("Mine/Imported Audio Files/Support Files/B1.SnapshotFile", "the user's snapshot");
  {
    // The user's folder holds the name Mine, so the save works in Mine-1, and that is where the
    // fault has to be set.
    Util::FileFaults::Scoped refused(scratch("Mine-1/Imported Audio Files/Support Files/"), ENOSPC);
    EXPECT_NO_THROW(project->saveProjectAs(folderOf(scratch.Root()), String("Mine")));
  }
  EXPECT_NE(project->getSaveFailure().StdString().find("No space left on device"), std::string::npos)
      << project->getSaveFailure().StdString();
  EXPECT_FALSE(ScratchFolder::Exists(scratch("Mine-1")));
  EXPECT_EQ("the user's project", ScratchFolder::Slurp(scratch("Mine/Mine.tvn")));
  EXPECT_EQ("the user's notes", ScratchFolder::Slurp(scratch("Mine/notes.txt")));
  EXPECT_EQ("the user's snapshot",
            ScratchFolder::Slurp(scratch("Mine/Imported Audio Files/Support Files/B1.SnapshotFile")));
  // With room again the same save takes the name and the file.
  project->saveProjectAs(folderOf(scratch.Root()), String("Copy"));
  EXPECT_EQ(fileOf(scratch("Copy/Copy.tvn")), project->getStateFilePath());
  EXPECT_EQ("snapshot bytes", ScratchFolder::Slurp(scratch("Copy/Imported Audio Files/Support Files/A1.SnapshotFile")));
}

// The state file under another stamp (a disk mounted again, a copy put
// back, a file system without stable inodes) with the bytes written here
// saves; a change of its bytes by another program, even of the same size
// and time, is refused and not written over.
TEST_F(ProjectFilesTest, AStateFileWhoseBytesAreAsWrittenHereSavesWhateverItsStamp) {
  enum Change { CopyPutBack, TimeOnly, OtherBytes };
  const struct {
    const char* name;
    Change change;
    bool saves;
  } cases[] = {{"a byte-identical copy put back", CopyPutBack, true},
               {"its time changed only", TimeOnly, true},
               {"other bytes of the same size and time", OtherBytes, false}};
  // Each round makes a project with the same wish for a name and saves it once more, so that there
  // is a stamp from this program to compare with. The change is then made behind the project's
  // back, and the next save has to judge it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    newNamed("Stamp");
    project->setState(State::SavedModified);
    ASSERT_TRUE(project->saveProject());
    const std::string tvn = project->getStateFilePath().GetPathString().StdString();
    const std::string written = ScratchFolder::Slurp(tvn);
    ASSERT_FALSE(written.empty());
    struct stat before {};
    ASSERT_EQ(0, ::stat(tvn.c_str(), &before));
    switch (c.change) {
      case CopyPutBack: {
        // A new file (another inode) with the same bytes, an hour later.
        const std::string copy = tvn + ".copy";
        scratch.Put(copy.substr(scratch.Root().size() + 1), written);
        const struct timespec times[2] = {{before.st_mtim.tv_sec + 3600, 0}, {before.st_mtim.tv_sec + 3600, 0}};
        ASSERT_EQ(0, ::utimensat(AT_FDCWD, copy.c_str(), times, 0));
        // The rename puts the new inode under the state file's name in one step; the bytes are
        // equal, but inode and time both differ from what the project remembers.
        ASSERT_EQ(0, ::rename(copy.c_str(), tvn.c_str()));
        break;
      }
      case TimeOnly: {
        // Here the time goes two hours back, on the same inode: a file that looks older than the
        // last save must be no reason to refuse either.
        const struct timespec times[2] = {{before.st_mtim.tv_sec - 7200, 0}, {before.st_mtim.tv_sec - 7200, 0}};
        ASSERT_EQ(0, ::utimensat(AT_FDCWD, tvn.c_str(), times, 0));
        break;
      }
      case OtherBytes: {
        std::string changed = written;
        // The middle byte becomes x, or y if it was x already, so it differs for certain and the
        // length stays the same.
        changed[changed.size() / 2] = changed[changed.size() / 2] == 'x' ? 'y' : 'x';
        const int fd = ::open(tvn.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        // Writing in place, without truncating or renaming, keeps the inode and the size.
        ASSERT_EQ(static_cast<ssize_t>(changed.size()), ::pwrite(fd, changed.data(), changed.size(), 0));
        ::close(fd);
        // The old times go back with their nanoseconds. Inode, size and modification time now all
        // match the stamp, and the changed bytes must still be noticed.
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(0, ::utimensat(AT_FDCWD, tvn.c_str(), times, 0));
        break;
      }
    }
    const std::string there = ScratchFolder::Slurp(tvn);
    project->setState(State::SavedModified);
    EXPECT_EQ(c.saves, project->saveProject()) << project->getSaveFailure().StdString();
    if (c.saves) {
      EXPECT_EQ(State::Saved, project->getState());
      // The stamp kept is the new file's: the next save goes through too.
      project->setState(State::SavedModified);
      EXPECT_TRUE(project->saveProject()) << project->getSaveFailure().StdString();
    } else {
      EXPECT_EQ(there, ScratchFolder::Slurp(tvn)) << "another program's file was written over";
      EXPECT_NE(project->getSaveFailure().StdString().find("was changed by another program"), std::string::npos)
          << project->getSaveFailure().StdString();
    }
    project->closeProject(false);
  }
}

TEST_F(ProjectFilesTest, SaveProjectAsWhoseFileDoesNotOpenAgainLeavesTheUntitledProjectTheOpenMade) {
  project->newUntitledProject();
  // The holder refuses the state the save wrote, so the new file does not open.
  dsp.refuse = true;
  signals.clear();
  // The save writes the new file and then opens it from its new place. The refusal comes in that
  // second half, so the file stays on disk although the project that ends up open is another,
  // untitled one.
  project->saveProjectAs(folderOf(scratch.Root()), String("Moved"));
  EXPECT_TRUE(ScratchFolder::Exists(scratch("Moved/Moved.tvn")));
  EXPECT_NE(signals.end(), std::find(signals.begin(), signals.end(), "openFailed"));
  EXPECT_EQ(State::Untitled, project->getState());
  EXPECT_NE(fileOf(scratch("Moved/Moved.tvn")), project->getStateFilePath());
  // The opened signal comes last after a failure too, so a listener that started something at
  // opening can count on it to finish.
  EXPECT_EQ("opened", signals.back());
}

TEST_F(ProjectFilesTest, ClosingWhenNoUntitledFolderCanBeMadeNeverLetsTheClosedProjectPassForATemporaryOne) {
  newNamed("Kept");
  scratch.Put("Kept/Imported Audio Files/take.wav", "RIFF take");
  // The state folder and the temporary folder lie under a file, so no
  // untitled folder can be made.
  const char* tmp = std::getenv("TMPDIR");
  // The value is copied before the variable is changed, because the text getenv points to may not
  // outlast a change of the environment.
  const std::string oldTmp = tmp ? tmp : "";
  scratch.SetEnv("XDG_STATE_HOME", scratch("Kept/Kept.tvn/state").c_str());
  scratch.SetEnv("TMPDIR", scratch("Kept/Kept.tvn/tmp").c_str());
  project->closeProject(true);
  // Were the state Untitled while the path was still that of Kept, the next new project would take
  // Kept for a temporary folder and delete it with its audio. Path and state have to change
  // together.
  EXPECT_NE(fileOf(scratch("Kept/Kept.tvn")), project->getStateFilePath());
  EXPECT_EQ(State::Untitled, project->getState());
  // With no untitled folder there is no place to write to, so the save has to fail instead of
  // falling back to the closed project's file.
  EXPECT_FALSE(project->saveProject());
  const std::string told = project->takeUntitledLocationNotice().StdString();
  EXPECT_NE(told.find("No untitled project could be made in \"" + scratch("Kept/Kept.tvn/state")), std::string::npos)
      << told;
  // The next project replaces what it takes for a temporary one.
  if (tmp)
    scratch.SetEnv("TMPDIR", oldTmp.c_str());
  else
    ::unsetenv("TMPDIR");
  scratch.SetEnv("XDG_STATE_HOME", scratch("state").c_str());
  project->newUntitledProject();
  EXPECT_EQ(State::Untitled, project->getState());
  EXPECT_TRUE(ScratchFolder::Exists(scratch("Kept/Kept.tvn")));
  EXPECT_EQ("RIFF take", ScratchFolder::Slurp(scratch("Kept/Imported Audio Files/take.wav")));
}

// A state folder that takes no untitled folder: the project is made in the
// temporary folder all the same, and the user is to be told where and why.
TEST_F(ProjectFilesTest, AnUntitledProjectGoesToTheTemporaryFolderWhenTheStateFolderTakesNone) {
  scratch.Put("blocked", "a file where the state folder should be");
  scratch.SetEnv("XDG_STATE_HOME", scratch("blocked").c_str());
  project->newUntitledProject();
  EXPECT_EQ(State::Untitled, project->getState());
  const std::string folder = project->getProjectFolder().GetPathString().StdString();
  const std::string temp = Util::Path::GetTempFolder().GetPathString().StdString();
  // Searching backwards from position 0 can match at the very start alone, so this asks whether
  // the path begins with the temporary folder.
  EXPECT_EQ(folder.rfind(temp, 0), 0u) << folder;
  EXPECT_TRUE(isFolder(folder));
  const std::string told = project->takeUntitledLocationNotice().StdString();
  EXPECT_NE(told.find(scratch("blocked")), std::string::npos) << told;
  EXPECT_NE(told.find(temp), std::string::npos) << told;
  // Taking the notice empties it, so the user hears of the changed place once. A caller that needs
  // the text again has to keep it.
  EXPECT_TRUE(project->takeUntitledLocationNotice().IsEmpty()) << "told twice";
  scratch.SetEnv("XDG_STATE_HOME", scratch("state").c_str());
  // With the state folder back, the next untitled project goes there, and the one in the temporary
  // folder is cleaned up like any other untitled project.
  project->newUntitledProject();
  EXPECT_FALSE(isFolder(folder)) << "the temporary untitled folder stayed";
}

// A disk that turned read-only is told as such: for the state folder that
// takes the untitled projects (whether its own folders are still missing or
// there already) and for the location of a Save As. Never as a folder that
// is missing, nor in the raw form of the system call.
TEST_F(ProjectFilesTest, AReadOnlyDiskIsToldAsSuch) {
  const std::string words = "the folder is on a read-only disk";
  // In the first round making the state folders is what fails; in the second they exist and the
  // failure comes at the project's own folder. Both have to lead to the same words.
  for (const bool made : {false, true}) {
    SCOPED_TRACE(made ? "its folders there" : "its folders missing");
    const std::string disk = scratch(made ? "ro-made" : "ro-new");
    scratch.MakeFolder(made ? "ro-made" : "ro-new");
    if (made)
      for (const char* folder : {"ro-made/state", "ro-made/state/Tessaly", "ro-made/state/Tessaly/Untitled Projects"})
        scratch.MakeFolder(folder);
    scratch.SetEnv("XDG_STATE_HOME", (disk + "/state").c_str());
    {
      // One fault stands for files and the other for folders. A read-only disk refuses both, and
      // the two end together with this block, before the next round makes its folders.
      Util::FileFaults::Scoped readOnly(disk + "/", EROFS);
      Util::FileFaults::ScopedFolders noFolders(disk + "/", EROFS);
      project->newUntitledProject();
    }
    const std::string told = project->takeUntitledLocationNotice().StdString();
    EXPECT_NE(told.find(disk + "/state/Tessaly/Untitled Projects/\" (" + words + ")"), std::string::npos) << told;
    // When parent folders are missing, a later step could fail with "no such file" and hide the
    // real reason. That text must not be in the notice, nor the name of the system call.
    EXPECT_EQ(told.find(std::strerror(ENOENT)), std::string::npos) << told;
    EXPECT_EQ(told.find("mkdir"), std::string::npos) << told;
  }
  scratch.SetEnv("XDG_STATE_HOME", scratch("state").c_str());

  project->newUntitledProject();
  scratch.MakeFolder("ro-save");
  {
    Util::FileFaults::Scoped readOnly(scratch("ro-save/"), EROFS);
    Util::FileFaults::ScopedFolders noFolders(scratch("ro-save/"), EROFS);
    project->saveProjectAs(folderOf(scratch("ro-save")), String("Copy"));
  }
  const std::string why = project->getSaveFailure().StdString();
  EXPECT_EQ("The folder \"" + scratch("ro-save/Copy/") + "\" could not be created: " + words + ".", why);
  EXPECT_FALSE(ScratchFolder::Exists(scratch("ro-save/Copy")));
  EXPECT_TRUE(project->getState() == State::Untitled) << "the working project was not kept";

  // A disk that takes the project folder but not the folders inside it
  // leaves no half made project under the name.
  {
    // This time the fault covers folders below Imported Audio Files, so Copy itself can be made.
    // The message names the folder that was wanted, Support Files, and Copy has to be taken away
    // again.
    Util::FileFaults::ScopedFolders full(scratch("ro-save/Copy/Imported Audio Files/"), ENOSPC);
    project->saveProjectAs(folderOf(scratch("ro-save")), String("Copy"));
  }
  EXPECT_EQ("The folder \"" + scratch("ro-save/Copy/Imported Audio Files/Support Files/") +
                "\" could not be created: the disk is full.",
            project->getSaveFailure().StdString());
  EXPECT_FALSE(ScratchFolder::Exists(scratch("ro-save/Copy"))) << "a half made project folder stays";
}

TEST_F(ProjectFilesTest, AFileThatDoesNotLoadLeavesAnUntitledProjectAndIsNeverWritten) {
  project->newUntitledProject();
  // The length of 16 is given because the text holds null bytes; without it the string would end
  // after the fifth character.
  scratch.Put("song.wav", std::string("RIFF\x24\0\0\0WAVEfmt ", 16));
  const std::string before = ScratchFolder::Slurp(scratch("song.wav"));
  signals.clear();
  project->openProject(fileOf(scratch("song.wav")));
  EXPECT_EQ(State::Untitled, project->getState());
  EXPECT_NE(fileOf(scratch("song.wav")), project->getStateFilePath());
  ASSERT_FALSE(signals.empty());
  EXPECT_EQ("opening", signals.front());
  EXPECT_EQ("opened", signals.back());
  EXPECT_NE(signals.end(), std::find(signals.begin(), signals.end(), "openFailed"));
  // The song's own folder is left alone.
  EXPECT_TRUE(ScratchFolder::Exists(scratch("song.wav")));

  // The save goes to the untitled project's own state file. If the failed open had left the song's
  // path in place, this call would write a project over the user's audio.
  EXPECT_TRUE(project->saveProject());
  EXPECT_EQ(before, ScratchFolder::Slurp(scratch("song.wav")));
}

TEST_F(ProjectFilesTest, AFileWithoutTracksAppliesItsDSPStateAndOpensNothing) {
  newNamed("Empty");
  // A file without any track. The two Base64 texts stand for the bytes 1, 2, 3 and the byte 4,
  // which is what the DSP holder must have been given.
  scratch.Put("Empty/Empty.tvn",
              "<State><ProductVersion>7.0</ProductVersion><SamplingRate>48000.000000</SamplingRate>"
              "<DSPState>AQID</DSPState><ElementOrder>BA==</ElementOrder><SelectedTrack>0</SelectedTrack></State>");
  signals.clear();
  project->openProject(fileOf(scratch("Empty/Empty.tvn")));
  EXPECT_EQ(State::Saved, project->getState());
  // With no tracks the opening of audio is not called at all, so the DSP state has to be applied
  // and the project reported ready without waiting for a track.
  EXPECT_EQ(0, project->openCalls);
  ASSERT_EQ(1u, dsp.applied.size());
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), dsp.applied[0]);
  EXPECT_EQ((std::vector<uint8_t>{4}), dsp.appliedOrders[0]);
  EXPECT_EQ(checked_value<float>(48000.0f), front.rate);
  EXPECT_EQ((std::vector<std::string>{"opening", "state 3", "fileChanged", "ready", "opened"}), signals);
}

// A rate that is no audio rate never reaches the engine; the project opens
// without it and says the rate was damaged.
TEST_F(ProjectFilesTest, ASamplingRateThatIsNoAudioRateNeverReachesTheEngineAndIsToldAsDamage) {
  struct Case {
    const char* rate;
    bool damaged;
    checked_value<float> engineRate;
  };
  // Zero is the odd one: it counts as no rate given, so the engine gets nothing and no damage is
  // told. 1e308 fits a double but is far beyond a float, and 0.5 is positive yet no audio rate;
  // both are damage, like the negative and the infinite one.
  const Case cases[] = {
      {"96000.000000", false, checked_value<float>(96000.0f)},
      {"0.000000", false, checked_value<float>()},
      {"-44100.000000", true, checked_value<float>()},
      {"1000000000000.000000", true, checked_value<float>()},
      {"inf", true, checked_value<float>()},
      {"1e308", true, checked_value<float>()},
      {"0.5", true, checked_value<float>()},
  };
  std::vector<String> told;
  project->stateFileDamaged.connect(
      [&told](const Util::FilePath&, const std::vector<String>& damage, const Util::FilePath&) { told = damage; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    newNamed("Rate");
    // The rate is cleared after the new project was made and before the open, or a value left from
    // an earlier case, such as 96000, would be taken for one that the damaged file handed over.
    front.rate = checked_value<float>();
    const std::string tvn = project->getStateFilePath().GetPathString().StdString();
    scratch.Put(tvn.substr(scratch.Root().size() + 1), std::string("<State><ProductVersion>7.0</ProductVersion><SamplingRate>") +
                                                         c.rate + "</SamplingRate></State>");
    signals.clear();
    // An undamaged file sends no such signal, so without this the list would still show the damage
    // of the case before.
    told.clear();
    project->openProject(fileOf(tvn));
    EXPECT_EQ(signals.end(), std::find(signals.begin(), signals.end(), "openFailed"));
    EXPECT_EQ(c.engineRate, front.rate);
    EXPECT_EQ(c.damaged ? std::vector<String>{String("the sampling rate")} : std::vector<String>(), told);
  }
}

TEST_F(ProjectFilesTest, ADSPStateTheHolderRefusesFailsTheOpen) {
  newNamed("Refused");
  scratch.Put("Refused/Refused.tvn", "<State><ProductVersion>7.0</ProductVersion><DSPState>AQID</DSPState></State>");
  dsp.refuse = true;
  signals.clear();
  project->openProject(fileOf(scratch("Refused/Refused.tvn")));
  EXPECT_NE(signals.end(), std::find(signals.begin(), signals.end(), "openFailed"));
  EXPECT_EQ(State::Untitled, project->getState());
  // A file without DSP state has nothing to refuse.
  scratch.Put("Refused/Plain.tvn", "<State><ProductVersion>7.0</ProductVersion></State>");
  // The holder still refuses at this point. That the open succeeds shows that a file without DSP
  // state does not depend on the holder's answer.
  signals.clear();
  project->openProject(fileOf(scratch("Refused/Plain.tvn")));
  EXPECT_EQ(signals.end(), std::find(signals.begin(), signals.end(), "openFailed"));
  EXPECT_EQ(State::Saved, project->getState());
}

TEST_F(ProjectFilesTest, TracksOfAFileOpenFromTheImportFolderOnly) {
  newNamed("Load");
  // The first track has every field, the second has paths that lead out of the project and a UI
  // state that is no JSON, and the third has an empty original name. One odd track must not stop
  // the others from opening.
  scratch.Put("Load/Load.tvn",
              "<State><ProductVersion>7.0</ProductVersion>"
              "<OpenClip><ClipPath>a.wav</ClipPath><OriginalFilename>a orig.wav</OriginalFilename>"
              "<SelectedModule>4</SelectedModule><SelectionStartSample>5</SelectionStartSample>"
              "<SelectionEndSample>9</SelectionEndSample><PlayHeadPos>7</PlayHeadPos>"
              "<UIState>{\"zoom\":3}</UIState><DSPState>AQ==</DSPState></OpenClip>"
              "<OpenClip><ClipPath>../../outside.wav</ClipPath><OriginalFilename>/home/victim.wav</OriginalFilename>"
              "<UIState>not json</UIState></OpenClip>"
              "<OpenClip><ClipPath>c.wav</ClipPath><OriginalFilename/></OpenClip>"
              "</State>");
  // The audio is there and reads: a track whose file is missing, or cannot
  // be read, is kept aside.
  scratch.MakeFolder("Load/Imported Audio Files");
  for (const char* name : {"a.wav", "outside.wav", "c.wav"})
    ASSERT_NO_FATAL_FAILURE(project_test::writeWav(scratch(std::string("Load/Imported Audio Files/") + name), 2, 44100, 441));
  project->openProject(fileOf(scratch("Load/Load.tvn")));
  ASSERT_EQ(1, project->openCalls);
  EXPECT_TRUE(project->openedLoading);
  const std::string imported = scratch("Load/Imported Audio Files/");
  // Only the last part of ClipPath is used: ../../outside.wav becomes outside.wav in the import
  // folder. That is why a file of that name was written there.
  EXPECT_EQ((std::vector<Util::FilePath>{fileOf(imported + "a.wav"), fileOf(imported + "outside.wav"),
                                         fileOf(imported + "c.wav")}),
            project->openedFiles);
  ASSERT_EQ(3u, project->openedInfos.size());
  const auto& a = project->openedInfos[0];
  EXPECT_EQ(fileOf(imported + "a orig.wav"), a.originalFilePath.get());
  EXPECT_EQ(checked_value<unsigned>(4u), a.selectedModule);
  EXPECT_EQ(5u, a.selection.start);
  EXPECT_EQ(9u, a.selection.end);
  EXPECT_EQ(checked_value<uint64_t>(7u), a.playHeadPos);
  EXPECT_EQ(3, a.uiState["zoom"].asInt());
  EXPECT_EQ((std::vector<uint8_t>{1}), a.dspState);
  EXPECT_FALSE(a.clipTrackNumber.valid());
  // A name with folders in it cannot reach a file outside the project.
  EXPECT_EQ(fileOf(imported + "victim.wav"), project->openedInfos[1].originalFilePath.get());
  // Text that is no JSON gives a null UI state, and the track still opens.
  EXPECT_TRUE(project->openedInfos[1].uiState.isNull());
  // No original file name: no original file, never the folder itself.
  EXPECT_FALSE(project->openedInfos[2].originalFilePath.valid());
}

TEST_F(ProjectFilesTest, AUIStateTooDeepForTheJSONReaderOpensTheTrackWithoutIt) {
  newNamed("Deep");
  // 5000 opening brackets nest 5000 arrays. A reader that gives up on such depth may do so by
  // throwing; that has to cost the track its UI state and nothing else, as the track's audio is
  // intact.
  const std::string deep(5000, '[');
  scratch.Put("Deep/Deep.tvn", "<State><ProductVersion>7.0</ProductVersion><OpenClip><ClipPath>a.wav</ClipPath>"
                               "<UIState>" + deep + "</UIState></OpenClip></State>");
  scratch.MakeFolder("Deep/Imported Audio Files");
  ASSERT_NO_FATAL_FAILURE(project_test::writeWav(scratch("Deep/Imported Audio Files/a.wav"), 2, 44100, 441));
  EXPECT_NO_THROW(project->openProject(fileOf(scratch("Deep/Deep.tvn"))));
  ASSERT_EQ(1, project->openCalls);
  ASSERT_EQ(1u, project->openedInfos.size());
  EXPECT_TRUE(project->openedInfos[0].uiState.isNull());
}

TEST_F(ProjectFilesTest, ASaveReportsTheTrackCount) {
  newNamed("Count");
  // Making the project may have reported events of its own, so they are dropped and the report
  // checked below belongs to the save.
  dispatcher->events.clear();
  EXPECT_TRUE(project->saveProject());
  ASSERT_NO_FATAL_FAILURE(project_test::expectTrackCountReport(dispatcher->events, 0));
  // The count was not cleared after the project was made, so it may include a stop from then;
  // hence at least one, not exactly one.
  EXPECT_GE(front.stops, 1);
}

}  // namespace
