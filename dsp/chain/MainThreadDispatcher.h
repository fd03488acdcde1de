#pragma once

#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace DSP {

// Runs calls on the main thread for other threads: a sender queues its call,
// wakes the main loop through an eventfd and waits for the result; the main
// loop polls GetWakeDescriptor and calls Drain. Sent from the main thread the
// call runs at once. Never used from the audio thread.
class MainThreadDispatcher {
 public:
  typedef std::function<unsigned long(unsigned, unsigned long)> Handler;

  // The constructing thread is the main thread.
  MainThreadDispatcher();
  ~MainThreadDispatcher();
  MainThreadDispatcher(const MainThreadDispatcher&) = delete;
  MainThreadDispatcher& operator=(const MainThreadDispatcher&) = delete;

  void SetHandler(Handler handler);
  // The handler's result; 0 without a handler or after Close. An exception
  // of the handler reaches the sender.
  unsigned long Send(unsigned kind, unsigned long data);
  int GetWakeDescriptor() const { return wakeFd_; }
  // Runs every queued call; returns how many ran.
  unsigned Drain();
  // Answers every waiting sender with 0 and refuses later sends.
  void Close();
  bool IsMainThread() const { return std::this_thread::get_id() == mainThread_; }

 private:
  struct Request {
    unsigned kind;
    unsigned long data;
    std::promise<unsigned long> result;
  };

  unsigned long Call(unsigned kind, unsigned long data);

  std::thread::id mainThread_;
  int wakeFd_;
  std::mutex mutex_;
  Handler handler_;
  std::deque<std::shared_ptr<Request>> queue_;
  bool closed_ = false;
};

}  // namespace DSP
