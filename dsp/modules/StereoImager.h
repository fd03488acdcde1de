/*
 * Holds the raw parameters of the width module next to the per-band values derived from them. The
 * private update methods carry a change from the first group to the second, and the processing
 * overrides work from the result. Delay lines and averages keep audio history between blocks,
 * which ResetDSP clears.
 */
#pragma once

#include <memory>
#include <vector>

#include "dsp/kernels/RunningSmoothers.h"
#include "dsp/element/CrossfadeDelayLine.h"
#include "dsp/element/ElementDispatcher.h"

namespace DSP {
namespace Imager {

// Four-band stereo width, band delays, antiphase prevention and stereoizer.
// Each band is one bus; the multiband wrapper calls one bus per band.
class Imager : public ElementDispatcher, public MultibandParamMapper {
 public:
  // Band parameters start at kFirstBandParam, two per band, so a new module parameter has to go in
  // before it.
  enum ParamIndex : unsigned {
    kModuleAmount = 0,
    kStereoizerDelay,
    kSoloMute,
    kPreventAntiphase,
    kEnableStereoizer,
    kAmountConfiguration,
    kMeterView,
    kBypass,
    kFirstBandParam
  };
  static constexpr unsigned kMaxBands = 4;

  Imager(ElementHost* host, ChannelConfig config, bool defaultBypass, unsigned bandCount, float sampleRate);
  ~Imager() override;

  bool IsActive(ElementThreadID thread) const noexcept override;
  unsigned WidthParam(unsigned band) const { return GetBandParamIndex(band, kFirstBandParam); }
  unsigned DelayParam(unsigned band) const { return GetBandParamIndex(band, kFirstBandParam + 1); }
  float GetWidthFactor(unsigned band) const { return bands_[band].factor; }
  int GetDelaySamples(unsigned band) const { return bands_[band].delaySamples; }

 protected:
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;
  void ProcessBusBlock(unsigned bus, unsigned frames, float** channels) override;

 private:
  struct Band {
    float width = 0.0f;
    float delay = 0.0f;
    // Gain of the side signal: 0 gives mono, 1 leaves the band as it is, 2 doubles the side.
    float factor = 1.0f;
    // Size of the delay without its sign; the sign of delay tells which channel gets it.
    int delaySamples = 0;
  };
  void UpdateWidth(unsigned band);
  void UpdateDelay(unsigned band);
  void UpdateAll();
  void UpdateStereoizerDelay();
  void ClearAverages();
  void NotifyAndReset();

  bool bypass_ = false;
  bool soloMute_ = false;
  bool preventAntiphase_ = false;
  bool enableStereoizer_ = false;
  float moduleAmount_ = 100.0f;
  float stereoizerDelay_ = 7.0f;
  unsigned amountConfiguration_ = 0;
  unsigned meterView_ = 0;
  unsigned currentBand_ = 0;
  // Must stay declared before bands_, which the constructor sizes from it.
  unsigned bandCount_;
  std::vector<Band> bands_;
  std::vector<std::shared_ptr<CrossfadeDelayLine>> delayLines_;
  RunningExps<double> averageLL_, averageRR_, averageLR_;
  std::vector<std::shared_ptr<CrossfadeDelayLine>> stereoizerLines_;
};

}  // namespace Imager
}  // namespace DSP
