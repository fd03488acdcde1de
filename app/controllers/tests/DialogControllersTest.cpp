/*
 * Checks the dialog controller against null collaborators and then against a real project and
 * engine. The relay tests emit project and engine signals, or run imports and exports, and compare
 * what arrives at the controller's own signals. The remaining tests open, create, save and copy
 * projects through the controller and read the result back from the project, the disk and the
 * preferences. Work that runs in the background is awaited with pumpUntil before its outcome is
 * checked.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "TsBase/Util/ConfigFile.h"
#include "app/controllers/DialogController.h"
#include "app/controllers/FileNameRules.h"
#include "app/engine/ResampleAndOpenTask.h"
#include "app/project/tests/ProjectTestSupport.h"
#include "app/tasks/TavroTask.h"

namespace {

using State = TavroApp::TavroProject::State;

TEST(DialogControllers, TheClosingFlagAnswersWithTheLastValue) {
  UIControllers::DialogController dialogs(nullptr, nullptr, nullptr);
  EXPECT_FALSE(dialogs.isClosing());
  dialogs.setClosing(true);
  EXPECT_TRUE(dialogs.isClosing());
  dialogs.setClosing(false);
  EXPECT_FALSE(dialogs.isClosing());
  // With engine, project and task master all null, these three calls only have to return; nothing
  // is left to compare afterwards.
  dialogs.relayTask(std::shared_ptr<Tasks::TavroTask>());
  dialogs.openProject(Util::FilePath(String("/nowhere/x.tvn")));
  dialogs.newProject(Util::FolderPath(String("/nowhere")), String("x"), 44100.0f);
}

TEST(DialogControllers, UsableFileNames) {
  // A usable name is a single path component, so a slash, a NUL byte, "." and ".." rule it out,
  // while "..." and a lone space pass. The names with a NUL are built with an explicit length,
  // since a plain literal would end at the NUL and "a\0b" would be tested as the usable name "a".
  const struct {
    String name;
    bool usable;
  } cases[] = {
      {String("Song"), true},    {String("Song.final"), true}, {String(".hidden"), true}, {String("..."), true},
      {String(" "), true},       {String(""), false},          {String(), false},         {String("."), false},
      {String(".."), false},     {String("/"), false},         {String("a/b"), false},    {String(std::string("a\0b", 3)), false},
      {String(std::string("\0", 1)), false},  {String("b/"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.StdString());
    EXPECT_EQ(UIControllers::isUsableFileName(c.name), c.usable);
  }
}

// Adds a dialog controller with its own preferences to the project fixture. The controller is
// built on raw pointers to the engine, the project, the task master and the preferences, so the
// order of setup and teardown matters.
class DialogControllerProject : public project_test::Fixture {
 protected:
  void SetUp() override {
    project_test::Fixture::SetUp();
    static unsigned runs = 0;
    // The process id and a counter that rises with each test make the preference name unique, so a
    // folder remembered by one test or by a parallel run cannot show up in another.
    prefs.reset(new Util::ConfigFile(String("com.tavro.test.DialogControllerProject.%1.%2").Arg(::getpid()).Arg(++runs)));
    dialogs.reset(new UIControllers::DialogController(engine.get(), project.get(), &taskMaster, prefs.get()));
  }
  void TearDown() override {
    // The controller goes first, while the preferences and the base fixture's project and engine
    // it points to still exist.
    dialogs.reset();
    prefs.reset();
    project_test::Fixture::TearDown();
  }
  Util::FolderPath rootFolder() const { return Util::FolderPath(String(root.c_str())); }
  std::string stateFile() const { return project->getStateFilePath().GetPathString().StdString(); }
  // The empty default lets a test see that the folder was never stored.
  std::string lastFolderPref() const { return prefs->GetString(String("LastTvnFilesFolder"), String()).StdString(); }

  std::unique_ptr<Util::ConfigFile> prefs;
  std::unique_ptr<UIControllers::DialogController> dialogs;
};

// Each notice of the project and the engine comes out under the dialog
// controller's name with its argument unchanged.
TEST_F(DialogControllerProject, RelaysTheNoticesOfProjectAndEngine) {
  // Each handler writes a different prefix, so a notice that comes out of the wrong signal shows
  // in the text and not just in the count.
  std::vector<std::string> heard;
  auto path = [](const Util::FilePath& p) { return p.GetPathString().StdString(); };
  listen(dialogs->fileNotFound, [&](Util::FilePath& p) { heard.push_back("not found " + path(p)); });
  listen(dialogs->fileNotSupported, [&](const Util::FilePath& p) { heard.push_back("not supported " + path(p)); });
  // The offered count comes before the supported one: 8 channels against a limit of 2 reads "8 of
  // 2 channels".
  listen(dialogs->channelCountNotSupported, [&](const Util::FilePath& p, unsigned channels, unsigned most) {
    heard.push_back(std::to_string(channels) + " of " + std::to_string(most) + " channels " + path(p));
  });
  listen(dialogs->fileAlreadyExists, [&](Util::FilePath& p) { heard.push_back("exists " + path(p)); });
  listen(dialogs->filenameTooLong, [&]() { heard.push_back("too long"); });
  listen(dialogs->fileNotImported, [&](Util::FilePath& p) { heard.push_back("not imported " + path(p)); });
  // Folder paths print with a closing slash, which is why /music/Mix is expected as /music/Mix/.
  listen(dialogs->projectFolderNotFound,
         [&](Util::FolderPath& f) { heard.push_back("no folder " + f.GetPathString().StdString()); });
  listen(dialogs->projectFileCorrupted, [&](const Util::FilePath& p) { heard.push_back("corrupted " + path(p)); });
  listen(dialogs->saveFailed, [&]() { heard.push_back("save failed"); });

  const Util::FilePath file(String("/music/a.wav"));
  // The rows emit the signals directly, so no file has to be missing or damaged to provoke a
  // notice.
  const struct {
    std::function<void()> fire;
    const char* relayed;
  } cases[] = {
      {[&] { engine->fileNotFound(file); }, "not found /music/a.wav"},
      {[&] { project->importFileRejected(file); }, "not supported /music/a.wav"},
      {[&] { project->importChannelCountRejected(file, 8, 2); }, "8 of 2 channels /music/a.wav"},
      {[&] { project->exportFileExists(file); }, "exists /music/a.wav"},
      {[&] { project->exportNameTooLong(); }, "too long"},
      {[&] { project->importCopyFailed(file); }, "not imported /music/a.wav"},
      {[&] { project->projectFolderMissing(Util::FolderPath(String("/music/Mix"))); }, "no folder /music/Mix/"},
      {[&] { project->openFailed(file); }, "corrupted /music/a.wav"},
      {[&] { project->saveFailed(); }, "save failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.relayed);
    heard.clear();
    c.fire();
    // Comparing the whole list catches a lost notice, a doubled one and an extra one from another
    // signal.
    EXPECT_EQ(heard, std::vector<std::string>{c.relayed});
  }
}

// Tasks started by the engine (resampling a file on import) and by the
// project (copying on import, exporting) all reach taskStarted.
TEST_F(DialogControllerProject, RelaysEveryStartedTask) {
  std::vector<std::shared_ptr<Tasks::TavroTask>> started;
  listen(dialogs->taskStarted, [&](std::shared_ptr<Tasks::TavroTask> t) { started.push_back(t); });
  // The sources' own signals are recorded beside the relay to give the lists it is checked
  // against.
  std::vector<std::shared_ptr<Tasks::TavroTask>> resampled, imported, exported;
  listen(engine->resampleStarted,
         [&](const std::shared_ptr<AudioEngine::ResampleAndOpenTask>& t) { resampled.push_back(t); });
  listen(project->importStarted, [&](std::shared_ptr<Tasks::TavroTask> t) { imported.push_back(t); });
  listen(project->exportTaskStarted, [&](std::shared_ptr<Tasks::TavroTask> t) { exported.push_back(t); });

  makeProject();
  // The second file is at 22050 Hz while the project runs at 44100 Hz, which makes the engine
  // start a resampling task.
  importAndWait({source("a.wav"), source("slow.wav", 2, 22050)}, 2);
  ASSERT_TRUE(pumpUntil([&] { return !resampled.empty() && resampled[0]->getState() == Tasks::State::Finished; }));
  ASSERT_FALSE(imported.empty());
  project->selectTrack(0, true);
  ASSERT_TRUE(pumpUntil([&] { return project->getSelectedTrack().valid(); }));
  AudioEngine::TavroExportState settings;
  settings.filename = String("out.wav");
  settings.savePath = rootFolder();
  ASSERT_TRUE(project->ExportAudio(settings, false, AudioEngine::TavroFileTagState()));
  ASSERT_FALSE(exported.empty());

  for (const auto& t : resampled) EXPECT_NE(std::find(started.begin(), started.end(), t), started.end());
  for (const auto& t : imported) EXPECT_NE(std::find(started.begin(), started.end(), t), started.end());
  for (const auto& t : exported) EXPECT_NE(std::find(started.begin(), started.end(), t), started.end());
  // The searches above prove that nothing is missing; the sum proves that no task was relayed
  // twice and no other one slipped in.
  EXPECT_EQ(started.size(), resampled.size() + imported.size() + exported.size());
  // The export is awaited so that it is not still writing when the fixture is torn down.
  ASSERT_TRUE(pumpUntil([&] { return exported.back()->getState() == Tasks::State::Finished; }));
  pump();
}

TEST_F(DialogControllerProject, OpensProjectsThroughTheProjectAndRelaysItsTasks) {
  std::vector<std::shared_ptr<Tasks::TavroTask>> started;
  listen(dialogs->taskStarted, [&](std::shared_ptr<Tasks::TavroTask> t) { started.push_back(t); });

  makeProject();
  // Taken now, since the path is needed below to open the same project again.
  const Util::FilePath file = project->getStateFilePath();
  importAndWait(sourcesNamed({"a.wav"}), 1);
  EXPECT_FALSE(started.empty()) << "the import's task";
  // The import must be on disk, or the reopened project would come back without its track.
  ASSERT_TRUE(project->saveProject());

  // An empty path must not touch the remembered folder either, which the second check below
  // covers.
  dialogs->openProject(Util::FilePath());
  EXPECT_EQ(1u, project->getTrackCount()) << "an empty path leaves the project open";
  EXPECT_EQ(std::string(), lastFolderPref());

  dialogs->openProject(file);
  ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 1 && allReady(); }));
  EXPECT_EQ(file, project->getStateFilePath());
  EXPECT_EQ(State::Saved, project->getState());
  // Opening a file stores its folder as the last one used.
  EXPECT_EQ(file.GetFolder().GetPathString().StdString(), lastFolderPref());
}

// A file that does not open is reported as corrupted and leaves an untitled
// project, never the failed file's path.
TEST_F(DialogControllerProject, AFailedOpenLeavesAnUntitledProject) {
  makeProject();
  importAndWait(sourcesNamed({"a.wav"}), 1);
  const std::string bad = root + "/broken/Broken.tvn";
  ASSERT_EQ(::mkdir((root + "/broken").c_str(), 0700), 0);
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // project is opened.
  std::ofstream(bad) << "not a project";
  std::vector<std::string> corrupted;
  listen(dialogs->projectFileCorrupted,
         [&](const Util::FilePath& p) { corrupted.push_back(p.GetPathString().StdString()); });

  dialogs->openProject(Util::FilePath(String(bad.c_str())));
  pump();
  // One entry means the failure was reported exactly once.
  EXPECT_EQ(corrupted, std::vector<std::string>{bad});
  EXPECT_EQ(project->getState(), State::Untitled);
  EXPECT_NE(stateFile(), bad);
  EXPECT_FALSE(project->getStateFilePath().IsEmpty()) << "an untitled project has its temporary state file";
  EXPECT_EQ(project->getTrackCount(), 0u);
  // The folder is remembered even though the open failed.
  EXPECT_EQ(lastFolderPref(), root + "/broken/");
}

TEST_F(DialogControllerProject, NewProjectSessionAndCopy) {
  // A project named Album gets a folder of that name with Album.tvn inside it.
  dialogs->newProject(rootFolder(), String("Album"), 48000.0f);
  EXPECT_EQ(project->getState(), State::Saved);
  EXPECT_EQ(stateFile(), root + "/Album/Album.tvn");
  ASSERT_TRUE(project->getSamplingRate().valid());
  EXPECT_EQ(project->getSamplingRate().get(), 48000.0f);

  // A session is another state file in the same project folder, and the project moves on to it.
  dialogs->saveSessionAs(String("Alternate"));
  EXPECT_EQ(stateFile(), root + "/Album/Alternate.tvn");
  EXPECT_TRUE(project_test::exists(root + "/Album/Alternate.tvn"));
  EXPECT_EQ(project->getState(), State::Saved);

  ASSERT_EQ(::mkdir((root + "/copies").c_str(), 0700), 0);
  // The copy gets a folder and a state file named after it, and from then on the project works in
  // the copy.
  dialogs->saveProjectCopy(Util::FolderPath(String((root + "/copies").c_str())), String("Album Copy"), true);
  EXPECT_EQ(project->getState(), State::Saved);
  EXPECT_EQ(stateFile(), root + "/copies/Album Copy/Album Copy.tvn");
  EXPECT_TRUE(project_test::exists(root + "/Album/Alternate.tvn")) << "the original stays";
}

// A name that is not one path component is refused like an empty one: no
// folder or file is made and the project stays as it was.
TEST_F(DialogControllerProject, NamesThatAreNoSingleComponentAreRefused) {
  makeProject();
  // The state file path serves as the mark that no refused call switched projects.
  const std::string mix = stateFile();
  const String names[] = {String(""), String("."), String(".."), String("a/b"), String("../up"),
                          String(std::string("x\0y", 3))};
  for (const String& name : names) {
    SCOPED_TRACE(name.StdString());
    // All three calls take a name from the user, so each name goes through each of them. The rate
    // of 48000 differs from the project's 44100, so a new project made by mistake would show in
    // the rate.
    dialogs->newProject(rootFolder(), name, 48000.0f);
    dialogs->saveSessionAs(name);
    dialogs->saveProjectCopy(rootFolder(), name, true);
    EXPECT_EQ(stateFile(), mix);
    EXPECT_EQ(project->getState(), State::Saved);
    EXPECT_EQ(project->getSamplingRate().get(), 44100.0f);
  }
  // These are places where a badly handled name could land: "a" is the first part of "a/b", "x" is
  // what a system call sees of "x\0y", and ".tvn" is an empty session name with only the extension
  // added.
  EXPECT_FALSE(project_test::exists(root + "/a"));
  EXPECT_FALSE(project_test::exists(root + "/x"));
  EXPECT_FALSE(project_test::exists(root + "/Mix/a"));
  EXPECT_FALSE(project_test::exists(root + "/Mix/x"));
  EXPECT_FALSE(project_test::exists(root + "/up"));
  EXPECT_FALSE(project_test::exists(root + "/Mix/.tvn"));
}

}  // namespace
