/*
 * Checks how a task keeps its progress and error texts, how its info interface shares ownership
 * with it, and how a decorator hands operations on to the task it wraps. Texts are set on the task
 * and read back through the info, from another thread in one test. Where a task is added to a
 * TaskMaster, the master is first switched to synchronous running, then polled twice before
 * results are read, and shut down at the end.
 */
#include "app/tasks/TavroTask.h"

#include <atomic>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app-frame/TaskMaster.h"

namespace {

using Tasks::TaskDecorator;
using Tasks::TavroTask;
using Tasks::TavroTaskDecorator;
using Tasks::TavroTaskInfo;

// A task whose work the test provides.
class WorkTask : public TavroTask {
 public:
  // The using declaration below makes setProgress public, so that work functions written outside
  // the class can call it.
  explicit WorkTask(std::function<void(WorkTask&)> work) : TavroTask("Work", 1.0f), m_work(std::move(work)) {}
  using TaskImpl::setProgress;

 protected:
  // The work gets the task itself, so it can set texts or cancel. What it throws passes through
  // here to the caller of execute, as the tests with throwing work need.
  void execute() override { m_work(*this); }

 private:
  std::function<void(WorkTask&)> m_work;
};

// The third constructor argument is the description; it must not show up as progress text. Unset
// and empty are different states, told apart by valid().
TEST(TavroTask, TextsStartUnsetAndAnEmptyProgressTextIsASetOne) {
  auto task = std::make_shared<TavroTask>("Export", 1.0f, "Exporting Song.wav");
  std::shared_ptr<TavroTaskInfo> info = TavroTask::infoOf(task);
  EXPECT_FALSE(info->getProgressText().valid());
  EXPECT_FALSE(info->getErrorMessage().valid());
  EXPECT_FALSE(info->getErrorTitle().valid());
  EXPECT_EQ(task->getDescription(), String("Exporting Song.wav"));

  task->setProgressText("");
  ASSERT_TRUE(info->getProgressText().valid()) << "an empty text is still a set one";
  EXPECT_EQ(info->getProgressText().get(), String(""));
  task->setProgressText("(2 of 5) 40%");
  EXPECT_EQ(info->getProgressText().get(), String("(2 of 5) 40%"));

  task->setStatusText("Preparing Bounce");
  EXPECT_EQ(task->getStatusText(), String("Preparing Bounce"));
  EXPECT_EQ(info->getProgressText().get(), String("(2 of 5) 40%")) << "the phase and the detail line are apart";
}

TEST(TavroTask, EachErrorReplacesBothTextsAndAnUnsetTitleIsLeftToTheReader) {
  auto task = std::make_shared<TavroTask>("Export", 1.0f);
  // The order matters: the case without a title follows one titled "Export Failed", so a title
  // left over from the earlier error would be noticed. In the last case both texts are empty yet
  // set.
  struct Case {
    const char* message;
    const char* title;  // null: unset
  } cases[] = {{"Failed to write file /a.wav.", "Error"}, {"Locked.", "Export Failed"}, {"The disk is full.", nullptr},
               {"", ""}};
  for (const Case& c : cases) {
    if (c.title)
      task->setError(c.message, String(c.title));
    else
      task->setError(c.message);
    ASSERT_TRUE(task->getErrorMessage().valid()) << c.message;
    EXPECT_EQ(task->getErrorMessage().get(), String(c.message));
    EXPECT_EQ(task->getErrorTitle().valid(), c.title != nullptr) << c.message;
    if (c.title) {
      EXPECT_EQ(task->getErrorTitle().get(), String(c.title));
    }
  }
}

TEST(TavroTask, TheInfoSharesTheTasksOwnershipAndGivesTheTaskItself) {
  auto task = std::make_shared<TavroTask>("Tag", 1.0f);
  std::shared_ptr<TavroTaskInfo> info = TavroTask::infoOf(task);
  // The info is a second owner of the same object, not a copy, so the count goes from 1 to 2.
  EXPECT_EQ(task.use_count(), 2);
  EXPECT_EQ(info->getTask().get(), static_cast<Tasks::Task*>(task.get()));
  EXPECT_EQ(task->getTask(), info->getTask());
  std::weak_ptr<TavroTask> weak = task;
  // From here only the info owns the task. The weak pointer shows whether the object lives without
  // adding an owner itself.
  task.reset();
  EXPECT_FALSE(weak.expired()) << "the info keeps the task";
  EXPECT_EQ(info->getTask()->getName(), String("Tag"));
  info.reset();
  EXPECT_TRUE(weak.expired());

  // A task on the stack has no shared_ptr owner, so there is no ownership to share and getTask
  // must throw.
  TavroTask loose("Loose", 1.0f);
  EXPECT_THROW(static_cast<TavroTaskInfo&>(loose).getTask(), std::bad_weak_ptr);
}

TEST(TavroTask, AFailureReportedInTheWorkIsReadableAfterTheTaskHasFinished) {
  Tasks::TaskMaster master;
  master.setRunSynchronously();
  // The error is set before the cancel, and the outcome is then Cancelled, not Failed; the message
  // must outlive the end of the run.
  auto task = std::make_shared<WorkTask>([](WorkTask& self) {
    self.setProgress(0.5f);
    self.setError("Failed to write file /out/a.wav.", String("Error"));
    self.cancel();
  });
  bool finished = false;
  master.addTask(task);
  // Connected after the task is added but before the first poll, which is early enough for the
  // handler to see the finish.
  master.getFinishedSignal(task->getID()).connect([&finished] { finished = true; });
  master.poll();
  master.poll();
  EXPECT_TRUE(finished);
  EXPECT_EQ(task->getState(), Tasks::State::Finished);
  EXPECT_EQ(task->getOutcome(), Tasks::Outcome::Cancelled);
  std::shared_ptr<TavroTaskInfo> info = TavroTask::infoOf(task);
  EXPECT_EQ(info->getErrorMessage().value_or(String()), String("Failed to write file /out/a.wav."));
  EXPECT_EQ(info->getErrorTitle().value_or(String()), String("Error"));
  master.shutdown();
}

// Work that throws fails the task, and the failure is told with its reason
// (memory that ran out as such), unless the work told one itself; the text
// is there when the finished signal arrives.
TEST(TavroTask, WorkThatThrowsIsToldWithItsReason) {
  // The expected text is the description, " failed: " and the reason: "Tagging" with
  // runtime_error("bad header") gives "Tagging failed: bad header." With an empty description the
  // task's name, "Work", takes its place. A message set by the work itself is kept unchanged.
  struct Case {
    const char* what;
    std::function<void(WorkTask&)> work;
    const char* description;
    const char* told;
  };
  const Case cases[] = {
      {"memory", [](WorkTask&) { throw std::bad_alloc(); }, "Resampling song.wav", "Resampling song.wav failed: not enough memory."},
      {"no description", [](WorkTask&) { throw std::bad_alloc(); }, "", "Work failed: not enough memory."},
      {"a library's exception", [](WorkTask&) { throw std::runtime_error("bad header"); }, "Tagging", "Tagging failed: bad header."},
      {"told by the work", [](WorkTask& self) {
         self.setError("Failed to export file /out/a.wav. Not enough memory.", String("Error"));
         throw std::bad_alloc();
       }, "Exporting", "Failed to export file /out/a.wav. Not enough memory."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tasks::TaskMaster master;
    master.setRunSynchronously();
    auto task = std::make_shared<WorkTask>(c.work);
    task->setDescription(c.description);
    // Filled inside the finished handler and not after the polls, so a message set later than the
    // signal would leave this empty and fail the comparison.
    std::string atFinish;
    master.addTask(task);
    // A raw pointer is enough for the handler, because task keeps the object alive until the
    // iteration ends.
    TavroTaskInfo* info = task.get();
    master.getFinishedSignal(task->getID()).connect(
        [&atFinish, info] { atFinish = info->getErrorMessage().value_or(String()).StdString(); });
    master.poll();
    master.poll();
    EXPECT_EQ(task->getOutcome(), Tasks::Outcome::Failed);
    EXPECT_EQ(atFinish, c.told);
    EXPECT_EQ(TavroTask::infoOf(task)->getErrorTitle().value_or(String()), String("Error"));
    master.shutdown();
  }
  // A cancelled task that throws was stopped by the cancel: nothing to tell.
  Tasks::TaskMaster master;
  master.setRunSynchronously();
  auto task = std::make_shared<WorkTask>([](WorkTask& self) {
    // The cancel comes before the throw, which decides the outcome: Cancelled with no message,
    // where the same exception alone gives Failed and a text.
    self.cancel();
    throw std::bad_alloc();
  });
  master.addTask(task);
  master.poll();
  master.poll();
  EXPECT_EQ(task->getOutcome(), Tasks::Outcome::Cancelled);
  EXPECT_FALSE(TavroTask::infoOf(task)->getErrorMessage().valid());
  master.shutdown();
}

// A reader on another thread sees only whole texts while the worker writes.
TEST(TavroTask, AReaderNeverSeesAHalfWrittenText) {
  auto task = std::make_shared<TavroTask>("Export", 1.0f);
  // One text is filled with the letter a and the other with b, so a mixture of the two would equal
  // neither.
  const String a("(1 of 2) 50% aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
  const String b("(2 of 2) 100% bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 20000; ++i) {
      // Even rounds write b and odd rounds a, so the text changes with every write.
      task->setProgressText(i % 2 ? a : b);
      task->setError(i % 2 ? a : b, i % 2 ? a : b);
    }
    done = true;
  });
  int torn = 0;
  // The flag is atomic, so this loop sees the writer's end without a lock. Unset texts are passed
  // over because the first read may come before the first write. Message and title are set
  // together, but only the message is read here.
  while (!done) {
    const checked_value<String> text = task->getProgressText();
    if (text.valid() && text.get() != a && text.get() != b) ++torn;
    const checked_value<String> message = task->getErrorMessage();
    if (message.valid() && message.get() != a && message.get() != b) ++torn;
  }
  writer.join();
  EXPECT_EQ(torn, 0);
}

TEST(TaskDecorator, EveryOperationReachesTheInnerTask) {
  Tasks::TaskMaster master;
  master.setRunSynchronously();
  auto inner = std::make_shared<WorkTask>([](WorkTask& self) {
    self.setStatusText("Opening");
    self.setProgress(0.25f);
  });
  auto wrapper = std::make_shared<TavroTaskDecorator>(inner);
  EXPECT_EQ(wrapper->getID(), inner->getID());
  EXPECT_EQ(wrapper->getName(), String("Work"));
  EXPECT_FLOAT_EQ(wrapper->getPriority(), 1.0f);
  EXPECT_EQ(wrapper->getState(), Tasks::State::New);

  // This prerequisite is never run, yet runNow below must return true: a direct run does not wait
  // for prerequisites.
  auto before = std::make_shared<TavroTask>("Before", 1.0f);
  wrapper->addPrerequisite(before);
  EXPECT_EQ(inner->getPrerequisites().count(before), 1u);
  EXPECT_EQ(wrapper->getPrerequisites(), inner->getPrerequisites());

  int started = 0, finished = 0;
  std::vector<float> progress;
  wrapper->getStartedSignal().connect([&started] { ++started; });
  wrapper->getFinishedSignal().connect([&finished] { ++finished; });
  wrapper->getProgressSignal().connect([&progress](float p) { progress.push_back(p); });
  // Equal addresses show that the wrapper gives out the inner task's own signal, so a handler
  // connected through it hears the inner task directly.
  EXPECT_EQ(&wrapper->getFinishedSignal(), &inner->getFinishedSignal());
  EXPECT_TRUE(wrapper->runNow());
  EXPECT_EQ(started, 1);
  EXPECT_EQ(finished, 1);
  // The braces make a vector of one element. The report from the work must be the only one;
  // finishing adds none.
  EXPECT_EQ(progress, std::vector<float>{0.25f});
  EXPECT_EQ(wrapper->getState(), Tasks::State::Finished);
  EXPECT_EQ(wrapper->getStatusText(), String("Opening"));
  EXPECT_FLOAT_EQ(wrapper->getProgress().value_or(0.0f), 0.25f);
  EXPECT_EQ(wrapper->getOutcome(), Tasks::Outcome::Succeeded);
  master.shutdown();
}

// No master and no run are involved: the cancelled signal must have fired by the time cancel()
// returns.
TEST(TaskDecorator, CancellingTheWrapperCancelsTheInnerTask) {
  auto inner = std::make_shared<TavroTask>("Open", 1.0f);
  TaskDecorator wrapper(inner);
  int cancelled = 0;
  wrapper.getCancelledSignal().connect([&cancelled] { ++cancelled; });
  EXPECT_FALSE(wrapper.isCancelled());
  wrapper.cancel();
  EXPECT_TRUE(inner->isCancelled());
  EXPECT_TRUE(wrapper.isCancelled());
  EXPECT_EQ(cancelled, 1);
}

TEST(TaskDecorator, TheWrappersInfoStartsWithAnEmptyProgressTextAndGivesTheInnerTask) {
  auto inner = std::make_shared<TavroTask>("Open", 1.0f);
  // This line must not show through the wrapper, whose progress text is its own and starts set to
  // empty, unlike a plain task's, which starts unset.
  inner->setProgressText("inner's own line");
  auto wrapper = std::make_shared<TavroTaskDecorator>(inner);
  TavroTaskInfo& info = *wrapper;
  ASSERT_TRUE(info.getProgressText().valid());
  EXPECT_EQ(info.getProgressText().get(), String(""));
  EXPECT_FALSE(info.getErrorMessage().valid());
  EXPECT_FALSE(info.getErrorTitle().valid());
  // Someone who holds the wrapper's info gets the inner task from it, not the wrapper.
  EXPECT_EQ(info.getTask(), std::static_pointer_cast<Tasks::Task>(inner));

  // Runs under the task master as the wrapper; the inner task does the work.
  Tasks::TaskMaster master;
  master.setRunSynchronously();
  master.addTask(wrapper);
  master.poll();
  master.poll();
  EXPECT_EQ(inner->getState(), Tasks::State::Finished);
  EXPECT_EQ(wrapper->getState(), Tasks::State::Finished);
  master.shutdown();
}

}  // namespace
