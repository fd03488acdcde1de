/*
 * Answers UI time from the newest manual clock, else the system's; each restores its predecessor,
 * so destroy them in reverse order.
 */
#include "ui/core/UIClock.h"

#include "TsBase/Util/Clock.h"

namespace UI {

namespace {
ManualUIClock* g_pManualClock = nullptr;
}

uint32_t getUITimeMs() {
  if (g_pManualClock) return g_pManualClock->now();
  return static_cast<uint32_t>(Util::GetTimeMs());
}

ManualUIClock::ManualUIClock(uint32_t uStart) : m_uNow(uStart), m_pPrevious(g_pManualClock) {
  g_pManualClock = this;
}

ManualUIClock::~ManualUIClock() { g_pManualClock = m_pPrevious; }

}  // namespace UI
