#include "app-frame/TaskGroup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "TaskTestSupport.h"
#include "app-frame/TaskMaster.h"

namespace {

using namespace TaskTest;
using Tasks::Outcome;
using Tasks::State;
using Tasks::TaskGroup;
using Strings = std::vector<std::string>;

class LoggedGroup : public TaskGroup {
 public:
  explicit LoggedGroup(Strings& log) : TaskGroup("ResampleAndSegment"), log(log) {
    started.connect([this] { this->log.push_back("started"); });
    cancelled.connect([this] { this->log.push_back("cancelled"); });
    finished.connect([this] { this->log.push_back("finished"); });
    failed.connect([this](const String& reason) { this->log.push_back("failed " + reason.StdString()); });
  }
  Strings& log;

 protected:
  void onFinished() override { log.push_back("onFinished"); }
};

TEST(TaskGroup, EmptyGroup) {
  TaskGroup group("empty");
  EXPECT_EQ(group.getCombinedState(), State::None);
  EXPECT_FALSE(group.getProgress().valid());
  EXPECT_FALSE(group.getRemainingTime().valid());
  EXPECT_FALSE(group.getElapsedTime().valid());
  EXPECT_FALSE(group.getCancelled().valid());
  EXPECT_FALSE(group.getStatusText().second);
  EXPECT_TRUE(group.cancel());
  EXPECT_FALSE(group.addTask(nullptr));
  EXPECT_FALSE(group.addToMaster(nullptr));
}

TEST(TaskGroup, ProgressIsTheMeanWithFinishedMembersCountingOne) {
  TaskGroup group("progress");
  auto done = makeTask("done");
  auto half = makeTask("half", 0, [](TestTask& t) {
    t.setProgress(0.5f);
    t.async = true;
  });
  group.addTask(done);
  group.addTask(half);
  std::vector<float> seen;
  group.progress.connect([&seen](float p) { seen.push_back(p); });
  EXPECT_FALSE(group.getProgress().valid());
  done->runNow();
  half->runNow();
  EXPECT_FLOAT_EQ(group.getProgress().get(), 0.75f);
  EXPECT_EQ(seen, (std::vector<float>{0.75f}));
  half->setStatusText("file.wav");
  done->setStatusText("first");
  EXPECT_EQ(group.getStatusText(), std::make_pair(String("first"), true));
}

TEST(TaskGroup, StartedAndCancelledOnceFinishedAfterTheLastMember) {
  Strings log;
  LoggedGroup group(log);
  auto a = makeTask("a");
  auto b = makeTask("b", 0, [](TestTask& t) { t.cancel(); });
  auto never = makeTask("never");
  group.addTask(a);
  group.addTask(b);
  group.addTask(never);
  never->cancel();
  EXPECT_EQ(log, (Strings{"cancelled"}));
  a->runNow();
  EXPECT_EQ(log, (Strings{"cancelled", "started"}));
  b->runNow();
  EXPECT_EQ(log, (Strings{"cancelled", "started", "onFinished", "finished"}));
  EXPECT_EQ(group.getCombinedState(), State::Finished);
  EXPECT_FALSE(group.getCancelled().valid());
}

TEST(TaskGroup, CancelledTellsAllNoneOrSome) {
  auto cancelledTask = [] {
    auto t = makeTask("c");
    t->cancel();
    return t;
  };
  const struct {
    int cancelled, plain;
    bool valid, value;
  } cases[] = {{2, 0, true, true}, {0, 2, true, false}, {1, 1, false, false}};
  for (const auto& c : cases) {
    TaskGroup group("cancel");
    for (int i = 0; i < c.cancelled; ++i) group.addTask(cancelledTask());
    for (int i = 0; i < c.plain; ++i) group.addTask(makeTask("p"));
    EXPECT_EQ(group.getCancelled().valid(), c.valid) << c.cancelled;
    EXPECT_EQ(group.getCancelled().get(), c.value) << c.cancelled;
  }
  TaskGroup group("cancel all");
  auto finished = makeTask("finished");
  finished->runNow();
  group.addTask(finished);
  group.addTask(makeTask("queued"));
  EXPECT_FALSE(group.cancel());
}

std::shared_ptr<TestTask> failingTask(const char* reason) {
  return makeTask("fails", 0, [reason](TestTask&) { throw std::runtime_error(reason); });
}

// One failed signal, for the first member that fails, before the finished.
TEST(TaskGroup, TheFirstFailingMemberIsSignalledOnceAndTheGroupEndsFailed) {
  Strings log;
  LoggedGroup group(log);
  auto a = makeTask("a");
  auto disk = failingTask("disk full");
  auto other = failingTask("second");
  group.addTask(a);
  group.addTask(disk);
  group.addTask(other);
  EXPECT_FALSE(group.isFailed());
  a->runNow();
  disk->runNow();
  EXPECT_EQ(log, (Strings{"started", "failed disk full"}));
  EXPECT_TRUE(group.isFailed());
  EXPECT_EQ(group.getFailureText(), String("disk full"));
  EXPECT_EQ(group.getOutcome(), Outcome::None) << "a member is still to run";
  other->runNow();
  EXPECT_EQ(log, (Strings{"started", "failed disk full", "onFinished", "finished"}));
  EXPECT_EQ(group.getFailureText(), String("disk full"));
  EXPECT_EQ(group.getOutcome(), Outcome::Failed);
  EXPECT_EQ(group.getCombinedState(), State::Finished);
  EXPECT_FALSE(group.getCancelled().get()) << "a failure is no cancellation";
}

TEST(TaskGroup, OutcomeIsFailedOverCancelledOverSucceeded) {
  const struct {
    const char* name;
    std::vector<const char*> members;  // "ok", "cancel" or "fail"
    Outcome outcome;
  } cases[] = {
      {"all succeed", {"ok", "ok"}, Outcome::Succeeded},
      {"one cancelled", {"ok", "cancel"}, Outcome::Cancelled},
      {"one failed", {"fail", "ok"}, Outcome::Failed},
      {"failed and cancelled", {"cancel", "fail"}, Outcome::Failed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TaskGroup group("outcome");
    std::vector<std::shared_ptr<TestTask>> members;
    for (const char* m : c.members) {
      const std::string kind = m;
      members.push_back(kind == "fail"     ? failingTask("broken")
                        : kind == "cancel" ? makeTask("c", 0, [](TestTask& t) { t.cancel(); })
                                           : makeTask("ok"));
      group.addTask(members.back());
    }
    EXPECT_EQ(group.getOutcome(), Outcome::None);
    for (const auto& m : members) m->runNow();
    EXPECT_EQ(group.getOutcome(), c.outcome);
    EXPECT_EQ(group.isFailed(), c.outcome == Outcome::Failed);
  }
  EXPECT_EQ(TaskGroup("empty").getOutcome(), Outcome::None);
}

TEST(TaskGroup, CombinedStateRules) {
  const struct {
    std::vector<State> states;
    State combined;
  } cases[] = {
      {{State::Running}, State::Running},
      {{State::Finished, State::New}, State::New},
      {{State::Running, State::Queued}, State::Queued},
      {{State::Paused, State::QueuedPaused}, State::QueuedPaused},
      {{State::Running, State::PauseRequested}, State::PauseRequested},
      {{State::Running, State::ResumeRequested}, State::ResumeRequested},
      {{State::Paused, State::Finished}, State::Paused},
      {{State::Running, State::Finished}, State::Running},
      {{State::Running, State::Paused}, State::Paused},
      {{State::Finished, State::Finished}, State::Finished},
  };
  for (const auto& c : cases) {
    TaskGroup group("states");
    for (State s : c.states) {
      auto task = makeTask("member");
      task->setState(s);
      group.addTask(task);
    }
    EXPECT_EQ(group.getCombinedState(), c.combined) << stateName(c.states[0]) << "," << stateName(c.states.back());
  }
}

TEST(TaskGroup, MembersReportThroughTheMastersPoll) {
  Strings log;
  auto group = std::make_shared<LoggedGroup>(log);
  Tasks::TaskMaster master;
  master.setRunSynchronously();
  auto a = makeTask("a");
  auto b = makeTask("b");
  group->addTask(a);
  group->addTask(b);
  EXPECT_TRUE(group->addToMaster(&master));
  EXPECT_EQ(master.getTasks().size(), 2u);
  master.poll();
  EXPECT_TRUE(log.empty());
  master.poll();
  EXPECT_EQ(log, (Strings{"started", "onFinished", "finished"}));
  master.shutdown();
}

// A member failing on a worker: the group hears it inside the poll, first.
TEST(TaskGroup, AFailureOnAWorkerReachesTheGroupThroughThePoll) {
  Strings log;
  auto group = std::make_shared<LoggedGroup>(log);
  Tasks::TaskMaster master;
  auto ok = makeTask("ok");
  auto broken = failingTask("unreadable");
  group->addTask(ok);
  group->addTask(broken);
  group->addToMaster(&master);
  for (int round = 0; round < 1000000 && (log.empty() || log.back() != "finished"); ++round) {
    master.poll();
    std::this_thread::yield();
  }
  ASSERT_EQ(group->getOutcome(), Outcome::Failed);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(std::count(log.begin(), log.end(), "failed unreadable"), 1);
  EXPECT_EQ(log.back(), "finished");
  EXPECT_LT(std::find(log.begin(), log.end(), "failed unreadable"), std::find(log.begin(), log.end(), "finished"));
  EXPECT_EQ(group->getFailureText(), String("unreadable"));
  master.shutdown();
}

}  // namespace
