#include "dsp/modules/AutoGain.h"

#include <algorithm>
#include <cmath>

#include "math/Simd.h"

namespace DSP {

namespace {

// The sum over the frames of weight[i] times the sum of the channels'
// magnitudes at i.
TAVRO_SIMD_KERNEL double WeightedMagnitudes(const float* const* x, int channels, int n, const double* weight) {
  Simd::Double4 acc = {0.0, 0.0, 0.0, 0.0};
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    Simd::Double4 s = {0.0, 0.0, 0.0, 0.0};
    for (int c = 0; c < channels; ++c) {
      const Simd::Float4 v = *reinterpret_cast<const Simd::Float4U*>(x[c] + i);
      const Simd::Double4 d = __builtin_convertvector(v, Simd::Double4);
      s += d < 0.0 ? -d : d;
    }
    acc += Simd::Load(weight + i) * s;
  }
  double total = (acc[0] + acc[1]) + (acc[2] + acc[3]);
  for (; i < n; ++i) {
    double s = 0.0;
    for (int c = 0; c < channels; ++c) s += std::fabs(double(x[c][i]));
    total += weight[i] * s;
  }
  return total;
}

}  // namespace

AutoGain::AutoGain(int channels, float sampleRate)
    : channels_(channels), sampleRate_(sampleRate), alpha_(float(1.0 - std::exp(-1.0 / double(sampleRate)))) {
  // Slow followers only (at least 100 samples to 1/e): their growth over a
  // run stays small.
  if (alpha_ > 0.0f && alpha_ < 0.01f && channels_ > 0 && channels_ <= kMaxRunChannels) {
    const double p = 1.0 - double(alpha_);
    growth_.resize(kRun + 1);
    growth_[0] = 1.0;
    for (int i = 1; i <= kRun; ++i) growth_[i] = growth_[i - 1] / p;
  }
}

void AutoGain::AdvanceSamples(float& level, int frames, const float* const* channels) const {
  float y = level;
  for (int i = 0; i < frames; ++i) {
    float s = 0.0f;
    for (int c = 0; c < channels_; ++c) s += std::fabs(channels[c][i]);
    y = y + (s - y) * alpha_;
    if (y < kFloor) y = 0.0f;
  }
  level = y;
}

void AutoGain::Advance(float& level, int frames, float** channels) const {
  if (growth_.empty()) {
    AdvanceSamples(level, frames, channels);
    return;
  }
  const float* rows[kMaxRunChannels];
  for (int done = 0; done < frames;) {
    const int n = std::min(kRun, frames - done);
    for (int c = 0; c < channels_; ++c) rows[c] = channels[c] + done;
    // The magnitudes only add: the level stays above its start times the
    // decay over the run, kept twice the floor away from it.
    const double decay = 1.0 / growth_[size_t(n)];
    if (double(level) * decay >= 2.0 * double(kFloor)) {
      const double sum = WeightedMagnitudes(rows, channels_, n, growth_.data());
      level = float(decay * (double(level) + double(alpha_) * growth_[1] * sum));
    } else {
      AdvanceSamples(level, n, rows);
    }
    done += n;
  }
}

void AutoGain::MeasureBoth(int frames, float** reference, float** output) {
  Advance(reference_, frames, reference);
  Advance(output_, frames, output);
}

float AutoGain::GetGain() const {
  const float g = (reference_ + kFloor) / (output_ + kFloor);
  return std::min(std::max(g, kMinGain), kMaxGain);
}

}  // namespace DSP
