#pragma once

#include <vector>

namespace DSP {
namespace Shared {
namespace ZAV {

// Look-ahead brickwall limiter: the signal is delayed by the look-ahead, the
// gain drops in time for every peak above the level and recovers with a
// release set by the character; the output is finally clipped to the level.
// Init allocates; Process does not.
class ZAVLimiter {
 public:
  ZAVLimiter(int simpleMode, bool reducedOversampling);
  virtual ~ZAVLimiter();

  void Init(unsigned channels, unsigned maxBlockSize, float sampleRate);
  void SetIntersamplePrevention(bool on);
  // A change rebuilds the delays.
  void SetModeOption(bool on);
  // 0 gain at -400 dB or below.
  void SetLevelDb(float db);
  void SetCharacter(float character);
  void Reset();
  // in and out may be the same arrays; frames <= the maximum block.
  void Process(float** in, unsigned frames, float** out);

  float GetLevelDb() const { return levelDb; }
  float GetLevelGain() const { return levelGain; }
  float GetCharacter() const { return character; }
  // lookaheadDelay + secondDelay when the second stage is on.
  unsigned GetLatency() const { return lookaheadDelay + (secondStageOn ? secondDelay : 0); }

  // Latency read-outs: the look-ahead delay (always counted) and the delay of
  // the second stage (counted while secondStageOn).
  unsigned lookaheadDelay = 0;
  unsigned secondDelay = 0;
  bool secondStageOn = false;

 private:
  void Reconfigure();

  bool simple = false;
  bool reduced = false;
  bool intersamplePrevention = false;
  bool modeOption = false;
  float levelDb = 0.0f;
  float levelGain = 1.0f;
  float character = 0.5f;

  unsigned numChannels = 0;
  unsigned maxBlock = 0;
  float sampleRate = 44100.0f;
  float releaseCoefficient = 1.0f;
  float gain = 1.0f;

  unsigned ringLength = 1;  // lookaheadDelay + 1
  unsigned ringPos = 0;
  std::vector<std::vector<float>> delay;  // per channel, ringLength frames
  std::vector<float> required;            // required gain of the last ringLength frames
};

}  // namespace ZAV
}  // namespace Shared
}  // namespace DSP
