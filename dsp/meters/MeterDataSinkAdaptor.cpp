/*
 * Moves one source's audio from the registry's delivering thread to ProcessBlock. ReceiveData
 * passes the base's gate, runs the queued commands, then pushes the buffers through the re-buffer
 * and cuts each resulting block into pieces. The FFT, thread and command calls forward to the
 * base, whose pool and queues they share.
 */
#include "dsp/meters/MeterDataSinkAdaptor.h"

#include <algorithm>

namespace DSP {
namespace Meter {

// The base is built first, so the channel count is already read here; with a null registry it is
// 0.
MeterDataSinkAdaptorImpl::MeterDataSinkAdaptorImpl(MeterDataRegistry* registry, unsigned source)
    : MeterDataSinkBase(registry, source, String("MeterDataSink Process FIFO"), String("MeterDataSink Process FIFO"),
                        PendingAtEnd::kLeaveToHolder),
      rebuffer_(GetSourceChannelCount(), GetSourceChannelCount(), 0) {
  pointers_.assign(GetSourceChannelCount(), nullptr);
  rebuffer_.Reserve(kMaxBlock, 0);
}

// The base destructor calls Unsubscribe again, which by then finds the subscribed flag cleared and
// skips the registry.
MeterDataSinkAdaptorImpl::~MeterDataSinkAdaptorImpl() {
  // Before the re-buffer goes: a delivery may still be inside.
  Unsubscribe();
}

void MeterDataSinkAdaptorImpl::PrepareFFT(int order) {
  // Tested before the cast, which would turn -1 into 4294967295.
  if (order > 0) GetFFTPool().Prepare(uint32_t(order));
}

IPP::FFTState_Float* MeterDataSinkAdaptorImpl::GetFFT(int order) {
  return order > 0 ? GetFFTPool().Get(uint32_t(order)) : nullptr;
}

uint8_t* MeterDataSinkAdaptorImpl::GetFFTWorkBuffer() { return GetFFTPool().GetWorkBuffer(); }

bool MeterDataSinkAdaptorImpl::IsCurrentThread(ElementThreadID thread) const { return IsDeliverySide(thread); }

bool MeterDataSinkAdaptorImpl::PostCommand(DSPCommand* command) { return PostToProcessing(command); }

void MeterDataSinkAdaptorImpl::ReceiveData(unsigned source, checked_value<uint64_t> position, int channels,
                                           int frames, float** data) {
  // Holds the mutex until this function returns, so commands and ProcessBlock run under it.
  Delivery delivery(*this, channels, frames, data);
  if (!delivery.Admitted()) return;
  // Ahead of the audio, so commands already queued act on this delivery, even one of 0 frames.
  RunQueuedCommands();

  // In place: the delivered buffers are the re-buffer's input and output.
  // Each block it yields is handed on in pieces of at most 8192 frames, all
  // with the delivery's position.
  rebuffer_.Push(unsigned(frames), data, nullptr, nullptr, checked_value<unsigned>(), checked_value<unsigned>());
  unsigned block = 0;
  checked_value<int> eventPos, endPos;
  while (rebuffer_.Next(block, pointers_.data(), nullptr, eventPos, endPos, nullptr) && block > 0) {
    // A block of 20000 frames goes out as 8192, 8192 and 3616.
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

}  // namespace Meter
}  // namespace DSP
