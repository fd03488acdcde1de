#pragma once

#include <utility>

#include "TsBase/Util/CriticalSection.h"

namespace Atomic {

// A value reachable only while its lock is held. The lock is not owned and may
// be null, in which case no lock is taken.
template <typename T>
class LockOnAccessInstance {
 public:
  // Holds the lock while it lives and gives access to the value.
  class Access {
   public:
    explicit Access(LockOnAccessInstance& owner) : lock_(owner.lock_), value_(owner.value_) {}
    T& operator*() const { return value_; }
    T* operator->() const { return &value_; }
    T& Get() const { return value_; }

   private:
    ScopedLock lock_;
    T& value_;
  };

  template <typename... Args>
  explicit LockOnAccessInstance(CriticalSection* lock, Args&&... args)
      : value_(std::forward<Args>(args)...), lock_(lock) {}
  virtual ~LockOnAccessInstance() = default;
  LockOnAccessInstance(const LockOnAccessInstance&) = delete;
  LockOnAccessInstance& operator=(const LockOnAccessInstance&) = delete;

  Access Lock() { return Access(*this); }
  // Locks, copies the value, unlocks.
  T Get() {
    ScopedLock hold(lock_);
    return value_;
  }
  void Set(T value) {
    ScopedLock hold(lock_);
    value_ = std::move(value);
  }
  // Runs f with the value under the lock and returns its result.
  template <typename F>
  auto With(F&& f) -> decltype(f(std::declval<T&>())) {
    ScopedLock hold(lock_);
    return f(value_);
  }
  CriticalSection* GetLock() const { return lock_; }

 private:
  T value_;
  CriticalSection* lock_;
};

}  // namespace Atomic
