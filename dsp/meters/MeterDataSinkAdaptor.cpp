#include "dsp/meters/MeterDataSinkAdaptor.h"

#include <algorithm>

namespace DSP {
namespace Meter {

namespace {

// Clears the delivery mark on every way out of a delivery.
struct DeliveryMark {
  DeliveryMark(std::atomic<std::thread::id>& thread, std::atomic<bool>& flag) : thread_(thread), flag_(flag) {
    thread_.store(std::this_thread::get_id(), std::memory_order_release);
    flag_.store(true, std::memory_order_release);
  }
  ~DeliveryMark() {
    flag_.store(false, std::memory_order_release);
    thread_.store(std::thread::id(), std::memory_order_release);
  }
  std::atomic<std::thread::id>& thread_;
  std::atomic<bool>& flag_;
};

}  // namespace

MeterDataSinkAdaptorImpl::MeterDataSinkAdaptorImpl(MeterDataRegistry* registry, unsigned source)
    : fftPool_(String("MeterDataSink FFTPool")),
      processFIFO_(String("MeterDataSink Process FIFO"), kFIFOSize, true, Atomic::RingOwner::kPushes),
      returnFIFO_(String("MeterDataSink Process FIFO"), kFIFOSize, true, Atomic::RingOwner::kPops),
      registry_(registry),
      source_(source) {
  if (registry_) {
    sampleRate_ = registry_->GetSamplingRate(source_);
    const int count = registry_->GetChannelCount(source_);
    channels_ = count > 0 ? unsigned(count) : 0u;
    sinkID_ = registry_->RegisterSink(this);
  }
  pointers_.assign(channels_, nullptr);
}

MeterDataSinkAdaptorImpl::~MeterDataSinkAdaptorImpl() {
  DSPCommand* c = nullptr;
  while (returnFIFO_.Pop(c)) {
    if (c->IsCancelled()) c->ClearPending();
    // A command still pending stays with whoever holds it.
    if (!c->IsPending()) delete c;
  }
  if (registry_ && sinkID_.valid()) registry_->UnregisterSink(sinkID_.get());
}

void MeterDataSinkAdaptorImpl::PrepareFFT(int order) {
  if (order > 0) fftPool_.Prepare(uint32_t(order));
}

IPP::FFTState_Float* MeterDataSinkAdaptorImpl::GetFFT(int order) {
  return order > 0 ? fftPool_.Get(uint32_t(order)) : nullptr;
}

uint8_t* MeterDataSinkAdaptorImpl::GetFFTWorkBuffer() { return fftPool_.GetWorkBuffer(); }

bool MeterDataSinkAdaptorImpl::IsCurrentThread(ElementThreadID thread) const {
  if (!inDelivery_.load(std::memory_order_acquire)) return !IsDSPSide(thread);
  const bool delivering = processingThread_.load(std::memory_order_acquire) == std::this_thread::get_id();
  return IsDSPSide(thread) ? delivering : !delivering;
}

bool MeterDataSinkAdaptorImpl::PostCommand(DSPCommand* command) {
  if (!command) return false;
  inFlight_.fetch_add(1, std::memory_order_acq_rel);
  if (Queue(command)) return true;
  inFlight_.fetch_sub(1, std::memory_order_acq_rel);
  return false;
}

bool MeterDataSinkAdaptorImpl::Queue(DSPCommand* command) {
  // The delivering side returns commands without growing the return FIFO:
  // keep a slot there for every command in flight.
  returnFIFO_.Reserve(inFlight_.load(std::memory_order_acquire));
  return processFIFO_.Push(command);
}

void MeterDataSinkAdaptorImpl::ReceiveData(unsigned source, checked_value<uint64_t> position, int channels,
                                           int frames, float** data) {
  if (channels_ == 0 || channels < 0 || unsigned(channels) != channels_) return;
  DeliveryMark mark(processingThread_, inDelivery_);

  DSPCommand* c = nullptr;
  while (returnFIFO_.HasRoom() && processFIFO_.Pop(c)) {
    if (c->IsPending() && !c->ExecuteDSP()) c->ClearPending();
    returnFIFO_.Push(c);  // never grows here: there was room
  }

  if (frames <= 0 || !data) return;
  // Each delivery passes as one block, handed on in pieces of at most 8192
  // frames; every piece carries the delivery's position.
  for (unsigned ch = 0; ch < channels_; ++ch) pointers_[ch] = data[ch];
  for (uint32_t remaining = uint32_t(frames); remaining > 0;) {
    const uint32_t piece = std::min<uint32_t>(remaining, kMaxBlock);
    ProcessBlock(source, position, piece, pointers_.data());
    for (float*& p : pointers_) p += piece;
    remaining -= piece;
  }
}

void MeterDataSinkAdaptorImpl::Reset(unsigned source) {
  // Deliveries are not held back between calls, so no frames are buffered.
  OnReset(source);
}

void MeterDataSinkAdaptorImpl::ReturnCommands() {
  DSPCommand* c = nullptr;
  while (returnFIFO_.Pop(c)) {
    if (c->IsCancelled()) c->ClearPending();
    if (c->IsPending() && !c->ExecuteUI()) c->ClearPending();
    if (c->IsPending()) {
      Queue(c);
    } else {
      inFlight_.fetch_sub(1, std::memory_order_acq_rel);
      delete c;
    }
  }
}

}  // namespace Meter
}  // namespace DSP
