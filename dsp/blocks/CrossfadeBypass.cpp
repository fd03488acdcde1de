/*
 * Moves audio through fade-out, hold and fade-in, with one position counter that starts over in
 * each phase. Trigger starts or queues a cycle, and Process advances it and runs the callback once
 * the fade-out has reached its end. The hold does not count down until MarkChanged has reported
 * the change, so the output stays held for as long as that call is missing. Before the first
 * Process, and after Reset, Trigger runs the callback directly.
 */
#include "dsp/blocks/CrossfadeBypass.h"

#include <algorithm>
#include <cmath>

namespace DSP {

namespace {
const float kPiF = 3.1415927f;
}

CrossfadeBypass::CrossfadeBypass(unsigned channels, unsigned fadeOutLength, unsigned holdLength, unsigned fadeInLength)
    : numChannels_(channels), fadeOutLength_(fadeOutLength), holdLength_(holdLength), fadeInLength_(fadeInLength) {}

CrossfadeBypass::~CrossfadeBypass() = default;

void CrossfadeBypass::RunSwitch() {
  // Calling an empty boost::function throws, so an unset callback is skipped.
  if (switchCallback_) switchCallback_();
}

void CrossfadeBypass::StartCycle() {
  state_ = kFadingOut;
  position_ = 0;
  phaseStarted_ = 1;
}

void CrossfadeBypass::Trigger() {
  if (notProcessing_) {
    RunSwitch();
    return;
  }
  switch (state_) {
    case kIdle:
      StartCycle();
      changeApplied_ = false;
      break;
    case kFadingOut:
      break;  // the running cycle will switch
    case kHolding:
      // The output is already held, so the switch runs now and the hold starts over.
      position_ = 0;
      phaseStarted_ = 1;
      // Cleared before the callback runs, so that a MarkChanged from inside it is kept.
      changeApplied_ = false;
      RunSwitch();
      break;
    case kFadingIn:
      retriggerQueued_ = true;
      break;
  }
}

void CrossfadeBypass::StartFadeOut() {
  StartCycle();
  changeApplied_ = false;
}

void CrossfadeBypass::MarkChanged() {
  if (notProcessing_) return;
  // With a retrigger waiting, the mark belongs to the next cycle and not to the one that is
  // finishing.
  if (retriggerQueued_)
    queuedChangeApplied_ = true;
  else
    changeApplied_ = true;
}

void CrossfadeBypass::Reset() {
  // In the later phases the callback has already run.
  if (state_ == kFadingOut) RunSwitch();
  state_ = kIdle;
  retriggerQueued_ = false;
  queuedChangeApplied_ = false;
  notProcessing_ = true;
}

void CrossfadeBypass::Fade(float** channels, unsigned offset, unsigned k, unsigned length, bool out) {
  float** alt = alternative_ ? alternative_(offset, k) : nullptr;
  for (unsigned c = 0; c < numChannels_; ++c) {
    float* x = channels[c] + offset;
    const float* a = alt ? alt[c] : nullptr;
    for (unsigned i = 0; i < k; ++i) {
      // With length 4 a fade-out multiplies by 1, 0.854, 0.5 and 0.146; position_ carries the
      // curve across block borders.
      float phase = static_cast<float>(position_ + i) * kPiF / static_cast<float>(length);
      float g = out ? 0.5f + 0.5f * std::cos(phase) : 0.5f - 0.5f * std::cos(phase);
      x[i] = a ? (x[i] - a[i]) * g + a[i] : x[i] * g;
    }
  }
}

void CrossfadeBypass::Process(unsigned frames, float** channels) {
  notProcessing_ = false;
  // Read once here: a mark made by the callback during this call counts from the next one.
  bool changed = changeApplied_;
  unsigned off = 0;
  while (off < frames) {
    unsigned remaining = frames - off;
    switch (state_) {
      case kIdle:
        if (!retriggerQueued_) return;
        retriggerQueued_ = false;
        StartCycle();
        changeApplied_ = queuedChangeApplied_;
        changed = changeApplied_;
        queuedChangeApplied_ = false;
        break;
      case kFadingOut: {
        const unsigned length = fadeOutLength_;
        if (position_ < length) {
          unsigned k = std::min(remaining, length - position_);
          Fade(channels, off, k, length, true);
          position_ += k;
          off += k;
        }
        // Tested again so that the switch follows in the same block, and so that a length of 0
        // moves on without using samples.
        if (position_ >= length) {
          position_ = 0;
          phaseStarted_ = 1;
          state_ = kHolding;
          RunSwitch();
        }
        break;
      }
      case kHolding: {
        if (changed && position_ >= holdLength_) {
          position_ = 0;
          phaseStarted_ = 1;
          state_ = kFadingIn;
          break;
        }
        unsigned k = remaining;
        // position_ is below holdLength_ here, so k is at least 1. A hold of 100 in blocks of 64
        // takes 64 and then 36 frames, and the fade-in starts within the second block.
        if (changed) k = std::min(k, holdLength_ - position_);
        float** alt = alternative_ ? alternative_(off, k) : nullptr;
        for (unsigned c = 0; c < numChannels_; ++c) {
          float* x = channels[c] + off;
          if (alt)
            std::copy(alt[c], alt[c] + k, x);
          else
            std::fill(x, x + k, 0.0f);
        }
        off += k;
        if (changed) position_ += k;
        break;
      }
      case kFadingIn: {
        const unsigned length = fadeInLength_;
        if (position_ < length) {
          unsigned k = std::min(remaining, length - position_);
          Fade(channels, off, k, length, false);
          position_ += k;
          off += k;
        }
        if (position_ >= length) {
          phaseStarted_ = 0;
          // If frames remain, the loop goes on in kIdle, where a queued retrigger starts its
          // fade-out in the same block.
          state_ = kIdle;
        }
        break;
      }
      default:
        return;
    }
  }
}

}  // namespace DSP
