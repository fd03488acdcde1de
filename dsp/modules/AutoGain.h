#pragma once

#include <memory>
#include <vector>

#include "dsp/element/ElementDispatcher.h"

namespace DSP {

// Matches a module's output level to its input level: both are slow (1 s)
// averages of the summed absolute sample values.
class AutoGain {
 public:
  static constexpr float kFloor = 1e-9f;
  static constexpr float kMinGain = 0.03f;
  static constexpr float kMaxGain = 10.0f;

  AutoGain(int channels, float sampleRate);
  virtual ~AutoGain() = default;

  void MeasureReference(int frames, float** channels) { Advance(reference_, frames, channels); }
  void MeasureOutput(int frames, float** channels) { Advance(output_, frames, channels); }
  // Both measurements, with the bits of the two one after the other.
  void MeasureBoth(int frames, float** reference, float** output);
  float GetGain() const;
  void Reset() { output_ = reference_ = 0.0f; }
  float GetOutputLevel() const { return output_; }
  float GetReferenceLevel() const { return reference_; }

 private:
  // The follower over a block: where the floor cannot act (the level
  // starts far enough above it), in closed form over runs of up to kRun
  // samples, as a weighted sum in double; else sample by sample.
  void Advance(float& level, int frames, float** channels) const;
  void AdvanceSamples(float& level, int frames, const float* const* channels) const;
  static constexpr int kRun = 1024;
  static constexpr int kMaxRunChannels = 16;

  int channels_;
  float sampleRate_;
  float alpha_;
  // (1 - alpha)^-i for i = 0..kRun; empty where the closed form is not used.
  std::vector<double> growth_;
  float output_ = 0.0f;
  float reference_ = 0.0f;
};

// The "AutoGain" element: fed the reference before the module runs, placed
// after the module, it measures and corrects the module's output.
class AutoGainElement : public ElementDispatcher {
 public:
  enum ParamIndex : unsigned { kBypass = 0 };

  AutoGainElement(ElementHost* host, ChannelConfig config, float sampleRate);
  ~AutoGainElement() override;

  void MeasureReference(int frames, float** channels);
  // Process with the reference of the same frames measured alongside the
  // output, in one pass when the block is not cut into pieces.
  void ProcessWithReference(unsigned frames, float** reference, float** channels);
  const AutoGain& GetAutoGain() const { return *gain_; }

 protected:
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;

 private:
  bool bypass_ = false;
  std::unique_ptr<AutoGain> gain_;
  float** pendingReference_ = nullptr;
  unsigned pendingFrames_ = 0;
};

}  // namespace DSP
