#include "dsp/meters/WeightingCascade.h"

#include <algorithm>

#include "math/Simd.h"

// The sections round as the scalar ones do: no contraction here (the build
// passes -ffp-contract=off as well).
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#endif

namespace DSP {
namespace Meter {

namespace {

// Lanes: stage 1 of channels a and b, stage 2 of a and b. Step i feeds input
// i to stage 1 and stage 1's output i - 2, rounded to float, to stage 2 (two
// behind, so that the path from one stage to the other does not lengthen
// the recursion); steps without a sample for a lane keep its histories.
// With MeanSquares, the inputs' one-pole mean squares run beside them.
template <bool MeanSquares>
TAVRO_SIMD_INLINE void RunPairOf(const double (*taps)[5], double* za, double* zb, const float* ina, const float* inb,
                                 float* outa, float* outb, unsigned n, float k, float* pa, float* pb, float* msa,
                                 float* msb) {
  typedef Simd::Double4 V;
  using Simd::Long4;
  const V b0 = {taps[0][0], taps[0][0], taps[1][0], taps[1][0]};
  const V b1 = {taps[0][1], taps[0][1], taps[1][1], taps[1][1]};
  const V b2 = {taps[0][2], taps[0][2], taps[1][2], taps[1][2]};
  const V a1 = {taps[0][3], taps[0][3], taps[1][3], taps[1][3]};
  const V a2 = {taps[0][4], taps[0][4], taps[1][4], taps[1][4]};
  V z0 = {za[0], zb[0], za[2], zb[2]};
  V z1 = {za[1], zb[1], za[3], zb[3]};
  V older = {}, old = {};  // outputs of the last two steps
  float ma = MeanSquares ? *pa : 0.0f, mb = MeanSquares ? *pb : 0.0f;
  const auto step = [&](unsigned i, bool masked) __attribute__((always_inline)) {
    const bool first = i < n, second = i >= 2;
    if (MeanSquares && first) {
      ma += (ina[i] * ina[i] - ma) * k;
      mb += (inb[i] * inb[i] - mb) * k;
      msa[i] = ma;
      msb[i] = mb;
    }
    const V x = {first ? double(ina[i]) : 0.0, first ? double(inb[i]) : 0.0, double(float(older[0])),
                 double(float(older[1]))};
    const V y = b0 * x + z0;
    const V next0 = (b1 * x + z1) - a1 * y;
    const V next1 = b2 * x - a2 * y;
    if (masked) {
      const Long4 live = {first ? -1 : 0, first ? -1 : 0, second ? -1 : 0, second ? -1 : 0};
      z0 = live ? next0 : z0;
      z1 = live ? next1 : z1;
    } else {
      z0 = next0;
      z1 = next1;
    }
    if (second) {
      outa[i - 2] = float(y[2]);
      outb[i - 2] = float(y[3]);
    }
    older = old;
    old = y;
  };
  const unsigned total = n + 2;
  unsigned i = 0;
  for (; i < 2 && i < total; ++i) step(i, true);
  for (; i < n; ++i) step(i, false);
  for (; i < total; ++i) step(i, true);
  if (MeanSquares) {
    *pa = ma;
    *pb = mb;
  }
  za[0] = z0[0];
  zb[0] = z0[1];
  za[2] = z0[2];
  zb[2] = z0[3];
  za[1] = z1[0];
  zb[1] = z1[1];
  za[3] = z1[2];
  zb[3] = z1[3];
}

TAVRO_SIMD_KERNEL void RunPair(const double (*taps)[5], double* za, double* zb, const float* ina, const float* inb,
                               float* outa, float* outb, unsigned n) {
  RunPairOf<false>(taps, za, zb, ina, inb, outa, outb, n, 0.0f, nullptr, nullptr, nullptr, nullptr);
}

TAVRO_SIMD_KERNEL void RunPairSquares(const double (*taps)[5], double* za, double* zb, const float* ina,
                                      const float* inb, float* outa, float* outb, unsigned n, float k, float* pa,
                                      float* pb, float* msa, float* msb) {
  RunPairOf<true>(taps, za, zb, ina, inb, outa, outb, n, k, pa, pb, msa, msb);
}

}  // namespace

void WeightingCascade::Init(unsigned channels, const double* first, const double* second, unsigned maxBlock) {
  channels_ = channels;
  maxBlock_ = std::max(1u, maxBlock);
  const double* stages[2] = {first, second};
  for (unsigned s = 0; s < 2; ++s) {
    const double* c = stages[s];
    const double a0 = c[3];
    const double t[5] = {c[0] / a0, c[1] / a0, c[2] / a0, c[4] / a0, c[5] / a0};
    std::copy(t, t + 5, taps_[s]);
  }
  z_.assign(size_t(channels) * 4, 0.0);
  const bool odd = channels % 2 != 0;
  spareIn_.assign(odd ? maxBlock_ : 0, 0.0f);
  spareOut_.assign(odd ? maxBlock_ : 0, 0.0f);
  spareSquares_.assign(odd ? maxBlock_ : 0, 0.0f);
  spareZ_.assign(4, 0.0);
}

void WeightingCascade::Reset() { std::fill(z_.begin(), z_.end(), 0.0); }

void WeightingCascade::Process(unsigned n, const float* const* in, float* const* out) {
  n = std::min(n, maxBlock_);
  if (n == 0) return;
  unsigned c = 0;
  for (; c + 1 < channels_; c += 2)
    RunPair(taps_, &z_[4 * size_t(c)], &z_[4 * size_t(c) + 4], in[c], in[c + 1], out[c], out[c + 1], n);
  // The last of an odd count beside a lane of silence that is dropped.
  if (c < channels_) {
    std::fill(spareZ_.begin(), spareZ_.end(), 0.0);
    RunPair(taps_, &z_[4 * size_t(c)], spareZ_.data(), in[c], spareIn_.data(), out[c], spareOut_.data(), n);
  }
}

void WeightingCascade::Process(unsigned n, const float* const* in, float* const* out, float k, float* states,
                               float* const* meanSquares) {
  n = std::min(n, maxBlock_);
  if (n == 0) return;
  unsigned c = 0;
  for (; c + 1 < channels_; c += 2)
    RunPairSquares(taps_, &z_[4 * size_t(c)], &z_[4 * size_t(c) + 4], in[c], in[c + 1], out[c], out[c + 1], n, k,
                   &states[c], &states[c + 1], meanSquares[c], meanSquares[c + 1]);
  if (c < channels_) {
    std::fill(spareZ_.begin(), spareZ_.end(), 0.0);
    float spareState = 0.0f;
    RunPairSquares(taps_, &z_[4 * size_t(c)], spareZ_.data(), in[c], spareIn_.data(), out[c], spareOut_.data(), n, k,
                   &states[c], &spareState, meanSquares[c], spareSquares_.data());
  }
}

}  // namespace Meter
}  // namespace DSP
