/*
 * Defines the calculator interface, the extractor that schedules calculators, and four concrete
 * features. A calculator names its requirements by type and factory, receives their results as
 * views in that same order, and writes into a buffer owned by the extractor. Sizes depend on
 * Configure, so it has to come before Calculate.
 */
#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <typeindex>
#include <vector>

#include "dsp/kernels/RealFFT.h"

namespace DSP {
namespace FeatureExtraction {

// A (pointer, length) view of values.
template <typename T>
struct FeatureView {
  // Borrowed memory: the view neither frees it nor keeps it alive.
  T* data = nullptr;
  size_t size = 0;
  FeatureView() = default;
  FeatureView(T* d, size_t n) : data(d), size(n) {}
};
typedef FeatureView<const float> FeatureInput;
typedef FeatureView<float> FeatureOutput;

class FeatureCalculator;
// Must return a newly allocated object, because the extractor takes ownership of it.
typedef std::function<FeatureCalculator*()> FeatureFactory;

struct RequiredFeature {
  // Must be the dynamic type of what the factory makes: lookups use this field, while registration
  // uses the typeid of the object.
  std::type_index type;
  FeatureFactory factory;
};

// One per-frame descriptor; channel c's values follow channel c - 1's.
class FeatureCalculator {
 public:
  virtual ~FeatureCalculator() = default;
  // Total number of values over all channels, used to size the output buffer; the calculators
  // below return 0 until configured.
  virtual unsigned GetFeatureSize() = 0;
  virtual void Configure(int channels, unsigned frameSize, unsigned hopSize, float sampleRate) = 0;
  // input holds one pointer per processed channel; inputs follows the order of
  // GetRequiredFeatures.
  virtual void Calculate(const float* const* input, const std::vector<FeatureInput>& inputs,
                         FeatureOutput output) = 0;
  // The default suits calculators that work from samples alone.
  virtual std::list<RequiredFeature> GetRequiredFeatures() { return {}; }
};

// One node of the dependency graph. The views in inputs point into the output vectors of other
// entries in order_, so resizing one of those means linking the inputs again.
struct CalculatorEntry {
  FeatureCalculator* calculator = nullptr;
  std::vector<FeatureCalculator*> required;
  std::vector<FeatureInput> inputs;
  std::vector<float> output;
  bool isOutput = false;
};

// Evaluates registered calculators, and what they require, in dependency order.
class FeatureExtractor {
 public:
  FeatureExtractor();
  ~FeatureExtractor();
  // The calculator stays owned by the caller. A dependency cycle throws
  // boost::not_a_dag and leaves the evaluation order as it was.
  void RegisterFeature(FeatureCalculator* calculator);
  void Configure(int channels, unsigned frameSize, unsigned hopSize, int channelMode, float sampleRate);
  unsigned GetFeatureSize() const;
  void CalculateFeatures(const float* const* channels, FeatureOutput output);
  // Calculators in evaluation order.
  std::vector<FeatureCalculator*> GetEvaluationOrder() const;

 private:
  void Register(FeatureCalculator* calculator, bool isOutput);
  void RebuildBuffers();

  // numChannels_ counts the caller's channels and processedChannels_ those the calculators see,
  // which is 1 in channel mode 1.
  int numChannels_ = 0, processedChannels_ = 0, channelMode_ = 0;
  float sampleRate_ = 0;
  unsigned frameSize_ = 0, hopSize_ = 0;
  // Holds just the calculators made through factories; those passed to RegisterFeature are not
  // kept here.
  std::list<std::shared_ptr<FeatureCalculator>> owned_;
  std::map<std::type_index, CalculatorEntry> registry_;
  // Copies of the registry entries, dependencies first; their buffers are the ones used for
  // processing.
  std::vector<CalculatorEntry> order_;
  std::vector<float> mix_;
  // Types whose registration is still on the call stack, used to detect cycles.
  std::set<std::type_index> inProgress_;
};

// Windowed power per bin, frameSize / 2 + 1 values per channel.
class PowerSpectrum : public FeatureCalculator {
 public:
  unsigned GetFeatureSize() override { return bins_ * unsigned(channels_); }
  void Configure(int channels, unsigned frameSize, unsigned hopSize, float sampleRate) override;
  void Calculate(const float* const* input, const std::vector<FeatureInput>& inputs, FeatureOutput output) override;
  static FeatureCalculator* Create() { return new PowerSpectrum; }

 private:
  int channels_ = 0;
  unsigned frameSize_ = 0, bins_ = 0;
  RealFFT fft_;
  std::vector<float> window_;
};

class MagnitudeSpectrum : public FeatureCalculator {
 public:
  // Equals the size of PowerSpectrum, since the values are converted one for one.
  unsigned GetFeatureSize() override { return (frameSize_ / 2 + 1) * unsigned(channels_); }
  void Configure(int channels, unsigned frameSize, unsigned, float) override {
    channels_ = channels;
    frameSize_ = frameSize;
  }
  void Calculate(const float* const* input, const std::vector<FeatureInput>& inputs, FeatureOutput output) override;
  std::list<RequiredFeature> GetRequiredFeatures() override;
  static FeatureCalculator* Create() { return new MagnitudeSpectrum; }

 private:
  int channels_ = 0;
  unsigned frameSize_ = 0;
};

// Pitch-class histogram of the spectral peaks from 100 Hz to 5 kHz.
class ChromaHistogram : public FeatureCalculator {
 public:
  // Values of binsPerSemitone below 1 are raised to 1. The reference frequency is the pitch of bin
  // 0, so by default the histogram starts at A.
  ChromaHistogram(unsigned binsPerSemitone = 1, float referenceFrequency = 440.0f);
  unsigned GetFeatureSize() override { return 12 * b_ * unsigned(channels_); }
  void Configure(int channels, unsigned frameSize, unsigned hopSize, float sampleRate) override;
  void Calculate(const float* const* input, const std::vector<FeatureInput>& inputs, FeatureOutput output) override;
  std::list<RequiredFeature> GetRequiredFeatures() override;
  unsigned GetLowBin() const { return lowBin_; }
  unsigned GetHighBin() const { return highBin_; }
  float GetBinWidth() const { return binWidth_; }

 private:
  unsigned b_;
  float reference_;
  int channels_ = 0;
  unsigned numBins_ = 0;
  float binWidth_ = 0;
  // Inclusive search limits for peaks, clamped to frameSize / 2 in Configure.
  unsigned lowBin_ = 0, highBin_ = 0;
  std::vector<float> reciprocal_;
  // Full width in semitones of the bump that a peak spreads over nearby bins.
  float kernelWidth_ = 1.3333334f;
  std::vector<float> peakFrequencies_, peakMagnitudes_;
};

// One level in decibels per channel, taken from the raw samples without a window.
class RMS : public FeatureCalculator {
 public:
  unsigned GetFeatureSize() override { return unsigned(channels_); }
  void Configure(int channels, unsigned frameSize, unsigned, float sampleRate) override {
    channels_ = channels;
    frameSize_ = frameSize;
    sampleRate_ = sampleRate;
  }
  void Calculate(const float* const* input, const std::vector<FeatureInput>& inputs, FeatureOutput output) override;

 private:
  int channels_ = 0;
  unsigned frameSize_ = 0;
  float sampleRate_ = 0;
};

}  // namespace FeatureExtraction
}  // namespace DSP
