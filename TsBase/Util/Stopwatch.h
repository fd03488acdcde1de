#pragma once

#include "TsBase/Util/Clock.h"

namespace Util {

// Measures seconds on the monotonic clock.
class Stopwatch {
 public:
  explicit Stopwatch(bool startNow = false) : running_(startNow), start_(startNow ? GetTimeSeconds() : 0.0) {}

  // A running stopwatch keeps its start.
  void Start() {
    if (running_) return;
    running_ = true;
    start_ = GetTimeSeconds();
  }
  // Seconds since the start, 0 when it was not running.
  double Stop() {
    if (!running_) return 0.0;
    running_ = false;
    return GetTimeSeconds() - start_;
  }
  bool IsRunning() const { return running_; }

 private:
  bool running_;
  double start_;
};

}  // namespace Util
