#pragma once

#include <cstdint>

namespace Util {

// While it lives, the calling thread's floating-point unit treats subnormal
// single and double values as zero (inputs and results); the destructor puts
// back exactly the control word found at construction. On x86 this is the
// SSE control register (flush-to-zero, denormals-are-zero, denormal exception
// masked); on 64-bit ARM the flush-to-zero bit of the control register; on
// other processors nothing. Destroy it on the thread that made it.
class DenormalGuard {
 public:
  DenormalGuard();
  ~DenormalGuard();
  DenormalGuard(const DenormalGuard&) = delete;
  DenormalGuard& operator=(const DenormalGuard&) = delete;

  // The control word this guard will restore.
  uint64_t GetSaved() const { return saved_; }
  // The calling thread's control word now (0 where there is none).
  static uint64_t ReadControl();
  static void WriteControl(uint64_t value);
  // Whether this processor has a flush-to-zero mode the guard sets.
  static bool IsSupported();

 private:
  uint64_t saved_;
};

}  // namespace Util
