#include "TsBase/Util/CriticalSection.h"

#include <cstring>

namespace Atomic {

CriticalSection::CriticalSection(const String& name) : name_(name), mutex_(new pthread_mutex_t) {
  std::memset(mutex_, 0, sizeof(*mutex_));
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(mutex_, &attr);
  pthread_mutexattr_destroy(&attr);
}

CriticalSection::~CriticalSection() {
  pthread_mutex_destroy(mutex_);
  delete mutex_;
}

void CriticalSection::Lock() { pthread_mutex_lock(mutex_); }

void CriticalSection::Unlock() { pthread_mutex_unlock(mutex_); }

bool CriticalSection::TryLock() { return pthread_mutex_trylock(mutex_) == 0; }

}  // namespace Atomic
