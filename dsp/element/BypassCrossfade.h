#pragma once

#include <vector>

#include "TsBase/Util/CheckedValue.h"

namespace DSP {

// Click-free bypass: when the bypass request changes, mixes the dry signal
// into the processed (wet) one along a raised-cosine ramp of L frames. The dry
// signal is either kept by the caller (Process) or copied here before
// processing (CaptureDry, then ApplyCaptured).
class BypassCrossfade {
 public:
  enum State : unsigned { kWet = 0, kFadingToDry = 1, kDry = 2, kFadingToWet = 3 };

  // kBlock: before any audio and after Reset, changes switch at once; a fade
  // reversed midway resumes at L - position - 1; the ramp is computed in single
  // precision. kElement (the element core's bypass, which sets its state
  // itself on reset): every change fades; a reversal resumes at L - position,
  // the exact mirror of the mix level; the ramp is computed in double precision.
  enum class Variant { kBlock, kElement };

  BypassCrossfade(unsigned channels, unsigned length, Variant variant = Variant::kBlock);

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
  // Mixes into wet; channels whose dry or wet pointer is null are left alone.
  void Process(unsigned frames, float* const* dry, float* const* wet);
  // Goes to dry or wet at once, as requested, without a fade.
  void Reset();

 private:
  void UpdateState();
  void StartFade();
  void MirrorFade();

  unsigned numChannels_;
  Variant variant_;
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
