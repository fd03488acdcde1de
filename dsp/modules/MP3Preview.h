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
#include "dsp/modules/CodecHandoff.h"

namespace DSP {

class UpdateMP3EncoderBitRateCommand;

// Runs every block through an MP3 encode and decode at the chosen bit rate
// and reports the exact latency of that round trip. The codec library
// allocates inside its calls, so the round trip runs on a worker thread of
// the element; the processing side only hands blocks over (offline it runs
// the round trip itself, with the same latency). New encoder pairs are built
// on the UI thread and swapped in behind a crossfade.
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
  // Latency per bit rate index, the hand-off included.
  const std::vector<unsigned>& GetLatencyList() const { return latencies_; }
  // The fixed part of the latency that the hand-off to the worker adds.
  unsigned GetHandoffLatency() const { return handoff_->GetLatency(); }
  uint64_t GetUnderruns() const { return handoff_->GetUnderruns(); }
  uint64_t GetWorkerWakeUps() const { return handoff_->GetWakeUps(); }
  // Set-up side: waits until the worker has served every block sent so far.
  bool WaitForWorker(double seconds = 10.0) const { return handoff_->WaitIdle(seconds); }
  // Worker state, for inspection while the worker is idle.
  unsigned GetOutputPrefill() const { return outputPrefill_; }
  const Audio::Encode::MP3::EncoderLAME* GetActiveEncoder() const { return activeEncoder_.get(); }

 protected:
  unsigned ComputeLatency(ElementThreadID thread) override;
  unsigned ComputeMaxLatency() override;
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;

 private:
  friend class UpdateMP3EncoderBitRateCommand;
  typedef Audio::Encode::MP3::EncoderLAME Encoder;
  typedef Audio::Decode::MP3::DecoderLAME Decoder;
  struct CodecPair;
  static constexpr uint32_t kApply = 1;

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

  // ---- Worker side ----
  void ServeControl(uint32_t flags, uint32_t arg, void* payload);
  // One block of kBlockFrames through the round trip; null input is silence,
  // null output discards.
  void ServeBlock(float* const* in, float* const* out);
  void RestartCodec();
  // Encodes and decodes m interleaved frames, appending to the output queue.
  void RoundTrip(float* interleaved, unsigned frames);

  std::unique_ptr<Encoder> activeEncoder_;
  std::unique_ptr<Decoder> activeDecoder_;
  std::unique_ptr<CodecPair> pending_;
  unsigned fixedBlockLatency_ = 0;
  unsigned bitrateValue_ = kDefaultBitrateIndex;
  unsigned configuredIndex_ = kDefaultBitrateIndex;
  unsigned workerIndex_ = kDefaultBitrateIndex;
  unsigned handoffLatency_ = 0;
  std::unique_ptr<TsResampler::TsResamplerImpl> down_, up_;
  bool resample_ = false;
  unsigned outputPrefill_ = 0;
  std::unique_ptr<DataTail> outputQueue_;
  std::vector<unsigned> latencies_;
  std::unique_ptr<CrossfadeSwitch> crossfade_;
  Util::FolderPath lameFolder_;

  // Worker scratch, sized at set-up.
  std::vector<float> codecInData_, interleaved_, decodedData_, targetData_, silenceData_, discardData_, primeData_;
  std::vector<float*> codecIn_, decoded_, target_, silence_, discard_;
  std::vector<uint8_t> bytes_;

  std::unique_ptr<CodecHandoff> handoff_;
};

}  // namespace DSP
