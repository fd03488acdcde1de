#pragma once

#include <pthread.h>

#include <atomic>
#include <memory>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"

namespace Atomic {
class CriticalSection;
}

namespace Util {

// Base of the long-lived worker threads. Start runs Run (then OnRunFinished)
// on a new thread named after the object (cut to the 15 bytes the system
// keeps). A subclass that loops must make Run return, by a stop flag of its
// own, before it is destroyed: the destructor only waits for the run to end.
class Thread : private noncopyable {
 public:
  enum State { Idle = 0, Starting = 1, Running = 2, Finished = 3 };

  // Priority classes 0, 1 and 2 ask for fixed-priority scheduling, 2 the
  // highest; where the system refuses, the thread keeps the usual scheduling.
  // kBackgroundClass lowers the thread's priority (a higher nice value): long
  // computations that nobody waits for, which must not slow the main loop.
  // Other classes leave the scheduling alone.
  static constexpr int kBackgroundClass = 4;
  Thread(const String& name, int priorityClass);
  virtual ~Thread();

  // Starts a new run; a run still in progress is waited for first. False when
  // the system could not create the thread (the object then stays idle).
  bool Start();
  // Waits for the current run to end: true when no run is left (also when
  // there was none), false when the time-out passed first or when called from
  // the thread's own run.
  bool Join(const checked_value<unsigned>& timeoutMs);
  bool Join() { return Join(checked_value<unsigned>()); }
  bool IsRunning();

  const String& GetName() const { return name_; }
  int GetPriorityClass() const { return priorityClass_; }

  static pthread_t GetCurrentThreadID();
  static bool IsMainThread();
  static void Sleep(int milliseconds);
  static void Yield();
  // The calling thread's scheduling priority: the real-time priority under a
  // fixed-priority policy, else the nice value; unset when the query fails.
  static checked_value<int> GetCurrentPriority(bool countDepressed);
  // The name as the system keeps it: at most 15 bytes, cut between characters.
  static String ShortName(const String& name);
  // Tests only: makes the next Start fail as if the system had refused.
  static void FailNextStartForTesting();
  // Runs that ended by an exception, which must answer its failures itself:
  // the run's end catches what escapes, says so on standard error and
  // counts it here, so that nothing leaves the thread's top.
  static unsigned GetEscapedRuns();

 protected:
  virtual void OnRunFinished() {}
  virtual void Run() = 0;

 private:
  static void* Entry(void* self);
  void ResetIfFinished();
  void JoinHandle();

  String name_;
  int priorityClass_;
  std::unique_ptr<Atomic::CriticalSection> lock_;
  std::atomic<int> state_{Idle};
  pthread_t handle_{};
  bool hasHandle_ = false;
};

}  // namespace Util
