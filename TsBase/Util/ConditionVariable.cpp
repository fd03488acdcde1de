#include "TsBase/Util/ConditionVariable.h"

#include <cstdint>

#include "TsBase/Util/CriticalSection.h"

namespace Atomic {

ConditionVariable::ConditionVariable(const String& name) : name_(name) {
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(&cond_, &attr);
  pthread_condattr_destroy(&attr);
}

ConditionVariable::~ConditionVariable() { pthread_cond_destroy(&cond_); }

timespec ConditionVariable::Deadline(const timespec& now, unsigned timeoutMs) {
  const uint64_t ns = uint64_t(timeoutMs % 1000) * 1000000u + uint64_t(now.tv_nsec);
  timespec deadline;
  deadline.tv_sec = now.tv_sec + time_t(timeoutMs / 1000) + time_t(ns / 1000000000u);
  deadline.tv_nsec = long(ns % 1000000000u);
  return deadline;
}

bool ConditionVariable::Wait(CriticalSection* lock, const checked_value<unsigned>& timeoutMs) {
  if (!lock || !lock->GetNativeHandle()) return true;
  // The wait lets other threads have the section, and takes it back afresh.
  const unsigned depth = lock->ReleaseForWait();
  int result;
  if (!timeoutMs.valid()) {
    result = pthread_cond_wait(&cond_, lock->GetNativeHandle());
  } else {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const timespec deadline = Deadline(now, timeoutMs.get());
    result = pthread_cond_timedwait(&cond_, lock->GetNativeHandle(), &deadline);
  }
  lock->ReacquiredAfterWait(depth);
  return result == 0;
}

void ConditionVariable::Signal() { pthread_cond_signal(&cond_); }

void ConditionVariable::Broadcast() { pthread_cond_broadcast(&cond_); }

}  // namespace Atomic
