#include "math/SimdCascade.h"

#include <type_traits>

#include "math/Simd.h"

// The sections must round as the scalar ones do: no contraction here (the
// build passes -ffp-contract=off as well).
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#endif
// A 512-bit vector held by value is passed differently with and without
// AVX-512; the helpers below take references or are inlined lambdas, so no
// call of theirs has an ABI.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace Simd {

namespace {

typedef double Double8 __attribute__((vector_size(64)));
typedef long long Long8 __attribute__((vector_size(64)));

constexpr int kMaxVectors = kMaxCascadeSections / 4;

TAVRO_SIMD_INLINE void Select(const Long8& take, const Double8& a, Double8& into) {
  into = (Double8)((take & (Long8)a) | (~take & (Long8)into));
}

// kFirstLanes[c]: the first c lanes set. The lanes a sample step takes are
// read from here rather than compared out of the step's number: gcc took
// such lane comparisons apart into one scalar test per lane.
alignas(64) const long long kFirstLanes[9][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},         {-1, 0, 0, 0, 0, 0, 0, 0},        {-1, -1, 0, 0, 0, 0, 0, 0},
    {-1, -1, -1, 0, 0, 0, 0, 0},      {-1, -1, -1, -1, 0, 0, 0, 0},     {-1, -1, -1, -1, -1, 0, 0, 0},
    {-1, -1, -1, -1, -1, -1, 0, 0},   {-1, -1, -1, -1, -1, -1, -1, 0},  {-1, -1, -1, -1, -1, -1, -1, -1}};

TAVRO_SIMD_INLINE Long8 FirstLanes(int sections) {
  const int c = sections < 0 ? 0 : (sections > 4 ? 8 : 2 * sections);
  return *reinterpret_cast<const Long8*>(kFirstLanes[c]);
}

// Sections four to a vector, both channels of a section side by side (lane
// 2 j + c: section 4 v + j of channel c). Staggered over the samples: in
// iteration i section k takes sample i - 2 k, its input what the section
// before it gave two iterations earlier, so that within an iteration no
// section waits for another; the input and y1 come last in the sum, so that
// no chain from one iteration to the next is longer than a product and a sum. Each section still takes its samples in
// order with the same operations. Two iterations apart is one parity: the
// outputs of the even iterations are kept in one array, those of the odd
// ones in the other, and the array of the other parity holds each section's
// y1, that of its own parity its y2. A lane outside its samples (the first
// and last iterations) keeps its state. Unused lanes run on zero taps and are
// dropped.
template <int FixedV>
TAVRO_SIMD_INLINE void Cascade(CascadeLanes& lanes, int S, float* row0, float* row1, int n) {
  constexpr int M = FixedV > 0 ? FixedV : kMaxVectors;
  const int V = FixedV > 0 ? FixedV : (S + 3) / 4;
  Double8 b0[M], b1[M], b2[M], a1[M], a2[M], x1[M], x2[M], even[M], odd[M];
  const auto load = [](const double* p) __attribute__((always_inline)) {
    return *reinterpret_cast<const Double8*>(p);
  };
  for (int v = 0; v < V; ++v) {
    b0[v] = load(lanes.taps[v][0]);
    b1[v] = load(lanes.taps[v][1]);
    b2[v] = load(lanes.taps[v][2]);
    a1[v] = load(lanes.taps[v][3]);
    a2[v] = load(lanes.taps[v][4]);
    x1[v] = load(lanes.state[v][0]);
    x2[v] = load(lanes.state[v][1]);
    odd[v] = load(lanes.state[v][2]);  // y1
    even[v] = load(lanes.state[v][3]);  // y2
  }
  const int last = 2 * ((S - 1) % 4);  // lane of the last section, channel 0
  const int latency = 2 * (S - 1);
#if !defined(__clang__)
  const Long8 pick = {last, last + 1, 0, 0, 0, 0, 0, 0};
#endif
  const auto step = [&](int i, Double8* own, const Double8* other, auto checked) __attribute__((always_inline)) {
    for (int v = V - 1; v >= 0; --v) {
      Double8 in;
      if (v == 0) {
        Double8 x = {};
        if (!decltype(checked)::value || i < n) {
          x[0] = row0[i];
          x[1] = row1 ? double(row1[i]) : 0.0;
        }
        in = __builtin_shufflevector(x, own[0], 0, 1, 8, 9, 10, 11, 12, 13);
      } else {
        in = __builtin_shufflevector(own[v - 1], own[v], 6, 7, 8, 9, 10, 11, 12, 13);
      }
      const Double8 y = (((b1[v] * x1[v] + b2[v] * x2[v]) - a2[v] * own[v]) + b0[v] * in) - a1[v] * other[v];
      if (decltype(checked)::value) {
        // Section k takes samples 0 to n - 1 in iterations 2 k to 2 k + n - 1:
        // the sections up to i / 2 have started, those up to (i - n) / 2 ended.
        const Long8 take = FirstLanes(i / 2 - 4 * v + 1) & ~FirstLanes(i < n ? 0 : (i - n) / 2 - 4 * v + 1);
        Select(take, x1[v], x2[v]);
        Select(take, in, x1[v]);
        Select(take, y, own[v]);
      } else {
        x2[v] = x1[v];
        x1[v] = in;
        own[v] = y;
      }
    }
    const int m = i - latency;
    if (!decltype(checked)::value || (m >= 0 && m < n)) {
#if defined(__clang__)
      const Double8& out = own[V - 1];
      const double y0 = out[last], y1 = out[last + 1];
#else
      // A lane picked at run time without a trip through memory.
      const Double8 out = __builtin_shuffle(own[V - 1], pick);
      const double y0 = out[0], y1 = out[1];
#endif
      row0[m] = float(y0);
      if (row1) row1[m] = float(y1);
    }
  };
  const auto run = [&](int from, int to, auto checked) __attribute__((always_inline)) {
    int i = from;
    if (i < to && (i & 1)) step(i++, odd, even, checked);
    for (; i + 1 < to; i += 2) {
      step(i, even, odd, checked);
      step(i + 1, odd, even, checked);
    }
    if (i < to) step(i, even, odd, checked);
  };
  const int total = n + latency;
  if (n > latency) {
    run(0, latency, std::true_type());
    run(latency, n, std::false_type());
    run(n, total, std::true_type());
  } else {
    run(0, total, std::true_type());
  }
  // The last sample of every section came in iteration n - 1 + 2 k: one
  // parity for all of them.
  const Double8* y1 = (n - 1) % 2 ? odd : even;
  const Double8* y2 = (n - 1) % 2 ? even : odd;
  for (int v = 0; v < V; ++v) {
    *reinterpret_cast<Double8*>(lanes.state[v][0]) = x1[v];
    *reinterpret_cast<Double8*>(lanes.state[v][1]) = x2[v];
    *reinterpret_cast<Double8*>(lanes.state[v][2]) = y1[v];
    *reinterpret_cast<Double8*>(lanes.state[v][3]) = y2[v];
  }
}

}  // namespace

TAVRO_SIMD_KERNEL_WIDE
void StereoCascade(CascadeLanes& lanes, int sections, float* row0, float* row1, int n) {
  if (n <= 0 || sections < 1 || sections > kMaxCascadeSections) return;
  switch ((sections + 3) / 4) {
    case 1: return Cascade<1>(lanes, sections, row0, row1, n);
    case 2: return Cascade<2>(lanes, sections, row0, row1, n);
    case 3: return Cascade<3>(lanes, sections, row0, row1, n);
    case 4: return Cascade<4>(lanes, sections, row0, row1, n);
    default: return Cascade<0>(lanes, sections, row0, row1, n);
  }
}

void StereoCascade(const double* taps, double* state, int sections, float* row0, float* row1, int n) {
  if (n <= 0 || sections < 1 || sections > kMaxCascadeSections) return;
  CascadeLanes lanes;
  const int vectors = (sections + 3) / 4;
  for (int v = 0; v < vectors; ++v)
    for (int l = 0; l < 8; ++l) {
      const int k = 4 * v + l / 2, c = l % 2;
      for (int q = 0; q < 5; ++q) lanes.taps[v][q][l] = k < sections ? taps[10 * k + 5 * c + q] : 0.0;
      for (int q = 0; q < 4; ++q) lanes.state[v][q][l] = k < sections ? state[8 * k + 4 * c + q] : 0.0;
    }
  StereoCascade(lanes, sections, row0, row1, n);
  for (int k = 0; k < sections; ++k)
    for (int c = 0; c < 2; ++c)
      for (int q = 0; q < 4; ++q) state[8 * k + 4 * c + q] = lanes.state[k / 4][q][2 * (k % 4) + c];
}

}  // namespace Simd
