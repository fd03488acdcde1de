/*
 * Exercises the task view with held tasks on a master that is polled by hand: a row appears when
 * AddTasks is called and follows the master's signals for its task's id until the task ends. The
 * first tests check layout and captions, the next ones cancelling and late signals. The error
 * tests queue work for the message box's own loop, because the poll that ends a failed task does
 * not return until its box is closed. The view's two signals feed counters in the fixture, which
 * show how often rows went and tasks were cancelled.
 */
#include "ui/panels/progress/TavroTaskView.h"

#include <gtest/gtest.h>

#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "ui/cocoa/MessageBox.h"
#include "ui/panels/progress/tests/TaskRig.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/PixmapButton.h"
#include "ui/widgets/saffron/SaffronSmallProgressIndicator.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using progress_test::HeldTask;
using progress_test::TaskRig;
using UI::Rect;
using UI::TavroProgressView;
using UI::TavroTaskView;

class TavroTaskViewTest : public widget_test::WidgetFixture {
 protected:
  TavroTaskViewTest() {
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    useTestFonts();
    // No host window is passed; the error boxes below show without one.
    view = new TavroTaskView(nullptr, frame, root, &rig.master);
    view->viewsChanged.connect(view, [this] { ++viewsChanged; });
    view->taskCancelled.connect(view, [this] { ++cancelled; });
  }
  ~TavroTaskViewTest() override {
    // Deleted before the counters and the master, which the view's handlers and pointer refer to.
    // A test may have deleted the view already and set it to null, and then this does nothing.
    delete view;
    view = nullptr;
  }

  // Does not poll, so the task waits in the master's queue until the test polls. Whether a cancel
  // ends a task at once depends on this.
  std::shared_ptr<HeldTask> add(const char* name, const char* description = "Working") {
    std::shared_ptr<HeldTask> task = rig.start(name, description);
    view->AddTasks(Tasks::TavroTask::infoOf(task));
    return task;
  }
  std::vector<int> rowTops() const {
    std::vector<int> tops;
    for (const auto& row : view->getRows()) tops.push_back(row->getRect().top);
    return tops;
  }

  TaskRig rig;
  TavroTaskView* view = nullptr;
  int viewsChanged = 0;
  int cancelled = 0;
};

TEST_F(TavroTaskViewTest, RowsStackFromFifteenFiftyFiveApartCentredInFourHundredFifty) {
  view->layoutProgressViews();
  EXPECT_EQ(view->getSize(), UI::Size(450, 25)) << "no rows";
  for (int n = 1; n <= 5; ++n) {
    add("Export");
    ASSERT_EQ(view->getRows().size(), static_cast<size_t>(n));
    EXPECT_EQ(view->getSize(), UI::Size(450, 25 + 55 * n)) << n << " rows";
    const TavroProgressView& last = *view->getRows().back();
    // Rect takes left, right, top, bottom, with inclusive edges. A row 350 wide starts at (450 -
    // 350) / 2 = 50 and ends at 399; the second row starts at 15 + 55 = 70 and, being 45 high,
    // ends at 114.
    EXPECT_EQ(last.getRect(), Rect(50, 50 + 349, 15 + 55 * (n - 1), 15 + 55 * (n - 1) + 44)) << n << " rows";
  }
}

TEST_F(TavroTaskViewTest, TheShiftedRowTakesTheNextSlotAndLeavesItsOwnEmpty) {
  // Index 6 is the seventh row: it starts at 15 + 7 * 55 = 400 instead of 345. The rows before and
  // after it keep their own slots, and the view's height counts rows, not slots, so seven rows
  // still give 25 + 7 * 55 = 410.
  view->shiftedViewIndex = 6u;
  struct Case {
    int rows;
    std::vector<int> tops;
    int height;
  } cases[] = {
      {6, {15, 70, 125, 180, 235, 290}, 355},
      {7, {15, 70, 125, 180, 235, 290, 400}, 410},
      {8, {15, 70, 125, 180, 235, 290, 400, 400}, 465},
  };
  int made = 0;
  for (const Case& c : cases) {
    // Rows add up from case to case; each case adds what is lacking.
    while (made < c.rows) {
      add("Export");
      ++made;
    }
    EXPECT_EQ(rowTops(), c.tops) << c.rows << " rows";
    EXPECT_EQ(view->getSize(), UI::Size(450, c.height)) << c.rows << " rows";
  }
}

TEST_F(TavroTaskViewTest, ARowShowsItsTaskAndFollowsItsProgressUntilItEnds) {
  std::shared_ptr<HeldTask> task = add("Export", "Exporting Song.wav");
  // A new text alone sends nothing to the row. The captions are read again when progress is
  // reported, so the right one is still empty after this poll and filled after the next.
  task->setProgressText("3 of 10");
  rig.poll();
  ASSERT_EQ(view->getRows().size(), 1u);
  std::shared_ptr<TavroProgressView> row = view->getRows()[0];
  EXPECT_EQ(row->getName(), String("Export ") + String::Number(task->getID()) + " Task View");
  EXPECT_EQ(row->getLeftCaption()->getText(), String("Exporting Song.wav"));
  EXPECT_EQ(row->getRightCaption()->getText(), String()) << "the status was set after the row was made";

  task->setDescription("Exporting Other.wav");
  task->report(0.25f);
  rig.poll();
  EXPECT_FLOAT_EQ(row->getProgressBar()->getProgress(), 0.25f);
  EXPECT_EQ(row->getLeftCaption()->getText(), String("Exporting Other.wav"));
  EXPECT_EQ(row->getRightCaption()->getText(), String("3 of 10"));
  const Rect right = row->getRightCaption()->getRect();
  // Placed by its own text width, so that the right edge stays 10 pixels from the row's edge
  // whatever the text.
  EXPECT_EQ(right.left, 350 - right.width() - 10);
  // Half of the row's 350, even though this description is shorter.
  EXPECT_EQ(row->getLeftCaption()->getWidth(), 175);
  for (UI::Text* caption : {row->getLeftCaption(), row->getRightCaption()}) {
    // The fallbacks, 0 for the colour and 9 for the font, cannot equal the expected values, so an
    // unset property fails.
    EXPECT_EQ(caption->getProperty<unsigned int>("Color").value_or(0), 0xFFBFDFFFu) << caption->getName().CStr();
    EXPECT_EQ(caption->getFont().value_or(9), 0u) << caption->getName().CStr();
  }
  EXPECT_EQ(row->getProgressBar()->getRect(), Rect(0, 348, 0, 24));

  std::weak_ptr<TavroProgressView> weak = row;
  // The test's own reference has to go first, or the weak pointer could not show that the view
  // released the row.
  row.reset();
  task->finish();
  rig.poll();
  EXPECT_TRUE(view->getRows().empty());
  EXPECT_EQ(viewsChanged, 1);
  EXPECT_TRUE(weak.expired()) << "the list held the only reference";
  EXPECT_EQ(view->getSize(), UI::Size(450, 25));
  EXPECT_EQ(view->getChildCount(), 1u) << "only the cancel button is left";
}

// A wrapped task has no description: its row shows the inner task's status
// text on the left and the wrapper's own progress text on the right.
TEST_F(TavroTaskViewTest, AWrappedTaskShowsItsStatusAndTheWrappersProgressText) {
  // The opener's inner task is a plain task of the framework.
  struct PlainTask : Tasks::TaskImpl {
    PlainTask() : Tasks::TaskImpl("Open", 1.0f) {}
    bool completesAsynchronously() const override { return true; }
  };
  auto inner = std::make_shared<PlainTask>();
  // The inner task alone goes to the master; the wrapper is handed just to the view. The end of
  // the row must therefore come through the inner task's id.
  rig.master.addTask(inner);
  rig.poll();
  inner->setStatusText("Opening song.wav");
  auto wrapper = std::make_shared<Tasks::TavroTaskDecorator>(inner);
  wrapper->setProgressText("(1 of 2)");
  view->AddTasks(wrapper);
  ASSERT_EQ(view->getRows().size(), 1u);
  std::shared_ptr<TavroProgressView> row = view->getRows()[0];
  EXPECT_EQ(row->getLeftCaption()->getText(), String("Opening song.wav"));
  EXPECT_EQ(row->getRightCaption()->getText(), String("(1 of 2)"));
  row.reset();
  inner->finish();
  rig.poll();
  EXPECT_TRUE(view->getRows().empty()) << "the row follows the inner task's id";
}

TEST_F(TavroTaskViewTest, ALongDescriptionIsShortenedInTheMiddleWithItsFullTextAsTooltip) {
  const String text("Exporting the second master of a very long album title.wav to the delivery folder");
  add("Export", text.CStr());
  UI::Text* left = view->getRows()[0]->getLeftCaption();
  const String shown = left->getText();
  EXPECT_NE(shown, text);
  // Half of the row's width of 350 is the limit for the left caption.
  EXPECT_LE(left->measureTextWidth(shown), 175);
  EXPECT_EQ(shown, left->ellipsize(text, 175, UI::EllipsisMode::Middle));
  EXPECT_EQ(left->getProperty<String>("ToolTip").value_or(String()), text);
}

TEST_F(TavroTaskViewTest, CancelAsksEveryTaskAndEachRowGoesOnlyWhenItsTaskEnds) {
  view->cancelAll();
  view->getCancelButton()->clicked();
  EXPECT_EQ(cancelled, 0) << "no rows: nothing to cancel";

  std::shared_ptr<HeldTask> a = add("A"), b = add("B");
  // Starts both tasks. Without this poll the cancel would end them in the queue and their rows
  // would go at once.
  rig.poll();
  view->getCancelButton()->clicked();
  EXPECT_TRUE(a->isCancelled());
  EXPECT_TRUE(b->isCancelled());
  // The cancelled signals arrive with the poll, one for each task.
  rig.poll();
  EXPECT_EQ(cancelled, 2);
  EXPECT_EQ(view->getRows().size(), 2u) << "cancelled tasks keep their rows until they end";

  a->finish();
  rig.poll();
  ASSERT_EQ(view->getRows().size(), 1u);
  // The name contains the task's id, so this proves that B's row stayed and not merely that one
  // row did.
  EXPECT_EQ(view->getRows()[0]->getName(), String("B ") + String::Number(b->getID()) + " Task View");
  b->finish();
  rig.poll();
  EXPECT_TRUE(view->getRows().empty());
  EXPECT_EQ(viewsChanged, 2);
}

TEST_F(TavroTaskViewTest, CancellingTasksThatHaveNotStartedTakesTheirRowsAtOnce) {
  // Not polled: the tasks wait in the queue, and a cancel ends them there.
  std::shared_ptr<HeldTask> a = add("A"), b = add("B"), c = add("C");
  view->cancelAll();
  rig.poll();
  EXPECT_TRUE(a->isCancelled() && b->isCancelled() && c->isCancelled());
  EXPECT_TRUE(view->getRows().empty());
  EXPECT_EQ(viewsChanged, 3);
  // Together with the three isCancelled checks this shows that no task was skipped and none was
  // asked twice, although the rows go as a result of the cancel.
  EXPECT_EQ(a->cancelCalls + b->cancelCalls + c->cancelCalls, 3);
}

TEST_F(TavroTaskViewTest, SignalsForRowsThatAreGoneOrForAGoneViewChangeNothing) {
  std::shared_ptr<HeldTask> task = add("A");
  rig.poll();
  task->finish();
  rig.poll();
  ASSERT_TRUE(view->getRows().empty());
  // The master's signals for the id fire again: no row, no change.
  rig.master.getFinishedSignal(task->getID())();
  // The earlier end already removed the row, so neither signal may find one, and the count stays
  // at the 1 from that removal.
  rig.master.getProgressSignal(task->getID())(0.5f);
  EXPECT_EQ(viewsChanged, 1);

  std::shared_ptr<HeldTask> other = add("B");
  // B's row is still listed when the view goes, so its three signals would reach a deleted view if
  // their handlers stayed active.
  delete view;
  view = nullptr;
  rig.master.getProgressSignal(other->getID())(0.5f);
  rig.master.getFinishedSignal(other->getID())();
  rig.master.getCancelledSignal(other->getID())();
  EXPECT_EQ(cancelled, 0);
}

// Error boxes run in the headless platform's loop; the test presses OK.
class TavroTaskViewErrorTest : public TavroTaskViewTest {
 protected:
  TavroTaskViewErrorTest() { platform().setWindowServer(true); }
  // The platform object is shared beyond this fixture, so the setting is taken back.
  ~TavroTaskViewErrorTest() override { platform().setWindowServer(false); }
  static UI::Native::HeadlessPlatformSupport& platform() { return UI::Native::getHeadlessPlatform(); }

  // While the box shows: note it, run what the test asks, then press OK.
  void whileTheBoxShows(std::function<void()> during) {
    // Must be queued before the poll that ends the task: the box holds that poll until it is
    // closed, so the press has to run from the box's own loop. The function is captured by value
    // because the parameter is gone by then.
    platform().queueRun([this, during] {
      UI::Native::ShowingMessageBox box;
      // With no box up, the queued call does nothing and records nothing.
      if (!UI::Native::getShowingMessageBox(box)) return;
      boxes.push_back(box);
      if (during) during();
      for (size_t i = 0; i < box.buttons.size(); ++i) {
        const Rect r = box.buttonRects[i];
        UI::Native::ScriptedEvent e;
        e.target = box.host;
        e.mouse.x = (r.left + r.right) / 2;
        e.mouse.y = (r.top + r.bottom) / 2;
        // A click is a press followed by a release at the same point, here the middle of the
        // button.
        for (auto k : {UI::Native::ScriptedEvent::LeftDown, UI::Native::ScriptedEvent::LeftUp}) {
          e.kind = k;
          platform().deliver(e);
        }
      }
    });
  }
  std::vector<UI::Native::ShowingMessageBox> boxes;
};

TEST_F(TavroTaskViewErrorTest, AFailedTaskShowsItsErrorAsACriticalBoxAndAnEmptyMessageShowsNone) {
  struct Case {
    const char* message;  // null: none set
    const char* title;    // null: none set
    bool box;
    // An unset title becomes "Error", while a title set to the empty text stays empty. For the
    // message, unset and empty both mean no box.
    const char* shownTitle;
  } cases[] = {{"The disk is full.", nullptr, true, "Error"},
               {"The disk is full.", "Export Failed", true, "Export Failed"},
               {"The disk is full.", "", true, ""},
               {"", nullptr, false, nullptr},
               {nullptr, nullptr, false, nullptr}};
  for (const Case& c : cases) {
    boxes.clear();
    std::shared_ptr<HeldTask> task = add("Export");
    rig.poll();
    if (c.message)
      task->setError(c.message, c.title ? checked_value<String>(String(c.title)) : checked_value<String>());
    whileTheBoxShows(nullptr);
    task->finish();
    rig.poll();
    EXPECT_TRUE(view->getRows().empty()) << (c.message ? c.message : "(unset)");
    ASSERT_EQ(boxes.size(), c.box ? 1u : 0u) << (c.message ? c.message : "(unset)");
    if (c.box) {
      EXPECT_EQ(boxes[0].text, String(c.message));
      EXPECT_EQ(boxes[0].title, String(c.shownTitle)) << (c.title ? c.title : "(unset)");
      EXPECT_EQ(boxes[0].alertStyle, UI::Native::alertStyleForIndex(1));
    }
    // A box not shown leaves the queued press for the next case's box: drain it.
    UI::Native::processPendingEvents();
  }
}

TEST_F(TavroTaskViewErrorTest, ARowThatEndsWhileAnotherRowsBoxShowsGoesByItselfAndTheOthersStay) {
  // B stands before A on purpose. When B's row goes during A's box, A moves from index 1 to 0 and
  // C takes index 1, so a position remembered across the box would remove C.
  std::shared_ptr<HeldTask> b = add("B"), a = add("A"), c = add("C");
  rig.poll();
  a->setError("A failed.");
  // Taken now, because after the two removals C's row is no longer at index 2.
  const String cName = view->getRows()[2]->getName();
  // B's end is delivered while A's box shows (the task master's signal for B's id).
  whileTheBoxShows([this, b] { rig.master.getFinishedSignal(b->getID())(); });
  a->finish();
  rig.poll();
  ASSERT_EQ(boxes.size(), 1u);
  ASSERT_EQ(view->getRows().size(), 1u);
  EXPECT_EQ(view->getRows()[0]->getName(), cName);
  EXPECT_EQ(viewsChanged, 2);
  // The last row is laid out again in the top slot.
  EXPECT_EQ(rowTops(), std::vector<int>{15});
}

}  // namespace

namespace {

// The box runs a loop of its own, in which anything may happen, the view's
// end included: the handler must not touch the view after the box.
TEST_F(TavroTaskViewErrorTest, AViewDestroyedWhileAnErrorBoxShowsIsLeftAlone) {
  std::shared_ptr<HeldTask> a = add("A"), b = add("B");
  rig.poll();
  a->setError("A failed.");
  whileTheBoxShows([this] {
    delete view;
    // Set to null so that the fixture's destructor does not delete the view a second time.
    view = nullptr;
  });
  a->finish();
  rig.poll();
  ASSERT_EQ(boxes.size(), 1u);
  // The view went before A's row could be removed, so no change was announced for it, nor for the
  // rows that went with the view.
  EXPECT_EQ(viewsChanged, 0);
}

}  // namespace
