#include "dsp/element/BypassCrossfader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace DSP {

BypassCrossfader::BypassCrossfader(unsigned channels, unsigned fadeLength) : channels_(channels) {
  BuildTable(fadeLength);
}

void BypassCrossfader::BuildTable(unsigned length) {
  const unsigned n = std::max(1u, length);
  table_.resize(n);
  for (unsigned k = 0; k < n; ++k) table_[k] = static_cast<float>(0.5 - 0.5 * std::cos(M_PI * k / n));
}

void BypassCrossfader::SetFadeLength(unsigned length) {
  BuildTable(length);
  position_ = std::min<unsigned>(position_, static_cast<unsigned>(table_.size()));
}

void BypassCrossfader::SetTarget(bool bypassed) {
  if (bypassed == target_) return;
  target_ = bypassed;
  const unsigned length = static_cast<unsigned>(table_.size());
  switch (state_) {
    case kActive:
    case kBypassed:
      state_ = bypassed ? kFadingToBypass : kFadingToActive;
      position_ = 0;
      break;
    case kFadingToBypass:
    case kFadingToActive:
      // Reverse from the current mix level: table[L - k] == 1 - table[k].
      state_ = bypassed ? kFadingToBypass : kFadingToActive;
      position_ = length - std::min(position_, length);
      break;
  }
}

void BypassCrossfader::JumpToTarget() {
  state_ = target_ ? kBypassed : kActive;
  position_ = 0;
}

void BypassCrossfader::Process(unsigned frames, float* const* dry, float* const* processed) {
  const unsigned length = static_cast<unsigned>(table_.size());
  unsigned done = 0;
  while (done < frames) {
    if (state_ == kActive) return;
    const unsigned rest = frames - done;
    if (state_ == kBypassed) {
      for (unsigned c = 0; c < channels_; ++c)
        if (dry[c] && processed[c]) std::memcpy(processed[c] + done, dry[c] + done, rest * sizeof(float));
      return;
    }
    if (position_ >= length) {
      state_ = state_ == kFadingToBypass ? kBypassed : kActive;
      position_ = 0;
      continue;
    }
    const unsigned n = std::min(rest, length - position_);
    const bool toBypass = state_ == kFadingToBypass;
    for (unsigned c = 0; c < channels_; ++c) {
      if (!dry[c] || !processed[c]) continue;
      const float* d = dry[c] + done;
      float* p = processed[c] + done;
      for (unsigned i = 0; i < n; ++i) {
        const float g = table_[position_ + i];
        p[i] = toBypass ? g * d[i] + (1.0f - g) * p[i] : (1.0f - g) * d[i] + g * p[i];
      }
    }
    position_ += n;
    done += n;
    if (position_ >= length) {
      state_ = toBypass ? kBypassed : kActive;
      position_ = 0;
    }
  }
}

}  // namespace DSP
