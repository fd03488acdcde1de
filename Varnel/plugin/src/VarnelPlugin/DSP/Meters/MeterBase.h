#pragma once

// Base of the meter elements that stream results to exactly one view: a pool
// of records made on the UI side, a free and a filled list that belong to the
// processing side, and one command that circulates while a view is attached,
// carrying filled records to the UI and consumed ones back. The lists are
// refilled on the processing side by the command's first pass, so starting
// and stopping never write them from the UI thread. Without a view the
// element does nothing per block.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "dsp/element/DSPCommand.h"
#include "dsp/element/ElementDispatcher.h"

namespace Ormelin {
namespace DSP {
namespace Meter {

template <typename Mess>
class Meter;

template <typename Mess>
class MeterCommand : public ::DSP::DSPCommand {
 public:
  typedef typename Mess::Result R;

  MeterCommand(Meter<Mess>* meter, unsigned count) : meter_(meter), active_(meter->active_) { batch_.reserve(count); }
  // A command that goes while still the active one (the core cancels the
  // commands of an editor left open across a rebuild, and the UI pump then
  // deletes it) leaves the meter without one, so that a view stops or starts
  // afresh.
  ~MeterCommand() override {
    MeterCommand* self = this;
    active_->compare_exchange_strong(self, nullptr);
  }

  // Processing side: the delivered records back to the free list, the filled
  // ones into the batch, in filling order. A command that is no longer the
  // meter's active one moves nothing.
  bool ExecuteDSP() noexcept override {
    if (active_->load(std::memory_order_acquire) != this) return true;
    if (!primed_) {
      meter_->free_.clear();
      meter_->filled_.clear();
      for (unsigned i = 0; i < meter_->count_; ++i) meter_->free_.push_back(&meter_->results_[i]);
      primed_ = true;
      meter_->OnResultsRefilled();
    }
    for (R* r : batch_) meter_->free_.push_back(r);
    batch_.clear();
    for (R* r : meter_->filled_) batch_.push_back(r);
    meter_->filled_.clear();
    return true;
  }
  // UI side: the batch, also an empty one.
  bool ExecuteUI() override {
    meter_->DeliverResults(this, batch_);
    return true;
  }

 private:
  Meter<Mess>* meter_;
  // The meter's active-command cell, which a command in a queue outlives
  // the meter with.
  std::shared_ptr<std::atomic<MeterCommand*>> active_;
  std::vector<R*> batch_;
  bool primed_ = false;
};

template <typename Mess>
class Meter : public ::DSP::ElementDispatcher {
 public:
  typedef typename Mess::Result R;

  Meter(::DSP::ElementHost* host, const String& name, ::DSP::ChannelConfig config, float sampleRate)
      : ElementDispatcher(host, name, config, 0, 0, sampleRate, 1) {}
  ~Meter() override {
    if (MeterCommand<Mess>* c = active_->exchange(nullptr)) c->ClearPending();
  }

  // Blocks are processed only while a view is attached.
  void Process(unsigned frames, float** channels) override {
    if (!active_->load(std::memory_order_acquire)) return;
    ElementDispatcher::Process(frames, channels);
  }

  // UI: the consuming view attaches; nothing while delivering.
  void StartDelivery() {
    if (active_->load()) return;
    MeterCommand<Mess>* c = new MeterCommand<Mess>(this, count_);
    active_->store(c, std::memory_order_release);
    PostCommand(c);
  }
  // UI: the view goes; the command is deleted by the UI pump when it comes
  // back (cancelled: its pending flag belongs to the side it is on). The
  // lists stay with the processing side until the next start.
  void StopDelivery() {
    if (MeterCommand<Mess>* c = active_->exchange(nullptr)) c->Cancel();
  }
  // UI: for a meter fed from elsewhere (its commands travel another way),
  // the result command, made and remembered here; the caller posts it. Null
  // while the meter has one, which is already travelling.
  MeterCommand<Mess>* MakeResultCommand() {
    if (active_->load()) return nullptr;
    MeterCommand<Mess>* c = new MeterCommand<Mess>(this, count_);
    active_->store(c, std::memory_order_release);
    return c;
  }
  bool IsDelivering() const { return active_->load() != nullptr; }
  unsigned GetResultCountMade() const { return count_; }

  virtual void PrepareResults(R* /*results*/, unsigned /*count*/) {}
  virtual unsigned GetResultCount() { return 256; }
  // Audio: the host transport's position of the block; invalid (0) without one.
  virtual checked_value<int64_t> GetSamplePosition() {
    ::DSP::TransportInfo info;
    GetTransportInfo(info);
    return info.valid ? checked_value<int64_t>(info.samplePosition) : checked_value<int64_t>();
  }
  // UI: emits the element's result signal.
  virtual void DeliverResults(MeterCommand<Mess>* command, std::vector<R*>& batch) = 0;
  virtual int GetSamplesPerResult(::DSP::ElementThreadID thread) = 0;
  // Audio: every record was put back on the free list (delivery started);
  // an element that holds a record it took before must let go of it.
  virtual void OnResultsRefilled() noexcept {}

 protected:
  void ResetDSP() override = 0;
  void ProcessDSP(unsigned frames, float** channels) override = 0;

  // UI, at the end of the element's constructor: makes the pool.
  void InitResults() {
    count_ = GetResultCount();
    results_.reset(new R[count_ ? count_ : 1]());
    free_.clear();
    filled_.clear();
    free_.reserve(count_);
    filled_.reserve(count_);
    PrepareResults(results_.get(), count_);
  }
  // Audio: the last free record, or null.
  R* TakeFreeResult() noexcept {
    if (free_.empty()) return nullptr;
    R* r = free_.back();
    free_.pop_back();
    return r;
  }
  // Audio: the newest filled record taken back, or null.
  R* TakeBackNewestResult() noexcept {
    if (filled_.empty()) return nullptr;
    R* r = filled_.back();
    filled_.pop_back();
    return r;
  }
  void PublishResult(R* r) noexcept {
    if (r && filled_.size() < filled_.capacity()) filled_.push_back(r);
  }

 private:
  friend class MeterCommand<Mess>;
  unsigned count_ = 0;
  std::vector<R*> free_, filled_;
  std::unique_ptr<R[]> results_;
  std::shared_ptr<std::atomic<MeterCommand<Mess>*>> active_ = std::make_shared<std::atomic<MeterCommand<Mess>*>>(nullptr);
};

}  // namespace Meter
}  // namespace DSP
}  // namespace Ormelin
