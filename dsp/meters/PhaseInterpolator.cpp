/*
 * Turns a block of one channel into F rows of interpolated values, one row per phase of a FIR
 * filter. Init must come first, as it lays out the taps and sizes the histories. Each Process call
 * then puts its input behind the channel's last L - 1 samples, filters, and moves the newest L - 1
 * to the front for the next call. The kernels compute whole groups of positions, so they read and
 * write past n.
 */
#include "dsp/meters/PhaseInterpolator.h"

#include <algorithm>

#include "math/Simd.h"
#include "math/SimdFir.h"

// gcc notes that a 512-bit vector passed by value is passed differently with
// and without AVX-512; the helpers that take one are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace DSP {
namespace Meter {

namespace {

// Phases p .. p + G - 1 of 16 positions from x: each sum starts at zero and
// adds its products in increasing i.
template <int G>
TAVRO_SIMD_INLINE void PhaseGroupRows(const float* taps, unsigned L, const float* x, unsigned p, float* rows,
                                      size_t stride) {
  // Lanes are positions, not taps: a[g][0] sums positions 0 to 7 of a phase and a[g][1] positions
  // 8 to 15. This keeps the order of additions within each value that of a scalar FIR.
  Simd::Float8 a[G][2];
#pragma GCC unroll 4
  for (int g = 0; g < G; ++g) a[g][0] = a[g][1] = Simd::Float8{};
  const float* r = taps + size_t(p) * L;
  for (unsigned i = 0; i < L; ++i) {
    const Simd::Float8 x0 = Simd::Load(x + i), x1 = Simd::Load(x + i + 8);
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) {
      const float h = r[size_t(g) * L + i];
      a[g][0] += h * x0;
      a[g][1] += h * x1;
    }
  }
  for (int g = 0; g < G; ++g) {
    Simd::Store(rows + (p + g) * stride, a[g][0]);
    Simd::Store(rows + (p + g) * stride + 8, a[g][1]);
  }
}

#if TAVRO_SIMD_HAS_WIDE
typedef float Float16 __attribute__((vector_size(64)));
// The reduced alignment and may_alias allow loads from any float address, which the step of one
// sample per tap needs.
typedef float Float16U __attribute__((vector_size(64), aligned(4), may_alias));

// PhaseGroupRows of four phases with 512-bit vectors, 32 positions: the same
// products and sums, lane by lane.
__attribute__((target("arch=x86-64-v4"), noinline)) void InterpolateRowsWide(const float* taps, unsigned P,
                                                                              unsigned L, const float* x, unsigned n,
                                                                              float* rows, size_t stride) {
  for (unsigned m = 0; m < n; m += 32) {
    for (unsigned p = 0; p < P; p += 4) {
      Float16 a[4][2];
      for (int g = 0; g < 4; ++g) a[g][0] = a[g][1] = Float16{};
      const float* r = taps + size_t(p) * L;
      for (unsigned i = 0; i < L; ++i) {
        const Float16 x0 = *reinterpret_cast<const Float16U*>(x + m + i);
        const Float16 x1 = *reinterpret_cast<const Float16U*>(x + m + i + 16);
#pragma GCC unroll 4
        for (int g = 0; g < 4; ++g) {
          const float h = r[size_t(g) * L + i];
          a[g][0] += h * x0;
          a[g][1] += h * x1;
        }
      }
      for (int g = 0; g < 4; ++g) {
        *reinterpret_cast<Float16U*>(rows + (p + g) * stride + m) = a[g][0];
        *reinterpret_cast<Float16U*>(rows + (p + g) * stride + m + 16) = a[g][1];
      }
    }
  }
}
#endif

TAVRO_SIMD_KERNEL void InterpolateRows(const float* taps, unsigned P, unsigned L, const float* x, unsigned n,
                                       float* rows, size_t stride) {
#if TAVRO_SIMD_HAS_WIDE
  // The wide kernel takes phases only in fours; other counts need the remainder handling below.
  if (P % 4 == 0 && Simd::WideVectorsInUse()) return InterpolateRowsWide(taps, P, L, x, n, rows, stride);
#endif
  for (unsigned m = 0; m < n; m += 16) {
    unsigned p = 0;
    for (; p + 4 <= P; p += 4) PhaseGroupRows<4>(taps, L, x + m, p, rows + m, stride);
    // With P = 6, one group of four covers phases 0 to 3 and case 2 covers phases 4 and 5.
    switch (P - p) {
      case 3: PhaseGroupRows<3>(taps, L, x + m, p, rows + m, stride); break;
      case 2: PhaseGroupRows<2>(taps, L, x + m, p, rows + m, stride); break;
      case 1: PhaseGroupRows<1>(taps, L, x + m, p, rows + m, stride); break;
      default: break;
    }
  }
}

}  // namespace

void PhaseInterpolator::Init(unsigned channels, unsigned factor, const std::vector<float>& taps, unsigned maxBlock) {
  F_ = std::max(1u, factor);
  const unsigned count = std::max(1u, unsigned(taps.size()));
  // Rounded up so that every tap has a slot: 10 taps at factor 4 give L = 3, and the two slots
  // left over hold zero.
  L_ = (count + F_ - 1) / F_;
  latency_ = count / 2 >= 1 ? count / 2 - 1 : 0;
  maxBlock_ = std::max(1u, maxBlock);
  // Tap p + F j of the high rate weighs input m - j in phase p.
  rows_.assign(size_t(F_) * L_, 0.0f);
  for (unsigned p = 0; p < F_; ++p)
    for (unsigned j = 0; j < L_; ++j) {
      const size_t k = p + size_t(F_) * j;
      // Each row is stored reversed, so that the kernel walks taps and samples forward together.
      // With F = 4 and L = 3, phase 1 holds taps 9, 5, 1, and tap 1 meets the newest input.
      rows_[size_t(p) * L_ + (L_ - 1 - j)] = k < taps.size() ? taps[k] : 0.0f;
    }
  history_.assign(channels, std::vector<float>(L_ - 1 + RowLength(maxBlock_) + kGroup, 0.0f));
}

void PhaseInterpolator::Reset() {
  for (auto& h : history_) std::fill(h.begin(), h.end(), 0.0f);
}

void PhaseInterpolator::Process(unsigned c, const float* in, unsigned n, float* rows, unsigned stride) {
  if (c >= history_.size() || n == 0) return;
  // The history has no room for a longer block, so input past maxBlock_ is ignored.
  n = std::min(n, maxBlock_);
  std::vector<float>& h = history_[c];
  const unsigned keep = L_ - 1;
  std::copy(in, in + n, h.begin() + keep);
  // Position m reads h[m] to h[m + L - 1], and the last of these is in[m]; the values therefore
  // depend on no later input.
  InterpolateRows(rows_.data(), F_, L_, h.data(), n, rows, stride);
  // The ranges overlap when n < keep. Copying forward is still correct, because n is at least 1
  // and the destination starts before the source.
  std::copy(h.begin() + n, h.begin() + n + keep, h.begin());
}

}  // namespace Meter
}  // namespace DSP
