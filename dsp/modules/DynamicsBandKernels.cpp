#include "dsp/modules/DynamicsBandKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/modules/GainCurves.h"
#include "math/Simd.h"

namespace DSP {
namespace Dynamics {

namespace {

// The small offset of each counter value, for a chunk from any start: index
// j holds the offset of the counter int8_t(j), the sign of the counter
// choosing its sign.
struct Offsets {
  float v[256 + 128];
  constexpr Offsets() : v{} {
    for (unsigned j = 0; j < 256 + 128; ++j) v[j] = int8_t(uint8_t(j)) >= 0 ? 1e-10f : -1e-10f;
  }
};
constexpr Offsets kOffsets;

// The stage in chunks: the look-ahead delay as row copies, the gains, the
// products and the sums of magnitudes side by side, then the running
// followers one sample after another, then the channels side by side again.
// Every value is computed by the operations of the one-sample-at-a-time form
// in their order, so the bits are that form's.
template <unsigned C, bool AutoGain, bool Apply>
TAVRO_SIMD_INLINE void Run(BandOutput& s, unsigned n, const float* g, float** ch, float* applied) {
  constexpr unsigned K = 128;
  float d[C][K], out[C][K], sums[2 * K], k[K];
  float* const ring = s.ring;
  const unsigned L = s.ringLength / C;
  unsigned w = s.writePos / C;
  const Simd::Float4 zero = {}, tiny = zero + 1e-15f;
  Simd::Float4 state = {s.autoIn, s.autoOut, 0.0f, 0.0f};
  float gainValue = s.gainValue;
  uint8_t counter = uint8_t(s.counter);
  const float m = s.mix, aa = s.autoCoefficient;
  const float gainTarget = s.gainTarget, gainCoefficient = s.gainCoefficient, globalGain = s.globalGain;
  float* x[2] = {ch[0], ch[C > 1 ? 1 : 0]};
  for (unsigned start = 0; start < n; start += K) {
    const unsigned M = std::min(K, n - start);
    // Frame i of the chunk reads the ring slot after the one it writes: the
    // frame L - 1 before it, or what the ring held before the chunk.
    const unsigned old = std::min(M, L - 1);
    unsigned r = w + 1 == L ? 0 : w + 1;
    for (unsigned i = 0; i < old; ++i) {
      for (unsigned c = 0; c < C; ++c) d[c][i] = ring[r * C + c];
      r = r + 1 == L ? 0 : r + 1;
    }
    for (unsigned c = 0; c < C; ++c)
      if (M > old) std::memcpy(d[c] + old, x[c] + start + old + 1 - L, (M - old) * sizeof(float));
    // The ring keeps the chunk's last L frames.
    const unsigned kept = std::min(M, L);
    unsigned p = w + (M - kept);
    p %= L;
    for (unsigned i = M - kept; i < M; ++i) {
      for (unsigned c = 0; c < C; ++c) ring[p * C + c] = x[c][start + i];
      p = p + 1 == L ? 0 : p + 1;
    }
    w = unsigned((w + M) % L);
    const float* gi = g + start;
    for (unsigned i = 0; i < M; ++i) {
      const float G = 1.0f + (gi[i] - 1.0f) * m;
      float a = 0.0f, b = 0.0f;
      for (unsigned c = 0; c < C; ++c) {
        const float o = G * d[c][i];
        out[c][i] = o;
        a += std::fabs(d[c][i]);
        b += std::fabs(o);
      }
      sums[2 * i] = a;
      sums[2 * i + 1] = b;
    }
    if (applied) {
      float* const a = applied + start;
      for (unsigned i = 0; i < M; ++i) a[i] = 1.0f + (gi[i] - 1.0f) * m;
    }
    const float* offset = kOffsets.v + counter;
    for (unsigned i = 0; i < M; ++i) out[0][i] += offset[i];
    if (C == 2)
      for (unsigned i = 0; i < M; ++i) out[C - 1][i] += 2.0f * offset[i];
    counter = uint8_t(counter + M);
    // Both followers in the lanes of one vector, their states written over
    // the sums where auto gain reads them.
    for (unsigned i = 0; i < M; ++i) {
      const Simd::Float4 u = {sums[2 * i], sums[2 * i + 1], 0.0f, 0.0f};
      state += (u - state) * aa;
      state = state < tiny ? zero : state;
      if (AutoGain) {
        sums[2 * i] = state[0];
        sums[2 * i + 1] = state[1];
      }
    }
    if (AutoGain) {
      for (unsigned i = 0; i < M; ++i)
        k[i] = std::min(10.0f, std::max(0.03f, (sums[2 * i] + 1e-9f) / (sums[2 * i + 1] + 1e-9f)));
      for (unsigned c = 0; c < C; ++c)
        for (unsigned i = 0; i < M; ++i) out[c][i] *= k[i];
    }
    if (Apply) {
      if (gainValue != gainTarget) {
        for (unsigned i = 0; i < M; ++i) {
          if (gainValue != gainTarget) {
            const float next = gainValue + (gainTarget - gainValue) * gainCoefficient;
            gainValue = next == gainValue ? gainTarget : next;
          }
          k[i] = gainValue * globalGain;
        }
        for (unsigned c = 0; c < C; ++c) {
          float* const y = x[c] + start;
          for (unsigned i = 0; i < M; ++i) y[i] = out[c][i] * k[i];
        }
      } else {
        const float f = gainValue * globalGain;
        for (unsigned c = 0; c < C; ++c) {
          float* const y = x[c] + start;
          for (unsigned i = 0; i < M; ++i) y[i] = out[c][i] * f;
        }
      }
    }
  }
  s.writePos = w * C;
  s.autoIn = state[0];
  s.autoOut = state[1];
  s.gainValue = gainValue;
  s.counter = int8_t(counter);
}

template <unsigned C>
TAVRO_SIMD_INLINE void RunChannels(BandOutput& s, unsigned n, const float* g, float** ch, float* applied) {
  if (s.autoGain) {
    if (s.analysisOnly)
      Run<C, true, false>(s, n, g, ch, applied);
    else
      Run<C, true, true>(s, n, g, ch, applied);
  } else {
    if (s.analysisOnly)
      Run<C, false, false>(s, n, g, ch, applied);
    else
      Run<C, false, true>(s, n, g, ch, applied);
  }
}

}  // namespace

TAVRO_SIMD_KERNEL void ApplyBandGains(BandOutput& s, unsigned channels, unsigned n, const float* g, float** ch,
                                      float* applied) {
  if (channels == 1)
    RunChannels<1>(s, n, g, ch, applied);
  else if (channels == 2)
    RunChannels<2>(s, n, g, ch, applied);
}

TAVRO_SIMD_KERNEL void EnvelopeLevels(unsigned channels, unsigned n, const float* const* envelope, float scale,
                                      float* level) {
  if (channels == 1) {
    const float* a = envelope[0];
    for (unsigned i = 0; i < n; ++i) level[i] = std::sqrt((a[i] * a[i]) * scale);
  } else if (channels == 2) {
    const float *a = envelope[0], *b = envelope[1];
    for (unsigned i = 0; i < n; ++i) level[i] = std::sqrt((a[i] * a[i] + b[i] * b[i]) * scale);
  }
}

TAVRO_SIMD_KERNEL float LargestValue(const float* x, unsigned n) {
  float m = x[0];
  unsigned i = 1;
  if (n >= 1 + 2 * Simd::kFloatLanes) {
    Simd::Float8 a = Simd::Load(x + 1), b = Simd::Load(x + 1 + Simd::kFloatLanes);
    for (i = 1 + 2 * Simd::kFloatLanes; i + 2 * Simd::kFloatLanes <= n; i += 2 * Simd::kFloatLanes) {
      const Simd::Float8 u = Simd::Load(x + i), v = Simd::Load(x + i + Simd::kFloatLanes);
      a = u > a ? u : a;
      b = v > b ? v : b;
    }
    a = b > a ? b : a;
    for (int k = 0; k < Simd::kFloatLanes; ++k) m = a[k] > m ? a[k] : m;
  }
  for (; i < n; ++i) m = x[i] > m ? x[i] : m;
  return m;
}

// The positions in chunks: the square roots, indices and fractions side by
// side, the table reads one by one, the interpolation side by side again.
// Every operation runs on every lane: the root of 0 stands for levels that
// are not above 0, the last whole position for positions at or past the end
// (whose gain is the table's last value).
TAVRO_SIMD_KERNEL void TableGains(unsigned n, const float* level, const float* table, float* out, const float* second,
                                  float* secondOut) {
  using Simd::Float8;
  using Simd::Int8;
  typedef int Int8U __attribute__((vector_size(32), aligned(4), may_alias));
  constexpr unsigned kChunk = 64, L = Simd::kFloatLanes;
  constexpr float kLast = float(GainCurves::kTableSize - 1);
  // The largest float below kLast.
  constexpr float kBelow = kLast - 1.0f / 4096.0f;
  int index[kChunk], past[kChunk];
  float fraction[kChunk], low[kChunk], high[kChunk];
  const Float8 zero = Float8{}, below = zero + kBelow, last = zero + kLast;
  for (unsigned start = 0; start < n; start += kChunk) {
    const unsigned m = std::min(kChunk, n - start);
    const float* x = level + start;
    float* root = fraction;
    for (unsigned i = 0; i < m; ++i) root[i] = x[i] > 0.0f ? x[i] : 0.0f;
    for (unsigned i = 0; i < m; ++i) root[i] = std::sqrt(root[i]) * GainCurves::kTableScale;
    unsigned i = 0;
    for (; i + L <= m; i += L) {
      const Float8 u = Simd::Load(root + i);
      const Float8 v = u < below ? u : below;
      const Int8 k = __builtin_convertvector(v, Int8);
      *reinterpret_cast<Int8U*>(index + i) = k;
      *reinterpret_cast<Int8U*>(past + i) = u < last ? Int8{} : Int8{} + 1;
      Simd::Store(fraction + i, v - __builtin_convertvector(k, Float8));
    }
    for (; i < m; ++i) {
      const float u = root[i];
      const float v = u < kBelow ? u : kBelow;
      const int k = int(v);
      index[i] = k;
      past[i] = u < kLast ? 0 : 1;
      fraction[i] = v - float(k);
    }
    for (int t = 0; t < 2; ++t) {
      const float* T = t == 0 ? table : second;
      float* o = (t == 0 ? out : secondOut);
      if (!T || !o) continue;
      o += start;
      for (unsigned j = 0; j < m; ++j) {
        low[j] = T[index[j]];
        high[j] = T[index[j] + 1];
      }
      const float end = T[GainCurves::kTableSize - 1];
      const Float8 ends = zero + end;
      unsigned j = 0;
      for (; j + L <= m; j += L) {
        const Float8 a = Simd::Load(low + j), d = Simd::Load(high + j) - a;
        const Float8 between = a + d * Simd::Load(fraction + j);
        const Int8 p = *reinterpret_cast<const Int8U*>(past + j);
        Simd::Store(o + j, p != 0 ? ends : between);
      }
      for (; j < m; ++j) {
        const float between = low[j] + (high[j] - low[j]) * fraction[j];
        o[j] = past[j] ? end : between;
      }
    }
  }
}

TAVRO_SIMD_KERNEL bool AllEqual(const float* x, unsigned n) {
  const float first = x[0];
  unsigned i = 0;
  if (n >= Simd::kFloatLanes) {
    const Simd::Float8 f = Simd::Float8{} + first;
    Simd::Int8 same = Simd::Int8{} - 1;
    for (; i + Simd::kFloatLanes <= n; i += Simd::kFloatLanes) same &= Simd::Load(x + i) == f;
    for (int k = 0; k < Simd::kFloatLanes; ++k)
      if (!same[k]) return false;
  }
  for (; i < n; ++i)
    if (!(x[i] == first)) return false;
  return true;
}

TAVRO_SIMD_KERNEL void GainExtremes(const float* g, unsigned n, float& smallest, float& largest) {
  float lo = 1e30f, hi = 0.0f;
  unsigned i = 0;
  if (n >= Simd::kFloatLanes) {
    Simd::Float8 a = Simd::Float8{} + lo, b = Simd::Float8{} + hi;
    for (; i + Simd::kFloatLanes <= n; i += Simd::kFloatLanes) {
      const Simd::Float8 v = Simd::Load(g + i);
      a = v < a ? v : a;
      b = v > b ? v : b;
    }
    for (int k = 0; k < Simd::kFloatLanes; ++k) {
      lo = a[k] < lo ? a[k] : lo;
      hi = b[k] > hi ? b[k] : hi;
    }
  }
  for (; i < n; ++i) {
    lo = g[i] < lo ? g[i] : lo;
    hi = g[i] > hi ? g[i] : hi;
  }
  smallest = lo;
  largest = hi;
}

namespace {

// One follower's step, its state in a register.
TAVRO_SIMD_INLINE float Follow(float s, float x, float rising, float falling) {
  return s + (x - s) * (s < x ? rising : falling);
}

// One step of the held gain: both outcomes computed, one selected, so that a
// gain row that turns between taking and gliding costs no mispredicted
// branches.
TAVRO_SIMD_INLINE void HoldStep(float& held, unsigned& counter, bool& moved, float gi, unsigned holdSamples,
                                float release) {
  const bool take = gi <= 1.0f ? held > gi : gi > held;
  // A running hold counts on and ends past its length.
  const unsigned counted = counter + (counter != 0 ? 1u : 0u);
  const unsigned next = counted > holdSamples ? 0u : counted;
  const bool glide = next == 0 && std::fabs(held - 1.0f) > 0.001f;
  const float glided = held + (1.0f - held) * release;
  held = take ? gi : (glide ? glided : held);
  counter = take ? 1u : next;
  moved = moved | take | glide;
}

// The states in locals: the stores to g cannot reach them. The held gain's
// recursion runs beside the followers' in the same loop.
template <bool Gate, bool Lim, bool Held>
TAVRO_SIMD_INLINE void FollowRows(unsigned n, float* g, Follower& comp, Follower* gate, const float* gateRow,
                                  Follower* lim, const float* limRow, HeldGain* hold, unsigned holdSamples,
                                  float release, bool* heldMoved) {
  float sc = comp.state, sg = Gate ? gate->state : 1.0f, sl = Lim ? lim->state : 1.0f;
  const float rc = comp.rising, fc = comp.falling;
  const float rg = Gate ? gate->rising : 1.0f, fg = Gate ? gate->falling : 1.0f;
  const float rl = Lim ? lim->rising : 1.0f, fl = Lim ? lim->falling : 1.0f;
  float held = Held ? hold->held : 1.0f;
  unsigned counter = Held ? hold->counter : 0u;
  bool moved = false;
  for (unsigned i = 0; i < n; ++i) {
    sc = Follow(sc, g[i], rc, fc);
    if (Gate) sg = Follow(sg, gateRow[i], rg, fg);
    if (Lim) sl = Follow(sl, limRow[i], rl, fl);
    const float gi = Gate && Lim ? sc * sg * sl : (Lim ? sc * sl : (Gate ? sc * sg : sc));
    g[i] = gi;
    if (Held) HoldStep(held, counter, moved, gi, holdSamples, release);
  }
  comp.state = sc;
  if (Gate) gate->state = sg;
  if (Lim) lim->state = sl;
  if (Held) {
    hold->held = held;
    hold->counter = counter;
    *heldMoved = moved;
  }
}

template <bool Held>
TAVRO_SIMD_INLINE void FollowRowsOf(unsigned n, float* g, Follower& comp, Follower* gate, const float* gateRow,
                                    Follower* lim, const float* limRow, HeldGain* hold, unsigned holdSamples,
                                    float release, bool* heldMoved) {
  const bool G = gate && gateRow, L = lim && limRow;
  if (G && L)
    FollowRows<true, true, Held>(n, g, comp, gate, gateRow, lim, limRow, hold, holdSamples, release, heldMoved);
  else if (L)
    FollowRows<false, true, Held>(n, g, comp, gate, gateRow, lim, limRow, hold, holdSamples, release, heldMoved);
  else if (G)
    FollowRows<true, false, Held>(n, g, comp, gate, gateRow, lim, limRow, hold, holdSamples, release, heldMoved);
  else
    FollowRows<false, false, Held>(n, g, comp, gate, gateRow, lim, limRow, hold, holdSamples, release, heldMoved);
}

}  // namespace

TAVRO_SIMD_KERNEL void FollowGains(unsigned n, float* g, Follower& comp, Follower* gate, const float* gateRow,
                                   Follower* lim, const float* limRow, HeldGain* hold, unsigned holdSamples,
                                   float release, bool* heldMoved) {
  if (hold && heldMoved)
    FollowRowsOf<true>(n, g, comp, gate, gateRow, lim, limRow, hold, holdSamples, release, heldMoved);
  else
    FollowRowsOf<false>(n, g, comp, gate, gateRow, lim, limRow, nullptr, 0, 0.0f, nullptr);
}

// Within 0.001 of unity and out of a hold the held gain stands until a gain takes
// it: that stretch is a search.
TAVRO_SIMD_KERNEL bool HoldGains(HeldGain& h, const float* g, unsigned n, unsigned holdSamples, float release) {
  float held = h.held;
  unsigned counter = h.counter;
  bool moved = false;
  for (unsigned i = 0; i < n; ++i) {
    if (counter == 0 && !(std::fabs(held - 1.0f) > 0.001f)) {
      while (i < n && !(g[i] <= 1.0f ? held > g[i] : g[i] > held)) ++i;
      if (i == n) break;
    }
    HoldStep(held, counter, moved, g[i], holdSamples, release);
  }
  h.held = held;
  h.counter = counter;
  return moved;
}

}  // namespace Dynamics
}  // namespace DSP
