#include "dsp/element/BypassCrossfade.h"

#include <algorithm>
#include <cmath>

namespace DSP {

BypassCrossfade::BypassCrossfade(unsigned channels, unsigned length) : numChannels_(channels) { SetLength(length); }

void BypassCrossfade::SetLength(unsigned length) {
  fadeLength_ = std::max(length, 1u);
  ramp_.resize(fadeLength_);
  for (unsigned i = 0; i < fadeLength_; ++i) ramp_[i] = static_cast<float>(0.5 - 0.5 * std::cos(M_PI * i / fadeLength_));
}

void BypassCrossfade::SetBypassed(bool bypassed) {
  if (bypassed == bypassed_) return;
  bypassed_ = bypassed;
  UpdateState();
}

void BypassCrossfade::StartFade() {
  position_ = 0;
  fading_ = true;
}

void BypassCrossfade::MirrorFade() {
  // ramp[L - k] == 1 - ramp[k]: the exact mirror resumes at L - position.
  if (fading_ && position_ < fadeLength_)
    position_ = fadeLength_ - position_;
  else
    StartFade();
}

void BypassCrossfade::UpdateState() {
  switch (state_) {
    case kWet:
      if (!bypassed_) break;
      state_ = kFadingToDry;
      StartFade();
      break;
    case kFadingToDry:
      if (bypassed_) {
        if (fading_ && position_ >= fadeLength_) {
          fading_ = false;
          state_ = kDry;
        }
      } else {
        state_ = kFadingToWet;
        MirrorFade();
      }
      break;
    case kDry:
      if (bypassed_) break;
      state_ = kFadingToWet;
      StartFade();
      break;
    case kFadingToWet:
      if (bypassed_) {
        state_ = kFadingToDry;
        MirrorFade();
      } else if (fading_ && position_ >= fadeLength_) {
        fading_ = false;
        state_ = kWet;
      }
      break;
  }
}

void BypassCrossfade::Process(unsigned frames, float* const* dry, float* const* wet) {
  unsigned done = 0;
  while (done < frames) {
    const unsigned before = state_;
    unsigned k = 0;
    switch (state_) {
      case kWet:
        done = frames;
        break;
      case kDry:
        for (unsigned c = 0; c < numChannels_; ++c)
          if (dry[c] && wet[c]) std::copy(dry[c] + done, dry[c] + frames, wet[c] + done);
        done = frames;
        break;
      case kFadingToDry:
      case kFadingToWet: {
        const bool toDry = state_ == kFadingToDry;
        k = position_ < fadeLength_ ? std::min(frames - done, fadeLength_ - position_) : 0;
        for (unsigned c = 0; c < numChannels_; ++c) {
          if (!dry[c] || !wet[c]) continue;
          const float* d = dry[c] + done;
          float* w = wet[c] + done;
          for (unsigned i = 0; i < k; ++i) {
            const float g = ramp_[position_ + i];
            w[i] = toDry ? g * d[i] + (1.0f - g) * w[i] : (1.0f - g) * d[i] + g * w[i];
          }
        }
        position_ += k;
        done += k;
        break;
      }
    }
    UpdateState();
    if (k == 0 && state_ == before && done < frames && (before == kFadingToDry || before == kFadingToWet)) {
      // A fade that cannot advance ends at its target.
      position_ = fadeLength_;
      fading_ = true;
      UpdateState();
    }
  }
}

void BypassCrossfade::Reset() {
  state_ = bypassed_ ? kDry : kWet;
  fading_ = false;
}

}  // namespace DSP
