#pragma once

#include <pthread.h>
#include <time.h>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"

namespace Atomic {

class CriticalSection;

// A named condition variable. Time-outs run on the monotonic clock, so a
// change of the time of day neither shortens nor stretches a wait.
class ConditionVariable {
 public:
  explicit ConditionVariable(const String& name);
  ~ConditionVariable();
  ConditionVariable(const ConditionVariable&) = delete;
  ConditionVariable& operator=(const ConditionVariable&) = delete;

  // The caller holds the lock (once); it is released while asleep and held
  // again on return. timeoutMs unset waits without limit. True when woken
  // (spurious wake-ups included, so callers test their condition again),
  // false on time-out or error; true at once for a null lock.
  bool Wait(CriticalSection* lock, const checked_value<unsigned>& timeoutMs = checked_value<unsigned>());
  void Signal();
  void Broadcast();

  const String& GetName() const { return name_; }

  // The absolute deadline timeoutMs after now.
  static timespec Deadline(const timespec& now, unsigned timeoutMs);

 private:
  String name_;
  pthread_cond_t cond_;
};

}  // namespace Atomic
