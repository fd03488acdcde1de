#include "math/SimdFir.h"

#include <algorithm>
#include <atomic>
#include <type_traits>

#include "math/Simd.h"

#if TAVRO_SIMD_HAS_WIDE
#include <immintrin.h>
#endif

// gcc notes that a 256- or 512-bit vector returned by value is passed
// differently with and without AVX. The helpers below that do so are always
// inlined and local to this file, so no call of theirs has an ABI.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace Simd {

namespace {

constexpr int kBlockPositions = 16;  // two vectors of positions per phase
constexpr int kDecimateBlock = 32;   // four vectors of outputs

typedef float Float16 __attribute__((vector_size(64)));
typedef float Float16U __attribute__((vector_size(64), aligned(4), may_alias));

// Phases p .. p + G - 1 of 16 positions; sums holds 16 positions a phase.
// With kWide each phase's 16 positions in one vector of sixteen, each lane
// the same operations as in the two of eight.
template <int G, bool kWide>
TAVRO_SIMD_INLINE void PhaseGroup(const float* rows, int L, const float* x, int p, float* sums) {
  const float* r = rows + size_t(p) * size_t(L);
  if (kWide) {
    Float16 a[G];
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) a[g] = Float16{};
    for (int i = 0; i < L; ++i) {
      const Float16 x0 = *reinterpret_cast<const Float16U*>(x + i);
#pragma GCC unroll 4
      for (int g = 0; g < G; ++g) a[g] += r[size_t(g) * size_t(L) + size_t(i)] * x0;
    }
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) *reinterpret_cast<Float16U*>(sums + (p + g) * kBlockPositions) = a[g];
    return;
  }
  Float8 a[G][2];
#pragma GCC unroll 4
  for (int g = 0; g < G; ++g) a[g][0] = a[g][1] = Float8{};
  for (int i = 0; i < L; ++i) {
    const Float8 x0 = Load(x + i), x1 = Load(x + i + 8);
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) {
      const float h = r[size_t(g) * size_t(L) + size_t(i)];
      a[g][0] += h * x0;
      a[g][1] += h * x1;
    }
  }
#pragma GCC unroll 4
  for (int g = 0; g < G; ++g) {
    Store(sums + (p + g) * kBlockPositions, a[g][0]);
    Store(sums + (p + g) * kBlockPositions + 8, a[g][1]);
  }
}

// The phase-major sums of a block (16 positions a phase) in sequence order,
// out[k * P + p] = sums[p * 16 + k].
TAVRO_SIMD_INLINE void InterleavePhases(const float* sums, int P, float* out) {
  if (P == 1) {
    for (int h = 0; h < kBlockPositions; h += 8) Store(out + h, Load(sums + h));
  } else if (P == 2) {
    for (int h = 0; h < kBlockPositions; h += 8) {
      const Float8 a = Load(sums + h), b = Load(sums + kBlockPositions + h);
      Store(out + 2 * h, __builtin_shufflevector(a, b, 0, 8, 1, 9, 2, 10, 3, 11));
      Store(out + 2 * h + 8, __builtin_shufflevector(a, b, 4, 12, 5, 13, 6, 14, 7, 15));
    }
  } else if (P == 4) {
    for (int h = 0; h < kBlockPositions; h += 8) {
      const Float8 a0 = Load(sums + h), a1 = Load(sums + kBlockPositions + h);
      const Float8 a2 = Load(sums + 2 * kBlockPositions + h), a3 = Load(sums + 3 * kBlockPositions + h);
      // Positions (0, 4), (1, 5), (2, 6), (3, 7) in the halves of u0 .. u3.
      const Float8 t0 = __builtin_shufflevector(a0, a1, 0, 8, 1, 9, 4, 12, 5, 13);
      const Float8 t1 = __builtin_shufflevector(a0, a1, 2, 10, 3, 11, 6, 14, 7, 15);
      const Float8 t2 = __builtin_shufflevector(a2, a3, 0, 8, 1, 9, 4, 12, 5, 13);
      const Float8 t3 = __builtin_shufflevector(a2, a3, 2, 10, 3, 11, 6, 14, 7, 15);
      const Float8 u0 = __builtin_shufflevector(t0, t2, 0, 1, 8, 9, 4, 5, 12, 13);
      const Float8 u1 = __builtin_shufflevector(t0, t2, 2, 3, 10, 11, 6, 7, 14, 15);
      const Float8 u2 = __builtin_shufflevector(t1, t3, 0, 1, 8, 9, 4, 5, 12, 13);
      const Float8 u3 = __builtin_shufflevector(t1, t3, 2, 3, 10, 11, 6, 7, 14, 15);
      float* o = out + 4 * h;
      Store(o, __builtin_shufflevector(u0, u1, 0, 1, 2, 3, 8, 9, 10, 11));
      Store(o + 8, __builtin_shufflevector(u2, u3, 0, 1, 2, 3, 8, 9, 10, 11));
      Store(o + 16, __builtin_shufflevector(u0, u1, 4, 5, 6, 7, 12, 13, 14, 15));
      Store(o + 24, __builtin_shufflevector(u2, u3, 4, 5, 6, 7, 12, 13, 14, 15));
    }
  } else if (P == 8) {
    for (int h = 0; h < kBlockPositions; h += 8) {
      Float8 r[8], c[8];
      for (int k = 0; k < 8; ++k) r[k] = Load(sums + k * kBlockPositions + h);
      Transpose8(r, c);
      for (int i = 0; i < 8; ++i) Store(out + 8 * (h + i), c[i]);
    }
  } else {
    for (int p = 0; p < P; ++p)
      for (int k = 0; k < kBlockPositions; ++k) out[k * P + p] = sums[p * kBlockPositions + k];
  }
}

template <bool kWide>
TAVRO_SIMD_INLINE void InterpolateRun(const float* rows, int P, int L, const float* x, int firstPhase, int outputs,
                                      float* out) {
  float sums[kBlockPositions * kMaxPhases];
  float tmp[kBlockPositions * kMaxPhases];
  // Sequence index of (position k, phase p) is k * P + p - firstPhase.
  int done = 0;
  for (int k0 = 0; done < outputs; k0 += kBlockPositions) {
    const float* xb = x + k0;
    int p = 0;
    for (; p + 4 <= P; p += 4) PhaseGroup<4, kWide>(rows, L, xb, p, sums);
    switch (P - p) {
      case 3: PhaseGroup<3, kWide>(rows, L, xb, p, sums); break;
      case 2: PhaseGroup<2, kWide>(rows, L, xb, p, sums); break;
      case 1: PhaseGroup<1, kWide>(rows, L, xb, p, sums); break;
      default: break;
    }
    const int first = k0 * P - firstPhase;  // sequence index of the block's first value
    const int from = std::max(0, -first);
    const int to = std::min(kBlockPositions * P, outputs - first);
    if (from == 0 && to == kBlockPositions * P) {
      InterleavePhases(sums, P, out + first);
    } else {
      InterleavePhases(sums, P, tmp);
      for (int j = from; j < to; ++j) out[first + j] = tmp[j];
    }
    done = first + to;
  }
}

#if TAVRO_SIMD_HAS_WIDE
bool HasWideVectors();

// The run where the processor has 512-bit vectors.
__attribute__((target("arch=x86-64-v4"), noinline)) void InterpolateWide(const float* rows, int P, int L,
                                                                         const float* x, int firstPhase,
                                                                         int outputs, float* out) {
  InterpolateRun<true>(rows, P, L, x, firstPhase, outputs, out);
}
#endif

template <class V>
TAVRO_SIMD_INLINE V LoadVector(const float* p) {
  typedef float U __attribute__((vector_size(sizeof(V)), aligned(4), may_alias));
  return *reinterpret_cast<const U*>(p);
}
template <class V>
TAVRO_SIMD_INLINE void StoreVector(float* p, const V& v) {
  typedef float U __attribute__((vector_size(sizeof(V)), aligned(4), may_alias));
  *reinterpret_cast<U*>(p) = v;
}

// Decimate's passes of 64 outputs while they fit; the outputs done. With
// kWide in four vectors of sixteen, each lane the same operations as in the
// eight of eight.
template <bool kWide>
TAVRO_SIMD_INLINE int DecimatePasses(const float* taps, int L, int D, const float* x, int outputs, float* out,
                                     const float* lanes, int stride) {
  typedef typename std::conditional<kWide, Float16, Float8>::type V;
  constexpr int W = kWide ? 16 : 8;
  constexpr int N = 2 * kDecimateBlock / W;
  int m0 = 0;
  for (; m0 + 2 * kDecimateBlock <= outputs; m0 += 2 * kDecimateBlock) {
    V a[N] = {};
    if (D == 1) {
      const float* xb = x + m0;
      for (int i = 0; i < L; ++i) {
        const float h = taps[i];
#pragma GCC unroll 8
        for (int v = 0; v < N; ++v) a[v] += h * LoadVector<V>(xb + i + W * v);
      }
    } else {
      for (int r = 0; r < D && r < L; ++r) {
        const float* lane = lanes + size_t(r) * size_t(stride) + m0;
        for (int i = r, q = 0; i < L; i += D, ++q) {
          const float h = taps[i];
#pragma GCC unroll 8
          for (int v = 0; v < N; ++v) a[v] += h * LoadVector<V>(lane + q + W * v);
        }
      }
    }
#pragma GCC unroll 8
    for (int v = 0; v < N; ++v) StoreVector<V>(out + m0 + W * v, a[v]);
  }
  return m0;
}

#if TAVRO_SIMD_HAS_WIDE
__attribute__((target("arch=x86-64-v4"), noinline)) int DecimatePassesWide(const float* taps, int L, int D,
                                                                           const float* x, int outputs, float* out,
                                                                           const float* lanes, int stride) {
  return DecimatePasses<true>(taps, L, D, x, outputs, out, lanes, stride);
}
#endif

}  // namespace

TAVRO_SIMD_KERNEL
void InterpolatePhases(const float* rows, int P, int L, const float* x, int firstPhase, int outputs, float* out) {
  if (outputs <= 0 || P < 1 || P > kMaxPhases || L < 1) return;
#if TAVRO_SIMD_HAS_WIDE
  if (HasWideVectors()) return InterpolateWide(rows, P, L, x, firstPhase, outputs, out);
#endif
  InterpolateRun<false>(rows, P, L, x, firstPhase, outputs, out);
}

int DecimateScratch(int L, int D, int outputs) {
  if (D <= 1) return 0;
  const int blocks = (outputs + kDecimateBlock - 1) / kDecimateBlock;
  return D * (blocks * kDecimateBlock + (L + D - 1) / D + 8);
}

TAVRO_SIMD_KERNEL
void Decimate(const float* taps, int L, int D, const float* x, int outputs, float* out, float* lanes) {
  if (outputs <= 0 || L < 1 || D < 1) return;
  const int blocks = (outputs + kDecimateBlock - 1) / kDecimateBlock;
  // Residue r of the inputs as one contiguous lane: lanes[r * stride + t] =
  // x[r + D t], so that a vector of consecutive outputs reads consecutive
  // values.
  const int Q = (L + D - 1) / D;
  const int stride = blocks * kDecimateBlock + Q + 8;
  if (D > 1) {
    // Eight values of each lane at a time by shuffles for two and four
    // residues, while the vectors read stay within the inputs the outputs
    // need (up to x[(outputs - 1) D + L - 1]); the rest one by one.
    int t0 = 0;
    if ((D == 2 || D == 4) && L >= D) {
      const int64_t needed = int64_t(outputs - 1) * D + L;
      const int vectors = int(needed / (8 * D));
      float* l0 = lanes;
      float* l1 = lanes + size_t(stride);
      if (D == 2) {
        for (int b = 0; b < vectors; ++b) {
          const float* src = x + size_t(b) * 16;
          const Float8 v0 = Load(src), v1 = Load(src + 8);
          Store(l0 + 8 * b, __builtin_shufflevector(v0, v1, 0, 2, 4, 6, 8, 10, 12, 14));
          Store(l1 + 8 * b, __builtin_shufflevector(v0, v1, 1, 3, 5, 7, 9, 11, 13, 15));
        }
      } else {
        float* l2 = lanes + 2 * size_t(stride);
        float* l3 = lanes + 3 * size_t(stride);
        for (int b = 0; b < vectors; ++b) {
          const float* src = x + size_t(b) * 32;
          const Float8 v0 = Load(src), v1 = Load(src + 8), v2 = Load(src + 16), v3 = Load(src + 24);
          // Residues 0 and 2, 1 and 3 alternating, then apart.
          const Float8 e01 = __builtin_shufflevector(v0, v1, 0, 2, 4, 6, 8, 10, 12, 14);
          const Float8 o01 = __builtin_shufflevector(v0, v1, 1, 3, 5, 7, 9, 11, 13, 15);
          const Float8 e23 = __builtin_shufflevector(v2, v3, 0, 2, 4, 6, 8, 10, 12, 14);
          const Float8 o23 = __builtin_shufflevector(v2, v3, 1, 3, 5, 7, 9, 11, 13, 15);
          Store(l0 + 8 * b, __builtin_shufflevector(e01, e23, 0, 2, 4, 6, 8, 10, 12, 14));
          Store(l2 + 8 * b, __builtin_shufflevector(e01, e23, 1, 3, 5, 7, 9, 11, 13, 15));
          Store(l1 + 8 * b, __builtin_shufflevector(o01, o23, 0, 2, 4, 6, 8, 10, 12, 14));
          Store(l3 + 8 * b, __builtin_shufflevector(o01, o23, 1, 3, 5, 7, 9, 11, 13, 15));
        }
      }
      t0 = 8 * vectors;
    }
    for (int r = 0; r < D && r < L; ++r) {
      const int q = (L - 1 - r) / D + 1;  // taps of this residue
      const int count = outputs + q - 1;
      float* lane = lanes + size_t(r) * size_t(stride);
      const float* src = x + r;
      for (int t = std::min(t0, count); t < count; ++t) lane[t] = src[size_t(t) * size_t(D)];
    }
  }
  int m0 = 0;
  // Passes of 64 outputs while they fit (eight sums in flight hide the
  // latency of the multiply-adds), then of 32; each output's sum is the same
  // in both.
#if TAVRO_SIMD_HAS_WIDE
  if (HasWideVectors())
    m0 = DecimatePassesWide(taps, L, D, x, outputs, out, lanes, stride);
  else
#endif
    m0 = DecimatePasses<false>(taps, L, D, x, outputs, out, lanes, stride);
  for (; m0 < outputs; m0 += kDecimateBlock) {
    Float8 a0 = {}, a1 = a0, a2 = a0, a3 = a0;
    if (D == 1) {
      const float* xb = x + m0;
      for (int i = 0; i < L; ++i) {
        const float h = taps[i];
        a0 += h * Load(xb + i);
        a1 += h * Load(xb + i + 8);
        a2 += h * Load(xb + i + 16);
        a3 += h * Load(xb + i + 24);
      }
    } else {
      for (int r = 0; r < D && r < L; ++r) {
        const float* lane = lanes + size_t(r) * size_t(stride) + m0;
        for (int i = r, q = 0; i < L; i += D, ++q) {
          const float h = taps[i];
          a0 += h * Load(lane + q);
          a1 += h * Load(lane + q + 8);
          a2 += h * Load(lane + q + 16);
          a3 += h * Load(lane + q + 24);
        }
      }
    }
    float tmp[kDecimateBlock];
    Store(tmp, a0);
    Store(tmp + 8, a1);
    Store(tmp + 16, a2);
    Store(tmp + 24, a3);
    const int n = std::min(kDecimateBlock, outputs - m0);
    for (int j = 0; j < n; ++j) out[m0 + j] = tmp[j];
  }
}

namespace {

constexpr int kFirBlock = 64;  // outputs per block: eight vectors

// The inputs of block b in lane form: vector k (k = u + i, output offset u
// within its group of eight plus tap i) holds x[64 b + 8 t + k], t = 0 .. 7;
// as V: Float8 one block's, Float16 those of two neighbouring blocks, whose
// lane rows lie side by side (each lane the same operations as in Float8).
typedef float Float16 __attribute__((vector_size(64)));
typedef float Float16U __attribute__((vector_size(64), aligned(4), may_alias));
template <class V>
TAVRO_SIMD_INLINE V LoadAs(const float* p);
template <>
TAVRO_SIMD_INLINE Float8 LoadAs<Float8>(const float* p) {
  return Load(p);
}
template <>
TAVRO_SIMD_INLINE Float16 LoadAs<Float16>(const float* p) {
  return *reinterpret_cast<const Float16U*>(p);
}
template <class V>
TAVRO_SIMD_INLINE V LaneVectorAs(const float* lanes, int stride, int k) {
  return LoadAs<V>(lanes + size_t(k & 7) * size_t(stride) + size_t(k >> 3));
}

// Values per lane the blocks read: q < 8 blocks + (L + 6) / 8.
int FirLaneValues(int L, int blocks) { return 8 * blocks + (std::max(1, L) + 6) / 8; }

// Outputs 64 b + 8 t + u of block b into vector u, lane t, each summed over
// the taps in increasing order; the taps in groups of eight, so that the
// lanes each vector comes from are known when compiling, and the eight
// sums in flight hide the multiply-adds' latency. As Float16, two
// neighbouring blocks at once.
template <class V>
TAVRO_SIMD_INLINE void FirBlock(const float* taps, int L, const float* lanes, int stride, V* a) {
#pragma GCC unroll 8
  for (int u = 0; u < 8; ++u) a[u] = V{};
  int i = 0;
  for (; i + 8 <= L; i += 8) {
    const float* base = lanes + (i >> 3);
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) {
      const float h = taps[i + j];
#pragma GCC unroll 8
      for (int u = 0; u < 8; ++u) a[u] += h * LaneVectorAs<V>(base, stride, u + j);
    }
  }
  for (; i < L; ++i) {
    const float h = taps[i];
#pragma GCC unroll 8
    for (int u = 0; u < 8; ++u) a[u] += h * LaneVectorAs<V>(lanes, stride, u + i);
  }
}

}  // namespace

// lanes[r * stride + q] = x[r + 8 q] for q below values: one 8 x 8 transpose
// per 64 inputs, then the last values one by one (reading no further than
// they need).
TAVRO_SIMD_INLINE void FirFillLanes(const float* x, int values, int stride, float* lanes) {
  int q = 0;
  for (; q + 8 <= values; q += 8) {
    Float8 r[8], c[8];
    for (int t = 0; t < 8; ++t) r[t] = Load(x + 8 * (q + t));
    Transpose8(r, c);
    for (int k = 0; k < 8; ++k) Store(lanes + size_t(k) * size_t(stride) + size_t(q), c[k]);
  }
  for (; q < values; ++q)
    for (int k = 0; k < 8; ++k) lanes[size_t(k) * size_t(stride) + size_t(q)] = x[8 * q + k];
}

int FirScratch(int L, int outputs) {
  const int values = FirLaneValues(L, std::max(0, outputs) / kFirBlock);
  return 8 * ((values + 7) / 8 * 8);
}

#if TAVRO_SIMD_HAS_WIDE
namespace {
// Blocks two at a time where the processor has 512-bit vectors; returns how
// many blocks it did.
int FirBlocksWide(const float* taps, int L, const float* lanes, int stride, int blocks, float* out);
}  // namespace
#endif

TAVRO_SIMD_KERNEL
void Fir(const float* taps, int L, const float* x, int outputs, float* out, float* lanes) {
  if (outputs <= 0 || L < 1) return;
  const int blocks = outputs / kFirBlock;
  const int values = FirLaneValues(L, blocks), stride = (values + 7) / 8 * 8;
  if (blocks > 0) FirFillLanes(x, values, stride, lanes);
  int b = 0;
#if TAVRO_SIMD_HAS_WIDE
  if (HasWideVectors()) b = FirBlocksWide(taps, L, lanes, stride, blocks, out);
#endif
  for (; b < blocks; ++b) {
    Float8 a[8], c[8];
    const float* l = lanes + 8 * b;
    FirBlock(taps, L, l, stride, a);
    // a[u][t] is output 8 t + u of the block.
    Transpose8(a, c);
    for (int t = 0; t < 8; ++t) Store(out + kFirBlock * b + 8 * t, c[t]);
  }
  const int done = blocks * kFirBlock;
  if (done < outputs) Decimate(taps, L, 1, x + done, outputs - done, out + done, nullptr);
}

namespace {

// Outputs 64 b + 8 t + u, U0 <= u < U0 + 4, of the symmetric form into
// a[u - U0], lane t. Output u's pair i reads lane vectors u + i and
// u + L - 1 - i, so from one pair to the next each accumulator takes its
// neighbour's vectors and only two are loaded. The pairs are taken two at a
// time: the second's product, the first's added to it, then that into the
// sum, so that one addition per two pairs waits on the previous one. Pairs
// run eight at a time, where the lanes each vector comes from are known when
// compiling (R is L mod 8).

template <int U0, int R, class V>
TAVRO_SIMD_INLINE void FirSymmetricHalf(const float* taps, int L, const float* lanes, int stride, V* a) {
  V a0 = {}, a1 = {}, a2 = {}, a3 = {};
  V f0 = LaneVectorAs<V>(lanes, stride, U0), f1 = LaneVectorAs<V>(lanes, stride, U0 + 1),
         f2 = LaneVectorAs<V>(lanes, stride, U0 + 2), f3 = LaneVectorAs<V>(lanes, stride, U0 + 3);
  const int back = U0 + L - 1;
  V b0 = LaneVectorAs<V>(lanes, stride, back), b1 = LaneVectorAs<V>(lanes, stride, back + 1),
         b2 = LaneVectorAs<V>(lanes, stride, back + 2), b3 = LaneVectorAs<V>(lanes, stride, back + 3);
  const int Q = L / 2;
  // Pair i + j loads forward vector U0 + 4 + i + j and backward vector
  // U0 + L - 2 - i - j; with i a multiple of 8 their lanes depend on j and R
  // only.
  const int backColumn = ((L - 2) >> 3) - 1;
  int i = 0;
  for (; i + 8 <= Q; i += 8) {
    const float* fb = lanes + (i >> 3);
    const float* bb = lanes + (backColumn - (i >> 3));
#pragma GCC unroll 4
    for (int j = 0; j < 8; j += 2) {
      const float h0 = taps[i + j], h1 = taps[i + j + 1];
      const int kf = U0 + 4 + j, kb = U0 + ((R + 6) & 7) - j + 8;
      // The forward vector after f3 and the backward one before b0.
      const V f4 = LoadAs<V>(fb + size_t(kf & 7) * size_t(stride) + (kf >> 3));
      const V bm = LoadAs<V>(bb + size_t(kb & 7) * size_t(stride) + (kb >> 3));
      a0 += h0 * (f0 + b0) + h1 * (f1 + bm);
      a1 += h0 * (f1 + b1) + h1 * (f2 + b0);
      a2 += h0 * (f2 + b2) + h1 * (f3 + b1);
      a3 += h0 * (f3 + b3) + h1 * (f4 + b2);
      const int kf2 = kf + 1, kb2 = kb - 1;
      f0 = f2;
      f1 = f3;
      f2 = f4;
      f3 = LoadAs<V>(fb + size_t(kf2 & 7) * size_t(stride) + (kf2 >> 3));
      b3 = b1;
      b2 = b0;
      b1 = bm;
      b0 = LoadAs<V>(bb + size_t(kb2 & 7) * size_t(stride) + (kb2 >> 3));
    }
  }
  for (; i + 2 <= Q; i += 2) {
    const float h0 = taps[i], h1 = taps[i + 1];
    const V f4 = LaneVectorAs<V>(lanes, stride, U0 + 4 + i), bm = LaneVectorAs<V>(lanes, stride, back - 1 - i);
    a0 += h0 * (f0 + b0) + h1 * (f1 + bm);
    a1 += h0 * (f1 + b1) + h1 * (f2 + b0);
    a2 += h0 * (f2 + b2) + h1 * (f3 + b1);
    a3 += h0 * (f3 + b3) + h1 * (f4 + b2);
    f0 = f2;
    f1 = f3;
    f2 = f4;
    f3 = LaneVectorAs<V>(lanes, stride, U0 + 5 + i);
    b3 = b1;
    b2 = b0;
    b1 = bm;
    b0 = LaneVectorAs<V>(lanes, stride, back - 2 - i);
  }
  if (i < Q) {
    const float h = taps[i];
    a0 += h * (f0 + b0);
    a1 += h * (f1 + b1);
    a2 += h * (f2 + b2);
    a3 += h * (f3 + b3);
    f0 = f1;
    f1 = f2;
    f2 = f3;
    f3 = LaneVectorAs<V>(lanes, stride, U0 + 4 + i);
  }
  if (L & 1) {
    // f0..f3 are now lane vectors U0 + Q .. U0 + Q + 3.
    const float h = taps[Q];
    a0 += h * f0;
    a1 += h * f1;
    a2 += h * f2;
    a3 += h * f3;
  }
  a[0] = a0;
  a[1] = a1;
  a[2] = a2;
  a[3] = a3;
}

template <int R, class V>
TAVRO_SIMD_INLINE void FirSymmetricBlock(const float* taps, int L, const float* lanes, int stride, V* a) {
  FirSymmetricHalf<0, R>(taps, L, lanes, stride, a);
  FirSymmetricHalf<4, R>(taps, L, lanes, stride, a + 4);
}

// The symmetric form's sums for eight consecutive outputs from contiguous
// inputs, the same operations per output as the lane form.
TAVRO_SIMD_INLINE Float8 FirSymmetricVector(const float* taps, int L, const float* x) {
  Float8 a = {};
  const int Q = L / 2;
  int i = 0;
  for (; i + 2 <= Q; i += 2)
    a += taps[i] * (Load(x + i) + Load(x + L - 1 - i)) + taps[i + 1] * (Load(x + i + 1) + Load(x + L - 2 - i));
  if (i < Q) a += taps[i] * (Load(x + i) + Load(x + L - 1 - i));
  if (L & 1) a += taps[Q] * Load(x + Q);
  return a;
}

// Eight outputs from m on, or the first n < 8 of them; in the doubling form
// each after its input x[m + L / 2 - 1 + j].
template <bool kDoubling>
TAVRO_SIMD_INLINE void StoreOutputs(const Float8& y, const float* x, int L, int m, int n, float* out) {
  if (!kDoubling) {
    if (n == 8) {
      Store(out + m, y);
    } else {
      for (int j = 0; j < n; ++j) out[m + j] = y[j];
    }
    return;
  }
  const float* e = x + m + L / 2 - 1;
  if (n == 8) {
    const Float8 v = Load(e);
    Store(out + 2 * m, __builtin_shufflevector(v, y, 0, 8, 1, 9, 2, 10, 3, 11));
    Store(out + 2 * m + 8, __builtin_shufflevector(v, y, 4, 12, 5, 13, 6, 14, 7, 15));
  } else {
    for (int j = 0; j < n; ++j) {
      out[2 * (m + j)] = e[j];
      out[2 * (m + j) + 1] = y[j];
    }
  }
}

// The output rows of one of two neighbouring blocks whose sums a holds in
// vectors of sixteen (half 0 the first block's), as Transpose8 gives them for
// one block's.
TAVRO_SIMD_INLINE void HalfRows(const Float16* a, int half, Float8* rows) {
  Float8 e[8];
  for (int u = 0; u < 8; ++u)
    e[u] = half ? __builtin_shufflevector(a[u], a[u], 8, 9, 10, 11, 12, 13, 14, 15)
                : __builtin_shufflevector(a[u], a[u], 0, 1, 2, 3, 4, 5, 6, 7);
  Transpose8(e, rows);
}

#if TAVRO_SIMD_HAS_WIDE
__attribute__((target("arch=x86-64-v4"), noinline)) int FirBlocksWide(const float* taps, int L, const float* lanes,
                                                                    int stride, int blocks, float* out) {
  int b = 0;
  for (; b + 2 <= blocks; b += 2) {
    Float16 a[8];
    FirBlock(taps, L, lanes + 8 * b, stride, a);
    for (int half = 0; half < 2; ++half) {
      Float8 c[8];
      HalfRows(a, half, c);
      for (int t = 0; t < 8; ++t) Store(out + kFirBlock * (b + half) + 8 * t, c[t]);
    }
  }
  return b;
}
#endif

// One block's sums (V Float8) or two neighbouring blocks' (Float16) into a.
template <class V>
TAVRO_SIMD_INLINE void FirSymmetricBlockOf(const float* taps, int L, const float* l, int stride, V* a) {
  switch (L & 7) {
    case 0: FirSymmetricBlock<0>(taps, L, l, stride, a); break;
    case 1: FirSymmetricBlock<1>(taps, L, l, stride, a); break;
    case 2: FirSymmetricBlock<2>(taps, L, l, stride, a); break;
    case 3: FirSymmetricBlock<3>(taps, L, l, stride, a); break;
    case 4: FirSymmetricBlock<4>(taps, L, l, stride, a); break;
    case 5: FirSymmetricBlock<5>(taps, L, l, stride, a); break;
    case 6: FirSymmetricBlock<6>(taps, L, l, stride, a); break;
    default: FirSymmetricBlock<7>(taps, L, l, stride, a); break;
  }
}

// With kWide, blocks two at a time in vectors of sixteen, each lane's sum
// the same operations as in the blocks of eight.
template <bool kDoubling, bool kWide>
TAVRO_SIMD_INLINE void FirSymmetricRun(const float* taps, int L, const float* x, int outputs, float* out,
                                       float* lanes) {
  if (outputs <= 0 || L < 1) return;
  const int blocks = outputs / kFirBlock;
  const int values = FirLaneValues(L, blocks), stride = (values + 7) / 8 * 8;
  if (blocks > 0) FirFillLanes(x, values, stride, lanes);
  int b = 0;
  if (kWide)
    for (; b + 2 <= blocks; b += 2) {
      Float16 a[8];
      FirSymmetricBlockOf(taps, L, lanes + 8 * b, stride, a);
      for (int half = 0; half < 2; ++half) {
        Float8 c[8];
        HalfRows(a, half, c);
        for (int t = 0; t < 8; ++t) StoreOutputs<kDoubling>(c[t], x, L, kFirBlock * (b + half) + 8 * t, 8, out);
      }
    }
  for (; b < blocks; ++b) {
    Float8 a[8], c[8];
    FirSymmetricBlockOf(taps, L, lanes + 8 * b, stride, a);
    Transpose8(a, c);
    for (int t = 0; t < 8; ++t) StoreOutputs<kDoubling>(c[t], x, L, kFirBlock * b + 8 * t, 8, out);
  }
  // The rest eight at a time from the inputs as they lie; the inputs read
  // past the last output's stay within the read-ahead.
  for (int m = blocks * kFirBlock; m < outputs; m += 8)
    StoreOutputs<kDoubling>(FirSymmetricVector(taps, L, x + m), x, L, m, std::min(8, outputs - m), out);
}

#if TAVRO_SIMD_HAS_WIDE
bool HasWideVectors();

// The run where the processor has 512-bit vectors.
template <bool kDoubling>
__attribute__((target("arch=x86-64-v4"), noinline)) void FirSymmetricWide(const float* taps, int L, const float* x,
                                                                         int outputs, float* out, float* lanes) {
  FirSymmetricRun<kDoubling, true>(taps, L, x, outputs, out, lanes);
}
#endif

// Value t of the window line, eight of them from column q: z[first + t +
// P (q + l)], lane l, for row[m] = in[(first + m) % P] + (first + m) / P.
template <int P, class V = Float8>
TAVRO_SIMD_INLINE V PhaseLoad(const float* const* row, int t, int q) {
  return LoadAs<V>(row[t % P] + q + t / P);
}

// Eight halfway values of each phase r < P from column q (window value k
// of output j = P q + r is line value r + k), each phase's pairs two at a
// time as FirSymmetricHalf and FirSymmetricVector take them. The phases
// step through the pairs together: neighbouring phases share all but one of
// the vectors a step reads, so each is loaded about once.
template <int L, int P, class V = Float8>
TAVRO_SIMD_INLINE void PhaseHalfways(const float* taps, int Lr, const float* const* row, int q, V* a) {
  const int n = L ? L : Lr, Q = n / 2;
#pragma GCC unroll 8
  for (int r = 0; r < P; ++r) a[r] = V{};
  int i = 0;
#pragma GCC unroll 8
  for (; i + 2 <= Q; i += 2) {
    const float h0 = taps[i], h1 = taps[i + 1];
#pragma GCC unroll 8
    for (int r = 0; r < P; ++r)
      a[r] += h0 * (PhaseLoad<P, V>(row, r + i, q) + PhaseLoad<P, V>(row, r + n - 1 - i, q)) +
              h1 * (PhaseLoad<P, V>(row, r + i + 1, q) + PhaseLoad<P, V>(row, r + n - 2 - i, q));
  }
  if (i < Q)
#pragma GCC unroll 8
    for (int r = 0; r < P; ++r) a[r] += taps[i] * (PhaseLoad<P, V>(row, r + i, q) + PhaseLoad<P, V>(row, r + n - 1 - i, q));
}

// All P phases of a column group at once; with kWide sixteen columns at a
// time first, each lane the same operations as in the groups of eight.
template <int L, int P, bool kWide>
TAVRO_SIMD_INLINE void DoublingPhases(const float* taps, int Lr, const float* const* in, int first, int columns,
                                      float* const* out) {
  const int n = L ? L : Lr;
  const float* row[P];
  for (int m = 0; m < P; ++m) row[m] = in[(first + m) % P] + (first + m) / P;
  int q = 0;
  if (kWide)
    for (; q + 16 <= columns; q += 16) {
      Float16 y[P];
      PhaseHalfways<L, P, Float16>(taps, Lr, row, q, y);
#pragma GCC unroll 8
      for (int r = 0; r < P; ++r) {
        *reinterpret_cast<Float16U*>(out[2 * r + 1] + q) = y[r];
        *reinterpret_cast<Float16U*>(out[2 * r] + q) = PhaseLoad<P, Float16>(row, r + n / 2 - 1, q);
      }
    }
  for (; q + 8 <= columns; q += 8) {
    Float8 y[P];
    PhaseHalfways<L, P>(taps, Lr, row, q, y);
#pragma GCC unroll 8
    for (int r = 0; r < P; ++r) {
      Store(out[2 * r + 1] + q, y[r]);
      Store(out[2 * r] + q, Float8(PhaseLoad<P>(row, r + n / 2 - 1, q)));
    }
  }
  if (q < columns) {
    Float8 y[P];
    PhaseHalfways<L, P>(taps, Lr, row, q, y);
    for (int r = 0; r < P; ++r) {
      const Float8 e = PhaseLoad<P>(row, r + n / 2 - 1, q);
      for (int l = 0; q + l < columns; ++l) {
        out[2 * r + 1][q + l] = y[r][l];
        out[2 * r][q + l] = e[l];
      }
    }
  }
}

template <int P, bool kWide>
TAVRO_SIMD_INLINE void DoublingPhasesOf(const float* taps, int L, const float* const* in, int first, int columns,
                                        float* const* out) {
  if (L == 16)
    DoublingPhases<16, P, kWide>(taps, L, in, first, columns, out);
  else
    DoublingPhases<0, P, kWide>(taps, L, in, first, columns, out);
}

template <bool kWide>
TAVRO_SIMD_INLINE void DoublingPhasesRun(const float* taps, int L, const float* const* in, int P, int first,
                                         int columns, float* const* out) {
  switch (P) {
    case 1: DoublingPhasesOf<1, kWide>(taps, L, in, first, columns, out); break;
    case 2: DoublingPhasesOf<2, kWide>(taps, L, in, first, columns, out); break;
    case 4: DoublingPhasesOf<4, kWide>(taps, L, in, first, columns, out); break;
    case 8: DoublingPhasesOf<8, kWide>(taps, L, in, first, columns, out); break;
    default: break;
  }
}

#if TAVRO_SIMD_HAS_WIDE
__attribute__((target("arch=x86-64-v4"), noinline)) void DoublingPhasesWide(const float* taps, int L,
                                                                          const float* const* in, int P, int first,
                                                                          int columns, float* const* out) {
  DoublingPhasesRun<true>(taps, L, in, P, first, columns, out);
}
#endif

}  // namespace

TAVRO_SIMD_KERNEL
void FirSymmetricDoublingPhases(const float* taps, int L, const float* const* in, int P, int first, int columns,
                                float* const* out) {
  if (columns <= 0 || L < 2 || first < 0) return;
#if TAVRO_SIMD_HAS_WIDE
  if (HasWideVectors()) return DoublingPhasesWide(taps, L, in, P, first, columns, out);
#endif
  DoublingPhasesRun<false>(taps, L, in, P, first, columns, out);
}

TAVRO_SIMD_KERNEL
void FirSymmetric(const float* taps, int L, const float* x, int outputs, float* out, float* lanes) {
#if TAVRO_SIMD_HAS_WIDE
  if (HasWideVectors()) return FirSymmetricWide<false>(taps, L, x, outputs, out, lanes);
#endif
  FirSymmetricRun<false, false>(taps, L, x, outputs, out, lanes);
}

TAVRO_SIMD_KERNEL
void FirSymmetricDoubling(const float* taps, int L, const float* x, int outputs, float* out, float* lanes) {
#if TAVRO_SIMD_HAS_WIDE
  if (HasWideVectors()) return FirSymmetricWide<true>(taps, L, x, outputs, out, lanes);
#endif
  FirSymmetricRun<true, false>(taps, L, x, outputs, out, lanes);
}

}  // namespace Simd

namespace Simd {

namespace {

TAVRO_SIMD_INLINE double Reduce(const Double4& a) { return (a[0] + a[2]) + (a[1] + a[3]); }

typedef double Double8 __attribute__((vector_size(64)));
typedef double Double8U __attribute__((vector_size(64), aligned(8), may_alias));
TAVRO_SIMD_INLINE TAVRO_SIMD_LOADED(Double8, Double8U) Load8(const double* p) { return *reinterpret_cast<const Double8U*>(p); }
TAVRO_SIMD_INLINE Double4 Low(const Double8& v) { return __builtin_shufflevector(v, v, 0, 1, 2, 3); }
TAVRO_SIMD_INLINE Double4 High(const Double8& v) { return __builtin_shufflevector(v, v, 4, 5, 6, 7); }

// C products sharing the tap loads (channels, or outputs with one row).
// Each product's eight partial sums (tap j into sum j mod 8) run as one
// vector of eight, so that a processor with 512-bit vectors takes a
// product's step in one instruction; per lane the operations and their order
// do not depend on the vector width or on C.
template <int C>
TAVRO_SIMD_INLINE void DotChannels(const double* taps, int n, const double* const* x, double* y) {
  Double8 a[C];
#pragma GCC unroll 12
  for (int c = 0; c < C; ++c) a[c] = Double8{};
  int j = 0;
  for (; j + 8 <= n; j += 8) {
    const Double8 t = Load8(taps + j);
#pragma GCC unroll 12
    for (int c = 0; c < C; ++c) a[c] += t * Load8(x[c] + j);
  }
  Double4 first[C];
#pragma GCC unroll 12
  for (int c = 0; c < C; ++c) first[c] = Low(a[c]);
  for (; j + 4 <= n; j += 4) {
    const Double4 t = Load(taps + j);
#pragma GCC unroll 12
    for (int c = 0; c < C; ++c) first[c] += t * Load(x[c] + j);
  }
#pragma GCC unroll 12
  for (int c = 0; c < C; ++c) {
    double s = Reduce(first[c] + High(a[c]));
    for (int k = j; k < n; ++k) s += RoundedProduct(taps[k], x[c][k]);
    y[c] = s;
  }
}

// Products of one row gathered for the passes below: the inputs and where
// the sums go.
constexpr int kPassWidth = 6;              // products per pass
constexpr int kGathered = 4 * kPassWidth;  // products held before passes run
struct SharedRow {
  const double* in[kGathered];
  double* to[kGathered];
  int count = 0;
};

// The products of DotChannels<G>, with each product's eight partial sums as
// two vectors of four (the same lanes, operations and order, so the same
// bits) and the input pointers held in registers: six products' sums fit in
// sixteen 256-bit registers beside the taps.
template <int G>
TAVRO_SIMD_INLINE void DotPass(const double* taps, int n, const double* const* from, double* const* to) {
  const double* in[G];
#pragma GCC unroll 8
  for (int g = 0; g < G; ++g) in[g] = from[g];
  Double4 a[G][2];
#pragma GCC unroll 8
  for (int g = 0; g < G; ++g) a[g][0] = a[g][1] = Double4{};
  int j = 0;
  for (; j + 8 <= n; j += 8) {
#pragma GCC unroll 2
    for (int i = 0; i < 2; ++i) {
      const Double4 t = Load(taps + j + 4 * i);
#pragma GCC unroll 8
      for (int g = 0; g < G; ++g) a[g][i] += t * Load(in[g] + j + 4 * i);
    }
  }
  for (; j + 4 <= n; j += 4) {
    const Double4 t = Load(taps + j);
#pragma GCC unroll 8
    for (int g = 0; g < G; ++g) a[g][0] += t * Load(in[g] + j);
  }
#pragma GCC unroll 8
  for (int g = 0; g < G; ++g) {
    double sum = Reduce(a[g][0] + a[g][1]);
    for (int k = j; k < n; ++k) sum += RoundedProduct(taps[k], in[g][k]);
    *to[g] = sum;
  }
}

TAVRO_SIMD_INLINE void Pass(const double* row, int n, int count, const double* const* from, double* const* to) {
  switch (count) {
    case 1: DotPass<1>(row, n, from, to); break;
    case 2: DotPass<2>(row, n, from, to); break;
    case 3: DotPass<3>(row, n, from, to); break;
    case 4: DotPass<4>(row, n, from, to); break;
    case 5: DotPass<5>(row, n, from, to); break;
    case 6: DotPass<6>(row, n, from, to); break;
    default: break;
  }
}

// The gathered products in as few passes as the width allows, of sizes as
// even as they can be (a pass of one or two products keeps too few sums in
// flight to hide the multiply-adds' latency).
TAVRO_SIMD_INLINE void Flush(const double* row, int n, SharedRow& s) {
  const int passes = (s.count + kPassWidth - 1) / kPassWidth;
  for (int p = 0, done = 0; p < passes; ++p) {
    const int size = s.count / passes + (p < s.count % passes ? 1 : 0);
    Pass(row, n, size, s.in + done, s.to + done);
    done += size;
  }
  s.count = 0;
}

}  // namespace

TAVRO_SIMD_KERNEL
void DotDouble(const double* taps, int n, const double* const* x, int channels, double* y) {
  int c = 0;
  for (; c + 2 <= channels; c += 2) DotChannels<2>(taps, n, x + c, y + c);
  if (c < channels) DotChannels<1>(taps, n, x + c, y + c);
}

TAVRO_SIMD_KERNEL_WIDE
void DotDoubleOutputs(const double* const* rows, const uint64_t* at, int outputs, int period, int n,
                      const double* const* x, int channels, double* const* y) {
  if (period < 1) period = 1;
  SharedRow s;
  // Every channel of the outputs k, k + period, ... that share k's row in
  // passes of up to kPassWidth products, so that the row is loaded once per
  // pass.
  for (int first = 0; first < period && first < outputs; ++first)
    for (int k = first; k < outputs;) {
      const double* row = rows[k];
      for (; k < outputs && rows[k] == row; k += period)
        for (int c = 0; c < channels; ++c) {
          s.in[s.count] = x[c] + at[k];
          s.to[s.count] = y[c] + k;
          if (++s.count == kGathered) Flush(row, n, s);
        }
      Flush(row, n, s);
    }
}

}  // namespace Simd

namespace Simd {

namespace {

TAVRO_SIMD_INLINE float Reduce(const Float8& s) {
  return ((s[0] + s[4]) + (s[1] + s[5])) + ((s[2] + s[6]) + (s[3] + s[7]));
}

// G single-precision products sharing one row's loads; twelve sums in
// sixteen 256-bit registers beside the taps.
struct FloatRowShape {
  int from, to, n;  // the taps skipped, the row's length
};

template <int G>
TAVRO_SIMD_INLINE void DotFloatPass(const float* taps, const double* wideTaps, const FloatRowShape& shape,
                                    const float* const* from, const double* const* wideFrom, float* const* to) {
  const float* in[G];
#pragma GCC unroll 8
  for (int g = 0; g < G; ++g) in[g] = from[g];
  Float8 a[G][2];
#pragma GCC unroll 8
  for (int g = 0; g < G; ++g) a[g][0] = a[g][1] = Float8{};
  int j = 0;
  // The taps before the skipped ones, then those after them.
  for (int span = 0; span < 2; ++span) {
    const int end = span == 0 ? shape.from : shape.n;
    j = span == 0 ? 0 : shape.to;
    for (; j + 16 <= end; j += 16) {
#pragma GCC unroll 2
      for (int i = 0; i < 2; ++i) {
        const Float8 t = Load(taps + j + 8 * i);
#pragma GCC unroll 8
        for (int g = 0; g < G; ++g) a[g][i] += t * Load(in[g] + j + 8 * i);
      }
    }
    if (j + 8 <= end) {
      const Float8 t = Load(taps + j);
#pragma GCC unroll 8
      for (int g = 0; g < G; ++g) a[g][0] += t * Load(in[g] + j);
      j += 8;
    }
  }
  float outer[G];
#pragma GCC unroll 8
  for (int g = 0; g < G; ++g) {
    float sum = Reduce(a[g][0] + a[g][1]);
    for (int k = j; k < shape.n; ++k) sum += taps[k] * in[g][k];
    outer[g] = sum;
  }
  // The skipped taps in double precision, summed as DotDouble sums them.
  const double* wide[G];
#pragma GCC unroll 8
  for (int g = 0; g < G; ++g) wide[g] = wideFrom[g];
  Double4 d[G][2];
#pragma GCC unroll 8
  for (int g = 0; g < G; ++g) d[g][0] = d[g][1] = Double4{};
  const double* row = wideTaps + shape.from;
  const int m = shape.to - shape.from;
  for (j = 0; j + 8 <= m; j += 8) {
#pragma GCC unroll 2
    for (int i = 0; i < 2; ++i) {
      const Double4 t = Load(row + j + 4 * i);
#pragma GCC unroll 8
      for (int g = 0; g < G; ++g) d[g][i] += t * Load(wide[g] + shape.from + j + 4 * i);
    }
  }
#pragma GCC unroll 8
  for (int g = 0; g < G; ++g) *to[g] = static_cast<float>(double(outer[g]) + Reduce(d[g][0] + d[g][1]));
}

struct SharedFloatRow {
  const float* in[kGathered];
  const double* wide[kGathered];
  float* to[kGathered];
  int count = 0;
};

TAVRO_SIMD_INLINE void FlushFloat(const float* row, const double* wideRow, const FloatRowShape& n,
                                  SharedFloatRow& s) {
  const int passes = (s.count + kPassWidth - 1) / kPassWidth;
  for (int p = 0, done = 0; p < passes; ++p) {
    const int size = s.count / passes + (p < s.count % passes ? 1 : 0);
    const float* const* from = s.in + done;
    const double* const* wide = s.wide + done;
    float* const* to = s.to + done;
    switch (size) {
      case 1: DotFloatPass<1>(row, wideRow, n, from, wide, to); break;
      case 2: DotFloatPass<2>(row, wideRow, n, from, wide, to); break;
      case 3: DotFloatPass<3>(row, wideRow, n, from, wide, to); break;
      case 4: DotFloatPass<4>(row, wideRow, n, from, wide, to); break;
      case 5: DotFloatPass<5>(row, wideRow, n, from, wide, to); break;
      case 6: DotFloatPass<6>(row, wideRow, n, from, wide, to); break;
      default: break;
    }
    done += size;
  }
  s.count = 0;
}

}  // namespace

TAVRO_SIMD_KERNEL
void DotSplitOutputs(const float* const* rows, const double* const* wideRows, int wideFrom, int wideTo,
                     const uint64_t* at, int outputs, int period, int n, const float* const* x,
                     const double* const* wideX, int channels, float* const* y) {
  if (period < 1) period = 1;
  const FloatRowShape shape{wideFrom, wideTo, n};
  SharedFloatRow s;
  for (int first = 0; first < period && first < outputs; ++first)
    for (int k = first; k < outputs;) {
      const float* row = rows[k];
      const double* wideRow = wideRows[k];
      for (; k < outputs && rows[k] == row; k += period)
        for (int c = 0; c < channels; ++c) {
          s.in[s.count] = x[c] + at[k];
          s.wide[s.count] = wideX[c] + at[k];
          s.to[s.count] = y[c] + k;
          if (++s.count == kGathered) FlushFloat(row, wideRow, shape, s);
        }
      FlushFloat(row, wideRow, shape, s);
    }
}

TAVRO_SIMD_KERNEL
float DotFloat(const float* a, const float* b, int n) {
  Float8 s0 = {}, s1 = {};
  int j = 0;
  for (; j + 16 <= n; j += 16) {
    s0 += Load(a + j) * Load(b + j);
    s1 += Load(a + j + 8) * Load(b + j + 8);
  }
  if (j + 8 <= n) {
    s0 += Load(a + j) * Load(b + j);
    j += 8;
  }
  const Float8 s = s0 + s1;
  float sum = ((s[0] + s[4]) + (s[1] + s[5])) + ((s[2] + s[6]) + (s[3] + s[7]));
  for (; j < n; ++j) sum += a[j] * b[j];
  return sum;
}

}  // namespace Simd

namespace Simd {

namespace {

// The float rows [lo, hi) of C channels into a[c][m mod 4].
typedef double Double2 __attribute__((vector_size(16)));
typedef double Double2U __attribute__((vector_size(16), aligned(8), may_alias));

// Lane q of each 128-bit half in every lane of that half.
template <int Q>
TAVRO_SIMD_INLINE Float8 Splat4(const Float8& v) {
  return __builtin_shufflevector(v, v, Q, Q, Q, Q, Q + 4, Q + 4, Q + 4, Q + 4);
}

// x[c] points at row `origin`'s input. Rows go to their sums by constant
// indices (a dynamic one would keep the sums in memory): the four-row steps
// that hold lo or hi test each row.
template <int C>
TAVRO_SIMD_INLINE void GroupFloatRows(const float* taps, int m, int lo, int hi, int origin, const float* const* x,
                                      Float8 (*a)[4]) {
#pragma GCC unroll 4
  for (int q = 0; q < 4; ++q) {
    const int row = m + q;
    if (row < lo || row >= hi) continue;
    const Float8 t = Load(taps + 8 * size_t(row));
#pragma GCC unroll 2
    for (int c = 0; c < C; ++c) a[c][q] += t * x[c][row - origin];
  }
}

template <int C>
TAVRO_SIMD_INLINE void GroupFloatSpan(const float* taps, int lo, int hi, int origin, const float* const* x,
                                      Float8 (*a)[4]) {
  if (lo >= hi) return;
  int m = lo & ~3;
  if (m < lo) {
    GroupFloatRows<C>(taps, m, lo, hi, origin, x, a);
    m += 4;
  }
  // Four inputs a load, each spread over the lanes by a shuffle (loads
  // would otherwise outnumber the multiply-adds).
  for (; m + 4 <= hi; m += 4) {
    Float8 v[C];
#pragma GCC unroll 2
    for (int c = 0; c < C; ++c) {
      const Float4 four = *reinterpret_cast<const Float4U*>(x[c] + (m - origin));
      v[c] = __builtin_shufflevector(four, four, 0, 1, 2, 3, 0, 1, 2, 3);
    }
    const float* t = taps + 8 * size_t(m);
    const Float8 t0 = Load(t), t1 = Load(t + 8), t2 = Load(t + 16), t3 = Load(t + 24);
#pragma GCC unroll 2
    for (int c = 0; c < C; ++c) {
      a[c][0] += t0 * Splat4<0>(v[c]);
      a[c][1] += t1 * Splat4<1>(v[c]);
      a[c][2] += t2 * Splat4<2>(v[c]);
      a[c][3] += t3 * Splat4<3>(v[c]);
    }
  }
  if (m < hi) GroupFloatRows<C>(taps, m, lo, hi, origin, x, a);
}

// C channels of lanes [from, to); x and wideX point at the input of row
// start[from].
template <int C>
TAVRO_SIMD_INLINE void GroupChannels(const TapGroup& g, int from, int to, const float* const* x,
                                     const double* const* wideX, float* const* y) {
  const int lo = g.start[from];
  int hi = lo;
  for (int i = from; i < to; ++i) hi = std::max(hi, g.end[i]);
  Float8 a[C][4];
#pragma GCC unroll 2
  for (int c = 0; c < C; ++c) a[c][0] = a[c][1] = a[c][2] = a[c][3] = Float8{};
  GroupFloatSpan<C>(g.taps, lo, std::min(hi, g.skipFrom), lo, x, a);
  GroupFloatSpan<C>(g.taps, std::max(lo, g.skipTo), hi, lo, x, a);
  // The float sums done before the double ones take their registers.
  Float8 f[C];
#pragma GCC unroll 2
  for (int c = 0; c < C; ++c) f[c] = (a[c][0] + a[c][1]) + (a[c][2] + a[c][3]);
  // Double rows: lanes 0-3 and 4-7, each in d[c][half][m mod 2].
  Double4 d[C][2][2];
#pragma GCC unroll 2
  for (int c = 0; c < C; ++c) d[c][0][0] = d[c][0][1] = d[c][1][0] = d[c][1][1] = Double4{};
  const int wlo = std::max(lo, g.wideFrom), whi = std::min(hi, g.wideFrom + g.wideLength);
  int m = wlo;
  if (m < whi && (m & 1) != 0) {
    const double* t = g.wideTaps + 8 * size_t(m - g.wideFrom);
    const Double4 t0 = Load(t), t1 = Load(t + 4);
#pragma GCC unroll 2
    for (int c = 0; c < C; ++c) {
      d[c][0][1] += t0 * wideX[c][m - lo];
      d[c][1][1] += t1 * wideX[c][m - lo];
    }
    ++m;
  }
  for (; m + 2 <= whi; m += 2) {
    const double* t = g.wideTaps + 8 * size_t(m - g.wideFrom);
    const Double4 t0 = Load(t), t1 = Load(t + 4), t2 = Load(t + 8), t3 = Load(t + 12);
#pragma GCC unroll 2
    for (int c = 0; c < C; ++c) {
      const Double2 two = *reinterpret_cast<const Double2U*>(wideX[c] + (m - lo));
      const Double4 v = __builtin_shufflevector(two, two, 0, 1, 0, 1);
      const Double4 x0 = __builtin_shufflevector(v, v, 0, 0, 2, 2), x1 = __builtin_shufflevector(v, v, 1, 1, 3, 3);
      d[c][0][0] += t0 * x0;
      d[c][1][0] += t1 * x0;
      d[c][0][1] += t2 * x1;
      d[c][1][1] += t3 * x1;
    }
  }
  if (m < whi) {
    const double* t = g.wideTaps + 8 * size_t(m - g.wideFrom);
    const Double4 t0 = Load(t), t1 = Load(t + 4);
#pragma GCC unroll 2
    for (int c = 0; c < C; ++c) {
      d[c][0][0] += t0 * wideX[c][m - lo];
      d[c][1][0] += t1 * wideX[c][m - lo];
    }
  }
#pragma GCC unroll 2
  for (int c = 0; c < C; ++c) {
    const Float4 low = __builtin_shufflevector(f[c], f[c], 0, 1, 2, 3);
    const Float4 high = __builtin_shufflevector(f[c], f[c], 4, 5, 6, 7);
    const Double4 s0 = __builtin_convertvector(low, Double4) + (d[c][0][0] + d[c][0][1]);
    const Double4 s1 = __builtin_convertvector(high, Double4) + (d[c][1][0] + d[c][1][1]);
    const Float4 r0 = __builtin_convertvector(s0, Float4), r1 = __builtin_convertvector(s1, Float4);
    const Float8 r = __builtin_shufflevector(r0, r1, 0, 1, 2, 3, 4, 5, 6, 7);
    if (from == 0 && to == 8) {
      Store(y[c], r);
    } else {
      for (int i = from; i < to; ++i) y[c][i - from] = r[i];
    }
  }
}

}  // namespace

#if TAVRO_SIMD_HAS_WIDE
// gcc 12 takes the intrinsics' undefined starting values for uninitialized
// reads.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
namespace {

std::atomic<bool> wideAllowed{true};

bool ProcessorHasWideVectors() {
  // Initialized here too, for converters made before the runtime's own
  // initializer has run (static objects).
  static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx512f")) &&
                          __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq") &&
                          __builtin_cpu_supports("avx512vl");
  return has;
}

// Whether the variants written for 512-bit vectors run.
bool HasWideVectors() { return ProcessorHasWideVectors() && wideAllowed.load(std::memory_order_relaxed); }

// GroupChannels with 512-bit vectors, the same lanes, operations and order
// (so the same bits, where GroupChannels' multiply-adds are fused as this
// file is built): a lane's four float sums (rows m mod 4) are the halves
// of two vectors, rows 0 and 1 mod 4 in a[0], 2 and 3 in a[1], so that one
// multiply-add takes two rows and each input needs one permute, not a
// shuffle per row; its two double sums (m mod 2) are one 8-lane vector each,
// a pair of inputs loaded at once and spread in place (a broadcast load per
// input measured 6 % slower: loads are the busier port). Written with the processor's
// intrinsics, in a function of its own rather than a clone: gcc builds
// 512-bit broadcasts of the vector types through memory, and the 256-bit
// clone would hold each sum in two registers. Loads are the busiest port:
// a tap vector is loaded once for all channels. Measured (stereo float
// blocks against libsoxr, in turn): 96 -> 44.1 kHz fixed output 0.78
// against 0.63 times its throughput, 44.1 -> 48 kHz 1.50 against 1.22
// (fixed output) and 1.32 against 1.08 (fixed input).
#define TAVRO_WIDE_INLINE __attribute__((target("arch=x86-64-v4"), always_inline)) inline

template <int C>
TAVRO_WIDE_INLINE void GroupFloatRowWide(const float* taps, int row, int origin, const float* const* x,
                                         __m512* a) {
  const __m256 t = _mm256_loadu_ps(taps + 8 * size_t(row));
  const bool high = (row & 1) != 0;
  const __m512 wide = high ? _mm512_insertf32x8(_mm512_setzero_ps(), t, 1) : _mm512_zextps256_ps512(t);
  for (int c = 0; c < C; ++c) {
    __m512& sum = a[2 * c + ((row & 2) >> 1)];
    sum = _mm512_fmadd_ps(wide, _mm512_set1_ps(x[c][row - origin]), sum);
  }
}

template <int C>
TAVRO_WIDE_INLINE void GroupFloatSpanWide(const float* taps, int lo, int hi, int origin, const float* const* x,
                                          __m512* a) {
  if (lo >= hi) return;
  const __m512i lanes01 = _mm512_set_epi32(1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m512i lanes23 = _mm512_set_epi32(3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2);
  int m = lo & ~3;
  if (m < lo) {
    for (int row = lo; row < m + 4 && row < hi; ++row) GroupFloatRowWide<C>(taps, row, origin, x, a);
    m += 4;
  }
  for (; m + 4 <= hi; m += 4) {
    const float* t = taps + 8 * size_t(m);
    __m512 t01 = _mm512_loadu_ps(t), t23 = _mm512_loadu_ps(t + 16);
    // Loaded once for all channels (gcc would fold a load into each
    // channel's multiply-add).
    __asm__("" : "+v"(t01), "+v"(t23));
    for (int c = 0; c < C; ++c) {
      const __m512 v = _mm512_broadcast_f32x4(_mm_loadu_ps(x[c] + (m - origin)));
      a[2 * c] = _mm512_fmadd_ps(t01, _mm512_permutexvar_ps(lanes01, v), a[2 * c]);
      a[2 * c + 1] = _mm512_fmadd_ps(t23, _mm512_permutexvar_ps(lanes23, v), a[2 * c + 1]);
    }
  }
  for (int row = m; row < hi; ++row) GroupFloatRowWide<C>(taps, row, origin, x, a);
}

template <int C>
TAVRO_WIDE_INLINE void GroupChannelsWide(const TapGroup& g, int from, int to, const float* const* x,
                                         const double* const* wideX, float* const* y) {
  const int lo = g.start[from];
  int hi = lo;
  for (int i = from; i < to; ++i) hi = std::max(hi, g.end[i]);
  __m512 a[2 * C];
  for (int k = 0; k < 2 * C; ++k) a[k] = _mm512_setzero_ps();
  GroupFloatSpanWide<C>(g.taps, lo, std::min(hi, g.skipFrom), lo, x, a);
  GroupFloatSpanWide<C>(g.taps, std::max(lo, g.skipTo), hi, lo, x, a);
  __m256 f[C];
  for (int c = 0; c < C; ++c) {
    const __m256 s01 = _mm256_add_ps(_mm512_castps512_ps256(a[2 * c]), _mm512_extractf32x8_ps(a[2 * c], 1));
    const __m256 s23 = _mm256_add_ps(_mm512_castps512_ps256(a[2 * c + 1]), _mm512_extractf32x8_ps(a[2 * c + 1], 1));
    f[c] = _mm256_add_ps(s01, s23);
  }
  __m512d d[C][2];
  for (int c = 0; c < C; ++c) d[c][0] = d[c][1] = _mm512_setzero_pd();
  const int wlo = std::max(lo, g.wideFrom), whi = std::min(hi, g.wideFrom + g.wideLength);
  int m = wlo;
  if (m < whi && (m & 1) != 0) {
    const __m512d t = _mm512_loadu_pd(g.wideTaps + 8 * size_t(m - g.wideFrom));
    for (int c = 0; c < C; ++c) d[c][1] = _mm512_fmadd_pd(t, _mm512_set1_pd(wideX[c][m - lo]), d[c][1]);
    ++m;
  }
  for (; m + 2 <= whi; m += 2) {
    const double* t = g.wideTaps + 8 * size_t(m - g.wideFrom);
    __m512d t0 = _mm512_loadu_pd(t), t1 = _mm512_loadu_pd(t + 8);
    __asm__("" : "+v"(t0), "+v"(t1));
    for (int c = 0; c < C; ++c) {
      // Both inputs in every 128-bit quarter (one load), then each spread.
      const __m512d v = _mm512_broadcast_f64x2(_mm_loadu_pd(wideX[c] + (m - lo)));
      d[c][0] = _mm512_fmadd_pd(t0, _mm512_permute_pd(v, 0x00), d[c][0]);
      d[c][1] = _mm512_fmadd_pd(t1, _mm512_permute_pd(v, 0xff), d[c][1]);
    }
  }
  if (m < whi) {
    const __m512d t = _mm512_loadu_pd(g.wideTaps + 8 * size_t(m - g.wideFrom));
    for (int c = 0; c < C; ++c) d[c][0] = _mm512_fmadd_pd(t, _mm512_set1_pd(wideX[c][m - lo]), d[c][0]);
  }
  for (int c = 0; c < C; ++c) {
    const __m512d sum = _mm512_add_pd(_mm512_cvtps_pd(f[c]), _mm512_add_pd(d[c][0], d[c][1]));
    const __m256 r = _mm512_cvtpd_ps(sum);
    if (from == 0 && to == 8) {
      _mm256_storeu_ps(y[c], r);
    } else {
      alignas(32) float lanes[8];
      _mm256_store_ps(lanes, r);
      for (int i = from; i < to; ++i) y[c][i - from] = lanes[i];
    }
  }
}

__attribute__((target("arch=x86-64-v4"))) void GroupOutputsWide(const TapGroup& group, int from, int to,
                                                                  int64_t first, const float* const* x,
                                                                  const double* const* wideX, int channels,
                                                                  float* const* y) {
  int c = 0;
  for (; c + 2 <= channels; c += 2) {
    const float* xs[2] = {x[c] + first, x[c + 1] + first};
    const double* ws[2] = {wideX[c] + first, wideX[c + 1] + first};
    GroupChannelsWide<2>(group, from, to, xs, ws, y + c);
  }
  if (c < channels) {
    const float* xs[1] = {x[c] + first};
    const double* ws[1] = {wideX[c] + first};
    GroupChannelsWide<1>(group, from, to, xs, ws, y + c);
  }
}

__attribute__((target("arch=x86-64-v4"))) void GroupOutputsDoubleWide(const TapGroup& group, int from, int to,
                                                                        int64_t first, const double* const* wideX,
                                                                        int channels, float* const* y) {
  const float* const none[2] = {nullptr, nullptr};
  int c = 0;
  for (; c + 2 <= channels; c += 2) {
    const double* ws[2] = {wideX[c] + first, wideX[c + 1] + first};
    GroupChannelsWide<2>(group, from, to, none, ws, y + c);
  }
  if (c < channels) {
    const double* ws[1] = {wideX[c] + first};
    GroupChannelsWide<1>(group, from, to, none, ws, y + c);
  }
}

#undef TAVRO_WIDE_INLINE

}  // namespace
#pragma GCC diagnostic pop
#endif

bool WideVectorsAvailable() {
#if TAVRO_SIMD_HAS_WIDE
  return ProcessorHasWideVectors();
#else
  return false;
#endif
}

bool WideVectorsInUse() {
#if TAVRO_SIMD_HAS_WIDE
  return HasWideVectors();
#else
  return false;
#endif
}

void AllowWideVectors(bool allowed) {
#if TAVRO_SIMD_HAS_WIDE
  wideAllowed.store(allowed, std::memory_order_relaxed);
#else
  (void)allowed;
#endif
}

TAVRO_SIMD_KERNEL_WIDE
void GroupOutputs(const TapGroup& group, int from, int to, int64_t at, const float* const* x,
                  const double* const* wideX, int channels, float* const* y) {
  if (from < 0) from = 0;
  if (to > group.lanes) to = group.lanes;
  if (from >= to) return;
  const int64_t first = at + group.start[from];
#if TAVRO_SIMD_HAS_WIDE
  if (HasWideVectors()) {
    GroupOutputsWide(group, from, to, first, x, wideX, channels, y);
    return;
  }
#endif
  int c = 0;
  for (; c + 2 <= channels; c += 2) {
    const float* xs[2] = {x[c] + first, x[c + 1] + first};
    const double* ws[2] = {wideX[c] + first, wideX[c + 1] + first};
    GroupChannels<2>(group, from, to, xs, ws, y + c);
  }
  if (c < channels) {
    const float* xs[1] = {x[c] + first};
    const double* ws[1] = {wideX[c] + first};
    GroupChannels<1>(group, from, to, xs, ws, y + c);
  }
}

TAVRO_SIMD_KERNEL_WIDE
void GroupOutputsDouble(const TapGroup& group, int from, int to, int64_t at, const double* const* wideX,
                        int channels, float* const* y) {
  if (from < 0) from = 0;
  if (to > group.lanes) to = group.lanes;
  if (from >= to) return;
  const int64_t first = at + group.start[from];
  // The single-precision spans are empty: their inputs are never formed.
  const float* const none[2] = {nullptr, nullptr};
#if TAVRO_SIMD_HAS_WIDE
  if (HasWideVectors()) {
    GroupOutputsDoubleWide(group, from, to, first, wideX, channels, y);
    return;
  }
#endif
  int c = 0;
  for (; c + 2 <= channels; c += 2) {
    const double* ws[2] = {wideX[c] + first, wideX[c + 1] + first};
    GroupChannels<2>(group, from, to, none, ws, y + c);
  }
  if (c < channels) {
    const double* ws[1] = {wideX[c] + first};
    GroupChannels<1>(group, from, to, none, ws, y + c);
  }
}

}  // namespace Simd

namespace Simd {

namespace {

TAVRO_SIMD_INLINE void PlainPeak8(const float* w, float* peak, unsigned char* position) {
  float best = w[0];
  unsigned char at = 0;
  for (unsigned char i = 1; i < 8; ++i)
    if (w[i] > best) {
      best = w[i];
      at = i;
    }
  *peak = best;
  *position = at;
}

}  // namespace

TAVRO_SIMD_KERNEL
void Interleave2(const float* a, const float* b, int n, float* out) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const Float8 x = Load(a + i), y = Load(b + i);
    const Float8 lo = __builtin_shufflevector(x, y, 0, 8, 1, 9, 2, 10, 3, 11);
    const Float8 hi = __builtin_shufflevector(x, y, 4, 12, 5, 13, 6, 14, 7, 15);
    Store(out + 2 * i, lo);
    Store(out + 2 * i + 8, hi);
  }
  for (; i < n; ++i) {
    out[2 * i] = a[i];
    out[2 * i + 1] = b[i];
  }
}

TAVRO_SIMD_KERNEL
void WindowPeaks8(const float* x, int count, float* peak, unsigned char* position) {
  int j = 0;
  // Eight windows at a time, turned into vectors of their k-th values, then
  // the plain loop's steps in every lane (a NaN compares false there too).
  for (; j + 8 <= count; j += 8) {
    Float8 r[8], c[8];
    for (int w = 0; w < 8; ++w) r[w] = Load(x + size_t(j + w) * 8);
    Transpose8(r, c);
    Float8 best = c[0];
    Int8 at = {};
#pragma GCC unroll 7
    for (int k = 1; k < 8; ++k) {
      const Int8 larger = c[k] > best;
      best = larger ? c[k] : best;
      at = larger ? Int8{} + k : at;
    }
    Store(peak + j, best);
    for (int w = 0; w < 8; ++w) position[j + w] = (unsigned char)at[w];
  }
  for (; j < count; ++j) PlainPeak8(x + size_t(j) * 8, peak + j, position + j);
}

#if TAVRO_SIMD_HAS_WIDE
namespace {

// CausalBlockSums with 512-bit vectors: the same multiply-adds lane by lane,
// in half the instructions.
__attribute__((target("arch=x86-64-v4"), noinline)) void CausalBlockSumsWide(const float* padded, const float* x,
                                                                             int from, int to, float* out) {
  const float* h = padded + kCausalPadding;
  constexpr int G = kCausalGroup, V = G / 16;
  for (int g = from / G * G; g < to; g += G) {
    Float16 a[V] = {};
    for (int m = 0; m < g + G; ++m) {
      const float xm = x[m];
      const float* hm = h + (g - m);
      for (int v = 0; v < V; ++v) a[v] += xm * *reinterpret_cast<const Float16U*>(hm + 16 * v);
    }
    float lanes[G];
    for (int v = 0; v < V; ++v) *reinterpret_cast<Float16U*>(lanes + 16 * v) = a[v];
    for (int j = std::max(from - g, 0); j < std::min(G, to - g); ++j) out[g + j] = lanes[j];
  }
}

}  // namespace
#endif

TAVRO_SIMD_KERNEL
void CausalBlockSums(const float* padded, const float* x, int from, int to, float* out) {
#if TAVRO_SIMD_HAS_WIDE
  if (WideVectorsInUse()) return CausalBlockSumsWide(padded, x, from, to, out);
#endif
  const float* h = padded + kCausalPadding;
  constexpr int G = kCausalGroup, V = G / 8;
  for (int g = from / G * G; g < to; g += G) {
    // Eight independent sums, so that the multiply-adds do not wait on each
    // other. Lane j of output g + j takes h[g + j - m]: zero (the padding)
    // for m past it.
    Float8 a[V] = {};
    for (int m = 0; m < g + G; ++m) {
      const float xm = x[m];
      const float* hm = h + (g - m);
      for (int v = 0; v < V; ++v) a[v] += xm * Load(hm + 8 * v);
    }
    float lanes[G];
    for (int v = 0; v < V; ++v) Store(lanes + 8 * v, a[v]);
    for (int j = std::max(from - g, 0); j < std::min(G, to - g); ++j) out[g + j] = lanes[j];
  }
}

}  // namespace Simd
