#pragma once

// Receiving end of one source of the shared metering-data registry. It
// registers as a sink, takes the source's audio on whatever thread the
// registry delivers it, runs the commands queued for that side, and hands
// the audio on, through a bus re-buffer, in blocks of at most 8192 frames.
// While a delivery runs, the delivering thread counts as the processing side.
// The gate a delivery passes, the queues and the registration are those of
// MeterDataSinkBase: the UI side never takes the mutex here, so a delivery
// always finds it free.

#include <cstdint>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "dsp/blocks/BlockRebuffer.h"
#include "dsp/element/DSPCommand.h"
#include "dsp/element/ElementTypes.h"
#include "dsp/meters/MeterDataRegistry.h"
#include "dsp/meters/MeterDataSinkBase.h"
#include "math/FFTPool.h"

namespace DSP {
namespace Meter {

class MeterDataSinkAdaptorImpl : public MeterDataSinkBase {
 public:
  static constexpr unsigned kMaxBlock = 8192;
  static constexpr unsigned kFIFOSize = kQueueSize;

  // The registry may be null: the adaptor then stays inert.
  MeterDataSinkAdaptorImpl(MeterDataRegistry* registry, unsigned source);
  // Waits until no delivery is inside; a pending command in either queue
  // stays with whoever holds it, the others are deleted.
  ~MeterDataSinkAdaptorImpl() override;

  virtual void PrepareFFT(int order);
  virtual IPP::FFTState_Float* GetFFT(int order);
  virtual uint8_t* GetFFTWorkBuffer();
  virtual bool IsCurrentThread(ElementThreadID thread) const;
  // Queues the command for the processing side; false when refused.
  virtual bool PostCommand(DSPCommand* command);
  virtual void ReceiveData(unsigned source, checked_value<uint64_t> position, int channels, int frames,
                           float** data);
  virtual void ProcessBlock(unsigned source, checked_value<uint64_t> position, uint32_t frames,
                            float** channels) = 0;
  // Drops audio held in the re-buffer, then OnReset.
  void Reset(unsigned source) override;
  virtual void OnReset(unsigned source) = 0;

  // Subscriber part.
  void OnData(unsigned source, checked_value<uint64_t> position, int channels, int frames, float** data) override {
    ReceiveData(source, position, channels, frames, data);
  }

  // UI side: completes the commands that came back; those still pending go
  // to the processing side again, the others are deleted.
  void ReturnCommands() { CompleteReturnedCommands(); }

  const checked_value<uint32_t>& GetSinkID() const { return GetSinkHandle(); }
  float GetSourceSampleRate() const { return GetStreamSampleRate(); }
  unsigned GetSourceChannelCount() const { return unsigned(GetStreamChannelCount()); }

 private:
  // Regroups deliveries; with block size 0 each delivery is one block.
  BlockRebuffer rebuffer_;
  std::vector<float*> pointers_;
};

}  // namespace Meter
}  // namespace DSP
