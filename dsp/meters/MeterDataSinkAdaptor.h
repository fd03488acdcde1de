#pragma once

// Receiving end of one source of the shared metering-data registry. It
// registers as a sink, takes the source's audio on whatever thread the
// registry delivers it, runs the commands queued for that side, and hands
// the audio on, through a bus re-buffer, in blocks of at most 8192 frames.
// While a delivery runs, the delivering thread counts as the processing side.

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "dsp/blocks/BlockRebuffer.h"
#include "dsp/element/DSPCommand.h"
#include "dsp/element/DSPCommandFIFO.h"
#include "dsp/element/ElementTypes.h"
#include "dsp/meters/MeterDataRegistry.h"
#include "math/FFTPool.h"

namespace DSP {
namespace Meter {

class MeterDataSinkAdaptorImpl : public MeterDataSinkEvents, public MeterDataSubscriber {
 public:
  static constexpr unsigned kMaxBlock = 8192;
  static constexpr unsigned kFIFOSize = 512;

  // The registry may be null: the adaptor then stays inert.
  MeterDataSinkAdaptorImpl(MeterDataRegistry* registry, unsigned source);
  ~MeterDataSinkAdaptorImpl() override;
  MeterDataSinkAdaptorImpl(const MeterDataSinkAdaptorImpl&) = delete;
  MeterDataSinkAdaptorImpl& operator=(const MeterDataSinkAdaptorImpl&) = delete;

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
  void ReturnCommands();

  MeterDataRegistry* GetRegistry() const { return registry_; }
  unsigned GetSource() const { return source_; }
  const checked_value<uint32_t>& GetSinkID() const { return sinkID_; }
  float GetSourceSampleRate() const { return sampleRate_; }
  unsigned GetSourceChannelCount() const { return channels_; }
  unsigned GetQueuedCommandCount() const { return processFIFO_.GetCount(); }
  unsigned GetReturnedCommandCount() const { return returnFIFO_.GetCount(); }

 private:
  bool Queue(DSPCommand* command);

  Util::FFTPool fftPool_;
  DSPCommandFIFO processFIFO_;
  DSPCommandFIFO returnFIFO_;
  MeterDataRegistry* registry_;
  unsigned source_;
  checked_value<uint32_t> sinkID_;
  float sampleRate_ = 0.0f;
  unsigned channels_ = 0;
  std::atomic<std::thread::id> processingThread_{};
  std::atomic<bool> inDelivery_{false};
  std::atomic<unsigned> inFlight_{0};  // posted and not yet deleted
  // Regroups deliveries; with block size 0 each delivery is one block.
  BlockRebuffer rebuffer_;
  std::vector<float*> pointers_;
};

}  // namespace Meter
}  // namespace DSP
