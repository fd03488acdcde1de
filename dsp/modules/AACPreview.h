#pragma once

#include <memory>
#include <vector>

#include "TsAudio/Audio/Decode/AAC/DecoderMP4AAC.h"
#include "TsAudio/Audio/Encode/AAC/EncoderMP4AAC.h"
#include "dsp/blocks/CrossfadeBypass.h"
#include "dsp/blocks/DataTail.h"
#include "dsp/blocks/ResamplerEngine.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/modules/CodecHandoff.h"

namespace DSP {

class UpdateEncoderBitRateCommand;

// Runs every block through an AAC encode and decode at the chosen bit rate
// and reports the latency of that round trip. The codec library allocates
// inside its calls, so the round trip runs on a worker thread of the
// element; the processing side only hands blocks over (offline it runs the
// round trip itself, with the same latency). Encoder pairs for a new bit rate
// are built and primed on the UI thread and swapped in behind a crossfade.
class AACPreview : public ElementDispatcher {
 public:
  static constexpr unsigned kBlockFrames = 1024;
  static constexpr unsigned kCodecRate = 48000;
  static constexpr unsigned kDefaultBitrateIndex = 4;

  // The state of one configured encoder pair.
  struct Settings {
    bool resample = false;
    checked_value<unsigned> framesPerCall;
    checked_value<unsigned> framesPerBlock;
    checked_value<int> encoderDelay;
    checked_value<int> decoderDelay;
    // Frames of priming silence the encoder still holds (no unit came out for them).
    unsigned primingDelay = 0;
    unsigned channels = 0;
  };

  AACPreview(ElementHost* host, float sampleRate, ChannelConfig config);
  ~AACPreview() override;

  static int BitrateForIndex(unsigned index);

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
  const Settings& GetSettings() const { return settings_; }
  unsigned GetOutputPrefill() const { return outputPrefill_; }
  const AACEncoder::EncoderMP4AAC* GetActiveEncoder() const { return activeEncoder_.get(); }

 protected:
  unsigned ComputeLatency(ElementThreadID thread) override;
  unsigned ComputeMaxLatency() override;
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;

 private:
  friend class UpdateEncoderBitRateCommand;
  typedef AACEncoder::EncoderMP4AAC Encoder;
  typedef AACDecoder::DecoderMP4AAC Decoder;
  struct CodecPair;
  static constexpr uint32_t kApply = 1;

  // Sets the rate, opens, begins decoding and primes; the resulting settings.
  static Settings Configure(Encoder& encoder, Decoder& decoder, int bitRate, float rate, unsigned channels);
  static void Prime(Encoder& encoder, Decoder& decoder, Settings& settings);
  // Priming in the caller's buffers: silence for one call, bytes for its units.
  static void Prime(Encoder& encoder, Decoder& decoder, Settings& settings, float* silence, unsigned floats,
                    uint8_t* bytes, unsigned byteCount);
  void ResetOutputQueue();
  unsigned ComputeConfiguredLatency() const;
  void BuildLatencyList();
  void Reconfigure(unsigned index);
  void ApplyCodec();
  void OnBitrateUI(unsigned value);
  bool CodecUsable() const;

  // ---- Worker side ----
  void ServeControl(uint32_t flags, uint32_t arg, void* payload);
  // One block of kBlockFrames through the round trip; null input is silence,
  // null output discards.
  void ServeBlock(float* const* in, float* const* out);
  void RestartCodec();

  std::unique_ptr<Encoder> activeEncoder_;
  std::unique_ptr<Decoder> activeDecoder_;
  std::unique_ptr<CodecPair> pending_;
  Settings settings_;
  unsigned fixedBlockLatency_ = 0;
  unsigned bitrateValue_ = kDefaultBitrateIndex;
  unsigned configuredIndex_ = kDefaultBitrateIndex;
  std::unique_ptr<TsResampler::TsResamplerImpl> down_, up_;
  unsigned outputPrefill_ = 0;
  std::unique_ptr<DataTail> outputQueue_;  // one channel of interleaved samples
  std::vector<unsigned> latencies_;
  std::unique_ptr<CrossfadeSwitch> crossfade_;
  unsigned handoffLatency_ = 0;

  // Worker scratch, sized at set-up.
  std::vector<float> codecInData_, interleaved_, decoded_, targetData_, silenceData_, discardData_, primeData_;
  std::vector<float*> codecIn_, target_, silence_, discard_;
  std::vector<uint8_t> bytes_, primeBytes_;

  std::unique_ptr<CodecHandoff> handoff_;
};

}  // namespace DSP
