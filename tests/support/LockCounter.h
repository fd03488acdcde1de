#pragma once

namespace TestSupport {

// Lock calls made on one thread while counting is on there.
struct LockCounts {
  // Calls that may wait for another thread: mutex lock and timed lock,
  // read-write lock acquisitions, spin locks, condition and semaphore waits,
  // and sched_yield (the wait of a spinning lock).
  unsigned blocking = 0;
  // Calls that never wait: mutex, read-write lock, spin lock and semaphore
  // try-acquisitions, taken or not.
  unsigned tries = 0;
  unsigned failedTries = 0;
  // The object of the last blocking call, to find it in a failing test.
  const void* lastBlocked = nullptr;
};

// Counts the lock calls of the calling thread. A program that links the
// TsTestLockCounter library defines the pthread lock functions itself and
// passes each call on (every Atomic::CriticalSection and every inlined
// std::mutex among them), so the counter sees them whatever the sanitizers
// intercept; a program that exports its symbols (ENABLE_EXPORTS) also sees
// the calls of the libraries it loads. Other threads are never counted.
struct LockCounter {
  static void Begin();
  static LockCounts End();
  // The counts so far, counting on.
  static LockCounts Peek();
  // True when the counter sees this program's lock calls at all; tests and
  // benchmarks of real-time behaviour assert it so that a broken link cannot
  // pass them.
  static bool Active();

  // Counts for a scope.
  class Scope {
   public:
    Scope() { Begin(); }
    ~Scope() {
      if (!ended_) End();
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    LockCounts Finish() {
      ended_ = true;
      return End();
    }

   private:
    bool ended_ = false;
  };
};

}  // namespace TestSupport
