#include "app/mainwindow/MainWindow.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/mainwindow/tests/MainWindowSupport.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/panels/equalizer/tests/MemoryPreferences.h"

namespace {

using main_window_test::State;
using Strings = std::vector<std::string>;

// A project that records the imports it is asked for instead of running them.
class RecordingProject : public TavroApp::TavroProject {
 public:
  using TavroApp::TavroProject::TavroProject;
  void importAudio(const std::vector<Util::FilePath>& files, const std::vector<ClipInfo>& clipInfos) override {
    std::vector<std::string> names;
    for (const Util::FilePath& f : files) names.push_back(f.GetFileName().StdString());
    imports.push_back(names);
    infoCounts.push_back(clipInfos.size());
  }
  std::vector<Strings> imports;
  std::vector<size_t> infoCounts;
};

// The main window over a recording project.
class MainWindowFiles : public main_window_test::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    if (HasFatalFailure()) return;
    recording = std::make_unique<RecordingProject>(
        *engine, *dsp, taskMaster, *instantiator, analytics,
        std::make_unique<TavroApp::LegacyProjectHandler>(dsp.get(), instantiator->GetPluginManager()));
    buildWindow(nullptr, recording.get());
    requested = window->openProjectRequested.connect([this](const String& path) {
      requests.push_back(path.StdString());
    });
  }
  void TearDown() override {
    requested.disconnect();
    window.reset();
    recording.reset();
    HostFixture::TearDown();
  }

  // A saved project of that name in the test's folder; its state file's path.
  std::string saveProject(const char* name) {
    recording->newProject(checked_value<float>(44100.0f), Util::FolderPath(String(root.c_str())), String(name),
                          false);
    EXPECT_EQ(recording->getState(), State::Saved);
    return recording->getStateFilePath().GetPathString().StdString();
  }

  std::unique_ptr<RecordingProject> recording;
  ScopedConnection requested;
  Strings requests;
};

// Audio files of the five kinds, of any case, are imported together after
// the list; anything else is passed over, and told once for the lot.
TEST_F(MainWindowFiles, AudioFilesAreCollectedAndImportedOnce) {
  std::vector<Strings> refused;
  ScopedConnection told = recording->importTypesRefused.connect([&refused](std::vector<Util::FilePath> files) {
    Strings names;
    for (const Util::FilePath& f : files) names.push_back(f.GetFileName().StdString());
    refused.push_back(names);
  });
  const std::string s = sources + "/";
  window->openFiles({String(s + "a.wav"), String(s + "b.MP3"), String(s + "notes.txt"), String(s + "c.aiff"),
                     String(s + "d.Aif"), String(s + "e.flac"), String(s + "noextension"), String(s + "f.ogg"),
                     String("")},
                    recording.get(), false);
  UI::Native::processPendingEvents();
  ASSERT_EQ(recording->imports.size(), 1u);
  EXPECT_EQ(recording->imports[0], (Strings{"a.wav", "b.MP3", "c.aiff", "d.Aif", "e.flac"}));
  EXPECT_EQ(recording->infoCounts[0], 0u);
  EXPECT_EQ(refused, (std::vector<Strings>{{"notes.txt", "noextension", "f.ogg"}}));

  window->openFiles({String(s + "notes.txt")}, recording.get(), false);
  UI::Native::processPendingEvents();
  EXPECT_EQ(recording->imports.size(), 1u);
  EXPECT_EQ(refused.back(), (Strings{"notes.txt"}));
  // A list of audio files alone tells nothing.
  window->openFiles({String(s + "g.wav")}, recording.get(), true);
  UI::Native::processPendingEvents();
  EXPECT_EQ(refused.size(), 2u);
  window->openFiles({String(s + "g.wav")}, nullptr, true);
  EXPECT_EQ(recording->imports.size(), 2u);
}

// Files dropped on the window leave their folder for the next import panel,
// as the panel's own import does; a drop with no audio file leaves it. The
// files of other types a drop passes over are told, once for the drop.
TEST_F(MainWindowFiles, DroppedAudioFilesRememberTheirFolder) {
  std::vector<size_t> told;
  ScopedConnection refused = recording->importTypesRefused.connect(
      [&told](std::vector<Util::FilePath> files) { told.push_back(files.size()); });
  eq_panel_test::MemoryPreferences preferences;
  window.reset();
  buildWindow(&preferences, recording.get());
  const std::string other = root + "/takes";
  std::filesystem::create_directories(other);
  const struct {
    std::vector<std::string> dropped;
    std::string folder;
  } cases[] = {
      {{sources + "/notes.txt"}, ""},
      {{sources + "/a.wav"}, sources + "/"},
      {{sources + "/b.wav", other + "/c.flac", other + "/notes.txt"}, other + "/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dropped.front());
    std::vector<String> paths;
    for (const std::string& p : c.dropped) paths.push_back(String(p.c_str()));
    host->filesDropped(paths);
    UI::Native::processPendingEvents();
    EXPECT_EQ(preferences.GetString(String("LastAudioFilesFolder"), String()).StdString(), c.folder);
  }
  EXPECT_EQ(recording->imports, (std::vector<Strings>{{"a.wav"}, {"b.wav", "c.flac"}}));
  EXPECT_EQ(told, (std::vector<size_t>{1, 1}));
  // The window's option stores write to the preferences as they go.
  window.reset();
}

// A project file opens over unsaved changes only when forced; without the
// force it is asked for instead.
TEST_F(MainWindowFiles, ProjectFileOpensUnlessUnsavedChangesWithoutForce) {
  const std::string mix = saveProject("Mix");
  // The other project's state file has its extension in capitals.
  const std::string saved = saveProject("Other");
  const std::string other = (std::filesystem::path(saved).parent_path() / "Other.TVN").string();
  std::filesystem::rename(saved, other);

  const struct {
    State state;
    bool force;
    bool opens;
  } cases[] = {
      {State::Saved, false, true},          {State::Untitled, false, true},
      {State::SavedModified, false, false}, {State::UntitledModified, false, false},
      {State::SavedModified, true, true},   {State::UntitledModified, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state) * 10 + c.force);
    requests.clear();
    const bool untitled = c.state == State::Untitled || c.state == State::UntitledModified;
    if (untitled)
      recording->newUntitledProject();
    else
      recording->openProject(Util::FilePath(String(mix.c_str())));
    const std::string before = recording->getStateFilePath().GetPathString().StdString();
    ASSERT_TRUE(untitled || before == mix) << before;
    recording->setState(c.state);
    window->openFiles({String(other), String(sources + "/x.wav")}, recording.get(), c.force);
    if (c.opens) {
      EXPECT_EQ(recording->getStateFilePath().GetPathString().StdString(), other);
      EXPECT_TRUE(requests.empty());
    } else {
      EXPECT_EQ(recording->getStateFilePath().GetPathString().StdString(), before);
      EXPECT_EQ(recording->getState(), c.state);
      EXPECT_EQ(requests, (Strings{other}));
    }
    // The audio file of the same list is imported either way.
    ASSERT_FALSE(recording->imports.empty());
    EXPECT_EQ(recording->imports.back(), (Strings{"x.wav"}));
  }
}

// The platform's open-files requests reach the rule, never forced, until
// the window disconnects from them.
TEST_F(MainWindowFiles, OpenFilesRequestsStopAtDisconnect) {
  EXPECT_TRUE(window->isConnectedToOpenFiles());
  recording->setState(State::UntitledModified);
  const std::string tvn = sources + "/Elsewhere.tvn";
  window->filesOpened(std::vector<String>{String(sources + "/a.wav"), String(tvn)});
  ASSERT_EQ(recording->imports.size(), 1u);
  EXPECT_EQ(requests, (Strings{tvn}));

  window->disconnectOpenFiles();
  EXPECT_FALSE(window->isConnectedToOpenFiles());
  window->filesOpened(std::vector<String>{String(sources + "/b.wav"), String(tvn)});
  EXPECT_EQ(recording->imports.size(), 1u);
  EXPECT_EQ(requests.size(), 1u);
}

}  // namespace
