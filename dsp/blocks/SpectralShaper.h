#pragma once

#include <vector>

#include "dsp/kernels/OversampledFilterbank.h"
#include "dsp/kernels/RunningSmoothers.h"

namespace DSP {
namespace Shared {
namespace ZAV {

// Overshoot-driven spectral tilt in front of the maximizer's limiter: the
// louder a band is against the loudest one while the signal overshoots the
// ceiling, the more it is turned down, on a warped frequency scale of 32
// bands with attack/release smoothing over time and adjustable smoothing
// across bands. Transparent (apart from its latency) without overshoot.
class SpectralShaper {
 public:
  SpectralShaper();

  // Allocates; calls setSpeed(1) when no speed was set yet.
  void init(unsigned channels, float sampleRate);
  // Skipped when x equals the stored speed. Allocates nothing after init.
  void setSpeed(float x);
  void setFrequencySmoothing(float s);
  void reset();
  // In place; n must be a multiple of hop().
  void process(float** channels, unsigned n);

  unsigned hop() const { return hop_; }
  static unsigned latencyFor(float sampleRate);
  static unsigned hopFor(float sampleRate);

  // Read by the tests and the owner.
  unsigned bandCount() const { return kBands; }
  float bandDivisor(unsigned k) const { return divisor_[k].state; }
  unsigned centreBin(unsigned k) const { return centre_[k]; }
  float acrossBandCoefficient() const { return v_; }

  // Per-bin gains 1 / (d + 1e-12) for bins bins from the band divisors,
  // interpolated linearly between the strictly rising centre bins, constant
  // beyond the first and last.
  static void InterpolateGains(const unsigned* centres, const float* divisors, unsigned bands, unsigned bins,
                               float* gains);

  float ceiling = 0.5f;
  float amount = 50.0f;

 private:
  static constexpr unsigned kBands = 32;
  static unsigned sizeFor(float sampleRate);
  void layoutBands();
  void updateSmoothing();

  unsigned channels_ = 0, N_ = 0, hop_ = 0, bins_ = 0;
  float fs_ = 0.0f;
  float speed_ = 0.0f;
  bool speedSet_ = false;
  float smoothing_ = 0.5f, v_ = 1.0f, warpedSpan_ = 0.0f;

  OversampledFilterbank bank_;
  RunningHanns<float> averages_;
  // Input delay line per channel (capacity for the longest history).
  std::vector<std::vector<float>> delay_;
  unsigned delayPos_ = 0, history_ = 0;
  // Sliding maximum per channel over window_ inputs, filled with 1 (never
  // above an overshoot ratio, which is at least 1).
  RunningMaxs<float> maxima_;
  unsigned window_ = 1;

  std::vector<std::vector<float>> spectra_;
  std::vector<float*> spectraPtr_;
  std::vector<float> power_;  // bins per channel
  std::vector<float> overshoot_;  // one hop of one channel
  std::vector<float> energy_;
  std::vector<RunningExp2<float>> divisor_;
  std::vector<unsigned> first_, last_, centre_, weightOffset_;
  std::vector<float> weights_;
  std::vector<float> gain_;  // per bin
};

}  // namespace ZAV
}  // namespace Shared
}  // namespace DSP
