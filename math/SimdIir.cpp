#include "math/SimdIir.h"

#include "math/Simd.h"
#include "math/SimdIirStaggered.h"

#include <type_traits>

namespace Simd {

namespace {

// Four samples of four lanes' rows from i on, one vector of the lanes per
// sample.
TAVRO_SIMD_INLINE void LoadColumns(const float* const* rows, int i, Double4* columns) {
  Float4 r[4] = {LoadFour(rows[0] + i), LoadFour(rows[1] + i), LoadFour(rows[2] + i), LoadFour(rows[3] + i)};
  Transpose4(r);
  for (int s = 0; s < 4; ++s) columns[s] = __builtin_convertvector(r[s], Double4);
}

// The same in single precision.
TAVRO_SIMD_INLINE void LoadColumns(const float* const* rows, int i, Float4* columns) {
  for (int s = 0; s < 4; ++s) columns[s] = LoadFour(rows[s] + i);
  Transpose4(columns);
}

// The inverse for the lanes below `used`, each value rounded to float.
TAVRO_SIMD_INLINE void StoreColumns(const Double4* columns, int used, float* const* rows, int i) {
  Float4 r[4];
  for (int s = 0; s < 4; ++s) r[s] = __builtin_convertvector(columns[s], Float4);
  Transpose4(r);
  for (int j = 0; j < 4 && j < used; ++j) StoreFour(rows[j] + i, r[j]);
}

TAVRO_SIMD_INLINE void StoreColumns(const Float4* columns, int used, float* const* rows, int i) {
  Float4 r[4] = {columns[0], columns[1], columns[2], columns[3]};
  Transpose4(r);
  for (int j = 0; j < 4 && j < used; ++j) StoreFour(rows[j] + i, r[j]);
}

// Lanes [0, K) of vectors of four, every vector's recursions side by side in
// one pass over the samples; unused lanes run on zeros and are dropped. A
// fixed section count (FixedS > 0) keeps the histories in registers.
template <typename T, int K, int FixedS>
TAVRO_IIR_VARIANT void Group(BiquadLaneOf<T>* lane, int sections, int n) {
  typedef typename Four<T>::Type Vec;
  constexpr int V = (K + 3) / 4;
  const int S = FixedS > 0 ? FixedS : sections;
  Vec b0[V][kMaxLaneSections], b1[V][kMaxLaneSections], b2[V][kMaxLaneSections], a1[V][kMaxLaneSections],
      a2[V][kMaxLaneSections], z0[V][kMaxLaneSections], z1[V][kMaxLaneSections];
  for (int v = 0; v < V; ++v)
    for (int s = 0; s < S; ++s) {
      T t[7][4] = {};
      for (int j = 0; j < 4 && 4 * v + j < K; ++j) {
        const BiquadLaneOf<T>& l = lane[4 * v + j];
        const T* taps = l.taps + 6 * s;
        t[0][j] = taps[0];
        t[1][j] = taps[1];
        t[2][j] = taps[2];
        t[3][j] = taps[4];
        t[4][j] = taps[5];
        t[5][j] = l.z[2 * s];
        t[6][j] = l.z[2 * s + 1];
      }
      b0[v][s] = LoadFour(t[0]);
      b1[v][s] = LoadFour(t[1]);
      b2[v][s] = LoadFour(t[2]);
      a1[v][s] = LoadFour(t[3]);
      a2[v][s] = LoadFour(t[4]);
      z0[v][s] = LoadFour(t[5]);
      z1[v][s] = LoadFour(t[6]);
    }
  const float* in[4 * V];
  float* out[4 * V];
  for (int k = 0; k < 4 * V; ++k) {
    in[k] = lane[k < K ? k : 0].in;
    out[k] = lane[k < K ? k : 0].out;
  }
  int i = 0;
  // Four samples at a time, read and written four to a lane's vector; each
  // lane's operations in the order of one sample at a time.
  for (; i + 4 <= n; i += 4) {
    Vec x[V][4];
    for (int v = 0; v < V; ++v) LoadColumns(in + 4 * v, i, x[v]);
#pragma GCC unroll 4
    for (int t = 0; t < 4; ++t)
#pragma GCC unroll 4
      for (int s = 0; s < S; ++s)
#pragma GCC unroll 4
        for (int v = 0; v < V; ++v) {
          const Vec y = b0[v][s] * x[v][t] + z0[v][s];
          z0[v][s] = (b1[v][s] * x[v][t] + z1[v][s]) - a1[v][s] * y;
          z1[v][s] = b2[v][s] * x[v][t] - a2[v][s] * y;
          x[v][t] = y;
        }
    for (int v = 0; v < V; ++v) StoreColumns(x[v], K - 4 * v, out + 4 * v, i);
  }
  for (; i < n; ++i) {
    Vec x[V] = {};
#pragma GCC unroll 4
    for (int v = 0; v < V; ++v)
      x[v] = Vec{T(in[4 * v][i]), 4 * v + 1 < K ? T(in[4 * v + 1][i]) : T(0),
                 4 * v + 2 < K ? T(in[4 * v + 2][i]) : T(0), 4 * v + 3 < K ? T(in[4 * v + 3][i]) : T(0)};
#pragma GCC unroll 4
    for (int s = 0; s < S; ++s)
#pragma GCC unroll 4
      for (int v = 0; v < V; ++v) {
        const Vec y = b0[v][s] * x[v] + z0[v][s];
        z0[v][s] = (b1[v][s] * x[v] + z1[v][s]) - a1[v][s] * y;
        z1[v][s] = b2[v][s] * x[v] - a2[v][s] * y;
        x[v] = y;
      }
#pragma GCC unroll 4
    for (int v = 0; v < V; ++v)
#pragma GCC unroll 4
      for (int j = 0; j < 4; ++j)
        if (4 * v + j < K) out[4 * v + j][i] = float(x[v][j]);
  }
  for (int v = 0; v < V; ++v)
    for (int s = 0; s < S; ++s) {
      T v0[4], v1[4];
      StoreFour(v0, z0[v][s]);
      StoreFour(v1, z1[v][s]);
      for (int j = 0; j < 4 && 4 * v + j < K; ++j) {
        lane[4 * v + j].z[2 * s] = v0[j];
        lane[4 * v + j].z[2 * s + 1] = v1[j];
      }
    }
}

template <typename T, int K>
TAVRO_SIMD_INLINE void Groups(BiquadLaneOf<T>* lane, int sections, int n) {
  switch (sections) {
    case 1: Group<T, K, 1>(lane, sections, n); break;
    case 2: Group<T, K, 2>(lane, sections, n); break;
    case 3: Group<T, K, 3>(lane, sections, n); break;
    case 4: Group<T, K, 4>(lane, sections, n); break;
    default: Group<T, K, 0>(lane, sections, n); break;
  }
}

// Each lane count's groups are a kernel of their own, apart from the lanes'
// kernel: inlined into it, their variants made one function whose
// optimisation took a minute.
#define TAVRO_IIR_GROUP_KERNEL(K)                                                                          \
  TAVRO_SIMD_KERNEL void GroupsOf##K(BiquadLaneOf<double>* l, int sections, int n) { Groups<double, K>(l, sections, n); } \
  TAVRO_SIMD_KERNEL void GroupsOf##K(BiquadLaneOf<float>* l, int sections, int n) { Groups<float, K>(l, sections, n); }
TAVRO_IIR_GROUP_KERNEL(1)
TAVRO_IIR_GROUP_KERNEL(2)
TAVRO_IIR_GROUP_KERNEL(3)
TAVRO_IIR_GROUP_KERNEL(4)
TAVRO_IIR_GROUP_KERNEL(5)
TAVRO_IIR_GROUP_KERNEL(6)
TAVRO_IIR_GROUP_KERNEL(7)
TAVRO_IIR_GROUP_KERNEL(8)
#undef TAVRO_IIR_GROUP_KERNEL

template <typename T>
TAVRO_SIMD_INLINE void AllLanes(BiquadLaneOf<T>* lanes, int count, int sections, int n) {
  if (n <= 0 || sections < 1 || sections > kMaxLaneSections) return;
  // Up to eight lanes in one pass, two vectors' recursions overlapping.
  for (int l = 0; l < count; l += 8) {
    const int K = count - l < 8 ? count - l : 8;
    if (std::is_same<T, double>::value && K <= 2 && sections >= 2) {
      BiquadLane* staggered = reinterpret_cast<BiquadLane*>(lanes + l);
      if (K == 1)
        StaggeredOneLane(staggered, sections, n);
      else
        StaggeredTwoLanes(staggered, sections, n);
    } else
      switch (K) {
        case 1: GroupsOf1(lanes + l, sections, n); break;
        case 2: GroupsOf2(lanes + l, sections, n); break;
        case 3: GroupsOf3(lanes + l, sections, n); break;
        case 4: GroupsOf4(lanes + l, sections, n); break;
        case 5: GroupsOf5(lanes + l, sections, n); break;
        case 6: GroupsOf6(lanes + l, sections, n); break;
        case 7: GroupsOf7(lanes + l, sections, n); break;
        default: GroupsOf8(lanes + l, sections, n); break;
      }
  }
}

}  // namespace

TAVRO_SIMD_KERNEL
void BiquadLanes(BiquadLane* lanes, int count, int sections, int n) { AllLanes(lanes, count, sections, n); }

TAVRO_SIMD_KERNEL
void BiquadLanes(BiquadLaneFloat* lanes, int count, int sections, int n) { AllLanes(lanes, count, sections, n); }

}  // namespace Simd

namespace Simd {

namespace {

// old + (new - old), the crossfade at a band's end, into both lanes of each
// channel.
TAVRO_SIMD_INLINE void Crossfade(Double4& v) {
  const Double4 swapped = {v[1], v[0], v[3], v[2]};
  const Double4 mixed = swapped + (v - swapped);
  v = Double4{mixed[0], mixed[0], mixed[2], mixed[2]};
}

// A fixed number of sections, staggered over the samples: in iteration i
// section s takes sample i - s, its input what the section before it gave in
// the iteration before, so that the sections of one iteration do not wait
// for each other; each section still takes its samples in order with the
// same operations. The histories stay in registers.
template <int S>
TAVRO_IIR_VARIANT void CrossfadedStaggered(const double* taps, double* histories, const unsigned char* endsBand,
                                           float* row0, float* row1, int n) {
  Double4 b0[S], b1[S], b2[S], a1[S], a2[S], w1[S], w2[S], y[S];
  bool ends[S];
  for (int s = 0; s < S; ++s) {
    const double* t = taps + 20 * s;
    b0[s] = Load(t);
    b1[s] = Load(t + 4);
    b2[s] = Load(t + 8);
    a1[s] = Load(t + 12);
    a2[s] = Load(t + 16);
    w1[s] = Load(histories + 8 * s);
    w2[s] = Load(histories + 8 * s + 4);
    y[s] = Double4{0.0, 0.0, 0.0, 0.0};
    ends[s] = endsBand[s] != 0;
  }
  // One iteration; with `checked`, sections without a sample in it wait.
  const auto step = [&](int i, auto checked) __attribute__((always_inline)) {
#pragma GCC unroll 8
    for (int s = S - 1; s >= 0; --s) {
      const int at = i - s;
      if (decltype(checked)::value && (at < 0 || at >= n)) continue;
      Double4 v;
      if (s == 0) {
        const double x0 = row0[at], x1 = row1 ? double(row1[at]) : 0.0;
        v = Double4{x0, x0, x1, x1};
      } else {
        v = y[s - 1];
      }
      const Double4 w = (v - a1[s] * w1[s]) - a2[s] * w2[s];
      v = (b0[s] * w + b1[s] * w1[s]) + b2[s] * w2[s];
      w2[s] = w1[s];
      w1[s] = w;
      if (ends[s]) Crossfade(v);
      y[s] = v;
      if (s == S - 1) {
        row0[at] = float(v[0]);
        if (row1) row1[at] = float(v[2]);
      }
    }
  };
  const int head = S - 1 < n ? S - 1 : n;
  int i = 0;
  for (; i < head; ++i) step(i, std::true_type());
  for (; i < n; ++i) step(i, std::false_type());
  for (; i < n + S - 1; ++i) step(i, std::true_type());
  for (int s = 0; s < S; ++s) {
    Store(histories + 8 * s, w1[s]);
    Store(histories + 8 * s + 4, w2[s]);
  }
}

}  // namespace

TAVRO_SIMD_KERNEL_WIDE
void CrossfadedLanes(const double* taps, double* histories, const unsigned char* endsBand, int sections,
                     float* row0, float* row1, int n) {
  if (n <= 0 || sections < 1) return;
  switch (sections) {
    case 1: return CrossfadedStaggered<1>(taps, histories, endsBand, row0, row1, n);
    case 2: return CrossfadedStaggered<2>(taps, histories, endsBand, row0, row1, n);
    case 3: return CrossfadedStaggered<3>(taps, histories, endsBand, row0, row1, n);
    case 4: return CrossfadedStaggered<4>(taps, histories, endsBand, row0, row1, n);
    case 5: return CrossfadedStaggered<5>(taps, histories, endsBand, row0, row1, n);
    case 6: return CrossfadedStaggered<6>(taps, histories, endsBand, row0, row1, n);
    case 7: return CrossfadedStaggered<7>(taps, histories, endsBand, row0, row1, n);
    case 8: return CrossfadedStaggered<8>(taps, histories, endsBand, row0, row1, n);
    default: break;
  }
  for (int i = 0; i < n; ++i) {
    const double x0 = row0[i], x1 = row1 ? double(row1[i]) : 0.0;
    Double4 v = {x0, x0, x1, x1};
    for (int s = 0; s < sections; ++s) {
      const double* t = taps + 20 * s;
      double* h = histories + 8 * s;
      const Double4 w1 = Load(h), w2 = Load(h + 4);
      const Double4 w = (v - Load(t + 12) * w1) - Load(t + 16) * w2;
      v = (Load(t) * w + Load(t + 4) * w1) + Load(t + 8) * w2;
      Store(h + 4, w1);
      Store(h, w);
      if (endsBand[s]) Crossfade(v);
    }
    row0[i] = float(v[0]);
    if (row1) row1[i] = float(v[2]);
  }
}

}  // namespace Simd

namespace Simd {

namespace {

// V vectors of four lanes, lanes [0, K) in use.
template <int V>
TAVRO_IIR_VARIANT void SvfGroup(const SvfLane* lane, int K, int n) {
  Double4 gk[V], inverse[V], g[V], g2[V], k[V], s1[V], s2[V];  // inverse: 1 / (1 + g (g + k))
  Long4 toBand[V], toLow[V], toHigh[V];
  const float* in[4 * V];
  float* out[4 * V];
  for (int v = 0; v < V; ++v) {
    double a[7][4] = {};
    long long m[3][4] = {};
    for (int j = 0; j < 4; ++j) {
      const int l = 4 * v + j;
      const SvfLane& x = lane[l < K ? l : 0];
      in[l] = x.in;
      out[l] = x.out;
      if (l >= K) continue;
      a[0][j] = x.g + x.k;
      a[1][j] = 1.0 + x.g * (x.g + x.k);
      a[2][j] = x.g;
      a[3][j] = 2.0 * x.g;
      a[4][j] = x.k;
      a[5][j] = x.s[0];
      a[6][j] = x.s[1];
      m[0][j] = x.output == kSvfBandTimesK ? -1 : 0;
      m[1][j] = x.output == kSvfLow ? -1 : 0;
      m[2][j] = x.output == kSvfHigh ? -1 : 0;
    }
    for (int j = K - 4 * v; j < 4; ++j) a[1][j] = 1.0;  // unused lanes: one
    gk[v] = LoadFour(a[0]);
    inverse[v] = 1.0 / LoadFour(a[1]);
    g[v] = LoadFour(a[2]);
    g2[v] = LoadFour(a[3]);
    k[v] = LoadFour(a[4]);
    s1[v] = LoadFour(a[5]);
    s2[v] = LoadFour(a[6]);
    for (int j = 0; j < 4; ++j) {
      toBand[v][j] = m[0][j];
      toLow[v][j] = m[1][j];
      toHigh[v][j] = m[2][j];
    }
  }
  // Four samples at a time, read and written four to a lane's vector, the
  // vectors' independent recursions side by side; each lane's operations in
  // the order of one sample at a time.
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    Double4 x[V][4], y[V][4];
    for (int v = 0; v < V; ++v) LoadColumns(in + 4 * v, i, x[v]);
#pragma GCC unroll 4
    for (int t = 0; t < 4; ++t)
#pragma GCC unroll 4
      for (int v = 0; v < V; ++v) {
        const Double4 hp = ((x[v][t] - gk[v] * s1[v]) - s2[v]) * inverse[v];
        const Double4 bp = g[v] * hp + s1[v];
        const Double4 lp = g[v] * bp + s2[v];
        s1[v] = s1[v] + g2[v] * hp;
        s2[v] = s2[v] + g2[v] * bp;
        const Long4 picked = ((Long4)(bp * k[v]) & toBand[v]) | ((Long4)lp & toLow[v]) | ((Long4)hp & toHigh[v]);
        y[v][t] = (Double4)picked;
      }
    for (int v = 0; v < V; ++v) StoreColumns(y[v], K - 4 * v, out + 4 * v, i);
  }
  for (; i < n; ++i) {
#pragma GCC unroll 4
    for (int v = 0; v < V; ++v) {
      const Double4 x = {double(in[4 * v][i]), double(in[4 * v + 1][i]), double(in[4 * v + 2][i]),
                         double(in[4 * v + 3][i])};
      const Double4 hp = ((x - gk[v] * s1[v]) - s2[v]) * inverse[v];
      const Double4 bp = g[v] * hp + s1[v];
      const Double4 lp = g[v] * bp + s2[v];
      s1[v] = s1[v] + g2[v] * hp;
      s2[v] = s2[v] + g2[v] * bp;
      // A cast between vector types of one size keeps the bits (no access
      // through a pointer of another type).
      const Long4 y = ((Long4)(bp * k[v]) & toBand[v]) | ((Long4)lp & toLow[v]) | ((Long4)hp & toHigh[v]);
      const Double4 d = (Double4)y;
#pragma GCC unroll 4
      for (int j = 0; j < 4; ++j)
        if (4 * v + j < K) out[4 * v + j][i] = float(d[j]);
    }
  }
  for (int v = 0; v < V; ++v)
    for (int j = 0; j < 4 && 4 * v + j < K; ++j) {
      lane[4 * v + j].s[0] = s1[v][j];
      lane[4 * v + j].s[1] = s2[v][j];
    }
}

}  // namespace

TAVRO_SIMD_KERNEL
void SvfLanes(const SvfLane* lanes, int count, int n) {
  if (n <= 0) return;
  for (int l = 0; l < count; l += 16) {
    const int K = count - l < 16 ? count - l : 16;
    switch ((K + 3) / 4) {
      case 1: SvfGroup<1>(lanes + l, K, n); break;
      case 2: SvfGroup<2>(lanes + l, K, n); break;
      case 3: SvfGroup<3>(lanes + l, K, n); break;
      default: SvfGroup<4>(lanes + l, K, n); break;
    }
  }
}

}  // namespace Simd

namespace Simd {

namespace {

// V vectors of four lanes, lanes [0, K) in use; every lane has FC channels
// when FC > 0.
template <int V, int FC>
TAVRO_IIR_VARIANT void MeanSquareGroup(const MeanSquareLane* lane, int K, double scale, int n) {
  Double4 w[V], a[V], s[V];
  int most = 0;
  const float* row[4 * V][kMaxMeanSquareChannels];
  int channels[4 * V];
  for (int v = 0; v < V; ++v) {
    double x[3][4] = {};
    for (int j = 0; j < 4; ++j) {
      const int l = 4 * v + j;
      // Unused lanes read the first lane's rows and are not written.
      channels[l] = l < K ? lane[l].channels : FC;
      for (int c = 0; c < channels[l]; ++c) row[l][c] = lane[l < K ? l : 0].rows[c];
      if (channels[l] > most) most = channels[l];
      if (l >= K) continue;
      x[0][j] = lane[l].weight;
      x[1][j] = lane[l].coefficient;
      x[2][j] = *lane[l].state;
    }
    w[v] = LoadFour(x[0]);
    a[v] = LoadFour(x[1]);
    s[v] = LoadFour(x[2]);
  }
  const Double4 zero = {0.0, 0.0, 0.0, 0.0};
  int i = 0;
  // Lanes of FC channels each: four samples at a time, read and written four
  // to a lane's vector, with each lane's operations of the single samples.
  if (FC > 0) {
    float* outs[4 * V];
    for (int l = 0; l < 4 * V; ++l) outs[l] = l < K ? lane[l].out : nullptr;
    for (; i + 4 <= n; i += 4) {
      Double4 m[V][4], y[V][4];
      for (int v = 0; v < V; ++v) {
        for (int t = 0; t < 4; ++t) m[v][t] = zero;
#pragma GCC unroll 2
        for (int c = 0; c < (FC > 0 ? FC : 1); ++c) {
          const float* rows[4] = {row[4 * v][c], row[4 * v + 1][c], row[4 * v + 2][c], row[4 * v + 3][c]};
          Double4 x[4];
          LoadColumns(rows, i, x);
          for (int t = 0; t < 4; ++t) m[v][t] = m[v][t] + x[t] * x[t];
        }
      }
#pragma GCC unroll 4
      for (int t = 0; t < 4; ++t)
#pragma GCC unroll 4
        for (int v = 0; v < V; ++v) {
          s[v] = s[v] + (m[v][t] * w[v] - s[v]) * a[v];
          const Double4 clamped = s[v] < zero ? zero : s[v];
          Double4 r;
#pragma GCC unroll 4
          for (int j = 0; j < 4; ++j) r[j] = __builtin_sqrt(clamped[j]);
          y[v][t] = r * scale;
        }
      for (int v = 0; v < V; ++v) StoreColumns(y[v], K - 4 * v, outs + 4 * v, i);
    }
  }
  for (; i < n; ++i) {
#pragma GCC unroll 4
    for (int v = 0; v < V; ++v) {
      Double4 m = zero;
      if (FC > 0) {
#pragma GCC unroll 2
        for (int c = 0; c < FC; ++c) {
          const Double4 x = {double(row[4 * v][c][i]), double(row[4 * v + 1][c][i]), double(row[4 * v + 2][c][i]),
                             double(row[4 * v + 3][c][i])};
          m = m + x * x;
        }
      } else {
        for (int c = 0; c < most; ++c) {
          Double4 x2 = zero;
          for (int j = 0; j < 4; ++j)
            if (c < channels[4 * v + j]) {
              const double x = row[4 * v + j][c][i];
              x2[j] = x * x;
            }
          // Lanes with fewer channels add +0, which leaves their sum as it is.
          m = m + x2;
        }
      }
      s[v] = s[v] + (m * w[v] - s[v]) * a[v];
      const Double4 clamped = s[v] < zero ? zero : s[v];
      Double4 r;
#pragma GCC unroll 4
      for (int j = 0; j < 4; ++j) r[j] = __builtin_sqrt(clamped[j]);
      r = r * scale;
#pragma GCC unroll 4
      for (int j = 0; j < 4; ++j)
        if (4 * v + j < K) lane[4 * v + j].out[i] = float(r[j]);
    }
  }
  for (int v = 0; v < V; ++v)
    for (int j = 0; j < 4 && 4 * v + j < K; ++j) *lane[4 * v + j].state = s[v][j];
}

typedef double Double2 __attribute__((vector_size(16)));
typedef float Float2 __attribute__((vector_size(8)));

// One or two lanes (K) of FC channels each in vectors of two:
// MeanSquareGroup's operations without the idle lanes of a vector of four.
template <int FC>
TAVRO_IIR_VARIANT void MeanSquarePair(const MeanSquareLane* lane, int K, double scale, int n) {
  const MeanSquareLane& first = lane[0];
  const MeanSquareLane& second = lane[K > 1 ? 1 : 0];  // a lone lane reads its own rows twice
  const float* rows0[FC];
  const float* rows1[FC];
  for (int c = 0; c < FC; ++c) {
    rows0[c] = first.rows[c];
    rows1[c] = second.rows[c];
  }
  const Double2 w = {first.weight, second.weight}, a = {first.coefficient, second.coefficient};
  Double2 s = {*first.state, *second.state};
  const Double2 zero = {0.0, 0.0};
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    Double2 m[4] = {zero, zero, zero, zero};
#pragma GCC unroll 2
    for (int c = 0; c < FC; ++c) {
      const Float4 x0 = LoadFour(rows0[c] + i), x1 = LoadFour(rows1[c] + i);
      const Float4 low = __builtin_shufflevector(x0, x1, 0, 4, 1, 5);
      const Float4 high = __builtin_shufflevector(x0, x1, 2, 6, 3, 7);
      const Double2 x[4] = {__builtin_convertvector(__builtin_shufflevector(low, low, 0, 1), Double2),
                            __builtin_convertvector(__builtin_shufflevector(low, low, 2, 3), Double2),
                            __builtin_convertvector(__builtin_shufflevector(high, high, 0, 1), Double2),
                            __builtin_convertvector(__builtin_shufflevector(high, high, 2, 3), Double2)};
      for (int t = 0; t < 4; ++t) m[t] = m[t] + x[t] * x[t];
    }
    Float2 y[4];
#pragma GCC unroll 4
    for (int t = 0; t < 4; ++t) {
      s = s + (m[t] * w - s) * a;
      const Double2 clamped = s < zero ? zero : s;
      const Double2 r = {__builtin_sqrt(clamped[0]), __builtin_sqrt(clamped[1])};
      y[t] = __builtin_convertvector(r * scale, Float2);
    }
    const Float4 y01 = __builtin_shufflevector(y[0], y[1], 0, 1, 2, 3);
    const Float4 y23 = __builtin_shufflevector(y[2], y[3], 0, 1, 2, 3);
    StoreFour(first.out + i, __builtin_shufflevector(y01, y23, 0, 2, 4, 6));
    if (K > 1) StoreFour(second.out + i, __builtin_shufflevector(y01, y23, 1, 3, 5, 7));
  }
  for (; i < n; ++i) {
    Double2 m = zero;
    for (int c = 0; c < FC; ++c) {
      const Double2 x = {double(rows0[c][i]), double(rows1[c][i])};
      m = m + x * x;
    }
    s = s + (m * w - s) * a;
    const Double2 clamped = s < zero ? zero : s;
    const Double2 r = Double2{__builtin_sqrt(clamped[0]), __builtin_sqrt(clamped[1])} * scale;
    first.out[i] = float(r[0]);
    if (K > 1) second.out[i] = float(r[1]);
  }
  *first.state = s[0];
  if (K > 1) *second.state = s[1];
}

template <int FC>
TAVRO_SIMD_INLINE void MeanSquareGroups(const MeanSquareLane* lanes, int K, double scale, int n) {
  if constexpr (FC > 0) {
    if (K <= 2) {
      MeanSquarePair<FC>(lanes, K, scale, n);
      return;
    }
  }
  switch ((K + 3) / 4) {
    case 1: MeanSquareGroup<1, FC>(lanes, K, scale, n); break;
    case 2: MeanSquareGroup<2, FC>(lanes, K, scale, n); break;
    case 3: MeanSquareGroup<3, FC>(lanes, K, scale, n); break;
    default: MeanSquareGroup<4, FC>(lanes, K, scale, n); break;
  }
}

}  // namespace

TAVRO_SIMD_KERNEL
void RootMeanSquareLanes(const MeanSquareLane* lanes, int count, double scale, int n) {
  if (n <= 0) return;
  for (int l = 0; l < count; l += 16) {
    const int K = count - l < 16 ? count - l : 16;
    int same = lanes[l].channels;
    for (int j = 1; j < K; ++j)
      if (lanes[l + j].channels != same) same = -1;
    if (same == 1)
      MeanSquareGroups<1>(lanes + l, K, scale, n);
    else if (same == 2)
      MeanSquareGroups<2>(lanes + l, K, scale, n);
    else
      MeanSquareGroups<0>(lanes + l, K, scale, n);
  }
}

}  // namespace Simd
