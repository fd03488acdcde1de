#pragma once

#include <memory>

#include "dsp/blocks/CrossfadeBypass.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/modules/MaximizerProcessor.h"

namespace DSP {
namespace Maximizer {

// The maximizer module as the chain and the host see it: a reduced
// parameter set over the inner maximizer, the "ZAV IV" mode (spectral
// shaping on one of the limiter modes, chosen by a style) and click-free
// crossfades around mode and option changes. A mode or style chosen sets
// "Release" to 100 ms; one a stored state puts back leaves it as stored.
class Maximizer : public ElementDispatcher {
 public:
  enum Param : unsigned {
    kModuleAmount = 0,
    kThreshold,
    kMargin,
    kRatio,
    kAttack,
    kRelease,
    kCharacter,
    kStereoLink,
    kTransientShaping,
    kBypass,
    kSoloMute,
    kEnableStereoLinking,
    kEnableTransientShaping,
    kPreventIntersampleClipping,
    kMode,
    kSpectralShapingStyle,
    kThresholdMeterMode,
    kGainReductionDrawMode,
    kModuleAmountConfig,
    kMeterView,
    kMaxCharacter,
    kParamCount
  };
  enum Mode : unsigned { kSoft = 0, kHard, kZAV, kZAV2, kZAV3, kZAV4 };
  enum Style : unsigned { kClassic = 0, kModern, kTransient };

  Maximizer(ElementHost* host, float sampleRate, ChannelConfig config);
  ~Maximizer() override;

  bool IsActive(ElementThreadID thread) const noexcept override;
  bool IsProcessingActive() const { return IsActive(kDSPThread); }

  Shared::ZAV::LimiterTraceStream* GetGainReductionTrace() const;
  Shared::ZAV::LimiterValueStream* GetLevelPeakHoldValue() const;
  Shared::ZAV::LimiterValueStream* GetGainReductionValue() const;
  Shared::ZAV::LimiterValueStream* GetGainReductionPeakHoldValue() const;

  Shared::ZAV::Maximizer& GetInner() const;
  unsigned GetAppliedMode() const;
  unsigned GetAppliedStyle() const;

 protected:
  unsigned ComputeLatency(ElementThreadID thread) override;
  unsigned ComputeMaxLatency() override;
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;

 private:
  struct Impl;
  void resetReleaseForNewChoice();
  void takeOverPending();
  void applyMode();
  void applyStyle();
  std::unique_ptr<Impl> impl_;
};

}  // namespace Maximizer
}  // namespace DSP
