#include "dsp/chain/PlaceholderElements.h"

#include <algorithm>

namespace DSP {

namespace {
const char* const kDetectionModes[] = {"Peak Detection", "RMS Detection"};
}

SimpleLevelMeter::SimpleLevelMeter(ElementHost* host, ChannelConfig config, const String& name, unsigned maxDelay,
                                   float sampleRate)
    : ElementDispatcher(host, name, config, 0, 0, sampleRate, 1), maxDelay_(maxDelay) {
  registerBoolParam(0, "Bypass", false, &bypass_).DontSerialize();
  registerEnumParam(1, "Detection Mode", value_range<unsigned>(0, 1), 0, kDetectionModes, &mode_);
  registerFloatParam(2, "RMS Time MS", value_range<float>(10.0f, 2000.0f), 25.0f, &rmsTime_);
  finishParamRegistration();
}

namespace Gain {
Gain::Gain(ElementHost* host, ChannelConfig config, const String& prefix, Range range, int stage, float sampleRate)
    : ElementDispatcher(host, [&prefix]() {
        String name = prefix;
        name += String("Gain");
        return name;
      }(), config, 0, 0, sampleRate, 1),
      stage_(stage) {
  const value_range<float> r = range.set ? value_range<float>(range.lower, range.upper)
                                         : value_range<float>(-144.0f, 10.0f);
  registerFloatParam(0, "Gain", r, 0.0f, &gainDb_).SetUnits(String("dB"));
  finishParamRegistration();
}

void Gain::ProcessDSP(unsigned frames, float** channels) {
  if (gainDb_ == 0.0f) return;
  const float g = std::pow(10.0f, gainDb_ / 20.0f);
  for (unsigned c = 0; c < GetNumChannels(); ++c)
    for (unsigned i = 0; i < frames; ++i) channels[c][i] *= g;
}
}  // namespace Gain

namespace GlobalBase {
GlobalBase::GlobalBase(ElementHost* host, ChannelConfig config, unsigned, bool finish, float sampleRate)
    : ElementDispatcher(host, String("Global"), config, 0, 0, sampleRate, 1) {
  registerBoolParam(0, "Global Bypass", false, &globalBypass_, kUICallbackOnly,
                    [this](bool v) { globalBypassChanged_(v); })
      .DontSerialize();
  if (finish) finishParamRegistration();
}
}  // namespace GlobalBase

AutoGainElement::AutoGainElement(ElementHost* host, ChannelConfig config, float sampleRate)
    : ElementDispatcher(host, String("AutoGain"), config, 0, 0, sampleRate, 1) {
  registerBoolParam(0, "Bypass", true, &bypass_).DontSerialize();
  finishParamRegistration();
}

namespace {
double Power(unsigned frames, float** channels, unsigned count) {
  double sum = 0.0;
  for (unsigned c = 0; c < count; ++c)
    for (unsigned i = 0; i < frames; ++i) sum += double(channels[c][i]) * channels[c][i];
  return frames && count ? sum / (double(frames) * count) : 0.0;
}
}  // namespace

void AutoGainElement::TrackReferenceLevel(unsigned frames, float** channels) {
  referencePower_ = Power(frames, channels, GetNumChannels());
}

void AutoGainElement::ProcessDSP(unsigned frames, float** channels) {
  const double p = Power(frames, channels, GetNumChannels());
  if (p > 1e-20 && referencePower_ > 1e-20)
    ratio_ = std::min(10.0f, std::max(0.03f, static_cast<float>(std::sqrt(referencePower_ / p))));
  if (bypass_) return;
  for (unsigned c = 0; c < GetNumChannels(); ++c)
    for (unsigned i = 0; i < frames; ++i) channels[c][i] *= ratio_;
}

}  // namespace DSP
