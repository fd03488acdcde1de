#include <pthread.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/Clock.h"
#include "TsBase/Util/CommandPipe.h"
#include "TsBase/Util/CommandQueue.h"
#include "TsBase/Util/ConditionVariable.h"
#include "TsBase/Util/CriticalSection.h"

using Atomic::Command;
using Atomic::CommandPipe;
using Atomic::CommandQueue;

namespace {

// Counts, per command id, what happened to each command.
struct Tally {
  explicit Tally(size_t n) : posted(n), executed(n), completed(n), deleted(n), executedOn(n) {}
  std::vector<std::atomic<int>> posted, executed, completed, deleted;
  std::vector<std::atomic<pthread_t>> executedOn;
  std::vector<int> completionOrder;  // low-priority side only
};

struct PipeContext {
  CommandPipe* pipe = nullptr;
};

// Execute answers needComplete; Complete sends the command round again until
// `rounds` completions have happened. A notice, allocated in advance, is
// direct-posted from Execute.
class TestCommand : public Command {
 public:
  TestCommand(Tally* tally, int id, bool needComplete = false, int rounds = 1, Command* notice = nullptr)
      : tally_(tally), id_(id), needComplete_(needComplete), rounds_(rounds), notice_(notice) {}
  ~TestCommand() override {
    delete notice_;  // only when it was never sent
    tally_->deleted[id_]++;
  }
  void OnPost() override { tally_->posted[id_]++; }
  bool Execute() override {
    tally_->executed[id_]++;
    tally_->executedOn[id_] = pthread_self();
    if (notice_) {
      static_cast<PipeContext*>(GetContext())->pipe->PostDirect(notice_);
      notice_ = nullptr;
    }
    return needComplete_;
  }
  bool Complete() override {
    tally_->completed[id_]++;
    tally_->completionOrder.push_back(id_);
    return --rounds_ > 0;
  }

 private:
  Tally* tally_;
  int id_;
  bool needComplete_;
  int rounds_;
  Command* notice_;
};

// Pops everything, for checks on a bare queue.
std::vector<Command*> PopAll(CommandQueue& q) {
  std::vector<Command*> out;
  Command* c = nullptr;
  while (q.Pop(c)) out.push_back(c);
  return out;
}

Command* Fake(intptr_t n) { return reinterpret_cast<Command*>(n); }

}  // namespace

TEST(CommandQueueTest, FullQueueDoublesAndKeepsOrder) {
  for (int prePops : {0, 2, 3}) {
    SCOPED_TRACE(prePops);
    CommandQueue q(String("Engine High-Priority Queue"), 4, true);
    // Move the read index into the ring before filling it.
    for (int i = 0; i < prePops; ++i) ASSERT_TRUE(q.Push(Fake(100 + i)));
    Command* c = nullptr;
    for (int i = 0; i < prePops; ++i) ASSERT_TRUE(q.Pop(c));
    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(q.Push(Fake(i)));
    EXPECT_EQ(q.GetCapacity(), 4u);
    EXPECT_FALSE(q.TryPush(Fake(9)));  // the try form never grows
    ASSERT_TRUE(q.Push(Fake(4)));
    EXPECT_EQ(q.GetCapacity(), 8u);
    EXPECT_EQ(q.GetCount(), 4u);
    EXPECT_EQ(PopAll(q), (std::vector<Command*>{Fake(1), Fake(2), Fake(3), Fake(4)}));
    EXPECT_FALSE(q.Pop(c));
  }
}

TEST(CommandQueueTest, FixedQueueRefusesWhenFull) {
  CommandQueue q(String("Fixed"), 3, false);
  EXPECT_TRUE(q.Push(Fake(1)));
  EXPECT_TRUE(q.Push(Fake(2)));
  EXPECT_FALSE(q.Push(Fake(3)));
  EXPECT_EQ(q.GetCapacity(), 3u);
  q.Grow();  // explicit growth still works
  EXPECT_TRUE(q.TryPush(Fake(3)));
  EXPECT_EQ(PopAll(q), (std::vector<Command*>{Fake(1), Fake(2), Fake(3)}));

  CommandQueue tiny(String("Tiny"), 0, true);  // capacity 0 counts as 1
  EXPECT_TRUE(tiny.Push(Fake(7)));
  EXPECT_EQ(PopAll(tiny), std::vector<Command*>{Fake(7)});
}

// A pipe without watchdog whose high-priority side is driven by the test.
class CommandPipeTest : public testing::Test {
 protected:
  CommandPipeTest()
      : mutex(String("Engine Processing CritSec")),
        pipe(String("Engine"), &context, 4, checked_value<unsigned>(), &mutex) {
    context.pipe = &pipe;
  }
  Tally tally{64};
  PipeContext context;
  Atomic::CriticalSection mutex;
  CommandPipe pipe;
};

TEST_F(CommandPipeTest, CommandLifecycles) {
  EXPECT_TRUE(pipe.IsConsumerActive());  // no watchdog: the consumer counts as active
  auto* done = new TestCommand(&tally, 0);                    // Execute false
  auto* twice = new TestCommand(&tally, 1, true, 2);          // two rounds
  auto* notice = new TestCommand(&tally, 3);                  // direct-posted from command 2
  auto* carrier = new TestCommand(&tally, 2, false, 1, notice);
  auto* direct = new TestCommand(&tally, 4);
  for (Command* c : {static_cast<Command*>(done), static_cast<Command*>(twice), static_cast<Command*>(carrier)})
    pipe.Post(c);
  EXPECT_EQ(done->GetContext(), &context);
  pipe.PostDirect(direct);
  EXPECT_EQ(pipe.GetCommandsInFlight(), 4);

  pipe.Poll();  // consumer active: the poll executes nothing
  EXPECT_EQ(tally.executed[0].load(), 0);
  EXPECT_EQ(tally.completed[4].load(), 1);  // the direct post arrived without execution
  EXPECT_EQ(tally.deleted[4].load(), 1);

  pipe.ConsumerAlive();
  pipe.Poll();
  pipe.ConsumerAlive();
  pipe.Poll();
  struct Want {
    int posted, executed, completed, deleted;
  };
  const Want want[] = {{1, 1, 0, 1}, {1, 2, 2, 1}, {1, 1, 0, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}};
  for (int id = 0; id < 5; ++id) {
    EXPECT_EQ(tally.posted[id].load(), want[id].posted) << id;
    EXPECT_EQ(tally.executed[id].load(), want[id].executed) << id;
    EXPECT_EQ(tally.completed[id].load(), want[id].completed) << id;
    EXPECT_EQ(tally.deleted[id].load(), want[id].deleted) << id;
  }
  EXPECT_EQ(pipe.GetCommandsInFlight(), 0);
}

// A completion that throws passes its exception to the polling side and
// still deletes its command; the commands after it complete at the next poll.
TEST_F(CommandPipeTest, ACompletionThatThrowsDeletesItsCommand) {
  struct Throwing : TestCommand {
    using TestCommand::TestCommand;
    bool Complete() override {
      TestCommand::Complete();
      throw std::runtime_error("refused");
    }
  };
  pipe.PostDirect(new Throwing(&tally, 0));
  pipe.PostDirect(new TestCommand(&tally, 1));
  EXPECT_THROW(pipe.Poll(), std::runtime_error);
  EXPECT_EQ(tally.deleted[0].load(), 1);
  pipe.Poll();
  EXPECT_EQ(tally.completed[1].load(), 1);
  EXPECT_EQ(tally.deleted[1].load(), 1);
  EXPECT_EQ(pipe.GetCommandsInFlight(), 0);
}

TEST_F(CommandPipeTest, DestructionDeletesQueuedCommandsWithoutRunningThem) {
  {
    CommandPipe local(String("Local"), &context, 2, checked_value<unsigned>(), &mutex);
    local.Post(new TestCommand(&tally, 0, true));
    local.Post(new TestCommand(&tally, 1, true));
    local.ConsumerAlive();  // both now wait in the low queue
    local.Post(new TestCommand(&tally, 2, true));
    local.PostDirect(new TestCommand(&tally, 3));
  }
  for (int id = 0; id < 4; ++id) {
    EXPECT_EQ(tally.deleted[id].load(), 1) << id;
    EXPECT_EQ(tally.completed[id].load(), 0) << id;
  }
  EXPECT_EQ(tally.executed[2].load(), 0);
}

TEST_F(CommandPipeTest, ManyReturnsFromTheHighSideArriveInOrder) {
  // Far more direct posts than the low queue has slots: none is lost, all
  // complete in the order posted, and the queue grows on the low side.
  const int n = 40;
  for (int id = 0; id < n; ++id) pipe.PostDirect(new TestCommand(&tally, id));
  for (int id = 0; id < 10; ++id) pipe.Post(new TestCommand(&tally, n + id, true));
  pipe.ConsumerAlive();
  pipe.Poll();
  ASSERT_EQ(tally.completionOrder.size(), size_t(n + 10));
  for (int i = 0; i < n + 10; ++i) EXPECT_EQ(tally.completionOrder[i], i);
  EXPECT_GT(pipe.GetLowQueue().GetCapacity(), 4u);
  EXPECT_EQ(pipe.GetCommandsInFlight(), 0);
}

TEST_F(CommandPipeTest, DrainLockedHandsTheQueueToThePollingSide) {
  pipe.Post(new TestCommand(&tally, 0));
  pipe.DrainLocked();
  EXPECT_EQ(tally.executed[0].load(), 1);
  EXPECT_EQ(pipe.GetHighQueue().GetCount(), 0u);
  EXPECT_FALSE(pipe.IsConsumerActive());

  pipe.Post(new TestCommand(&tally, 1));
  pipe.Poll();  // executes on this thread
  EXPECT_EQ(tally.executed[1].load(), 1);
  pipe.Poll();
  EXPECT_EQ(tally.deleted[1].load(), 1);

  pipe.ConsumerAlive();
  pipe.Post(new TestCommand(&tally, 2));
  pipe.Poll();  // the consumer is back: the poll leaves it queued
  EXPECT_EQ(tally.executed[2].load(), 0);
}

TEST_F(CommandPipeTest, MarkersNameTheThreadRunningALoop) {
  Atomic::ThreadMarker producer, consumer;
  const pthread_t before = pthread_t(12345);
  consumer.thread = before;
  consumer.active = false;
  CommandPipe marked(String("Marked"), &context, 4, checked_value<unsigned>(), &mutex, &producer, &consumer);

  struct Probe : Command {
    Atomic::ThreadMarker* consumer;
    Atomic::ThreadMarker* producer;
    pthread_t seenThread{};
    bool seenActive = false;
    bool producerActiveInComplete = false;
    bool* ok;
    Probe(Atomic::ThreadMarker* c, Atomic::ThreadMarker* p, bool* ok) : consumer(c), producer(p), ok(ok) {}
    bool Execute() override {
      seenThread = consumer->thread;
      seenActive = consumer->active;
      return true;
    }
    bool Complete() override {
      producerActiveInComplete = producer->active;
      *ok = pthread_equal(seenThread, pthread_self()) && seenActive && producerActiveInComplete;
      return false;
    }
  };
  bool ok = false;
  marked.Post(new Probe(&consumer, &producer, &ok));
  marked.ConsumerAlive();
  marked.Poll();
  EXPECT_TRUE(ok);
  EXPECT_TRUE(pthread_equal(consumer.thread, before));
  EXPECT_FALSE(consumer.active);
  EXPECT_FALSE(producer.active);
}

TEST(CommandPipeWatchdogTest, ExpiryAcrossTheClockWrap) {
  struct Case {
    uint32_t now, lastCall, timeout;
    bool expired;
  };
  const Case cases[] = {
      {1000, 0, 2000, false},
      {2000, 0, 2000, true},
      {0xFFFFFD00u, 0xFFFFFC00u, 2000, false},  // 256 ms on; last call + time-out wraps to 976
      {0x000003CFu, 0xFFFFFC00u, 2000, false},  // 1999 ms on, after the clock wrapped
      {0x000003D0u, 0xFFFFFC00u, 2000, true},   // 2000 ms on
      {5, 5, 0, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CommandPipe::WatchdogExpired(c.now, c.lastCall, c.timeout), c.expired) << c.now << " " << c.lastCall;
}

TEST(CommandPipeWatchdogTest, FreshPipeRunsCommandsOnThePollingThread) {
  Tally tally(4);
  PipeContext context;
  Atomic::CriticalSection mutex(String("Task Pipe CritSec"));
  CommandPipe pipe(String("Task"), &context, 2000, 60000u, &mutex);
  context.pipe = &pipe;
  EXPECT_FALSE(pipe.IsConsumerActive());
  pipe.Post(new TestCommand(&tally, 0));
  pipe.Poll();
  EXPECT_EQ(tally.executed[0].load(), 1);
  EXPECT_TRUE(pthread_equal(tally.executedOn[0], pthread_self()));

  pipe.ConsumerAlive();  // the consumer has called in: a 60 s watchdog leaves the queue alone
  pipe.Post(new TestCommand(&tally, 1));
  pipe.Poll();
  EXPECT_EQ(tally.executed[1].load(), 0);
}

TEST(CommandPipeWatchdogTest, TakesOverOnlyWhenThePipeMutexIsFree) {
  Tally tally(4);
  PipeContext context;
  Atomic::CriticalSection mutex(String("Engine Processing CritSec"));
  CommandPipe pipe(String("Engine"), &context, 1024, 1u, &mutex);
  context.pipe = &pipe;
  pipe.ConsumerAlive();
  pipe.Post(new TestCommand(&tally, 0));
  // Let the 1 ms watchdog time pass.
  const uint64_t start = Util::GetTimeMs();
  while (Util::GetTimeMs() - start < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  std::atomic<bool> held{false}, release{false};
  std::thread holder([&] {
    mutex.Lock();
    held = true;
    while (!release) std::this_thread::yield();
    mutex.Unlock();
  });
  while (!held) std::this_thread::yield();
  pipe.Poll();
  EXPECT_FALSE(pipe.IsConsumerActive());
  EXPECT_EQ(tally.executed[0].load(), 0);  // the mutex is taken: left queued
  release = true;
  holder.join();
  pipe.Poll();
  EXPECT_EQ(tally.executed[0].load(), 1);
}

// A real high-priority thread drains thousands of commands while this thread
// posts and polls; then it stops calling in and the watchdog takes over.
TEST(CommandPipeThreadsTest, EveryCommandRunsOnceAndComesBackThenTheWatchdogTakesOver) {
  const int kCommands = 4000;
  const int kLate = 200;
  Tally tally(size_t(2 * (kCommands + kLate)));
  PipeContext context;
  Atomic::CriticalSection mutex(String("Engine Processing CritSec"));
  Atomic::ThreadMarker consumerMarker;
  CommandPipe pipe(String("Engine"), &context, 16, 50u, &mutex, nullptr, &consumerMarker);
  context.pipe = &pipe;

  std::atomic<bool> stop{false}, callIn{true}, stoppedCallingIn{false};
  std::atomic<pthread_t> rtThread{pthread_t()};
  std::thread rt([&] {
    rtThread = pthread_self();
    while (!stop.load()) {
      if (!callIn.load()) {
        stoppedCallingIn = true;
      } else if (mutex.TryLock()) {
        pipe.ConsumerAlive();
        mutex.Unlock();
      }
      std::this_thread::yield();
    }
  });
  while (rtThread.load() == pthread_t()) std::this_thread::yield();

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  auto make = [&](int id) -> Command* {
    switch (id % 4) {
      case 0:
        return new TestCommand(&tally, id);
      case 1:
        return new TestCommand(&tally, id, true, 1);
      case 2:
        return new TestCommand(&tally, id, true, 2);
      default:  // carries a notice with the id of the second half
        return new TestCommand(&tally, id, false, 1, new TestCommand(&tally, id + kCommands + kLate));
    }
  };
  for (int id = 0; id < kCommands; ++id) {
    pipe.Post(make(id));
    if (id % 37 == 0) pipe.Poll();
  }
  while (pipe.GetCommandsInFlight() > 0 && std::chrono::steady_clock::now() < deadline) {
    pipe.Poll();
    std::this_thread::yield();
  }
  ASSERT_EQ(pipe.GetCommandsInFlight(), 0);

  // The high-priority side stops calling in: the polls take over.
  callIn = false;
  while (!stoppedCallingIn.load()) std::this_thread::yield();
  for (int id = kCommands; id < kCommands + kLate; ++id) pipe.Post(make(id));
  while (pipe.GetCommandsInFlight() > 0 && std::chrono::steady_clock::now() < deadline) {
    pipe.Poll();
    std::this_thread::yield();
  }
  ASSERT_EQ(pipe.GetCommandsInFlight(), 0);
  EXPECT_FALSE(pipe.IsConsumerActive());
  stop = true;
  rt.join();

  int onRt = 0;
  for (int id = 0; id < kCommands + kLate; ++id) {
    const int kind = id % 4;
    ASSERT_EQ(tally.posted[id].load(), 1) << id;
    ASSERT_EQ(tally.executed[id].load(), kind == 2 ? 2 : 1) << id;
    ASSERT_EQ(tally.completed[id].load(), kind == 0 || kind == 3 ? 0 : kind) << id;
    ASSERT_EQ(tally.deleted[id].load(), 1) << id;
    if (kind == 3) {
      const int notice = id + kCommands + kLate;
      ASSERT_EQ(tally.executed[notice].load(), 0) << notice;
      ASSERT_EQ(tally.completed[notice].load(), 1) << notice;
      ASSERT_EQ(tally.deleted[notice].load(), 1) << notice;
    }
    if (pthread_equal(tally.executedOn[id], rtThread.load())) ++onRt;
    if (id >= kCommands) {
      ASSERT_TRUE(pthread_equal(tally.executedOn[id], pthread_self())) << id;
    }
  }
  EXPECT_GT(onRt, 0);
  EXPECT_FALSE(consumerMarker.active);
}

TEST(CommandPipeConditionTest, PushesWakeTheSideThatSleeps) {
  Tally tally(2);
  PipeContext context;
  Atomic::CriticalSection mutex(String("Task Pipe CritSec"));
  Atomic::ConditionVariable highReady(String("Task Wait Condition"));
  CommandPipe pipe(String("Task"), &context, 8, checked_value<unsigned>(), &mutex);
  context.pipe = &pipe;
  pipe.SetHighQueueCondition(&highReady);
  std::atomic<bool> done{false};
  std::thread worker([&] {
    Atomic::ScopedLock hold(mutex);
    while (pipe.GetHighQueue().GetCount() == 0) highReady.Wait(&mutex);
    pipe.ConsumerAlive();
    done = true;
  });
  {
    // Posting under the mutex closes the gap between the worker's check and its wait.
    Atomic::ScopedLock hold(mutex);
    pipe.Post(new TestCommand(&tally, 0));
  }
  worker.join();
  EXPECT_TRUE(done.load());
  EXPECT_EQ(tally.executed[0].load(), 1);
  pipe.SetHighQueueCondition(nullptr);
  pipe.Poll();
  EXPECT_EQ(tally.deleted[0].load(), 1);
}
