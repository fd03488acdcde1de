#pragma once

#include <vector>

namespace DSP {

// Minimal raised-cosine crossfade between processed and dry signal, used by
// the element core for its bypass.
class BypassCrossfader {
 public:
  enum State : unsigned { kActive = 0, kFadingToBypass = 1, kBypassed = 2, kFadingToActive = 3 };

  BypassCrossfader(unsigned channels, unsigned fadeLength);

  void SetFadeLength(unsigned length);
  unsigned GetFadeLength() const { return static_cast<unsigned>(table_.size()); }
  unsigned GetNumChannels() const { return channels_; }

  // Starts a fade from the current point when the target changes.
  void SetTarget(bool bypassed);
  // Switches to the current target at once.
  void JumpToTarget();
  unsigned GetState() const { return state_; }
  bool IsFading() const { return state_ == kFadingToBypass || state_ == kFadingToActive; }

  // Mixes in place into processed: g * dry + (1 - g) * processed while fading
  // to bypass, the mirror image while fading back.
  void Process(unsigned frames, float* const* dry, float* const* processed);

 private:
  void BuildTable(unsigned length);

  unsigned channels_;
  std::vector<float> table_;
  unsigned state_ = kActive;
  bool target_ = false;
  unsigned position_ = 0;
};

}  // namespace DSP
