#include "math/SimdCascade.h"

#include <algorithm>
#include <type_traits>

#include "math/Simd.h"
#include "math/SimdFir.h"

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
typedef double Double8U __attribute__((vector_size(64), aligned(8), may_alias));
typedef double Double2 __attribute__((vector_size(16)));

constexpr int kMaxVectors = kMaxCascadeSections / 4;

// The kernel runs the eight lanes of each vector of CascadeLanes as one row
// of eight (AVX-512) or as two rows of four (AVX2 and older, whose sixteen
// registers and 256-bit permutes a row of eight only spills over).
template <int W>
struct Row;
template <>
struct Row<8> {
  typedef Double8 Vec;
  typedef Long8 Mask;
  typedef Double8U Unaligned;
};
template <>
struct Row<4> {
  typedef Double4 Vec;
  typedef Long4 Mask;
  typedef Double4U Unaligned;
};

template <typename Vec, typename Mask>
TAVRO_SIMD_INLINE void Select(const Mask& take, const Vec& a, Vec& into) {
  into = (Vec)((take & (Mask)a) | (~take & (Mask)into));
}

// The first 2 c lanes set, c of them slots (clamped to a row's W / 2). The
// lanes a sample step takes are read from here rather than compared out of
// the step's number: gcc took such lane comparisons apart into one scalar
// test per lane.
alignas(64) const long long kFirstLanes[9][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},         {-1, 0, 0, 0, 0, 0, 0, 0},        {-1, -1, 0, 0, 0, 0, 0, 0},
    {-1, -1, -1, 0, 0, 0, 0, 0},      {-1, -1, -1, -1, 0, 0, 0, 0},     {-1, -1, -1, -1, -1, 0, 0, 0},
    {-1, -1, -1, -1, -1, -1, 0, 0},   {-1, -1, -1, -1, -1, -1, -1, 0},  {-1, -1, -1, -1, -1, -1, -1, -1}};

template <int W>
TAVRO_SIMD_INLINE typename Row<W>::Mask FirstSlots(int c) {
  const int lanes = c < 0 ? 0 : (c > W / 2 ? W : 2 * c);
  return *reinterpret_cast<const typename Row<W>::Mask*>(kFirstLanes[lanes]);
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
// other parity holds each section's y1, that of its own parity its y2; so are
// the inputs. A lane outside its samples (the first and last iterations)
// keeps its state. Unused lanes come after the last section, run on zero taps
// and are dropped. Row r of W lanes is half r % H of vector r / H.
template <int W, int FixedV>
TAVRO_SIMD_INLINE void Cascade(CascadeLanes& lanes, int S, float* row0, float* row1, int n) {
  typedef typename Row<W>::Vec Vec;
  typedef typename Row<W>::Mask Mask;
  constexpr int H = 8 / W;
  constexpr int M = (FixedV > 0 ? FixedV : kMaxVectors) * H;
  const int V = FixedV > 0 ? FixedV : (S + 3) / 4;
  const int R = V * H;
  // In an iteration of the parity of `own`, ownX[r] is x2 and the other
  // array's x1.
  Vec b0[M], b1[M], b2[M], a1[M], a2[M], evenX[M], oddX[M], even[M], odd[M];
  const auto load = [](const double* p) __attribute__((always_inline)) { return *reinterpret_cast<const Vec*>(p); };
  for (int r = 0; r < R; ++r) {
    const int v = r / H, at = W * (r % H);
    b0[r] = load(lanes.taps[v][0] + at);
    b1[r] = load(lanes.taps[v][1] + at);
    b2[r] = load(lanes.taps[v][2] + at);
    a1[r] = load(lanes.taps[v][3] + at);
    a2[r] = load(lanes.taps[v][4] + at);
    oddX[r] = load(lanes.state[v][0] + at);   // x1
    evenX[r] = load(lanes.state[v][1] + at);  // x2
    odd[r] = load(lanes.state[v][2] + at);    // y1
    even[r] = load(lanes.state[v][3] + at);   // y2
  }
  const CascadeLane end = CascadePlace(S, S - 1);
  const int outRow = end.vector * H + end.lane / W, last = end.lane % W;
  const int latency = 2 * (S - 1);
#if !defined(__clang__)
  const Long8 pick = {last, last + 1, 0, 0, 0, 0, 0, 0};
#endif
  // Slot j of vector v moved on to the next one of vector 0 (the last row's
  // top slot to the next row's first): the last two lanes of a, then b's.
  const auto shifted = [](const Vec& a, const Vec& b) __attribute__((always_inline)) {
    if constexpr (W == 8)
      return __builtin_shufflevector(a, b, 6, 7, 8, 9, 10, 11, 12, 13);
    else
      return __builtin_shufflevector(a, b, 2, 3, 4, 5);
  };
  // The slots of vector v whose sections come up to section k: those of
  // sections v, v + V, ... up to k.
  const auto slotsUpTo = [&](int k, int v) __attribute__((always_inline)) { return k < v ? 0 : (k - v) / V + 1; };
  // The steps past either end take their sample from the rows and put their
  // output there; those between them take pairs of doubles from xs and leave
  // pairs in ys, which whole vectors convert from and to the rows, kChunk
  // samples at a time. A row of x from xs ends with its pair.
  constexpr int kChunk = 128;
  alignas(64) double xs[W - 2 + 2 * kChunk];
  alignas(64) double ys[2 * kChunk];
  double* const pairs = xs + (W - 2);
  std::fill(xs, pairs, 0.0);
  const auto step = [&](int i, Vec* own, const Vec* other, Vec* ownX, const Vec* otherX, auto checked, int j)
                        __attribute__((always_inline)) {
    const auto section = [&](int r, const Vec& in) __attribute__((always_inline)) {
      const Vec y = (((b1[r] * otherX[r] + b2[r] * ownX[r]) - a2[r] * own[r]) + b0[r] * in) - a1[r] * other[r];
      if (decltype(checked)::value) {
        // Section k takes samples 0 to n - 1 in iterations 2 k to 2 k + n - 1:
        // the sections up to i / 2 have started, those up to (i - n) / 2 ended.
        const int v = r / H, below = (W / 2) * (r % H);
        const Mask take = FirstSlots<W>(slotsUpTo(i / 2, v) - below) &
                          ~FirstSlots<W>(i < n ? 0 : slotsUpTo((i - n) / 2, v) - below);
        Select(take, in, ownX[r]);
        Select(take, y, own[r]);
      } else {
        ownX[r] = in;
        own[r] = y;
      }
    };
    // Vector 0's inputs before the last vector moves on.
    Vec x;
    if (!decltype(checked)::value) {
      x = *reinterpret_cast<const typename Row<W>::Unaligned*>(pairs + 2 * j - (W - 2));
    } else {
      x = Vec{};
      if (i < n) {
        x[W - 2] = row0[i];
        x[W - 1] = row1 ? double(row1[i]) : 0.0;
      }
    }
    Vec in0[H];
    for (int h = 0; h < H; ++h) in0[h] = shifted(h == 0 ? x : own[R - H + h - 1], own[R - H + h]);
    for (int r = R - 1; r >= H; --r) section(r, own[r - H]);
    for (int h = H - 1; h >= 0; --h) section(h, in0[h]);
    const int m = i - latency;
    if (!decltype(checked)::value || (m >= 0 && m < n)) {
      Vec from = own[0];
      for (int r = 1; r < R; ++r)
        if (r == outRow) from = own[r];
      Double2 y01;
#if defined(__clang__)
      y01 = Double2{from[last], from[last + 1]};
#else
      if constexpr (W == 8) {
        // A lane picked at run time without a trip through memory.
        const Double8 out = __builtin_shuffle(from, pick);
        y01 = __builtin_shufflevector(out, out, 0, 1);
      } else {
        y01 = last ? __builtin_shufflevector(from, from, 2, 3) : __builtin_shufflevector(from, from, 0, 1);
      }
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
          pairs[2 * j] = row0[i + j];
          pairs[2 * j + 1] = row1[i + j];
        }
      } else {
        for (int j = 0; j < len; ++j) {
          pairs[2 * j] = row0[i + j];
          pairs[2 * j + 1] = 0.0;
        }
      }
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
  const Vec* y1 = odds ? odd : even;
  const Vec* y2 = odds ? even : odd;
  const Vec* x1 = odds ? oddX : evenX;
  const Vec* x2 = odds ? evenX : oddX;
  for (int r = 0; r < R; ++r) {
    const int v = r / H, at = W * (r % H);
    *reinterpret_cast<Vec*>(lanes.state[v][0] + at) = x1[r];
    *reinterpret_cast<Vec*>(lanes.state[v][1] + at) = x2[r];
    *reinterpret_cast<Vec*>(lanes.state[v][2] + at) = y1[r];
    *reinterpret_cast<Vec*>(lanes.state[v][3] + at) = y2[r];
  }
}

template <int W>
TAVRO_SIMD_INLINE void Cascades(CascadeLanes& lanes, int sections, float* row0, float* row1, int n) {
  switch ((sections + 3) / 4) {
    case 1: return Cascade<W, 1>(lanes, sections, row0, row1, n);
    case 2: return Cascade<W, 2>(lanes, sections, row0, row1, n);
    case 3: return Cascade<W, 3>(lanes, sections, row0, row1, n);
    case 4: return Cascade<W, 4>(lanes, sections, row0, row1, n);
    default: return Cascade<W, 0>(lanes, sections, row0, row1, n);
  }
}

TAVRO_SIMD_KERNEL
void NarrowCascade(CascadeLanes& lanes, int sections, float* row0, float* row1, int n) {
  Cascades<4>(lanes, sections, row0, row1, n);
}

#if TAVRO_SIMD_HAS_WIDE
__attribute__((target("arch=x86-64-v4"))) void WideCascade(CascadeLanes& lanes, int sections, float* row0,
                                                            float* row1, int n) {
  Cascades<8>(lanes, sections, row0, row1, n);
}

// Whether the processor has the features of x86-64-v4 that a compiler uses,
// decided when the library loads; the wide kernel runs where, in addition,
// the vector layer runs its forms for 512-bit vectors.
const bool kWide = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512dq") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
         __builtin_cpu_supports("bmi2");
}();
#endif

}  // namespace

void StereoCascade(CascadeLanes& lanes, int sections, float* row0, float* row1, int n) {
  if (n <= 0 || sections < 1 || sections > kMaxCascadeSections) return;
#if TAVRO_SIMD_HAS_WIDE
  if (kWide && WideVectorsInUse()) return WideCascade(lanes, sections, row0, row1, n);
#endif
  NarrowCascade(lanes, sections, row0, row1, n);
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
