#include "dsp/modules/AutoGain.h"

#include <algorithm>
#include <cmath>

namespace DSP {

AutoGain::AutoGain(int channels, float sampleRate)
    : channels_(channels), sampleRate_(sampleRate), alpha_(float(1.0 - std::exp(-1.0 / double(sampleRate)))) {}

void AutoGain::Advance(float& level, int frames, float** channels) const {
  float y = level;
  for (int i = 0; i < frames; ++i) {
    float s = 0.0f;
    for (int c = 0; c < channels_; ++c) s += std::fabs(channels[c][i]);
    y = y + (s - y) * alpha_;
    if (y < kFloor) y = 0.0f;
  }
  level = y;
}

void AutoGain::MeasureBoth(int frames, float** reference, float** output) {
  float r = reference_, y = output_;
  for (int i = 0; i < frames; ++i) {
    float a = 0.0f, b = 0.0f;
    for (int c = 0; c < channels_; ++c) a += std::fabs(reference[c][i]);
    for (int c = 0; c < channels_; ++c) b += std::fabs(output[c][i]);
    r = r + (a - r) * alpha_;
    if (r < kFloor) r = 0.0f;
    y = y + (b - y) * alpha_;
    if (y < kFloor) y = 0.0f;
  }
  reference_ = r;
  output_ = y;
}

float AutoGain::GetGain() const {
  const float g = (reference_ + kFloor) / (output_ + kFloor);
  return std::min(std::max(g, kMinGain), kMaxGain);
}

}  // namespace DSP
