#include "math/SimdIir.h"

#include "math/Simd.h"

// The cascades must round as the scalar sections do: no contraction here
// (the build passes -ffp-contract=off as well).
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#endif

namespace Simd {

namespace {

// Lanes [0, K) of one vector; the others run on zeros and are dropped. A
// fixed section count (FixedS > 0) keeps the histories in registers.
template <typename T, int K, int FixedS>
TAVRO_SIMD_INLINE void Group(BiquadLaneOf<T>* lane, int sections, int n) {
  typedef typename Four<T>::Type V;
  const int S = FixedS > 0 ? FixedS : sections;
  V b0[kMaxLaneSections], b1[kMaxLaneSections], b2[kMaxLaneSections], a1[kMaxLaneSections], a2[kMaxLaneSections],
      z0[kMaxLaneSections], z1[kMaxLaneSections];
  for (int s = 0; s < S; ++s) {
    T v[7][4] = {};
    for (int k = 0; k < K; ++k) {
      const T* t = lane[k].taps + 6 * s;
      v[0][k] = t[0];
      v[1][k] = t[1];
      v[2][k] = t[2];
      v[3][k] = t[4];
      v[4][k] = t[5];
      v[5][k] = lane[k].z[2 * s];
      v[6][k] = lane[k].z[2 * s + 1];
    }
    b0[s] = LoadFour(v[0]);
    b1[s] = LoadFour(v[1]);
    b2[s] = LoadFour(v[2]);
    a1[s] = LoadFour(v[3]);
    a2[s] = LoadFour(v[4]);
    z0[s] = LoadFour(v[5]);
    z1[s] = LoadFour(v[6]);
  }
  const float* in[4];
  float* out[4];
  for (int k = 0; k < 4; ++k) {
    in[k] = lane[k < K ? k : 0].in;
    out[k] = lane[k < K ? k : 0].out;
  }
  for (int i = 0; i < n; ++i) {
    V x = {T(in[0][i]), K > 1 ? T(in[1][i]) : T(0), K > 2 ? T(in[2][i]) : T(0), K > 3 ? T(in[3][i]) : T(0)};
#pragma GCC unroll 4
    for (int s = 0; s < S; ++s) {
      const V y = b0[s] * x + z0[s];
      z0[s] = (b1[s] * x + z1[s]) - a1[s] * y;
      z1[s] = b2[s] * x - a2[s] * y;
      x = y;
    }
#pragma GCC unroll 4
    for (int k = 0; k < K; ++k) out[k][i] = float(x[k]);
  }
  for (int s = 0; s < S; ++s) {
    T v0[4], v1[4];
    StoreFour(v0, z0[s]);
    StoreFour(v1, z1[s]);
    for (int k = 0; k < K; ++k) {
      lane[k].z[2 * s] = v0[k];
      lane[k].z[2 * s + 1] = v1[k];
    }
  }
}

template <typename T, int K>
TAVRO_SIMD_INLINE void Lanes(BiquadLaneOf<T>* lane, int sections, int n) {
  switch (sections) {
    case 1: Group<T, K, 1>(lane, sections, n); break;
    case 2: Group<T, K, 2>(lane, sections, n); break;
    case 3: Group<T, K, 3>(lane, sections, n); break;
    case 4: Group<T, K, 4>(lane, sections, n); break;
    default: Group<T, K, 0>(lane, sections, n); break;
  }
}

template <typename T>
TAVRO_SIMD_INLINE void AllLanes(BiquadLaneOf<T>* lanes, int count, int sections, int n) {
  if (n <= 0 || sections < 1 || sections > kMaxLaneSections) return;
  for (int l = 0; l < count; l += 4) {
    switch (count - l) {
      case 1: Lanes<T, 1>(lanes + l, sections, n); break;
      case 2: Lanes<T, 2>(lanes + l, sections, n); break;
      case 3: Lanes<T, 3>(lanes + l, sections, n); break;
      default: Lanes<T, 4>(lanes + l, sections, n); break;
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

TAVRO_SIMD_KERNEL
void CrossfadedLanes(const double* taps, double* histories, const unsigned char* endsBand, int sections,
                     float* row0, float* row1, int n) {
  if (n <= 0 || sections < 1) return;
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
      if (endsBand[s]) {
        // old + (new - old), the crossfade at its end, into both lanes.
        const Double4 swapped = {v[1], v[0], v[3], v[2]};
        const Double4 mixed = swapped + (v - swapped);
        v = Double4{mixed[0], mixed[0], mixed[2], mixed[2]};
      }
    }
    row0[i] = float(v[0]);
    if (row1) row1[i] = float(v[2]);
  }
}

}  // namespace Simd
