/*
 * Feeds one thread from two locked queues, a display connection and the run loop's timers, and
 * lets other threads block on a result. Posts and sends join one queue and sliced work the other;
 * a write to the eventfd ends a poll that has begun or is about to begin. turn() takes these
 * sources in a fixed order, and run() and runUntil() repeat it and may nest. A blocked sender is
 * released when its work ends, by cancel(), by clear() or when the outermost run() returns.
 * Handed-in work is called with m_mutex free, so it may post, cancel or turn the loop again.
 */
#include "ui/cocoa/MainLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <new>
#include <vector>

#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/RunLoop.h"

namespace UI {
namespace Native {

void MainLoop::SendState::finish(unsigned long r) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    // The first answer stands; a second call changes nothing and wakes nobody.
    if (finished) return;
    finished = true;
    result = r;
  }
  done.notify_all();
}

MainLoop::MainLoop(PlatformSupportFactoryImpl* pPlatform)
    : m_pPlatform(pPlatform), m_loopThread(std::this_thread::get_id()) {
  m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

MainLoop::~MainLoop() {
  clear();
  if (m_wakeFd >= 0) close(m_wakeFd);
}

bool MainLoop::enqueue(Item item) {
  {
    // Testing m_bEnded under the lock that guards the queue leaves no gap with run(): a send is
    // either refused here or already queued when answerAllSends() looks. Plain posts are still
    // taken and wait for a later turn.
    std::lock_guard<std::mutex> lock(m_mutex);
    // Once run() has returned no turn may come to answer a send.
    if (item.send && m_bEnded) return false;
    m_queue.push_back(std::move(item));
  }
  if (m_wakeFd >= 0) {
    const uint64_t one = 1;
    // The result is ignored: a counter too full to take one more is already readable, so poll()
    // returns anyway.
    ssize_t written = write(m_wakeFd, &one, sizeof(one));
    (void)written;
  }
  return true;
}

void MainLoop::postFor(const void* pTarget, std::function<void()> fn) {
  if (!fn) return;
  enqueue(Item{pTarget,
               [f = std::move(fn)]() -> unsigned long {
                 f();
                 return 0;
               },
               nullptr});
}

void MainLoop::postSliceFor(const void* pTarget, std::function<void()> fn) {
  if (!fn) return;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_slices.push_back(Item{pTarget,
                            [f = std::move(fn)]() -> unsigned long {
                              f();
                              return 0;
                            },
                            nullptr});
  }
  if (m_wakeFd >= 0) {
    const uint64_t one = 1;
    ssize_t written = write(m_wakeFd, &one, sizeof(one));
    (void)written;
  }
}

unsigned long MainLoop::sendFor(const void* pTarget, std::function<unsigned long()> fn) {
  if (!fn) return 0;
  // Waiting on the loop's own thread would block the one thread that can answer, so the work runs
  // directly.
  if (isLoopThread()) return fn();
  auto state = std::make_shared<SendState>();
  if (!enqueue(Item{pTarget, std::move(fn), state})) return 0;
  std::unique_lock<std::mutex> lock(state->mutex);
  // The predicate covers an answer that comes before this wait starts, as well as spurious
  // wakeups.
  state->done.wait(lock, [&] { return state->finished; });
  return state->result;
}

void MainLoop::cancel(const void* pTarget) {
  // Null is the target that post() gives, so untargeted posts can be dropped only by clear().
  if (!pTarget) return;
  std::vector<std::shared_ptr<SendState>> waiting;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The partition is stable so that the work of other targets keeps its order.
    auto keep = std::stable_partition(m_queue.begin(), m_queue.end(),
                                      [pTarget](const Item& i) { return i.pTarget != pTarget; });
    for (auto it = keep; it != m_queue.end(); ++it)
      if (it->send) waiting.push_back(it->send);
    m_queue.erase(keep, m_queue.end());
    m_slices.erase(std::remove_if(m_slices.begin(), m_slices.end(),
                                  [pTarget](const Item& i) { return i.pTarget == pTarget; }),
                   m_slices.end());
  }
  for (auto& s : waiting) s->finish(0);
}

void MainLoop::answerAllSends() {
  std::vector<std::shared_ptr<SendState>> waiting;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto keep = std::stable_partition(m_queue.begin(), m_queue.end(), [](const Item& i) { return !i.send; });
    for (auto it = keep; it != m_queue.end(); ++it) waiting.push_back(it->send);
    m_queue.erase(keep, m_queue.end());
  }
  for (auto& s : waiting) s->finish(0);
}

void MainLoop::clear() {
  std::deque<Item> dropped, slices;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    dropped.swap(m_queue);
    slices.swap(m_slices);
  }
  slices.clear();
  for (Item& i : dropped)
    if (i.send) i.send->finish(0);
  // The work is destroyed here, outside the lock: it may own views.
  dropped.clear();
}

void MainLoop::stop() {
  m_bStop = true;
  if (m_wakeFd >= 0) {
    const uint64_t one = 1;
    ssize_t written = write(m_wakeFd, &one, sizeof(one));
    (void)written;
  }
}

size_t MainLoop::getWaitingSendCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<size_t>(std::count_if(m_queue.begin(), m_queue.end(), [](const Item& i) { return i.send != nullptr; }));
}

size_t MainLoop::getQueuedCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_queue.size();
}

bool MainLoop::runQueued() {
  // Only what is queued now: work queued by this work waits for a later turn.
  size_t n;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    n = m_queue.size();
  }
  bool ran = false;
  while (n-- > 0) {
    Item item;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      // The queue can be shorter than counted: with three items queued, a first item that cancels
      // the other two leaves n at 2 and nothing to pop.
      if (m_queue.empty()) break;
      item = std::move(m_queue.front());
      m_queue.pop_front();
    }
    ran = true;
    unsigned long result = 0;
    try {
      result = item.fn();
    } catch (...) {
      // The sender is released before the exception goes on, or its thread would wait for ever.
      if (item.send) item.send->finish(0);
      throw;
    }
    if (item.send) item.send->finish(result);
  }
  return ran;
}

bool MainLoop::runSlice() {
  Item item;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_slices.empty()) return false;
    item = std::move(m_slices.front());
    m_slices.pop_front();
  }
  item.fn();
  return true;
}

void MainLoop::sleep() {
  if (m_pPlatform && m_pPlatform->hasQueuedEvents()) return;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_queue.empty() || !m_slices.empty()) return;
  }
  // A stop() after this test still ends the wait, because its write makes the eventfd readable.
  if (m_bStop) return;
  int timeoutMs = -1;
  const checked_value<RunLoop::Clock::duration> wait = RunLoop::current()->timeUntilNextTimer(RunLoop::Clock::now());
  if (wait.valid()) {
    // The cast drops the fraction and overdue timers clamp to 0: 2.7 ms gives 2, and 0.4 ms gives
    // 0, which the test below raises to 1 so that the loop does not spin until the timer is due.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wait.get()).count();
    timeoutMs = static_cast<int>(std::min<long long>(std::max<long long>(ms, 0), INT_MAX));
    // A timer due within the millisecond fires on the next turn.
    if (timeoutMs == 0 && wait.get() > RunLoop::Clock::duration::zero()) timeoutMs = 1;
  }
  pollfd fds[2];
  int count = 0;
  if (m_wakeFd >= 0) fds[count++] = pollfd{m_wakeFd, POLLIN, 0};
  const int connection = m_pPlatform ? m_pPlatform->getConnectionFd() : -1;
  if (connection >= 0) fds[count++] = pollfd{connection, POLLIN, 0};
  if (count == 0) return;
  poll(fds, static_cast<nfds_t>(count), timeoutMs);
  // The wake descriptor, when there is one, sits in slot 0. One read resets its counter, so many
  // writes cost a single wakeup.
  if (m_wakeFd >= 0 && (fds[0].revents & POLLIN)) {
    uint64_t value;
    ssize_t got = read(m_wakeFd, &value, sizeof(value));
    (void)got;
  }
}

bool MainLoop::turn(bool bWait) {
  m_loopThread = std::this_thread::get_id();
  struct Nesting {
    int& depth;
    explicit Nesting(int& d) : depth(d) { ++depth; }
    ~Nesting() { --depth; }
  } nesting(m_nTurnDepth);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bEnded = false;
  }
  if (bWait) {
    // Pending drawing goes out before the sleep, which may last until the next event.
    if (m_pPlatform) m_pPlatform->flushDisplay();
    sleep();
  }
  bool ran = runQueued();
  if (m_pPlatform && m_pPlatform->dispatchConnection()) ran = true;
  if (runSlice()) ran = true;
  if (RunLoop::current()->runDueTimers() > 0) ran = true;
  if (m_pPlatform) m_pPlatform->flushDisplay();
  return ran;
}

void MainLoop::run() {
  ++m_nDepth;
  // One turn even after an early stop: work posted before run() runs.
  do {
    try {
      turn(true);
    } catch (const std::bad_alloc&) {
      if (!m_outOfMemory) {
        --m_nDepth;
        throw;
      }
      m_outOfMemory();
    }
  } while (!m_bStop);
  --m_nDepth;
  // Only the outermost loop clears the stop, so one stop() ends the loops around the current one
  // too. m_bEnded is set before the waiting sends are answered, so that a send arriving in between
  // is refused by enqueue().
  if (m_nDepth == 0) {
    m_bStop = false;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_bEnded = true;
    }
    answerAllSends();
  }
}

void MainLoop::runUntil(const std::function<bool()>& done) {
  ++m_nDepth;
  // turn() raises the turn depth by one, so a loop started from a handler at depth 1 records 2.
  // isInnermostDone() compares this to tell the loop's own turns from deeper ones.
  m_dones.push_back(Modal{done ? &done : nullptr, m_nTurnDepth + 1});
  try {
    while (!m_bStop && !(done && done())) turn(true);
  } catch (...) {
    m_dones.pop_back();
    --m_nDepth;
    throw;
  }
  m_dones.pop_back();
  --m_nDepth;
}

bool MainLoop::isInnermostDone() const {
  if (m_dones.empty() || !m_dones.back().done || m_dones.back().turnDepth != m_nTurnDepth) return false;
  return (*m_dones.back().done)();
}

}  // namespace Native
}  // namespace UI
