#pragma once

// What the loudness benchmarks share: programme-like noise made block by
// block, the calling thread's processor time, and the reference loudness
// library run as a meter display reads it.

#include <ebur128.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace bench_loudness {

// Coloured noise per channel whose level wanders by +-10 dB around -24 dBFS
// over 23 s; the same frames for the same seed, however they are taken.
class ProgrammeNoise {
 public:
  ProgrammeNoise(unsigned channels, double rate, unsigned seed = 11)
      : channels_(channels), rate_(rate), rng_(seed), lp_(channels, 0.0f) {}
  // The next n frames, planar (null: none) and interleaved (null: none).
  void Next(unsigned n, float* const* planar, float* interleaved) {
    for (unsigned i = 0; i < n; ++i, ++frame_) {
      const double level = std::pow(10.0, (-24.0 + 10.0 * std::sin(2 * M_PI * frame_ / (23.0 * rate_))) / 20.0);
      for (unsigned c = 0; c < channels_; ++c) {
        lp_[c] += 0.25f * (noise_(rng_) - lp_[c]);
        const float v = float(level * lp_[c]);
        if (planar) planar[c][i] = v;
        if (interleaved) interleaved[size_t(i) * channels_ + c] = v;
      }
    }
  }

 private:
  unsigned channels_;
  double rate_;
  std::mt19937 rng_;
  std::normal_distribution<float> noise_{0.0f, 1.0f};
  std::vector<float> lp_;
  uint64_t frame_ = 0;
};

inline double ThreadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// The reference library with integrated, short-term, range and true peak;
// momentary and short-term read every 100 ms of audio, their maxima kept.
class Ebur128Reference {
 public:
  Ebur128Reference(unsigned channels, unsigned rate) : channels_(channels), rate_(rate) {
    st_ = ebur128_init(channels, rate,
                       EBUR128_MODE_I | EBUR128_MODE_S | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
    if (channels == 6) {
      const int roles[6] = {EBUR128_LEFT, EBUR128_RIGHT, EBUR128_CENTER, EBUR128_UNUSED, EBUR128_LEFT_SURROUND,
                            EBUR128_RIGHT_SURROUND};
      for (unsigned c = 0; c < 6; ++c) ebur128_set_channel(st_, c, roles[c]);
    }
  }
  ~Ebur128Reference() { ebur128_destroy(&st_); }
  Ebur128Reference(const Ebur128Reference&) = delete;
  Ebur128Reference& operator=(const Ebur128Reference&) = delete;

  void Add(const float* interleaved, unsigned n) {
    ebur128_add_frames_float(st_, interleaved, n);
    added_ += n;
    sinceRead_ += n;
    if (sinceRead_ >= rate_ / 10) {
      sinceRead_ -= rate_ / 10;
      double v;
      if (added_ >= rate_ * 4 / 10 && ebur128_loudness_momentary(st_, &v) == EBUR128_SUCCESS)
        maxMomentary = std::max(maxMomentary, v);
      if (added_ >= rate_ * 3 && ebur128_loudness_shortterm(st_, &v) == EBUR128_SUCCESS)
        maxShortTerm = std::max(maxShortTerm, v);
    }
  }
  void Finish() {
    ebur128_loudness_global(st_, &integrated);
    ebur128_loudness_range(st_, &range);
    double tp = 0;
    for (unsigned c = 0; c < channels_; ++c) {
      double p = 0;
      ebur128_true_peak(st_, c, &p);
      tp = std::max(tp, p);
    }
    truePeak = 20 * std::log10(std::max(tp, 1e-30));
  }

  double integrated = 0, range = 0, truePeak = 0, maxMomentary = -1e9, maxShortTerm = -1e9;

 private:
  ebur128_state* st_ = nullptr;
  unsigned channels_, rate_;
  uint64_t added_ = 0;
  unsigned sinceRead_ = 0;
};

}  // namespace bench_loudness
