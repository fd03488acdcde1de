#pragma once

#include <cstdint>
#include <memory>

#include "TsBase/Util/CheckedValue.h"

struct AVCodecContext;

namespace AACEncoder {

// Where the access units of the last encode or flush call lie in its output
// buffer. The encoder has one layer.
struct AccessUnitInfo {
  static constexpr unsigned kMaxUnits = 4;
  struct Unit {
    uint32_t offset = 0;
    uint32_t size = 0;
    // Where the unit's frames start in the decoded stream, in frames from the
    // first input frame (negative for the encoder's priming), and how many
    // frames it decodes to (the last unit: only those of the input).
    int64_t start = 0;
    int64_t frames = 0;
  };
  unsigned layerCount = 1;
  unsigned unitCount = 0;
  Unit units[kMaxUnits];
};

// An AAC-LC encoder: interleaved floats at full scale in, raw access units
// out. The codec's own encoder stands behind it.
class EncoderMP4AAC {
 public:
  struct EncodeResult {
    checked_value<int> samplesWanted;  // input samples the next call takes
    checked_value<int> bytesWritten;
  };
  struct SampleRateRange {
    float lowest = 1.0f;
    float highest = 0.0f;
    bool valid = false;
    bool Contains(float rate) const { return valid && rate >= lowest && rate <= highest; }
  };

  EncoderMP4AAC();
  ~EncoderMP4AAC();
  EncoderMP4AAC(const EncoderMP4AAC&) = delete;
  EncoderMP4AAC& operator=(const EncoderMP4AAC&) = delete;

  // 1 mono, 2 stereo; any other value counts as 2.
  void SetChannelMode(int mode);
  void SetBitRate(int bitsPerSecond);
  void SetSampleRate(float hz);
  int GetChannelMode() const;
  checked_value<int> GetBitRate() const;

  // Opens the encoder; the input samples (all channels) one call takes.
  checked_value<int> ConfigureAndOpen();
  bool IsOpen() const;
  // The rates the encoder serves at this bit rate and channel mode.
  static SampleRateRange GetSampleRateRange(int bitsPerSecond, int mode);

  // The codec's fixed framing, known without opening an encoder: frames
  // per access unit, the delay of its padding, and the largest output of a
  // call for a channel mode.
  static constexpr int kFrameLength = 1024;
  static constexpr int kEncoderDelay = 1024;
  static int MaxOutputBytesFor(int mode);
  // Whether the codec takes this rate as it is (asked without opening one).
  static bool SupportsSampleRate(float hz);
  // Encoders opened in this process so far.
  static unsigned GetOpenCount();
  checked_value<int> GetMaxOutputBytes();
  // Frames of silence ahead of the first input frame in the decoded stream.
  checked_value<int> GetEncoderDelay() const;
  // Frames per access unit.
  checked_value<int> GetFrameLength() const;
  // Takes up to the wanted number of samples (more are taken frame by frame
  // while the output has room) and writes the finished access units.
  EncodeResult Encode(unsigned samples, const float* input, unsigned capacity, uint8_t* output);
  // Hands out one pending access unit per call; 0 bytes when none is left,
  // after which the encoder starts afresh.
  checked_value<int> Flush(unsigned capacity, uint8_t* output);
  void Close();
  const AVCodecContext* GetHandle() const;
  const AccessUnitInfo* GetAccessUnitInfo() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace AACEncoder
