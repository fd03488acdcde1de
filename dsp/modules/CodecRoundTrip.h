#pragma once

#include <memory>
#include <vector>

#include "dsp/blocks/CrossfadeBypass.h"
#include "dsp/kernels/DataTail.h"
#include "dsp/blocks/ResamplerEngine.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/modules/CodecHandoff.h"
#include "TsBase/Util/CheckedMath.h"

namespace DSP {

class UpdateCodecPairCommand;

// What the codec preview elements share. Every block runs through an encode
// and a decode at the chosen bit rate; the codec libraries allocate inside
// their calls, so the round trip runs on a worker thread of the element and
// the processing side only hands blocks over (offline it runs the round trip
// itself, with the same latency). The encoder pair for a new bit rate is
// built on the UI thread and swapped in behind a crossfade, and the latency
// of every bit rate index is known ahead. A subclass supplies the codec.
class CodecRoundTrip : public ElementDispatcher {
 public:
  static constexpr unsigned kDefaultBitrateIndex = 4;
  // Element rates the codec runs at. Below them the conversion to the codec's
  // rate would need converter tables and queues that grow with the ratio, so
  // the round trip passes its input through unchanged, with the latency of
  // its blocks and the hand-off, and makes no codec or converter.
  static constexpr float kMinCodecRate = 8000.0f;
  static bool CodecRunsAt(float rate) { return rate >= kMinCodecRate && rate <= float(Util::kMaxSampleRate); }

  ~CodecRoundTrip() override;

  // Latency per bit rate index, the hand-off included.
  const std::vector<unsigned>& GetLatencyList() const { return latencies_; }
  unsigned GetConfiguredBitrateIndex() const { return configuredIndex_; }
  // The fixed part of the latency that the hand-off to the worker adds.
  unsigned GetHandoffLatency() const { return handoff_->GetLatency(); }
  uint64_t GetUnderruns() const { return handoff_->GetUnderruns(); }
  uint64_t GetWorkerWakeUps() const { return handoff_->GetWakeUps(); }
  // Set-up side: waits until the worker has served every block sent so far.
  bool WaitForWorker(double seconds = 10.0) const { return handoff_->WaitIdle(seconds); }
  // Worker state, for inspection while the worker is idle.
  unsigned GetOutputPrefill() const { return outputPrefill_; }
  // True when the element's rate is one the codec does not run at.
  bool IsPassingThrough() const { return passThrough_; }

 protected:
  // A new encoder pair on its way to the worker.
  struct CodecPair {
    virtual ~CodecPair() = default;
  };

  // Blocks of blockFrames frames. The crossfade around a change of codec
  // holds over the hand-off too, so the new codec is heard only after the
  // fade-in.
  CodecRoundTrip(ElementHost* host, const String& name, float sampleRate, ChannelConfig config,
                 unsigned blockFrames);

  // A converter between the element's and the codec's rate for blocks of
  // blockFrames frames.
  static std::unique_ptr<TsResampler::TsResamplerImpl> MakeConverter(unsigned in, unsigned out, unsigned channels,
                                                                     bool fixedInput, unsigned blockFrames);
  // A table of `channels` pointers into `data`, `frames` floats apart.
  static void MakeTable(std::vector<float>& data, std::vector<float*>& table, unsigned channels, unsigned frames);

  // The end of the subclass constructor: the hand-off of `width` channels,
  // the "Bitrate" parameter, the latency list, and the worker started idle.
  void FinishSetUp(unsigned width);
  // The start of the subclass destructor: the worker stops before any of
  // its state goes.
  void StopWorker();

  // ---- The codec's part ----
  // Set-up side: the active pair for bit rate index i, with its output queue.
  virtual void Reconfigure(unsigned index) = 0;
  // The round trip's latency with the active pair, the hand-off excluded.
  virtual unsigned ComputeConfiguredLatency() const = 0;
  // UI side: a new pair for bit rate index i.
  virtual std::unique_ptr<CodecPair> MakePair(unsigned index) = 0;
  // Worker side: one block of blockFrames through the round trip; null input
  // is silence, null output discards.
  virtual void ServeBlock(float* const* in, float* const* out) = 0;
  // Worker side: the codec's state dropped, its latency kept.
  virtual void RestartCodec() = 0;
  // Worker side: takes the pair's codecs over; the displaced ones stay in the
  // pair, which is freed on the worker.
  virtual void SwapIn(CodecPair& pair) = 0;
  // Worker side, after a new pair: the codec's start and the output queue
  // afresh (the converters are already reset).
  virtual void RestartOutput() = 0;

  unsigned ComputeLatency(ElementThreadID thread) override;
  unsigned ComputeMaxLatency() override;
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;

  const unsigned blockFrames_;
  // Set from the rate before the subclass constructor runs: when true, none
  // of the codec's part below is called.
  const bool passThrough_;
  unsigned handoffBlocks_ = 0;
  unsigned handoffLatency_ = 0;
  unsigned fixedBlockLatency_ = 0;
  unsigned configuredIndex_ = kDefaultBitrateIndex;
  // The bit rate index of the pair in use on the worker.
  unsigned workerIndex_ = kDefaultBitrateIndex;
  std::unique_ptr<TsResampler::TsResamplerImpl> down_, up_;
  std::unique_ptr<DataTail> outputQueue_;
  unsigned outputPrefill_ = 0;

  // Worker scratch, sized at set-up.
  std::vector<float> codecInData_, interleaved_, targetData_, silenceData_, discardData_, primeData_;
  std::vector<float*> codecIn_, target_, silence_, discard_;
  std::vector<uint8_t> bytes_;

 private:
  friend class UpdateCodecPairCommand;
  static constexpr uint32_t kApply = 1;

  void BuildLatencyList();
  unsigned ConfiguredLatency() const;
  // The pass-through's block: the input unchanged.
  void PassBlock(float* const* in, float* const* out);
  void ApplyCodec();
  void ServeControl(uint32_t flags, uint32_t arg, void* payload);

  unsigned bitrateValue_ = kDefaultBitrateIndex;
  std::vector<unsigned> latencies_;
  std::unique_ptr<CrossfadeSwitch> crossfade_;
  std::unique_ptr<CodecPair> pending_;
  std::unique_ptr<CodecHandoff> handoff_;
};

}  // namespace DSP
