#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "TsBase/Util/String.h"

namespace Atomic {

// A named recursive mutex. The holding thread may lock it again and must
// unlock it as many times as it locked it. The name only identifies the lock.
class CriticalSection {
 public:
  explicit CriticalSection(const String& name);
  ~CriticalSection();
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  void Lock();
  void Unlock();
  // Takes the section without blocking: true when taken (also when the calling
  // thread already held it), false when another thread holds it.
  bool TryLock();

  pthread_mutex_t* GetNativeHandle() { return mutex_; }
  const String& GetName() const { return name_; }

  // Any: how often a thread took the section while no thread held it (not
  // counting the holder taking it again). Read by the holder, it tells
  // whether any other thread had it since the holder last looked.
  uint64_t GetFreshAcquisitionCount() const noexcept { return fresh_.load(std::memory_order_acquire); }

  // For a wait on a condition with the section held: ReleaseForWait before
  // the wait releases it, ReacquiredAfterWait with that answer once the wait
  // has taken it back.
  unsigned ReleaseForWait() noexcept;
  void ReacquiredAfterWait(unsigned depth) noexcept;

 private:
  void Acquired() noexcept;

  String name_;
  pthread_mutex_t* mutex_;
  // How often the holder has taken it; only the holder touches it.
  unsigned depth_ = 0;
  std::atomic<uint64_t> fresh_{0};
};

// Holds a section for a scope; a null section means no lock.
class ScopedLock {
 public:
  explicit ScopedLock(CriticalSection* section) : section_(section) {
    if (section_) section_->Lock();
  }
  explicit ScopedLock(CriticalSection& section) : ScopedLock(&section) {}
  ~ScopedLock() {
    if (section_) section_->Unlock();
  }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  CriticalSection* section_;
};

// Tries a section for a scope without blocking; IsLocked tells whether it was
// taken (a null section counts as taken).
class ScopedTryLock {
 public:
  explicit ScopedTryLock(CriticalSection* section) : section_(section), locked_(!section || section->TryLock()) {}
  explicit ScopedTryLock(CriticalSection& section) : ScopedTryLock(&section) {}
  ~ScopedTryLock() {
    if (section_ && locked_) section_->Unlock();
  }
  ScopedTryLock(const ScopedTryLock&) = delete;
  ScopedTryLock& operator=(const ScopedTryLock&) = delete;
  bool IsLocked() const { return locked_; }

 private:
  CriticalSection* section_;
  bool locked_;
};

}  // namespace Atomic
