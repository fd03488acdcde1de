/*
 * Lets queued commands run on whichever side is active: OnData runs them ahead of the audio, and
 * RunWhileIdle does so from the UI once deliveries have ceased. The start time that OnData stores
 * is what IsIdle uses to choose between them.
 */
#include "Varnel/plugin/src/VarnelPlugin/DSP/Tapped/MeterDataSinkAdaptorImpl.h"

#include <algorithm>

#include "TsBase/Util/Clock.h"

namespace Ormelin {
namespace DSP {
namespace Meter {

MeterDataSinkAdaptorImpl::MeterDataSinkAdaptorImpl(::DSP::Meter::MeterDataRegistry* registry, unsigned source,
                                                   Clock clock)
    : MeterDataSinkBase(registry, source, String("MeterDataSinkAdaptor Process Queue"),
                        String("MeterDataSinkAdaptor Return Queue"), PendingAtEnd::kFree),
      clock_(clock ? std::move(clock) : Clock([]() { return uint64_t(Util::GetTimeMs()); })) {
  pointers_.assign(size_t(GetStreamChannelCount()), nullptr);
}

MeterDataSinkAdaptorImpl::~MeterDataSinkAdaptorImpl() {
  // Before the pointers go: a delivery may still be inside.
  Unsubscribe();
}

bool MeterDataSinkAdaptorImpl::IsIdle() const {
  if (IsDeliveryUnderway()) return false;
  if (!started_.load(std::memory_order_acquire)) return true;
  // With a last start at 1000 ms, a clock of 3499 is not yet idle and 3500 is.
  return clock_() - lastStart_.load(std::memory_order_acquire) >= kIdleAfterMs;
}

bool MeterDataSinkAdaptorImpl::IsCurrentThread(::DSP::ElementThreadID thread) const {
  return IsDeliverySide(thread) || IsIdle();
}

void MeterDataSinkAdaptorImpl::RunWhileIdle() {
  if (!IsIdle() || !RunQueuedCommandsOnUI()) return;
  // The UI side outside the mutex: it may post, or let this adaptor go.
  CompleteReturnedCommands();
}

void MeterDataSinkAdaptorImpl::PostCommand(::DSP::DSPCommand* command) {
  if (!command) return;
  PostToProcessing(command);
  RunWhileIdle();
}

void MeterDataSinkAdaptorImpl::ServiceUI() {
  CompleteReturnedCommands();
  RunWhileIdle();
}

void MeterDataSinkAdaptorImpl::Reset(unsigned) { resetPending_.store(true, std::memory_order_release); }

void MeterDataSinkAdaptorImpl::OnData(unsigned, checked_value<uint64_t> position, int channels, int frames,
                                      float** data) {
  Delivery delivery(*this, channels, frames, data);
  if (!delivery.Admitted()) return;
  // The time is stored before the flag, so a UI thread that sees started_ set also sees a real
  // start time, not the initial 0.
  lastStart_.store(clock_(), std::memory_order_release);
  started_.store(true, std::memory_order_release);

  RunQueuedCommands();
  // The exchange clears the request as it reads it, so several restarts between two deliveries
  // cause one reset.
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
