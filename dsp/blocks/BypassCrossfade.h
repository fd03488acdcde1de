#pragma once

#include <vector>

#include "TsBase/Util/CheckedValue.h"

namespace DSP {

// Click-free bypass of an element: keeps a copy of the dry input and, when
// the bypass request changes, mixes dry and wet with a raised-cosine ramp of
// L frames. Before any audio (and after Reset) changes switch at once.
class BypassCrossfade {
 public:
  enum State : unsigned { kWet = 0, kFadingToDry = 1, kDry = 2, kFadingToWet = 3 };

  BypassCrossfade(unsigned channels, unsigned length);

  // Rebuilds the ramp for max(length, 1) frames.
  void SetLength(unsigned length);
  // Reserves the dry copies so that capturing up to `frames` never allocates.
  void ReserveDry(unsigned frames);
  unsigned GetState() const { return state_; }
  bool IsFading() const { return fading_; }
  bool IsBypassed() const { return bypassed_; }
  unsigned GetLength() const { return fadeLength_; }

  void SetBypassed(bool bypassed);
  // Copies the dry input; `in` will hold the processed block.
  void CaptureDry(unsigned frames, float* const* in);
  // Mixes the captured dry block into the processed one.
  void ApplyCaptured();
  // Mixes into wet.
  void Process(unsigned frames, float* const* dry, float* const* wet);
  void Reset();

 private:
  void UpdateState();
  void StartFade();
  void MirrorFade();

  unsigned numChannels_;
  unsigned fadeLength_ = 1;
  unsigned state_ = kWet;
  bool bypassed_ = false;
  bool immediate_ = true;
  unsigned position_ = 0;
  bool fading_ = false;
  std::vector<float> ramp_;
  checked_value<unsigned> capturedFrames_;
  checked_value<float* const*> capturedTargets_;
  std::vector<std::vector<float>> dryCopies_;
  std::vector<float*> dryPointers_;
};

}  // namespace DSP
