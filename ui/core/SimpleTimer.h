#pragma once

#include <memory>

#include <boost/function.hpp>

#include "TsBase/Util/CheckedValue.h"

namespace UI {

class CanvasUICodeToken;
class RunLoop;
class RunLoopTimer;
struct SimpleTimerContext;

// Calls a function repeatedly at a fixed interval on the run loop of the
// thread that creates it, the first time on the loop's next pass. With a
// UI code token each call is bracketed by the token and its lock, taken
// blocking or, with tryLock, only tried (a busy lock skips the firing).
// The timer may be destroyed on another thread: it then stops calling, and
// its destructor waits for a call that is under way.
class SimpleTimer {
 public:
  using Callback = boost::function<void()>;

  // The last two arguments are accepted and have no effect.
  SimpleTimer(Callback callback, unsigned intervalMs, bool tryLock = false,
              std::shared_ptr<CanvasUICodeToken> token = nullptr, int unused = 0,
              checked_value<unsigned int> unusedId = checked_value<unsigned int>());
  SimpleTimer(void (*function)(void*), void* argument, unsigned intervalMs, bool tryLock = false,
              std::shared_ptr<CanvasUICodeToken> token = nullptr, int unused = 0,
              checked_value<unsigned int> unusedId = checked_value<unsigned int>());
  SimpleTimer(const SimpleTimer&) = delete;
  SimpleTimer& operator=(const SimpleTimer&) = delete;
  virtual ~SimpleTimer();

  // Used only by the destructor; firings keep the token they started with.
  void setToken(std::shared_ptr<CanvasUICodeToken> token);

  bool isStarted() const { return m_bStarted; }

 private:
  friend struct SimpleTimerContext;
  void start(unsigned intervalMs, bool tryLock);
  static void tick(const std::shared_ptr<SimpleTimerContext>& context, RunLoopTimer& runLoopTimer);

  Callback m_callback;
  std::shared_ptr<CanvasUICodeToken> m_token;
  bool m_bStarted = false;
  std::weak_ptr<RunLoop> m_runLoop;
  std::shared_ptr<RunLoopTimer> m_runLoopTimer;
  std::shared_ptr<SimpleTimerContext> m_context;
};

}  // namespace UI
