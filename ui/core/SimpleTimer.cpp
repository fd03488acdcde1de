#include "ui/core/SimpleTimer.h"

#include <mutex>
#include <thread>

#include "TsBase/Util/CriticalSection.h"
#include "ui/core/CanvasUICodeToken.h"
#include "ui/core/RunLoop.h"

namespace UI {

// Shared by the timer object and its run-loop timer; freed by whichever
// side lets go last.
struct SimpleTimerContext {
  SimpleTimer* timer = nullptr;
  std::shared_ptr<CanvasUICodeToken> token;
  bool tryLock = false;
  bool cancelled = false;
  // Held around each call and by a destructor on another thread, so that
  // the timer object is never freed while its callback runs.
  std::mutex callMutex;
  // A call is under way on the timer's own thread.
  bool firing = false;
};

namespace {

// Takes the token's lock as a firing does; true when taken.
bool takeTokenLock(Atomic::CriticalSection* lock, bool tryLock) {
  if (!lock) return false;
  if (tryLock) return lock->TryLock();
  lock->Lock();
  return true;
}

}  // namespace

SimpleTimer::SimpleTimer(Callback callback, unsigned intervalMs, bool tryLock,
                         std::shared_ptr<CanvasUICodeToken> token, int, checked_value<unsigned int>)
    : m_callback(std::move(callback)), m_token(std::move(token)) {
  start(intervalMs, tryLock);
}

SimpleTimer::SimpleTimer(void (*function)(void*), void* argument, unsigned intervalMs, bool tryLock,
                         std::shared_ptr<CanvasUICodeToken> token, int, checked_value<unsigned int>)
    : m_token(std::move(token)) {
  if (function) m_callback = [function, argument]() { function(argument); };
  start(intervalMs, tryLock);
}

void SimpleTimer::start(unsigned intervalMs, bool tryLock) {
  m_context = std::make_shared<SimpleTimerContext>();
  m_context->timer = this;
  m_context->token = m_token;
  m_context->tryLock = tryLock;

  // The first fire date lies in the past: the next pass of the loop fires.
  std::shared_ptr<SimpleTimerContext> context = m_context;
  m_runLoopTimer = std::make_shared<RunLoopTimer>(
      RunLoopTimer::Clock::time_point(), static_cast<double>(intervalMs) * 0.001,
      [context](RunLoopTimer& runLoopTimer) { SimpleTimer::tick(context, runLoopTimer); });
  const std::shared_ptr<RunLoop>& loop = RunLoop::current();
  loop->addTimer(m_runLoopTimer);
  m_runLoop = loop;
  m_bStarted = true;
}

void SimpleTimer::tick(const std::shared_ptr<SimpleTimerContext>& context, RunLoopTimer& runLoopTimer) {
  if (!context) return;
  // A firing that falls due inside the timer's own call (a modal loop in the
  // callback) is skipped rather than waiting for that call to end.
  if (context->firing) return;
  // Kept alive for the call, whatever the timer object does meanwhile.
  const std::shared_ptr<CanvasUICodeToken> token = context->token;
  Atomic::CriticalSection* lock = token ? token->getLock() : nullptr;
  bool locked = false;
  if (lock) {
    locked = takeTokenLock(lock, context->tryLock);
    if (!locked) return;  // busy in try-lock mode: skip this firing
  }
  struct Unlock {
    Atomic::CriticalSection* lock;
    bool locked;
    ~Unlock() {
      if (locked) lock->Unlock();
    }
  } unlock{lock, locked};

  bool cancelled = false;
  {
    std::lock_guard<std::mutex> guard(context->callMutex);
    cancelled = context->cancelled;
    if (!cancelled) {
      if (token) token->enter();
      struct Leave {
        CanvasUICodeToken* token;
        SimpleTimerContext* context;
        ~Leave() {
          context->firing = false;
          if (token) token->leave();
        }
      } leave{token.get(), context.get()};
      context->firing = true;
      // A copy, so that a timer destroyed by its own callback does not free
      // the function while it runs.
      const SimpleTimer::Callback call = context->timer->m_callback;
      call();
    }
    cancelled = context->cancelled;
  }
  // A timer destroyed elsewhere (or from inside its own call) ends here: the
  // loop drops the platform timer and with it the context.
  if (cancelled) {
    context->token.reset();
    runLoopTimer.invalidate();
  }
}

void SimpleTimer::setToken(std::shared_ptr<CanvasUICodeToken> token) { m_token = std::move(token); }

SimpleTimer::~SimpleTimer() {
  if (m_bStarted && m_runLoopTimer && m_context) {
    std::shared_ptr<RunLoop> loop = m_runLoop.lock();
    const bool ownThread = loop && loop->isCurrent();
    if (ownThread) {
      if (m_context->firing) {
        // Destroyed from inside its own callback: the firing ends the context.
        m_context->cancelled = true;
        m_runLoopTimer->invalidate();
      } else {
        loop->removeTimer(m_runLoopTimer);
        m_context->token.reset();
      }
    } else if (loop) {
      CanvasUICodeToken* token = m_token.get();
      Atomic::CriticalSection* lock = token ? token->getLock() : nullptr;
      const bool locked = takeTokenLock(lock, m_context->tryLock);
      if (token) token->enter();
      {
        // Waits for a call that is under way.
        std::lock_guard<std::mutex> guard(m_context->callMutex);
        m_context->cancelled = true;
      }
      if (token) token->leave();
      if (locked) lock->Unlock();
    }
    // Without a loop (its thread has ended) the timer can no longer fire.
  }
  m_runLoopTimer.reset();
  m_context.reset();
  m_token.reset();
  m_callback.clear();
}

}  // namespace UI
