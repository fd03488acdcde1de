#pragma once

#include <cstdint>

#include "dsp/blocks/ResamplerEngine.h"
#include "dsp/kernels/DataTail.h"

namespace Vodove {

// The engine's test signals: sines, pink and white noise and a loaded
// stereo sample at 44.1 kHz, at a level in dB.
class TestToneGenerator {
 public:
  enum Type : int {
    kSampleAlternating = 0,
    kSineMiddleC = 1,
    kSine440 = 2,
    kSine1000 = 3,
    kSine2000 = 4,
    kSineCustom = 5,
    kPinkNoise = 6,
    kWhiteNoise = 7,
    kSample = 8,
  };

  TestToneGenerator();
  // The caller keeps the samples alive.
  virtual void SetSample(unsigned leftLength, const int16_t* left, unsigned rightLength, const int16_t* right);
  virtual ~TestToneGenerator();

  void SetTone(int type, float levelDb, float customFrequency);
  void Reset();
  // Fills frames samples of every output; allocates only when it prepares a
  // loaded sample for a new rate.
  void Render(unsigned channels, unsigned frames, float* const* outputs, bool fadeIn, bool fadeOut,
              double sampleRate);
  float GetFrequency() const;

  static float GainFromLevel(float levelDb);

  int GetType() const { return type_; }
  float GetGain() const { return gain_; }
  int GetPreparedRate() const { return preparedRate_; }
  unsigned GetPreparedLength() const;

 private:
  void PrepareSample(double rate);

  int type_ = 0;
  float level_ = -12.0f;
  float customFrequency_ = 400.0f;
  unsigned leftLength_ = 0;
  unsigned rightLength_ = 0;
  const int16_t* left_ = nullptr;
  const int16_t* right_ = nullptr;
  bool firstBlock_ = true;
  float gain_;
  double phase_ = 0.0;
  uint32_t counter_ = 0;
  float b0_ = 0, b1_ = 0, b2_ = 0, b3_ = 0, b4_ = 0, b5_ = 0, b6_ = 0;
  float previousGain_ = 0.0f;
  float previousFrequency_ = 0.0f;
  DSP::DataTail prepared_;
  int preparedRate_ = 0;
  TsResampler::TsResamplerImpl resampler_;
  uint32_t random_ = 0x2545F491u;
};

}  // namespace Vodove
