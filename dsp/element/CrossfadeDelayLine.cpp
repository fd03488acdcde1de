#include "dsp/element/CrossfadeDelayLine.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace DSP {

namespace {

// Stores n inputs at the write position and replaces them by the values at
// the read position, both advancing through the ring, as a sample-by-sample
// pass (store, then read) would: in runs that wrap neither position. A run
// whose read position lies ahead of the write position reads before it
// writes (it meets only older values there); otherwise it writes first (a
// read position behind meets the values just written). With no delay the
// inputs stay and the ring keeps the latest of them.
void RunRing(float* ring, unsigned size, unsigned& write, unsigned& read, float* x, unsigned n) {
  if (read == write) {
    const unsigned skip = n > size ? n - size : 0;
    write = static_cast<unsigned>((write + static_cast<uint64_t>(skip)) % size);
    for (unsigned i = skip; i < n;) {
      const unsigned m = std::min(n - i, size - write);
      std::memcpy(ring + write, x + i, m * sizeof(float));
      write = write + m == size ? 0 : write + m;
      i += m;
    }
    read = write;
    return;
  }
  constexpr unsigned kRun = 256;
  float held[kRun];
  for (unsigned i = 0; i < n;) {
    unsigned m = std::min(n - i, std::min(size - write, size - read));
    if (read > write) {
      m = std::min(m, kRun);
      std::memcpy(held, x + i, m * sizeof(float));
      std::memcpy(x + i, ring + read, m * sizeof(float));
      std::memcpy(ring + write, held, m * sizeof(float));
    } else {
      std::memcpy(ring + write, x + i, m * sizeof(float));
      std::memmove(x + i, ring + read, m * sizeof(float));
    }
    write = write + m == size ? 0 : write + m;
    read = read + m == size ? 0 : read + m;
    i += m;
  }
}

}  // namespace

CrossfadeDelayLine::CrossfadeDelayLine(unsigned room)
    : buffer_(std::max(room, 1u), 0.0f), oldRead_(static_cast<unsigned>(buffer_.size())) {}

unsigned CrossfadeDelayLine::GetDelay() const {
  if (changePending_) return pendingDelay_;
  return (write_ + GetRoom() - read_) % GetRoom();
}

void CrossfadeDelayLine::SetDelay(unsigned delay) {
  if (GetDelay() == delay || delay >= GetRoom()) return;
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
    oldRead_ = (oldRead_ + n) % size;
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
