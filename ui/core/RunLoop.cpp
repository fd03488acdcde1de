/*
 * Holds one loop's shared timers and fires the due ones whenever its driver makes a pass. Handlers
 * may add, remove or invalidate timers meanwhile; a timer added during a pass first fires in a
 * later one.
 */
#include "ui/core/RunLoop.h"

#include <algorithm>

namespace UI {

RunLoop::~RunLoop() {
  // Others may hold these timers longer than the loop lives; they then see isValid() false.
  for (auto& timer : m_timers) timer->invalidate();
}

const std::shared_ptr<RunLoop>& RunLoop::current() {
  thread_local const std::shared_ptr<RunLoop> loop = std::make_shared<RunLoop>();
  return loop;
}

void RunLoop::addTimer(const std::shared_ptr<RunLoopTimer>& timer) {
  if (!timer || containsTimer(timer.get())) return;
  m_timers.push_back(timer);
}

void RunLoop::removeTimer(const std::shared_ptr<RunLoopTimer>& timer) {
  if (!timer) return;
  timer->invalidate();
  m_timers.erase(std::remove(m_timers.begin(), m_timers.end(), timer), m_timers.end());
}

bool RunLoop::containsTimer(const RunLoopTimer* timer) const {
  return std::any_of(m_timers.begin(), m_timers.end(), [timer](const auto& t) { return t.get() == timer; });
}

void RunLoop::dropInvalid() {
  m_timers.erase(std::remove_if(m_timers.begin(), m_timers.end(), [](const auto& t) { return !t->isValid(); }),
                 m_timers.end());
}

unsigned RunLoop::runDueTimers(Clock::time_point now) {
  // A firing may add or remove timers: work on a copy that keeps them alive.
  const std::vector<std::shared_ptr<RunLoopTimer>> snapshot = m_timers;
  unsigned fired = 0;
  for (const auto& timer : snapshot) {
    // Tested here, not when copying, because an earlier handler in this pass may have invalidated
    // this timer.
    if (!timer->isValid() || timer->m_next > now) continue;
    if (timer->m_fInterval > 0.0) {
      const auto interval = std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(timer->m_fInterval));
      // At least one tick, so an interval that rounds to 0 still moves on. With a 10 s interval
      // due at 100, a pass at 105 sets 110 and a pass at 125 sets 135.
      const auto step = std::max(interval, Clock::duration(1));
      // Missed intervals are skipped: the next firing is one interval on.
      timer->m_next = timer->m_next + step > now ? timer->m_next + step : now + step;
    } else {
      // Done before the call, so a handler that runs another pass does not fire it twice.
      timer->invalidate();
    }
    ++fired;
    timer->m_fire(*timer);
  }
  dropInvalid();
  return fired;
}

checked_value<RunLoop::Clock::duration> RunLoop::timeUntilNextTimer(Clock::time_point now) const {
  checked_value<Clock::duration> best;
  for (const auto& timer : m_timers) {
    if (!timer->isValid()) continue;
    // An overdue timer gives 0, not a negative wait.
    const Clock::duration d = timer->m_next > now ? timer->m_next - now : Clock::duration(0);
    if (!best.valid() || d < best.get()) best = d;
  }
  return best;
}

}  // namespace UI
