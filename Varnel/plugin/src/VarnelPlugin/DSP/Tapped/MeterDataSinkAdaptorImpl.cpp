#include "Varnel/plugin/src/VarnelPlugin/DSP/Tapped/MeterDataSinkAdaptorImpl.h"

#include <algorithm>

#include "TsBase/Util/Clock.h"

namespace Ormelin {
namespace DSP {
namespace Meter {

namespace {

// Counts a delivery in for its whole length, so that unsubscribing can wait
// until none is inside.
class Inside {
 public:
  explicit Inside(std::atomic<unsigned>& count) : count_(count) { count_.fetch_add(1, std::memory_order_seq_cst); }
  ~Inside() { count_.fetch_sub(1, std::memory_order_seq_cst); }
  Inside(const Inside&) = delete;
  Inside& operator=(const Inside&) = delete;

 private:
  std::atomic<unsigned>& count_;
};

// A delivery's hold on the mutex (tried, never waited for) and its mark.
class Delivery {
 public:
  Delivery(Atomic::CriticalSection& mutex, std::atomic<bool>& delivering, std::atomic<std::thread::id>& thread)
      : mutex_(mutex), delivering_(delivering), thread_(thread), taken_(mutex.TryLock()) {
    if (!taken_) return;
    thread_.store(std::this_thread::get_id(), std::memory_order_release);
    delivering_.store(true, std::memory_order_release);
  }
  ~Delivery() {
    if (!taken_) return;
    delivering_.store(false, std::memory_order_release);
    thread_.store(std::thread::id(), std::memory_order_release);
    mutex_.Unlock();
  }
  Delivery(const Delivery&) = delete;
  Delivery& operator=(const Delivery&) = delete;
  bool Taken() const { return taken_; }

 private:
  Atomic::CriticalSection& mutex_;
  std::atomic<bool>& delivering_;
  std::atomic<std::thread::id>& thread_;
  bool taken_;
};

}  // namespace

MeterDataSinkAdaptorImpl::MeterDataSinkAdaptorImpl(::DSP::Meter::MeterDataRegistry* registry, unsigned source,
                                                   Clock clock)
    : clock_(clock ? std::move(clock) : Clock([]() { return uint64_t(Util::GetTimeMs()); })),
      registry_(registry),
      source_(source),
      fftPool_(String("MeterDataSink FFTPool")),
      processFIFO_(String("MeterDataSinkAdaptor Process Queue"), kQueueSize, true, Atomic::RingOwner::kPushes),
      returnFIFO_(String("MeterDataSinkAdaptor Return Queue"), kQueueSize, true, Atomic::RingOwner::kPops),
      mutex_(String("MeterDataSinkAdaptor")) {
  if (registry_) {
    sampleRate_ = registry_->GetSamplingRate(source_);
    channels_ = std::max(0, registry_->GetChannelCount(source_));
    sinkHandle_ = registry_->RegisterSink(this);
  }
  pointers_.assign(size_t(channels_), nullptr);
}

MeterDataSinkAdaptorImpl::~MeterDataSinkAdaptorImpl() {
  Unsubscribe();
  // No delivery is inside and none comes: both queues are the UI side's.
  ::DSP::DSPCommand* c = nullptr;
  while (processFIFO_.Pop(c)) delete c;
  while (returnFIFO_.Pop(c)) delete c;
  if (registry_ && sinkHandle_.valid()) registry_->UnregisterSink(sinkHandle_.get());
}

bool MeterDataSinkAdaptorImpl::Subscribe() {
  if (!registry_ || !sinkHandle_.valid() || subscribed_.load()) return subscribed_.load();
  // Marked first: the registry may deliver before Subscribe returns.
  subscribed_.store(true, std::memory_order_seq_cst);
  if (!registry_->Subscribe(source_, sinkHandle_.get(), this)) subscribed_.store(false, std::memory_order_seq_cst);
  return subscribed_.load();
}

void MeterDataSinkAdaptorImpl::Unsubscribe() {
  if (!subscribed_.exchange(false, std::memory_order_seq_cst)) return;
  registry_->Unsubscribe(source_, sinkHandle_.get(), this);
  // A delivery that entered before the mark was cleared may still run.
  while (inside_.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
}

bool MeterDataSinkAdaptorImpl::IsIdle() const {
  if (inside_.load(std::memory_order_acquire) != 0 || delivering_.load(std::memory_order_acquire)) return false;
  if (!started_.load(std::memory_order_acquire)) return true;
  return clock_() - lastStart_.load(std::memory_order_acquire) >= kIdleAfterMs;
}

bool MeterDataSinkAdaptorImpl::IsCurrentThread(::DSP::ElementThreadID thread) const {
  const bool onDelivery = delivering_.load(std::memory_order_acquire) &&
                          deliveryThread_.load(std::memory_order_acquire) == std::this_thread::get_id();
  const bool matches = ::DSP::IsDSPSide(thread) ? onDelivery : !onDelivery;
  return matches || IsIdle();
}

void MeterDataSinkAdaptorImpl::Queue(::DSP::DSPCommand* command) {
  // The delivering side returns commands without growing the return queue:
  // keep a slot there for every command in flight.
  returnFIFO_.Reserve(inFlight_.load(std::memory_order_acquire));
  processFIFO_.Push(command);
}

void MeterDataSinkAdaptorImpl::RunQueuedCommands() {
  ::DSP::DSPCommand* c = nullptr;
  while (returnFIFO_.HasRoom() && processFIFO_.Pop(c)) {
    if (c->IsPending() && !c->ExecuteDSP()) c->ClearPending();
    returnFIFO_.Push(c);  // never grows here: there was room
  }
}

void MeterDataSinkAdaptorImpl::CompleteReturnedCommands() {
  // Only what is there now: a command queued again below comes back later.
  for (unsigned n = returnFIFO_.GetCount(); n > 0; --n) {
    ::DSP::DSPCommand* c = nullptr;
    if (!returnFIFO_.Pop(c)) break;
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

void MeterDataSinkAdaptorImpl::PostCommand(::DSP::DSPCommand* command) {
  if (!command) return;
  inFlight_.fetch_add(1, std::memory_order_acq_rel);
  Queue(command);
  if (!IsIdle() || !mutex_.TryLock()) return;
  RunQueuedCommands();
  mutex_.Unlock();
  // The UI side outside the mutex: it may post, or let this adaptor go.
  CompleteReturnedCommands();
}

void MeterDataSinkAdaptorImpl::ServiceUI() {
  CompleteReturnedCommands();
  if (!IsIdle() || !mutex_.TryLock()) return;
  RunQueuedCommands();
  mutex_.Unlock();
  CompleteReturnedCommands();
}

void MeterDataSinkAdaptorImpl::Reset(unsigned) { resetPending_.store(true, std::memory_order_release); }

void MeterDataSinkAdaptorImpl::OnData(unsigned, checked_value<uint64_t> position, int channels, int frames,
                                      float** data) {
  Inside inside(inside_);
  if (!subscribed_.load(std::memory_order_seq_cst)) return;
  if (channels_ <= 0 || channels != channels_ || frames < 0 || !data) {
    ignoredDeliveries_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  for (int c = 0; c < channels; ++c) {
    if (!data[c]) {
      ignoredDeliveries_.fetch_add(1, std::memory_order_relaxed);
      return;
    }
  }
  Delivery delivery(mutex_, delivering_, deliveryThread_);
  if (!delivery.Taken()) {
    busyDeliveries_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  lastStart_.store(clock_(), std::memory_order_release);
  started_.store(true, std::memory_order_release);

  RunQueuedCommands();
  if (resetPending_.exchange(false, std::memory_order_acq_rel)) ResetBlocks();

  // Later pieces of a long delivery carry their own positions.
  for (uint32_t done = 0; done < uint32_t(frames);) {
    const uint32_t piece = std::min<uint32_t>(uint32_t(frames) - done, kMaxBlock);
    for (int c = 0; c < channels; ++c) pointers_[size_t(c)] = data[c] + done;
    checked_value<int64_t> at;
    if (position.valid()) at = int64_t(position.get() + done);
    ProcessBlock(at, piece, pointers_.data());
    done += piece;
  }
}

}  // namespace Meter
}  // namespace DSP
}  // namespace Ormelin
