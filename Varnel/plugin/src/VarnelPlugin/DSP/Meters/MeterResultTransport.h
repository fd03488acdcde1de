#pragma once

// Result streams of the metering plug-in's elements: a pool of records made
// when the element is built, a free and a filled list that belong to the
// processing side, and one shuttle command that circulates between the
// element's two command FIFOs, carrying filled records to the UI and the
// delivered ones back. The processing side never allocates: the lists have
// room for the whole pool. Starting and stopping a stream refill the lists on
// the processing side (a command; run directly while the host is idle).

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "dsp/element/DSPCommand.h"
#include "dsp/element/ElementImpl.h"

namespace Ormelin {
namespace DSP {
namespace Meter {

// Base of every result record.
class ResultBase {
 public:
  virtual ~ResultBase() = default;
  // Relative size of one record, which sizes the pool.
  virtual unsigned getWeight() const { return 8; }
};

constexpr unsigned kPoolBudget = 500000;
constexpr unsigned kPoolLimit = 4096;

template <typename Stream>
class MeterResultDelegate;
template <typename Stream>
class MeterDataShuttle;

// The pool and the two lists of one stream; owned by its delegate.
template <typename Stream>
class MeterResultManager {
 public:
  typedef typename Stream::Result R;

  MeterResultManager(MeterResultDelegate<Stream>* delegate, unsigned count)
      : delegate_(delegate), count_(count), pool_(new R[count ? count : 1]) {
    free_.reserve(count_);
    filled_.reserve(count_);
  }
  MeterResultManager(const MeterResultManager&) = delete;
  MeterResultManager& operator=(const MeterResultManager&) = delete;

  // Processing side: every record free, none filled.
  void Refill() noexcept {
    free_.clear();
    filled_.clear();
    for (unsigned i = 0; i < count_; ++i) free_.push_back(&pool_[i]);
  }
  // Processing side: the last free record, or null (the value is dropped).
  R* takeFreeResult() noexcept {
    if (free_.empty()) return nullptr;
    R* r = free_.back();
    free_.pop_back();
    return r;
  }
  // Processing side.
  void publish(R* r) noexcept {
    if (r && filled_.size() < filled_.capacity()) filled_.push_back(r);
  }

  unsigned count() const { return count_; }
  R* pool() const { return pool_.get(); }
  size_t freeCount() const { return free_.size(); }
  size_t filledCount() const { return filled_.size(); }

 private:
  friend class MeterDataShuttle<Stream>;
  MeterResultDelegate<Stream>* delegate_;
  unsigned count_;
  std::vector<R*> free_;
  std::vector<R*> filled_;
  std::unique_ptr<R[]> pool_;
};

// Circulates while its stream runs. On the processing side it returns the
// delivered records to the free list and takes the filled ones; on the UI
// side it delivers them. A shuttle that is no longer the stream's current one
// moves nothing.
template <typename Stream>
class MeterDataShuttle : public ::DSP::DSPCommand {
 public:
  typedef typename Stream::Result R;

  MeterDataShuttle(MeterResultDelegate<Stream>* delegate, unsigned count) : delegate_(delegate) {
    batch_.reserve(count);
  }

  bool ExecuteDSP() noexcept override {
    if (delegate_->current_.load(std::memory_order_acquire) != this) return true;
    MeterResultManager<Stream>& m = *delegate_->manager_;
    if (!primed_) {
      m.Refill();
      primed_ = true;
    }
    for (R* r : batch_) m.free_.push_back(r);
    batch_.clear();
    for (R* r : m.filled_) batch_.push_back(r);
    m.filled_.clear();
    return true;
  }
  bool ExecuteUI() override {
    delegate_->deliver(this, batch_);
    return true;
  }
  const std::vector<R*>& batch() const { return batch_; }

 private:
  MeterResultDelegate<Stream>* delegate_;
  std::vector<R*> batch_;
  bool primed_ = false;
};

// The UI-side end of one stream, owned by its element.
template <typename Stream>
class MeterResultDelegate {
 public:
  typedef typename Stream::Result R;
  typedef Signal<::DSP::ElementImpl*, const std::vector<R*>&> ResultSignal;

  // UI, in the element's constructor: makes the pool; the stream is idle and
  // its free list empty.
  MeterResultDelegate(::DSP::ElementImpl* element, const String& name) : element_(element), name_(name) {
    manager_ = std::make_shared<MeterResultManager<Stream>>(this, getPoolSize());
    initResults(manager_->pool(), manager_->count());
  }
  virtual ~MeterResultDelegate() {
    if (MeterDataShuttle<Stream>* s = current_.exchange(nullptr)) s->ClearPending();
  }
  MeterResultDelegate(const MeterResultDelegate&) = delete;
  MeterResultDelegate& operator=(const MeterResultDelegate&) = delete;

  // 500000 / the record's weight, at most 4096.
  virtual unsigned getPoolSize() {
    const unsigned w = std::max(1u, R().getWeight());
    return std::min(kPoolBudget / w, kPoolLimit);
  }
  virtual void initResults(R* /*pool*/, unsigned /*count*/) {}
  virtual unsigned getResultLimit() { return 255; }
  // UI: one delivered batch, in publication order.
  virtual void deliver(MeterDataShuttle<Stream>* /*shuttle*/, const std::vector<R*>& batch) {
    if (element_->IsActive(::DSP::kUIThread)) resultSignal(element_, batch);
  }
  virtual void postShuttle() {
    if (MeterDataShuttle<Stream>* s = current_.load()) element_->PostCommand(s);
  }

  // UI: the first subscriber starts the stream; nothing when it runs.
  void startStream() {
    if (current_.load()) return;
    shuttlePosted_ = true;
    current_.store(new MeterDataShuttle<Stream>(this, manager_->count()), std::memory_order_release);
    postShuttle();
  }
  // UI: stops delivery to every subscriber; the lists are refilled on the
  // processing side, and the old shuttle is deleted by the element's UI pump
  // (cancelled: its pending flag belongs to the side it is on).
  void stopStream() {
    MeterDataShuttle<Stream>* s = current_.exchange(nullptr);
    if (!s) return;
    s->Cancel();
    shuttlePosted_ = false;
    element_->PostCommand(new RefillCommand(manager_.get()));
  }
  bool isRunning() const { return current_.load() != nullptr; }

  // UI: a view's hold on the stream. The first subscriber starts it; it
  // stops when the last one leaves, so views sharing a stream (the
  // correlation meter and the surround meter) outlive each other.
  void subscribe() {
    ++subscribers_;
    startStream();
  }
  void unsubscribe() {
    if (subscribers_ == 0 || --subscribers_ == 0) stopStream();
  }
  unsigned subscriberCount() const { return subscribers_; }

  // Processing side.
  R* takeFreeResult() noexcept { return manager_->takeFreeResult(); }
  void publish(R* r) noexcept { manager_->publish(r); }

  const String& name() const { return name_; }
  MeterResultManager<Stream>& manager() { return *manager_; }
  ::DSP::ElementImpl* element() const { return element_; }

  ResultSignal resultSignal;

 private:
  friend class MeterDataShuttle<Stream>;

  class RefillCommand : public ::DSP::DSPCommand {
   public:
    explicit RefillCommand(MeterResultManager<Stream>* m) : manager_(m) {}
    bool ExecuteDSP() noexcept override {
      manager_->Refill();
      return false;
    }
    bool ExecuteUI() override { return false; }

   private:
    MeterResultManager<Stream>* manager_;
  };

  std::shared_ptr<MeterResultManager<Stream>> manager_;
  std::atomic<MeterDataShuttle<Stream>*> current_{nullptr};
  ::DSP::ElementImpl* element_;
  String name_;
  bool shuttlePosted_ = false;
  unsigned subscribers_ = 0;
};

}  // namespace Meter
}  // namespace DSP
}  // namespace Ormelin
