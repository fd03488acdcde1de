#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/SystemInfo.h"
#include "app/mainwindow/Commands.h"
#include "app/mainwindow/tests/MenuSupport.h"
#include "ui/cocoa/FilePanels.h"
#include "ui/cocoa/FrameView.h"
#include "ui/core/Frame.h"

namespace {

using menu_test::State;
using Strings = std::vector<std::string>;

using FileEditCommands = menu_test::Fixture;

// The save commands by project state: what each reports and which dialog it
// raises; a saved project is written without a dialog.
TEST_F(FileEditCommands, SaveCommandsFollowTheProjectState) {
  const struct {
    const char* command;
    State state;
    bool handled;
    std::vector<unsigned> dialogs;
  } cases[] = {
      {"File.SaveProject", State::Untitled, false, {}},
      {"File.SaveProject", State::UntitledModified, true, {3}},
      {"File.SaveProjectAs", State::Untitled, false, {}},
      {"File.SaveProjectAs", State::UntitledModified, true, {3}},
      {"File.SaveProjectAs", State::Saved, true, {3}},
      // This system's own rule, as the menu item: a project never saved
      // has only its temporary untitled folder, where a session file would
      // be lost with it.
      {"File.SaveSessionAs", State::UntitledModified, false, {}},
      {"File.SaveSessionAs", State::Saved, true, {4}},
      {"File.SaveSessionAs", State::SavedModified, true, {4}},
      // Nothing to save: the question is skipped and the new project's
      // dialog comes at once; over changes the question is asked.
      {"File.NewProject", State::Saved, true, {5, 2}},
      {"File.NewProject", State::SavedModified, true, {5}},
      {"File.ExportAudio", State::Saved, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.command << " in state " << static_cast<unsigned>(c.state));
    reach(c.state);
    const size_t before = dialogs->getLaunches().size();
    EXPECT_EQ(invoke(c.command), c.handled);
    const std::vector<unsigned> all = launched();
    EXPECT_EQ(std::vector<unsigned>(all.begin() + static_cast<long>(before), all.end()), c.dialogs);
  }
}

TEST_F(FileEditCommands, SaveWritesASavedProjectWithoutADialog) {
  reach(State::SavedModified);
  std::filesystem::remove(stateFile());
  EXPECT_TRUE(invoke("File.SaveProject"));
  EXPECT_TRUE(project_test::exists(stateFile()));
  EXPECT_EQ(project->getState(), State::Saved);
  EXPECT_TRUE(dialogs->getLaunches().empty());
}

TEST_F(FileEditCommands, ExportNeedsTracks) {
  reach(State::Saved);
  menuController->tracksChanged();
  EXPECT_FALSE(invoke("File.ExportAudio"));
  importAndWait({source("a.wav")}, 1);
  menuController->tracksChanged();
  EXPECT_TRUE(invoke("File.ExportAudio"));
  EXPECT_EQ(launched(), (std::vector<unsigned>{8}));
}

// Close: an unchanged project closes at once (an untitled one takes its
// place); a changed one asks, and the cancelled question keeps it.
TEST_F(FileEditCommands, CloseProjectAsksOnlyAboutUnsavedChanges) {
  reach(State::Saved);
  const std::string saved = stateFile();
  EXPECT_TRUE(invoke("File.CloseProject"));
  EXPECT_EQ(project->getState(), State::Untitled);
  ASSERT_EQ(dialogs->getLaunches().size(), 1u);
  EXPECT_FALSE(dialogs->getLaunches()[0].shown);

  reach(State::SavedModified);
  dialogController->setClosing(true);
  EXPECT_TRUE(invoke("File.CloseProject"));
  EXPECT_EQ(project->getState(), State::SavedModified);
  ASSERT_EQ(dialogs->getLaunches().size(), 2u);
  EXPECT_EQ(dialogs->getLaunches()[1].index, 6u);
  EXPECT_TRUE(dialogs->getLaunches()[1].shown);
  EXPECT_FALSE(dialogController->isClosing()) << "the cancelled question abandons the close";
  EXPECT_FALSE(dialogs->isClosePending());
}

TEST_F(FileEditCommands, AudioDevicesAndPreferences) {
  const int devices = main_window_test::findItem(*menus->getEditMenu(), "Audio Devices");
  ASSERT_GE(devices, 0);
  host->getMenu()->invoke(menus->getEditMenu()->getItems()[static_cast<size_t>(devices)].id);
  EXPECT_EQ(launched(), (std::vector<unsigned>{0}));
  int requested = 0;
  ScopedConnection c = menuController->preferencesRequested.connect([&] { ++requested; });
  EXPECT_TRUE(invoke("Edit.Preferences"));
  EXPECT_EQ(requested, 1);
  // Without an application there is nothing to quit; never handled.
  EXPECT_FALSE(invoke("File.ExitApplication"));
}

// Edit's Undo and Redo run the history's commands, as Ctrl+Z and
// Shift+Ctrl+Z do.
TEST_F(FileEditCommands, UndoAndRedoItemsRunTheHistorysCommands) {
  std::vector<std::string> ran;
  for (const char* id : {"Edit.Undo", "Edit.Redo"}) {
    const std::string name = id;
    commands().connectCommand(String(id), String(id), menus.get(), [&ran, name]() {
      ran.push_back(name);
      return true;
    });
  }
  for (const char* item : {"Undo", "Redo"}) {
    const int i = main_window_test::findItem(*menus->getEditMenu(), item);
    ASSERT_GE(i, 0) << item;
    host->getMenu()->invoke(menus->getEditMenu()->getItems()[static_cast<size_t>(i)].id);
  }
  EXPECT_EQ(ran, (std::vector<std::string>{"Edit.Undo", "Edit.Redo"}));
}

TEST_F(FileEditCommands, CommandsHaveTheirDisplayNames) {
  const struct {
    const char* id;
    const char* name;
  } cases[] = {
      {"File.NewProject", "New Project"},          {"File.OpenProject", "Open Project"},
      {"File.ClearRecentProjects", "Clear Recent Projects"}, {"File.SaveProject", "Save Project"},
      {"File.SaveProjectAs", "Save Project As"},   {"File.SaveSessionAs", "Save Session (.TVN) As"},
      {"File.ImportAudio", "Import Audio"},        {"File.ExportAudio", "Export Audio"},
      {"File.CloseProject", "Close Project"},      {"File.ExitApplication", "Exit Application"},
      {"Edit.Preferences", "Preferences"},
  };
  for (const auto& c : cases) EXPECT_EQ(commands().getCommandDescription(String(c.id)).name, String(c.name)) << c.id;
}

class FileEditPanels : public FileEditCommands {
 protected:
  void SetUp() override {
    FileEditCommands::SetUp();
    platform().setWindowServer(true);
  }
  void TearDown() override {
    platform().setWindowServer(false);
    FileEditCommands::TearDown();
  }
  // Runs fn on the showing panel from the script.
  void withPanel(std::function<void(UI::Native::FilePanelControl&)> fn) {
    platform().queueRun([fn] {
      UI::Native::FilePanelControl* p = UI::Native::getShowingFilePanel();
      ASSERT_NE(p, nullptr) << "no panel is showing";
      fn(*p);
    });
  }
};

// The import panel starts in the last import folder, offers the audio
// types, blocks the canvas's frames while it runs and hands the chosen
// files on; a cancelled panel imports nothing and keeps the folder.
TEST_F(FileEditPanels, ImportRunsItsPanelAndHandsTheFilesOn) {
  reach(State::Saved);
  source("a.wav");
  source("b.wav");
  std::ofstream(sources + "/notes.txt") << "x";
  preferences->SetString(String("LastAudioFilesFolder"), String((sources + "/").c_str()));

  std::string folder;
  Strings allowed;
  int blockDepth = -1;
  withPanel([&](UI::Native::FilePanelControl& p) {
    folder = p.getFolder().GetPathString().StdString();
    for (const String& t : p.getAllowedTypes()) allowed.push_back(t.StdString());
    blockDepth = host->getFrame()->getInputBlockDepth();
    p.select(String("a.wav"), false);
    p.select(String("b.wav"), true);
    p.confirm();
  });
  EXPECT_TRUE(invoke("File.ImportAudio"));
  EXPECT_EQ(folder, sources + "/");
  EXPECT_EQ(allowed, (Strings{"wav", "mp3", "aiff", "aif", "flac"}));
  EXPECT_GT(blockDepth, 0);
  EXPECT_EQ(host->getFrame()->getInputBlockDepth(), 0);
  ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 2 && allReady(); }));
  EXPECT_EQ(trackFiles(), (Strings{"a.wav", "b.wav"}));

  preferences->SetString(String("LastAudioFilesFolder"), String("/elsewhere/"));
  withPanel([](UI::Native::FilePanelControl& p) { p.cancel(); });
  EXPECT_TRUE(invoke("File.ImportAudio"));
  EXPECT_EQ(preferences->GetString(String("LastAudioFilesFolder"), String()), String("/elsewhere/"));
  pump();
  EXPECT_EQ(project->getTrackCount(), 2u);
}

// Without a last import folder (or with one that is gone) the import panel
// starts in the user's documents folder.
TEST_F(FileEditPanels, ImportStartsInTheDocumentsFolderWithoutALastFolder) {
  reach(State::Saved);
  const std::string documents = Util::GetDocumentsFolder().GetPathString().StdString();
  std::filesystem::create_directories(documents);
  for (const char* last : {"", "/gone/away/"}) {
    preferences->SetString(String("LastAudioFilesFolder"), String(last));
    std::string folder;
    withPanel([&folder](UI::Native::FilePanelControl& p) {
      folder = p.getFolder().GetPathString().StdString();
      p.cancel();
    });
    EXPECT_TRUE(invoke("File.ImportAudio"));
    EXPECT_EQ(folder, documents) << "last folder \"" << last << "\"";
  }
}

// The project chooser: a cancel is handled and opens nothing; a chosen file
// goes to the dialog views, which open it over an unchanged project.
TEST_F(FileEditPanels, OpenProjectRunsTheChooser) {
  reach(State::Saved);
  const std::string mix = stateFile();
  project->newUntitledProject();
  preferences->SetString(String("LastTvnFilesFolder"),
                         String((std::filesystem::path(mix).parent_path().string() + "/").c_str()));

  withPanel([](UI::Native::FilePanelControl& p) { p.cancel(); });
  EXPECT_TRUE(invoke("File.OpenProject"));
  EXPECT_EQ(project->getState(), State::Untitled);

  Strings allowed;
  withPanel([&](UI::Native::FilePanelControl& p) {
    for (const String& t : p.getAllowedTypes()) allowed.push_back(t.StdString());
    p.open(String(std::filesystem::path(mix).filename().c_str()));
  });
  EXPECT_TRUE(invoke("File.OpenProject"));
  EXPECT_EQ(allowed, (Strings{"", "tvn"}));
  EXPECT_EQ(project->getState(), State::Saved);
  EXPECT_EQ(stateFile(), mix);
  EXPECT_EQ(preferences->GetString(String("LastTvnFilesFolder"), String()),
            String((std::filesystem::path(mix).parent_path().string() + "/").c_str()));
}

}  // namespace
