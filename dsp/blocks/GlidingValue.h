#pragma once

#include <cmath>

namespace DSP {

// A value that glides toward its target by a one-pole step per sample and
// lands on it exactly once a step no longer changes it. While it jumps (from
// construction, and after Snap until the next Advance) a new target applies
// at once. Allocation-free; copyable.
template <typename T>
struct GlidingValue {
  T target = T(0), current = T(0), coefficient = T(1);
  bool jump = true;

  // The step for a time constant in seconds at fs: 1 - exp(-1 / (seconds fs)).
  void SetTime(double seconds, double fs) { coefficient = T(1.0 - std::exp(-1.0 / (seconds * fs))); }
  void Set(T v) {
    target = v;
    if (jump) current = v;
  }
  T Advance() {
    jump = false;
    if (current != target) {
      const T next = current + (target - current) * coefficient;
      current = next == current ? target : next;
    }
    return current;
  }
  void Snap() {
    current = target;
    jump = true;
  }
};

}  // namespace DSP
