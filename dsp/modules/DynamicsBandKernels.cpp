/*
 * Carries a band's gain from detected level to output, one block at a time. EnvelopeLevels turns
 * envelopes into levels, TableGains looks up the static gains, FollowGains smooths them in place
 * in the row g, and ApplyBandGains puts them on the delayed signal; FollowAndApplyGains does the
 * last two steps in one loop. The loops run on local copies of the state, which reach the caller's
 * structures only through Finish. Options are template parameters, chosen once per block, so the
 * sample loops do not test them. The remaining kernels scan rows of values or update the held gain
 * and the gain trace.
 */
#include "dsp/modules/DynamicsBandKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/modules/GainCurves.h"
#include "math/Simd.h"

namespace DSP {
namespace Dynamics {

namespace {

// The stage's running values in locals (the stores to the channels and the
// ring cannot reach them), written back by Finish.
template <unsigned C, bool AutoGain, bool Apply>
struct StageLoop {
  // With one channel the second pointer repeats the first, so ch[1] is not read.
  StageLoop(const BandOutput& s, float** ch, float* applied)
      : ring(s.ring),
        ringLength(s.ringLength),
        writePos(s.writePos),
        autoIn(s.autoIn),
        autoOut(s.autoOut),
        gainValue(s.gainValue),
        counter(s.counter),
        m(s.mix),
        aa(s.autoCoefficient),
        gainTarget(s.gainTarget),
        gainCoefficient(s.gainCoefficient),
        globalGain(s.globalGain),
        x{ch[0], ch[C > 1 ? 1 : 0]},
        applied(applied) {}

  // Frame i with the band gain gain.
  TAVRO_SIMD_INLINE void Step(unsigned i, float gain) {
    // The frame is written first and the read happens one frame further on, at the oldest entry,
    // so a ring of L frames delays by L - 1. With ringLength 8 and two channels, frame 0 comes out
    // while frame 3 is written; a ring of one frame returns the input at once. The wrap test
    // relies on ringLength being a multiple of C.
    for (unsigned c = 0; c < C; ++c) ring[writePos + c] = x[c][i];
    writePos += C;
    if (writePos >= ringLength) writePos = 0;
    float d[C], out[C];
    for (unsigned c = 0; c < C; ++c) d[c] = ring[writePos + c];
    // Mixing acts on the gain instead of adding a dry signal, so dry and wet share the same delay.
    // A gain of 0.5 at a mix of 0.5 gives 0.75, the same as half dry plus half wet.
    const float G = 1.0f + (gain - 1.0f) * m;
    // The reported gain includes the mix but not the auto gain, band gain or global gain, which
    // come later.
    if (applied) applied[i] = G;
    float sumIn = 0.0f, sumOut = 0.0f;
    for (unsigned c = 0; c < C; ++c) {
      out[c] = G * d[c];
      sumIn += std::fabs(d[c]);
      sumOut += std::fabs(out[c]);
    }
    // A tiny offset keeps the output off exact zero. Its sign follows the counter, 128 frames
    // positive and 128 negative, so it averages to zero over 256 frames. It is added after the
    // sums, so the auto-gain averages do not see it.
    const float o = counter >= 0 ? 1e-10f : -1e-10f;
    out[0] += o;
    if (C == 2) out[1] += 2.0f * o;
    autoIn += (sumIn - autoIn) * aa;
    autoOut += (sumOut - autoOut) * aa;
    // Cutting the averages to 0 below 1e-15 stops a decay in silence from reaching denormal
    // numbers, which are slow to compute.
    if (autoIn < 1e-15f) autoIn = 0.0f;
    if (autoOut < 1e-15f) autoOut = 0.0f;
    if (AutoGain) {
      // Scales the output back towards the input's average level: averages of 0.2 in and 0.1 out
      // give a factor of 2. The small terms make silence give 1 instead of 0/0, and the limits
      // hold the factor between 0.03 and 10. The sums were taken before this factor, so it does
      // not feed back into itself.
      const float k = std::min(10.0f, std::max(0.03f, (autoIn + 1e-9f) / (autoOut + 1e-9f)));
      for (unsigned c = 0; c < C; ++c) out[c] *= k;
    }
    // Without Apply the channels keep their input, while the ring, averages and counter still
    // advance.
    if (Apply) {
      if (gainValue != gainTarget) {
        const float next = gainValue + (gainTarget - gainValue) * gainCoefficient;
        // Once a step is too small to change the float, the gain jumps to the target; otherwise it
        // could stall just short of it and the comparison above would stay true for good.
        gainValue = next == gainValue ? gainTarget : next;
      }
      const float k = gainValue * globalGain;
      for (unsigned c = 0; c < C; ++c) x[c][i] = out[c] * k;
    }
    // Wraps from 127 to -128, which flips the sign of the offset above.
    counter = int8_t(uint8_t(counter) + 1u);
  }

  // Has to run after the last Step, or the block's progress is lost and the next block starts from
  // old state.
  void Finish(BandOutput& s) const {
    s.writePos = writePos;
    s.autoIn = autoIn;
    s.autoOut = autoOut;
    s.gainValue = gainValue;
    s.counter = counter;
  }

  float* const ring;
  const unsigned ringLength;
  unsigned writePos;
  float autoIn, autoOut, gainValue;
  int8_t counter;
  const float m, aa, gainTarget, gainCoefficient, globalGain;
  float* const x[2];
  float* const applied;
};

template <unsigned C, bool AutoGain, bool Apply>
void Run(BandOutput& s, unsigned n, const float* g, float** ch, float* applied) {
  StageLoop<C, AutoGain, Apply> stage(s, ch, applied);
  for (unsigned i = 0; i < n; ++i) stage.Step(i, g[i]);
  stage.Finish(s);
}

// Turns the two run-time flags into one of four compiled loops, so they are tested once per block.
template <unsigned C>
void RunChannels(BandOutput& s, unsigned n, const float* g, float** ch, float* applied) {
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

// Channel counts other than 1 and 2 leave the channels, the stage state and applied as they were.
void ApplyBandGains(BandOutput& s, unsigned channels, unsigned n, const float* g, float** ch, float* applied) {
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

// Needs n of at least 1, since the first value is read unconditionally and seeds the result.
TAVRO_SIMD_KERNEL float LargestValue(const float* x, unsigned n) {
  float m = x[0];
  unsigned i = 1;
  // The vector part starts at x[1], as x[0] is already in m, and needs two full loads after it: 17
  // values with 8 lanes. The scalar loop then goes on from i, wherever the vector loop stopped.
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
// side, then each position's two table values read as one pair and the
// interpolation side by side again.
// Every operation runs on every lane: the root of 0 stands for levels that
// are not above 0, the last whole position for positions at or past the end
// (whose gain is the table's last value).
TAVRO_SIMD_KERNEL void TableGains(unsigned n, const float* level, const float* table, float* out, const float* second,
                                  float* secondOut) {
  using Simd::Float8;
  using Simd::Int8;
  // The reduced alignment and may_alias allow whole vectors to be stored into plain int arrays.
  typedef int Int8U __attribute__((vector_size(32), aligned(4), may_alias));
  constexpr unsigned kChunk = 64, L = Simd::kFloatLanes;
  constexpr float kLast = float(GainCurves::kTableSize - 1);
  // The largest float below kLast.
  constexpr float kBelow = kLast - 1.0f / 4096.0f;
  // Positions are worked out once per chunk and serve both tables.
  int index[kChunk], past[kChunk];
  float fraction[kChunk];
  const Float8 zero = Float8{}, below = zero + kBelow, last = zero + kLast;
  for (unsigned start = 0; start < n; start += kChunk) {
    const unsigned m = std::min(kChunk, n - start);
    const float* x = level + start;
    // The roots borrow the fraction array. Each position's root is loaded before its fraction
    // overwrites it, so no second buffer is needed.
    float* root = fraction;
    // The comparison is false for NaN too, so NaN reads the table at position 0 like any level
    // that is not above 0.
    for (unsigned i = 0; i < m; ++i) root[i] = x[i] > 0.0f ? x[i] : 0.0f;
    // Table positions grow with the square root of the level, which spaces entries more finely at
    // low levels: a level of 0.25 lands at half of kTableScale.
    for (unsigned i = 0; i < m; ++i) root[i] = std::sqrt(root[i]) * GainCurves::kTableScale;
    unsigned i = 0;
    for (; i + L <= m; i += L) {
      const Float8 u = Simd::Load(root + i);
      // Clamping before the conversion keeps the index at kTableSize - 2 or less, so that the
      // right neighbour k + 1 exists, and keeps huge or infinite levels out of the integer
      // conversion. Positions at or past the end are flagged in past from the unclamped root.
      const Float8 v = u < below ? u : below;
      const Int8 k = __builtin_convertvector(v, Int8);
      *reinterpret_cast<Int8U*>(index + i) = k;
      *reinterpret_cast<Int8U*>(past + i) = u < last ? Int8{} : Int8{} + 1;
      Simd::Store(fraction + i, v - __builtin_convertvector(k, Float8));
    }
    // The same steps for the positions left over when m is not a multiple of the lane count.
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
      // Either table can be left out by passing a null table or a null output.
      if (!T || !o) continue;
      o += start;
      const float end = T[GainCurves::kTableSize - 1];
      const Float8 ends = zero + end;
      // A position's two neighbouring values in one read.
      const auto pair = [T](int k) {
        // The double only carries the bits of T[k] and T[k + 1] and is not used as a number;
        // memcpy makes the read valid at any float address.
        double v;
        std::memcpy(&v, T + k, sizeof v);
        return v;
      };
      unsigned j = 0;
      for (; j + L <= m; j += L) {
        const int* k = index + j;
        const Simd::Double4 p = {pair(k[0]), pair(k[1]), pair(k[2]), pair(k[3])};
        const Simd::Double4 q = {pair(k[4]), pair(k[5]), pair(k[6]), pair(k[7])};
        const Float8 u = (Float8)p, v = (Float8)q;
        // Even lanes are the left neighbours and odd lanes the right ones, so the shuffles put
        // both back in position order, and d becomes the step from left to right.
        const Float8 a = __builtin_shufflevector(u, v, 0, 2, 4, 6, 8, 10, 12, 14);
        const Float8 d = __builtin_shufflevector(u, v, 1, 3, 5, 7, 9, 11, 13, 15) - a;
        const Float8 between = a + d * Simd::Load(fraction + j);
        const Int8 past8 = *reinterpret_cast<const Int8U*>(past + j);
        Simd::Store(o + j, past8 != 0 ? ends : between);
      }
      for (; j < m; ++j) {
        const float a = T[index[j]], h = T[index[j] + 1];
        // Linear interpolation: position 3.25 between 0.8 and 0.6 gives 0.8 - 0.2 * 0.25 = 0.75.
        const float between = a + (h - a) * fraction[j];
        o[j] = past[j] ? end : between;
      }
    }
  }
}

// Needs n of at least 1. A row with a NaN gives false, even with a single value, because NaN does
// not equal itself.
TAVRO_SIMD_KERNEL bool AllEqual(const float* x, unsigned n) {
  const float first = x[0];
  unsigned i = 0;
  if (n >= Simd::kFloatLanes) {
    const Simd::Float8 f = Simd::Float8{} + first;
    Simd::Int8 same = Simd::Int8{} - 1;
    // Each comparison gives all ones or all zeros per lane, so a lane stays set only if it matched
    // in every load.
    for (; i + Simd::kFloatLanes <= n; i += Simd::kFloatLanes) same &= Simd::Load(x + i) == f;
    for (int k = 0; k < Simd::kFloatLanes; ++k)
      if (!same[k]) return false;
  }
  for (; i < n; ++i)
    if (!(x[i] == first)) return false;
  return true;
}

// An empty row returns the starting values, 1e30 and 0. The largest value starts at 0, so it is
// right only for gains that are not negative.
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
  // One smoothing step towards x, with the coefficient picked by direction. From 1.0 towards 0.5
  // with falling at 0.1 the state becomes 0.95; a coefficient of 1 reaches x at once, 0 stands
  // still.
  return s + (x - s) * (s < x ? rising : falling);
}

// One step of the held gain: both outcomes computed, one selected, so that a
// gain row that turns between taking and gliding costs no mispredicted
// branches.
TAVRO_SIMD_INLINE void HoldStep(float& held, unsigned& counter, bool& moved, float gi, unsigned holdSamples,
                                float release) {
  // At or below unity a gain is taken when it lies under the held one, above unity when it lies
  // over it. With 0.5 held, 0.7 is ignored and 1.2 is taken; with 1.2 held, even 1.0 is taken.
  const bool take = gi <= 1.0f ? held > gi : gi > held;
  // A running hold counts on and ends past its length.
  const unsigned counted = counter + (counter != 0 ? 1u : 0u);
  // A counter of 0 means no hold is running. With holdSamples 3 a take sets it to 1, the next two
  // frames count 2 and 3, and the one after passes the length, returns to 0 and may glide at once.
  const unsigned next = counted > holdSamples ? 0u : counted;
  // The glide towards unity ends within 0.001 of it, so the held gain settles instead of creeping
  // on and reporting movement.
  const bool glide = next == 0 && std::fabs(held - 1.0f) > 0.001f;
  const float glided = held + (1.0f - held) * release;
  held = take ? gi : (glide ? glided : held);
  counter = take ? 1u : next;
  // Stays set for the rest of the block once a frame has taken or glided.
  moved = moved | take | glide;
}

// The followers' states in locals (the stores to g cannot reach them),
// written back by Finish. The held gain's recursion runs beside theirs.
template <bool Gate, bool Lim, bool Held>
struct FollowLoop {
  // The pointers of a stage that is switched off are not followed and may be null; its members get
  // a neutral 1 or 0 instead.
  FollowLoop(Follower& comp, Follower* gate, const float* gateRow, Follower* lim, const float* limRow,
             HeldGain* hold, unsigned holdSamples, float release)
      : sc(comp.state),
        sg(Gate ? gate->state : 1.0f),
        sl(Lim ? lim->state : 1.0f),
        rc(comp.rising),
        fc(comp.falling),
        rg(Gate ? gate->rising : 1.0f),
        fg(Gate ? gate->falling : 1.0f),
        rl(Lim ? lim->rising : 1.0f),
        fl(Lim ? lim->falling : 1.0f),
        gateRow(gateRow),
        limRow(limRow),
        held(Held ? hold->held : 1.0f),
        counter(Held ? hold->counter : 0u),
        holdSamples(holdSamples),
        release(release) {}

  // The product of the states after frame i with the compressor's gain x.
  TAVRO_SIMD_INLINE float Step(unsigned i, float x) {
    // Each stage is smoothed on its own and only the results are multiplied, so a slow release in
    // one does not change the timing of another.
    sc = Follow(sc, x, rc, fc);
    if (Gate) sg = Follow(sg, gateRow[i], rg, fg);
    if (Lim) sl = Follow(sl, limRow[i], rl, fl);
    const float gi = Gate && Lim ? sc * sg * sl : (Lim ? sc * sl : (Gate ? sc * sg : sc));
    if (Held) HoldStep(held, counter, moved, gi, holdSamples, release);
    return gi;
  }

  // heldMoved is overwritten, not combined, so it speaks for this block alone.
  void Finish(Follower& comp, Follower* gate, Follower* lim, HeldGain* hold, bool* heldMoved) const {
    comp.state = sc;
    if (Gate) gate->state = sg;
    if (Lim) lim->state = sl;
    if (Held) {
      hold->held = held;
      hold->counter = counter;
      *heldMoved = moved;
    }
  }

  float sc, sg, sl;
  const float rc, fc, rg, fg, rl, fl;
  const float* const gateRow;
  const float* const limRow;
  float held;
  unsigned counter;
  bool moved = false;
  const unsigned holdSamples;
  const float release;
};

template <bool Gate, bool Lim, bool Held>
TAVRO_SIMD_INLINE void FollowRows(unsigned n, float* g, Follower& comp, Follower* gate, const float* gateRow,
                                  Follower* lim, const float* limRow, HeldGain* hold, unsigned holdSamples,
                                  float release, bool* heldMoved) {
  FollowLoop<Gate, Lim, Held> f(comp, gate, gateRow, lim, limRow, hold, holdSamples, release);
  // g goes in as the compressor's table gains and comes out as the smoothed product of the active
  // stages.
  for (unsigned i = 0; i < n; ++i) g[i] = f.Step(i, g[i]);
  f.Finish(comp, gate, lim, hold, heldMoved);
}

template <bool Held>
TAVRO_SIMD_INLINE void FollowRowsOf(unsigned n, float* g, Follower& comp, Follower* gate, const float* gateRow,
                                    Follower* lim, const float* limRow, HeldGain* hold, unsigned holdSamples,
                                    float release, bool* heldMoved) {
  // A stage takes part only if both its follower and its row are given; otherwise its state does
  // not advance.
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
  // The held gain is updated only when there is also a place to report movement.
  if (hold && heldMoved)
    FollowRowsOf<true>(n, g, comp, gate, gateRow, lim, limRow, hold, holdSamples, release, heldMoved);
  else
    FollowRowsOf<false>(n, g, comp, gate, gateRow, lim, limRow, nullptr, 0, 0.0f, nullptr);
}

namespace {

// Gives the same result as FollowGains followed by ApplyBandGains, because a frame's output needs
// no later gain, but in one pass. Apply is fixed to true, so analysis-only stages must not come
// here. g still receives the products for use after the call.
template <unsigned C, bool Gate, bool Lim, bool Held, bool AutoGain>
TAVRO_SIMD_INLINE void FollowAndRun(unsigned n, float* g, Follower& comp, Follower* gate, const float* gateRow,
                                    Follower* lim, const float* limRow, HeldGain* hold, unsigned holdSamples,
                                    float release, bool* heldMoved, BandOutput& s, float** ch, float* applied) {
  FollowLoop<Gate, Lim, Held> f(comp, gate, gateRow, lim, limRow, hold, holdSamples, release);
  StageLoop<C, AutoGain, true> stage(s, ch, applied);
  for (unsigned i = 0; i < n; ++i) {
    const float gi = f.Step(i, g[i]);
    g[i] = gi;
    stage.Step(i, gi);
  }
  f.Finish(comp, gate, lim, hold, heldMoved);
  stage.Finish(s);
}

// Settles the hold and auto-gain choices; FollowAndRunChannels has already settled gate and
// limiter.
template <unsigned C, bool Gate, bool Lim>
TAVRO_SIMD_INLINE void FollowAndRunOf(unsigned n, float* g, Follower& comp, Follower* gate, const float* gateRow,
                                      Follower* lim, const float* limRow, HeldGain* hold, unsigned holdSamples,
                                      float release, bool* heldMoved, BandOutput& s, float** ch, float* applied) {
  const bool held = hold && heldMoved;
  if (held && s.autoGain)
    FollowAndRun<C, Gate, Lim, true, true>(n, g, comp, gate, gateRow, lim, limRow, hold, holdSamples, release,
                                           heldMoved, s, ch, applied);
  else if (held)
    FollowAndRun<C, Gate, Lim, true, false>(n, g, comp, gate, gateRow, lim, limRow, hold, holdSamples, release,
                                            heldMoved, s, ch, applied);
  else if (s.autoGain)
    FollowAndRun<C, Gate, Lim, false, true>(n, g, comp, gate, gateRow, lim, limRow, nullptr, 0, 0.0f, nullptr, s,
                                            ch, applied);
  else
    FollowAndRun<C, Gate, Lim, false, false>(n, g, comp, gate, gateRow, lim, limRow, nullptr, 0, 0.0f, nullptr, s,
                                             ch, applied);
}

template <unsigned C>
TAVRO_SIMD_INLINE void FollowAndRunChannels(unsigned n, float* g, Follower& comp, Follower* gate,
                                            const float* gateRow, Follower* lim, const float* limRow, HeldGain* hold,
                                            unsigned holdSamples, float release, bool* heldMoved, BandOutput& s,
                                            float** ch, float* applied) {
  if (gate && gateRow && lim && limRow)
    FollowAndRunOf<C, true, true>(n, g, comp, gate, gateRow, lim, limRow, hold, holdSamples, release, heldMoved, s,
                                  ch, applied);
  else if (lim && limRow)
    FollowAndRunOf<C, false, true>(n, g, comp, gate, gateRow, lim, limRow, hold, holdSamples, release, heldMoved, s,
                                   ch, applied);
  else if (gate && gateRow)
    FollowAndRunOf<C, true, false>(n, g, comp, gate, gateRow, lim, limRow, hold, holdSamples, release, heldMoved, s,
                                   ch, applied);
  else
    FollowAndRunOf<C, false, false>(n, g, comp, gate, gateRow, lim, limRow, hold, holdSamples, release, heldMoved, s,
                                    ch, applied);
}

}  // namespace

TAVRO_SIMD_KERNEL void FollowAndApplyGains(unsigned n, float* g, Follower& comp, Follower* gate, const float* gateRow,
                                           Follower* lim, const float* limRow, HeldGain* hold, unsigned holdSamples,
                                           float release, bool* heldMoved, BandOutput& stage, unsigned channels,
                                           float** ch, float* applied) {
  // Analysis-only stages and other channel counts take the two separate steps. With three
  // channels, for instance, the followers and held gain still move on although ApplyBandGains
  // changes nothing.
  if (stage.analysisOnly || channels == 0 || channels > 2) {
    FollowGains(n, g, comp, gate, gateRow, lim, limRow, hold, holdSamples, release, heldMoved);
    ApplyBandGains(stage, channels, n, g, ch, applied);
  } else if (channels == 1) {
    FollowAndRunChannels<1>(n, g, comp, gate, gateRow, lim, limRow, hold, holdSamples, release, heldMoved, stage, ch,
                            applied);
  } else {
    FollowAndRunChannels<2>(n, g, comp, gate, gateRow, lim, limRow, hold, holdSamples, release, heldMoved, stage, ch,
                            applied);
  }
}

// Within 0.001 of unity and out of a hold the held gain stands until a gain takes
// it: that stretch is a search.
TAVRO_SIMD_KERNEL bool HoldGains(HeldGain& h, const float* g, unsigned n, unsigned holdSamples, float release) {
  float held = h.held;
  unsigned counter = h.counter;
  bool moved = false;
  for (unsigned i = 0; i < n; ++i) {
    // In this state a frame that is not taken would leave HoldStep's values as they are, so
    // skipping ahead to the next taken gain gives the same result as stepping through.
    if (counter == 0 && !(std::fabs(held - 1.0f) > 0.001f)) {
      while (i < n && !(g[i] <= 1.0f ? held > g[i] : g[i] > held)) ++i;
      // The search may have run off the row, and g[n] must not be read.
      if (i == n) break;
    }
    HoldStep(held, counter, moved, g[i], holdSamples, release);
  }
  h.held = held;
  h.counter = counter;
  return moved;
}

// Four elements' conditions side by side, combined without branches: a
// branch on each comparison would follow a gain hovering around unity and
// mispredict; here the branch is on whether any of the four is taken.
TAVRO_SIMD_KERNEL void TraceGains(std::atomic<float>* trace, const float* g, unsigned n) {
  typedef float Lane4 __attribute__((vector_size(16)));
  typedef int Mask4 __attribute__((vector_size(16)));
  typedef float Lane4U __attribute__((vector_size(16), aligned(4), may_alias));
  const Lane4 one = Lane4{} + 1.0f;
  unsigned i = 0;
  for (; i + 4 <= n; i += 4) {
    const Lane4 x = *reinterpret_cast<const Lane4U*>(g + i);
    // The elements are separate atomics shared with another thread, so they are loaded one by one
    // and only then compared as a vector.
    const Lane4 t = {trace[i].load(std::memory_order_relaxed), trace[i + 1].load(std::memory_order_relaxed),
                     trace[i + 2].load(std::memory_order_relaxed), trace[i + 3].load(std::memory_order_relaxed)};
    // Keeps the value furthest from unity since the last refill: over a trace of 0.8 a gain of 0.6
    // or 1.1 is stored, while 0.9 is not.
    const Mask4 take = ((x <= one) & (t > x)) | ((x >= one) & (x > t));
    if (!(take[0] | take[1] | take[2] | take[3])) continue;
    for (unsigned k = 0; k < 4; ++k)
      if (take[k]) trace[i + k].store(x[k], std::memory_order_relaxed);
  }
  // The last one to three elements, under the same rule.
  for (; i < n; ++i) {
    const float x = g[i];
    const float t = trace[i].load(std::memory_order_relaxed);
    if ((x <= 1.0f && t > x) || (x >= 1.0f && x > t)) trace[i].store(x, std::memory_order_relaxed);
  }
}

}  // namespace Dynamics
}  // namespace DSP
