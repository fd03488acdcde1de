#include "tests/support/LockCounter.h"

#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <time.h>

namespace {
thread_local bool counting = false;
thread_local TestSupport::LockCounts counts;

// Places to stop a debugger at a counted call.
__attribute__((noinline)) void CountBlocking(const volatile void* object) {
  ++counts.blocking;
  counts.lastBlocked = const_cast<const void*>(object);
}
__attribute__((noinline)) void CountTry(int result) {
  ++counts.tries;
  if (result != 0) ++counts.failedTries;
}

inline void Blocking(const volatile void* object) {
  if (counting) CountBlocking(object);
}
inline int Try(int result) {
  if (counting) CountTry(result);
  return result;
}
}  // namespace

// The link options of TsTestLockCounter (--wrap) send the program's calls of
// these functions here; __real_ is the original.
extern "C" {
int __real_pthread_mutex_lock(pthread_mutex_t*);
int __real_pthread_mutex_trylock(pthread_mutex_t*);
int __real_pthread_mutex_timedlock(pthread_mutex_t*, const struct timespec*);
int __real_pthread_rwlock_rdlock(pthread_rwlock_t*);
int __real_pthread_rwlock_wrlock(pthread_rwlock_t*);
int __real_pthread_rwlock_tryrdlock(pthread_rwlock_t*);
int __real_pthread_rwlock_trywrlock(pthread_rwlock_t*);
int __real_pthread_spin_lock(pthread_spinlock_t*);
int __real_pthread_spin_trylock(pthread_spinlock_t*);
int __real_pthread_cond_wait(pthread_cond_t*, pthread_mutex_t*);
int __real_pthread_cond_timedwait(pthread_cond_t*, pthread_mutex_t*, const struct timespec*);
int __real_sem_wait(sem_t*);
int __real_sem_timedwait(sem_t*, const struct timespec*);
int __real_sem_trywait(sem_t*);
int __real_sched_yield(void);

int __wrap_pthread_mutex_lock(pthread_mutex_t* m) {
  Blocking(m);
  return __real_pthread_mutex_lock(m);
}
int __wrap_pthread_mutex_trylock(pthread_mutex_t* m) { return Try(__real_pthread_mutex_trylock(m)); }
int __wrap_pthread_mutex_timedlock(pthread_mutex_t* m, const struct timespec* t) {
  Blocking(m);
  return __real_pthread_mutex_timedlock(m, t);
}
int __wrap_pthread_rwlock_rdlock(pthread_rwlock_t* l) {
  Blocking(l);
  return __real_pthread_rwlock_rdlock(l);
}
int __wrap_pthread_rwlock_wrlock(pthread_rwlock_t* l) {
  Blocking(l);
  return __real_pthread_rwlock_wrlock(l);
}
int __wrap_pthread_rwlock_tryrdlock(pthread_rwlock_t* l) { return Try(__real_pthread_rwlock_tryrdlock(l)); }
int __wrap_pthread_rwlock_trywrlock(pthread_rwlock_t* l) { return Try(__real_pthread_rwlock_trywrlock(l)); }
int __wrap_pthread_spin_lock(pthread_spinlock_t* l) {
  Blocking(l);
  return __real_pthread_spin_lock(l);
}
int __wrap_pthread_spin_trylock(pthread_spinlock_t* l) { return Try(__real_pthread_spin_trylock(l)); }
int __wrap_pthread_cond_wait(pthread_cond_t* c, pthread_mutex_t* m) {
  Blocking(c);
  return __real_pthread_cond_wait(c, m);
}
int __wrap_pthread_cond_timedwait(pthread_cond_t* c, pthread_mutex_t* m, const struct timespec* t) {
  Blocking(c);
  return __real_pthread_cond_timedwait(c, m, t);
}
int __wrap_sem_wait(sem_t* s) {
  Blocking(s);
  return __real_sem_wait(s);
}
int __wrap_sem_timedwait(sem_t* s, const struct timespec* t) {
  Blocking(s);
  return __real_sem_timedwait(s, t);
}
int __wrap_sem_trywait(sem_t* s) { return Try(__real_sem_trywait(s)); }
int __wrap_sched_yield(void) {
  Blocking(nullptr);
  return __real_sched_yield();
}
}

namespace TestSupport {

void LockCounter::Begin() {
  counts = LockCounts();
  counting = true;
}

LockCounts LockCounter::End() {
  counting = false;
  return counts;
}

LockCounts LockCounter::Peek() { return counts; }

}  // namespace TestSupport
