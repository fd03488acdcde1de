#include "app-frame/TaskHost.h"

#include <thread>

#include <gtest/gtest.h>

#include "TaskTestSupport.h"

namespace {

using namespace TaskTest;
using Tasks::State;

TEST(TaskHost, ReportsProgressStatusAndCancel) {
  bool stopped = true;
  bool* flag = nullptr;
  auto task = makeTask("hosted", 0, [&](TestTask& t) {
    Tasks::TaskHost task(&t);
    Util::TaskHost& host = task;  // work code sees only the generic interface
    host.setProgress(0.25f);
    host.setStatusText("take 1.wav");
    stopped = host.checkpoint();
    flag = host.getCancelFlag();
    t.cancel();
    EXPECT_TRUE(*flag);
    EXPECT_TRUE(host.checkpoint());
  });
  task->runNow();
  EXPECT_FALSE(stopped);
  EXPECT_EQ(task->getProgress(), checked_value<float>(0.25f));
  EXPECT_EQ(task->getStatusText(), "take 1.wav");
}

TEST(TaskHost, CheckpointWaitsWhilePausedUntilWoken) {
  const struct {
    bool cancelWhilePaused;
    bool expectStop;
  } cases[] = {{false, false}, {true, true}};
  for (const auto& c : cases) {
    Tasks::WaitCondition condition("host test");
    std::atomic<bool> inWork{false}, returned{false};
    std::atomic<int> answer{-1};
    auto task = makeTask("paused", 0, [&](TestTask& t) {
      Tasks::TaskHost host(&t);
      inWork = true;
      while (t.getState() != State::PauseRequested) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      answer = host.checkpoint() ? 1 : 0;
      returned = true;
    });
    task->enqueue(false);
    task->setWaitCondition(&condition);
    std::thread worker([task] { task->run(); });
    ASSERT_TRUE(waitFor([&] { return inWork.load(); }));
    EXPECT_TRUE(task->pause());
    ASSERT_TRUE(waitFor([&] { return task->getState() == State::Paused; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(returned);
    if (c.cancelWhilePaused) {
      task->cancelAndWake();
    } else {
      task->resume();
      task->wakeWaiter();
    }
    worker.join();
    EXPECT_EQ(answer, c.expectStop ? 1 : 0);
    EXPECT_EQ(task->getState(), State::Finished);
  }
}

}  // namespace
