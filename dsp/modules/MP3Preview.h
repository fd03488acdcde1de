#pragma once

#include <memory>
#include <vector>

#include "TsAudio/Audio/Decode/MP3/DecoderLAME.h"
#include "TsAudio/Audio/Encode/MP3/EncoderLAME.h"
#include "TsBase/Util/Path.h"
#include "dsp/blocks/CrossfadeBypass.h"
#include "dsp/blocks/DataTail.h"
#include "dsp/blocks/ResamplerEngine.h"
#include "dsp/element/ElementDispatcher.h"

namespace DSP {

class UpdateMP3EncoderBitRateCommand;
class DeleteOldMP3EncodersPingPongCommand;

// Runs every block through an MP3 encode and decode at the chosen bit rate
// and reports the exact latency of that round trip. New encoder pairs are
// built on the UI thread, swapped in behind a crossfade and carried back to
// the UI thread to be freed.
class MP3Preview : public ElementDispatcher {
 public:
  static constexpr unsigned kBlockFrames = 1152;
  static constexpr unsigned kCodecRate = 44100;
  static constexpr unsigned kDefaultBitrateIndex = 4;

  MP3Preview(ElementHost* host, float sampleRate, ChannelConfig config, Util::FolderPath lameFolder);
  ~MP3Preview() override;

  static unsigned BitrateForIndex(unsigned index);
  // The codec runs at 44100 Hz for rates above 48000 Hz and up to 24000 Hz.
  static bool NeedsResampling(float sampleRate);

  bool IsResampling() const { return resample_; }
  unsigned GetConfiguredBitrateIndex() const { return configuredIndex_; }
  const std::vector<unsigned>& GetLatencyList() const { return latencies_; }
  unsigned GetOutputPrefill() const { return outputPrefill_; }
  // The encoder in use (inspection).
  const Audio::Encode::MP3::EncoderLAME* GetActiveEncoder() const { return activeEncoder_.get(); }

 protected:
  unsigned ComputeLatency(ElementThreadID thread) override;
  unsigned ComputeMaxLatency() override;
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;
  unsigned GetExtraPoolMemorySize() override;

 private:
  friend class UpdateMP3EncoderBitRateCommand;
  friend class DeleteOldMP3EncodersPingPongCommand;
  typedef Audio::Encode::MP3::EncoderLAME Encoder;
  typedef Audio::Decode::MP3::DecoderLAME Decoder;

  std::unique_ptr<TsResampler::TsResamplerImpl> MakeDownConverter() const;
  std::unique_ptr<TsResampler::TsResamplerImpl> MakeUpConverter() const;
  // Input capacity, bit rate and decoder start of a pair for index i.
  static void ConfigurePair(Encoder& encoder, Decoder& decoder, unsigned index, unsigned capacityFrames,
                            unsigned channels);
  unsigned CapacityFrames() const;
  void Prime();
  void ResetOutputQueue();
  unsigned ComputeConfiguredLatency() const;
  void BuildLatencyList();
  void Reconfigure(unsigned index);
  void ApplyCodec();
  void OnBitrateUI(unsigned value);
  // Encodes and decodes m interleaved frames, appending to the output queue.
  void RoundTrip(float* interleaved, unsigned frames);

  std::unique_ptr<Encoder> activeEncoder_, pendingEncoder_, retiredEncoder_;
  std::unique_ptr<Decoder> activeDecoder_, pendingDecoder_, retiredDecoder_;
  unsigned fixedBlockLatency_ = 0;
  unsigned bitrateValue_ = kDefaultBitrateIndex;
  unsigned configuredIndex_ = kDefaultBitrateIndex;
  std::unique_ptr<TsResampler::TsResamplerImpl> down_, up_;
  bool resample_ = false;
  unsigned outputPrefill_ = 0;
  std::unique_ptr<DataTail> outputQueue_;
  std::vector<unsigned> latencies_;
  std::unique_ptr<CrossfadeSwitch> crossfade_;
  Util::FolderPath lameFolder_;
};

}  // namespace DSP
