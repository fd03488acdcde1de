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
#include "app/mainwindow/tests/MainWindowSupport.h"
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

class MainWindowProgress : public main_window_test::Fixture {
 protected:
  void SetUp() override {
    main_window_test::Fixture::SetUp();
    menusSpy = canvas->getCommandManager()->registerCommand(String(UI::kEnableMenusCommandId), {}).connect(
        [this](const Command::CommandInvocation& i, bool&) {
          if (auto* c = dynamic_cast<const UI::EnableMenusCommand*>(&i)) enableFlags.push_back(c->flag);
        });
  }
  void TearDown() override {
    menusSpy.disconnect();
    main_window_test::Fixture::TearDown();
  }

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

  exports->filenameChanged(String("My Song.final.wav"));
  EXPECT_EQ(tags->getTitle(), String("My Song"));
  EXPECT_FALSE(tags->getTrackNumber().valid());

  exports->exportAllTracksChanged(true);
  EXPECT_TRUE(tags->isAllTracks());
  ASSERT_TRUE(tags->getTrackNumber().valid());
  EXPECT_EQ(tags->getTrackNumber().get(), project->getSelectedTrack().get() + 1);
  exports->filenameChanged(String("Other.wav"));
  EXPECT_EQ(tags->getTitle(), String("My Song"));

  project->trackSelecting(0);
  EXPECT_EQ(tags->getTrackNumber().get(), 1u);
  exports->exportAllTracksChanged(false);
  project->trackSelecting(1);
  EXPECT_FALSE(tags->getTrackNumber().valid());
}

// The export controller's own name handling feeds the title: the MP3 name
// Master.final.mp3 titles a single export "Master"; all tracks leave it.
TEST_F(MainWindowProgress, TheExportNameTitlesASingleExport) {
  UIControllers::FileTagDialogController* tags = window->getFileTagDialogController();
  UIControllers::ExportDialogController* exports = window->getExportDialogController();
  exports->setFormat(2);
  exports->setFilename(String("Master.final"));
  EXPECT_EQ(exports->getFilename(), String("Master.final.mp3"));
  EXPECT_EQ(tags->getTitle(), String("Master"));
  exports->setExportAllTracks(true);
  EXPECT_TRUE(tags->isAllTracks());
  exports->setFilename(String("Other"));
  EXPECT_EQ(tags->getTitle(), String("Master"));
  exports->setExportAllTracks(false);
  EXPECT_FALSE(tags->isAllTracks());
}

}  // namespace

namespace {

UI::Size contentSize(const UI::Native::HostWindow& host) {
  const UI::Rect r = host.getContentRect();
  return UI::Size(r.right - r.left + 1, r.bottom - r.top + 1);
}
UI::Point centreOf(const UI::Rect& r) {
  return UI::Point(r.left + (r.right - r.left + 1) / 2, r.top + (r.bottom - r.top + 1) / 2);
}

// The progress window takes the dialog's size and is centred on the main
// window while the dialog is at most 400 pixels high; a taller dialog leaves
// the window's size and place as they were.
TEST_F(MainWindowProgress, TheWindowFollowsTheDialogUpTo400PixelsAndIsCentredOnTheMainWindow) {
  UI::Native::HostWindow* progressHost = window->getProgressHostWindow();
  UI::Dialog::TavroProgressDialog* dialog = window->getProgressDialog();
  ASSERT_NE(progressHost, nullptr);
  ASSERT_NE(dialog, nullptr);
  // Somewhere else first: the centring must move it.
  host->setFrameRect(40, 30, 1000, 700);
  auto task = std::make_shared<HeldTask>();
  window->getDialogController()->taskStarted(task);

  const struct {
    int width, height;
    bool follows;
  } cases[] = {{320, 120, true}, {480, 400, true}, {500, 401, false}, {330, 90, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    const UI::Rect before = progressHost->getFrameRect();
    dialog->setFixedSize(c.width, c.height);
    dialog->sizeChanged();
    const UI::Rect d = dialog->getRect();
    ASSERT_EQ(d.right - d.left + 1, c.width);
    ASSERT_EQ(d.bottom - d.top + 1, c.height);
    if (c.follows) {
      EXPECT_EQ(contentSize(*progressHost), UI::Size(c.width, c.height));
      const UI::Point centre = centreOf(host->getFrameRect());
      const UI::Rect after = progressHost->getFrameRect();
      const int w = after.right - after.left + 1, h = after.bottom - after.top + 1;
      EXPECT_EQ(after.left, centre.x - w / 2);
      EXPECT_EQ(after.top, centre.y - h / 2);
    } else {
      const UI::Rect after = progressHost->getFrameRect();
      EXPECT_EQ(after.left, before.left);
      EXPECT_EQ(after.top, before.top);
      EXPECT_EQ(after.right, before.right);
      EXPECT_EQ(after.bottom, before.bottom);
    }
  }
  task->cancel();
  pump();
}

}  // namespace
