#pragma once

#include <memory>
#include <vector>

#include "TsAudio/Audio/Decode/AAC/DecoderMP4AAC.h"
#include "TsAudio/Audio/Encode/AAC/EncoderMP4AAC.h"
#include "dsp/blocks/CrossfadeBypass.h"
#include "dsp/blocks/DataTail.h"
#include "dsp/blocks/ResamplerEngine.h"
#include "dsp/element/ElementDispatcher.h"

namespace DSP {

class UpdateEncoderBitRateCommand;
class DeleteOldEncodersPingPongCommand;

// Runs every block through an AAC encode and decode at the chosen bit rate
// and reports the latency of that round trip. Encoder pairs for a new bit
// rate are built and primed on the UI thread and swapped in behind a
// crossfade.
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

  const Settings& GetSettings() const { return settings_; }
  const std::vector<unsigned>& GetLatencyList() const { return latencies_; }
  unsigned GetOutputPrefill() const { return outputPrefill_; }
  unsigned GetConfiguredBitrateIndex() const { return configuredIndex_; }
  const AACEncoder::EncoderMP4AAC* GetActiveEncoder() const { return activeEncoder_.get(); }

 protected:
  unsigned ComputeLatency(ElementThreadID thread) override;
  unsigned ComputeMaxLatency() override;
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;
  unsigned GetExtraPoolMemorySize() override;

 private:
  friend class UpdateEncoderBitRateCommand;
  friend class DeleteOldEncodersPingPongCommand;
  typedef AACEncoder::EncoderMP4AAC Encoder;
  typedef AACDecoder::DecoderMP4AAC Decoder;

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

  std::unique_ptr<Encoder> activeEncoder_, pendingEncoder_, retiredEncoder_;
  std::unique_ptr<Decoder> activeDecoder_, pendingDecoder_, retiredDecoder_;
  std::unique_ptr<Settings> pendingSettings_;
  Settings settings_;
  unsigned fixedBlockLatency_ = 0;
  unsigned bitrateValue_ = kDefaultBitrateIndex;
  unsigned configuredIndex_ = kDefaultBitrateIndex;
  std::unique_ptr<TsResampler::TsResamplerImpl> down_, up_;
  unsigned outputPrefill_ = 0;
  std::unique_ptr<DataTail> outputQueue_;  // one channel of interleaved samples
  std::vector<unsigned> latencies_;
  std::unique_ptr<CrossfadeSwitch> crossfade_;
};

}  // namespace DSP
