#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/kernels/BiquadCoeffs.h"
#include "dsp/kernels/Fir.h"
#include "dsp/kernels/PartConvNoLock.h"
#include "dsp/element/DSPCommand.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/modules/IIREqualizer.h"

namespace DSP {

// The two FIR engines that all equalizers share.
struct FirSet {
  std::shared_ptr<::Fir> first;
  std::shared_ptr<::Fir> second;
};

namespace Shared {
namespace EqualizerFIR {

using EqualizerIIR::BandLayout;
using EqualizerIIR::Changed;
using EqualizerIIR::Ranges;

extern const char* const kModeNames[2];
extern const char* const kPhaseNames[3];
extern const char* const kResolutionNames[5];
extern const char* const kBufferNames[7];
extern const char* const kAmountNames[2];

struct BandState {
  bool enable = false;
  unsigned shape = 0;
  float frequency = 1000.0f, gain = 0.0f, q = 0.707f, phase = 0.0f;
  std::vector<float> displayFirst, displaySecond;  // UI side only
};

struct BandParamsChange {
  Changed<unsigned> shape;
  Changed<float> frequency, gain, q, phase;
  Changed<bool> enable;
};

struct GlobalParamsChange {
  Changed<float> boost, narrow, amountPercent, matchingAmount, smoothing;
  Changed<unsigned> eqMode, phaseMode, resolution, bufferSize, amountConfig;
  Changed<bool> bypass, matching;
};

struct GlobalParams {
  float boost = 100, narrow = 100, amountPercent = 100;
  unsigned eqMode = 0, phaseMode = 1, resolution = 2, bufferSize = 3, amountConfig = 0;
  bool bypass = true, matching = false;
};

// [0] source frequencies, [1] source magnitudes, [2] reference frequencies,
// [3] reference magnitudes (linear).
struct MatchingInput {
  std::vector<float> v[4];
};
// The same with levels in dB.
typedef MatchingInput MatchingInputDB;
// [0] curve (dB), [1] scaled source, [2] reference, [3] smoothing coefficients.
struct MatchingState {
  std::vector<float> v[4];
};

// A zero-phase band record: frequency, gain (dB), Q, weight, phase, type.
typedef ::Fir::Band SurgicalSection;

// Linear-, minimum- or mixed-phase equalizer by partitioned convolution of
// a filter designed from the bands in the frequency domain.
class EqualizerFIR : public ElementDispatcher, public MultibandParamMapper {
 public:
  enum : unsigned {
    kBypass = 0,
    kBoostFlatten,
    kNarrowWiden,
    kEQMode,
    kPhaseMode,
    kResolution,
    kBufferSize,
    kAmountConfig,
    kAmountPercent,
    kMatching,
    kMatchingAmount,
    kSmoothing,
    kFrequency = 12,
    kGain,
    kQ,
    kPhase,
    kEnable,
    kShape,
    kFirstBandParam = 12,
    kKindsPerBand = 6
  };
  enum : unsigned { kModeAnalog = 0, kModeSurgical = 1 };
  enum : unsigned { kPhaseMinimum = 0, kPhaseLinear = 1, kPhaseMixed = 2 };
  enum : unsigned { kAmountBoostFlatten = 0, kAmountSmoothing = 1 };
  enum : unsigned { kMaxDesignedBands = 8 };

  EqualizerFIR(ElementHost* host, float sampleRate, ChannelConfig config, unsigned bandCount, FirSet* firs);
  EqualizerFIR(ElementHost* host, float sampleRate, ChannelConfig config, const BandLayout& layout, FirSet* firs);
  ~EqualizerFIR() override;

  bool IsActive(ElementThreadID thread) const noexcept override;
  unsigned paramIndex(unsigned band, unsigned kind) const { return GetBandParamIndex(band, kind); }
  const Ranges& ranges() const { return ranges_; }

  // FFT size for a resolution index at this rate, and the largest one.
  unsigned fftSize(unsigned resolution) const;
  unsigned maxFFTSize() const;
  unsigned fftSizeFor(ElementThreadID thread) const;
  unsigned subBlockSize(ElementThreadID thread) const;

  // ---- Design ----
  void designFilter(ElementThreadID thread, std::vector<float>& out, bool withoutModuleAmount);
  bool makeSurgicalSection(ElementThreadID thread, unsigned band, bool amount, SurgicalSection& out);
  unsigned buildAnalogSections(unsigned shape, float f, float g, float q, AnalogBiquadCoeffs* out) const;
  float effectiveFrequency(ElementThreadID thread, unsigned band) const;
  float effectiveGain(ElementThreadID thread, unsigned band) const;
  float effectiveQ(ElementThreadID thread, unsigned band) const;
  static unsigned shapeClass(unsigned shape);

  // ---- Queries ----
  const std::vector<float>& getDisplayFilter() const { return displayUI_; }
  const std::vector<float>& getDesignUI() const { return tapsUI_; }
  const std::vector<float>& getDesignDSP() const { return tapsDSP_; }
  const std::vector<float>& getBandDisplayTaps(unsigned band) const;
  const std::vector<float>& getBandTaps(unsigned band, bool second) const;
  unsigned getFilterDelay(ElementThreadID thread) const;
  GlobalParams snapshotGlobalParams(ElementThreadID thread) const;
  BandState snapshotBand(ElementThreadID thread, unsigned band) const;
  bool usesAnalogPath(ElementThreadID thread, unsigned band) const;
  bool isBandNeutral(ElementThreadID thread, unsigned band) const;

  // ---- Matching ----
  void setMatching(const std::vector<float>& referenceFrequencies, const std::vector<float>& referenceDb,
                   const std::vector<float>& sourceFrequencies, const std::vector<float>& sourceDb);
  static MatchingInput makeMatchingInput(const std::vector<float>& sourceFrequencies,
                                         const std::vector<float>& sourceDb,
                                         const std::vector<float>& referenceFrequencies,
                                         const std::vector<float>& referenceDb);
  static void computeMatchingCurve(const MatchingInput& input, MatchingState& state, unsigned N, float sampleRate,
                                   float smoothing);
  static float bandAverage(const std::vector<float>& frequencies, const std::vector<float>& magnitudes, float lower,
                           float upper);
  void applyMatchingCurve(ElementThreadID thread, float* magnitude);
  void updateMatchingCurveUI();
  void onMatchingParamChangedDSP();
  // Processing thread: spectra in dB that arrive on the processing side.
  void setMatchingSpectrumDSP(std::vector<float>& referenceFrequencies, std::vector<float>& referenceDb,
                              std::vector<float>& sourceFrequencies, std::vector<float>& sourceDb);
  bool hasNewMatchingSpectrum() const { return newSpectrum_; }
  // Processing thread: hands the latest spectra over by exchange.
  void takeMatchingSpectrum(MatchingInputDB& into);
  void onMatchingSpectrumUI(const std::vector<float>& referenceFrequencies, const std::vector<float>& referenceDb,
                            const std::vector<float>& sourceFrequencies, const std::vector<float>& sourceDb);
  const MatchingInput& getMatchingInputUI() const { return ctx_[1].input; }
  const MatchingState& getMatchingStateUI() const { return ctx_[1].state; }
  const MatchingState& getMatchingStateDSP() const { return ctx_[0].state; }

  // ---- Shape conversions (default ranges) ----
  static bool shapeIgnoresQ(unsigned shape);
  static bool isPassShape(unsigned shape);
  static unsigned baseShape(unsigned shape);
  static unsigned shapeSectionCount(unsigned shape);
  static float qToShelfControl(float q, const Ranges& r = Ranges());
  static float shelfControlToQ(float v, const Ranges& r = Ranges());
  static float qToSlope(float q, const Ranges& r = Ranges());
  static float slopeToQ(float slope, const Ranges& r = Ranges());
  static float qToVintageControl(float q, const Ranges& r = Ranges());
  static float vintageControlToQ(float v, const Ranges& r = Ranges());
  static float qToResonance(float q, const Ranges& r = Ranges());
  static float resonanceToQ(float v, const Ranges& r = Ranges());
  static float controlToQ(unsigned shape, float value, const Ranges& r = Ranges());
  static float slopeFromValue(float v);
  static float nextSlope(float s);
  static float previousSlope(float s);
  static float defaultQForShape(unsigned shape, float q, const Ranges& r = Ranges());
  static float convertFrequencyForShape(unsigned shape, float f, const Ranges& r = Ranges());
  static float convertGainForShape(unsigned shape, float g, const Ranges& r = Ranges());

  // While a module that owns the engine is being made and sets its
  // parameters one by one, the designs that each change asks for are left
  // out once taps exist; ReleaseDesigns then designs the settled parameters
  // once, as the last of those changes would have. Not for a running engine.
  void HoldDesigns() { designsHeld_ = true; }
  void ReleaseDesigns();
  // The designs left out while held, and those made for each side (0 the
  // processing side, 1 the UI side).
  unsigned GetHeldDesigns() const { return heldDesigns_; }
  unsigned GetDesignCount(unsigned side) const { return designCount_[side ? 1 : 0]; }
  // The UI-side designs left out because the UI side's parameters and
  // matching curve were those of the design it holds.
  unsigned GetReusedUIDesigns() const { return reusedUIDesigns_; }
  // The processing-side designs that the release took from the UI side's.
  unsigned GetSharedDesigns() const { return sharedDesigns_; }

  // Loads taps into every convolver (processing thread).
  void loadTaps(const std::vector<float>& taps, bool keepState);
  void reloadFilterDSP();
  void updateProcessingLayout();

 protected:
  unsigned ComputeLatency(ElementThreadID thread) override;
  unsigned ComputeMaxLatency() override;
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;
  void OnParamsChanged(bool changed) override;
  void OnEndParamChanges() override;
  unsigned GetExtraPoolMemorySize() override;

 private:
  friend class SetBandParamsCommand;
  friend class SetGlobalParamsCommand;
  friend class SetMatchingCommand;

  struct Context {
    std::shared_ptr<::Fir> fir;
    std::vector<float> minimum, linear, maximum, work;
    MatchingInput input;
    MatchingState state;
  };

  void init(FirSet* firs);
  void registerParams();
  void registerGlobal(unsigned index, const char* name, float lo, float hi, float def, float* var);
  void postGlobal(unsigned index, float value);
  void postBand(unsigned band, unsigned kind, float value);
  void onBandChangedDSP();
  void addAnalogBand(ElementThreadID thread, unsigned band, bool amount, float* magnitude, Context& cx,
                     bool mixed, unsigned N);
  void designUI();
  // The inputs of a UI-side design: every UI-side parameter value and, with
  // matching on, the UI side's matching curve.
  bool uiDesignInputsUnchanged() const;
  // Both sides hold the same parameter values and neither matches.
  bool sidesDesignAlike() const;
  void designUIFromParams();
  void keepUIDesignInputs();
  Context& context(ElementThreadID thread) { return ctx_[IsDSPSide(thread) ? 0 : 1]; }

  Ranges ranges_;
  bool initialised_ = false;
  // Processing-side storage of the parameters.
  bool bypass_ = true, matching_ = false;
  float boost_ = 100, narrow_ = 100, amountPercent_ = 100, matchingAmount_ = 10, smoothing_ = 0.5f;
  unsigned eqMode_ = 0, phaseMode_ = 1, resolution_ = 2, bufferSize_ = 3, amountConfig_ = 0;
  std::vector<BandState> bands_;

  Context ctx_[2];  // [0] processing, [1] UI
  std::vector<float> tapsDSP_, tapsUI_, displayUI_;
  std::vector<std::unique_ptr<PartConvNoLock>> convolvers_;
  MatchingInputDB spectrumBuffers_;
  bool newSpectrum_ = false;
  float matchPivot_ = 0;
  bool designsHeld_ = false;
  bool dspDesignHeld_ = false;
  bool uiDesignHeld_ = false;
  bool lastHeldOnDSPSide_ = false;
  unsigned heldDesigns_ = 0;
  unsigned designCount_[2] = {0, 0};
  // What the UI side's taps, display and band displays were designed from;
  // valid until another UI-side design writes any of them.
  bool uiDesignCurrent_ = false;
  float uiDesignRate_ = 0.0f;
  std::vector<ParamValue> uiDesignParams_;
  std::vector<float> uiDesignCurve_;
  unsigned reusedUIDesigns_ = 0;
  unsigned sharedDesigns_ = 0;
};

class SetBandParamsCommand : public DSPCommand {
 public:
  SetBandParamsCommand(EqualizerFIR* engine, unsigned band, const BandParamsChange& change);
  ~SetBandParamsCommand() override;
  bool ExecuteDSP() override;
  bool ExecuteUI() override { return false; }
  const std::vector<float>& taps() const { return taps_; }

 private:
  void release();
  EqualizerFIR* engine_;
  unsigned band_;
  BandParamsChange change_;
  std::vector<float> taps_;
  // Carries values but no taps: made inside a change bracket.
  bool valuesOnly_ = false;
  bool released_ = false;
};

class SetGlobalParamsCommand : public DSPCommand {
 public:
  SetGlobalParamsCommand(EqualizerFIR* engine, const GlobalParamsChange& change);
  ~SetGlobalParamsCommand() override;
  bool ExecuteDSP() override;
  bool ExecuteUI() override { return false; }
  const std::vector<float>& taps() const { return taps_; }

 private:
  void forEachFlag(void (EqualizerFIR::*op)(unsigned));
  EqualizerFIR* engine_;
  GlobalParamsChange change_;
  std::vector<float> taps_;
  MatchingState state_;
  bool released_ = false;
};

// Circulates for the engine's life and brings spectra that arrived on the
// processing side over to the UI side.
class SetMatchingSpectrumCommand : public DSPCommand {
 public:
  SetMatchingSpectrumCommand(EqualizerFIR* engine, unsigned capacity);
  bool ExecuteDSP() override;
  bool ExecuteUI() override;

 private:
  EqualizerFIR* engine_;
  MatchingInputDB spectra_;
  bool carrying_ = false;
};

class SetMatchingCommand : public DSPCommand {
 public:
  SetMatchingCommand(EqualizerFIR* engine, MatchingInput& input);
  bool ExecuteDSP() override;
  bool ExecuteUI() override { return false; }

 private:
  EqualizerFIR* engine_;
  MatchingInput input_;
  MatchingState state_;
  std::vector<float> taps_;
};

}  // namespace EqualizerFIR
}  // namespace Shared
}  // namespace DSP
