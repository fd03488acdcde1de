#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace UI {
namespace Native {

class PlatformSupportFactoryImpl;

// The one event loop of the main thread. Every turn runs the work handed in
// from any thread (a locked queue that wakes the loop through an eventfd),
// the backend's connection (the X server's events, or the scripted events of
// the headless backend), one slice of sliced work, the due timers of the
// thread's run loop and the
// display of marked views; then it sleeps on the eventfd and the backend's
// descriptor until the next timer. Modal loops nest turns with runUntil.
class MainLoop {
 public:
  explicit MainLoop(PlatformSupportFactoryImpl* pPlatform);
  ~MainLoop();
  MainLoop(const MainLoop&) = delete;
  MainLoop& operator=(const MainLoop&) = delete;

  // ---- Any thread ---------------------------------------------------------
  // Runs fn from a later turn, never before post returns.
  void post(std::function<void()> fn) { postFor(nullptr, std::move(fn)); }
  // As post, for a target: the work is dropped when the target is cancelled
  // before it ran.
  void postFor(const void* pTarget, std::function<void()> fn);
  // As postFor, for one slice of work cut in slices (each posting the next):
  // a turn runs at most one slice, after its posted work and its input, so
  // that two such works never share a turn and input comes between slices.
  void postSliceFor(const void* pTarget, std::function<void()> fn);
  // Runs fn on the loop's thread and answers its result; at once, nested,
  // when called there. Answers 0 when the target is cancelled or the loop
  // stops before fn ran, and at once after run() has returned, until the
  // loop turns again.
  unsigned long sendFor(const void* pTarget, std::function<unsigned long()> fn);
  // Drops the target's posted work and slices and answers its waiting sends
  // with 0.
  void cancel(const void* pTarget);
  // Drops all posted work and slices and answers every waiting send with 0
  // (the platform going away).
  void clear();
  // Ends run(), and every modal loop inside it, after the current turn; a
  // stop that comes before run() ends it after its first turn.
  void stop();
  bool isStopRequested() const { return m_bStop.load(); }

  // ---- The loop's thread ----------------------------------------------------
  bool isLoopThread() const { return std::this_thread::get_id() == m_loopThread; }
  // One turn; with bWait it sleeps first when nothing is ready. Answers
  // whether any work, event or timer ran.
  bool turn(bool bWait);
  void run();
  // Called on the loop's thread when a turn of run() fails for want of
  // memory; the loop goes on (the handler may stop it). Without one the
  // failure leaves run().
  void setOutOfMemoryHandler(std::function<void()> handler) { m_outOfMemory = std::move(handler); }
  // Turns until done() answers true or a stop is requested (a modal loop).
  void runUntil(const std::function<bool()>& done);
  // Whether the innermost modal loop's condition holds, asked from that
  // loop's own turn (not from a pump nested in it): the event that met it
  // ends the backend's batch, and the events behind it go to the loop that
  // called it (with that loop's windows taking input again).
  bool isInnermostDone() const;
  int getDepth() const { return m_nDepth; }
  // Waiting sends: for tests that check that a worker is blocked.
  size_t getWaitingSendCount() const;
  size_t getQueuedCount() const;
  int getWakeFd() const { return m_wakeFd; }

 private:
  struct SendState {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    unsigned long result = 0;
    void finish(unsigned long r);
  };
  struct Item {
    const void* pTarget;
    std::function<unsigned long()> fn;
    std::shared_ptr<SendState> send;
  };

  // False, and nothing queued, for a send that no turn would answer.
  bool enqueue(Item item);
  bool runQueued();
  bool runSlice();
  void sleep();
  void answerAllSends();

  PlatformSupportFactoryImpl* m_pPlatform;
  std::thread::id m_loopThread;
  int m_wakeFd = -1;
  mutable std::mutex m_mutex;
  std::deque<Item> m_queue;
  std::deque<Item> m_slices;
  std::atomic<bool> m_bStop{false};
  int m_nDepth = 0;
  // The conditions of the running modal loops, innermost last, with the
  // depth of turns at which each loop's own turns run.
  struct Modal {
    const std::function<bool()>* done;
    int turnDepth;
  };
  std::vector<Modal> m_dones;
  int m_nTurnDepth = 0;
  // run() has returned and no turn has come since: none may come to answer
  // a send.
  bool m_bEnded = false;
  std::function<void()> m_outOfMemory;
};

}  // namespace Native
}  // namespace UI
