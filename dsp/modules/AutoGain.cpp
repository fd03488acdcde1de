/*
 * Follows the loudness of a reference and an output signal with two one-pole levels and derives
 * from their ratio the gain that matches them. Long stretches use a closed form over weighted
 * magnitudes in place of the sample-by-sample recursion, wherever the floor cannot come into play.
 * Both levels share one coefficient and one weight table, built in the constructor.
 */
#include "dsp/modules/AutoGain.h"

#include <algorithm>
#include <cmath>

#include "math/Simd.h"

namespace DSP {

namespace {

// The sum over the frames of weight[i] times the sum of the channels'
// magnitudes at i.
TAVRO_SIMD_KERNEL double WeightedMagnitudes(const float* const* x, int channels, int n, const double* weight) {
  // Four frames at a time, summed over the channels before weighting; the frames left over are
  // added singly below.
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

// The two sums above of two blocks at once, each with the operations of
// its own in the same order (the same bits): the two chains of additions
// overlap.
TAVRO_SIMD_KERNEL void WeightedMagnitudesPair(const float* const* x, const float* const* y, int channels, int n,
                                              const double* weight, double& sumX, double& sumY) {
  Simd::Double4 accX = {0.0, 0.0, 0.0, 0.0};
  Simd::Double4 accY = {0.0, 0.0, 0.0, 0.0};
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    Simd::Double4 sx = {0.0, 0.0, 0.0, 0.0};
    Simd::Double4 sy = {0.0, 0.0, 0.0, 0.0};
    for (int c = 0; c < channels; ++c) {
      const Simd::Float4 vx = *reinterpret_cast<const Simd::Float4U*>(x[c] + i);
      const Simd::Float4 vy = *reinterpret_cast<const Simd::Float4U*>(y[c] + i);
      const Simd::Double4 dx = __builtin_convertvector(vx, Simd::Double4);
      const Simd::Double4 dy = __builtin_convertvector(vy, Simd::Double4);
      sx += dx < 0.0 ? -dx : dx;
      sy += dy < 0.0 ? -dy : dy;
    }
    const Simd::Double4 w = Simd::Load(weight + i);
    accX += w * sx;
    accY += w * sy;
  }
  double totalX = (accX[0] + accX[1]) + (accX[2] + accX[3]);
  double totalY = (accY[0] + accY[1]) + (accY[2] + accY[3]);
  for (; i < n; ++i) {
    double s = 0.0;
    for (int c = 0; c < channels; ++c) s += std::fabs(double(x[c][i]));
    totalX += weight[i] * s;
  }
  // The loop above left i at n, so y's remainder starts again at the first frame past the groups
  // of four: for n = 10 that is 8.
  for (i = n & ~3; i < n; ++i) {
    double s = 0.0;
    for (int c = 0; c < channels; ++c) s += std::fabs(double(y[c][i]));
    totalY += weight[i] * s;
  }
  sumX = totalX;
  sumY = totalY;
}

}  // namespace

AutoGain::AutoGain(int channels, float sampleRate)
    : channels_(channels), sampleRate_(sampleRate), alpha_(float(1.0 - std::exp(-1.0 / double(sampleRate)))) {
  // Slow followers only (at least 100 samples to 1/e): their growth over a
  // run stays small.
  if (alpha_ > 0.0f && alpha_ < 0.01f && channels_ > 0 && channels_ <= kMaxRunChannels) {
    // growth_[i] is p to the power -i, the weight that undoes the decay. An empty table, left by a
    // faster follower or an unsuitable channel count, sends Advance to the sample-by-sample path.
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
    // s is the sum of the channels' magnitudes, not their mean. A level under the floor is set to
    // 0, so a fading tail ends.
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
    // No run exceeds kRun, the last index in growth_.
    const int n = std::min(kRun, frames - done);
    for (int c = 0; c < channels_; ++c) rows[c] = channels[c] + done;
    // The magnitudes only add: the level stays above its start times the
    // decay over the run, kept twice the floor away from it.
    const double decay = 1.0 / growth_[size_t(n)];
    if (double(level) * decay >= 2.0 * double(kFloor)) {
      const double sum = WeightedMagnitudes(rows, channels_, n, growth_.data());
      // The recursion y = p * y + alpha * s, unrolled over n frames. For n = 1 the decay is p and
      // growth_[1] is 1 / p, which leaves p * level + alpha * s, the single step itself.
      level = float(decay * (double(level) + double(alpha_) * growth_[1] * sum));
    } else {
      AdvanceSamples(level, n, rows);
    }
    done += n;
  }
}

void AutoGain::MeasureBoth(int frames, float** reference, float** output) {
  if (growth_.empty()) {
    Advance(reference_, frames, reference);
    Advance(output_, frames, output);
    return;
  }
  // Advance's runs, of both levels together where both take the closed form.
  const float* rowsR[kMaxRunChannels];
  const float* rowsO[kMaxRunChannels];
  for (int done = 0; done < frames;) {
    const int n = std::min(kRun, frames - done);
    for (int c = 0; c < channels_; ++c) {
      rowsR[c] = reference[c] + done;
      rowsO[c] = output[c] + done;
    }
    const double decay = 1.0 / growth_[size_t(n)];
    const bool closedR = double(reference_) * decay >= 2.0 * double(kFloor);
    const bool closedO = double(output_) * decay >= 2.0 * double(kFloor);
    // If only one level qualifies, both go through Advance, which repeats the test for each. As n
    // is at most kRun, that is a single run with the same weights.
    if (closedR && closedO) {
      double sumR, sumO;
      WeightedMagnitudesPair(rowsR, rowsO, channels_, n, growth_.data(), sumR, sumO);
      reference_ = float(decay * (double(reference_) + double(alpha_) * growth_[1] * sumR));
      output_ = float(decay * (double(output_) + double(alpha_) * growth_[1] * sumO));
    } else {
      // The casts only fit Advance's parameter type; it reads the rows without writing to them.
      float** r = const_cast<float**>(rowsR);
      float** o = const_cast<float**>(rowsO);
      Advance(reference_, n, r);
      Advance(output_, n, o);
    }
    done += n;
  }
}

float AutoGain::GetGain() const {
  // The floor on both sides keeps the divisor from being 0 and gives a gain of 1, before the
  // limits, when both signals are silent. Levels of 0.2 and 0.1 give about 2.
  const float g = (reference_ + kFloor) / (output_ + kFloor);
  return std::min(std::max(g, kMinGain), kMaxGain);
}

}  // namespace DSP
