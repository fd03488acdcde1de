/*
 * Checks the atomic operations, the recursive lock, the condition variable and the value guarded
 * by a lock. A thread that holds the recursive lock can't learn from its own TryLock whether it is
 * held, so short-lived threads do the probing and are joined before their answer is read. Tests
 * that wait change their flag under the section and look at it again in a loop, so a wake-up
 * without cause does no harm there.
 */
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/Atomic.h"
#include "TsBase/Util/ConditionVariable.h"
#include "TsBase/Util/CriticalSection.h"
#include "TsBase/Util/LockOnAccessInstance.h"

TEST(AtomicTest, CompareAndSwapTakesTheNewValueFirst) {
  struct Case {
    int32_t word, newValue, expected;
    bool swapped;
    int32_t after;
  };
  // In the second row the word is 5 but 4 is expected, so nothing is stored. Reading the arguments
  // in the usual order, expected value first, would fail the first row: 5 would be compared with
  // 9.
  const Case cases[] = {
      {5, 9, 5, true, 9},
      {5, 9, 4, false, 5},
      {-1, 0, -1, true, 0},
      {0, 5, 9, false, 0},
  };
  for (const Case& c : cases) {
    int32_t word = c.word;
    EXPECT_EQ(Atomic::CompareAndSwap32(&word, c.newValue, c.expected), c.swapped) << c.word << " " << c.expected;
    EXPECT_EQ(word, c.after);
  }
}

TEST(AtomicTest, CountersReturnTheNewValue) {
  int32_t n = 0;
  EXPECT_EQ(Atomic::Decrement32(&n), -1);
  EXPECT_EQ(Atomic::Increment32(&n), 0);
  EXPECT_EQ(Atomic::Increment32(&n), 1);
  uint32_t u = 0;
  // The unsigned counter wraps below zero instead of stopping there.
  EXPECT_EQ(Atomic::Decrement32(&u), 0xFFFFFFFFu);

  Atomic::Store32(&n, 42);
  EXPECT_EQ(Atomic::Load32(&n), 42);
  int x = 0;
  int* p = nullptr;
  Atomic::StorePointer(&p, &x);
  EXPECT_EQ(Atomic::LoadPointer(&p), &x);
}

TEST(AtomicTest, CountersLoseNoUpdatesAcrossThreads) {
  int32_t counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      // Each turn adds a net one, so 4 threads of 10000 turns must end at exactly 40000; a lost
      // update in either direction shifts the sum.
      for (int i = 0; i < 10000; ++i) {
        Atomic::Increment32(&counter);
        Atomic::Increment32(&counter);
        Atomic::Decrement32(&counter);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(Atomic::Load32(&counter), 40000);
}

TEST(CriticalSectionTest, IsRecursiveAndTryLockCountsAsOneMoreLevel) {
  Atomic::CriticalSection section(String("Test Critical Section"));
  EXPECT_EQ(section.GetName(), String("Test Critical Section"));
  // The probe gives back what it took, so the section is left as it was found.
  auto otherThreadTakes = [&] {
    bool taken = false;
    std::thread([&] {
      taken = section.TryLock();
      if (taken) section.Unlock();
    }).join();
    return taken;
  };
  section.Lock();
  // The holder's TryLock succeeds and adds a second level, which is why two Unlock calls are
  // needed before another thread gets in.
  EXPECT_TRUE(section.TryLock());
  EXPECT_FALSE(otherThreadTakes());
  section.Unlock();
  EXPECT_FALSE(otherThreadTakes());  // still held once
  section.Unlock();
  EXPECT_TRUE(otherThreadTakes());
}

TEST(CriticalSectionTest, ScopedLocksReleaseOnEveryWayOut) {
  Atomic::CriticalSection section(String("Scoped"));
  auto otherThreadTakes = [&] {
    bool taken = false;
    std::thread([&] {
      taken = section.TryLock();
      if (taken) section.Unlock();
    }).join();
    return taken;
  };
  try {
    Atomic::ScopedLock hold(section);
    EXPECT_FALSE(otherThreadTakes());
    // Leaving by an exception makes the destructor of the scoped lock the only thing that can
    // unlock.
    throw 1;
  } catch (int) {
  }
  EXPECT_TRUE(otherThreadTakes());
  {
    Atomic::ScopedTryLock attempt(section);
    EXPECT_TRUE(attempt.IsLocked());
    EXPECT_FALSE(otherThreadTakes());
  }
  EXPECT_TRUE(otherThreadTakes());
  Atomic::ScopedLock none(nullptr);  // no lock: nothing happens
}

// The fresh count tells the holder whether any other thread had the section
// since it last looked: the holder taking it again adds nothing, taking it
// back after letting go adds one, another thread's turn one more, and a wait
// on a condition lets others in and takes it back afresh.
TEST(CriticalSectionTest, FreshAcquisitionsCountEveryTurnOfAnotherThread) {
  Atomic::CriticalSection section(String("Fresh"));
  Atomic::ConditionVariable cv(String("Fresh Condition"));
  // This Lock blocks, so the caller must have let go of every level first; otherwise the join
  // would never return.
  auto otherThreadHasIt = [&] {
    std::thread([&] {
      section.Lock();
      section.Unlock();
    }).join();
  };
  // Each step starts and ends with the section held once by this thread.
  struct Case {
    const char* what;
    std::function<void()> step;
    uint64_t fresh;
  };
  // The steps hold references to the section and the condition above. The count is of takes by a
  // thread that did not already hold the section, so the wait that times out still gives 1: it
  // lets go and takes the section back.
  const Case cases[] = {
      {"the holder takes it again",
       [&] {
         section.Lock();
         EXPECT_TRUE(section.TryLock());
         section.Unlock();
         section.Unlock();
       },
       0},
      {"the holder lets go and takes it back",
       [&] {
         section.Unlock();
         section.Lock();
       },
       1},
      {"another thread has it in between",
       [&] {
         section.Unlock();
         otherThreadHasIt();
         // The other thread's Lock is one fresh take and this TryLock the second.
         EXPECT_TRUE(section.TryLock());
       },
       2},
      {"another thread has it while the holder waits",
       [&] {
         // The other thread can't get past its ScopedLock until the wait releases the section, so
         // its turn falls inside the wait. Both threads touch the flag only while holding the
         // section.
         bool turned = false;
         std::thread other([&] {
           Atomic::ScopedLock hold(section);
           turned = true;
           cv.Signal();
         });
         while (!turned) cv.Wait(&section, 10000u);
         // Joining with the section held can't deadlock: the flag was seen set, so the other
         // thread had already let go of the section.
         other.join();
       },
       2},
      {"a wait that times out", [&] { EXPECT_FALSE(cv.Wait(&section, 0u)); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    section.Lock();
    // Read after the Lock, so that this thread's own first take is not part of the difference.
    const uint64_t before = section.GetFreshAcquisitionCount();
    c.step();
    EXPECT_EQ(section.GetFreshAcquisitionCount() - before, c.fresh);
    section.Unlock();
    // Let go as often as it was taken: another thread has it afresh, and so
    // has the holder's next take.
    const uint64_t released = section.GetFreshAcquisitionCount();
    otherThreadHasIt();
    section.Lock();
    EXPECT_EQ(section.GetFreshAcquisitionCount() - released, 2u);
    section.Unlock();
  }
}

TEST(ConditionVariableTest, DeadlineArithmetic) {
  struct Case {
    time_t sec;
    long nsec;
    unsigned ms;
    time_t wantSec;
    long wantNsec;
  };
  // First row: 0.9 s plus 1500 ms is 2.4 s, so 100 becomes 102 with 400000000 ns left. The last
  // row is the largest time-out, 4294967 s and 295 ms, which would overflow 32 bits if turned into
  // nanoseconds there.
  const Case cases[] = {
      {100, 900000000, 1500, 102, 400000000},
      {100, 0, 0, 100, 0},
      {100, 999999999, 1, 101, 999999},
      {7, 500000000, 999, 8, 499000000},
      {0, 0, 4294967295u, 4294967, 295000000},
  };
  for (const Case& c : cases) {
    timespec now{c.sec, c.nsec};
    timespec d = Atomic::ConditionVariable::Deadline(now, c.ms);
    EXPECT_EQ(d.tv_sec, c.wantSec) << c.ms;
    EXPECT_EQ(d.tv_nsec, c.wantNsec) << c.ms;
  }
}

TEST(ConditionVariableTest, NullLockReturnsAtOnceAndZeroTimeoutTimesOut) {
  Atomic::ConditionVariable cv(String("Wait Condition"));
  EXPECT_TRUE(cv.Wait(nullptr));
  // The time-out is 1000 s, so a wait that ignored the null lock would be noticed.
  EXPECT_TRUE(cv.Wait(nullptr, 1000000u));
  Atomic::CriticalSection section(String("Section"));
  section.Lock();
  EXPECT_FALSE(cv.Wait(&section, 0u));
  // The lock is held again after the wait.
  bool taken = true;
  // The flag starts as true, so only a refused TryLock can make the check pass.
  std::thread([&] { taken = section.TryLock(); }).join();
  EXPECT_FALSE(taken);
  section.Unlock();
}

TEST(ConditionVariableTest, BroadcastWakesEveryWaiter) {
  Atomic::ConditionVariable cv(String("Wait Condition"));
  Atomic::CriticalSection section(String("Section"));
  bool go = false;
  int woken = 0;
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i)
    waiters.emplace_back([&] {
      Atomic::ScopedLock hold(section);
      while (!go) cv.Wait(&section);
      // A plain int is enough, since each waiter holds the section here.
      ++woken;
    });
  {
    Atomic::ScopedLock hold(section);
    // Set under the section, so a waiter either sees the flag before it waits or is already
    // waiting when the broadcast comes, however late its thread starts.
    go = true;
    cv.Broadcast();
  }
  for (auto& t : waiters) t.join();
  EXPECT_EQ(woken, 3);

  // Signal wakes a waiter with a (generous) time-out before it expires.
  bool ready = false;
  std::thread waiter([&] {
    Atomic::ScopedLock hold(section);
    while (!ready) cv.Wait(&section, 600000u);
  });
  {
    Atomic::ScopedLock hold(section);
    ready = true;
    cv.Signal();
  }
  waiter.join();
  EXPECT_TRUE(ready);
}

TEST(LockOnAccessInstanceTest, ValueIsReachedOnlyUnderTheLock) {
  Atomic::CriticalSection section(String("FreeType Critical Section"));
  // The arguments after the section build the value: a vector of two sevens.
  Atomic::LockOnAccessInstance<std::vector<int>> guarded(&section, 2, 7);
  auto otherThreadTakes = [&] {
    bool taken = false;
    std::thread([&] {
      taken = section.TryLock();
      if (taken) section.Unlock();
    }).join();
    return taken;
  };
  {
    // The lock is held as long as this object lives, hence the inner block.
    auto access = guarded.Lock();
    EXPECT_FALSE(otherThreadTakes());
    access->push_back(9);
  }
  EXPECT_TRUE(otherThreadTakes());
  EXPECT_EQ(guarded.Get(), (std::vector<int>{7, 7, 9}));
  // The probe runs inside the callback: -1 would mean that another thread could take the section
  // meanwhile, and 3 is the vector's size.
  EXPECT_EQ(guarded.With([&](std::vector<int>& v) { return otherThreadTakes() ? -1 : int(v.size()); }), 3);

  // With a null section the value is still reached, just without locking.
  Atomic::LockOnAccessInstance<int> unlocked(nullptr, 5);
  unlocked.Set(6);
  EXPECT_EQ(unlocked.Get(), 6);
}
