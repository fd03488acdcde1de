/*
 * Drives the progress dialog in a second host window beside the fixture's main window, with held
 * tasks that end when a test finishes them. A task passes from the rig to showTaskProgress, which
 * adds its row, opens or shows the window and blocks input on the main window. Polling the rig's
 * master then carries starts, progress, cancels and ends back to the dialog. The tests compare
 * window geometry, input block depths and signal counts before and after these polls, so leaving
 * out a poll changes what they see.
 */
#include "ui/panels/progress/TavroProgressDialog.h"

#include <gtest/gtest.h>

#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "ui/panels/progress/TavroTaskView.h"
#include "ui/panels/progress/tests/TaskRig.h"
#include "ui/widgets/controls/PixmapButton.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using progress_test::HeldTask;
using progress_test::TaskRig;
using UI::Point;
using UI::Rect;
using UI::Size;
using UI::Dialog::TavroProgressDialog;

// The main window is the fixture's host at screen (100, 200), 400 x 300, on
// one 1920 x 1000 display; the progress window is a second host window of
// the canvas, wired to the dialog as the application's main window does.
class TavroProgressDialogTest : public widget_test::HostedFixture {
 protected:
  TavroProgressDialogTest() {
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    UI::Native::setMainWindowContentView(host->getNativeView());
    makeDialog();
  }
  ~TavroProgressDialogTest() override {
    // The progress window goes while the canvas and the task master it works with still exist.
    progressHost.reset();
    // The main window's view is kept outside the fixture; left set, it would outlast this host and
    // reach the next test.
    UI::Native::setMainWindowContentView(nullptr);
  }

  void makeDialog() {
    progressHost.reset(UI::Native::createHostWindow(canvas.get(), TavroProgressDialog::kHostWindowName));
    dialog = new TavroProgressDialog(progressHost->getFrame(), nullptr, progressHost.get(), &rig.master);
    progressHost->getFrame()->setRootWindow(dialog);
    progressHost->getFrame()->setDrawEnabled(true);
    dialog->sizeChanged.connect(dialog, [this] {
      ++sizeChanges;
      // A dialog higher than 400 leaves the window alone. Six rows give 357 and resize it; seven
      // give 412 and do not, although sizeChanges still counts the change.
      if (dialog->getHeight() <= 400) progressHost->setContentSize(dialog->getSize());
    });
    dialog->tasksFinished.connect(dialog, [this] { ++finishes; });
  }

  std::shared_ptr<HeldTask> start(const char* name) {
    std::shared_ptr<HeldTask> task = rig.start(name);
    // The row is added before the task starts; this poll starts it.
    dialog->showTaskProgress(Tasks::TavroTask::infoOf(task));
    rig.poll();
    return task;
  }
  int mainBlocks() const { return frame->getInputBlockDepth(); }
  int progressBlocks() const { return progressHost->getFrame()->getInputBlockDepth(); }
  static ::testing::AssertionResult matchesGolden(const golden::Pixels& pixels, const char* name) {
    return golden::matchesGolden(std::string(TAVRO_TEST_DATA_DIR) + "/golden/" + name + ".png",
                                 TAVRO_GOLDEN_OUTPUT_DIR, pixels, 2);
  }
  static Point centreOf(const Rect& r) { return Point(r.left + r.width() / 2, r.top + r.height() / 2); }

  // Declared before progressHost and so destroyed after it, because the dialog was given a pointer
  // to this master.
  TaskRig rig;
  std::unique_ptr<UI::Native::HostWindow> progressHost;
  TavroProgressDialog* dialog = nullptr;  // the progress frame's root window
  int sizeChanges = 0;
  int finishes = 0;
};

TEST_F(TavroProgressDialogTest, TheFirstTaskOpensTheWindowCentredOnTheMainWindowAndSizesTheDialog) {
  EXPECT_FALSE(dialog->isOpened());
  EXPECT_EQ(dialog->getDarkBackgroundPosition(), Point(2, 2));
  start("Export Song");

  EXPECT_TRUE(dialog->isOpened());
  EXPECT_TRUE(progressHost->isVisible());
  EXPECT_EQ(dialog->getMainHostWindow(), host.get());
  EXPECT_EQ(progressHost->getTitle(), String("Export Song"));
  // Opened 460 x 120 round the main window's centre; then only the size changed.
  const Point centre = centreOf(host->getFrameRect());
  // The window opens at 460 x 120, so its left edge is 230 and its top 60 from the centre. The
  // later change of height to 82 keeps this corner, which is why the top is still measured with
  // 60.
  EXPECT_EQ(progressHost->getContentRect().left, centre.x - 230);
  EXPECT_EQ(progressHost->getContentRect().top, centre.y - 60);

  UI::TavroTaskView* view = dialog->getTaskView();
  // One row makes the view 25 + 55 = 80 high. The dialog adds 2 for its 82, and the background
  // leaves 2 pixels on every side: 460 - 4 = 456 and 82 - 4 = 78.
  EXPECT_EQ(view->getSize(), Size(450, 80));
  EXPECT_EQ(view->getRows()[0]->getRect().left, 50);
  EXPECT_EQ(view->getRows()[0]->getRect().top, 15);
  EXPECT_EQ(dialog->getSize(), Size(460, 82));
  EXPECT_EQ(progressHost->getContentRect().width(), 460);
  EXPECT_EQ(progressHost->getContentRect().height(), 82);
  EXPECT_EQ(dialog->getDarkBackgroundSize(), Size(456, 78));
  EXPECT_EQ(sizeChanges, 1);
  UI::PixmapButton* cancel = view->getCancelButton();
  // The button is centred in a width of 440, not in the view's 450. Bottom edges are inclusive: 80
  // - 15 - 1 = 64 leaves rows 65 to 79, 15 pixels, below it.
  EXPECT_EQ(cancel->getRect().left, 440 / 2 - cancel->getWidth() / 2);
  EXPECT_EQ(cancel->getRect().bottom, 80 - 15 - 1);
}

TEST_F(TavroProgressDialogTest, WithoutAMainWindowTheWindowCentresOnTheScreen) {
  UI::Native::setMainWindowContentView(nullptr);
  start("Export Song");
  EXPECT_EQ(dialog->getMainHostWindow(), nullptr);
  // The 1920 x 1000 display has its centre at (960, 500), which puts the window's corner at (730,
  // 440).
  EXPECT_EQ(progressHost->getContentRect().left, 960 - 230);
  EXPECT_EQ(progressHost->getContentRect().top, 500 - 60);
}

TEST_F(TavroProgressDialogTest, SixRowsFitTheSeventhGrowsOnlyTheDialog) {
  for (int i = 0; i < 6; ++i) start("Export");
  // Six rows: 25 + 6 * 55 = 355 for the view, plus 2.
  EXPECT_EQ(dialog->getSize(), Size(460, 357));
  EXPECT_EQ(progressHost->getContentRect().height(), 357);
  const Size background = dialog->getDarkBackgroundSize();
  const Rect button = dialog->getTaskView()->getCancelButton()->getRect();
  EXPECT_EQ(background, Size(456, 353));

  start("Export");
  EXPECT_EQ(dialog->getSize(), Size(460, 412));
  // The seventh row skips a slot: its own would start at 15 + 6 * 55 = 345, the next one starts at
  // 400. It therefore lies below the 357 pixels of the window, and the background and button keep
  // their six-row places.
  EXPECT_EQ(dialog->getTaskView()->getRows()[6]->getRect().top, 400);
  EXPECT_EQ(progressHost->getContentRect().height(), 357) << "the main window keeps the six-row size";
  EXPECT_EQ(dialog->getDarkBackgroundSize(), background);
  EXPECT_EQ(dialog->getTaskView()->getCancelButton()->getRect(), button);
}

TEST_F(TavroProgressDialogTest, TwoTasksLeaveOneBlockAndTheSecondTasksTitle) {
  EXPECT_EQ(mainBlocks(), 0);
  start("First");
  EXPECT_EQ(mainBlocks(), 1);
  EXPECT_EQ(progressBlocks(), 0) << "the progress window itself takes input";
  start("Second");
  // The block belongs to the dialog, not to the task. A second one here would need a second
  // release, and the cancel test expects a single cancel to bring the depth to 0.
  EXPECT_EQ(mainBlocks(), 1);
  EXPECT_EQ(progressHost->getTitle(), String("Second"));
  EXPECT_TRUE(dialog->isBlocking());
}

TEST_F(TavroProgressDialogTest, CancelUnblocksAtOnceAndTheWindowHidesOnlyWhenTheLastTaskEnds) {
  std::shared_ptr<HeldTask> a = start("A"), b = start("B");
  dialog->getTaskView()->getCancelButton()->clicked();
  rig.poll();
  EXPECT_EQ(mainBlocks(), 0) << "unblocked before the tasks end";
  // At least one, because the number of signals during a cancel is left open; the end of the last
  // task is counted exactly, from a value taken just before.
  EXPECT_GE(finishes, 1) << "the menus come back";
  EXPECT_EQ(dialog->getTaskView()->getRows().size(), 2u);
  EXPECT_TRUE(progressHost->isVisible());

  a->finish();
  rig.poll();
  EXPECT_TRUE(progressHost->isVisible());
  // Back from the two-row height, 25 + 2 * 55 + 2 = 137, to that of one row.
  EXPECT_EQ(dialog->getSize(), Size(460, 82));
  const int before = finishes;
  b->finish();
  rig.poll();
  EXPECT_EQ(finishes, before + 1);
  EXPECT_FALSE(progressHost->isVisible());
  EXPECT_TRUE(dialog->isOpened()) << "the next task shows the same window again";

  // Hiding did not close the window, so this task must both show it and block the main window
  // again.
  start("C");
  EXPECT_TRUE(progressHost->isVisible());
  EXPECT_EQ(mainBlocks(), 1);
}

TEST_F(TavroProgressDialogTest, ClosingTheWindowCancelsEveryTaskAndTheNextTaskReopensIt) {
  std::shared_ptr<HeldTask> a = start("A"), b = start("B");
  UI::Native::ScriptedEvent close;
  close.kind = UI::Native::ScriptedEvent::CloseButton;
  close.target = progressHost.get();
  UI::Native::getHeadlessPlatform().deliver(close);
  UI::Native::processPendingEvents();
  EXPECT_TRUE(a->isCancelled());
  EXPECT_TRUE(b->isCancelled());
  EXPECT_FALSE(dialog->isOpened());
  EXPECT_EQ(mainBlocks(), 0);

  // Closing the window cancels the tasks but does not end them; their rows go once they finish and
  // the master is polled.
  rig.poll();
  a->finish();
  b->finish();
  rig.poll();
  EXPECT_TRUE(dialog->getTaskView()->getRows().empty());

  std::shared_ptr<HeldTask> c = start("C");
  EXPECT_TRUE(dialog->isOpened());
  EXPECT_EQ(mainBlocks(), 1);
  EXPECT_EQ(progressHost->getTitle(), String("C"));

  // The reopened window closes through one handler, not one per opening.
  UI::Native::getHeadlessPlatform().deliver(close);
  UI::Native::processPendingEvents();
  // A handler added at every opening would cancel C twice. A's count stays at 1 because its row
  // was gone before the second close.
  EXPECT_EQ(c->cancelCalls, 1);
  EXPECT_EQ(a->cancelCalls, 1);
}

TEST_F(TavroProgressDialogTest, ShowTaskProgressTakesOnlyItsOwnInvocation) {
  Command::CommandManager* commands = canvas->getCommandManager();
  // The right command id on a plain invocation is refused, since it carries no task to show.
  EXPECT_FALSE(commands->dispatchInvocation(Command::CommandInvocation(TavroProgressDialog::kCommandId)));
  EXPECT_FALSE(dialog->isOpened());
  EXPECT_TRUE(dialog->getTaskView()->getRows().empty());

  std::shared_ptr<HeldTask> task = rig.start("Tag Files");
  EXPECT_TRUE(commands->dispatchInvocation(Command::ShowTaskProgressCommand(Tasks::TavroTask::infoOf(task))));
  EXPECT_TRUE(dialog->isOpened());
  EXPECT_EQ(dialog->getTaskView()->getRows().size(), 1u);
  EXPECT_EQ(progressHost->getTitle(), String("Tag Files"));
}

TEST_F(TavroProgressDialogTest, OneTaskLooksAsItShould) {
  useTestFonts();
  canvas->setPaletteColor("DialogBackgroundColor", 0xFF3A3D42u);
  std::shared_ptr<HeldTask> task = rig.start("Export");
  // Set before the row is made, so that it starts with both texts; the progress of 0.4 arrives
  // through the second poll.
  task->setDescription("Exporting Song.wav");
  task->setProgressText("1 of 3");
  dialog->showTaskProgress(Tasks::TavroTask::infoOf(task));
  rig.poll();
  task->report(0.4f);
  rig.poll();
  EXPECT_TRUE(matchesGolden(widget_test::renderAlone(dialog), "progress-dialog-one-task"));
}

TEST_F(TavroProgressDialogTest, NoKeyDoesAnything) {
  int accepted = 0;
  dialog->acceptRequested.connect(dialog, [&accepted] { ++accepted; });
  // Includes 13, which the plain dialog takes as accept; here it must pass on without a signal.
  for (unsigned key : {13u, 27u, 4096u, 9u, 97u}) EXPECT_FALSE(dialog->onKeyDown(key, 0, false)) << key;
  EXPECT_EQ(accepted, 0);
}

}  // namespace
