#include "dsp/modules/DCOffsetElement.h"

#include <algorithm>
#include <cmath>

namespace DSP {
namespace DCOffset {

DCOffset::DCOffset(ElementHost* host, ChannelConfig config, float sampleRate)
    : ElementDispatcher(host, String("DCOffset"), config, 0, 0, sampleRate, 1),
      current_(GetNumChannels()),
      minimum_(GetNumChannels()),
      maximum_(GetNumChannels()),
      savedMin_(GetNumChannels(), 0.0f),
      savedMax_(GetNumChannels(), 0.0f) {
  const unsigned channels = GetNumChannels();
  for (unsigned c = 0; c < channels; ++c) current_[c] = minimum_[c] = maximum_[c] = 0.0f;
  filters_.Init(channels, kFilterTime, sampleRate, 0.0);
  meters_.Init(channels, kMeterTime, sampleRate, 0.0);
  registerBoolParam(kEnable, String("Enable"), false, &enable_, [this](bool v) { OnEnable(v); });
  registerBoolParam(kMeterEnable, String("Meter Enable"), true, &meterEnable_, [this](bool v) { OnMeterEnable(v); });
  finishParamRegistration();
}

DCOffset::~DCOffset() = default;

void DCOffset::GetDCValues(unsigned channel, float& current, float& minimum, float& maximum) const {
  if (channel >= current_.size()) {
    current = minimum = maximum = 0.0f;
    return;
  }
  current = current_[channel].load(std::memory_order_relaxed);
  minimum = minimum_[channel].load(std::memory_order_relaxed);
  maximum = maximum_[channel].load(std::memory_order_relaxed);
}

void DCOffset::ResetDCMinMax(unsigned channel) {
  if (channel >= current_.size()) return;
  minimum_[channel].store(0.0f, std::memory_order_relaxed);
  maximum_[channel].store(0.0f, std::memory_order_relaxed);
}

void DCOffset::ResetDSP() {
  for (size_t c = 0; c < current_.size(); ++c) current_[c] = minimum_[c] = maximum_[c] = 0.0f;
  for (auto& f : filters_) f.Reset();
  for (auto& m : meters_) m.Reset();
  phase_ = 0;
}

void DCOffset::OnEnable(bool) {
  for (size_t c = 0; c < current_.size(); ++c) {
    savedMin_[c] = minimum_[c];
    savedMax_[c] = maximum_[c];
  }
  InvalidateReset();
  Reset();
  for (size_t c = 0; c < current_.size(); ++c) {
    minimum_[c] = savedMin_[c];
    maximum_[c] = savedMax_[c];
  }
}

void DCOffset::OnMeterEnable(bool) {
  InvalidateReset();
  Reset();
}

void DCOffset::ProcessDSP(unsigned frames, float** channels) {
  const bool metering = meterEnable_ && meterWatched_.load(std::memory_order_relaxed);
  if (!enable_ && !metering) return;
  const unsigned count = std::min<unsigned>(GetNumChannels(), unsigned(filters_.size()));
  for (unsigned c = 0; c < count; ++c) {
    float* x = channels[c];
    const float a = (c & 1) ? 2e-10f : 1e-10f;
    for (unsigned k = 0; k < frames; ++k) x[k] += (uint8_t(phase_ + k) < 128) ? a : -a;
  }
  phase_ = uint8_t(phase_ + frames);
  for (unsigned c = 0; c < count; ++c) {
    float* x = channels[c];
    RunningExp<double>& f = filters_[c];
    RunningExp<double>& m = meters_[c];
    float lo = minimum_[c].load(std::memory_order_relaxed);
    float hi = maximum_[c].load(std::memory_order_relaxed);
    float level = current_[c].load(std::memory_order_relaxed);
    for (unsigned k = 0; k < frames; ++k) {
      double y = x[k];
      if (enable_) {
        f.state += (y - f.state) * f.coefficient;
        if (std::fabs(f.state) < 1e-30) f.state = 0.0;
        y -= f.state;
        x[k] = float(y);
      }
      if (metering) {
        m.state += (double(x[k]) - m.state) * m.coefficient;
        if (std::fabs(m.state) < 1e-30) m.state = 0.0;
        level = float(m.state);
        lo = std::min(lo, level);
        hi = std::max(hi, level);
      }
    }
    if (metering) {
      current_[c].store(level, std::memory_order_relaxed);
      minimum_[c].store(lo, std::memory_order_relaxed);
      maximum_[c].store(hi, std::memory_order_relaxed);
    }
  }
}

}  // namespace DCOffset
}  // namespace DSP
