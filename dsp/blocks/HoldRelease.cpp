#include "dsp/blocks/HoldRelease.h"

#include <cmath>

#include "math/Simd.h"

namespace DSP {

void HoldRelease::Init(unsigned holdMs, unsigned releaseMs, bool falls, bool rises, double rateHz, float restValue,
                       float snap) {
  value = restValue;
  rest = restValue;
  threshold = snap;
  ignoreFalls = falls;
  ignoreRises = rises;
  const double releaseSeconds = releaseMs * 0.001;
  releaseCoef = releaseSeconds > 0 ? static_cast<float>(1.0 - std::exp(-1.0 / (releaseSeconds * rateHz))) : 1.0f;
  holdCount = 0;
  holdLength = static_cast<int>(std::lround(holdMs * rateHz * 0.001));
}

void HoldRelease::Init(unsigned holdMs, unsigned releaseMs, bool falls, bool rises, float rateHz, float restValue,
                       float snap) {
  Init(holdMs, releaseMs, falls, rises, static_cast<double>(rateHz), restValue, snap);
}

float HoldRelease::Update(float x) {
  if ((!ignoreRises && x > rest && x > value) || (!ignoreFalls && x < rest && x < value)) {
    value = x;
    holdCount = 1;
    return value;
  }
  if (holdCount != 0) {
    if (++holdCount > holdLength) holdCount = 0;
    if (holdCount != 0) return value;
  }
  if (std::fabs(value - rest) > threshold)
    value += (rest - value) * releaseCoef;
  else
    value = rest;
  return value;
}

namespace {

// Update's steps with the state in locals. A step computes each outcome
// and selects one: a signal that turns between rising and releasing costs no
// mispredicted branches. With the rest at 0, v + (0 - v) * coef is
// v - v * coef to the bit, one subtraction shorter. The directions followed
// are parameters of the step, so a step tests only those, and so is whether
// a hold is kept at all: without one, a take is followed by a release.
template <bool RestZero, bool Rises, bool Falls, bool Hold>
struct Steps {
  float v, r, coef, limit;
  int count, length;

  TAVRO_SIMD_INLINE float Step(float x) {
    const bool take = (Rises & (x > r) & (x > v)) | (Falls & (x < r) & (x < v));
    const bool hold = Hold && (!take & (count != 0) & (count < length));
    const float toward = RestZero ? v - v * coef : v + (r - v) * coef;
    const float released = std::fabs(RestZero ? v : v - r) > limit ? toward : r;
    v = take ? x : (hold ? v : released);
    count = take ? 1 : (Hold && hold ? count + 1 : 0);
    return v;
  }
};

// At rest the value stays until a value takes it: that stretch is a search.
template <bool RestZero, bool Rises, bool Falls, bool Hold>
TAVRO_SIMD_INLINE void Run(unsigned n, float* data, float& value, int& holdCount, float r, float coef, float limit, int length) {
  Steps<RestZero, Rises, Falls, Hold> s{value, r, coef, limit, holdCount, length};
  for (unsigned i = 0; i < n;) {
    if (s.count == 0 && s.v == r) {
      while (i < n && !((Rises & (data[i] > r)) | (Falls & (data[i] < r)))) data[i++] = r;
      if (i == n) {
        s.v = r;
        break;
      }
    }
    data[i] = s.Step(data[i]);
    ++i;
  }
  value = s.v;
  holdCount = s.count;
}

template <bool RestZero, bool Hold>
TAVRO_SIMD_INLINE void RunHolding(bool rises, bool falls, unsigned n, float* data, float& value, int& holdCount, float r, float coef,
                float limit, int length) {
  if (rises && falls)
    Run<RestZero, true, true, Hold>(n, data, value, holdCount, r, coef, limit, length);
  else if (rises)
    Run<RestZero, true, false, Hold>(n, data, value, holdCount, r, coef, limit, length);
  else if (falls)
    Run<RestZero, false, true, Hold>(n, data, value, holdCount, r, coef, limit, length);
  else
    Run<RestZero, false, false, Hold>(n, data, value, holdCount, r, coef, limit, length);
}

template <bool RestZero>
TAVRO_SIMD_INLINE void RunDirections(bool rises, bool falls, unsigned n, float* data, float& value, int& holdCount, float r, float coef,
                   float limit, int length) {
  if (length > 0) {
    RunHolding<RestZero, true>(rises, falls, n, data, value, holdCount, r, coef, limit, length);
  } else {
    RunHolding<RestZero, false>(rises, falls, n, data, value, holdCount, r, coef, limit, length);
  }
}

// The steps in the processor's own variant (the file is compiled without
// contraction, so every variant rounds alike).
TAVRO_SIMD_KERNEL void RunBlock(bool zero, bool rises, bool falls, unsigned n, float* data, float& value,
                                int& holdCount, float r, float coef, float limit, int length) {
  if (zero)
    RunDirections<true>(rises, falls, n, data, value, holdCount, r, coef, limit, length);
  else
    RunDirections<false>(rises, falls, n, data, value, holdCount, r, coef, limit, length);
}

// A level's follower (rest +0, rises only) beside a gain's (both
// directions), each step as Run's. With a threshold of 0 or more, a step at
// the rest leaves the value at the rest, as Run's search does.
template <bool HoldA, bool HoldB>
TAVRO_SIMD_INLINE void RunPair(unsigned n, HoldRelease& a, float* __restrict da, HoldRelease& b, float* __restrict db) {
  Steps<true, true, false, HoldA> p{a.value, a.rest, a.releaseCoef, a.threshold, a.holdCount, a.holdLength};
  Steps<false, true, true, HoldB> q{b.value, b.rest, b.releaseCoef, b.threshold, b.holdCount, b.holdLength};
  for (unsigned i = 0; i < n; ++i) {
    da[i] = p.Step(da[i]);
    db[i] = q.Step(db[i]);
  }
  a.value = p.v;
  a.holdCount = p.count;
  b.value = q.v;
  b.holdCount = q.count;
}

TAVRO_SIMD_KERNEL void RunLevelGainPair(unsigned n, HoldRelease& a, float* da, HoldRelease& b, float* db) {
  if (a.holdLength > 0) {
    if (b.holdLength > 0)
      RunPair<true, true>(n, a, da, b, db);
    else
      RunPair<true, false>(n, a, da, b, db);
  } else {
    if (b.holdLength > 0)
      RunPair<false, true>(n, a, da, b, db);
    else
      RunPair<false, false>(n, a, da, b, db);
  }
}

}  // namespace

void HoldRelease::ProcessPair(unsigned n, HoldRelease& a, float* dataA, HoldRelease& b, float* dataB) {
  const bool level = a.rest == 0.0f && !std::signbit(a.rest) && !a.ignoreRises && a.ignoreFalls && a.threshold >= 0.0f;
  const bool gain = !b.ignoreRises && !b.ignoreFalls && b.threshold >= 0.0f;
  if (level && gain) {
    RunLevelGainPair(n, a, dataA, b, dataB);
  } else {
    a.ProcessBlock(n, dataA);
    b.ProcessBlock(n, dataB);
  }
}

void HoldRelease::ProcessBlock(unsigned n, float* data) {
  const bool zero = rest == 0.0f && !std::signbit(rest);
  RunBlock(zero, !ignoreRises, !ignoreFalls, n, data, value, holdCount, rest, releaseCoef, threshold, holdLength);
}

void HoldRelease::Reset() {
  value = rest;
  holdCount = 0;
}

}  // namespace DSP
