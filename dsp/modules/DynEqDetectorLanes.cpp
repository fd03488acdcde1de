#include "dsp/modules/DynEqDetectorLanes.h"

#include "math/Simd.h"

// Every operation rounds as written (the build passes -ffp-contract=off as
// well): the bits are those of the two passes.
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#endif

namespace DSP {
namespace Shared {
namespace DynamicEQ {

namespace {

using Simd::Double4;
using Simd::Float4;
using Simd::Transpose4;
typedef double Double2 __attribute__((vector_size(16)));

// Whether the lanes are a stereo band's detector: band-pass filters, the
// reference follower over filters 0 and 1's inputs and the band's own over
// their outputs, rows that no other filter writes.
bool StereoBand(const Simd::SvfLane* f, unsigned filters, const Simd::MeanSquareLane* l, unsigned followers) {
  if (filters < 2 || filters > 4 || followers != 2 || l[0].channels != 2 || l[1].channels != 2 ||
      l[0].rows[0] != f[0].in || l[0].rows[1] != f[1].in || l[1].rows[0] != f[0].out || l[1].rows[1] != f[1].out ||
      f[0].out == f[1].out)
    return false;
  for (unsigned j = 0; j < filters; ++j)
    if (f[j].output != Simd::kSvfBandTimesK || f[j].out == f[0].in || f[j].out == f[1].in ||
        (j >= 2 && (f[j].out == f[0].out || f[j].out == f[1].out)))
      return false;
  return true;
}

// The filters' step of Simd::SvfLanes on one vector of four lanes, then the
// followers' step of the two-lane form of Simd::RootMeanSquareLanes on lanes
// 0 and 1's input and float output; the followers' states (reference, own)
// after it in s.
struct StereoBandStep {
  // c: per lane g + k, 1 + g (g + k), g, 2 g, k and the two states.
  StereoBandStep(const double (&c)[7][4], const Simd::MeanSquareLane& reference, const Simd::MeanSquareLane& own)
      : gk(Simd::LoadFour(c[0])),
        inverse(1.0 / Simd::LoadFour(c[1])),
        g(Simd::LoadFour(c[2])),
        g2(Simd::LoadFour(c[3])),
        k(Simd::LoadFour(c[4])),
        s1(Simd::LoadFour(c[5])),
        s2(Simd::LoadFour(c[6])),
        w{reference.weight, own.weight},
        a{reference.coefficient, own.coefficient},
        s{*reference.state, *own.state} {}
  Double4 gk, inverse, g, g2, k, s1, s2;  // inverse: 1 / (1 + g (g + k))
  Double2 w, a, s;
  TAVRO_SIMD_INLINE Float4 operator()(const Double4& x) {
    const Double4 hp = ((x - gk * s1) - s2) * inverse;
    const Double4 bp = g * hp + s1;
    s1 = s1 + g2 * hp;
    s2 = s2 + g2 * bp;
    const Float4 y = __builtin_convertvector(bp * k, Float4);
    // ((0 + x0 x0) + x1 x1) of each follower: 0 plus a square is the square.
    const Double4 both = __builtin_shufflevector(x, __builtin_convertvector(y, Double4), 0, 1, 4, 5);
    const Double4 squared = both * both;
    const Double2 squares =
        __builtin_shufflevector(squared, squared, 0, 2) + __builtin_shufflevector(squared, squared, 1, 3);
    s = s + (squares * w - s) * a;
    return y;
  }
};

// Levels of two samples' follower states {reference, own, reference, own}.
TAVRO_SIMD_INLINE Float4 Levels(const Double2& first, const Double2& second, double scale) {
  const Double4 zero = {0.0, 0.0, 0.0, 0.0};
  const Double4 v = __builtin_shufflevector(first, second, 0, 1, 2, 3);
  const Double4 clamped = v < zero ? zero : v;
  Double4 root;
  for (int j = 0; j < 4; ++j) root[j] = __builtin_sqrt(clamped[j]);
  return __builtin_convertvector(root * scale, Float4);
}

template <bool Out>
TAVRO_SIMD_INLINE void StereoBandPass(const Simd::SvfLane* lane, int K, const Simd::MeanSquareLane* follower,
                                      double scale, int n) {
  double c[7][4] = {};
  const float* in[4];
  float* out[4];
  for (int j = 0; j < 4; ++j) {
    const Simd::SvfLane& x = lane[j < K ? j : 0];
    in[j] = x.in;
    out[j] = x.out;
    if (j >= K) {
      c[1][j] = 1.0;  // unused lanes: one
      continue;
    }
    c[0][j] = x.g + x.k;
    c[1][j] = 1.0 + x.g * (x.g + x.k);
    c[2][j] = x.g;
    c[3][j] = 2.0 * x.g;
    c[4][j] = x.k;
    c[5][j] = x.s[0];
    c[6][j] = x.s[1];
  }
  const Simd::MeanSquareLane& reference = follower[0];
  const Simd::MeanSquareLane& own = follower[1];
  StereoBandStep step(c, reference, own);
  float* const referenceOut = reference.out;
  float* const ownOut = own.out;
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    Float4 r[4] = {Simd::LoadFour(in[0] + i), Simd::LoadFour(in[1] + i), Simd::LoadFour(in[2] + i),
                   Simd::LoadFour(in[3] + i)};
    Transpose4(r);
    Float4 y[4];
    Double2 states[4];
#pragma GCC unroll 4
    for (int t = 0; t < 4; ++t) {
      y[t] = step(__builtin_convertvector(r[t], Double4));
      states[t] = step.s;
    }
    Transpose4(y);
    for (int j = 0; j < 4 && j < K; ++j) Simd::StoreFour(out[j] + i, y[j]);
    if (Out) {
      const Float4 early = Levels(states[0], states[1], scale), late = Levels(states[2], states[3], scale);
      Simd::StoreFour(referenceOut + i, __builtin_shufflevector(early, late, 0, 2, 4, 6));
      Simd::StoreFour(ownOut + i, __builtin_shufflevector(early, late, 1, 3, 5, 7));
    }
  }
  for (; i < n; ++i) {
    const Double4 x = {double(in[0][i]), double(in[1][i]), double(in[2][i]), double(in[3][i])};
    const Float4 y = step(x);
    for (int j = 0; j < 4 && j < K; ++j) out[j][i] = y[j];
    if (Out) {
      const Float4 level = Levels(step.s, step.s, scale);
      referenceOut[i] = level[0];
      ownOut[i] = level[1];
    }
  }
  for (int j = 0; j < 4 && j < K; ++j) {
    lane[j].s[0] = step.s1[j];
    lane[j].s[1] = step.s2[j];
  }
  *reference.state = step.s[0];
  *own.state = step.s[1];
}

}  // namespace

TAVRO_SIMD_KERNEL
void runDetectorLanes(const Simd::SvfLane* filters, unsigned filterCount, const Simd::MeanSquareLane* followers,
                      unsigned followerCount, double scale, unsigned n, bool levelsRead) {
  if (n == 0) return;
  if (n > 0x7fffffffu || !StereoBand(filters, filterCount, followers, followerCount)) {
    Simd::SvfLanes(filters, int(filterCount), int(n));
    Simd::RootMeanSquareLanes(followers, int(followerCount), scale, int(n));
    return;
  }
  if (levelsRead)
    StereoBandPass<true>(filters, int(filterCount), followers, scale, int(n));
  else
    StereoBandPass<false>(filters, int(filterCount), followers, scale, int(n));
}

}  // namespace DynamicEQ
}  // namespace Shared
}  // namespace DSP
