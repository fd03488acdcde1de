/*
 * Carries calls from other threads to the main thread through a locked queue, with an eventfd as
 * wake-up and a promise per request for the answer. Send blocks until Drain or Close settles its
 * promise, so the main loop has to keep draining while senders wait.
 */
#include "dsp/chain/MainThreadDispatcher.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>

namespace DSP {

MainThreadDispatcher::MainThreadDispatcher()
    : mainThread_(std::this_thread::get_id()), wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  if (wakeFd_ < 0) throw std::runtime_error("MainThreadDispatcher: eventfd failed");
}

MainThreadDispatcher::~MainThreadDispatcher() {
  Close();
  close(wakeFd_);
}

void MainThreadDispatcher::SetHandler(Handler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  handler_ = std::move(handler);
}

unsigned long MainThreadDispatcher::Call(unsigned kind, unsigned long data) {
  // The handler is copied under the lock and run outside it, so it may itself call Send or
  // SetHandler without deadlocking.
  Handler handler;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    handler = handler_;
  }
  return handler ? handler(kind, data) : 0;
}

unsigned long MainThreadDispatcher::Send(unsigned kind, unsigned long data) {
  if (IsMainThread()) return Call(kind, data);
  auto request = std::make_shared<Request>();
  request->kind = kind;
  request->data = data;
  std::future<unsigned long> result = request->result.get_future();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Checked under the lock that Close takes: a request is either refused here or queued in time
    // for Close to answer it.
    if (closed_ || !handler_) return 0;
    queue_.push_back(request);
  }
  const uint64_t one = 1;
  ssize_t written = write(wakeFd_, &one, sizeof one);
  (void)written;  // a full counter still wakes the loop
  return result.get();
}

unsigned MainThreadDispatcher::Drain() {
  uint64_t count = 0;
  // The counter is reset before the queue is emptied, so a request that arrives after the last
  // check wakes the loop again.
  ssize_t got = read(wakeFd_, &count, sizeof count);
  (void)got;
  unsigned ran = 0;
  for (;;) {
    std::shared_ptr<Request> request;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (queue_.empty()) break;
      request = queue_.front();
      queue_.pop_front();
    }
    try {
      request->result.set_value(Call(request->kind, request->data));
    } catch (...) {
      request->result.set_exception(std::current_exception());
    }
    ++ran;
  }
  return ran;
}

void MainThreadDispatcher::Close() {
  std::deque<std::shared_ptr<Request>> pending;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    pending.swap(queue_);
  }
  for (auto& r : pending) r->result.set_value(0);
}

}  // namespace DSP
