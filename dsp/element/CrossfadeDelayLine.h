#pragma once

#include <vector>

namespace DSP {

// Delays one channel by a whole number of samples, in place, within a room
// fixed at construction. Until the line has run (from construction and after
// Reset) a new delay takes effect at once; afterwards the next sample starts
// a crossfade from the old read position to the new one in steps of 1/128,
// and a change asked for while one runs waits for it to end (the latest one
// counts). Allocation-free after construction.
class CrossfadeDelayLine {
 public:
  explicit CrossfadeDelayLine(unsigned room);

  unsigned GetRoom() const { return static_cast<unsigned>(buffer_.size()); }
  // The delay in use, or the pending one.
  unsigned GetDelay() const;
  // Run leaves the samples as they are: no delay, none pending, no glide.
  bool PassesThrough() const { return !retuning_ && !changePending_ && GetDelay() == 0; }
  // Ignored when delay is not below the room.
  void SetDelay(unsigned delay);
  void Run(float* x, unsigned n);
  // Takes n inputs (zeros for null) as Run does, leaving the line in the
  // state Run would leave it in, without producing the delayed samples.
  void Feed(const float* x, unsigned n);
  float Process(float x) {
    Run(&x, 1);
    return x;
  }
  // Contents zeroed and the fade ended; the delay (the pending one when there
  // is one) stays, and the line counts as not run.
  void Reset();

 private:
  static constexpr float kFadeStep = 1.0f / 128.0f;

  void StartRetune();
  // One sample's step of the positions and of a glide between delays.
  void StepSample(unsigned size);

  std::vector<float> buffer_;
  float fade_ = 0.0f;
  unsigned pendingDelay_ = 0;
  bool changePending_ = false;
  bool retuning_ = false;
  unsigned write_ = 0;
  unsigned read_ = 0;
  // Equal to the room while the line has not run.
  unsigned oldRead_;
};

}  // namespace DSP
