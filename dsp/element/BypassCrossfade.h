#pragma once

#include <vector>

namespace DSP {

// Click-free bypass of an element: when the bypass request changes, mixes
// the dry signal into the processed (wet) one along a raised-cosine ramp of
// L frames, computed in double precision. Every change fades; a fade
// reversed midway resumes at L - position, the exact mirror of its mix
// level. The element core keeps the dry signal, and switches at once where
// no audio has played since a reset by calling Reset after SetBypassed.
class BypassCrossfade {
 public:
  enum State : unsigned { kWet = 0, kFadingToDry = 1, kDry = 2, kFadingToWet = 3 };

  BypassCrossfade(unsigned channels, unsigned length);

  // Rebuilds the ramp for max(length, 1) frames.
  void SetLength(unsigned length);
  unsigned GetState() const { return state_; }
  bool IsFading() const { return fading_; }
  bool IsBypassed() const { return bypassed_; }
  unsigned GetLength() const { return fadeLength_; }

  void SetBypassed(bool bypassed);
  // Mixes into wet; channels whose dry or wet pointer is null are left alone.
  void Process(unsigned frames, float* const* dry, float* const* wet);
  // Goes to dry or wet at once, as requested, without a fade.
  void Reset();

 private:
  void UpdateState();
  void StartFade();
  void MirrorFade();

  unsigned numChannels_;
  unsigned fadeLength_ = 1;
  unsigned state_ = kWet;
  bool bypassed_ = false;
  unsigned position_ = 0;
  bool fading_ = false;
  std::vector<float> ramp_;
};

}  // namespace DSP
