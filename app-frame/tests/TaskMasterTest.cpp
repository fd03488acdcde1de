#include "app-frame/TaskMaster.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "TaskTestSupport.h"

namespace {

using namespace TaskTest;
using Tasks::State;
using Tasks::TaskMaster;
using Strings = std::vector<std::string>;

// Shutdown on another thread; a shutdown that never ends cannot be recovered
// from, so after ten seconds the test program stops with a message.
void shutdownOrDie(TaskMaster& master) {
  std::atomic<bool> done{false};
  std::thread thread([&] {
    master.shutdown();
    done = true;
  });
  if (!waitFor([&] { return done.load(); })) {
    std::fprintf(stderr, "TaskMaster::shutdown did not end within 10 s\n");
    std::abort();
  }
  thread.join();
}

// Tasks that write their name into one log when they run.
class TaskMasterTest : public ::testing::Test {
 protected:
  TaskMaster master;
  Strings ran;

  std::shared_ptr<TestTask> loggingTask(const char* name, float priority = 0.0f) {
    return makeTask(name, priority, [this, name](TestTask&) { ran.push_back(name); });
  }
  void TearDown() override { master.shutdown(); }
};

TEST_F(TaskMasterTest, SynchronousTasksRunInPriorityThenAdditionOrder) {
  master.setRunSynchronously();
  master.addTask(loggingTask("low", 1.0f));
  master.addTask(loggingTask("first of two", 2.0f));
  master.addTask(loggingTask("second of two", 2.0f));
  EXPECT_TRUE(ran.empty());
  master.poll();
  EXPECT_EQ(ran, (Strings{"first of two", "second of two", "low"}));
  EXPECT_EQ(master.getTasks().size(), 3u);
  master.poll();
  EXPECT_TRUE(master.getTasks().empty());
}

TEST_F(TaskMasterTest, LimitStartsTheNextTaskOnlyOnceNoneCountsAsRunning) {
  master.setRunSynchronously();
  master.setMaxRunningTasks(1u);
  EXPECT_EQ(master.getMaxRunningTasks(), checked_value<unsigned>(1u));
  master.addTask(loggingTask("one", 1.0f));
  master.addTask(loggingTask("two", 2.0f));
  master.poll();
  EXPECT_EQ(ran, (Strings{"two"}));
  master.poll();
  EXPECT_EQ(ran, (Strings{"two", "one"}));
}

TEST_F(TaskMasterTest, PrerequisitesGateTheStartAndCancelDependents) {
  master.setRunSynchronously();
  auto base = loggingTask("base", 1.0f);
  auto dependent = loggingTask("dependent", 5.0f);
  dependent->addPrerequisite(base);
  master.addTask(dependent);
  master.addTask(base);
  master.poll();
  EXPECT_EQ(ran, (Strings{"base", "dependent"}));

  auto doomed = loggingTask("doomed", 1.0f);
  auto follower = loggingTask("follower", 1.0f);
  follower->addPrerequisite(doomed);
  master.addTask(follower);
  master.addTask(doomed);
  doomed->cancel();
  master.poll();
  EXPECT_EQ(follower->getState(), State::Finished);
  EXPECT_TRUE(follower->isCancelled());
  EXPECT_EQ(follower->executions, 0);
  master.poll();
  master.poll();
  EXPECT_TRUE(master.getTasks().empty());
}

TEST_F(TaskMasterTest, PausedAddedTwiceAndForeignTasks) {
  master.setRunSynchronously();
  auto held = loggingTask("held");
  master.addTaskPaused(held);
  master.addTaskPaused(held);
  master.addTask(held);
  EXPECT_EQ(held->getState(), State::QueuedPaused);
  EXPECT_EQ(master.getTasks().size(), 1u);
  master.poll();
  EXPECT_TRUE(ran.empty());
  held->resume();
  master.poll();
  EXPECT_EQ(ran, (Strings{"held"}));

  auto foreign = loggingTask("foreign");
  foreign->enqueue(false);
  master.addTask(foreign);
  master.poll();
  master.poll();
  EXPECT_EQ(master.getTasks().count(foreign), 1u);
  EXPECT_EQ(foreign->executions, 0);
  foreign->cancel();
}

// Values posted between two polls collapse into the latest, so the UI side
// always sees where the task got to, its final 1 included.
TEST_F(TaskMasterTest, UISideSeesTheLatestProgressOfAPollAndForgetsFinishedTasks) {
  master.setRunSynchronously();
  auto task = makeTask("progress", 0, [](TestTask& t) {
    t.setProgress(0.1f);
    t.setProgress(0.2f);
    t.setProgress(0.3f);
  });
  SignalLog direct, byID;
  direct.attach(*task->getSignalBlock());
  master.addTask(task);
  const uint32_t id = task->getID();
  byID.events.clear();
  master.getProgressSignal(id).connect(&byID, [&byID](float p) { byID.events.push_back(std::to_string(p)); });
  master.poll();
  EXPECT_EQ(direct.events, (Strings{"New>Queued"}));
  master.poll();
  EXPECT_EQ(direct.events, (Strings{"New>Queued", "started", "Queued>Running", "progress 0.300000", "finished",
                                    "Running>Finished"}));
  EXPECT_EQ(byID.events, (Strings{"0.300000"}));
  EXPECT_EQ(task->finishedHooks, 1);
  EXPECT_TRUE(master.getTasks().empty());
  EXPECT_EQ(&master.getProgressSignal(id), &master.getProgressSignal(0xFFFFFFFFu));
}

// The latest value held back for a task goes out before that task's next
// signal, so a failure never overtakes the progress that preceded it.
TEST_F(TaskMasterTest, HeldBackProgressKeepsItsPlaceBeforeTheTasksNextSignal) {
  master.setRunSynchronously();
  auto task = makeTask("failing", 0, [](TestTask& t) {
    t.setProgress(0.25f);
    t.setProgress(0.5f);
    throw std::runtime_error("disk gone");
  });
  SignalLog log;
  log.attach(*task->getSignalBlock());
  master.addTask(task);
  master.poll();
  master.poll();
  std::vector<std::string> order;
  for (const std::string& e : log.events)
    if (e.rfind("progress", 0) == 0 || e.rfind("failed", 0) == 0 || e == "finished") order.push_back(e.substr(0, 16));
  EXPECT_EQ(order, (Strings{"progress 0.50000", "failed disk gone", "finished"}));
}

// A slot that runs a loop of its own (a message box) polls again from inside
// poll: the inner poll must not touch the pipe being read or the handlers the
// outer poll is walking. Every task still ends exactly once.
TEST_F(TaskMasterTest, APollFromInsideASlotOfPollIsHarmless) {
  master.setRunSynchronously();
  auto first = makeTask("first", 2.0f, [](TestTask& t) { t.setProgress(0.5f); });
  auto second = makeTask("second", 1.0f, [](TestTask& t) { t.setProgress(0.5f); });
  master.addTask(first);
  master.addTask(second);
  int firstFinished = 0, secondFinished = 0, nested = 0;
  master.getFinishedSignal(first->getID()).connect([&] {
    ++firstFinished;
    for (int i = 0; i < 3; ++i, ++nested) master.poll();
  });
  master.getProgressSignal(second->getID()).connect([&](float) {
    for (int i = 0; i < 3; ++i, ++nested) master.poll();
  });
  master.getFinishedSignal(second->getID()).connect([&] { ++secondFinished; });
  for (int i = 0; i < 5 && !master.getTasks().empty(); ++i) master.poll();
  EXPECT_GT(nested, 0);
  EXPECT_EQ(firstFinished, 1);
  EXPECT_EQ(secondFinished, 1);
  EXPECT_TRUE(master.getTasks().empty());
}

TEST_F(TaskMasterTest, TaskAddedComesBeforeTheRecord) {
  bool sawDefault = false;
  ScopedConnection connection = master.taskAdded.connect([&](std::shared_ptr<Tasks::Task> task) {
    sawDefault = &master.getStartedSignal(task->getID()) == &master.getStartedSignal(0xFFFFFFFFu);
  });
  auto task = loggingTask("added");
  master.addTask(task);
  EXPECT_TRUE(sawDefault);
  EXPECT_EQ(&master.getStartedSignal(task->getID()), &task->getStartedSignal());
}

TEST_F(TaskMasterTest, WorkerSignalsArriveOnThePollingThread) {
  std::thread::id workerThread, finishedThread;
  auto task = makeTask("on a worker", 0, [&](TestTask&) { workerThread = std::this_thread::get_id(); });
  task->getFinishedSignal().connect([&] { finishedThread = std::this_thread::get_id(); });
  master.addTask(task);
  ASSERT_TRUE(waitFor([&] {
    master.poll();
    return master.getTasks().empty();
  }));
  EXPECT_NE(workerThread, std::this_thread::get_id());
  EXPECT_EQ(finishedThread, std::this_thread::get_id());
}

// A task that notes the thread it is destroyed on and keeps its worker, once
// its run is over, until the test lets it go.
class LingeringTask : public TestTask {
 public:
  LingeringTask(const std::atomic<bool>& release, std::atomic<bool>& destroyed, std::thread::id& destroyedOn)
      : TestTask("lingering"), release_(release), destroyed_(destroyed), destroyedOn_(destroyedOn) {}
  ~LingeringTask() override {
    destroyedOn_ = std::this_thread::get_id();
    destroyed_ = true;
  }
  void run() override {
    TestTask::run();
    while (!release_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

 private:
  const std::atomic<bool>& release_;
  std::atomic<bool>& destroyed_;
  std::thread::id& destroyedOn_;
};

// A task's connections belong to the UI thread's signals, so the task must
// not die on the worker that ran it, even when the worker lets go last.
TEST_F(TaskMasterTest, ATaskIsFreedOnThePollingThreadWhenItsWorkerLetsGoLast) {
  std::atomic<bool> release{false}, destroyed{false};
  std::thread::id destroyedOn;
  Signal<> closeRequested;  // a UI-side signal the task listens to
  {
    auto task = std::make_shared<LingeringTask>(release, destroyed, destroyedOn);
    closeRequested.connect(task.get(), [] {});
    master.addTask(task);
  }
  ASSERT_TRUE(waitFor([&] {
    master.poll();
    return master.getTasks().empty();
  }));
  EXPECT_FALSE(destroyed) << "its worker still holds it";
  release = true;
  master.getTaskQueue()->Wait();
  master.poll();
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(destroyedOn, std::this_thread::get_id());
  EXPECT_EQ(closeRequested.num_slots(), 0u);
}

TEST_F(TaskMasterTest, PausedTaskFreesItsPlaceAndWakesWhenThereIsRoom) {
  master.setMaxRunningTasks(1u);
  std::atomic<bool> stopLong{false}, stopOther{false};
  auto looping = [](std::atomic<bool>& stop) {
    return [&stop](TestTask& t) {
      while (!stop) {
        t.waitWhilePaused();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    };
  };
  auto longTask = makeTask("long", 2.0f, looping(stopLong));
  auto other = makeTask("other", 1.0f, looping(stopOther));
  master.addTask(longTask);
  auto pollUntil = [this](const std::function<bool()>& done) {
    return waitFor([&] {
      master.poll();
      return done();
    });
  };
  ASSERT_TRUE(pollUntil([&] { return longTask->getState() == State::Running && master.getRunningCount() == 1; }));
  // Added only now: a task whose worker has not reported yet does not count.
  master.addTask(other);
  for (int i = 0; i < 5; ++i) master.poll();
  EXPECT_EQ(other->getState(), State::Queued);

  EXPECT_TRUE(longTask->pause());
  // A task asked to pause no longer counts, paused or not yet.
  ASSERT_TRUE(pollUntil(
      [&] { return other->getState() == State::Running && longTask->getState() == State::Paused; }));

  EXPECT_TRUE(longTask->resume());
  for (int i = 0; i < 5; ++i) master.poll();
  EXPECT_EQ(longTask->getState(), State::ResumeRequested);

  stopOther = true;
  ASSERT_TRUE(pollUntil([&] { return longTask->getState() == State::Running; }));
  EXPECT_EQ(other->getState(), State::Finished);
  stopLong = true;
  ASSERT_TRUE(pollUntil([&] { return master.getTasks().empty(); }));
}

TEST_F(TaskMasterTest, FailingWorkReachesTheUISideAsAFailure) {
  auto task = makeTask("fails on a worker", 0, [](TestTask&) { throw std::runtime_error("codec refused"); });
  SignalLog uiSide;
  uiSide.attach(*task->getSignalBlock());
  master.addTask(task);
  EXPECT_TRUE(waitFor([&] {
    master.poll();
    return master.getTasks().empty();
  }));
  EXPECT_EQ(task->getOutcome(), Tasks::Outcome::Failed);
  EXPECT_EQ(uiSide.events, (Strings{"New>Queued", "started", "Queued>Running", "failed codec refused", "finished",
                                    "Running>Finished"}));
  shutdownOrDie(master);
}

TEST_F(TaskMasterTest, ShutdownLetsWorkCallTheMasterAndStartsNothingNew) {
  std::atomic<bool> entered{false};
  auto followUp = loggingTask("follow-up");
  auto task = makeTask("calls the master on its way out", 0, [&](TestTask& t) {
    entered = true;
    while (!t.isCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    master.addTask(followUp);
    (void)master.getRunningCount();
  });
  master.addTask(task);
  ASSERT_TRUE(waitFor([&] {
    master.poll();
    return entered.load();
  }));
  shutdownOrDie(master);
  EXPECT_EQ(task->getOutcome(), Tasks::Outcome::Cancelled);
  EXPECT_EQ(followUp->executions, 0);
  EXPECT_EQ(followUp->getOutcome(), Tasks::Outcome::Cancelled);
  EXPECT_TRUE(master.getTasks().empty());
  EXPECT_EQ(master.getRunningCount(), 0u);

  // The master works again afterwards.
  master.setRunSynchronously();
  master.addTask(loggingTask("after shutdown"));
  master.poll();
  EXPECT_EQ(ran, (Strings{"after shutdown"}));
}

TEST_F(TaskMasterTest, ShutdownEndsWithAnAsynchronousTaskThatNeverFinishes) {
  auto pending = makeTask("waits for a reply");
  pending->async = true;
  master.addTask(pending);
  master.poll();
  master.poll();
  ASSERT_EQ(pending->getState(), State::Running);
  EXPECT_EQ(master.getRunningCount(), 1u);
  shutdownOrDie(master);
  EXPECT_TRUE(pending->isCancelled());
  EXPECT_TRUE(master.getTasks().empty());
  EXPECT_EQ(master.getRunningCount(), 0u);
}

TEST_F(TaskMasterTest, ShutdownCancelsEverythingAndClears) {
  std::atomic<bool> entered{false};
  auto running = makeTask("running", 1.0f, [&](TestTask& t) {
    entered = true;
    while (!t.isCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  auto waiting = loggingTask("waiting", 0.0f);
  master.setMaxRunningTasks(1u);
  master.addTask(running);
  ASSERT_TRUE(waitFor([&] {
    master.poll();
    return entered.load() && master.getRunningCount() == 1;
  }));
  master.addTask(waiting);
  master.poll();
  int cleared = 0;
  ScopedConnection connection = master.tasksCleared.connect([&cleared] { ++cleared; });
  master.shutdown();
  EXPECT_EQ(cleared, 1);
  EXPECT_TRUE(master.getTasks().empty());
  EXPECT_TRUE(running->isCancelled());
  EXPECT_EQ(running->getState(), State::Finished);
  EXPECT_EQ(waiting->executions, 0);
  EXPECT_EQ(master.getRunningCount(), 0u);
}

}  // namespace

namespace {

TEST(TaskMasterLifetime, DestructionWithoutShutdownStopsRunningWork) {
  std::atomic<bool> entered{false};
  auto task = TaskTest::makeTask("left running", 0, [&entered](TaskTest::TestTask& t) {
    entered = true;
    while (!t.isCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  {
    Tasks::TaskMaster master;
    master.addTask(task);
    master.poll();
    ASSERT_TRUE(TaskTest::waitFor([&] { return entered.load(); }));
  }
  EXPECT_TRUE(task->isCancelled());
  EXPECT_EQ(task->getState(), Tasks::State::Finished);
}

}  // namespace
