/*
 * Keeps sources, sinks and subscriber lists in memory so that tests can publish sources and push
 * audio through the real subscribers. lock_ guards those maps, while deliveryLock_ is held across
 * the subscribers' calls; code needing both takes deliveryLock_ first. Deliveries come from the
 * worker in Run(), which executes jobs handed over by OnDeliveryThread(), or from the separate
 * thread that StartStreaming() creates. The job queue has its own lock, so queuing never touches
 * the other two.
 */
#pragma once

// A stand-in for the shared metering-data bundle behind the meters' registry
// interface: published sources with properties, sinks, subscriptions, and a
// delivery thread of its own. A delivery holds the bundle's delivery lock for
// the whole call, and unsubscribing takes it, so no call begins after
// Unsubscribe returns.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "TsBase/Util/String.h"
#include "dsp/meters/MeterDataRegistry.h"
#include "tests/support/HeapCounter.h"

namespace TappedTest {

class FakeBundle : public DSP::Meter::MeterDataRegistry {
 public:
  struct Source {
    float rate = 48000.0f;
    int channels = 2;
    String name;
    String token;
  };

  FakeBundle() : thread_([this]() { Run(); }) {}
  ~FakeBundle() override {
    // The streaming thread uses this object's members, and destroying a std::thread that is still
    // joinable ends the process.
    StopStreaming();
    {
      // Setting quit_ under the lock keeps the worker from missing it between testing its
      // condition and going to sleep.
      std::lock_guard<std::mutex> hold(jobsLock_);
      quit_ = true;
    }
    jobsReady_.notify_all();
    thread_.join();
  }

  uint32_t AddSource(const Source& source) {
    std::lock_guard<std::mutex> hold(lock_);
    sources_[nextSource_] = source;
    return nextSource_++;
  }
  // A restart of the bundle: every source leaves and comes back under a new id.
  std::map<uint32_t, uint32_t> Renumber() {
    // With sources 40 and 41 the new ids are 42 and 43, and the result maps 40 to 42 and 41 to 43.
    // Subscriber lists stay under the old ids, and no sink is notified.
    std::lock_guard<std::mutex> hold(lock_);
    std::map<uint32_t, Source> renumbered;
    std::map<uint32_t, uint32_t> ids;
    for (const auto& s : sources_) {
      ids[s.first] = nextSource_;
      renumbered[nextSource_++] = s.second;
    }
    sources_.swap(renumbered);
    return ids;
  }

  std::vector<uint32_t> GetSources() override {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<uint32_t> ids;
    for (const auto& s : sources_) ids.push_back(s.first);
    return ids;
  }
  int GetChannelCount(uint32_t source) override {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = sources_.find(source);
    // An unknown source reads as 0 channels, and as 0 Hz below, which is how attachSource() comes
    // to refuse it.
    return it == sources_.end() ? 0 : it->second.channels;
  }
  float GetSamplingRate(uint32_t source) override {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = sources_.find(source);
    return it == sources_.end() ? 0.0f : it->second.rate;
  }
  std::map<String, String> GetProperties(uint32_t source) override {
    std::lock_guard<std::mutex> hold(lock_);
    std::map<String, String> out;
    auto it = sources_.find(source);
    if (it == sources_.end()) return out;
    // An empty name or token leaves its key out, so lookups meet a missing property and not an
    // empty one.
    if (!it->second.name.IsEmpty()) out[String("Name")] = it->second.name;
    if (!it->second.token.IsEmpty()) out[String("SerializationToken")] = it->second.token;
    return out;
  }
  checked_value<uint32_t> RegisterSink(DSP::Meter::MeterDataSinkEvents* sink) override {
    std::lock_guard<std::mutex> hold(lock_);
    sinks_[nextSink_] = sink;
    return checked_value<uint32_t>(nextSink_++);
  }
  void UnregisterSink(uint32_t sink) override {
    std::lock_guard<std::mutex> hold(lock_);
    sinks_.erase(sink);
  }
  bool Subscribe(uint32_t source, uint32_t sink, DSP::Meter::MeterDataSubscriber* subscriber) override {
    // Waits for a running delivery, whose loop must not see the list change. Calling this from
    // inside OnData() would deadlock, as the mutex is not recursive.
    std::lock_guard<std::mutex> deliveries(deliveryLock_);
    std::lock_guard<std::mutex> hold(lock_);
    if (!sinks_.count(sink) || !sources_.count(source)) return false;
    subscribers_[source].push_back(subscriber);
    return true;
  }
  bool Unsubscribe(uint32_t source, uint32_t, DSP::Meter::MeterDataSubscriber* subscriber) override {
    std::lock_guard<std::mutex> deliveries(deliveryLock_);
    std::lock_guard<std::mutex> hold(lock_);
    auto& list = subscribers_[source];
    for (auto it = list.begin(); it != list.end(); ++it) {
      // Removes one entry per call, so a subscriber added twice must be removed twice.
      if (*it != subscriber) continue;
      list.erase(it);
      return true;
    }
    return false;
  }

  size_t SinkCount() {
    std::lock_guard<std::mutex> hold(lock_);
    return sinks_.size();
  }
  size_t SubscriberCount(uint32_t source) {
    std::lock_guard<std::mutex> hold(lock_);
    return subscribers_[source].size();
  }

  // Runs the job on the delivery thread and waits for it.
  void OnDeliveryThread(const std::function<void()>& job) {
    // The queue stores the address of the caller's function, which stays valid because the caller
    // blocks until Run() has removed it. A job must not call this itself: the worker would wait
    // for its own completion.
    std::unique_lock<std::mutex> hold(jobsLock_);
    jobs_.push_back(&job);
    jobsReady_.notify_all();
    jobsDone_.wait(hold, [&]() { return std::find(jobs_.begin(), jobs_.end(), &job) == jobs_.end(); });
  }

  // The delivery thread: one block of `channels` channels to every
  // subscriber of the source, heap calls counted.
  void Deliver(uint32_t source, checked_value<uint64_t> position, int channels, int frames, float** data) {
    std::lock_guard<std::mutex> deliveries(deliveryLock_);
    std::vector<DSP::Meter::MeterDataSubscriber*>* list = nullptr;
    {
      std::lock_guard<std::mutex> hold(lock_);
      // The pointer remains good after lock_ is released: std::map insertions do not move other
      // elements, and the list changes only under deliveryLock_, held here. Releasing lock_ lets
      // registry queries proceed during the subscribers' calls.
      list = &subscribers_[source];
    }
    // Counting starts after the map lookup, so a list created there is not charged to the
    // subscribers.
    TestSupport::HeapCounter::Begin();
    for (auto* s : *list) s->OnData(source, position, channels, frames, data);
    heapCalls_ += TestSupport::HeapCounter::End();
  }
  void ResetStream(uint32_t source) {
    std::lock_guard<std::mutex> deliveries(deliveryLock_);
    std::lock_guard<std::mutex> hold(lock_);
    // Runs on the calling thread with both locks held, so Reset() must not call back into the
    // registry.
    for (auto* s : subscribers_[source]) s->Reset(source);
  }

  // Free-running deliveries of a sine on the delivery thread until stopped.
  void StartStreaming(uint32_t source, int channels, int frames) {
    // Call StopStreaming() before starting again: the running thread reads these buffers, and
    // assigning over a joinable thread ends the process.
    streamBuffers_.assign(size_t(channels), std::vector<float>(size_t(frames)));
    streamPointers_.clear();
    for (auto& b : streamBuffers_) streamPointers_.push_back(b.data());
    streaming_ = true;
    streamer_ = std::thread([this, source, channels, frames]() {
      uint64_t at = 0;
      while (streaming_.load()) {
        for (int i = 0; i < frames; ++i)
          for (auto& b : streamBuffers_) b[size_t(i)] = 0.5f * std::sin(0.13f * float(at + uint64_t(i)));
        Deliver(source, checked_value<uint64_t>(at), channels, frames, streamPointers_.data());
        // Carries the position forward so the sine continues across blocks; with 256 frames the
        // second block starts at 256.
        at += uint64_t(frames);
        // Counted after Deliver() returns, so Streamed() reports finished deliveries; the count
        // carries on across restarts.
        ++streamed_;
      }
    });
  }
  void StopStreaming() {
    if (!streamer_.joinable()) return;
    // The flag is read between blocks, so a delivery under way completes before the join returns.
    streaming_ = false;
    streamer_.join();
  }
  unsigned Streamed() const { return streamed_.load(); }

  // Heap calls on delivering threads inside the subscribers' calls.
  unsigned HeapCalls() const { return heapCalls_.load(); }

 private:
  void Run() {
    std::unique_lock<std::mutex> hold(jobsLock_);
    for (;;) {
      jobsReady_.wait(hold, [&]() { return quit_ || !jobs_.empty(); });
      // Quitting takes precedence over jobs still queued.
      if (quit_) return;
      const std::function<void()>* job = jobs_.front();
      // Unlocked so that others can queue jobs meanwhile; they only append, so the running job
      // stays at the front.
      hold.unlock();
      (*job)();
      hold.lock();
      // Removed only after it has run, since its absence from the queue is what tells the waiting
      // caller that it is done.
      jobs_.erase(jobs_.begin());
      jobsDone_.notify_all();
    }
  }

  std::mutex lock_;
  std::mutex deliveryLock_;
  std::map<uint32_t, Source> sources_;
  std::map<uint32_t, DSP::Meter::MeterDataSinkEvents*> sinks_;
  std::map<uint32_t, std::vector<DSP::Meter::MeterDataSubscriber*>> subscribers_;
  // Ids only count up and are not reused; a test relies on the first source being 40.
  uint32_t nextSource_ = 40;
  uint32_t nextSink_ = 3;
  std::atomic<unsigned> heapCalls_{0};

  std::mutex jobsLock_;
  std::condition_variable jobsReady_, jobsDone_;
  std::vector<const std::function<void()>*> jobs_;
  bool quit_ = false;
  // Starts in the constructor's initializer list, so what Run() uses must be declared above it to
  // be built already.
  std::thread thread_;

  std::vector<std::vector<float>> streamBuffers_;
  std::vector<float*> streamPointers_;
  std::atomic<bool> streaming_{false};
  std::atomic<unsigned> streamed_{0};
  std::thread streamer_;
};

// Planar audio made on the UI side for deliveries.
struct Tone {
  // start shifts the phase so successive blocks join up. At 1000 Hz and 48000 Hz a period is 48
  // frames, so frame 12 holds the peak of 0.5.
  Tone(int channels, int frames, double hz, double rate, uint64_t start = 0) {
    buffers.assign(size_t(channels), std::vector<float>(size_t(frames)));
    for (auto& b : buffers) {
      for (int i = 0; i < frames; ++i) b[size_t(i)] = float(0.5 * std::sin(2.0 * M_PI * hz * double(start + i) / rate));
      pointers.push_back(b.data());
    }
  }
  float** get() { return pointers.data(); }
  std::vector<std::vector<float>> buffers;
  // These point into buffers, so the Tone must live until the delivery using get() has returned.
  std::vector<float*> pointers;
};

}  // namespace TappedTest
