#pragma once

#include <cstdint>
#include <vector>

#include "TsBase/Util/Object.h"
#include "TsBase/Util/Signal.h"
#include "dsp/kernels/RealFFT.h"
#include "dsp/element/DSPCommand.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/modules/DitherEngine.h"

namespace DSP {
namespace Dither {

// The "Dither" stage: word-length reduction with dither and noise shaping.
class Dither : public ElementDispatcher {
 public:
  enum ParamIndex : unsigned {
    kResolution = 0,
    kType,
    kShape,
    kShapingAmount,
    kDitherAmount,
    kNumBits,
    kAutoBlanking,
    kMinimizePeaks,
    kSilenceHarmonics,
    kRepeatableNoise,
    kMakeupGain,
    kBypass
  };
  enum Type : unsigned { kTypeNone = 0, kTypeExtended, kType1, kType2 };
  // What an export with dither uses for the type "None", which would round
  // without dither: the extended type unshaped at the "High" amount, flat
  // triangular dither of one step either way. The page shows these.
  static constexpr unsigned kExportShapingForNone = 0;
  static constexpr unsigned kExportAmountForNone = 3;
  static constexpr uint32_t kRepeatableSeed = 100;

  Dither(ElementHost* host, float sampleRate, ChannelConfig config);
  ~Dither() override;

  // Applies every parameter to the engine, then resets the element.
  void UpdateSettings();
  // Processing side.
  const SelvarEngine& GetEngine() const { return engine_; }
  SelvarEngine& GetEngine() { return engine_; }

 protected:
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;

 private:
  void OnSettingChanged(unsigned);
  void OnSettingChangedBool(bool);
  void OnRepeatable(bool on);
  void OnBypass(bool on);

  bool autoBlanking_ = false;
  bool minimizePeaks_ = false;
  bool silenceHarmonics_ = false;
  bool repeatable_ = false;
  bool makeupGain_ = false;
  bool bypass_ = false;
  unsigned resolution_ = 2;
  unsigned type_ = kTypeNone;
  unsigned shape_ = SelvarEngine::kShapeClear;
  unsigned shapingAmount_ = 5;
  unsigned ditherAmount_ = 2;
  unsigned numBits_ = 0;
  uint8_t offsetPhase_ = 0;
  SelvarEngine engine_;
};

// Asks the dither element for the magnitude of its current noise-shaping
// curve; the result arrives on the UI side as (FFT size, dB per bin). Every
// buffer and the FFT set-up are made by the constructor on the UI side, so
// the processing side allocates nothing. A filter too long for them gives
// the result (0, no values).
class DitherSpectrumCommand : public Object, public DSPCommand {
 public:
  static constexpr unsigned kFFTSize = 2048;
  // Bins per filter coefficient that the transform keeps at least.
  static constexpr unsigned kBinsPerCoefficient = 32;

  DitherSpectrumCommand(const Dither* element, int oneShot);

  bool ExecuteDSP() override;
  bool ExecuteUI() override;

  Signal<unsigned, const std::vector<float>&> result;
  // The size of the last result: 0 before the first and after a refusal.
  unsigned GetFFTSize() const { return resultSize_; }
  // The transform size the buffers were made for.
  unsigned GetCapacity() const { return fftSize_; }
  const std::vector<float>& GetValues() const { return resultSize_ ? values_ : empty_; }

 private:
  const Dither* element_;
  int oneShot_;
  unsigned fftSize_ = 0;
  unsigned resultSize_ = 0;
  const std::vector<float> empty_;
  RealFFT fft_;
  std::vector<float> input_;
  std::vector<float> transform_;
  std::vector<float> values_;
};

}  // namespace Dither
}  // namespace DSP
