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

float AutoGain::GetGain() const {
  const float g = (reference_ + kFloor) / (output_ + kFloor);
  return std::min(std::max(g, kMinGain), kMaxGain);
}

}  // namespace DSP
