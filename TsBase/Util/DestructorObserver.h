#pragma once

#include "TsBase/Util/Signal.h"

// Announces its own destruction: the destroyed-signal is emitted once, with no
// arguments, from the destructor. A handler must not throw (the program ends).
class DestructorObserver {
 public:
  DestructorObserver() = default;
  DestructorObserver(const DestructorObserver&) = delete;
  DestructorObserver& operator=(const DestructorObserver&) = delete;
  virtual ~DestructorObserver() { destroyed_(); }

  Signal<>& getDestroyedSignal() { return destroyed_; }

 private:
  Signal<> destroyed_;
};
