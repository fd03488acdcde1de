#include "tests/support/LockCounter.h"

#include <dlfcn.h>
#include <pthread.h>
#include <stdlib.h>

#include <atomic>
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

// The program defines the pthread lock functions itself, so its own calls and
// those of every library it loads (a dlopen'ed plug-in too, as long as the
// program exports its symbols) come here first; each passes on to the next
// definition in the lookup order (a sanitizer's interceptor, then libc),
// found with dlsym on first use. A plain atomic holds it: a guarded static
// could lock on the way.
namespace {
template <typename F>
F Next(std::atomic<void*>& slot, const char* name) {
  void* p = slot.load(std::memory_order_acquire);
  if (!p) {
    p = dlsym(RTLD_NEXT, name);
    if (!p) abort();
    slot.store(p, std::memory_order_release);
  }
  return reinterpret_cast<F>(p);
}
}  // namespace

#define TAVRO_NEXT(fn) Next<decltype(&fn)>(next_##fn, #fn)
#define TAVRO_SLOT(fn) std::atomic<void*> next_##fn{nullptr};

namespace {
TAVRO_SLOT(pthread_mutex_lock)
TAVRO_SLOT(pthread_mutex_trylock)
TAVRO_SLOT(pthread_mutex_timedlock)
TAVRO_SLOT(pthread_rwlock_rdlock)
TAVRO_SLOT(pthread_rwlock_wrlock)
TAVRO_SLOT(pthread_rwlock_tryrdlock)
TAVRO_SLOT(pthread_rwlock_trywrlock)
TAVRO_SLOT(pthread_spin_lock)
TAVRO_SLOT(pthread_spin_trylock)
TAVRO_SLOT(pthread_cond_wait)
TAVRO_SLOT(pthread_cond_timedwait)
TAVRO_SLOT(sem_wait)
TAVRO_SLOT(sem_timedwait)
TAVRO_SLOT(sem_trywait)
TAVRO_SLOT(sched_yield)
}  // namespace

extern "C" {
__attribute__((visibility("default"))) int pthread_mutex_lock(pthread_mutex_t* m) {
  Blocking(m);
  return TAVRO_NEXT(pthread_mutex_lock)(m);
}
__attribute__((visibility("default"))) int pthread_mutex_trylock(pthread_mutex_t* m) {
  return Try(TAVRO_NEXT(pthread_mutex_trylock)(m));
}
__attribute__((visibility("default"))) int pthread_mutex_timedlock(pthread_mutex_t* m, const struct timespec* t) {
  Blocking(m);
  return TAVRO_NEXT(pthread_mutex_timedlock)(m, t);
}
__attribute__((visibility("default"))) int pthread_rwlock_rdlock(pthread_rwlock_t* l) {
  Blocking(l);
  return TAVRO_NEXT(pthread_rwlock_rdlock)(l);
}
__attribute__((visibility("default"))) int pthread_rwlock_wrlock(pthread_rwlock_t* l) {
  Blocking(l);
  return TAVRO_NEXT(pthread_rwlock_wrlock)(l);
}
__attribute__((visibility("default"))) int pthread_rwlock_tryrdlock(pthread_rwlock_t* l) {
  return Try(TAVRO_NEXT(pthread_rwlock_tryrdlock)(l));
}
__attribute__((visibility("default"))) int pthread_rwlock_trywrlock(pthread_rwlock_t* l) {
  return Try(TAVRO_NEXT(pthread_rwlock_trywrlock)(l));
}
__attribute__((visibility("default"))) int pthread_spin_lock(pthread_spinlock_t* l) {
  Blocking(l);
  return TAVRO_NEXT(pthread_spin_lock)(l);
}
__attribute__((visibility("default"))) int pthread_spin_trylock(pthread_spinlock_t* l) {
  return Try(TAVRO_NEXT(pthread_spin_trylock)(l));
}
__attribute__((visibility("default"))) int pthread_cond_wait(pthread_cond_t* c, pthread_mutex_t* m) {
  Blocking(c);
  return TAVRO_NEXT(pthread_cond_wait)(c, m);
}
__attribute__((visibility("default"))) int pthread_cond_timedwait(pthread_cond_t* c, pthread_mutex_t* m,
                                                                  const struct timespec* t) {
  Blocking(c);
  return TAVRO_NEXT(pthread_cond_timedwait)(c, m, t);
}
__attribute__((visibility("default"))) int sem_wait(sem_t* s) {
  Blocking(s);
  return TAVRO_NEXT(sem_wait)(s);
}
__attribute__((visibility("default"))) int sem_timedwait(sem_t* s, const struct timespec* t) {
  Blocking(s);
  return TAVRO_NEXT(sem_timedwait)(s, t);
}
__attribute__((visibility("default"))) int sem_trywait(sem_t* s) { return Try(TAVRO_NEXT(sem_trywait)(s)); }
__attribute__((visibility("default"))) int sched_yield(void) {
  Blocking(nullptr);
  return TAVRO_NEXT(sched_yield)();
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

bool LockCounter::Active() {
  static pthread_mutex_t probe = PTHREAD_MUTEX_INITIALIZER;
  const LockCounts saved = counts;
  const bool wasCounting = counting;
  Begin();
  pthread_mutex_lock(&probe);
  pthread_mutex_unlock(&probe);
  const bool seen = End().blocking == 1;
  counts = saved;
  counting = wasCounting;
  return seen;
}

}  // namespace TestSupport
