#pragma once

// The staggered form of one or two double-precision biquad lanes, for
// BiquadLanes. Each lane count is a kernel of its own, in a unit of its own:
// inlined into the lanes' kernel with the groups' variants, they made one
// function whose optimisation took gcc a minute and a half.

#include "math/Simd.h"
#include "math/SimdIir.h"

#include <type_traits>

// The cascades must round as the scalar sections do: no contraction here
// (the build passes -ffp-contract=off as well).
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#endif

// In the sanitizer builds each variant is a function of its own: inlined
// into its kernel, the unrolled loops of some hundred variants made one
// function whose loop analyses took many minutes to compile (the
// undefined-behaviour checks of every unrolled index multiplied them). Each
// variant's operations are the same either way, so are its bits.
#if defined(TAVRO_SIMD_SEPARATE_VARIANTS)
#define TAVRO_IIR_VARIANT __attribute__((noinline))
#else
#define TAVRO_IIR_VARIANT TAVRO_SIMD_INLINE
#endif

namespace Simd {

// One lane (StaggeredOneLane) or two (StaggeredTwoLanes) of a cascade of two
// or more sections, at most kMaxLaneSections.
void StaggeredOneLane(BiquadLane* lanes, int sections, int n);
void StaggeredTwoLanes(BiquadLane* lanes, int sections, int n);

namespace Staggering {

// One or two lanes (K) of a cascade of two or more sections, its sections
// staggered across the vector: slot j of vector v runs lane j % K's section
// L v + j / K (L = 4 / K), one sample behind the section before it, so that
// section s takes in iteration i the sample i - s, and its input is what the
// slot before it gave in the iteration before. Each section still computes
// its samples in order with the scalar operations, so the bits are those of
// Group; the first and last S - 1 iterations, where some slots have no
// sample, leave those slots' histories as they are. Slots past the last
// section have zero taps and feed nothing that is read.
template <int K, int FixedP>
TAVRO_IIR_VARIANT void Staggered(BiquadLaneOf<double>* lane, int S, int n) {
  constexpr int L = 4 / K;
  constexpr int kMaxVectors = (kMaxLaneSections + L - 1) / L;
  const int P = FixedP > 0 ? FixedP : (S + L - 1) / L;
  Double4 b0[kMaxVectors], b1[kMaxVectors], b2[kMaxVectors], a1[kMaxVectors], a2[kMaxVectors], z0[kMaxVectors],
      z1[kMaxVectors], first[kMaxVectors], y[kMaxVectors];
  for (int v = 0; v < P; ++v) {
    double t[8][4] = {};
    for (int j = 0; j < 4; ++j) {
      const int c = j % K, section = L * v + j / K;
      t[7][j] = double(section);
      if (section >= S) continue;
      const double* taps = lane[c].taps + 6 * section;
      t[0][j] = taps[0];
      t[1][j] = taps[1];
      t[2][j] = taps[2];
      t[3][j] = taps[4];
      t[4][j] = taps[5];
      t[5][j] = lane[c].z[2 * section];
      t[6][j] = lane[c].z[2 * section + 1];
    }
    b0[v] = LoadFour(t[0]);
    b1[v] = LoadFour(t[1]);
    b2[v] = LoadFour(t[2]);
    a1[v] = LoadFour(t[3]);
    a2[v] = LoadFour(t[4]);
    z0[v] = LoadFour(t[5]);
    z1[v] = LoadFour(t[6]);
    first[v] = LoadFour(t[7]);
    y[v] = Double4{0.0, 0.0, 0.0, 0.0};
  }
  const int last = S - 1, lastVector = last / L, lastSlot = (last % L) * K;
  const float* in[2] = {lane[0].in, lane[K - 1].in};
  float* out[2] = {lane[0].out, lane[K - 1].out};
  // One iteration; Masked keeps the histories of slots without a sample.
  const auto step = [&](int i, auto masked) __attribute__((always_inline)) {
    Double4 x = {0.0, 0.0, 0.0, 0.0};
    if (i < n) {
      if (K == 2) {
        x[2] = double(in[0][i]);
        x[3] = double(in[1][i]);
      } else {
        x[3] = double(in[0][i]);
      }
    }
    Double4 previous = x;
#pragma GCC unroll 8
    for (int v = 0; v < P; ++v) {
      const Double4 from = y[v];
      const Double4 u = K == 2 ? __builtin_shufflevector(previous, from, 2, 3, 4, 5)
                               : __builtin_shufflevector(previous, from, 3, 4, 5, 6);
      previous = from;
      const Double4 out0 = b0[v] * u + z0[v];
      const Double4 next0 = (b1[v] * u + z1[v]) - a1[v] * out0;
      const Double4 next1 = b2[v] * u - a2[v] * out0;
      if (decltype(masked)::value) {
        const Double4 at = double(i) - first[v];
        const Long4 live = (at >= 0.0) & (at < double(n));
        z0[v] = live ? next0 : z0[v];
        z1[v] = live ? next1 : z1[v];
      } else {
        z0[v] = next0;
        z1[v] = next1;
      }
      y[v] = out0;
    }
    const int at = i - last;
    if (at >= 0 && at < n) {
      out[0][at] = float(y[lastVector][lastSlot]);
      if (K == 2) out[1][at] = float(y[lastVector][lastSlot + 1]);
    }
  };
  const int total = n + last;
  const int head = last < n ? last : n;
  int i = 0;
  for (; i < head; ++i) step(i, std::true_type());
  for (; i < n; ++i) step(i, std::false_type());
  for (; i < total; ++i) step(i, std::true_type());
  for (int v = 0; v < P; ++v) {
    double v0[4], v1[4];
    StoreFour(v0, z0[v]);
    StoreFour(v1, z1[v]);
    for (int j = 0; j < 4; ++j) {
      const int c = j % K, section = L * v + j / K;
      if (section >= S) continue;
      lane[c].z[2 * section] = v0[j];
      lane[c].z[2 * section + 1] = v1[j];
    }
  }
}

// The variant of K lanes for a section count: a fixed vector count keeps the
// histories in registers.
template <int K>
TAVRO_SIMD_INLINE void Lanes(BiquadLaneOf<double>* l, int sections, int n) {
  switch ((sections + 4 / K - 1) / (4 / K)) {
    case 1: Staggered<K, 1>(l, sections, n); break;
    case 2: Staggered<K, 2>(l, sections, n); break;
    case 3: Staggered<K, 3>(l, sections, n); break;
    case 4: Staggered<K, 4>(l, sections, n); break;
    default: Staggered<K, 0>(l, sections, n); break;
  }
}

}  // namespace Staggering

}  // namespace Simd
