/*
 * Turns down spectral bands, the strongest ones most, while recent input peaks exceed ceiling.
 * init derives sizes, band layout and time constants from the sample rate and must come before
 * process. For each hop, process measures the overshoot on a delayed copy, sums the power of the
 * spectra from bank_ into bands over all channels, and turns both into one smoothed divisor per
 * band. Interpolated reciprocals of the divisors scale the bins before synthesis. All channels
 * share these gains, so their balance within a bin is kept.
 */
#include "dsp/blocks/SpectralShaper.h"

#include <algorithm>
#include <cmath>

#include "math/Simd.h"

namespace DSP {
namespace Shared {
namespace ZAV {

namespace {
constexpr float kWindowSeconds = 0.025f;
constexpr unsigned kOverlap = 16;
constexpr double kPi = 3.14159265358979323846;

double Warp(double f) { return 1125.0 * std::log(1.0 + f / 120.0); }
double Unwarp(double m) { return 120.0 * (std::exp(m / 1125.0) - 1.0); }
}  // namespace

SpectralShaper::SpectralShaper() = default;

unsigned SpectralShaper::sizeFor(float fs) {
  // Finds the first power of two, from 8 up, that covers 0.7 of the window time: 48 kHz asks for
  // 840 samples and gets 1024, so the hop is 64 and the latency 960. A size of 8 gives a hop of 0,
  // for which process does nothing.
  unsigned n = 8;
  while (double(n) < 0.7 * double(kWindowSeconds) * double(fs)) n *= 2;
  return n;
}

unsigned SpectralShaper::latencyFor(float fs) { return sizeFor(fs) - hopFor(fs); }
unsigned SpectralShaper::hopFor(float fs) { return sizeFor(fs) / kOverlap; }

void SpectralShaper::init(unsigned channels, float fs) {
  channels_ = channels;
  fs_ = fs;
  N_ = sizeFor(fs);
  hop_ = N_ / kOverlap;
  bins_ = N_ / 2 + 1;
  bank_.Init(int(channels), int(fs), int(std::max(hop_, 8192u)));
  bank_.Configure(kOverlap, -1, kWindowSeconds, -1.0f);
  averages_.Init(channels, N_ / 4, 1.0f);
  const unsigned maxWindow = std::max(1u, N_ / 2 - hop_ - 1);
  maxima_.Init(channels, maxWindow, 1.0f);  // the capacity for every speed
  delay_.assign(channels, std::vector<float>(N_ / 2 + 1, 0.0f));
  spectra_.assign(channels, std::vector<float>(N_ + 2, 0.0f));
  spectraPtr_.resize(channels);
  for (unsigned c = 0; c < channels; ++c) spectraPtr_[c] = spectra_[c].data();
  power_.assign(size_t(channels) * bins_, 0.0f);
  overshoot_.assign(hop_, 0.0f);
  energy_.assign(kBands, 0.0f);
  gain_.assign(bins_, 1.0f);
  RunningExp2<float> one;
  one.resetValue = 1.0f;
  one.state = 1.0f;
  divisor_.assign(kBands, one);
  // The order matters: updateSmoothing reads the span set here, and reset needs the window that
  // setSpeed computes.
  layoutBands();
  updateSmoothing();
  const float x = speedSet_ ? speed_ : 1.0f;
  // Clearing the flag defeats setSpeed's early return, since the sizes may have changed even if
  // the speed did not.
  speedSet_ = false;
  setSpeed(x);
  reset();
}

void SpectralShaper::layoutBands() {
  const double fs = fs_, N = N_;
  const double lo = std::min(0.4 * fs, 0.0), hi = std::min(0.5 * fs, 20000.0);
  const double m0 = Warp(lo);
  warpedSpan_ = float(Warp(hi) - m0);
  first_.assign(kBands, 0);
  last_.assign(kBands, 0);
  centre_.assign(kBands, 0);
  weightOffset_.assign(kBands + 1, 0);
  weights_.clear();
  for (unsigned k = 0; k < kBands; ++k) {
    double lower = Unwarp(m0 + k * double(warpedSpan_) / (kBands + 1));
    double centre = Unwarp(m0 + (k + 1) * double(warpedSpan_) / (kBands + 1));
    double upper = Unwarp(m0 + (k + 2) * double(warpedSpan_) / (kBands + 1));
    // Centres snap to bins. At 48 kHz and N = 1024 a bin is 46.875 Hz wide, so a centre of 100 Hz
    // moves to bin 2 at 93.75 Hz, and both edges shift by the same -6.25 Hz to keep the band's
    // shape. Centres stay at least one bin apart until the last bin is reached, which further
    // bands then share.
    long c = std::lround(centre * N / fs);
    if (k > 0 && c <= long(centre_[k - 1])) c = long(centre_[k - 1]) + 1;
    c = std::min<long>(c, long(bins_) - 1);
    const double shift = c * fs / N - centre;
    centre += shift;
    lower += shift;
    upper += shift;
    centre_[k] = unsigned(c);
    first_[k] = unsigned(std::max(0.0, std::ceil(lower * N / fs)));
    last_[k] = unsigned(std::min(double(bins_ - 1), std::floor(upper * N / fs)));
    weightOffset_[k] = unsigned(weights_.size());
    for (unsigned b = first_[k]; b <= last_[k]; ++b) {
      const double f = b * fs / N;
      double w;
      // The weight rises as a raised cosine from 0 at lower to 1 at centre and falls back to 0 at
      // upper, passing 0.5 midway. The first band is flat up to its centre, so its lowest bins
      // count in full.
      if (b <= centre_[k]) {
        if (k == 0)
          w = 1.0;
        else
          w = centre == lower ? 0.0 : 0.5 - 0.5 * std::cos(kPi * (f - lower) / (centre - lower));
      } else {
        w = upper == centre ? 1.0 : 0.5 - 0.5 * std::cos(kPi - kPi * (f - centre) / (upper - centre));
      }
      weights_.push_back(float(w));
    }
  }
  weightOffset_[kBands] = unsigned(weights_.size());
}

void SpectralShaper::setSpeed(float x) {
  if (speedSet_ && x == speed_) return;
  speed_ = x;
  speedSet_ = true;
  if (N_ == 0) return;
  // For x = 1 at 48 kHz and N = 1024, window_ is 96 samples and history_ is (512 - 64 - 96 - 1) /
  // 2 = 175. The divisors advance once per hop, so their coefficients below use the hop rate, here
  // 750 per second.
  const long w = std::lround(0.002 * double(x) * double(fs_));
  window_ = unsigned(std::max<long>(1, std::min<long>(long(N_ / 2) - long(hop_) - 1, w)));
  for (auto& q : maxima_) q.Init(window_, 1.0f);
  history_ = unsigned(std::max<long>(0, (long(N_ / 2) - long(hop_) - long(window_) - 1) / 2));
  const float hopRate = fs_ / float(hop_);
  const float rise = RunningExpCoefficient(0.002f * x, hopRate);
  const float fall = RunningExpCoefficient(0.01f * x, hopRate);
  for (auto& d : divisor_) {
    d.riseCoefficient = rise;
    d.fallCoefficient = fall;
    d.resetValue = 1.0f;
  }
}

void SpectralShaper::setFrequencySmoothing(float s) {
  smoothing_ = s;
  updateSmoothing();
}

void SpectralShaper::updateSmoothing() {
  const double c = 1.0 / (std::log(2.0) * 32.0 / (1125.0 * std::log(167.66667)));
  const double s = smoothing_;
  // Both pieces meet at s = 0.5 with K = c; s = 0 gives c / 4 and s = 1 gives 4c. A larger K
  // lowers v_ and so ties neighbouring bands closer together.
  const double K = s <= 0.5 ? 0.25 * c + 1.5 * c * s : c + 6.0 * c * (s - 0.5);
  v_ = K > 0.0 ? float(1.0 - std::exp(-(double(warpedSpan_) / kBands) / K)) : 1.0f;
}

void SpectralShaper::reset() {
  bank_.Reset();
  for (auto& d : delay_) std::fill(d.begin(), d.end(), 0.0f);
  delayPos_ = 0;
  for (auto& q : maxima_) q.Init(window_, 1.0f);
  for (auto& a : averages_) a.Reset();
  for (auto& d : divisor_) d.Reset();
}

namespace {

// gains[b] = 1 / (d + 1e-12) for b in [from, to), d interpolated from d0 at
// bin c0 to d1 at c0 + span, each value by the plain loop's operations.
TAVRO_SIMD_KERNEL
void InterpolateRun(unsigned c0, unsigned span, float d0, float d1, unsigned from, unsigned to, float* gains) {
  const float width = float(span), step = d1 - d0;
  unsigned b = from;
  const Simd::Float8 lane = {0, 1, 2, 3, 4, 5, 6, 7};
  for (; b + 8 <= to; b += 8) {
    const Simd::Float8 t = (lane + float(b - c0)) / width;
    Simd::Store(gains + b, 1.0f / (d0 + step * t + 1e-12f));
  }
  for (; b < to; ++b) {
    const float t = float(b - c0) / width;
    gains[b] = 1.0f / (d0 + step * t + 1e-12f);
  }
}

}  // namespace

void SpectralShaper::InterpolateGains(const unsigned* centres, const float* divisors, unsigned bands,
                                      unsigned bins, float* gains) {
  // Below the first centre and from the last one on, the end divisors; in
  // between, band k - 1's to band k's over [centres[k - 1], centres[k]).
  const float first = 1.0f / (divisors[0] + 1e-12f), last = 1.0f / (divisors[bands - 1] + 1e-12f);
  const unsigned low = std::min(centres[0], bins), high = std::max(low, std::min(centres[bands - 1], bins));
  std::fill(gains, gains + low, first);
  // The divisor is interpolated, not the gain: between 1 at bin 4 and 3 at bin 8, bin 6 gets 2 and
  // so a gain of 0.5. A run cut short at high still passes its full span, which keeps the slope
  // unchanged.
  for (unsigned k = 1; k < bands && centres[k - 1] < high; ++k) {
    const unsigned from = centres[k - 1], to = std::min(centres[k], high);
    if (to > from) InterpolateRun(from, centres[k] - from, divisors[k - 1], divisors[k], from, to, gains);
  }
  std::fill(gains + high, gains + bins, last);
}

void SpectralShaper::process(float** ch, unsigned n) {
  if (hop_ == 0 || channels_ == 0) return;
  const unsigned len = unsigned(delay_[0].size());
  // A ceiling of 0 or less makes each new overshoot value 1, meaning no excess.
  const float inv = ceiling > 0.0f ? 1.0f / ceiling : 0.0f;
  // Only whole hops are handled; up to hop_ - 1 trailing samples stay untouched.
  for (unsigned start = 0; start + hop_ <= n; start += hop_) {
    // Peak overshoot of the delayed input.
    // Channel by channel, each one's delay, maximum and average stepped
    // through the hop in order.
    float F = 0.0f;
    // Each sample is written before the read, so history_ = 0 reads the current one. Every channel
    // restarts from delayPos_, which moves on only after the channel loop.
    const unsigned firstRead = (delayPos_ + len - history_) % len;
    float* o = overshoot_.data();
    unsigned write = delayPos_;
    for (unsigned c = 0; c < channels_; ++c) {
      float* line = delay_[c].data();
      const float* x = ch[c] + start;
      unsigned read = firstRead;
      write = delayPos_;
      for (unsigned j = 0; j < hop_; ++j) {
        line[write] = x[j];
        o[j] = std::max(1.0f, std::fabs(line[read]) * inv);
        write = write + 1 == len ? 0 : write + 1;
        read = read + 1 == len ? 0 : read + 1;
      }
      maxima_[c].ProcessBlock(o, o, hop_);
      averages_[c].ProcessBlock(o, o, hop_);
      for (unsigned j = 0; j < hop_; ++j) {
        const float a = o[j] < 1e-30f ? 0.0f : o[j];
        F = std::max(F, a);
      }
    }
    delayPos_ = write;
    // Analysis and band energies.
    float** spectra = spectraPtr_.data();
    const unsigned C = channels_;
    bank_.Process(ch, hop_, spectra, int(start), 0);
    for (unsigned c = 0; c < C; ++c) {
      const float* __restrict s = spectra[c];
      float* __restrict p = power_.data() + size_t(c) * bins_;
      for (size_t b = 0, bins = bins_; b < bins; ++b) p[b] = s[2 * b] * s[2 * b] + s[2 * b + 1] * s[2 * b + 1];
    }
    // Four bands' sums side by side, each over its channels and bins in
    // order.
    static_assert(kBands % 4 == 0, "bands in fours");
    for (unsigned k0 = 0; k0 < kBands; k0 += 4) {
      float e[4] = {};
      const float* w[4];
      unsigned length[4];
      for (unsigned i = 0; i < 4; ++i) {
        w[i] = weights_.data() + weightOffset_[k0 + i];
        length[i] = last_[k0 + i] >= first_[k0 + i] ? last_[k0 + i] + 1 - first_[k0 + i] : 0u;
      }
      // Bands of 3, 4, 4 and 6 bins share three steps, and the remaining 0, 1, 1 and 3 bins follow
      // singly.
      const unsigned common = std::min(std::min(length[0], length[1]), std::min(length[2], length[3]));
      for (unsigned c = 0; c < C; ++c) {
        const float* p = power_.data() + size_t(c) * bins_;
        const float* q[4];
        for (unsigned i = 0; i < 4; ++i) q[i] = p + first_[k0 + i];
        for (unsigned j = 0; j < common; ++j)
#pragma GCC unroll 4
          for (unsigned i = 0; i < 4; ++i) e[i] += w[i][j] * q[i][j];
        for (unsigned i = 0; i < 4; ++i)
          for (unsigned j = common; j < length[i]; ++j) e[i] += w[i][j] * q[i][j];
      }
      for (unsigned i = 0; i < 4; ++i) energy_[k0 + i] = e[i];
    }
    float M = 0.0f;
    for (unsigned k = 0; k < kBands; ++k) {
      const float e = energy_[k];
      M = std::max(M, e);
    }
    // Band divisors, smoothed over time and across bands.
    const float drive = amount * std::max(0.0f, F - 1.0f) * 0.01f;
    for (unsigned k = 0; k < kBands; ++k)
      divisor_[k].Process(1.0f + std::sqrt(energy_[k] / (M + 1e-12f)) * drive);
    // One pass in each direction spreads a divisor both ways. With v_ = 0.5, states 1 and 3 become
    // 1 and 2, then 1.5 and 2. The result is written to state, so the next hop's smoothing over
    // time starts from it.
    for (unsigned k = 1; k < kBands; ++k)
      divisor_[k].state = divisor_[k - 1].state + (divisor_[k].state - divisor_[k - 1].state) * v_;
    for (unsigned k = kBands - 1; k-- > 0;)
      divisor_[k].state = divisor_[k + 1].state + (divisor_[k].state - divisor_[k + 1].state) * v_;
    // Per-bin gains, interpolated between band centres.
    float divisors[kBands];
    for (unsigned k = 0; k < kBands; ++k) divisors[k] = divisor_[k].state;
    InterpolateGains(centre_.data(), divisors, kBands, bins_, gain_.data());
    for (unsigned c = 0; c < C; ++c) {
      float* __restrict s = spectra[c];
      const float* __restrict g = gain_.data();
      for (size_t b = 0, bins = bins_; b < bins; ++b) {
        s[2 * b] *= g[b];
        s[2 * b + 1] *= g[b];
      }
    }
    // Comes last in the hop, since the overshoot and the analysis both need the unshaped input in
    // ch.
    bank_.Synthesize(ch, hop_, spectra, int(start), 0);
  }
}

}  // namespace ZAV
}  // namespace Shared
}  // namespace DSP
