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

unsigned ChannelCountOf(MeterDataRegistry* registry, unsigned source) {
  const int count = registry ? registry->GetChannelCount(source) : 0;
  return count > 0 ? unsigned(count) : 0u;
}

}  // namespace

MeterDataSinkAdaptorImpl::MeterDataSinkAdaptorImpl(MeterDataRegistry* registry, unsigned source)
    : fftPool_(String("MeterDataSink FFTPool")),
      processFIFO_(String("MeterDataSink Process FIFO"), kFIFOSize, true, Atomic::RingOwner::kPushes),
      returnFIFO_(String("MeterDataSink Process FIFO"), kFIFOSize, true, Atomic::RingOwner::kPops),
      registry_(registry),
      source_(source),
      rebuffer_(ChannelCountOf(registry, source), ChannelCountOf(registry, source), 0) {
  if (registry_) {
    sampleRate_ = registry_->GetSamplingRate(source_);
    channels_ = ChannelCountOf(registry_, source_);
    sinkID_ = registry_->RegisterSink(this);
  }
  pointers_.assign(channels_, nullptr);
  rebuffer_.Reserve(kMaxBlock, 0);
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

  if (frames < 0 || !data) return;
  // In place: the delivered buffers are the re-buffer's input and output.
  // Each block it yields is handed on in pieces of at most 8192 frames, all
  // with the delivery's position.
  rebuffer_.Push(unsigned(frames), data, nullptr, nullptr, checked_value<unsigned>(), checked_value<unsigned>());
  unsigned block = 0;
  checked_value<int> eventPos, endPos;
  while (rebuffer_.Next(block, pointers_.data(), nullptr, eventPos, endPos, nullptr) && block > 0) {
    for (uint32_t remaining = block; remaining > 0;) {
      const uint32_t piece = std::min<uint32_t>(remaining, kMaxBlock);
      ProcessBlock(source, position, piece, pointers_.data());
      for (float*& p : pointers_)
        if (p) p += piece;
      remaining -= piece;
    }
  }
  rebuffer_.Finish(true);
}

void MeterDataSinkAdaptorImpl::Reset(unsigned source) {
  rebuffer_.MarkDirty();
  rebuffer_.Reset();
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
