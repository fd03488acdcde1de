#include "dsp/element/CrossfadeDelayLine.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "dsp/element/RingRun.h"

namespace DSP {

CrossfadeDelayLine::CrossfadeDelayLine(unsigned room)
    : buffer_(std::max(room, 1u), 0.0f), oldRead_(static_cast<unsigned>(buffer_.size())) {}

unsigned CrossfadeDelayLine::GetDelay() const {
  if (changePending_) return pendingDelay_;
  // Both positions lie within the room.
  return write_ >= read_ ? write_ - read_ : write_ + GetRoom() - read_;
}

void CrossfadeDelayLine::SetDelay(unsigned delay) {
  if (delay >= GetRoom() || GetDelay() == delay) return;
  if (oldRead_ == GetRoom()) {
    read_ = (write_ + GetRoom() - delay) % GetRoom();
  } else {
    pendingDelay_ = delay;
    changePending_ = true;
  }
}

void CrossfadeDelayLine::Run(float* x, unsigned n) {
  const unsigned size = GetRoom();
  if (changePending_ && !retuning_) StartRetune();
  if (!retuning_) {
    RunRing(buffer_.data(), size, write_, read_, x, n);
    oldRead_ = AdvanceInRing(oldRead_, n, size);
    return;
  }
  for (unsigned i = 0; i < n; ++i) {
    if (!retuning_ && changePending_) StartRetune();
    buffer_[write_] = x[i];
    if (retuning_) {
      x[i] = buffer_[read_] * fade_ + buffer_[oldRead_] * (1.0f - fade_);
    } else {
      x[i] = buffer_[read_];
    }
    StepSample(size);
  }
}

void CrossfadeDelayLine::Feed(const float* x, unsigned n) {
  const unsigned size = GetRoom();
  if (size == 1) {
    // No delay but 0 and no glide: the ring keeps the latest input.
    if (n) buffer_[0] = x ? x[n - 1] : 0.0f;
    write_ = read_ = oldRead_ = 0;
    return;
  }
  if (changePending_ && !retuning_) StartRetune();
  if (!retuning_) {
    // Only the latest `size` inputs stay in the ring.
    const unsigned skip = n > size ? n - size : 0;
    unsigned w = AdvanceInRing(write_, skip, size);
    for (unsigned i = skip; i < n;) {
      const unsigned m = std::min(n - i, size - w);
      if (x) std::memcpy(buffer_.data() + w, x + i, m * sizeof(float));
      else std::fill(buffer_.data() + w, buffer_.data() + w + m, 0.0f);
      w = w + m == size ? 0 : w + m;
      i += m;
    }
    write_ = w;
    read_ = AdvanceInRing(read_, n, size);
    oldRead_ = AdvanceInRing(oldRead_, n, size);
    return;
  }
  for (unsigned i = 0; i < n; ++i) {
    if (!retuning_ && changePending_) StartRetune();
    buffer_[write_] = x ? x[i] : 0.0f;
    StepSample(size);
  }
}

void CrossfadeDelayLine::StepSample(unsigned size) {
  write_ = (write_ + 1) % size;
  read_ = (read_ + 1) % size;
  oldRead_ = (oldRead_ + 1) % size;
  if (retuning_) {
    fade_ += kFadeStep;
    if (fade_ >= 1.0f) {
      retuning_ = false;
      fade_ = 0.0f;
    }
  }
}

void CrossfadeDelayLine::Reset() {
  const unsigned delay = GetDelay();
  std::fill(buffer_.begin(), buffer_.end(), 0.0f);
  fade_ = 0.0f;
  changePending_ = false;
  retuning_ = false;
  write_ = 0;
  read_ = delay ? GetRoom() - delay : 0;
  oldRead_ = GetRoom();
}

void CrossfadeDelayLine::StartRetune() {
  oldRead_ = read_;
  read_ = (write_ + GetRoom() - pendingDelay_) % GetRoom();
  fade_ = kFadeStep;
  retuning_ = true;
  changePending_ = false;
}

}  // namespace DSP
