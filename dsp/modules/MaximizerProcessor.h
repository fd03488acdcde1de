#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/blocks/SpectralShaper.h"
#include "dsp/blocks/ZAVLimiter.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/kernels/RunningSmoothers.h"
#include "dsp/modules/LimiterMetering.h"

namespace DSP {
namespace Shared {
namespace ZAV {

// Loudness maximizer: raises the signal by the distance between threshold
// and margin and keeps output peaks at the margin, with two simple
// look-ahead stages ("Soft", "Hard") and the look-ahead limiter ("ZAV"
// modes), an optional true-peak safety limiter and a metering delegate.
class Maximizer : public ElementDispatcher, public Meter::MeterDelegateTables {
 public:
  MeterResultDelegateMap GetMeterResultDelegates() const override { return GetMeterDelegates(); }
  struct Config {
    float levelPeakHoldMs = 700.0f;
    float gainReductionPeakHoldMs = 300.0f;
    float levelPeakReleaseMs = 300.0f;
    float maxCharacter = 10.0f;
    bool reducedOversampling = false;
    bool fixedMaxCharacter = true;
    std::shared_ptr<MaximizerMeteringDelegate> meteringDelegate;
  };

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
    kCubicInterpolation,
    kMode,
    kThresholdMeterMode,
    kGainReductionDrawMode,
    kModuleAmountConfig,
    kMeterView,
    kMaxCharacter,
    kLowLatency,
    kEnableSpectralShaping,
    kSpectralShapingAmount,
    kSpectralShapingSmoothing,
    kParamCount
  };
  enum Mode : unsigned { kSoft = 0, kHard, kZAV, kZAV2, kZAV3 };

  Maximizer(ElementHost* host, float sampleRate, ChannelConfig config);
  Maximizer(ElementHost* host, float sampleRate, ChannelConfig config, const Config& settings);
  ~Maximizer() override;

  bool IsActive(ElementThreadID thread) const noexcept override;
  bool IsProcessingActive() const { return IsActive(kDSPThread); }

  LimiterTraceStream* GetGainReductionTrace() const { return delegate_->GetGainReductionTraceStream(); }
  LimiterValueStream* GetLevelPeakHoldValue() const { return delegate_->GetLevelPeakHoldValueStream(); }
  LimiterValueStream* GetGainReductionValue() const { return delegate_->GetGainReductionValueStream(); }
  LimiterValueStream* GetGainReductionPeakHoldValue() const {
    return delegate_->GetGainReductionPeakHoldValueStream();
  }
  const ZAVLimiter& GetMainLimiter() const { return *main_; }
  const ZAVLimiter& GetSafetyLimiter() const { return *safety_; }
  const SpectralShaper& GetSpectralShaper() const { return *shaper_; }
  float GetMakeupGain() const { return makeup_; }
  // Output samples that the final clamp at the margin or a limiter's
  // ceiling clip changed since construction.
  uint64_t GetClampCount() const { return clampCount_ + main_->clipCount() + safety_->clipCount(); }
  float GetThresholdGain() const { return thresholdGain_; }

 protected:
  unsigned ComputeLatency(ElementThreadID thread) override;
  unsigned ComputeMaxLatency() override;
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;
  unsigned GetExtraPoolMemorySize() override;

 private:
  void init(std::shared_ptr<MaximizerMeteringDelegate> delegate);
  float effectiveThreshold() const;
  void updateThreshold();
  void updateMakeup();
  void updateCharacter();
  void updateMode();
  // The fixed block size that whole hops of the active stages need (0: none).
  static unsigned granularity(bool shaping, bool psycho, float fs);
  void updateGranularity();
  void notifyLatency();
  void processSoft(unsigned n, float** ch, float* gains);
  void processHard(unsigned n, float** ch, float* gains);
  void processZAV(unsigned n, float** ch, float* gains);
  // The true-peak safety limiter behind any stage.
  void processSafety(unsigned n, float** ch);

  float maxCharacter_;
  bool reducedOversampling_;
  bool fixedMaxCharacter_;

  // Parameter values.
  float moduleAmount_ = 100.0f, threshold_ = 0.0f, margin_ = 0.0f, ratio_ = 20.0f, attack_ = 100.0f,
        release_ = 100.0f, character_ = 4.0f, stereoLink_ = 100.0f, transientShaping_ = 0.0f;
  bool bypass_ = false, soloMute_ = false, enableStereoLinking_ = false, enableTransientShaping_ = false,
       preventIntersample_ = false, cubic_ = true, lowLatency_ = false, enableSpectral_ = false;
  unsigned mode_ = kZAV, thresholdMeterMode_ = 1, drawMode_ = 1, amountConfig_ = 0, meterView_ = 2,
           maxCharacterChoice_ = 1;
  float spectralAmount_ = 50.0f, spectralSmoothing_ = 50.0f;

  // Soft and hard stages.
  std::vector<std::vector<float>> detectRing_;  // 64 per channel
  std::vector<std::vector<float>> outputRing_;  // 200 per channel
  // Smallest target gain of the last 200 samples, kept as the largest
  // negated gain.
  RunningMax<float> gainWindow_;
  std::vector<float> scratchSample_;
  unsigned detectPos_ = 0, outputPos_ = 0;
  float env_ = 0.0f, g_ = 1.0f;
  float decay_ = 1.0f;
  float attackA_ = 0.0f, releaseR_ = 0.0f;
  float thresholdGain_ = 1.0f, makeup_ = 1.0f;

  std::unique_ptr<SpectralShaper> shaper_;
  std::unique_ptr<ZAVLimiter> main_;
  std::unique_ptr<ZAVLimiter> safety_;
  std::vector<float*> chunkPtrs_;  // channel tables of one chunk
  unsigned processBlock_ = 0;      // the longest block the stages are sized for
  std::shared_ptr<MaximizerMeteringDelegate> delegate_;
  uint64_t clampCount_ = 0;
};

}  // namespace ZAV
}  // namespace Shared
}  // namespace DSP
