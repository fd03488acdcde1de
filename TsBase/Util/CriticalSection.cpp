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

void CriticalSection::Acquired() noexcept {
  if (depth_++ == 0) fresh_.store(fresh_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

void CriticalSection::Lock() {
  pthread_mutex_lock(mutex_);
  Acquired();
}

void CriticalSection::Unlock() {
  if (depth_ > 0) --depth_;
  pthread_mutex_unlock(mutex_);
}

bool CriticalSection::TryLock() {
  if (pthread_mutex_trylock(mutex_) != 0) return false;
  Acquired();
  return true;
}

unsigned CriticalSection::ReleaseForWait() noexcept {
  const unsigned depth = depth_;
  depth_ = 0;
  return depth;
}

void CriticalSection::ReacquiredAfterWait(unsigned depth) noexcept {
  Acquired();
  depth_ = depth;
}

}  // namespace Atomic
