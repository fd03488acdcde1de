#include "app-frame/TaskGroup.h"

#include <gtest/gtest.h>

#include "TaskTestSupport.h"
#include "app-frame/TaskMaster.h"

namespace {

using namespace TaskTest;
using Tasks::State;
using Tasks::TaskGroup;
using Strings = std::vector<std::string>;

class LoggedGroup : public TaskGroup {
 public:
  explicit LoggedGroup(Strings& log) : TaskGroup("ResampleAndSegment"), log(log) {
    started.connect([this] { this->log.push_back("started"); });
    cancelled.connect([this] { this->log.push_back("cancelled"); });
    finished.connect([this] { this->log.push_back("finished"); });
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

}  // namespace
