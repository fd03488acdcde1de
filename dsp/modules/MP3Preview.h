#pragma once

#include <memory>
#include <vector>

#include "TsAudio/Audio/Decode/MP3/DecoderLAME.h"
#include "TsAudio/Audio/Encode/MP3/EncoderLAME.h"
#include "TsBase/Util/Path.h"
#include "dsp/modules/CodecRoundTrip.h"

namespace DSP {

// The round trip through an MP3 encode and decode, with the exact latency of
// that round trip.
class MP3Preview : public CodecRoundTrip {
 public:
  static constexpr unsigned kBlockFrames = 1152;
  static constexpr unsigned kCodecRate = 44100;

  MP3Preview(ElementHost* host, float sampleRate, ChannelConfig config, Util::FolderPath lameFolder);
  ~MP3Preview() override;

  static unsigned BitrateForIndex(unsigned index);
  // The codec runs at 44100 Hz for rates above 48000 Hz and up to 24000 Hz.
  static bool NeedsResampling(float sampleRate);

  bool IsResampling() const { return resample_; }
  // Worker state, for inspection while the worker is idle.
  const Audio::Encode::MP3::EncoderLAME* GetActiveEncoder() const { return activeEncoder_.get(); }

 protected:
  void Reconfigure(unsigned index) override;
  unsigned ComputeConfiguredLatency() const override;
  std::unique_ptr<CodecPair> MakePair(unsigned index) override;
  void ServeBlock(float* const* in, float* const* out) override;
  void RestartCodec() override;
  void SwapIn(CodecPair& pair) override;
  void RestartOutput() override;

 private:
  typedef Audio::Encode::MP3::EncoderLAME Encoder;
  typedef Audio::Decode::MP3::DecoderLAME Decoder;
  struct MP3Pair;

  // Input capacity, bit rate and decoder start of a pair for index i.
  static void ConfigurePair(Encoder& encoder, Decoder& decoder, unsigned index, unsigned capacityFrames,
                            unsigned channels);
  unsigned CapacityFrames() const;
  void Prime();
  void ResetOutputQueue();

  // ---- Worker side ----
  // Encodes and decodes m interleaved frames, appending to the output queue.
  void RoundTrip(float* interleaved, unsigned frames);

  std::unique_ptr<Encoder> activeEncoder_;
  std::unique_ptr<Decoder> activeDecoder_;
  bool resample_ = false;
  Util::FolderPath lameFolder_;

  // Worker scratch, sized at set-up.
  std::vector<float> decodedData_;
  std::vector<float*> decoded_;
};

}  // namespace DSP
