#pragma once

// Hann-weighted moving average over the last L = 2N + 1 values at a constant
// cost per value: a sliding one-bin DFT of the window (one cycle per window,
// shifted by half a slot) added to the running sum. Exact sums are recomputed
// from the window every `recompute period` passes; the smoothers of one
// RunningHanns start at staggered pass counts so that they do not recompute
// in the same pass. Nothing allocates after Configure and the first Reset.

#include <cmath>
#include <cstdint>
#include <vector>

namespace Ormelin {

template <typename T>
class RunningHann {
 public:
  virtual ~RunningHann() = default;

  // Sets the window of 2N + 1 values and refills it with `initial`.
  void Configure(int32_t halfWidth, T initial) {
    clean_ = false;
    halfWidth_ = halfWidth < 0 ? 0 : halfWidth;
    initial_ = initial;
    const uint32_t L = Length();
    scale_ = T(1) / T(L);
    if (halfWidth_ == 0) {
      cos_ = sin_ = startRe_ = startIm_ = T(0);
    } else {
      const double pi = 3.14159265358979323846;
      cos_ = T(std::cos(2.0 * pi / L));
      sin_ = T(std::sin(2.0 * pi / L));
      startRe_ = T(-std::cos(pi / L));
      startIm_ = T(std::sin(pi / L));
    }
    Reset();
  }

  T Process(T x) {
    clean_ = false;
    const T d = x - window_[pos_];
    const T re = re_ * cos_ + im_ * sin_ + startRe_ * d;
    const T im = im_ * cos_ - re_ * sin_ + startIm_ * d;
    re_ = re;
    im_ = im;
    sum_ += d;
    window_[pos_] = x;
    if (++pos_ == Length()) {
      pos_ = 0;
      if (++passes_ >= period_) {
        passes_ = 0;
        Recompute();
      }
    }
    return (sum_ + re_) * scale_;
  }

  // Refills the window with the initial value; nothing when still clean.
  void Reset() {
    if (clean_) return;
    window_.assign(Length(), initial_);
    pos_ = 0;
    sum_ = T(Length()) * initial_;
    re_ = im_ = T(0);
    clean_ = true;
  }

  uint32_t Length() const { return 2u * uint32_t(halfWidth_) + 1u; }
  int32_t HalfWidth() const { return halfWidth_; }
  uint32_t PassCount() const { return passes_; }
  uint32_t RecomputePeriod() const { return period_; }
  void SetPasses(uint32_t passCount, uint32_t period) {
    passes_ = passCount;
    period_ = period == 0 ? 1 : period;
  }

 private:
  void Recompute() {
    re_ = im_ = sum_ = T(0);
    T g = startRe_, h = -startIm_;
    for (uint32_t i = 0; i < Length(); ++i) {
      re_ += window_[i] * g;
      im_ += window_[i] * h;
      sum_ += window_[i];
      const T g2 = g * cos_ - h * sin_;
      h = g * sin_ + h * cos_;
      g = g2;
    }
  }

  bool clean_ = false;
  int32_t halfWidth_ = 0;
  uint32_t pos_ = 0;
  uint32_t passes_ = 0;
  uint32_t period_ = 128;
  std::vector<T> window_ = std::vector<T>(1, T(0));
  T initial_ = T(0);
  T scale_ = T(1);
  T cos_ = T(0), sin_ = T(0), startRe_ = T(0), startIm_ = T(0);
  T re_ = T(0), im_ = T(0), sum_ = T(0);
};

// One smoother per channel or role.
template <typename T>
class RunningHanns : public std::vector<RunningHann<T>> {
 public:
  virtual ~RunningHanns() = default;

  void Configure(unsigned count, int32_t halfWidth, T initial) {
    this->resize(count);
    for (unsigned i = 0; i < count; ++i) {
      RunningHann<T>& h = (*this)[i];
      h.Configure(halfWidth, initial);
      h.SetPasses(uint32_t(std::floor(double(i) * 127.0 / double(count) + 0.5)), 128);
    }
  }
};

}  // namespace Ormelin
