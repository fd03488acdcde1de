#pragma once

#include <memory>

#include "dsp/modules/LimiterMetering.h"
#include "dsp/modules/TavroChainElement.h"

namespace DSP {

namespace Shared {
namespace TubeLimiter {
class TubeLimiter;
}
namespace ZAV {
class DefaultMeteringDelegate;
}  // namespace ZAV
}  // namespace Shared
namespace DCOffset {
class DCOffset;
}
namespace Meter {
class MinMax;
}

// The vintage limiter module: DC removal, the tube limiter engine with its
// post limiter, one "Character" knob read by the "Vintage Mode", and
// crossfaded switches of "True Peak" and "Vintage Mode".
class TavroTubeLimiter : public TavroChainElement {
 public:
  enum Param : unsigned {
    kThreshold = 0,
    kMargin,
    kCharacter,
    kTruePeak,
    kVintageMode,
    kCurrentlyVisibleMeter,
    kDCOffsetEnable,
    kOwnParamCount
  };
  enum VintageMode : unsigned { kAnalog = 0, kTube, kModern };

  // The engine settings a mode and character (0 to 10) give.
  struct Mapping {
    float attackMs, postLimiterCharacter, releaseMs, wet, dry;
  };
  static Mapping MapCharacter(unsigned mode, float character);

  TavroTubeLimiter(ElementHost* host, const String& name, float sampleRate, ChannelConfig config);
  ~TavroTubeLimiter() override;

  Shared::TubeLimiter::TubeLimiter* GetEngine() const;
  DCOffset::DCOffset* GetDCOffset() const;
  Meter::MinMax* GetMinMaxMeter() const;
  Shared::ZAV::LimiterTraceStream* GetGainReductionTraceStream() const;
  Shared::ZAV::LimiterValueStream* GetLevelValueStream() const;
  Shared::ZAV::LimiterValueStream* GetLevelPeakHoldValueStream() const;
  Shared::ZAV::LimiterValueStream* GetGainReductionValueStream() const;
  Shared::ZAV::LimiterValueStream* GetGainReductionPeakHoldValueStream() const;
  unsigned GetAppliedVintageMode() const;
  bool GetAppliedTruePeak() const;

 protected:
  unsigned ComputeLatency(ElementThreadID thread) override;
  unsigned ComputeMaxLatency() override;
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;

 private:
  struct Impl;
  void ApplyCharacter();
  std::unique_ptr<Impl> impl_;
};

}  // namespace DSP
