#pragma once

#include <memory>
#include <vector>

#include "dsp/blocks/CrossfadeBypass.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/modules/FIREqualizer.h"
#include "dsp/modules/IIREqualizer.h"

namespace DSP {

// The equalizer module: owns an IIR ("Analog") and an FIR ("Digital")
// engine, forwards every band to both and runs the chosen one, switching
// behind a fade-out, a silent hold and a fade-in.
class EqualizerCanopy : public ElementDispatcher, public MultibandParamMapper {
 public:
  enum : unsigned {
    kBypass = 0,
    kEQMode,
    kSoftSaturation,
    kBufferSize,
    kResolution,
    kSurgicalEnable,
    kMatching,
    kMatchingAmount,
    kSmoothingAmount,
    kFrequency = 9,
    kGain,
    kQ,
    kPhase,
    kEnable,
    kShape,
    kFirstBandParam = 9,
    kKindsPerBand = 6
  };
  enum : unsigned { kModuleShapeCount = 17 };
  static const char* const kShapeNames[kModuleShapeCount];

  struct ModeState {
    unsigned mode = 0;
    unsigned engineInUse = 0;
    unsigned requested = 0;
    bool switchPending = false;
    std::unique_ptr<CrossfadeSwitch> crossfade;
  };

  struct BandState {
    float frequency = 0, q = 0, gain = 0;
    bool enabled = false;
    unsigned shape = 0;
  };

  EqualizerCanopy(ElementHost* host, float sampleRate, ChannelConfig config, unsigned bandCount,
                  IIRDesignSet* designs, FirSet* firs);
  ~EqualizerCanopy() override;

  unsigned paramIndex(unsigned band, unsigned kind) const { return GetBandParamIndex(band, kind); }
  Shared::EqualizerIIR::EqualizerIIR& iir() { return *iir_; }
  Shared::EqualizerFIR::EqualizerFIR& fir() { return *fir_; }
  const ModeState& modeState() const { return mode_; }

  bool isBandNeutral(ElementThreadID thread, unsigned band) const;
  unsigned getEQMode(ElementThreadID thread) const;
  void notifyLatencyChanged();

  // Shape operations on module ids.
  static unsigned engineShape(unsigned moduleShape);
  static unsigned moduleShape(unsigned engineShape);
  static bool isPassShape(unsigned moduleShape, bool fir);
  static bool shapeIgnoresQ(unsigned moduleShape, bool fir);
  static bool isFlatPassShape(unsigned moduleShape);
  static float qToDisplay(unsigned moduleShape, float q);
  static unsigned baseShape(unsigned moduleShape);
  static float defaultQForShape(unsigned moduleShape, float q);
  static float convertFrequencyForShape(unsigned moduleShape, float f);
  static float convertGainForShape(unsigned moduleShape, float g);
  // The band parameters' ranges, as registered.
  static Shared::EqualizerIIR::Ranges bandRanges();
  // Surgical mode supports the five basic shapes: a band switched to it
  // takes the shape its old shape folds onto (above 16: Bell) and the
  // frequency, gain and Q that go with it, each within the band's range.
  // The value conversions take the old shape.
  static unsigned toSurgicalShape(unsigned moduleShape);
  static float toSurgicalFrequency(unsigned oldShape, float hz);
  static float toSurgicalGain(unsigned oldShape, float dB);
  static float toSurgicalQ(unsigned oldShape, float q);
  static float softClip(float x);

 protected:
  unsigned ComputeLatency(ElementThreadID thread) override;
  unsigned ComputeMaxLatency() override;
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;

 private:
  void registerParams();
  void onEQModeChanged(unsigned mode);
  void onEngineSwitch();
  void onMatchingChanged(bool on);
  void onShapeChanged(ElementThreadID thread, unsigned band, unsigned shape);
  template <typename T>
  void quietToDSP(unsigned index, T value);

  ModeState mode_;
  std::vector<BandState> bands_;
  bool bypass_ = false, softSaturation_ = false, surgical_ = false, matching_ = false;
  float smoothing_ = 50.0f;
  float matchingAmount_ = 10.0f;
  unsigned bufferSize_ = 3, resolution_ = 2;
  std::vector<float> phases_;
  std::unique_ptr<Shared::EqualizerFIR::EqualizerFIR> fir_;
  std::unique_ptr<Shared::EqualizerIIR::EqualizerIIR> iir_;
};

}  // namespace DSP
