#pragma once

#include <cstdint>

namespace UI {

// The millisecond clock of the UI: the lower 32 bits of Util::GetTimeMs,
// wrapping around; differences are taken modulo 2^32. A manual clock can be
// installed in its place so that timed UI behaviour can be stepped.
uint32_t getUITimeMs();

// While it lives, getUITimeMs answers its time instead of the system clock.
class ManualUIClock {
 public:
  explicit ManualUIClock(uint32_t uStart = 1000);
  ~ManualUIClock();
  ManualUIClock(const ManualUIClock&) = delete;
  ManualUIClock& operator=(const ManualUIClock&) = delete;

  uint32_t now() const { return m_uNow; }
  void set(uint32_t uNow) { m_uNow = uNow; }
  void advance(uint32_t uMs) { m_uNow += uMs; }

 private:
  uint32_t m_uNow;
  ManualUIClock* m_pPrevious;
};

}  // namespace UI
