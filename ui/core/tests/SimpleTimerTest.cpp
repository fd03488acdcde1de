/*
 * Fires timers by handing chosen times to the current thread's run loop, so that intervals can be
 * tested without waiting for them. A timer registers with the loop when it is constructed, and its
 * callback runs inside runDueTimers, bracketed by the acquire and release of an optional token.
 * The token may also supply a lock, which a firing either waits for or, in try-lock mode, gives up
 * on. The later tests destroy timers from the callback itself and from other threads, where the
 * loop's timer count shows when the registration ends.
 */
#include "ui/core/SimpleTimer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "TsBase/Util/CriticalSection.h"
#include "ui/core/CanvasUICodeToken.h"
#include "ui/core/RunLoop.h"

namespace {

using Clock = UI::RunLoop::Clock;
using std::chrono::milliseconds;

// A token with a lock of its own that counts its brackets.
class CountingToken : public UI::CanvasUICodeToken {
 public:
  // Without a lock, getLock returns null and the token only brackets the calls.
  explicit CountingToken(bool withLock) {
    if (withLock) m_lock = std::make_unique<Atomic::CriticalSection>("Test UI Lock");
  }
  Atomic::CriticalSection* getLock() override { return m_lock.get(); }
  // The overrides only count and leave the lock alone; nesting is tracked by the base class.
  void acquire() override { ++acquired; }
  void release() override { ++released; }
  int acquired = 0;
  int released = 0;

 private:
  std::unique_ptr<Atomic::CriticalSection> m_lock;
};

UI::RunLoop& loop() { return *UI::RunLoop::current(); }

// Holds a lock on a thread of its own until released.
class LockHolder {
 public:
  explicit LockHolder(Atomic::CriticalSection* lock) {
    // The constructor does not return before the thread owns the lock, so a test can count on the
    // lock being busy from its next statement on.
    std::promise<void> taken;
    auto takenFuture = taken.get_future();
    m_thread = std::thread([lock, &taken, this]() {
      lock->Lock();
      taken.set_value();
      m_release.get_future().wait();
      lock->Unlock();
    });
    takenFuture.wait();
  }
  ~LockHolder() { release(); }
  void release() {
    // Release may be called early and then again by the destructor. A second set_value on the same
    // promise would throw, so a joined thread ends the call here.
    if (!m_thread.joinable()) return;
    m_release.set_value();
    m_thread.join();
  }

 private:
  std::promise<void> m_release;
  std::thread m_thread;
};

TEST(SimpleTimer, FiresOnNextPassThenEveryIntervalWithoutMakingUpMissedOnes) {
  int calls = 0;
  const Clock::time_point t0 = Clock::now();
  UI::SimpleTimer timer([&calls]() { ++calls; }, 30);
  EXPECT_TRUE(timer.isStarted());
  loop().runDueTimers(t0);
  // t0 was read before the timer was built, yet a pass at t0 already fires it: the first firing
  // does not wait for an interval.
  EXPECT_EQ(calls, 1);
  loop().runDueTimers(t0 + milliseconds(29));
  EXPECT_EQ(calls, 1);
  loop().runDueTimers(t0 + milliseconds(30));
  EXPECT_EQ(calls, 2);
  loop().runDueTimers(t0 + milliseconds(200));  // several intervals late: one firing
  // The firing due at 60 comes 140 ms late. It counts once, and the next one is due an interval
  // after the late pass, at 230 rather than 90.
  EXPECT_EQ(calls, 3);
  loop().runDueTimers(t0 + milliseconds(229));
  EXPECT_EQ(calls, 3);
  loop().runDueTimers(t0 + milliseconds(230));
  EXPECT_EQ(calls, 4);
}

TEST(SimpleTimer, AFiringDueInsideItsOwnCallIsSkipped) {
  // The callback runs the loop as a modal loop would, after its interval.
  int calls = 0, depth = 0, deepest = 0;
  const Clock::time_point t0 = Clock::now();
  UI::SimpleTimer timer(
      [&]() {
        ++calls;
        deepest = std::max(deepest, ++depth);
        // The next firing is due at 30, so a nested pass at 40 would call the callback again. Only
        // the first call does this, otherwise each later call would start another nested pass.
        if (calls == 1) loop().runDueTimers(t0 + milliseconds(40));
        --depth;
      },
      30);
  loop().runDueTimers(t0);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(deepest, 1);
  loop().runDueTimers(t0 + milliseconds(60));
  EXPECT_EQ(calls, 2) << "the timer keeps firing afterwards";
}

TEST(SimpleTimer, ZeroIntervalFiresOnceAndPlainFunctionGetsItsArgument) {
  int calls = 0;
  const size_t before = loop().getTimerCount();
  // A lambda without captures converts to a plain function pointer, which picks the constructor
  // that takes a separate argument.
  UI::SimpleTimer timer([](void* p) { ++*static_cast<int*>(p); }, &calls, 0);
  const Clock::time_point t0 = Clock::now();
  loop().runDueTimers(t0);
  loop().runDueTimers(t0 + milliseconds(1000));
  EXPECT_EQ(calls, 1);
  // An interval of 0 means a single firing. The loop drops the registration after it, even though
  // the timer object still exists.
  EXPECT_EQ(loop().getTimerCount(), before);
}

TEST(SimpleTimer, DestroyedOnItsOwnThreadStopsAtOnce) {
  int calls = 0;
  const size_t before = loop().getTimerCount();
  auto timer = std::make_unique<UI::SimpleTimer>([&calls]() { ++calls; }, 10);
  EXPECT_EQ(loop().getTimerCount(), before + 1);
  timer.reset();
  EXPECT_EQ(loop().getTimerCount(), before);
  // This pass is well past the interval, so a registration left behind would show up as a call.
  loop().runDueTimers(Clock::now() + milliseconds(100));
  EXPECT_EQ(calls, 0);
}

TEST(SimpleTimer, DestroyedByItsOwnCallbackEndsCleanly) {
  int calls = 0;
  std::unique_ptr<UI::SimpleTimer> timer;
  timer = std::make_unique<UI::SimpleTimer>(
      [&]() {
        ++calls;
        // This destroys the timer while its own callback is running; the pass must finish without
        // touching the destroyed object.
        timer.reset();
      },
      10);
  // The count is taken after construction and so includes this timer, hence before - 1 below.
  const size_t before = loop().getTimerCount();
  loop().runDueTimers(Clock::now());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(loop().getTimerCount(), before - 1);
  loop().runDueTimers(Clock::now() + milliseconds(100));
  EXPECT_EQ(calls, 1);
}

TEST(SimpleTimer, TokenBracketsEveryCallAndSetTokenChangesNothingForFirings) {
  auto first = std::make_shared<CountingToken>(false);
  auto second = std::make_shared<CountingToken>(false);
  // The start value of -1 tells a callback that never ran from one that ran outside the token's
  // bracket, which would read 0.
  int nestingSeen = -1;
  UI::SimpleTimer timer([&]() { nestingSeen = first->getNesting(); }, 5, false, first);
  timer.setToken(second);
  loop().runDueTimers(Clock::now());
  EXPECT_EQ(nestingSeen, 1);
  EXPECT_EQ(first->acquired, 1);
  EXPECT_EQ(first->released, 1);
  EXPECT_EQ(first->getNesting(), 0);
  // The token given at construction goes on bracketing the firings; the one set afterwards is
  // never acquired.
  EXPECT_EQ(second->acquired, 0);
}

TEST(SimpleTimer, BusyLockInTryLockModeSkipsFirings) {
  auto token = std::make_shared<CountingToken>(true);
  int calls = 0;
  UI::SimpleTimer timer([&calls]() { ++calls; }, 10, true, token);
  const Clock::time_point t0 = Clock::now();
  {
    // The lock has to be held by another thread, so that the attempt made by the firing fails.
    LockHolder holder(token->getLock());
    loop().runDueTimers(t0);
    loop().runDueTimers(t0 + milliseconds(10));
    EXPECT_EQ(calls, 0);
  }
  // The skipped firing at 10 still moved the schedule on, so the next one is due at 20 and a pass
  // at 15 finds nothing to do.
  loop().runDueTimers(t0 + milliseconds(15));  // skipped firings are not queued
  EXPECT_EQ(calls, 0);
  loop().runDueTimers(t0 + milliseconds(20));
  EXPECT_EQ(calls, 1);
}

TEST(SimpleTimer, BlockingModeWaitsForTheLock) {
  auto token = std::make_shared<CountingToken>(true);
  std::atomic<bool> released{false};
  bool releasedWhenCalled = false;
  UI::SimpleTimer timer([&]() { releasedWhenCalled = released.load(); }, 10, false, token);
  LockHolder holder(token->getLock());
  std::thread releaser([&]() {
    std::this_thread::sleep_for(milliseconds(20));
    // The flag is set before the lock is released, so a callback that sees it true can only have
    // run after the wait. The flag it writes starts as false, so a callback that never ran fails
    // the test too.
    released = true;
    holder.release();
  });
  loop().runDueTimers(Clock::now());
  releaser.join();
  EXPECT_TRUE(releasedWhenCalled);
}

TEST(SimpleTimer, DestroyedOnAnotherThreadIsCancelledAndFreedByTheNextFiring) {
  int calls = 0;
  auto timer = std::make_unique<UI::SimpleTimer>([&calls]() { ++calls; }, 10);
  const size_t count = loop().getTimerCount();
  std::thread([&timer]() { timer.reset(); }).join();
  // Another thread cannot take the entry out of this loop, so it only marks the timer as
  // cancelled. The next due pass removes it without calling the callback.
  EXPECT_EQ(loop().getTimerCount(), count);  // still registered until it fires
  loop().runDueTimers(Clock::now());
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(loop().getTimerCount(), count - 1);
}

TEST(SimpleTimer, DestroyedOnAnotherThreadWhileFiringWaitsForTheCall) {
  // Try-lock mode without a lock: the destructor has no lock to wait on.
  auto token = std::make_shared<CountingToken>(false);
  std::atomic<bool> inCall{false};
  std::atomic<bool> destructorReturned{false};
  // Starting from true makes the test fail if the callback never reaches its last line.
  bool returnedDuringCall = true;
  std::unique_ptr<UI::SimpleTimer> timer;
  std::promise<void> created;
  std::thread worker([&]() {
    // The timer is made on the worker thread, so it belongs to that thread's run loop and fires
    // there while the main thread destroys it.
    timer = std::make_unique<UI::SimpleTimer>(
        [&]() {
          inCall = true;
          std::this_thread::sleep_for(milliseconds(50));
          returnedDuringCall = destructorReturned.load();
        },
        10, true, token);
    // Only after this may the main thread use the timer pointer, which the worker has just
    // written.
    created.set_value();
    loop().runDueTimers(Clock::now());
    while (!destructorReturned) std::this_thread::yield();
    // The destructor has returned by now; this pass lets the loop free the cancelled entry, which
    // leaves the worker's loop empty.
    loop().runDueTimers(Clock::now() + milliseconds(100));
    EXPECT_EQ(loop().getTimerCount(), 0u);
  });
  created.get_future().wait();
  while (!inCall) std::this_thread::yield();
  timer.reset();
  // Set only after the destructor returns. The callback reads the flag after its 50 ms sleep, so
  // reading false proves that the destructor was still waiting.
  destructorReturned = true;
  worker.join();
  EXPECT_FALSE(returnedDuringCall);
}

TEST(SimpleTimer, EmptyCallbackThrowsWhenFired) {
  UI::SimpleTimer timer(UI::SimpleTimer::Callback(), 10);
  // An empty callback is accepted by the constructor; the exception comes at the first firing and
  // passes out through runDueTimers.
  EXPECT_THROW(loop().runDueTimers(Clock::now()), boost::bad_function_call);
}

}  // namespace
