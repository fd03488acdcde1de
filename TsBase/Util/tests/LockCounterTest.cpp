#include <gtest/gtest.h>

#include <dlfcn.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "TsBase/Util/ConditionVariable.h"
#include "TsBase/Util/CriticalSection.h"
#include "tests/support/LockCounter.h"

using TestSupport::LockCounter;
using TestSupport::LockCounts;

// The counter the real-time tests rely on: it must see the project's lock
// types and the standard ones, tell a wait from a try, and count the counted
// thread only.
TEST(LockCounter, SeesBlockingAndTryAcquisitionsOfTheCountedThreadOnly) {
  Atomic::CriticalSection section(String("Counted Section"));
  std::mutex standard;

  LockCounter::Begin();
  section.Lock();
  EXPECT_TRUE(section.TryLock());  // recursive: taken, still a try
  section.Unlock();
  section.Unlock();
  { Atomic::ScopedLock hold(section); }
  { Atomic::ScopedTryLock attempt(section); }
  { std::lock_guard<std::mutex> hold(standard); }
  EXPECT_TRUE(standard.try_lock());
  standard.unlock();
  std::this_thread::yield();  // the wait of a spinning lock
  // Another thread's calls are not counted.
  std::thread other([&]() {
    Atomic::ScopedLock hold(section);
    std::lock_guard<std::mutex> again(standard);
  });
  other.join();
  LockCounts counts = LockCounter::End();
  EXPECT_EQ(counts.blocking, 4u);
  EXPECT_EQ(counts.tries, 3u);
  EXPECT_EQ(counts.failedTries, 0u);

  // A try that finds the section held elsewhere counts as a failed try.
  std::mutex m;
  std::condition_variable cv;
  bool held = false, done = false;
  std::thread holder([&]() {
    Atomic::ScopedLock hold(section);
    std::unique_lock<std::mutex> lock(m);
    held = true;
    cv.notify_all();
    cv.wait(lock, [&]() { return done; });
  });
  {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&]() { return held; });
  }
  LockCounter::Begin();
  EXPECT_FALSE(section.TryLock());
  const LockCounts whileHeld = LockCounter::End();
  {
    std::lock_guard<std::mutex> lock(m);
    done = true;
  }
  cv.notify_all();
  holder.join();
  EXPECT_EQ(whileHeld.blocking, 0u);
  EXPECT_EQ(whileHeld.tries, 1u);
  EXPECT_EQ(whileHeld.failedTries, 1u);

  // Nothing is counted outside Begin and End.
  section.Lock();
  section.Unlock();
  EXPECT_EQ(LockCounter::Peek().blocking, 0u);
}

TEST(LockCounter, ConditionWaitsCountAsBlocking) {
  Atomic::CriticalSection section(String("Wait Section"));
  Atomic::ConditionVariable condition(String("Wait Condition"));
  LockCounter::Scope scope;
  section.Lock();
  condition.Wait(&section, checked_value<unsigned>(1u));  // times out after a millisecond
  section.Unlock();
  const LockCounts counts = scope.Finish();
  EXPECT_GE(counts.blocking, 2u);  // the lock and the wait
  EXPECT_NE(counts.lastBlocked, nullptr);
}

// A plug-in's locks are the host's business too: the calls of a library
// loaded at run time are counted on the counted thread.
TEST(LockCounter, SeesTheCallsOfALibraryLoadedAtRunTime) {
  void* library = dlopen(TAVRO_LOCKING_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto lockOnceAndTryOnce = reinterpret_cast<void (*)()>(dlsym(library, "LockOnceAndTryOnce"));
  ASSERT_NE(lockOnceAndTryOnce, nullptr);
  LockCounter::Begin();
  lockOnceAndTryOnce();
  const LockCounts counts = LockCounter::End();
  EXPECT_EQ(counts.blocking, 1u);
  EXPECT_EQ(counts.tries, 1u);
  std::thread other(lockOnceAndTryOnce);
  other.join();
  EXPECT_EQ(LockCounter::Peek().blocking, 1u);
  dlclose(library);
}

TEST(LockCounter, ReportsThatItSeesTheProgramsLocksWithoutDisturbingACount) {
  LockCounter::Begin();
  EXPECT_TRUE(LockCounter::Active());
  EXPECT_EQ(LockCounter::End().blocking, 0u);
}
