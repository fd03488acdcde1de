#pragma once

#include <memory>
#include <vector>

#include "TsAudio/Audio/Decode/AAC/DecoderMP4AAC.h"
#include "TsAudio/Audio/Encode/AAC/EncoderMP4AAC.h"
#include "dsp/modules/CodecRoundTrip.h"

namespace DSP {

// The round trip through an AAC encode and decode, with the latency of that
// round trip. The latencies come from the codec's fixed framing, so no
// encoder is opened until audio goes through the round trip: the worker (or
// the offline run) opens and primes the pair in use before its first block.
class AACPreview : public CodecRoundTrip {
 public:
  static constexpr unsigned kBlockFrames = 1024;
  static constexpr unsigned kCodecRate = 48000;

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

  // The settings a pair would report, without opening one, and those an
  // opened and primed pair reports; the two agree (the tests hold them
  // against each other).
  static Settings NominalSettings(int bitRate, float rate, unsigned channels);
  static Settings MeasuredSettings(int bitRate, float rate, unsigned channels);
  // Opened pairs whose framing differed from the nominal one, so that the
  // reported latency was not the real one (in this process).
  static unsigned GetFramingMismatches();

  // Worker state, for inspection while the worker is idle.
  const Settings& GetSettings() const { return settings_; }
  const AACEncoder::EncoderMP4AAC* GetActiveEncoder() const { return activeEncoder_.get(); }

 protected:
  void Reconfigure(unsigned index) override;
  unsigned ComputeConfiguredLatency() const override;
  std::unique_ptr<CodecPair> MakePair(unsigned index) override;
  void ServeBlock(float* const* in, float* const* out) override;
  void RestartCodec() override;
  void SwapIn(CodecPair& pair) override;
  void RestartOutput() override { ResetOutputQueue(); }

 private:
  typedef AACEncoder::EncoderMP4AAC Encoder;
  typedef AACDecoder::DecoderMP4AAC Decoder;
  struct AACPair;

  // Sets the rate, opens, begins decoding and primes; the resulting settings.
  static Settings Configure(Encoder& encoder, Decoder& decoder, int bitRate, float rate, unsigned channels);
  static void Prime(Encoder& encoder, Decoder& decoder, Settings& settings);
  // Priming in the caller's buffers: silence for one call, bytes for its units.
  static void Prime(Encoder& encoder, Decoder& decoder, Settings& settings, float* silence, unsigned floats,
                    uint8_t* bytes, unsigned byteCount);
  void ResetOutputQueue();
  bool CodecUsable() const;
  // Worker side: opens and primes the pair in use when it is not yet; true
  // when the codec can serve.
  bool EnsureOpen();

  std::unique_ptr<Encoder> activeEncoder_;
  std::unique_ptr<Decoder> activeDecoder_;
  Settings settings_;
  // The bit rate the pair in use is for, and whether it has been opened (or
  // tried) since it was configured.
  int activeBitRate_ = 0;
  bool activeOpened_ = false;

  // Worker scratch, sized at set-up; the output queue is one channel of
  // interleaved samples.
  std::vector<float> decoded_;
  std::vector<uint8_t> primeBytes_;
};

}  // namespace DSP
