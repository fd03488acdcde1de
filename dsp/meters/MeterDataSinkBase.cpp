#include "dsp/meters/MeterDataSinkBase.h"

#include <algorithm>
#include <cmath>

namespace DSP {
namespace Meter {

MeterDataSinkBase::MeterDataSinkBase(MeterDataRegistry* registry, unsigned source, const String& processQueueName,
                                     const String& returnQueueName, PendingAtEnd pendingAtEnd)
    : registry_(registry),
      source_(source),
      pendingAtEnd_(pendingAtEnd),
      fftPool_(String("MeterDataSink FFTPool")),
      processFIFO_(processQueueName, kQueueSize, true, Atomic::RingOwner::kPushes),
      returnFIFO_(returnQueueName, kQueueSize, true, Atomic::RingOwner::kPops),
      mutex_(String("MeterDataSinkAdaptor")) {
  if (registry_) {
    sampleRate_ = registry_->GetSamplingRate(source_);
    channels_ = std::max(0, registry_->GetChannelCount(source_));
    sinkHandle_ = registry_->RegisterSink(this);
  }
}

bool MeterDataSinkBase::IsMeasurable(float sampleRate, int channels) {
  return sampleRate > 0.0f && std::isfinite(sampleRate) && channels > 0;
}

MeterDataSinkBase::~MeterDataSinkBase() {
  Unsubscribe();
  // No delivery is inside and none comes in: both queues are the UI side's.
  FreeQueuedCommands();
  if (registry_ && sinkHandle_.valid()) registry_->UnregisterSink(sinkHandle_.get());
}

void MeterDataSinkBase::FreeQueuedCommands() {
  DSPCommand* c = nullptr;
  for (DSPCommandFIFO* fifo : {&processFIFO_, &returnFIFO_}) {
    while (fifo->Pop(c)) {
      if (c->IsCancelled()) c->ClearPending();
      if (c->IsPending() && pendingAtEnd_ == PendingAtEnd::kLeaveToHolder) continue;
      inFlight_.fetch_sub(1, std::memory_order_acq_rel);
      delete c;
    }
  }
}

bool MeterDataSinkBase::Subscribe() {
  if (!registry_ || !sinkHandle_.valid()) return false;
  if (subscribed_.load(std::memory_order_acquire)) return true;
  // Open and marked first: the registry may deliver before Subscribe returns.
  closed_.store(false, std::memory_order_seq_cst);
  subscribed_.store(true, std::memory_order_seq_cst);
  if (!registry_->Subscribe(source_, sinkHandle_.get(), this)) subscribed_.store(false, std::memory_order_seq_cst);
  return subscribed_.load();
}

void MeterDataSinkBase::Unsubscribe() {
  closed_.store(true, std::memory_order_seq_cst);
  if (subscribed_.exchange(false, std::memory_order_seq_cst)) registry_->Unsubscribe(source_, sinkHandle_.get(), this);
  // A delivery that entered before the sink closed may still run.
  while (inside_.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
}

MeterDataSinkBase::Delivery::Delivery(MeterDataSinkBase& sink, int channels, int frames, float** data) noexcept
    : sink_(sink) {
  // Counted in before the sink's state is read: Unsubscribe closes, then
  // waits for the count, so either it sees this delivery or this delivery
  // sees the sink closed.
  sink_.inside_.fetch_add(1, std::memory_order_seq_cst);
  if (sink_.closed_.load(std::memory_order_seq_cst)) return;
  bool wellFormed = sink_.channels_ > 0 && channels == sink_.channels_ && frames >= 0 && data;
  for (int c = 0; wellFormed && c < channels; ++c) wellFormed = data[c] != nullptr;
  if (!wellFormed) {
    sink_.ignoredDeliveries_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  if (!sink_.mutex_.TryLock()) {
    sink_.busyDeliveries_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  admitted_ = true;
  sink_.deliveryThread_.store(std::this_thread::get_id(), std::memory_order_release);
  sink_.delivering_.store(true, std::memory_order_release);
}

MeterDataSinkBase::Delivery::~Delivery() {
  if (admitted_) {
    sink_.delivering_.store(false, std::memory_order_release);
    sink_.deliveryThread_.store(std::thread::id(), std::memory_order_release);
    sink_.mutex_.Unlock();
  }
  sink_.inside_.fetch_sub(1, std::memory_order_seq_cst);
}

bool MeterDataSinkBase::Queue(DSPCommand* command) {
  // The processing side returns commands without growing the return queue:
  // keep a slot there for every command in flight.
  returnFIFO_.Reserve(inFlight_.load(std::memory_order_acquire));
  return processFIFO_.Push(command);
}

bool MeterDataSinkBase::PostToProcessing(DSPCommand* command) {
  if (!command) return false;
  inFlight_.fetch_add(1, std::memory_order_acq_rel);
  if (Queue(command)) return true;
  inFlight_.fetch_sub(1, std::memory_order_acq_rel);
  return false;
}

void MeterDataSinkBase::RunQueuedCommands() noexcept {
  DSPCommand* c = nullptr;
  while (returnFIFO_.HasRoom() && processFIFO_.Pop(c)) {
    if (c->IsPending() && !c->ExecuteDSP()) c->ClearPending();
    returnFIFO_.Push(c);  // never grows here: there was room
  }
}

void MeterDataSinkBase::CompleteReturnedCommands() {
  // Only what is there now: a command queued again below comes back later.
  for (unsigned n = returnFIFO_.GetCount(); n > 0; --n) {
    DSPCommand* c = nullptr;
    if (!returnFIFO_.Pop(c)) break;
    if (c->IsCancelled()) c->ClearPending();
    if (c->IsPending() && !c->ExecuteUI()) c->ClearPending();
    if (c->IsPending()) {
      Queue(c);  // the owner's push grows the queue
      continue;
    }
    inFlight_.fetch_sub(1, std::memory_order_acq_rel);
    delete c;
  }
}

bool MeterDataSinkBase::RunQueuedCommandsOnUI() {
  if (IsDeliveryUnderway() || !mutex_.TryLock()) return false;
  RunQueuedCommands();
  mutex_.Unlock();
  return true;
}

bool MeterDataSinkBase::IsOnDeliveryThread() const {
  return delivering_.load(std::memory_order_acquire) &&
         deliveryThread_.load(std::memory_order_acquire) == std::this_thread::get_id();
}

bool MeterDataSinkBase::IsDeliverySide(ElementThreadID thread) const {
  const bool onDelivery = IsOnDeliveryThread();
  return IsDSPSide(thread) ? onDelivery : !onDelivery;
}

bool MeterDataSinkBase::IsDeliveryUnderway() const {
  return inside_.load(std::memory_order_acquire) != 0 || delivering_.load(std::memory_order_acquire);
}

}  // namespace Meter
}  // namespace DSP
