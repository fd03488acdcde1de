#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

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
  // UI side: copies the samples, prepares them for the rate last rendered and
  // hands them to the next Render, which takes them without the heap. Sources
  // replaced on the rendering side are freed here, in the destructor, by
  // CollectReplaced or by Service.
  virtual void SetSample(unsigned leftLength, const int16_t* left, unsigned rightLength, const int16_t* right);
  virtual ~TestToneGenerator();

  // May be called while another thread renders.
  void SetTone(int type, float levelDb, float customFrequency);
  // UI side: frees the sources the rendering side has replaced.
  void CollectReplaced();
  // UI side, from time to time: when Render runs at a rate the loaded sample
  // is not prepared for, prepares it for that rate and hands it over; until
  // then the sample types render silence. Frees replaced sources.
  void Service();
  void Reset();
  // Fills frames samples of every output. Never allocates: a loaded sample
  // is prepared for a new rate by Service, on the UI side.
  void Render(unsigned channels, unsigned frames, float* const* outputs, bool fadeIn, bool fadeOut,
              double sampleRate);
  float GetFrequency() const;

  static float GainFromLevel(float levelDb);

  int GetType() const { return type_.load(std::memory_order_relaxed); }
  float GetGain() const { return gain_.load(std::memory_order_relaxed); }
  // Rendering side.
  int GetPreparedRate() const;
  unsigned GetPreparedLength() const;

 private:
  struct Source {
    std::vector<int16_t> left, right;
    DSP::DataTail prepared;
    int preparedRate = 0;
    bool hasSample = false;
    Source* next = nullptr;  // in the replaced list
  };
  static void Prepare(Source& source, double rate);
  void TakePending();

  std::atomic<int> type_{0};
  std::atomic<float> level_{-12.0f};
  std::atomic<float> customFrequency_{400.0f};
  // pending_: handed over by SetSample, taken by Render. current_: owned by
  // the rendering side. replaced_: sources Render let go, freed on the UI side.
  std::atomic<Source*> pending_{nullptr};
  Source* current_ = nullptr;
  std::atomic<Source*> replaced_{nullptr};
  std::atomic<int> lastRate_{0};
  // UI side: the loaded samples and the rate of the last source handed over.
  std::vector<int16_t> uiLeft_, uiRight_;
  bool uiHasSample_ = false;
  int uiPreparedRate_ = 0;
  bool firstBlock_ = true;
  std::atomic<float> gain_;
  double phase_ = 0.0;
  uint32_t counter_ = 0;
  float b0_ = 0, b1_ = 0, b2_ = 0, b3_ = 0, b4_ = 0, b5_ = 0, b6_ = 0;
  float previousGain_ = 0.0f;
  float previousFrequency_ = 0.0f;
  uint32_t random_ = 0x2545F491u;
};

}  // namespace Vodove
