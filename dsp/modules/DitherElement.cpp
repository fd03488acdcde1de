#include "dsp/modules/DitherElement.h"

#include <algorithm>
#include <cmath>

namespace DSP {
namespace Dither {

namespace {
const char* const kResolutionLabels[] = {"8", "12", "16", "20", "24", nullptr};
const int kResolutionBits[] = {8, 12, 16, 20, 24};
const char* const kTypeLabels[] = {"None", "Selvar+", "Type 1", "Type 2", nullptr};
const char* const kShapeLabels[] = {"None", "Simple", "Clear", "Psych5", "Psych9", nullptr};
const char* const kShapingLabels[] = {"None", "Lightest", "Light", "Moderate", "Medium", "High", "Ultra", nullptr};
const char* const kAmountLabels[] = {"None", "Low", "Normal", "High", nullptr};
const char* const kNumBitsLabels[] = {"1", "2", nullptr};

float ToDb(float x) { return x < 1e-20f ? -400.0f : 8.685889f * std::log(x); }
}  // namespace

Dither::Dither(ElementHost* host, float sampleRate, ChannelConfig config)
    : ElementDispatcher(host, String("Dither"), config, 0, 0, sampleRate, 1) {
  registerBoolParam(kAutoBlanking, String("Dither Auto Blanking"), false, &autoBlanking_,
                    [this](bool v) { OnSettingChangedBool(v); });
  registerBoolParam(kMinimizePeaks, String("Dither Minimize Peaks"), false, &minimizePeaks_,
                    [this](bool v) { OnSettingChangedBool(v); });
  registerBoolParam(kSilenceHarmonics, String("Dither Silence Harmonics"), false, &silenceHarmonics_,
                    [this](bool v) { OnSettingChangedBool(v); });
  registerBoolParam(kRepeatableNoise, String("Repeatable Noise Values"), false, &repeatable_,
                    [this](bool v) { OnRepeatable(v); });
  registerBoolParam(kMakeupGain, String("Enable Makeup Gain"), false, &makeupGain_);
  registerBoolParam(kBypass, String("Bypass"), false, &bypass_, [this](bool v) { OnBypass(v); });
  auto onEnum = [this](unsigned v) { OnSettingChanged(v); };
  registerEnumParam(kResolution, String("Dither Resolution"), {0u, 4u}, 2u, kResolutionLabels, &resolution_, onEnum);
  registerEnumParam(kType, String("Dithering Type"), {0u, 3u}, 0u, kTypeLabels, &type_, onEnum);
  registerEnumParam(kShape, String("Dithering Shape"), {0u, 4u}, 2u, kShapeLabels, &shape_, onEnum);
  registerEnumParam(kShapingAmount, String("Dither Shaping Amount"), {0u, 6u}, 5u, kShapingLabels, &shapingAmount_,
                    onEnum);
  registerEnumParam(kDitherAmount, String("Dither Dither Amount"), {0u, 3u}, 2u, kAmountLabels, &ditherAmount_,
                    onEnum);
  registerEnumParam(kNumBits, String("Dithering Num Bits"), {0u, 1u}, 0u, kNumBitsLabels, &numBits_, onEnum);
  finishParamRegistration();
  UpdateSettings();
  engine_.Init(int(GetNumChannels()), int(sampleRate), int(GetMaxBlockSize()));
}

Dither::~Dither() = default;

void Dither::OnSettingChanged(unsigned) { UpdateSettings(); }
void Dither::OnSettingChangedBool(bool) { UpdateSettings(); }

void Dither::OnRepeatable(bool on) {
  if (on) engine_.SeedNoise(kRepeatableSeed);
}

void Dither::OnBypass(bool on) {
  if (!on) return;
  InvalidateReset();
  Reset();
}

void Dither::UpdateSettings() {
  engine_.SetBits(kResolutionBits[std::min(resolution_, 4u)]);
  engine_.SetAutoBlank(autoBlanking_);
  if (type_ == kType1 || type_ == kType2) {
    NoiseShapingFilter& filter = engine_.GetShapeFilter(int(shape_));
    filter.SetAdaptive(type_ == kType2);
    engine_.SetNoiseShapingFilter(filter);
    engine_.SetMinimizePeaks(false);
    engine_.SetTriangular(type_ == kType2);
    float a = type_ == kType1 ? 0.5f : 1.0f;
    if (numBits_ == 1) a *= 2.0f;
    engine_.SetDitherAmount(a);
  } else if (type_ == kTypeExtended) {
    engine_.GetZeroOrderFilter().SetAdaptive(false);
    engine_.SetNoiseShapingFilter(engine_.GetZeroOrderFilter());
    engine_.SetMinimizePeaks(minimizePeaks_);
    engine_.SetShapingAmount(int(shapingAmount_));
    engine_.SetTriangular(true);
    engine_.SetDitherAmountLevel(int(ditherAmount_), int(shapingAmount_));
  } else {
    engine_.GetZeroOrderFilter().SetAdaptive(false);
    engine_.SetNoiseShapingFilter(engine_.GetZeroOrderFilter());
    engine_.Reset();
  }
  const bool harmonicsApply = (type_ == kType2 && shape_ == SelvarEngine::kShapeNone) ||
                              (type_ == kTypeExtended && ditherAmount_ <= 1 && shapingAmount_ <= 2);
  engine_.SetSilenceHarmonics(silenceHarmonics_ && harmonicsApply);
  InvalidateReset();
  Reset();
}

void Dither::ResetDSP() {
  engine_.Reset();
  offsetPhase_ = 0;
  if (repeatable_) engine_.SeedNoise(kRepeatableSeed);
}

void Dither::ProcessDSP(unsigned frames, float** channels) {
  if (bypass_ || type_ == kTypeNone) return;
  const unsigned count = GetNumChannels();
  for (unsigned c = 0; c < count; ++c) {
    float* x = channels[c];
    const float m = (c & 1) ? 2e-10f : 1e-10f;
    for (unsigned i = 0; i < frames; ++i) x[i] += uint8_t(offsetPhase_ + i) < 128 ? m : -m;
  }
  offsetPhase_ = uint8_t(offsetPhase_ + frames);
  if (makeupGain_) {
    const float g = 1.0f - engine_.GetPeakHeadroom();
    for (unsigned c = 0; c < count; ++c)
      for (unsigned i = 0; i < frames; ++i) channels[c][i] *= g;
  }
  // The engine is sized for the element's channel count at construction;
  // a mismatch could only come from a caller error and is not re-sized here.
  if (unsigned(engine_.GetNumChannels()) != count) return;
  engine_.Process(channels, frames, nullptr);
}

DitherSpectrumCommand::DitherSpectrumCommand(const Dither* element, int oneShot)
    : Object(String("DitherSpectrumCommand")),
      element_(element),
      oneShot_(oneShot),
      fftSize_(kFFTSize),
      fft_(kFFTSize),
      input_(kFFTSize, 0.0f),
      transform_(kFFTSize + 2, 0.0f),
      values_(kFFTSize / 2 + 1, 0.0f) {}

bool DitherSpectrumCommand::ExecuteDSP() {
  const SelvarEngine& engine = element_->GetEngine();
  const NoiseShapingFilter& filter = engine.GetCurrentFilter();
  const unsigned K = unsigned(filter.GetOrder());
  const float* r = filter.GetPolynomial();
  // Every filter of the engine fits (32 x 61 <= 2048); a longer one is
  // refused rather than shown with the previous curve.
  if (uint64_t(fftSize_) < uint64_t(kBinsPerCoefficient) * (uint64_t(K) + 1)) {
    resultSize_ = 0;
    return true;
  }
  resultSize_ = fftSize_;
  std::fill(input_.begin(), input_.end(), 0.0f);
  input_[0] = 1.0f;
  for (unsigned k = 0; k < K; ++k) input_[k + 1] = (r[k + 1] - r[k] / 2.5f) / r[0];
  fft_.Forward(input_.data(), transform_.data());
  const float offset = ToDb(0.5f * engine.GetDitherAmount() + 0.5f);
  for (unsigned b = 0; b <= fftSize_ / 2; ++b) {
    const float re = transform_[2 * b], im = transform_[2 * b + 1];
    values_[b] = ToDb(std::sqrt(re * re + im * im)) + offset;
  }
  return true;
}

bool DitherSpectrumCommand::ExecuteUI() {
  result(resultSize_, GetValues());
  return oneShot_ == 0;
}

}  // namespace Dither
}  // namespace DSP
