#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app-frame/CommandManager.h"
#include "app/controllers/DialogController.h"
#include "app/controllers/ExportDialogController.h"
#include "app/controllers/FileTagDialogController.h"
#include "app/mainwindow/Commands.h"
#include "app/mainwindow/MainWindow.h"
#include "app/project/tests/ProjectTestSupport.h"
#include "app/tasks/TavroTask.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/panels/progress/TavroProgressDialog.h"

namespace {

// A task that stays running until the test ends.
class HeldTask : public Tasks::TavroTask {
 public:
  HeldTask() : Tasks::TavroTask(String("Held"), 0.0f, String("Working")) {}
  bool completesAsynchronously() const override { return true; }
};

class MainWindowProgress : public project_test::Fixture {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tavro-progress-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    temporary = pattern;
    const char* previous = std::getenv("TMPDIR");
    if (previous) previousTemporary = previous;
    setenv("TMPDIR", temporary.c_str(), 1);
    project_test::Fixture::SetUp();
    canvas = std::make_unique<UI::Canvas>(String("Tavro7App"), 7000, 5, String("Tavro/Shared/resources"),
                                          String("UI/Layout"));
    host.reset(UI::Native::createHostWindow(canvas.get(), String("Main")));
    host->open(nullptr, nullptr, String("Main"), UI::Rect(100, 899, 100, 699), false, true,
               UI::Native::HostWindowStyle(), false);
    window = std::make_unique<UI::MainWindow>(canvas.get(), host.get(), engine.get(), &taskMaster, dsp.get(),
                                              instantiator.get(), nullptr, project.get());
    menusSpy = canvas->getCommandManager()->registerCommand(String(UI::kEnableMenusCommandId), {}).connect(
        [this](const Command::CommandInvocation& i, bool&) {
          if (auto* c = dynamic_cast<const UI::EnableMenusCommand*>(&i)) enableFlags.push_back(c->flag);
        });
  }
  void TearDown() override {
    menusSpy.disconnect();
    window.reset();
    host.reset();
    canvas.reset();
    UI::Native::processPendingEvents();
    project_test::Fixture::TearDown();
    if (previousTemporary.empty())
      unsetenv("TMPDIR");
    else
      setenv("TMPDIR", previousTemporary.c_str(), 1);
    project_test::removeTree(temporary);
  }

  std::string temporary;
  std::string previousTemporary;
  std::unique_ptr<UI::Canvas> canvas;
  std::unique_ptr<UI::Native::HostWindow> host;
  std::unique_ptr<UI::MainWindow> window;
  ScopedConnection menusSpy;
  std::vector<int> enableFlags;
};

// The menus are off from the moment a task reaches the progress window
// until the window reports that all tasks are done.
TEST_F(MainWindowProgress, MenusAreOffWhileTasksRun) {
  UI::Native::HostWindow* progressHost = window->getProgressHostWindow();
  ASSERT_NE(progressHost, nullptr);
  EXPECT_EQ(progressHost->getName(), String("Tavro Progress Host Window"));
  ASSERT_NE(window->getProgressDialog(), nullptr);
  EXPECT_EQ(progressHost->getFrame()->getRootWindow(), window->getProgressDialog());

  auto task = std::make_shared<HeldTask>();
  window->getDialogController()->taskStarted(task);
  EXPECT_EQ(enableFlags, (std::vector<int>{0}));
  window->getProgressDialog()->tasksFinished();
  EXPECT_EQ(enableFlags, (std::vector<int>{0, 1}));
  task->cancel();
  pump();
}

// The file-tag controller's track number follows the selected track, set
// only for all tracks; a single export's title is its file name up to the
// first ".".
TEST_F(MainWindowProgress, FileTagsFollowTheSelectionAndTheExportName) {
  UIControllers::FileTagDialogController* tags = window->getFileTagDialogController();
  UIControllers::ExportDialogController* exports = window->getExportDialogController();
  ASSERT_NE(tags, nullptr);
  ASSERT_NE(exports, nullptr);
  makeProject();
  importAndWait(sourcesNamed({"a.wav", "b.wav"}), 2);
  project->selectTrack(1, false);
  ASSERT_TRUE(pumpUntil([&] { return project->getSelectedTrack().valid(); }));

  exports->fileNameChanged(String("My Song.final.wav"));
  EXPECT_EQ(tags->getTitle(), String("My Song"));
  EXPECT_FALSE(tags->getTrackNumber().valid());

  exports->allTracksChanged(true);
  EXPECT_TRUE(tags->isAllTracks());
  ASSERT_TRUE(tags->getTrackNumber().valid());
  EXPECT_EQ(tags->getTrackNumber().get(), project->getSelectedTrack().get() + 1);
  exports->fileNameChanged(String("Other.wav"));
  EXPECT_EQ(tags->getTitle(), String("My Song"));

  project->trackSelecting(0);
  EXPECT_EQ(tags->getTrackNumber().get(), 1u);
  exports->allTracksChanged(false);
  project->trackSelecting(1);
  EXPECT_FALSE(tags->getTrackNumber().valid());
}

}  // namespace
