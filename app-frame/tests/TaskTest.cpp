#include "app-frame/Task.h"

#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "TaskTestSupport.h"
#include "TsBase/Util/Exception.h"

namespace {

using namespace TaskTest;
using Tasks::State;
using Strings = std::vector<std::string>;

TEST(Task, IdsAreConsecutiveAndNewTasksStartClean) {
  auto a = makeTask("a");
  auto b = makeTask("b", 2.5f);
  EXPECT_GE(a->getID(), 1u);
  EXPECT_EQ(b->getID(), a->getID() + 1);
  EXPECT_EQ(b->getPriority(), 2.5f);
  EXPECT_EQ(a->getState(), State::New);
  EXPECT_FALSE(a->getElapsedTime().valid());
  EXPECT_FALSE(a->getRemainingTime().valid());
  EXPECT_FALSE(a->getProgress().valid());
}

TEST(Task, CancelBeforeStartFinishesAtOnce) {
  const struct {
    bool paused;
    Strings events;
  } cases[] = {
      {false, {"New>Queued", "cancelled", "finished", "Queued>Finished"}},
      {true, {"New>QueuedPaused", "cancelled", "QueuedPaused>Queued", "finished", "Queued>Finished"}},
  };
  for (const auto& c : cases) {
    auto task = makeTask("queued");
    SignalLog log;
    log.attach(*task->getSignalBlock());
    task->enqueue(c.paused);
    EXPECT_TRUE(task->cancel());
    EXPECT_FALSE(task->cancel());
    task->run();
    EXPECT_EQ(log.events, c.events);
    EXPECT_EQ(task->executions, 0);
    EXPECT_EQ(task->getState(), State::Finished);
    EXPECT_EQ(task->finishedHooks, 1);
  }
}

TEST(Task, CancelWhileRunningLeavesItToTheWork) {
  bool firstCancel = false, secondCancel = true;
  State during = State::None;
  auto task = makeTask("running", 0, [&](TestTask& t) {
    firstCancel = t.cancel();
    secondCancel = t.cancel();
    during = t.getState();
    EXPECT_TRUE(t.getCancelFlag());
  });
  SignalLog log;
  log.attach(*task->getSignalBlock());
  EXPECT_TRUE(task->runNow());
  EXPECT_FALSE(task->runNow());
  EXPECT_TRUE(firstCancel);
  EXPECT_FALSE(secondCancel);
  EXPECT_EQ(during, State::Running);
  EXPECT_TRUE(task->isCancelled());
  EXPECT_EQ(log.events, (Strings{"New>Queued", "started", "Queued>Running", "cancelled", "finished",
                                 "Running>Finished"}));
}

TEST(Task, FailingWorkEndsFailedWithItsText) {
  const struct {
    const char* name;
    std::function<void(TestTask&)> work;
    const char* text;
  } cases[] = {
      {"ours", [](TestTask&) { TS_THROW(Exception::Base, "decoder failed"); }, "decoder failed"},
      {"standard", [](TestTask&) { throw std::runtime_error("disk full"); }, "disk full"},
      {"anything", [](TestTask&) { throw 42; }, "Unknown error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto task = makeTask(c.name, 0, c.work);
    SignalLog log;
    task->enqueue(false);
    log.attach(*task->getSignalBlock());
    EXPECT_NO_THROW(task->run());
    EXPECT_EQ(task->getState(), State::Finished);
    EXPECT_FALSE(task->isCancelled());
    EXPECT_TRUE(task->isFailed());
    EXPECT_EQ(task->getOutcome(), Tasks::Outcome::Failed);
    EXPECT_EQ(task->getFailureText(), c.text);
    EXPECT_EQ(log.events, (Strings{"started", "Queued>Running", std::string("failed ") + c.text, "finished",
                                   "Running>Finished"}));
  }

  // An asynchronous task that throws ends too: nobody will call finish.
  auto async = makeTask("async failure", 0, [](TestTask&) { throw std::runtime_error("no device"); });
  async->async = true;
  async->runNow();
  EXPECT_EQ(async->getOutcome(), Tasks::Outcome::Failed);
}

TEST(Task, SuccessCancellationAndFailureAreThreeOutcomes) {
  auto succeeded = makeTask("succeeds");
  auto cancelled = makeTask("cancelled while running", 0, [](TestTask& t) { t.cancel(); });
  auto stopped = makeTask("throws once cancelled", 0, [](TestTask& t) {
    t.cancel();
    throw std::runtime_error("aborted");
  });
  auto queued = makeTask("cancelled before it ran");
  EXPECT_EQ(succeeded->getOutcome(), Tasks::Outcome::None);
  succeeded->runNow();
  cancelled->runNow();
  stopped->runNow();
  queued->enqueue(false);
  queued->cancel();
  EXPECT_EQ(succeeded->getOutcome(), Tasks::Outcome::Succeeded);
  EXPECT_EQ(cancelled->getOutcome(), Tasks::Outcome::Cancelled);
  EXPECT_EQ(stopped->getOutcome(), Tasks::Outcome::Cancelled);
  EXPECT_FALSE(stopped->isFailed());
  EXPECT_EQ(queued->getOutcome(), Tasks::Outcome::Cancelled);
  for (const auto& task : {succeeded, cancelled, stopped, queued}) {
    EXPECT_EQ(task->getState(), State::Finished) << task->getName().StdString();
    EXPECT_FALSE(task->fail("too late")) << task->getName().StdString();
    EXPECT_FALSE(task->isFailed()) << task->getName().StdString();
  }
}

TEST(Task, AsynchronousTaskRunsUntilFinish) {
  auto task = makeTask("async");
  task->async = true;
  task->finish();
  EXPECT_EQ(task->getState(), State::New);
  task->runNow();
  EXPECT_EQ(task->getState(), State::Running);
  task->finish();
  EXPECT_EQ(task->getState(), State::Finished);
  EXPECT_EQ(task->finishedHooks, 1);
}

TEST(Task, PauseAndResumeTransitions) {
  Tasks::WaitCondition condition("test");
  auto task = makeTask("pausing", 0, [&](TestTask& t) {
    EXPECT_FALSE(t.pause());
    t.setWaitCondition(&condition);  // too late: only queued tasks take one
    EXPECT_FALSE(t.pause());
  });
  EXPECT_FALSE(task->pause());
  EXPECT_FALSE(task->resume());
  task->runNow();

  auto withCondition = makeTask("pausing with condition", 0, [](TestTask& t) {
    EXPECT_TRUE(t.pause());
    EXPECT_EQ(t.getState(), State::PauseRequested);
    EXPECT_FALSE(t.pause());
    EXPECT_FALSE(t.resume());
  });
  withCondition->enqueue(false);
  EXPECT_TRUE(withCondition->pause());
  EXPECT_EQ(withCondition->getState(), State::QueuedPaused);
  EXPECT_FALSE(withCondition->pause());
  withCondition->setWaitCondition(&condition);
  EXPECT_TRUE(withCondition->resume());
  withCondition->run();
  EXPECT_EQ(withCondition->getState(), State::Finished);
  EXPECT_FALSE(withCondition->pause());
  EXPECT_FALSE(withCondition->resume());
}

TEST(Task, PausedWorkerSleepsUntilWokenAndPauseLeavesElapsedTime) {
  FakeClock clock;
  Tasks::WaitCondition condition("test");
  std::atomic<bool> stop{false};
  auto task = makeTask("worker", 0, [&stop](TestTask& t) {
    while (!stop) {
      t.waitWhilePaused();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  task->enqueue(false);
  task->setWaitCondition(&condition);
  std::thread worker([task] { task->run(); });
  ASSERT_TRUE(waitFor([&] { return task->getState() == State::Running; }));

  clock.set(1000);
  EXPECT_TRUE(task->pause());
  ASSERT_TRUE(waitFor([&] { return task->getState() == State::Paused; }));
  clock.set(3000);
  EXPECT_FLOAT_EQ(task->getElapsedTime().get(), 3.0f);
  EXPECT_TRUE(task->resume());
  EXPECT_EQ(task->getState(), State::ResumeRequested);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(task->getState(), State::ResumeRequested);
  task->wakeWaiter();
  ASSERT_TRUE(waitFor([&] { return task->getState() == State::Running; }));
  EXPECT_FLOAT_EQ(task->getElapsedTime().get(), 1.0f);

  EXPECT_TRUE(task->pause());
  ASSERT_TRUE(waitFor([&] { return task->getState() == State::Paused; }));
  task->cancelAndWake();
  stop = true;
  worker.join();
  EXPECT_EQ(task->getState(), State::Finished);
  EXPECT_TRUE(task->isCancelled());
}

TEST(Task, ProgressFormsASmoothedEstimate) {
  FakeClock clock;
  std::vector<float> remaining;
  auto task = makeTask("estimating", 0, [&](TestTask& t) {
    clock.set(500);
    t.setProgress(0.005f);
    t.setProgress(0.5f);
    remaining.push_back(t.getRemainingTime().valid() ? t.getRemainingTime().get() : -1.0f);
    clock.set(10000);
    t.setProgress(0.005f);
    remaining.push_back(t.getRemainingTime().valid() ? t.getRemainingTime().get() : -1.0f);
    t.setProgress(0.5f);
    remaining.push_back(t.getRemainingTime().get());
    clock.set(10100);
    t.setProgress(0.6f);
    remaining.push_back(t.getRemainingTime().get());
    clock.set(20000);
    t.restartTimeEstimate();
    clock.set(21000);
    t.setProgress(0.8f);
    remaining.push_back(t.getRemainingTime().get());
    t.setProgress(checked_value<float>());
  });
  SignalLog log;
  task->enqueue(false);
  log.attach(*task->getSignalBlock());
  task->run();
  ASSERT_EQ(remaining.size(), 5u);
  EXPECT_EQ(remaining[0], -1.0f);
  EXPECT_EQ(remaining[1], -1.0f);
  EXPECT_FLOAT_EQ(remaining[2], 10.0f);
  // Weight 0.855 for the old 20 s, the rest for 10.1 s / 0.6.
  const float estimate = 0.145f * 10.1f / 0.6f + 0.855f * 20.0f;
  EXPECT_NEAR(remaining[3], 0.4f * estimate, 1e-3);
  // After the restart only the second since the baseline counts, and the
  // kept estimate weighs fully again.
  EXPECT_NEAR(remaining[4], 0.2f * (0.05f * 1.0f / 0.8f + 0.95f * estimate), 1e-3);
  EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "progress 0.005000"), 2);
  EXPECT_FALSE(task->getProgress().valid());
  EXPECT_EQ(log.events.back(), "Running>Finished");
}

TEST(Task, PrerequisitesOnlyWhileNewAndEachOnce) {
  auto task = makeTask("dependent");
  auto first = makeTask("first");
  auto second = makeTask("second");
  task->addPrerequisite(first);
  task->addPrerequisites({first, second});
  task->addPrerequisite(task);
  task->addPrerequisite(nullptr);
  EXPECT_EQ(task->getPrerequisites(), (std::set<std::shared_ptr<Tasks::Task>>{first, second}));
  task->enqueue(false);
  task->addPrerequisite(makeTask("late"));
  EXPECT_EQ(task->getPrerequisites().size(), 2u);
}

TEST(Task, SignalsGoOutOnTheCurrentBlockAndOnFinishedStaysOnTheFirst) {
  auto task = makeTask("moved", 0, [](TestTask& t) { t.setProgress(0.25f); });
  SignalLog first, second;
  first.attach(*task->getSignalBlock());
  task->enqueue(false);
  auto block = std::make_shared<Tasks::TaskSignalBlock>();
  second.attach(*block);
  task->setSignalBlock(block);
  EXPECT_EQ(&task->getProgressSignal(), &block->progress);
  task->run();
  EXPECT_EQ(first.events, (Strings{"New>Queued"}));
  EXPECT_EQ(second.events, (Strings{"started", "Queued>Running", "progress 0.250000", "finished", "Running>Finished"}));
  EXPECT_EQ(task->finishedHooks, 0);
}

}  // namespace
