#include "dsp/blocks/TruePeakInterpolator.h"

#include <algorithm>
#include <cmath>

namespace DSP {

namespace {

double BesselI0(double x) {
  double sum = 1.0, term = 1.0;
  for (int k = 1; k < 64; ++k) {
    term *= (x / 2) / k;
    sum += term * term;
    if (term * term < 1e-20 * sum) break;
  }
  return sum;
}

}  // namespace

void TruePeakInterpolator::Init(unsigned channels, unsigned factor, unsigned taps, float beta, unsigned maxBlock) {
  F_ = std::max(1u, factor);
  T_ = std::max(2u, taps & ~1u);
  maxBlock_ = maxBlock;
  const double pi = 3.14159265358979323846;
  const double half = T_ / 2.0;
  taps_.assign(size_t(T_) * F_, 0.0f);
  for (unsigned p = 0; p < F_; ++p) {
    // Input m - T + 1 + i sits at distance d = T/2 - 1 - i + p/F before the
    // interpolated point.
    double sum = 0.0;
    std::vector<double> h(T_);
    for (unsigned i = 0; i < T_; ++i) {
      const double d = half - 1.0 - double(i) + double(p) / F_;
      const double r = d / half;
      const double w = std::fabs(r) >= 1.0 ? 0.0 : BesselI0(beta * std::sqrt(1.0 - r * r)) / BesselI0(beta);
      h[i] = (d == 0.0 ? 1.0 : std::sin(pi * d) / (pi * d)) * w;
      sum += h[i];
    }
    // Unity gain at DC for every phase.
    for (unsigned i = 0; i < T_; ++i) taps_[size_t(i) * F_ + p] = float(h[i] / sum);
  }
  history_.assign(channels, std::vector<float>(T_ - 1 + maxBlock_, 0.0f));
}

void TruePeakInterpolator::Reset() {
  for (auto& h : history_) std::fill(h.begin(), h.end(), 0.0f);
}

void TruePeakInterpolator::Process(unsigned c, const float* in, unsigned n, float* out) {
  if (c >= history_.size()) return;
  std::vector<float>& hist = history_[c];
  const unsigned keep = T_ - 1;
  const unsigned F = F_, T = T_;
  const float* taps = taps_.data();
  for (unsigned start = 0; start < n; start += maxBlock_) {
    const unsigned k = std::min(maxBlock_, n - start);
    std::copy(in + start, in + start + k, hist.begin() + keep);
    for (unsigned m = 0; m < k; ++m) {
      const float* x = hist.data() + m;
      if (F == 8) {
        // The common factor with the eight sums held in registers; the same
        // products in the same order as below.
        float a0 = 0, a1 = 0, a2 = 0, a3 = 0, a4 = 0, a5 = 0, a6 = 0, a7 = 0;
        for (unsigned i = 0; i < T; ++i) {
          const float xi = x[i];
          const float* t = taps + size_t(i) * 8;
          a0 += t[0] * xi;
          a1 += t[1] * xi;
          a2 += t[2] * xi;
          a3 += t[3] * xi;
          a4 += t[4] * xi;
          a5 += t[5] * xi;
          a6 += t[6] * xi;
          a7 += t[7] * xi;
        }
        float* y = out + size_t(start + m) * 8;
        y[0] = a0, y[1] = a1, y[2] = a2, y[3] = a3, y[4] = a4, y[5] = a5, y[6] = a6, y[7] = a7;
        continue;
      }
      // The phases side by side: each lane sums its products in the order of
      // the inputs.
      float acc[64];
      float* y = F <= 64 ? acc : out + size_t(start + m) * F;
      std::fill(y, y + F, 0.0f);
      for (unsigned i = 0; i < T; ++i) {
        const float xi = x[i];
        const float* t = taps + size_t(i) * F;
        for (unsigned p = 0; p < F; ++p) y[p] += t[p] * xi;
      }
      if (y == acc) std::copy(acc, acc + F, out + size_t(start + m) * F);
    }
    std::copy(hist.begin() + k, hist.begin() + k + keep, hist.begin());
  }
}

}  // namespace DSP
