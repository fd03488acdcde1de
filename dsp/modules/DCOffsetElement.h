#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "dsp/kernels/RunningSmoothers.h"
#include "dsp/element/ElementDispatcher.h"

namespace DSP {
namespace DCOffset {

// Removes DC with a 0.225 s one-pole high-pass and meters the DC level of
// its output (1.5 s), with per-channel extremes.
class DCOffset : public ElementDispatcher {
 public:
  enum ParamIndex : unsigned { kEnable = 0, kMeterEnable = 1 };
  static constexpr float kFilterTime = 0.225f;
  static constexpr float kMeterTime = 1.5f;

  DCOffset(ElementHost* host, ChannelConfig config, float sampleRate);
  ~DCOffset() override;

  // UI thread.
  void GetDCValues(unsigned channel, float& current, float& minimum, float& maximum) const;
  void ResetDCMinMax(unsigned channel);
  void SetMeterWatched() { meterWatched_ = true; }
  bool IsMeterWatched() const { return meterWatched_; }

 protected:
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;

 private:
  void OnEnable(bool);
  void OnMeterEnable(bool);

  std::atomic<bool> meterWatched_{false};
  bool enable_ = false;
  bool meterEnable_ = true;
  RunningExps<double> filters_;
  RunningExps<double> meters_;
  std::vector<std::atomic<float>> current_;
  std::vector<std::atomic<float>> minimum_;
  std::vector<std::atomic<float>> maximum_;
  std::vector<float> savedMin_;
  std::vector<float> savedMax_;
  uint8_t phase_ = 0;
};

}  // namespace DCOffset
}  // namespace DSP
