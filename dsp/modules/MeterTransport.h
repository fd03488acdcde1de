#pragma once

// A small meter result transport: results are made on the UI side, handed
// to the processing side through a lock-free free list, filled there without
// allocating and sent back through a second lock-free queue that the UI side
// drains. It carries what the dynamic EQ's meters need and nothing more.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <boost/any.hpp>

#include "TsBase/Util/String.h"
#include "dsp/element/DSPCommand.h"
#include "dsp/element/Element.h"
#include "dsp/element/ElementImpl.h"

namespace DSP {
namespace Meter {

// One value standing for `count` samples.
struct SingleValueResult {
  float value = 0.0f;
  unsigned count = 0;
  bool stamped = false;
  int64_t position = 0;
  bool secondMarkSet = false;
  int64_t secondMark = 0;
};

// Single-producer single-consumer ring of pointers.
template <typename T>
class PointerRing {
 public:
  explicit PointerRing(unsigned capacity) : slots_(capacity + 1, nullptr) {}
  bool push(T* p) {
    const unsigned h = head_.load(std::memory_order_relaxed);
    const unsigned next = (h + 1) % unsigned(slots_.size());
    if (next == tail_.load(std::memory_order_acquire)) return false;
    slots_[h] = p;
    head_.store(next, std::memory_order_release);
    return true;
  }
  T* pop() {
    const unsigned t = tail_.load(std::memory_order_relaxed);
    if (t == head_.load(std::memory_order_acquire)) return nullptr;
    T* p = slots_[t];
    tail_.store((t + 1) % unsigned(slots_.size()), std::memory_order_release);
    return p;
  }

 private:
  std::vector<T*> slots_;
  std::atomic<unsigned> head_{0};
  std::atomic<unsigned> tail_{0};
};

// The pool and the two queues of one stream.
template <typename R>
class MeterResultManager {
 public:
  explicit MeterResultManager(unsigned capacity) : storage_(capacity), free_(capacity), filled_(capacity) {
    for (R& r : storage_) free_.push(&r);
  }
  // Processing side.
  R* takeFree() { return free_.pop(); }
  // Stamps the result with its place in the stream (unless stamped) and
  // queues it for the UI side.
  void postResult(R* r, int64_t offset = 0) {
    if (!r->stamped) {
      r->position = timeline_ + offset;
      r->stamped = true;
    }
    timeline_ += r->count;
    if (!r->secondMarkSet) {
      r->secondMark = timeline_;
      r->secondMarkSet = true;
    }
    if (!filled_.push(r)) free_.push(r);
  }
  // UI side: hands every filled result to f as one batch, then frees them.
  template <typename F>
  unsigned drain(F f) {
    batch_.clear();
    while (R* r = filled_.pop()) batch_.push_back(r);
    if (!batch_.empty()) f(batch_);
    for (R* r : batch_) free_.push(r);
    return unsigned(batch_.size());
  }

 private:
  std::vector<R> storage_;
  PointerRing<R> free_;
  PointerRing<R> filled_;
  std::vector<R*> batch_;
  int64_t timeline_ = 0;
};

// The processing-side end of a stream, answered from its processor.
class MeterDSPHolder {
 public:
  explicit MeterDSPHolder(const String& name) : name_(name) {}
  virtual ~MeterDSPHolder() = default;
  virtual ElementHost* getHost() = 0;
  virtual bool isActive(ElementThreadID thread) = 0;
  virtual void postCommand(DSPCommand* command) = 0;
  virtual void setPostFunction(const std::function<void(DSPCommand*)>& f) = 0;
  virtual float getSampleRate() = 0;
  virtual unsigned getNumChannels() = 0;
  virtual ChannelConfig getChannelConfig() = 0;
  virtual boost::any getProcessor() = 0;
  const String& getName() const { return name_; }

 private:
  String name_;
};

template <typename T>
class MeterDSPHolderImpl : public MeterDSPHolder {
 public:
  MeterDSPHolderImpl(T* processor, const String& name) : MeterDSPHolder(name), processor_(processor) {}
  ~MeterDSPHolderImpl() override { post_ = nullptr; }
  ElementHost* getHost() override { return processor_->GetHost(); }
  bool isActive(ElementThreadID thread) override { return processor_->IsActive(thread); }
  void postCommand(DSPCommand* command) override {
    if (post_)
      post_(command);
    else
      processor_->PostCommand(command);
  }
  void setPostFunction(const std::function<void(DSPCommand*)>& f) override { post_ = f; }
  float getSampleRate() override { return processor_->GetSampleRate(); }
  unsigned getNumChannels() override {
    const ChannelConfig c = processor_->GetChannelConfig();
    if (c >= 11 && c <= 32) return c - 8;
    if (c > 38) return 0;
    return processor_->GetNumChannels();
  }
  ChannelConfig getChannelConfig() override { return processor_->GetChannelConfig(); }
  boost::any getProcessor() override { return processor_; }

 private:
  T* processor_;
  std::function<void(DSPCommand*)> post_;
};

// The UI-side end of one stream. Processing-side producers read its
// decimation, sample counter and activity flags.
template <typename R>
class MeterResultDelegate {
 public:
  typedef std::function<void(const std::vector<R*>&)> Listener;
  static constexpr unsigned kPoolSize = 512;

  template <typename T>
  MeterResultDelegate(T* processor, const String& name, std::function<void(R&)> init = {})
      : holder_(new MeterDSPHolderImpl<T>(processor, name)), init_(std::move(init)) {}
  ~MeterResultDelegate() = default;

  unsigned decimation = 1;
  unsigned sampleCounter = 0;
  std::atomic<int> subscribers{0};
  std::atomic<bool> enabled{true};
  std::atomic<bool> transportReady{false};

  bool isActive() const {
    return transportReady.load(std::memory_order_acquire) && enabled.load(std::memory_order_relaxed) &&
           subscribers.load(std::memory_order_relaxed) > 0;
  }
  // Processing side; null before the first subscription.
  MeterResultManager<R>* manager() { return manager_.get(); }
  MeterDSPHolder* holder() { return holder_.get(); }
  const String& getName() const { return holder_->getName(); }

  // The first subscriber makes the pool and sends it to the processing side.
  void subscribe() {
    if (subscribers.fetch_add(1) != 0) return;
    if (!manager_) {
      manager_.reset(new MeterResultManager<R>(kPoolSize));
      holder_->postCommand(new ReadyCommand(this));
    }
  }
  void unsubscribe() { subscribers.fetch_sub(1); }

  // UI side: delivers the results that arrived since the last call.
  unsigned pump() {
    if (!manager_) return 0;
    return manager_->drain([this](const std::vector<R*>& batch) {
      for (auto& l : listeners_) l.second(batch);
    });
  }
  int addListener(Listener l) {
    listeners_[++lastListener_] = std::move(l);
    return lastListener_;
  }
  void removeListener(int id) { listeners_.erase(id); }

 private:
  class ReadyCommand : public DSPCommand {
   public:
    explicit ReadyCommand(MeterResultDelegate* d) : d_(d) {}
    bool ExecuteDSP() override {
      d_->transportReady.store(true, std::memory_order_release);
      return false;
    }
    bool ExecuteUI() override { return false; }

   private:
    MeterResultDelegate* d_;
  };

  std::unique_ptr<MeterDSPHolder> holder_;
  std::function<void(R&)> init_;
  std::unique_ptr<MeterResultManager<R>> manager_;
  std::map<int, Listener> listeners_;
  int lastListener_ = 0;
};

// Subscribes a delegate for as long as any copy is held.
template <typename R>
class MeterSubscriberSentry {
 public:
  explicit MeterSubscriberSentry(MeterResultDelegate<R>* d) : d_(d) { d_->subscribe(); }
  ~MeterSubscriberSentry() { d_->unsubscribe(); }
  MeterSubscriberSentry(const MeterSubscriberSentry&) = delete;
  MeterSubscriberSentry& operator=(const MeterSubscriberSentry&) = delete;

 private:
  MeterResultDelegate<R>* d_;
};

}  // namespace Meter
}  // namespace DSP

namespace UI {

// A UI-side consumer of one result stream, subscribed for its whole life;
// batches arrive through onResults when the stream is pumped.
template <typename R>
class MeterUI {
 public:
  MeterUI(void* /*window*/, DSP::Meter::MeterResultDelegate<R>* delegate) : delegate_(delegate) {
    if (!delegate_) return;
    sentry_ = std::make_shared<DSP::Meter::MeterSubscriberSentry<R>>(delegate_);
    listener_ = delegate_->addListener([this](const std::vector<R*>& batch) { onResults(batch); });
  }
  virtual ~MeterUI() {
    if (delegate_) delegate_->removeListener(listener_);
  }
  virtual void onResults(const std::vector<R*>& results) = 0;

 private:
  DSP::Meter::MeterResultDelegate<R>* delegate_;
  std::shared_ptr<DSP::Meter::MeterSubscriberSentry<R>> sentry_;
  int listener_ = 0;
};

}  // namespace UI
