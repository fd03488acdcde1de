#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Path.h"
#include "dsp/blocks/IIRDesign.h"
#include "dsp/element/DSPCommand.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/modules/Exciter/ModelCache.h"
#include "dsp/modules/ExciterCurves.h"

namespace DSP {

class DCBlocker;
class IIRFilter;
class OversampleInt;

namespace Shared {
namespace Exciter {

class Exciter;

// What is known of the states of a single-precision biquad section, so that
// a block it would give back unchanged need not run through it. At taps
// 1 0 0, 0 0 (y = x + z0, z0 = (0 x + z1) - 0 y, z1 = 0 x - 0 y) a section
// whose states are +0 gives every input back and keeps its states +0 while
// no input is -0 or not finite.
class UnitSectionSkip {
 public:
  // After the section's states were cleared.
  void Cleared() {
    zero_ = true;
    finite_ = true;
  }
  // After its taps were set and its states kept.
  void TapsSet(const IIRFilter& section);
  // Before a block: true where the section would give the block back
  // unchanged and so need not run; otherwise Ran follows.
  bool Skips(const float* x, unsigned n);
  // After the section ran over the block Skips saw, y its output.
  void Ran(const float* y, unsigned n);

 private:
  bool unit_ = true;    // the taps are 1 0 0, 0 0 in float
  bool zero_ = true;    // both states are +0
  bool finite_ = true;  // no state can hold an infinity or NaN
  bool inputFinite_ = true, endsNonzero_ = false;
};

// Delay line whose delay changes glide over 128 samples.
class ExciterDelayLine {
 public:
  explicit ExciterDelayLine(unsigned length = 1);
  void SetDelay(unsigned delay);
  void Clear();
  void Process(unsigned n, float* data);
  unsigned GetLength() const { return unsigned(buffer_.size()); }
  unsigned GetDelay() const { return delay_; }

 private:
  std::vector<float> buffer_;
  unsigned write_ = 0;
  unsigned read_ = 0;
  unsigned oldRead_ = 0;
  unsigned delay_ = 0;
  unsigned pending_ = 0;
  bool hasPending_ = false;
  bool started_ = false;
  float fade_ = 1.0f;
};

// Posts pre- or post-filter parameter changes with their coefficients
// designed on the UI side.
class SetFilterParamsCommand : public DSPCommand, private noncopyable {
 public:
  SetFilterParamsCommand(Exciter* element, checked_value<float> frequency, checked_value<float> gain,
                         checked_value<float> q, unsigned filter);
  bool ExecuteDSP() override;
  bool ExecuteUI() override { return false; }

 private:
  Exciter* element_;
  checked_value<float> values_[3];
  unsigned filter_;
  std::vector<double> coefficients_;
};

// Multiband harmonic exciter: one shaping mode for all bands, per-band
// amount, mix, X/Y and wet delay, optional 4x oversampling.
class Exciter : public ElementDispatcher, public MultibandParamMapper, public ModelRecipient {
 public:
  struct Options {
    unsigned bandCount = 4;
    bool preFilter = false;
    bool postFilter = true;
    bool bandDelay = true;
    bool tubeModels = true;
    IIRDesignSet* preFilterDesignSet = nullptr;
    IIRDesignSet* postFilterDesignSet = nullptr;
    Util::FolderPath modelFolder;
    // Lookup grid of models built here; smaller grids build faster.
    unsigned modelGridSize = kTubeGridSize;
  };

  enum ParamIndex : unsigned {
    kPreFrequency = 0,
    kPreGain,
    kPreQ,
    kPostFrequency,
    kPostGain,
    kPostQ,
    kMode,
    kOversample,
    kMixSmoothing,
    kAmount = 9,
    kMix,
    kY,
    kX,
    kDelay
  };

  static constexpr unsigned kFactor = 4;
  static constexpr unsigned kOversamplerTaps = 128;

  Exciter(ElementHost* host, float sampleRate, ChannelConfig config, std::shared_ptr<ExciterMemoryCache> cache,
          Options options);
  ~Exciter() override;

  unsigned GetCurrentBand() const { return currentBand_; }
  void SetCurrentBand(unsigned band) {
    if (band < bandCount_) currentBand_ = band;
  }
  void SetCrossoverFrequencies(unsigned count, const float* frequencies);

  const std::vector<double>& GetPreFilterCoefficients() const { return preCoefficientsUI_; }
  const std::vector<double>& GetPostFilterCoefficients() const { return postCoefficientsUI_; }
  void SetPreFilterParams(checked_value<float> f, checked_value<float> g, checked_value<float> q);
  void SetPostFilterParams(checked_value<float> f, checked_value<float> g, checked_value<float> q);

  // ModelRecipient
  std::unique_ptr<CalculationPayload> MakeCalculationPayload(const ModelSet& set, int channels) override;
  void SetCalculationPayload(std::unique_ptr<CalculationPayload> payload, float rate) override;
  void SetModelsReady() override { modelsReady_.store(true); }
  bool AreModelsReady() const { return modelsReady_.load(); }
  // The models could not be made: the Triode and Dual Triode modes pass
  // their bands dry for the element's life.
  void SetModelsFailed(const String&) override { modelsFailed_.store(true); }
  bool AreModelsFailed() const { return modelsFailed_.load(); }
  // Waits for the model thread (never call on the processing thread).
  void WaitForModels();

  static double SlopeForQ(float q) { return (double(q) - 0.2) / 9.8 * 0.9 + 0.1; }
  unsigned ProcessBandForTesting(unsigned band, unsigned frames, float** channels) {
    ProcessBusBlock(band, frames, channels);
    return frames;
  }

 protected:
  unsigned ComputeLatency(ElementThreadID thread) override;
  unsigned ComputeMaxLatency() override;
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;
  void ProcessBusBlock(unsigned bus, unsigned frames, float** channels) override;
  void OnParamsChanged(bool changed) override;
  unsigned GetExtraPoolMemorySize() override;

 private:
  friend class SetFilterParamsCommand;
  struct Channel;
  struct Band;

  void RegisterParams();
  void DesignFilter(unsigned filter, ElementThreadID thread, std::vector<double>& out);
  void ApplyFilterCoefficients(unsigned filter, const double* coefficients);
  void OnFilterDSP(unsigned filter);
  void OnFilterUI(unsigned index, float value);
  void OnMode(unsigned mode);
  void OnOversample(bool on);
  void OnMixSmoothing(float t);
  void OnAmount(unsigned band, float v);
  void OnMix(unsigned band, float v);
  void OnXY(unsigned band);
  void OnDelay(unsigned band, float v);
  void AdoptPayloads();
  // The pre- (post false) or post-filters of the band's channels from in to
  // out (which may be the same rows).
  void RunSections(Band& band, bool post, unsigned n, float* const* in, float* const* out);

  std::atomic<bool> modelsReady_{false};
  std::atomic<bool> modelsFailed_{false};
  unsigned bandCount_;
  bool hasPreFilter_, hasPostFilter_, hasBandDelay_, hasTubeModels_;
  float postFrequency_ = 20000, postGain_ = 0, postQ_ = 10;
  float preFrequency_ = 20000, preGain_ = 0, preQ_ = 10;
  float mixSmoothing_ = 0;
  bool oversample_ = false;
  unsigned mode_ = kModeTube;
  std::vector<std::unique_ptr<Band>> bands_;
  std::vector<std::unique_ptr<OversampleInt>> oversamplers_;
  std::shared_ptr<IIRDesign> postDesignDSP_, postDesignUI_, preDesignDSP_, preDesignUI_;
  std::vector<double> postCoefficientsUI_, preCoefficientsUI_;
  // Active payloads (processing side), hand-over slots and replaced payloads
  // waiting to be released off the processing thread; index 0 base rate, 1 4x.
  CalculationPayload* active_[2] = {nullptr, nullptr};
  std::atomic<CalculationPayload*> incoming_[2];
  std::atomic<CalculationPayload*> retired_[2];
  unsigned currentBand_ = 0;
  std::unique_ptr<CalculationThread> calculationThread_;
  unsigned maxBlock_;
  std::vector<float*> wetTable_, shaperInTable_, shaperOutTable_;
};

}  // namespace Exciter
}  // namespace Shared
}  // namespace DSP
