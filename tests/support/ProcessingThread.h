#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "tests/support/HeapCounter.h"

namespace TestSupport {

// A thread of its own that plays the processing (audio) thread: Run hands it
// one piece of work, waits until it is done and answers the heap calls the
// work made there. The hand-over itself lies outside the counted span, so
// the calling thread can be the UI side in between.
class ProcessingThread {
 public:
  ProcessingThread() : thread_([this] { Loop(); }) {}
  ~ProcessingThread() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  ProcessingThread(const ProcessingThread&) = delete;
  ProcessingThread& operator=(const ProcessingThread&) = delete;

  unsigned Run(const std::function<void()>& work) {
    std::unique_lock<std::mutex> lock(mutex_);
    work_ = &work;
    done_ = false;
    wake_.notify_all();
    finished_.wait(lock, [this] { return done_; });
    work_ = nullptr;
    return calls_;
  }

  std::thread::id Id() const { return thread_.get_id(); }

 private:
  void Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || (work_ != nullptr && !done_); });
      if (stop_) return;
      lock.unlock();
      HeapCounter::Begin();
      (*work_)();
      const unsigned calls = HeapCounter::End();
      lock.lock();
      calls_ = calls;
      done_ = true;
      finished_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  const std::function<void()>* work_ = nullptr;
  bool done_ = false;
  bool stop_ = false;
  unsigned calls_ = 0;
  std::thread thread_;  // last: starts once the rest is built
};

}  // namespace TestSupport
