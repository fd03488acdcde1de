#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "dsp/modules/LimiterMetering.h"
#include "dsp/modules/TavroChainElement.h"

namespace Controller {
struct FilterCurveDescription;
}

namespace DSP {

class AuxProcessingElementWrapper;
namespace Shared {
namespace ZAV {
class DefaultMeteringDelegate;
}  // namespace ZAV
}  // namespace Shared
namespace Meter {
class MinMax;
}

// The vintage compressor module: two feedback compressor engines as the
// main and aux paths of a stereo or mid/side wrapper, every path control
// twice ("Aux: " for the aux path), a three-way knee choice and one master
// release knob, with gain-reduction metering per path.
class TavroVintageCompressor : public TavroChainElement {
 public:
  enum Param : unsigned {
    kThreshold = 0,
    kRatio,
    kAttack,
    kSidechainHighpassFrequency,
    kSidechainHighShelfFrequency,
    kSidechainHighShelfGain,
    kSidechainBellFrequency,
    kSidechainBellGain,
    kSidechainBellQ,
    kMakeupGain,
    kSoloSidechain,
    kAutoGainCompensation,
    kKneeMode,
    kMasterRelease,
    kPathParamCount,
    kAuxOffset = kPathParamCount,
    kProcessingMode = 28,
    kSoloMain,
    kSoloAux,
    kBypassMain,
    kBypassAux,
    kLinkProcessingModeControls,
    kMidSideSelection,
    kCurrentlyVisibleMeter,
    kOwnParamCount
  };
  enum KneeMode : unsigned { kSharp = 0, kBalanced, kSmooth };

  TavroVintageCompressor(ElementHost* host, const String& name, float sampleRate, ChannelConfig config);
  ~TavroVintageCompressor() override;

  std::vector<std::vector<String>> GetLinkedParamGroups() const;
  AuxProcessingElementWrapper* GetWrapper() const;

  Shared::ZAV::LimiterTraceStream* GetGainReductionTraceStream(bool aux) const;
  Shared::ZAV::LimiterValueStream* GetLevelPeakHoldValueStream(bool aux) const;
  Shared::ZAV::LimiterValueStream* GetGainReductionValueStream(bool aux) const;
  Shared::ZAV::LimiterValueStream* GetGainReductionPeakHoldValueStream(bool aux) const;
  Meter::MinMax* GetMinMaxMeter(bool aux) const;

  // Band 0 the high-pass (frequency), 1 the bell (frequency, gain, Q), 2 the
  // high shelf (frequency, gain); the flag is false for another band.
  static std::pair<std::vector<double>, bool> GetSidechainBandCoefficients(unsigned bandType, float sampleRate,
                                                                           float frequency, float gain, float q);
  // The same band as a curve description (what the side-chain curve
  // controllers draw); an empty description for another band.
  Controller::FilterCurveDescription getSidechainFilterDescription(unsigned bandType, float sampleRate,
                                                                   float frequency, float gain, float q) const;

 protected:
  unsigned ComputeLatency(ElementThreadID thread) override;
  unsigned ComputeMaxLatency() override;
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;
  unsigned GetExtraPoolMemorySize() override;

 private:
  struct Impl;
  void registerAndBindMainAndAuxFloatParam(unsigned index, const String& name, value_range<float> range,
                                           float defaultValue, float* mainValue, float* auxValue,
                                           value_range<float> engineRange);
  void registerAndBindMainAndAuxBoolParam(unsigned index, const String& name, bool defaultValue, bool* mainValue,
                                          bool* auxValue);
  void ApplyThreshold(unsigned path);
  std::unique_ptr<Impl> impl_;
};

}  // namespace DSP
