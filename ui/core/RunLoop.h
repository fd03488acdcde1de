#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "TsBase/Util/CheckedValue.h"

namespace UI {

// A timer source of one thread's run loop: fires at its fire date and then
// every interval; an interval of 0 fires once.
class RunLoopTimer {
 public:
  using Clock = std::chrono::steady_clock;

  RunLoopTimer(Clock::time_point firstFire, double intervalSeconds, std::function<void(RunLoopTimer&)> fire)
      : m_next(firstFire), m_fInterval(intervalSeconds), m_fire(std::move(fire)) {}
  RunLoopTimer(const RunLoopTimer&) = delete;
  RunLoopTimer& operator=(const RunLoopTimer&) = delete;

  // No further firing; the loop drops the timer (and its function) on its
  // next pass, or at once when removed.
  void invalidate() { m_bValid = false; }
  bool isValid() const { return m_bValid; }
  double getInterval() const { return m_fInterval; }
  Clock::time_point getNextFireDate() const { return m_next; }

 private:
  friend class RunLoop;
  Clock::time_point m_next;
  double m_fInterval;
  std::function<void(RunLoopTimer&)> m_fire;
  bool m_bValid = true;
};

// The timers of one thread. The thread's own loop (the application's event
// loop, or a test) drives it by calling runDueTimers on every pass. All
// operations belong to the loop's thread.
class RunLoop {
 public:
  using Clock = RunLoopTimer::Clock;

  RunLoop() : m_threadId(std::this_thread::get_id()) {}
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;
  ~RunLoop();

  // The calling thread's run loop, made on first use.
  static const std::shared_ptr<RunLoop>& current();

  std::thread::id getThreadId() const { return m_threadId; }
  bool isCurrent() const { return m_threadId == std::this_thread::get_id(); }

  void addTimer(const std::shared_ptr<RunLoopTimer>& timer);
  // Invalidates the timer and drops it.
  void removeTimer(const std::shared_ptr<RunLoopTimer>& timer);
  bool containsTimer(const RunLoopTimer* timer) const;
  size_t getTimerCount() const { return m_timers.size(); }

  // Fires each valid timer that is due at `now` once (missed intervals are
  // not made up) and drops invalidated ones. Answers the number of firings.
  unsigned runDueTimers(Clock::time_point now);
  unsigned runDueTimers() { return runDueTimers(Clock::now()); }
  // Until the earliest fire date; unset without timers.
  checked_value<Clock::duration> timeUntilNextTimer(Clock::time_point now) const;

 private:
  void dropInvalid();

  std::thread::id m_threadId;
  std::vector<std::shared_ptr<RunLoopTimer>> m_timers;
};

}  // namespace UI
