#pragma once

#include <memory>
#include <vector>

#include "dsp/blocks/IIRFilter.h"
#include "dsp/element/ElementDispatcher.h"

namespace DSP {
namespace ChannelOps {

// Output-section utilities: low-frequency phase rotation, channel swap,
// polarity inversion and mono sum.
class ChannelOps : public ElementDispatcher {
 public:
  enum ParamIndex : unsigned { kRotationAmount = 0, kMono, kSwap, kInvertL, kInvertR, kRotatePhase };

  ChannelOps(ElementHost* host, ChannelConfig config, float sampleRate);
  ~ChannelOps() override;

  // Allpass section b0 b1 b2 a0 a1 a2 for an amount 0..100.
  static void AllpassSection(float amount, float sampleRate, double out[6]);

 protected:
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;

 private:
  void OnAmount(float amount);

  float amount_ = 0.0f;
  bool mono_ = false;
  bool swap_ = false;
  bool invertL_ = false;
  bool invertR_ = false;
  bool rotate_ = false;
  std::vector<std::shared_ptr<IIRFilter>> filters_;
  std::vector<float> scratch_;
};

}  // namespace ChannelOps
}  // namespace DSP
