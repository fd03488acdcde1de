#include "math/SimdCascade.h"

#include <algorithm>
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
typedef double Double2 __attribute__((vector_size(16)));
typedef double Double8U __attribute__((vector_size(64), aligned(8)));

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

// Both channels of a section side by side in one slot of two lanes, the
// sections dealt out over the vectors slot by slot (section k in vector
// k % V, slot k / V; see CascadePlace). Staggered over the samples: in
// iteration i section k takes sample i - 2 k, its input what the section
// before it gave two iterations earlier, so that within an iteration no
// section waits for another; the input and y1 come last in the sum, so that
// no chain from one iteration to the next is longer than a product and a
// sum. A section's input is the output of the same slot of the vector before
// (no lane moves) or, for vector 0, of the slot before in the last vector.
// Each section still takes its samples in order with the same operations.
// Two iterations apart is one parity: the outputs of the even iterations are
// kept in one array, those of the odd ones in the other, and the array of the
// other parity holds each section's y1, that of its own parity its y2. A lane
// outside its samples (the first and last iterations) keeps its state. Unused
// lanes come after the last section, run on zero taps and are dropped.
template <int FixedV>
TAVRO_SIMD_INLINE void Cascade(CascadeLanes& lanes, int S, float* row0, float* row1, int n) {
  constexpr int M = FixedV > 0 ? FixedV : kMaxVectors;
  const int V = FixedV > 0 ? FixedV : (S + 3) / 4;
  // The inputs and outputs by parity, as the outputs are: in an iteration
  // of the parity of `own`, ownX[v] is x2 and the other array's x1.
  Double8 b0[M], b1[M], b2[M], a1[M], a2[M], evenX[M], oddX[M], even[M], odd[M];
  const auto load = [](const double* p) __attribute__((always_inline)) {
    return *reinterpret_cast<const Double8*>(p);
  };
  for (int v = 0; v < V; ++v) {
    b0[v] = load(lanes.taps[v][0]);
    b1[v] = load(lanes.taps[v][1]);
    b2[v] = load(lanes.taps[v][2]);
    a1[v] = load(lanes.taps[v][3]);
    a2[v] = load(lanes.taps[v][4]);
    oddX[v] = load(lanes.state[v][0]);   // x1
    evenX[v] = load(lanes.state[v][1]);  // x2
    odd[v] = load(lanes.state[v][2]);  // y1
    even[v] = load(lanes.state[v][3]);  // y2
  }
  const CascadeLane end = CascadePlace(S, S - 1);
  const int outVector = end.vector, last = end.lane;
  const int latency = 2 * (S - 1);
#if !defined(__clang__)
  const Long8 pick = {last, last + 1, 0, 0, 0, 0, 0, 0};
#endif
  // The slots of vector v whose sections come up to section k: those of
  // sections v, v + V, ... up to k.
  const auto slotsUpTo = [&](int k, int v) __attribute__((always_inline)) { return k < v ? 0 : (k - v) / V + 1; };
  // The steps past either end take their sample from the rows and put their
  // output there; those between them take pairs of doubles from xs and leave
  // pairs in ys, which whole vectors convert from and to the rows, kChunk
  // samples at a time.
  constexpr int kChunk = 128;
  alignas(64) double xs[2 * kChunk + 6];
  alignas(64) double ys[2 * kChunk];
  const auto step = [&](int i, Double8* own, const Double8* other, Double8* ownX, const Double8* otherX, auto checked,
                        int j) __attribute__((always_inline)) {
    const auto section = [&](int v, const Double8& in) __attribute__((always_inline)) {
      const Double8 y = (((b1[v] * otherX[v] + b2[v] * ownX[v]) - a2[v] * own[v]) + b0[v] * in) - a1[v] * other[v];
      if (decltype(checked)::value) {
        // Section k takes samples 0 to n - 1 in iterations 2 k to 2 k + n - 1:
        // the sections up to i / 2 have started, those up to (i - n) / 2 ended.
        const Long8 take = FirstLanes(slotsUpTo(i / 2, v)) & ~FirstLanes(i < n ? 0 : slotsUpTo((i - n) / 2, v));
        Select(take, in, ownX[v]);
        Select(take, y, own[v]);
      } else {
        ownX[v] = in;
        own[v] = y;
      }
    };
    // Vector 0's input before the last vector moves on.
    Double8 in0;
    if (!decltype(checked)::value) {
      const Double8 x = *reinterpret_cast<const Double8U*>(xs + 2 * j);  // the pair and what follows it
      in0 = __builtin_shufflevector(x, own[V - 1], 0, 1, 8, 9, 10, 11, 12, 13);
    } else {
      Double8 x = {};
      if (i < n) {
        x[0] = row0[i];
        x[1] = row1 ? double(row1[i]) : 0.0;
      }
      in0 = __builtin_shufflevector(x, own[V - 1], 0, 1, 8, 9, 10, 11, 12, 13);
    }
    for (int v = V - 1; v >= 1; --v) section(v, own[v - 1]);
    section(0, in0);
    const int m = i - latency;
    if (!decltype(checked)::value || (m >= 0 && m < n)) {
      Double8 from = own[0];
      for (int v = 1; v < V; ++v)
        if (v == outVector) from = own[v];
#if defined(__clang__)
      const Double2 y01 = {from[last], from[last + 1]};
#else
      // A lane picked at run time without a trip through memory.
      const Double8 out = __builtin_shuffle(from, pick);
      const Double2 y01 = __builtin_shufflevector(out, out, 0, 1);
#endif
      if (!decltype(checked)::value) {
        *reinterpret_cast<Double2*>(ys + 2 * j) = y01;
      } else {
        row0[m] = float(y01[0]);
        if (row1) row1[m] = float(y01[1]);
      }
    }
  };
  const auto run = [&](int from, int to) __attribute__((always_inline)) {
    const std::true_type checked;
    int i = from;
    if (i < to && (i & 1)) step(i++, odd, even, oddX, evenX, checked, 0);
    for (; i + 1 < to; i += 2) {
      step(i, even, odd, evenX, oddX, checked, 0);
      step(i + 1, odd, even, oddX, evenX, checked, 0);
    }
    if (i < to) step(i, even, odd, evenX, oddX, checked, 0);
  };
  // From an even iteration on.
  const auto runChunks = [&](int from, int to) __attribute__((always_inline)) {
    const std::false_type unchecked;
    for (int i = from; i < to; i += kChunk) {
      const int len = std::min(kChunk, to - i);
      if (row1) {
        for (int j = 0; j < len; ++j) {
          xs[2 * j] = row0[i + j];
          xs[2 * j + 1] = row1[i + j];
        }
      } else {
        for (int j = 0; j < len; ++j) {
          xs[2 * j] = row0[i + j];
          xs[2 * j + 1] = 0.0;
        }
      }
      for (int q = 2 * len; q < 2 * len + 6; ++q) xs[q] = 0.0;  // read past the last pair, not used
      int j = 0;
      for (; j + 1 < len; j += 2) {
        step(i + j, even, odd, evenX, oddX, unchecked, j);
        step(i + j + 1, odd, even, oddX, evenX, unchecked, j + 1);
      }
      if (j < len) step(i + j, even, odd, evenX, oddX, unchecked, j);
      float* to0 = row0 + (i - latency);
      for (int q = 0; q < len; ++q) to0[q] = float(ys[2 * q]);
      if (row1) {
        float* to1 = row1 + (i - latency);
        for (int q = 0; q < len; ++q) to1[q] = float(ys[2 * q + 1]);
      }
    }
  };
  const int total = n + latency;
  if (n > latency) {
    run(0, latency);
    runChunks(latency, n);
    run(n, total);
  } else {
    run(0, total);
  }
  // The last sample of every section came in iteration n - 1 + 2 k: one
  // parity for all of them.
  const bool odds = (n - 1) % 2;
  const Double8* y1 = odds ? odd : even;
  const Double8* y2 = odds ? even : odd;
  const Double8* x1 = odds ? oddX : evenX;
  const Double8* x2 = odds ? evenX : oddX;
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
  for (int v = 0; v < vectors; ++v) {
    std::fill(&lanes.taps[v][0][0], &lanes.taps[v][0][0] + 5 * 8, 0.0);
    std::fill(&lanes.state[v][0][0], &lanes.state[v][0][0] + 4 * 8, 0.0);
  }
  for (int k = 0; k < sections; ++k)
    for (int c = 0; c < 2; ++c) {
      const CascadeLane at = CascadePlace(sections, k);
      for (int q = 0; q < 5; ++q) lanes.taps[at.vector][q][at.lane + c] = taps[10 * k + 5 * c + q];
      for (int q = 0; q < 4; ++q) lanes.state[at.vector][q][at.lane + c] = state[8 * k + 4 * c + q];
    }
  StereoCascade(lanes, sections, row0, row1, n);
  for (int k = 0; k < sections; ++k)
    for (int c = 0; c < 2; ++c) {
      const CascadeLane at = CascadePlace(sections, k);
      for (int q = 0; q < 4; ++q) state[8 * k + 4 * c + q] = lanes.state[at.vector][q][at.lane + c];
    }
}

}  // namespace Simd
