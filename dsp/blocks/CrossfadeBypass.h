#pragma once

#include <boost/function.hpp>

namespace DSP {

// Click-free switch of something that cannot change under running audio: on
// a trigger the signal fades out (raised cosine), the switch callback runs
// at the bottom, the output holds silent (or on an alternative signal) until
// the owner marks the change applied and the hold has passed, then fades
// back in. While no audio flows the callback runs at once.
class CrossfadeBypass {
 public:
  enum State : unsigned { kIdle = 0, kFadingOut = 1, kHolding = 2, kFadingIn = 3 };

  typedef boost::function<void()> SwitchCallback;
  // (offset into the block, frames) -> per-channel samples for those frames.
  typedef boost::function<float**(unsigned, unsigned)> AlternativeSignal;

  CrossfadeBypass(unsigned channels, unsigned fadeOutLength, unsigned holdLength, unsigned fadeInLength);
  ~CrossfadeBypass();

  void Trigger();
  // Starts a fade-out whatever the state.
  void StartFadeOut();
  // The requested change is applied; seen from the next Process on.
  void MarkChanged();
  void Process(unsigned frames, float** channels);
  // A fade-out in progress completes its switch first.
  void Reset();
  void SetSwitchCallback(const SwitchCallback& callback) { switchCallback_ = callback; }
  void SetAlternativeSignal(const AlternativeSignal& signal) { alternative_ = signal; }

  unsigned GetState() const { return state_; }
  bool IsSwitching() const { return phaseStarted_ != 0; }
  bool IsProcessing() const { return !notProcessing_; }

 private:
  void StartCycle();
  void RunSwitch();
  // Fades k frames from `offset` with g = 0.5 +- 0.5 cos((position + i) pi / L).
  void Fade(float** channels, unsigned offset, unsigned k, unsigned length, bool out);

  unsigned numChannels_;
  unsigned state_ = kIdle;
  unsigned fadeOutLength_;
  unsigned holdLength_;
  unsigned fadeInLength_;
  unsigned position_ = 0;
  unsigned phaseStarted_ = 0;
  bool changeApplied_ = false;
  bool retriggerQueued_ = false;
  bool queuedChangeApplied_ = false;
  bool notProcessing_ = true;
  SwitchCallback switchCallback_;
  AlternativeSignal alternative_;
};

// The name other code uses for this switch.
typedef CrossfadeBypass CrossfadeSwitch;

}  // namespace DSP
