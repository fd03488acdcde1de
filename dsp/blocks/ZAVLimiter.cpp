#include "dsp/blocks/ZAVLimiter.h"

#include "dsp/blocks/LimEnvelopePsycho.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "math/Simd.h"
#include "math/SimdFir.h"

namespace DSP {
namespace Shared {
namespace ZAV {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr unsigned kTableBits = 12;
constexpr unsigned kTableSize = 1u << kTableBits;

// log2 of the mantissa 1 + i / size; one guard entry.
float gLog2Table[kTableSize + 1];
// The same table as an entry and its step to the next, side by side, so
// that the row form fetches both with one 64-bit load per lane.
struct alignas(8) TablePair {
  float value, step;
};
TablePair gLog2Pairs[kTableSize];
bool gTablesReady = false;

// Lanes 0-3 of value and step from pairs[index[l]], and lanes 4-7 likewise:
// the pairs as doubles, two vectors of four, then split by one in-lane
// shuffle each (the pairs of lanes 0, 1, 4, 5 in a, of 2, 3, 6, 7 in b).
TAVRO_SIMD_INLINE double PairBits(const TablePair* pairs, int i) {
  double d;
  std::memcpy(&d, pairs + i, sizeof d);
  return d;
}
TAVRO_SIMD_INLINE void LoadPairs(const TablePair* pairs, const Simd::Int8& index, Simd::Float8& value,
                                 Simd::Float8& step) {
  typedef Simd::Float8 F;
  const Simd::Double4 a = {PairBits(pairs, index[0]), PairBits(pairs, index[1]), PairBits(pairs, index[4]),
                           PairBits(pairs, index[5])};
  const Simd::Double4 b = {PairBits(pairs, index[2]), PairBits(pairs, index[3]), PairBits(pairs, index[6]),
                           PairBits(pairs, index[7])};
  Simd::DeinterleaveInHalves((F)a, (F)b, value, step);
}

// 10^(d / 20) for -400 <= d <= 380, written once for a float and for a
// vector of eight (T), so that both run the same operations in the same order
// and give the same bits: d = n D + t with D = 20 log10(2) dB an octave and n
// the nearest integer to d / D (rounded through 1.5 * 2^23), so that the gain
// is 2^n 10^(t / 20). t is d - n D_hi, exact (n D_hi is: 16 significant bits
// times at most 7; it is a multiple of d's last place, and where n is not 0,
// |d| >= 3, so the difference, under 4, fits in 24 bits), less n D_lo.
// 10^(t / 20) for |t| <= D / 2 (and a hair) is a polynomial of degree 6 with
// its constant exactly 1, so that 0 dB gives exactly 1; its own relative
// error is under 2e-8, under the float evaluation's. The exponent n goes in by
// an integer add (unsigned lanes): the result stays a normal float at both
// ends (-66 <= n <= 63).
constexpr float kOctavesPerDb = 0.16609640474f;  // log2(10) / 20
constexpr float kDbPerOctaveHi = 98642.0f / 16384.0f;
constexpr float kDbPerOctaveLo = float(6.020599913279624 - 98642.0 / 16384.0);
constexpr float kRoundToInteger = 12582912.0f;  // 1.5 * 2^23
constexpr int32_t kRoundToIntegerBits = 0x4B400000;
constexpr float kGainC1 = 0.115129254758358f;
constexpr float kGainC2 = 0.006627372000366449f;
constexpr float kGainC3 = 0.0002543312148191035f;
constexpr float kGainC4 = 7.32057969798916e-06f;
constexpr float kGainC5 = 1.6938318481152237e-07f;
constexpr float kGainC6 = 3.223769917681807e-09f;

// The bits of v as a To of the same size. Vectors come out through a
// reference, as in the vector layer's helpers.
template <typename To, typename From>
TAVRO_SIMD_INLINE void BitCast(const From& v, To& u) {
  static_assert(sizeof u == sizeof v, "");
  std::memcpy(&u, &v, sizeof u);
}

typedef unsigned UInt8 __attribute__((vector_size(32)));

// T is float with U uint32_t, or Simd::Float8 with UInt8.
template <typename T, typename U>
TAVRO_SIMD_INLINE void GainOfDb(const T& d, T& gain) {
  const T shifted = d * kOctavesPerDb + kRoundToInteger;
  U n;
  BitCast(shifted, n);
  n -= kRoundToIntegerBits;
  const T r = shifted - kRoundToInteger;
  const T t = (d - r * kDbPerOctaveHi) - r * kDbPerOctaveLo;
  // Estrin's scheme: fewer dependent steps than Horner's, so that more of a
  // row's vectors are under way at once.
  const T t2 = t * t;
  const T t4 = t2 * t2;
  const T p = ((t * kGainC1 + 1.0f) + t2 * (t * kGainC3 + kGainC2)) + t4 * ((t * kGainC5 + kGainC4) + t2 * kGainC6);
  U bits;
  BitCast(p, bits);
  bits += n << 23;
  BitCast(bits, gain);
}

unsigned RoundHalfAway(double v) { return v <= 0.0 ? 0u : static_cast<unsigned>(v + 0.5); }

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Overshoot of a level over the ceiling (dB). Any overshoot is covered with
// a hair more, so that the rounding of the level tables and of the smoothers
// never leaves the final clip any work; levels at or under the ceiling pass.
float Overshoot(float level) { return level > 0.0f ? level + 5e-4f : 0.0f; }

}  // namespace

TAVRO_SIMD_KERNEL
void LargestOfRows(const float* const* x, unsigned channels, unsigned k, float* level) {
  typedef Simd::Float8 V;
  unsigned j = 0;
  for (; j + 8 <= k; j += 8) {
    V m = {};
    for (unsigned c = 0; c < channels; ++c) {
      const V v = Simd::Load(x[c] + j);
      m = m < v ? v : m;
    }
    Simd::Store(level + j, m);
  }
  for (; j < k; ++j) {
    float m = 0.0f;
    for (unsigned c = 0; c < channels; ++c) m = std::max(m, x[c][j]);
    level[j] = m;
  }
}

TAVRO_SIMD_KERNEL
void LinkedRow(const float* const* x, unsigned channels, unsigned c, float link, unsigned k, float* level) {
  typedef Simd::Float8 V;
  unsigned j = 0;
  for (; j + 8 <= k; j += 8) {
    V m = Simd::Load(x[c] + j);
    for (unsigned o = 0; o < channels; ++o)
      if (o != c) {
        const V v = link * Simd::Load(x[o] + j);
        m = m < v ? v : m;
      }
    Simd::Store(level + j, m);
  }
  for (; j < k; ++j) {
    float m = x[c][j];
    for (unsigned o = 0; o < channels; ++o)
      if (o != c) m = std::max(m, link * x[o][j]);
    level[j] = m;
  }
}

TAVRO_SIMD_KERNEL
void OvershootRow(float* level, unsigned k, float ceilDb, float* ov) {
  typedef Simd::Float8 V;
  const V zero = {};
  unsigned j = 0;
  for (; j + 8 <= k; j += 8) {
    const V l = Simd::Load(level + j) - ceilDb;
    Simd::Store(level + j, l);
    Simd::Store(ov + j, l > zero ? l + 5e-4f : zero);
  }
  for (; j < k; ++j) {
    level[j] -= ceilDb;
    ov[j] = Overshoot(level[j]);
  }
}

TAVRO_SIMD_KERNEL
bool AllPositiveZero(const float* x, unsigned n) {
  typedef Simd::Int8 I;
  I any = {};
  unsigned i = 0;
  for (; i + 8 <= n; i += 8) any |= (I)Simd::Load(x + i);
  uint32_t bits = 0;
  for (int l = 0; l < 8; ++l) bits |= uint32_t(any[l]);
  for (; i < n; ++i) {
    uint32_t b;
    std::memcpy(&b, x + i, sizeof b);
    bits |= b;
  }
  return bits == 0;
}

namespace {

bool IsPositiveZero(float x) { return AllPositiveZero(&x, 1); }

uint32_t BitsOf(float x) {
  uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

}  // namespace

TAVRO_SIMD_KERNEL
bool AllAlike(const float* x, unsigned n) {
  if (n == 0) return true;
  typedef Simd::Int8 I;
  const int first = int(BitsOf(x[0]));
  I differ = {};
  unsigned i = 0;
  for (; i + 8 <= n; i += 8) differ |= (I)Simd::Load(x + i) ^ first;
  uint32_t bits = 0;
  for (int l = 0; l < 8; ++l) bits |= uint32_t(differ[l]);
  for (; i < n; ++i) bits |= BitsOf(x[i]) ^ uint32_t(first);
  return bits == 0;
}

namespace {

// A count of samples in a row that saturates.
unsigned Longer(unsigned run, unsigned n) { return run > (1u << 30) - n ? 1u << 30 : run + n; }

}  // namespace

// ---- LevelTables ----

void LevelTables::Prepare() {
  if (gTablesReady) return;
  for (unsigned i = 0; i <= kTableSize; ++i) {
    gLog2Table[i] = static_cast<float>(std::log2(1.0 + double(i) / kTableSize));
  }
  for (unsigned i = 0; i < kTableSize; ++i) gLog2Pairs[i] = {gLog2Table[i], gLog2Table[i + 1] - gLog2Table[i]};
  gTablesReady = true;
}

float LevelTables::ToDb(float magnitude) {
  float a = std::fabs(magnitude);
  if (!(a >= 1e-20f)) return -400.0f;
  if (a > 3.0e38f) a = 3.0e38f;
  uint32_t bits;
  std::memcpy(&bits, &a, sizeof bits);
  const int exponent = int((bits >> 23) & 0xFFu) - 127;
  const uint32_t mantissa = bits & 0x7FFFFFu;
  const uint32_t index = mantissa >> (23 - kTableBits);
  const float frac = float(mantissa & ((1u << (23 - kTableBits)) - 1u)) * (1.0f / float(1u << (23 - kTableBits)));
  const float l2 = gLog2Table[index] + (gLog2Table[index + 1] - gLog2Table[index]) * frac;
  return 6.0205999f * (float(exponent) + l2);
}

float LevelTables::FromDb(float db) {
  if (db < -400.0f) return 0.0f;
  if (!(db == db)) return db;
  if (db > 380.0f) db = 380.0f;
  float gain;
  GainOfDb<float, uint32_t>(db, gain);
  return gain;
}

namespace {

// A free function: clang gives a cloned class member no global symbol.
TAVRO_SIMD_KERNEL
void FromNegatedDbRowKernel(const float* db, float* out, unsigned n) {
  typedef Simd::Float8 F;
  typedef Simd::Int8 I;
  unsigned i = 0;
  for (; i + 8 <= n; i += 8) {
    const F x = -Simd::Load(db + i);
    // As FromDb: lanes below -400 give 0 (computed at -400), NaN lanes
    // themselves (their computation is left unused). No call in this loop,
    // which would cost its constants their registers.
    const I silent = x < -400.0f;
    const F d = x > 380.0f ? F{} + 380.0f : (silent ? F{} - 400.0f : x);
    F g;
    GainOfDb<F, UInt8>(d, g);
    Simd::Store(out + i, silent ? F{} : (x != x ? x : g));
  }
  for (; i < n; ++i) out[i] = LevelTables::FromDb(-db[i]);
}

}  // namespace

void LevelTables::FromNegatedDbRow(const float* db, float* out, unsigned n) {
  // A row of +0 (no gain reduction) gives gains of exactly 1.
  if (AllPositiveZero(db, n))
    std::fill(out, out + n, 1.0f);
  else
    FromNegatedDbRowKernel(db, out, n);
}

TAVRO_SIMD_KERNEL
void LevelTables::ToDbRow(const float* magnitude, float* out, unsigned n) {
  typedef Simd::Float8 F;
  typedef Simd::Int8 I;
  constexpr int kFractionBits = 23 - int(kTableBits);
  unsigned i = 0;
  for (; i + 8 <= n; i += 8) {
    const F v = Simd::Load(magnitude + i);
    // The operations of ToDb lane by lane; lanes under 1e-20 (and NaN) give
    // -400 after a computation that stays inside the table.
    F a = (F)((I)v & 0x7FFFFFFF);
    const I quiet = !(a >= 1e-20f);
    a = a > 3.0e38f ? F{} + 3.0e38f : a;
    const I bits = (I)a;
    const I exponent = ((bits >> 23) & 0xFF) - 127;
    const I mantissa = bits & 0x7FFFFF;
    const I index = mantissa >> kFractionBits;
    const F frac = __builtin_convertvector(mantissa & ((1 << kFractionBits) - 1), F) * (1.0f / float(1 << kFractionBits));
    F lo, step;
    LoadPairs(gLog2Pairs, index, lo, step);
    const F l2 = lo + step * frac;
    const F db = 6.0205999f * (__builtin_convertvector(exponent, F) + l2);
    Simd::Store(out + i, quiet ? F{} - 400.0f : db);
  }
  for (; i < n; ++i) out[i] = ToDb(magnitude[i]);
}

// ---- LimEnvelope ----

void LimEnvelope::reserve(unsigned /*maxBlock*/, bool transient, float rate, float holdMax, float smoothMax) {
  const unsigned nh = RoundHalfAway(double(holdMax) * rate);
  const unsigned nsm = RoundHalfAway(double(smoothMax) * rate);
  const unsigned s = 3 * nsm / 2;
  // Initialising at the largest sizes leaves the capacity for smaller ones.
  held.Init(2 * nh + 1, 0.0f);
  smooth.Init(nh, 0.0f);
  adapt.Init(nsm, 0.0f);
  mDelay.cells.reserve(s);
  dDelay.cells.reserve(s);
  align.cells.reserve(2 * nh + s + 1);
  if (transient) {
    shortHeld.Init(2 * nh + 1, 0.0f);
    shortSmooth.Init(nh, 0.0f);
    weightHeld.Init(2 * nh + 1, 0.0f);
    weightSmooth.Init(nh, 0.0f);
    shortDelay.cells.reserve(s + 2 * nh + 1);
    weightDelay.cells.reserve(s + 1);
  }
}

void LimEnvelope::setSampleRate(unsigned maxBlock, float rate) {
  fs = rate;
  scratch.assign(maxBlock, 0.0f);
  configure();
}

void LimEnvelope::setTimes(float h, float rel, float sm) {
  hold = std::min(h, maxHold);
  release = rel;
  smoothing = std::min(sm, maxSmooth);
  configure();
}

void LimEnvelope::setMaxTimes(float mh, float ms) {
  maxHold = mh;
  maxSmooth = ms;
  maxSet = true;
  if (hold == -1.0f) {
    hold = 0.0f;
    release = 0.0f;
    smoothing = 0.0f;
  } else {
    hold = std::min(hold, mh);
    smoothing = std::min(smoothing, ms);
  }
  configure();
}

void LimEnvelope::setTransientMode(bool on) {
  transientMode = on;
  configure();
}

void LimEnvelope::configure() {
  if (fs == 0.0f || hold < 0.0f) return;
  Nh = RoundHalfAway(double(hold) * fs);
  Ns = RoundHalfAway(0.2 * double(hold) * fs);
  Nsm = RoundHalfAway(double(smoothing) * fs);
  S = 3 * Nsm / 2;
  r = release > 0.0f ? float(std::exp(-1.0 / (double(release) * fs))) : 0.0f;
  auto coefficient = [this](double t) { return float(1.0 - std::exp(-1.0 / (t * fs))); };
  aSm = coefficient(smoothing > 0.0f ? smoothing : 1.0);
  a50 = coefficient(0.05);
  a20 = coefficient(0.02);
  a10 = coefficient(0.01);
  C = 0;
  if (maxSet) {
    const unsigned nhMax = RoundHalfAway(double(maxHold) * fs);
    C = 2 * (nhMax > Nh ? nhMax - Nh : 0u);
    if (!lowLatency) {
      const unsigned sMax = 3 * RoundHalfAway(double(maxSmooth) * fs) / 2;
      C += sMax > S ? sMax - S : 0u;
    }
  }
  held.Init(2 * Nh + 1, 0.0f);
  smooth.Init(Nh, 0.0f);
  adapt.Init(Nsm, 0.0f);
  mDelay.size(S);
  dDelay.size(S);
  align.size(C);
  if (transientMode) {
    shortHeld.Init(2 * Ns + 1, 0.0f);
    shortSmooth.Init(Ns, 0.0f);
    weightHeld.Init(2 * Nh + 1, 0.0f);
    weightSmooth.Init(Nh, 0.0f);
    shortDelay.size(S + 2 * (Nh - Ns));
    weightDelay.size(S > 0 ? S - 1 : 0);
  }
  d = prevM = A = B1 = B2 = 0.0f;
  silentIn = silentGains = stillRates = 0;
}

unsigned LimEnvelope::latency() const {
  if (hold < 0.0f) return 0;
  return 2 * Nh + (lowLatency ? 0 : S) + C;
}

unsigned LimEnvelope::latencyFor(bool low, float rate, float h, float sm) {
  return 2 * RoundHalfAway(double(h) * rate) + (low ? 0 : 3 * RoundHalfAway(double(sm) * rate) / 2);
}

void LimEnvelope::process(const float* overshoot, float* out, unsigned n, const float* weight) {
  if (hold < 0.0f || fs == 0.0f) {
    std::copy(overshoot, overshoot + n, out);
    return;
  }
  float k, f, q;
  shape(k, f, q);
  const bool transient = transientMode && weight != nullptr;
  const bool silentBlock = AllPositiveZero(overshoot, n);
  if (silentBlock && skipsSilence && silent(k, f, q)) {
    // Every stage holds +0 and keeps it: only the positions move.
    held.AdvanceSilent(n);
    adapt.AdvanceSilent(n);
    stillRates = Longer(stillRates, n);
    smooth.AdvanceSilent(n);
    mDelay.advance(n);
    dDelay.advance(n);
    if (maxSet && C > 0) align.advance(n);
    std::fill(out, out + n, 0.0f);
    silentIn = Longer(silentIn, n);
    silentGains = Longer(silentGains, n);
    skipped += n;
    return;
  }
  silentIn = silentBlock ? Longer(silentIn, n) : 0u;
  // In passes over chunks, each stage's state touched in the same order as
  // sample by sample: the held maximum, the release and adaptation into the
  // gain, its smoothing, then the transient mix and the alignment.
  float local[64];
  float* heldRow = scratch.empty() ? local : scratch.data();
  const unsigned chunk = scratch.empty() ? 64u : unsigned(scratch.size());
  for (unsigned start = 0; start < n; start += chunk) {
    const unsigned count = std::min(chunk, n - start);
    const float* o = overshoot + start;
    float* y = out + start;
    held.ProcessBlock(o, heldRow, count);
    processGains(heldRow, y, count, k, f, q);
    if (!transient) {
      // The gains at or over +0, then through the alignment as a block (the
      // held row is free again).
      const bool aligned = maxSet && C > 0;
      float* to = aligned ? heldRow : y;
      for (unsigned i = 0; i < count; ++i) to[i] = std::max(0.0f, y[i]);
      if (aligned) align.pushBlock(heldRow, y, count);
      continue;
    }
    for (unsigned i = 0; i < count; ++i) {
      float v = std::max(0.0f, y[i]);
      if (transient) {
        const float s = shortDelay.push(shortSmooth.Process(shortHeld.Process(o[i])));
        const float w = weightDelay.push(weightSmooth.Process(weightHeld.Process(weight[start + i])));
        v += w * (s - v);
      }
      if (maxSet && C > 0) v = align.push(v);
      y[i] = v;
    }
  }
}

bool LimEnvelope::silent(float k, float f, float q) const {
  if (transientMode || lowLatency || S == 0) return false;
  // The held maximum holds only +0 after twice its window of +0 inputs;
  // with the held value and the release at +0, the adaptation's window
  // after twice its length, the delays after S, the smoothing after twice
  // its window and the alignment after C.
  const unsigned held = 2 * (2 * Nh + 1), adaptWindow = 2 * (2 * Nsm + 1);
  if (silentIn < held || silentGains < adaptWindow + S + held + C + 2) return false;
  if (!IsPositiveZero(d) || !IsPositiveZero(prevM)) return false;
  // The adaptation at rest: its step towards its target for a rate of +0
  // leaves it as it is.
  const float h = q * Clamp(f + k * 0.0f, 0.0f, 1.0f);
  const float next = A + (h - A) * (h > A ? a50 : a10);
  uint32_t a, b;
  std::memcpy(&a, &A, sizeof a);
  std::memcpy(&b, &next, sizeof b);
  return a == b;
}

void LimEnvelope::shape(float& k, float& f, float& q) const {
  const float x = character;
  const float b = x <= 1.0f ? x : 2.0f * x - 1.0f;
  k = 9.0f * std::exp(2.0f * b);
  f = Clamp(0.7f * (b - 0.5f), 0.0f, 0.9f);
  q = std::min(1.0f, (x / 0.3f) * (x / 0.3f));
}

void LimEnvelope::processGains(const float* heldRow, float* gains, unsigned count, float k, float f, float q) {
  if (S != 0 && !lowLatency) {
    // The adaptive path in passes over pieces of 64, each recurrence on
    // local state: the release, the adaptation's smoothed jumps, its rate,
    // then both delays and the larger of the two gains. The final smoothing
    // of each piece runs beside the adaptation's window of the next one.
    float released[64], rate[64], md[64], dd[64];
    unsigned behind = 0;  // gains of the last piece not yet smoothed
    for (unsigned start = 0; start < count; start += 64) {
      const unsigned n = std::min(64u, count - start);
      const float* m = heldRow + start;
      float dl = d, pm = prevM;
      const float rl = r;
      for (unsigned i = 0; i < n; ++i) {
        const float p = rl * dl;
        dl = m[i] > p ? m[i] : (p < 1e-30f ? 0.0f : p);
        released[i] = dl;
        rate[i] = std::fabs(m[i] - pm);
        pm = m[i];
      }
      d = dl;
      prevM = pm;
      silentGains = AllPositiveZero(m, n) && AllPositiveZero(released, n) ? Longer(silentGains, n) : 0u;
      float* last = gains + start - behind;
      const bool still = AllPositiveZero(rate, n);
      if (skipsSilence && still && stillRates >= 2 * adapt.GetLength()) {
        // The adaptation's window holds +0 and takes +0, giving +0: only
        // its position moves.
        adapt.AdvanceSilent(n);
        smooth.ProcessBlock(last, last, behind);
        restingWindow += n;
      } else {
        const unsigned both = std::min(n, behind);
        RunningHann<float>::ProcessBlockPair(adapt, rate, rate, smooth, last, last, both);
        adapt.ProcessBlock(rate + both, rate + both, n - both);
        smooth.ProcessBlock(last + both, last + both, behind - both);
      }
      stillRates = still ? Longer(stillRates, n) : 0u;
      float a = A;
      unsigned i = 0;
      if (skipsSilence && AllAlike(rate, n)) {
        // One target for the piece: a step that leaves the adaptation where
        // it is leaves it there for the rest.
        const float h = q * Clamp(f + k * rate[0], 0.0f, 1.0f);
        for (; i < n; ++i) {
          const float next = a + (h - a) * (h > a ? a50 : a10);
          if (BitsOf(next) == BitsOf(a)) break;
          a = next;
          rate[i] = a;
        }
        if (i < n) {
          std::fill(rate + i, rate + n, a);
          resting += n - i;
          i = n;
        }
      }
      for (; i < n; ++i) {
        const float h = q * Clamp(f + k * rate[i], 0.0f, 1.0f);
        a += (h - a) * (h > a ? a50 : a10);
        rate[i] = a;
      }
      A = a;
      mDelay.pushBlock(m, md, n);
      dDelay.pushBlock(released, dd, n);
      float* g = gains + start;
      for (unsigned i = 0; i < n; ++i) g[i] = std::max(md[i], dd[i] * rate[i]);
      behind = n;
    }
    smooth.ProcessBlock(gains + count - behind, gains + count - behind, behind);
    return;
  }
  silentGains = 0;
  stillRates = 0;
  for (unsigned i = 0; i < count; ++i) {
    const float m = heldRow[i];
    const float p = r * d;
    if (m > p)
      d = m;
    else
      d = p < 1e-30f ? 0.0f : p;
    float g;
    if (S == 0) {
      g = m;
    } else if (!lowLatency) {
      const float v = adapt.Process(std::fabs(m - prevM));
      const float h = q * Clamp(f + k * v, 0.0f, 1.0f);
      A += (h - A) * (h > A ? a50 : a10);
      const float md = mDelay.push(m);
      const float dd = dDelay.push(d);
      g = std::max(md, dd * A);
    } else {
      const float u = k * std::max(0.0f, 2.0f * (m - prevM)) + f;
      B1 += (u - B1) * aSm;
      const float u2 = std::min(1.0f, B1);
      B2 += (u2 - B2) * (u2 > B2 ? a50 : a20);
      if (B2 < 1e-30f) B2 = 0.0f;
      g = std::max(m, q * B2 * d);
    }
    prevM = m;
    gains[i] = g;
  }
  smooth.ProcessBlock(gains, gains, count);
}

TAVRO_SIMD_KERNEL
unsigned ApplyGains(const float* x, const float* g, unsigned n, float ceil, float* y) {
  typedef Simd::Float8 V;
  typedef Simd::Int8 I;
  unsigned j = 0;
  I changed = {};
  const V hi = V{} + ceil, lo = -hi;
  for (; j + 8 <= n; j += 8) {
    const V v = Simd::Load(x + j) * Simd::Load(g + j);
    const V c = v > hi ? hi : (v < lo ? lo : v);
    Simd::Store(y + j, c);
    changed -= c != v;
  }
  unsigned count = 0;
  for (int l = 0; l < 8; ++l) count += unsigned(changed[l]);
  for (; j < n; ++j) {
    const float v = x[j] * g[j];
    y[j] = v > ceil ? ceil : (v < -ceil ? -ceil : v);
    count += y[j] != v;
  }
  return count;
}

void RunPowerMeans(const std::vector<float>* gr, unsigned rows, unsigned first, unsigned end, float* ring,
                   unsigned size, unsigned& pos, double a, double dd, double& s1, double& s2) {
  unsigned p = pos;
  double m1 = s1, m2 = s2;
  // Each step keeps at least (1 - a (1 + 2^-53)) (1 - 2^-53) of a mean, as
  // every u and dd o is >= 0 (or infinite, and then no mean is finite
  // again). So from 2.5e-30 up, with a times the steps <= 0.5, no mean gets
  // under 1e-30 before the end: the loop runs without the tests, which
  // would lengthen its chain of dependent operations.
  const double steps = double(end - first) * double(rows);
  const bool above = m1 >= 2.5e-30 && m2 >= 2.5e-30 && a >= 0.0 && a * steps <= 0.5 && dd >= 0.0;
  const auto run = [&](auto flush) {
    for (unsigned i = first; i < end; ++i)
      for (unsigned c = 0; c < rows; ++c) {
        const float r = std::max(1e-8f, gr[c][i]);
        const float u = (r * r) * (r * r);
        const float o = ring[p];
        ring[p] = u;
        if (++p == size) p = 0;
        m1 += a * (double(u) - m1);
        m2 += a * (dd * double(o) - m2);
        if constexpr (decltype(flush)::value) {
          if (std::fabs(m1) < 1e-30) m1 = 0.0;
          if (std::fabs(m2) < 1e-30) m2 = 0.0;
        }
      }
  };
  if (above)
    run(std::false_type());
  else
    run(std::true_type());
  pos = p;
  s1 = m1;
  s2 = m2;
}

TAVRO_SIMD_KERNEL
void PushPowers(const std::vector<float>* gr, unsigned rows, unsigned first, unsigned end, float* ring,
                unsigned size, unsigned& pos) {
  typedef Simd::Float8 V;
  unsigned p = pos;
  if (rows == 1) {
    const float* g = gr[0].data();
    const V lo = {1e-8f, 1e-8f, 1e-8f, 1e-8f, 1e-8f, 1e-8f, 1e-8f, 1e-8f};
    for (unsigned i = first; i < end;) {
      const unsigned run = std::min(end - i, size - p);
      float* to = ring + p;
      unsigned j = 0;
      for (; j + 8 <= run; j += 8) {
        const V x = Simd::Load(g + i + j);
        const V r = lo < x ? x : lo;
        Simd::Store(to + j, (r * r) * (r * r));
      }
      for (; j < run; ++j) {
        const float r = std::max(1e-8f, g[i + j]);
        to[j] = (r * r) * (r * r);
      }
      i += run;
      p += run;
      if (p == size) p = 0;
    }
  } else {
    for (unsigned i = first; i < end; ++i)
      for (unsigned c = 0; c < rows; ++c) {
        const float r = std::max(1e-8f, gr[c][i]);
        ring[p] = (r * r) * (r * r);
        if (++p == size) p = 0;
      }
  }
  pos = p;
}

double RingPowerSum(const float* ring, unsigned size, unsigned pos, double a) {
  const double keep = 1.0 - a;
  double s = 0.0;
  for (unsigned j = pos; j < size; ++j) s = s * keep + double(ring[j]);
  for (unsigned j = 0; j < pos && j < size; ++j) s = s * keep + double(ring[j]);
  return s;
}

// ---- LimEnvelopeLanes ----

// The lanes' gain pass: LimEnvelope::processGains's adaptive path with every
// value a vector of eight envelopes, the same operations in the same order.
struct GainLaneArgs {
  const float* held;  // n x 8
  float* gains;       // n x 8
  unsigned n;
  const float *r, *k, *f, *q, *a50, *a10;
  float *d, *prevM, *A;
  float* window;  // windowLength x 8
  unsigned windowLength;
  unsigned* windowPos;
  float *runR, *runI, *runS, *freshR, *freshI, *freshS;
  float cosTheta, sinTheta, negCosHalf, sinHalf, invLength;
  float *mDelay, *dDelay;  // delay x 8
  unsigned delay;
  unsigned* delayPos;
  // The final smoothing, lane by lane: the last smoothKeep gains then room
  // for n, lane interleaved; each lane's window length and position.
  float* smoothHistory;
  unsigned smoothKeep;
  const unsigned* smoothLength;
  unsigned* smoothPos;
  float *smRunR, *smRunI, *smRunS, *smFreshR, *smFreshI, *smFreshS;
  const float *smCos, *smSin, *smNegCosHalf, *smSinHalf, *smInvLength;
};

// The rotation of a running Hann window of 2 half + 1 values, as
// RunningHann::Init makes it.
void HannRotation(unsigned half, float& cosTheta, float& sinTheta, float& negCosHalf, float& sinHalf,
                  float& invLength) {
  const unsigned length = 2 * half + 1;
  invLength = 1.0f / float(length);
  if (half == 0) {
    cosTheta = sinTheta = negCosHalf = sinHalf = 0.0f;
    return;
  }
  const double theta = 2.0 * kPi / length;
  cosTheta = float(std::cos(theta));
  sinTheta = float(std::sin(theta));
  negCosHalf = float(-std::cos(theta / 2));
  sinHalf = float(std::sin(theta / 2));
}

TAVRO_SIMD_KERNEL
void RunGainLanes(const GainLaneArgs& a) {
  typedef Simd::Float8 V;
  const V r = Simd::Load(a.r), k = Simd::Load(a.k), f = Simd::Load(a.f), q = Simd::Load(a.q);
  const V a50 = Simd::Load(a.a50), a10 = Simd::Load(a.a10);
  V d = Simd::Load(a.d), pm = Simd::Load(a.prevM), A = Simd::Load(a.A);
  V runR = Simd::Load(a.runR), runI = Simd::Load(a.runI), runS = Simd::Load(a.runS);
  V frR = Simd::Load(a.freshR), frI = Simd::Load(a.freshI), frS = Simd::Load(a.freshS);
  const float c = a.cosTheta, s = a.sinTheta, nch = a.negCosHalf, sh = a.sinHalf, inv = a.invLength;
  unsigned w = *a.windowPos, pos = *a.delayPos;
  const unsigned L = a.windowLength, S = a.delay;
  const V zero = {}, one = zero + 1.0f, tiny = zero + 1e-30f;
  V smR = Simd::Load(a.smRunR), smI = Simd::Load(a.smRunI), smS = Simd::Load(a.smRunS);
  V smFR = Simd::Load(a.smFreshR), smFI = Simd::Load(a.smFreshI), smFS = Simd::Load(a.smFreshS);
  const V smC = Simd::Load(a.smCos), smSn = Simd::Load(a.smSin), smN = Simd::Load(a.smNegCosHalf),
          smH = Simd::Load(a.smSinHalf), smInv = Simd::Load(a.smInvLength);
  // Lane l's gain of its window length ago, from the history, and each
  // lane's position in its window (for the turn of its sums).
  Simd::Int8 sp, sl;
  int back[8];
  for (int l = 0; l < 8; ++l) {
    sp[l] = int(a.smoothPos[l]);
    sl[l] = int(a.smoothLength[l]);
    back[l] = l - 8 * int(a.smoothLength[l]);
  }
  float* history = a.smoothHistory + 8 * size_t(a.smoothKeep);
  for (unsigned i = 0; i < a.n; ++i) {
    const V m = Simd::Load(a.held + 8 * i);
    // Release.
    const V p = r * d;
    d = m > p ? m : (p < tiny ? zero : p);
    // The adaptation's rate through its running Hann window.
    const V x = m - pm;
    const V rate = (V)((Simd::Int8)x & 0x7FFFFFFF);
    pm = m;
    float* cell = a.window + 8 * size_t(w);
    const V old = Simd::Load(cell);
    Simd::Store(cell, rate);
    const V u = rate - old;
    V nr = runR * c + runI * s + u * nch;
    V ni = runI * c - runR * s + u * sh;
    runR = nr;
    runI = ni;
    runS = runS + u;
    nr = frR * c + frI * s + rate * nch;
    ni = frI * c - frR * s + rate * sh;
    frR = nr;
    frI = ni;
    frS = frS + rate;
    if (++w == L) {
      w = 0;
      runR = frR;
      runI = frI;
      runS = frS;
      frR = frI = frS = zero;
    }
    V smoothed = (runS + runR) * inv;
    smoothed = smoothed < tiny ? zero : smoothed;
    // The adaptation.
    const V v = f + k * smoothed;
    const V h = q * (v < zero ? zero : (v > one ? one : v));
    A += (h - A) * (h > A ? a50 : a10);
    // Both delays, then the larger gain.
    float* mc = a.mDelay + 8 * size_t(pos);
    float* dc = a.dDelay + 8 * size_t(pos);
    const V md = Simd::Load(mc), dd = Simd::Load(dc);
    Simd::Store(mc, m);
    Simd::Store(dc, d);
    if (++pos == S) pos = 0;
    const V dA = dd * A;
    Simd::Store(history + 8 * size_t(i), md < dA ? dA : md);
  }
  // The final smoothing of the gains the history now holds, in a second
  // pass: one loop over both would keep more vectors live than there are
  // registers. Each lane's window at its own position.
  for (unsigned i = 0; i < a.n; ++i) {
    const float* now = history + 8 * size_t(i);
    const V g = Simd::Load(now);
    V gOld;
    for (int l = 0; l < 8; ++l) gOld[l] = now[back[l]];
    sp += 1;
    const Simd::Int8 turn = sp == sl;
    sp = turn ? Simd::Int8{} : sp;
    const V gu = g - gOld;
    V nr2 = smR * smC + smI * smSn + gu * smN;
    V ni2 = smI * smC - smR * smSn + gu * smH;
    smR = nr2;
    smI = ni2;
    smS = smS + gu;
    nr2 = smFR * smC + smFI * smSn + g * smN;
    ni2 = smFI * smC - smFR * smSn + g * smH;
    smFR = nr2;
    smFI = ni2;
    smFS = smFS + g;
    smR = turn ? smFR : smR;
    smI = turn ? smFI : smI;
    smS = turn ? smFS : smS;
    smFR = turn ? zero : smFR;
    smFI = turn ? zero : smFI;
    smFS = turn ? zero : smFS;
    V y = (smS + smR) * smInv;
    y = y < tiny ? zero : y;
    Simd::Store(a.gains + 8 * i, zero < y ? y : zero);
  }
  Simd::Store(a.smRunR, smR);
  Simd::Store(a.smRunI, smI);
  Simd::Store(a.smRunS, smS);
  Simd::Store(a.smFreshR, smFR);
  Simd::Store(a.smFreshI, smFI);
  Simd::Store(a.smFreshS, smFS);
  for (int l = 0; l < 8; ++l) a.smoothPos[l] = unsigned(sp[l]);
  // The last smoothKeep gains to the front.
  std::memmove(a.smoothHistory, a.smoothHistory + 8 * size_t(a.n), 8 * size_t(a.smoothKeep) * sizeof(float));
  Simd::Store(a.d, d);
  Simd::Store(a.prevM, pm);
  Simd::Store(a.A, A);
  Simd::Store(a.runR, runR);
  Simd::Store(a.runI, runI);
  Simd::Store(a.runS, runS);
  Simd::Store(a.freshR, frR);
  Simd::Store(a.freshI, frI);
  Simd::Store(a.freshS, frS);
  *a.windowPos = w;
  *a.delayPos = pos;
}

bool LimEnvelopeLanes::init(LimEnvelope* const* envelopes, unsigned count, unsigned maxBlock) {
  count_ = 0;
  if (count == 0 || count > kLanes || maxBlock == 0) return false;
  const LimEnvelope& first = *envelopes[0];
  for (unsigned j = 0; j < count; ++j) {
    const LimEnvelope& e = *envelopes[j];
    if (e.hold < 0.0f || e.fs == 0.0f || e.transientMode || e.lowLatency || e.S == 0 || e.Nsm != first.Nsm ||
        e.S != first.S)
      return false;
  }
  std::copy(envelopes, envelopes + count, env_);
  maxBlock_ = maxBlock;
  windowLength_ = 2 * first.Nsm + 1;
  HannRotation(first.Nsm, cosTheta_, sinTheta_, negCosHalf_, sinHalf_, invLength_);
  delay_ = first.S;
  window_.assign(size_t(windowLength_) * kLanes, 0.0f);
  mDelay_.assign(size_t(delay_) * kLanes, 0.0f);
  dDelay_.assign(size_t(delay_) * kLanes, 0.0f);
  held_.assign(size_t(maxBlock) * kLanes, 0.0f);
  gains_.assign(size_t(maxBlock) * kLanes, 0.0f);
  for (unsigned j = 0; j < kLanes; ++j) {
    // Unused lanes repeat the first envelope.
    const LimEnvelope& e = *envelopes[j < count ? j : 0];
    r_[j] = e.r;
    a50_[j] = e.a50;
    a10_[j] = e.a10;
    HannRotation(e.Nh, smCos_[j], smSin_[j], smNegCosHalf_[j], smSinHalf_[j], smInvLength_[j]);
    smoothLength_[j] = 2 * e.Nh + 1;
  }
  smoothKeep_ = *std::max_element(smoothLength_, smoothLength_ + kLanes);
  smoothHistory_.assign((size_t(smoothKeep_) + maxBlock) * kLanes, 0.0f);
  longestHold_ = 1;
  for (unsigned j = 0; j < count; ++j) {
    holdLength_[j] = 2 * envelopes[j]->Nh + 1;
    longestHold_ = std::max(longestHold_, holdLength_[j]);
  }
  holdLevels_ = 0;
  while ((2u << holdLevels_) <= longestHold_) ++holdLevels_;
  const size_t span = size_t(longestHold_) - 1 + maxBlock;
  sharedHistory_.assign(span, 0.0f);
  sharedMaxima_.assign(span * holdLevels_, 0.0f);
  count_ = count;
  reset();
  return true;
}

void LimEnvelopeLanes::reset() {
  if (!count_) return;
  std::fill(window_.begin(), window_.end(), 0.0f);
  std::fill(mDelay_.begin(), mDelay_.end(), 0.0f);
  std::fill(dDelay_.begin(), dDelay_.end(), 0.0f);
  std::fill(smoothHistory_.begin(), smoothHistory_.end(), 0.0f);
  for (float* v : {d_, prevM_, A_, runR_, runI_, runS_, freshR_, freshI_, freshS_, smRunR_, smRunI_, smRunS_,
                   smFreshR_, smFreshI_, smFreshS_})
    std::fill(v, v + kLanes, 0.0f);
  std::fill(smoothPos_, smoothPos_ + kLanes, 0u);
  std::fill(sharedHistory_.begin(), sharedHistory_.end(), 0.0f);  // as the held maxima start
  windowPos_ = delayPos_ = 0;
}

namespace {

// out[i] = the larger of a[i] and b[i], as std::max takes it.
TAVRO_SIMD_KERNEL void Larger(const float* a, const float* b, unsigned n, float* out) {
  typedef Simd::Float8 V;
  unsigned i = 0;
  for (; i + 8 <= n; i += 8) {
    const V x = Simd::Load(a + i), y = Simd::Load(b + i);
    Simd::Store(out + i, x < y ? y : x);
  }
  for (; i < n; ++i) out[i] = std::max(a[i], b[i]);
}

// held[8 i + j] = the larger of rows[j][i] and rows[j][i - back[j]], as
// std::max takes it, for i < n and eight lanes j; eight samples at a time
// turned into lane vectors.
TAVRO_SIMD_KERNEL void HeldLanes(const float* const* rows, const unsigned* back, unsigned n, float* held) {
  typedef Simd::Float8 V;
  unsigned i = 0;
  for (; i + 8 <= n; i += 8) {
    V m[8], t[8];
    for (int j = 0; j < 8; ++j) {
      const V x = Simd::Load(rows[j] + i), y = Simd::Load(rows[j] + i - back[j]);
      m[j] = x < y ? y : x;
    }
    Simd::Transpose8(m, t);
    for (int k = 0; k < 8; ++k) Simd::Store(held + 8 * size_t(i + k), t[k]);
  }
  for (; i < n; ++i)
    for (int j = 0; j < 8; ++j) held[8 * size_t(i) + j] = std::max(rows[j][i], *(rows[j] + i - back[j]));
}

}  // namespace

void LimEnvelopeLanes::holdShared(const float* overshoot, unsigned n) {
  // z: the last longest - 1 values, then the block. Row p of the maxima
  // holds the maximum of z[i - 2^p + 1 .. i] at i (from i = 2^p - 1 on), so
  // a window of L values, 2^p <= L < 2^(p+1), is the larger of two rows'
  // values; a maximum is exact, so this is each envelope's own held value.
  const unsigned keep = longestHold_ - 1, total = keep + n;
  float* z = sharedHistory_.data();
  std::copy(overshoot, overshoot + n, z + keep);
  const size_t span = sharedHistory_.size();
  for (unsigned p = 1; p <= holdLevels_; ++p) {
    const float* below = p == 1 ? z : sharedMaxima_.data() + (p - 2) * span;
    float* row = sharedMaxima_.data() + (p - 1) * span;
    const unsigned half = 1u << (p - 1), from = (1u << p) - 1;
    if (total > from) Larger(below + from, below + from - half, total - from, row + from);
  }
  float* held = held_.data();
  const float* rows[kLanes];
  unsigned backs[kLanes];
  for (unsigned j = 0; j < count_; ++j) {
    const unsigned L = holdLength_[j];
    unsigned p = 0;
    while ((2u << p) <= L) ++p;
    rows[j] = (p == 0 ? z : sharedMaxima_.data() + (p - 1) * span) + keep;
    backs[j] = L - (1u << p);
  }
  if (count_ == kLanes) {
    HeldLanes(rows, backs, n, held);
  } else {
    for (unsigned j = 0; j < count_; ++j)
      for (unsigned i = 0; i < n; ++i) held[kLanes * i + j] = std::max(rows[j][i], *(rows[j] + i - backs[j]));
  }
  std::copy(z + n, z + n + keep, z);
}

void LimEnvelopeLanes::processShared(const float* overshoot, float* const* out, unsigned n) {
  if (!count_) return;
  for (unsigned j = 0; j < kLanes; ++j) env_[j < count_ ? j : 0]->shape(k_[j], f_[j], q_[j]);
  for (unsigned start = 0; start < n; start += maxBlock_) {
    const unsigned len = std::min(maxBlock_, n - start);
    holdShared(overshoot + start, len);
    runGains(out, start, len);
  }
}

void LimEnvelopeLanes::process(const float* const* overshoot, float* const* out, unsigned n) {
  if (!count_) return;
  const unsigned count = count_;
  for (unsigned j = 0; j < kLanes; ++j) env_[j < count ? j : 0]->shape(k_[j], f_[j], q_[j]);
  for (unsigned start = 0; start < n; start += maxBlock_) {
    const unsigned len = std::min(maxBlock_, n - start);
    // Each envelope's held maxima into its lane (the spare lanes read zeros).
    float* held = held_.data();
    for (unsigned j = 0; j < count; ++j) {
      float* row = out[j] + start;
      env_[j]->held.ProcessBlock(overshoot[j] + start, row, len);
      for (unsigned i = 0; i < len; ++i) held[kLanes * i + j] = row[i];
    }
    runGains(out, start, len);
  }
}

void LimEnvelopeLanes::runGains(float* const* out, unsigned start, unsigned len) {
  const unsigned count = count_;
  {
    GainLaneArgs a;
    a.held = held_.data();
    a.gains = gains_.data();
    a.n = len;
    a.r = r_;
    a.k = k_;
    a.f = f_;
    a.q = q_;
    a.a50 = a50_;
    a.a10 = a10_;
    a.d = d_;
    a.prevM = prevM_;
    a.A = A_;
    a.window = window_.data();
    a.windowLength = windowLength_;
    a.windowPos = &windowPos_;
    a.runR = runR_;
    a.runI = runI_;
    a.runS = runS_;
    a.freshR = freshR_;
    a.freshI = freshI_;
    a.freshS = freshS_;
    a.cosTheta = cosTheta_;
    a.sinTheta = sinTheta_;
    a.negCosHalf = negCosHalf_;
    a.sinHalf = sinHalf_;
    a.invLength = invLength_;
    a.mDelay = mDelay_.data();
    a.dDelay = dDelay_.data();
    a.delay = delay_;
    a.delayPos = &delayPos_;
    a.smoothHistory = smoothHistory_.data();
    a.smoothKeep = smoothKeep_;
    a.smoothLength = smoothLength_;
    a.smoothPos = smoothPos_;
    a.smRunR = smRunR_;
    a.smRunI = smRunI_;
    a.smRunS = smRunS_;
    a.smFreshR = smFreshR_;
    a.smFreshI = smFreshI_;
    a.smFreshS = smFreshS_;
    a.smCos = smCos_;
    a.smSin = smSin_;
    a.smNegCosHalf = smNegCosHalf_;
    a.smSinHalf = smSinHalf_;
    a.smInvLength = smInvLength_;
    RunGainLanes(a);
    // Each envelope's alignment of its lane.
    const float* gains = gains_.data();
    for (unsigned j = 0; j < count; ++j) {
      LimEnvelope& e = *env_[j];
      float* y = out[j] + start;
      if (e.maxSet && e.C > 0 && !e.align.cells.empty()) {
        // The lane through the alignment ring in runs up to its end.
        float* cells = e.align.cells.data();
        const unsigned size = unsigned(e.align.cells.size());
        unsigned p = e.align.pos;
        for (unsigned i = 0; i < len;) {
          const unsigned end = i + std::min(len - i, size - p);
          for (; i < end; ++i, ++p) {
            y[i] = cells[p];
            cells[p] = gains[kLanes * i + j];
          }
          if (p == size) p = 0;
        }
        e.align.pos = p;
      } else {
        for (unsigned i = 0; i < len; ++i) y[i] = gains[kLanes * i + j];
      }
    }
  }
}

// ---- ZAVLimiter ----

ZAVLimiter::ZAVLimiter(int simpleMode, bool reducedOversampling, bool fullBandTruePeak)
    : simple(simpleMode != 0), reduced(reducedOversampling), fullBand(fullBandTruePeak && !reducedOversampling) {
  // True peaks: 8 points per sample in three doublings, the first through a
  // Kaiser-windowed sinc (beta 5) over 256 samples, which follows the
  // band-limited signal within 0.04 dB up to 0.985 of the Nyquist frequency
  // (0.5 dB down at 0.99); shorter windows miss the top of the band, where
  // full-band material puts peaks between the samples (4 points in two
  // doublings, the first over 16 samples, with reduced oversampling).
  // The full-band window (beta 4 over 1152 samples) follows it within
  // 0.09 dB up to 0.9975 (4 dB down at 0.999), as a long reconstruction
  // does; after the shorter one such a reconstruction read limited
  // full-band noise up to 0.6 dB over the ceiling. The shorter window runs
  // beside it, so that the ceiling holds on reconstructions of either band.
  // Beside it the values of a loudness meter's 4x interpolator, whose
  // ripple reads up to 0.2 dB over the band-limited signal in mid-band:
  // the ceiling holds on such meters too.
  F = truePeakFactor(reduced);
  T = truePeakTaps(reduced, fullBand);
  beta = fullBand ? 4.0f : reduced ? 6.0f : 5.0f;
}

unsigned ZAVLimiter::truePeakTaps(bool reducedOversampling, bool fullBandTruePeak) {
  if (reducedOversampling) return 16u;
  return fullBandTruePeak ? 1152u : 256u;
}

ZAVLimiter::~ZAVLimiter() = default;

void ZAVLimiter::init(unsigned channels, unsigned block, float fs) {
  LevelTables::Prepare();
  // The meters' weights are made here, so that the audio thread never waits
  // on their first use.
  HannMeterPhases();
  HannHalfwayTaps();
  numChannels = channels;
  sampleRate = fs > 0.0f ? fs : 44100.0f;
  // Room for at least one whole hop of the psychoacoustic envelope.
  maxBlock = std::max(1u, block);
  if (!simple) maxBlock = std::max(maxBlock, LimEnvelopePsycho::hopFor(sampleRate));
  const float c = maxCharacterSet ? std::max(1.5f, maxCharacter) : 1.5f;
  const unsigned count = simple ? (channels ? 1u : 0u) : channels;
  envelopes.assign(count, LimEnvelope());
  for (auto& e : envelopes) {
    if (simple)
      e.reserve(maxBlock, false, sampleRate, 0.0007071068f, 0.006f);
    else
      e.reserve(maxBlock, true, sampleRate, 0.002f * c * std::sqrt(c), 0.006f);
    e.setSampleRate(8192, sampleRate);
    e.setLowLatency(lowLatency);
    if (maxCharacterSet && !simple) e.setMaxTimes(0.002f * maxCharacter * std::sqrt(maxCharacter), 0.006f);
    e.character = character;
    e.setTimes(0.002f * character * std::sqrt(character), 0.05f * std::sqrt(character / 0.6f) + 0.05f, 0.006f);
  }
  envelopes2.assign(simple ? 0u : count, LimEnvelope());
  for (auto& e : envelopes2) {
    e.reserve(maxBlock, true, sampleRate, 0.002f * c * std::sqrt(c), 0.006f);
    e.setSampleRate(8192, sampleRate);
    e.setLowLatency(lowLatency);
    if (maxCharacterSet) e.setMaxTimes(0.002f * maxCharacter * std::sqrt(maxCharacter), 0.006f);
    e.character = character;
    e.setTimes(0.002f * character * std::sqrt(character), 0.05f * std::sqrt(character / 0.6f) + 0.05f, 0.006f);
  }
  // Input delay line: a power of two above fs + the block.
  unsigned ring = 1;
  while (ring < unsigned(sampleRate) + maxBlock + 64) ring <<= 1;
  ringMask = ring - 1;
  delayRing.assign(channels, std::vector<float>(ring, 0.0f));
  overshoot.assign(channels ? channels : 1, std::vector<float>(maxBlock, 0.0f));
  levels.assign(channels ? channels : 1, std::vector<float>(maxBlock, -400.0f));
  N20 = RoundHalfAway(0.02 * sampleRate);
  if (!simple) {
    const unsigned all = channels ? channels : 1;
    stageMask = ringMask;
    levelHist.assign(all, std::vector<float>(ring, -400.0f));
    grHist.assign(all, std::vector<float>(ring, 0.0f));
    weightHist.assign(ring, 0.0f);
    boosted.assign(channels, std::vector<float>(ring, 0.0f));
    lineA.assign(channels, std::vector<float>(ring, 0.0f));
    lineB.assign(channels, std::vector<float>(ring, 0.0f));
    overshoot2.assign(all, std::vector<float>(maxBlock, 0.0f));
    gr2.assign(all, std::vector<float>(maxBlock, 0.0f));
    weightsDelayed.assign(maxBlock, 0.0f);
    eA.assign(channels, 0.0);
    eB.assign(channels, 0.0);
    grSmooth.Init(all, N20, 0.0f);
    smoothA.Init(channels, N20, 0.0);
    smoothB.Init(channels, N20, 0.0);
    holdDb.assign(all, 0.0f);
  }
  grTrace.assign(channels ? channels : 1, std::vector<float>(maxBlock, 0.0f));
  peaks.assign(channels, std::vector<float>(256, 0.0f));
  peakRows.clear();
  for (const auto& r : peaks) peakRows.push_back(r.data());
  chunkIn.assign(channels, nullptr);
  chunkOut.assign(channels, nullptr);
  lastGr.assign(channels ? channels : 1, 0.0f);
  if (!simple) {
    excitation.Init(channels, int(maxBlock), sampleRate);
    excitation.Setup(15, 0.05f, 0.02f);
    residual.assign(channels, std::vector<float>(maxBlock, 0.0f));
    levelRow.assign(maxBlock, 0.0f);
    N1 = RoundHalfAway(0.001 * sampleRate);
    W1 = std::max(1u, N1);
    N5 = RoundHalfAway(0.005 * sampleRate);
    W2 = std::max(1u, RoundHalfAway(0.002 * sampleRate));
    residualMax.Init(W1, 0.0f);
    residualHann.Init(N1, 0.0f);
    levelMax.Init(W2, 0.0f);
    levelHann.Init(N5, 0.0f);
  }
  if (!simple) {
    if (!psycho1) psycho1.reset(new LimEnvelopePsycho());
    if (!psycho2) psycho2.reset(new LimEnvelopePsycho());
    psycho1->init(channels, maxBlock, sampleRate);
    psycho2->init(channels, maxBlock, sampleRate);
    psycho1->character = psycho2->character = character;
    if (psychoMax > 0.0f) psycho1->upperIndex = psycho2->upperIndex = psychoMax;
    psychoIn.assign(channels, std::vector<float>(maxBlock, 0.0f));
    psychoInPtrs.clear();
    for (auto& r : psychoIn) psychoInPtrs.push_back(r.data());
    overshoot2Ptrs.clear();
    gr2Ptrs.clear();
    for (auto& r : overshoot2) overshoot2Ptrs.push_back(r.data());
    for (auto& r : gr2) gr2Ptrs.push_back(r.data());
  }
  overshootPtrs.clear();
  grPtrs.clear();
  for (auto& r : overshoot) overshootPtrs.push_back(r.data());
  for (auto& r : grTrace) grPtrs.push_back(r.data());
  detected.assign(channels, std::vector<float>(maxBlock, 0.0f));
  residualPtrs.assign(channels, nullptr);
  detectedPtrs.assign(channels, nullptr);
  for (unsigned c = 0; c < channels; ++c) {
    if (!simple) residualPtrs[c] = residual[c].data();
    detectedPtrs[c] = detected[c].data();
  }
  weights.assign(maxBlock, 0.0f);
  gainRow.assign(maxBlock, 0.0f);
  previousX.assign(channels, 0.0f);
  hfEnvelope.assign(channels, 0.0f);
  upsampler.Init(channels, F, T, beta, 256);
  windowBounds.assign(256 / 8, 0.0f);
  osBuffer.assign(channels, std::vector<float>(F == 8 ? 8 * kRowStride : F + 256 * F, 0.0f));
  if (fullBand) {
    shortUpsampler.Init(channels, F, truePeakTaps(false, false), 5.0f, 256);
    shortRows.assign(channels, std::vector<float>(8 * kRowStride, 0.0f));
    shortLine.assign(channels,
                     std::vector<float>(upsampler.Delay() - shortUpsampler.Delay() + kLineChunks * 256, 0.0f));
  }
  meterHist.assign(channels, std::vector<float>(11 + 256, 0.0f));
  meterLine.assign(channels, std::vector<float>(upsampler.Delay() - 6 + kLineChunks * 256, 0.0f));
  meterLate.assign(channels, 0.0f);
  hannLine.assign(simple ? channels : 0u, std::vector<float>(upsampler.Delay() - 6 + kLineChunks * 256, 0.0f));
  hannLate.assign(simple ? channels : 0u, 0.0f);
  halfwayHist.assign(simple ? channels : 0u, std::vector<float>(24 + 256, 0.0f));
  halfwayLine.assign(simple ? channels : 0u,
                     std::vector<float>(upsampler.Delay() - 12 + kLineChunks * 256, 0.0f));
  lineStart.assign(channels, 0u);
  halfwayLast.assign(simple ? channels : 0u, 0.0f);
  const unsigned q5 = unsigned(std::rint(0.005 * sampleRate));
  ramp.reserve(q5 + 1);
  // At least one frame of power mean, whatever the rate.
  pmRing.assign(size_t(channels) * unsigned(std::max(1.0, std::rint(0.05 * sampleRate))), 0.0f);
  initialised = true;
  reconfigure();
}

void ZAVLimiter::reconfigure() {
  if (!initialised) return;
  const bool transient = transientMode && !simple;
  eachEnvelope([transient](LimEnvelope& e) { e.setTransientMode(transient); });
  const bool psycho = psychoacoustic && !simple && psycho1;
  if (psycho1) psycho1->linked = psycho2->linked = fullyLinked;
  const unsigned lr = psycho ? psycho1->latency() : (envelopes.empty() ? 0u : envelopes[0].latency());
  const unsigned ltp = truePeak ? upsampler.Delay() : 0u;
  Lex = transient ? transientLatency(sampleRate) : 0u;
  Lr = lr;
  Lts = stageActive() ? lr + (7 * N20) / 8 : 0u;
  lookaheadDelay = lr + ltp + Lex + Lts;
  secondDelay = N20;
  secondStageOn = stageActive();
  const unsigned q5 = unsigned(std::rint(0.005 * sampleRate));
  Lc = q5 + lookaheadDelay;
  Lf = std::min(Lc / 4, q5);
  ramp.resize(Lf);
  for (unsigned i = 0; i < Lf; ++i) ramp[i] = float(0.5 - 0.5 * std::cos((i + 0.5) * kPi / Lf));
  const size_t m = pmRing.size();
  pmA = m ? 1.0 - std::pow(0.9, 1.0 / double(m)) : 0.0;
  pmK = m ? float(std::pow(2.0 / double(m), 0.25)) : 0.0f;
  reset();
}

void ZAVLimiter::reset() {
  for (auto& r : delayRing) std::fill(r.begin(), r.end(), 0.0f);
  ringPos = 0;
  for (auto& b : osBuffer) std::fill(b.begin(), b.end(), 0.0f);
  for (auto* rows : {&shortRows, &shortLine})
    for (auto& r : *rows) std::fill(r.begin(), r.end(), 0.0f);
  shortUpsampler.Reset();
  upsampler.Reset();
  for (auto* rows : {&meterHist, &meterLine, &hannLine, &halfwayHist, &halfwayLine})
    for (auto& r : *rows) std::fill(r.begin(), r.end(), 0.0f);
  for (auto* last : {&meterLate, &hannLate, &halfwayLast}) std::fill(last->begin(), last->end(), 0.0f);
  std::fill(lineStart.begin(), lineStart.end(), 0u);
  eachEnvelope([](LimEnvelope& e) { e.configure(); });
  if (psycho1) psycho1->reset();
  if (psycho2) psycho2->reset();
  std::fill(pmRing.begin(), pmRing.end(), 0.0f);
  for (auto* rows : {&levelHist}) for (auto& r : *rows) std::fill(r.begin(), r.end(), -400.0f);
  for (auto* rows : {&grHist, &boosted, &lineA, &lineB, &overshoot2, &gr2})
    for (auto& r : *rows) std::fill(r.begin(), r.end(), 0.0f);
  std::fill(weightHist.begin(), weightHist.end(), 0.0f);
  for (auto& h : grSmooth) h.Reset();
  for (auto& h : smoothA) h.Reset();
  for (auto& h : smoothB) h.Reset();
  std::fill(holdDb.begin(), holdDb.end(), 0.0f);
  stagePos = 0;
  pmPos = 0;
  xfState = 0;
  xfPos = 0;
  frozen = 0.0f;
  std::fill(lastGr.begin(), lastGr.end(), 0.0f);
  for (auto& t : grTrace) std::fill(t.begin(), t.end(), 0.0f);
  processedSinceReset = false;
  if (!simple && initialised) {
    excitation.Reset();
    residualMax.Init(W1, 0.0f);
    residualHann.Reset();
    levelMax.Init(W2, 0.0f);
    levelHann.Reset();
  }
  std::fill(previousX.begin(), previousX.end(), 0.0f);
  std::fill(hfEnvelope.begin(), hfEnvelope.end(), 0.0f);
  std::fill(weights.begin(), weights.end(), 0.0f);
  slowLevel = 0.0f;
  slowRatio = 1.0f;
}

unsigned ZAVLimiter::transientLatency(float fs) {
  const unsigned n1 = RoundHalfAway(0.001 * fs);
  const unsigned wx = std::max(8u, RoundHalfAway(0.05 * fs));
  return std::max(15u, wx) + n1 + std::max(1u, n1) / 2;
}

void ZAVLimiter::transientWeights(float** in, unsigned n) {
  const unsigned channels = numChannels;
  excitation.Process(in, n, residualPtrs.data(), nullptr, nullptr, nullptr);
  const float a5 = 1.0f - std::exp(-1.0f / (0.005f * sampleRate));
  const float a50 = 1.0f - std::exp(-1.0f / (0.05f * sampleRate));
  const unsigned zDelay = Lex - N5 - W2 / 2;
  // The residual and level sums first (the residual's into the first
  // channel's row, the high-frequency sum into the weights), then their
  // maxima and windows over the block, then the weights.
  float* dRow = residual[0].data();
  float* zRow = levelRow.data();
  for (unsigned i = 0; i < n; ++i) {
    float d = 0.0f;
    for (unsigned c = 0; c < channels; ++c) d += std::fabs(residual[c][i]);
    float X = 1e-9f;
    float z = 0.0f;
    for (unsigned c = 0; c < channels; ++c) {
      const float* ring = delayRing[c].data();
      const float x = ring[(ringPos + i - Lex) & ringMask];
      const float hf = std::fabs(1.2f * x - previousX[c]);
      previousX[c] = x;
      float& e = hfEnvelope[c];
      e += (hf - e) * a5;
      if (e < 1e-12f) e = 0.0f;
      X += e;
      z += std::fabs(ring[(ringPos + i - zDelay) & ringMask]);
    }
    dRow[i] = d;
    zRow[i] = z;
    weights[i] = X;
  }
  residualMax.ProcessBlock(dRow, dRow, n);
  residualHann.ProcessBlock(dRow, dRow, n);
  levelMax.ProcessBlock(zRow, zRow, n);
  levelHann.ProcessBlock(zRow, zRow, n);
  for (unsigned i = 0; i < n; ++i) {
    const float u1 = dRow[i], u2 = zRow[i], X = weights[i];
    slowLevel += (u2 - slowLevel) * a50;
    if (slowLevel < 1e-20f) slowLevel = 0.0f;
    const float rho = u2 / (slowLevel + 1e-9f);
    const float jump = rho <= 1.5f ? 0.0f : (rho >= 3.0f ? 1.0f : (rho - 1.5f) / 1.5f);
    const float g = Clamp((u1 + 1e-9f) / X, 0.0f, 4.0f);
    slowRatio += (g - slowRatio) * a50;
    const float g2 = g / (slowRatio + 0.1f);
    const float surprise = g2 <= 1.0f ? 0.0f : (g2 >= 2.0f ? 1.0f : g2 - 1.0f);
    weights[i] = 0.5f * (std::sqrt(jump) + std::sqrt(surprise));
  }
}

void ZAVLimiter::setCeiling(float db) {
  ceilingDb = db;
  ceilingGain = db <= -400.0f ? 0.0f : float(std::pow(10.0, double(db) / 20.0));
}

void ZAVLimiter::setCharacter(float x) {
  x = std::max(0.0f, x);
  character = x;
  if (processedSinceReset && xfState != 0) {
    const double s =
        pmA > 0.0 ? std::max(0.0, RingPowerSum(pmRing.data(), unsigned(pmRing.size()), pmPos, pmA)) : 0.0;
    frozen = pmK * float(std::pow(s, 0.25));
    xfState = 2;
    xfPos = 0;
  }
  if (psycho1) psycho1->character = psycho2->character = x;
  eachEnvelope([x](LimEnvelope& e) {
    e.character = x;
    e.setTimes(0.002f * x * std::sqrt(x), 0.05f * std::sqrt(x / 0.6f) + 0.05f, 0.006f);
  });
  if (!(maxCharacterSet && x <= maxCharacter)) reconfigure();
}

void ZAVLimiter::setPsychoMaxCharacter(float c) {
  psychoMax = 7.0f * std::pow(c / 1.5f, 0.58823526f);
  if (psycho1) psycho1->upperIndex = psycho2->upperIndex = psychoMax;
}

unsigned ZAVLimiter::psychoHop() const { return psycho1 && !simple ? psycho1->hop() : 0u; }

// Whole hops through the envelope; a remainder (blocks that are not whole
// hops) keeps the last gain reduction.
void ZAVLimiter::runPsycho(LimEnvelopePsycho& e, float** in, float** ov, float** gr, unsigned n) {
  e.process(in, ov, gr, n, nullptr, nullptr);
  const unsigned whole = e.hop() ? n / e.hop() * e.hop() : 0u;
  const unsigned rows = e.linked ? 1u : numChannels;
  for (unsigned c = 0; c < rows; ++c)
    for (unsigned j = whole; j < n; ++j) gr[c][j] = j > 0 ? gr[c][j - 1] : lastGr[c < lastGr.size() ? c : 0];
}

void ZAVLimiter::setLowLatency(bool on) {
  lowLatency = on;
  eachEnvelope([on](LimEnvelope& e) {
    e.setLowLatency(on);
    e.configure();
  });
  reconfigure();
}

void ZAVLimiter::setMaxCharacter(float c) {
  if (simple) return;
  maxCharacter = c;
  maxCharacterSet = true;
  eachEnvelope([this, c](LimEnvelope& e) {
    if (c > 1.5f) e.reserve(maxBlock, true, sampleRate, 0.002f * c * std::sqrt(c), 0.006f);
    e.setMaxTimes(0.002f * c * std::sqrt(c), 0.006f);
  });
  reconfigure();
}

void ZAVLimiter::setTruePeak(bool on) {
  if (on == truePeak) return;
  truePeak = on;
  reconfigure();
}

void ZAVLimiter::setTransientMode(bool on) {
  if (on == transientMode) return;
  transientMode = on;
  reconfigure();
}

void ZAVLimiter::setPsychoacoustic(bool on) {
  if (on == psychoacoustic) return;
  psychoacoustic = on;
  reconfigure();
}

void ZAVLimiter::setTransientShaping(bool on) {
  if (on == transientShaping) return;
  transientShaping = on;
  reconfigure();
}

void ZAVLimiter::setStereoLinking(bool on) {
  fullyLinked = !on;
  // The psychoacoustic envelopes compute one curve or one per channel as
  // the output stage applies them.
  if (psycho1) psycho1->linked = psycho2->linked = fullyLinked;
  reset();
}

unsigned ZAVLimiter::latencyFor(bool tp, bool simpleMode, bool transient, bool psychoacoustic,
                                bool transientShaping, bool reducedOversampling, float fs, float maxChar,
                                bool low, bool fullBandTruePeak) {
  const float c = simpleMode ? 0.5f : maxChar;
  const float h = 0.002f * c * std::sqrt(c);
  const unsigned lr = psychoacoustic && !simpleMode ? LimEnvelopePsycho::latencyFor(fs)
                                                    : LimEnvelope::latencyFor(low, fs, h, 0.006f);
  unsigned l = lr;
  if (tp)
    l += DSP::TruePeakInterpolator::DelayFor(truePeakFactor(reducedOversampling),
                                             truePeakTaps(reducedOversampling, fullBandTruePeak));
  if (transient && !simpleMode) l += transientLatency(fs);
  if (transientShaping && !simpleMode) {
    const unsigned n20 = RoundHalfAway(0.02 * fs);
    l += lr + (7 * n20) / 8 + n20;
  }
  return l;
}

float CubicPeak(const float* v, unsigned q) {
  const float left = v[q - 1], right = v[q + 1];
  if (!(left < v[q] && right <= v[q])) return v[q];
  const float* y = left > right ? v + q - 2 : v + q - 1;
  const float y0 = y[0], y1 = y[1], y2 = y[2], y3 = y[3];
  const float a = 3.0f * (y1 - y2) + y3 - y0;
  if (std::fabs(a) < 1e-30f) return std::max(y1, y2);
  const float b = 2.0f * y0 - 5.0f * y1 + 4.0f * y2 - y3;
  const float c = y2 - y0;
  const float root = std::sqrt(std::max(0.0f, b * b - 3.0f * a * c));
  const float t1 = (root - b) / (3.0f * a), t2 = (-root - b) / (3.0f * a);
  const float t = std::fabs(t1 - 0.5f) <= std::fabs(t2 - 0.5f) ? t1 : t2;
  return y1 + 0.5f * t * (c + t * (b + a * t));
}

namespace {

// CubicPeak's operations lane by lane, every branch computed and selected:
// the refined value of each lane's maximum v0 from its neighbours m2, m1
// (before) and p1, p2 (after). V is a float vector, I the int vector of as
// many lanes.
template <class V, class I>
TAVRO_SIMD_INLINE void CubicLanes(const V& m2, const V& m1, const V& v0, const V& p1, const V& p2, V& out) {
  const I peaked = (m1 < v0) & (p1 <= v0);
  const I leftOfPeak = m1 > p1;
  const V y0 = leftOfPeak ? m2 : m1, y1 = leftOfPeak ? m1 : v0, y2 = leftOfPeak ? v0 : p1,
          y3 = leftOfPeak ? p1 : p2;
  const V a = 3.0f * (y1 - y2) + y3 - y0;
  const V absA = (V)((I)a & 0x7FFFFFFF);
  const I flat = absA < 1e-30f;
  const V b = 2.0f * y0 - 5.0f * y1 + 4.0f * y2 - y3;
  const V c = y2 - y0;
  const V disc = b * b - 3.0f * a * c;
  const V zero = {};
  V root;
  const V clipped = zero < disc ? disc : zero;
  for (unsigned l = 0; l < sizeof(V) / sizeof(float); ++l) root[l] = std::sqrt(clipped[l]);
  const V t1 = (root - b) / (3.0f * a), t2 = (-root - b) / (3.0f * a);
  const V d1 = (V)((I)(t1 - 0.5f) & 0x7FFFFFFF), d2 = (V)((I)(t2 - 0.5f) & 0x7FFFFFFF);
  const V t = d1 <= d2 ? t1 : t2;
  const V curve = y1 + 0.5f * t * (c + t * (b + a * t));
  const V flatPeak = y1 < y2 ? y2 : y1;
  out = peaked ? (flat ? flatPeak : curve) : v0;
}

// The magnitudes of the vector at p, as it lies in memory.
template <class V, class I>
TAVRO_SIMD_INLINE void LoadMagnitudes(const float* p, V& out) {
  I bits;
  std::memcpy(&bits, p, sizeof bits);
  out = (V)(bits & 0x7FFFFFFF);
}

// Vectors of any width from and to memory as it lies.
template <class V>
TAVRO_SIMD_INLINE void LoadLanes(const float* p, V& v) {
  std::memcpy(&v, p, sizeof v);
}
template <class V>
TAVRO_SIMD_INLINE void StoreLanes(float* p, const V& v) {
  std::memcpy(p, &v, sizeof v);
}

typedef float Float16 __attribute__((vector_size(64)));
typedef int Int16 __attribute__((vector_size(64)));

// The selection of TruePeaks8 for windows from .. to - 1, a whole number of
// vectors of V: each window's first strictly larger magnitude into peaks,
// its neighbours two and one before and one and two after into
// around[0 .. 3] at the window's index less `base`.
template <class V, class I>
TAVRO_SIMD_INLINE void SelectPeakVectors(const float* rows, size_t S, unsigned from, unsigned to, unsigned base,
                                         float* peaks, float (*around)[256]) {
  constexpr unsigned W = sizeof(V) / sizeof(float);
  for (unsigned j = from; j < to; j += W) {
    // Magnitudes at window positions -2 .. 9 (the window is 0 .. 7):
    // phases 2 .. 7 of columns j .., then 0 .. 5 of the next columns.
    V m[12];
    for (int i = 0; i < 6; ++i) LoadMagnitudes<V, I>(rows + size_t(i + 2) * S + j, m[i]);
    for (int i = 0; i < 6; ++i) LoadMagnitudes<V, I>(rows + size_t(i) * S + j + 1, m[i + 6]);
    // The first strictly larger value, with its neighbours.
    V best = m[2], m2 = m[0], m1 = m[1], p1 = m[3], p2 = m[4];
#pragma GCC unroll 7
    for (int i = 1; i < 8; ++i) {
      const I larger = m[i + 2] > best;
      best = larger ? m[i + 2] : best;
      m2 = larger ? m[i] : m2;
      m1 = larger ? m[i + 1] : m1;
      p1 = larger ? m[i + 3] : p1;
      p2 = larger ? m[i + 4] : p2;
    }
    StoreLanes(peaks + j, best);
    const unsigned at = j - base;
    StoreLanes(around[0] + at, m2);
    StoreLanes(around[1] + at, m1);
    StoreLanes(around[2] + at, p1);
    StoreLanes(around[3] + at, p2);
  }
}

#if TAVRO_SIMD_HAS_WIDE
// Sixteen windows a vector where the processor has 512-bit vectors, each
// lane the same operations as in vectors of eight; returns the end of the
// windows it selected.
__attribute__((target("arch=x86-64-v4"), noinline)) unsigned SelectPeaksWide(const float* rows, size_t S,
                                                                            unsigned from, unsigned to,
                                                                            float* peaks, float (*around)[256]) {
  const unsigned end = from + (to - from) / 16 * 16;
  SelectPeakVectors<Float16, Int16>(rows, S, from, end, from, peaks, around);
  return end;
}
#endif

// TruePeaks8 for windows from .. to - 1, a whole number of vectors of V: the
// maxima with their neighbours first, then the refinements, in passes over
// up to 256 windows; each pass's steps are independent from one vector of
// windows to the next, so that the long waits of the refinement's square
// root and divisions overlap. The selection runs in vectors of sixteen
// where the processor has them; the refinement in vectors of eight.
template <class V, class I>
TAVRO_SIMD_INLINE void TruePeakVectors(const float* rows, size_t S, unsigned from, unsigned to, bool cubic,
                                       float* peaks) {
  constexpr unsigned W = sizeof(V) / sizeof(float), kPass = 256;
  alignas(64) float around[4][kPass];
  for (unsigned pass = from; pass < to; pass += kPass) {
    const unsigned end = std::min(to, pass + kPass);
    unsigned j = pass;
#if TAVRO_SIMD_HAS_WIDE
    if (Simd::WideVectorsInUse()) j = SelectPeaksWide(rows, S, pass, end, peaks, around);
#endif
    SelectPeakVectors<V, I>(rows, S, j, end, pass, peaks, around);
    if (!cubic) continue;
    for (j = pass; j < end; j += W) {
      const unsigned at = j - pass;
      V best, m2, m1, p1, p2, refined;
      LoadLanes(peaks + j, best);
      LoadLanes(around[0] + at, m2);
      LoadLanes(around[1] + at, m1);
      LoadLanes(around[2] + at, p1);
      LoadLanes(around[3] + at, p2);
      CubicLanes<V, I>(m2, m1, best, p1, p2, refined);
      StoreLanes(peaks + j, best < refined ? refined : best);
    }
  }
}

}  // namespace

TAVRO_SIMD_KERNEL
void RaiseToCubicPeaks(const float* os, unsigned F, const unsigned char* at, unsigned k, float* peaks) {
  typedef Simd::Float8 V;
  unsigned j = 0;
  for (; j + 8 <= k; j += 8) {
    V m2, m1, v0, p1, p2;
    for (int l = 0; l < 8; ++l) {
      const float* v = os + F * (j + l) + F / 2 + at[j + l];
      m2[l] = v[-2];
      m1[l] = v[-1];
      v0[l] = v[0];
      p1[l] = v[1];
      p2[l] = v[2];
    }
    V cubic;
    CubicLanes<V, Simd::Int8>(m2, m1, v0, p1, p2, cubic);
    V p = Simd::Load(peaks + j);
    p = p < cubic ? cubic : p;
    Simd::Store(peaks + j, p);
  }
  for (; j < k; ++j) peaks[j] = std::max(peaks[j], CubicPeak(os, F * j + F / 2 + at[j]));
}

TAVRO_SIMD_KERNEL
void TruePeaks8(const float* rows, unsigned stride, unsigned k, bool cubic, float* peaks) {
  const size_t S = stride;
  // The refinement in vectors of eight: in vectors of sixteen the mastering
  // bench spent twice as long here.
  TruePeakVectors<Simd::Float8, Simd::Int8>(rows, S, 0, k / 8 * 8, cubic, peaks);
  for (unsigned j = k / 8 * 8; j < k; ++j) {
    float v[16];
    for (int i = 0; i < 16; ++i) v[i] = std::fabs(rows[size_t(i & 7) * S + j + unsigned(i >> 3)]);
    unsigned q = 4;
    for (unsigned i = 5; i < 12; ++i)
      if (v[i] > v[q]) q = i;
    peaks[j] = cubic ? std::max(v[q], CubicPeak(v, q)) : v[q];
  }
}

namespace {

// The broadcast interpolator's first two phases, the weight of x[j - i] at
// index i.
const MeterPhases kBroadcastPhases = {
    {{0.0017089843750f, 0.0109863281250f, -0.0196533203125f, 0.0332031250000f, -0.0594482421875f, 0.1373291015625f,
      0.9721679687500f, -0.1022949218750f, 0.0476074218750f, -0.0266113281250f, 0.0148925781250f, -0.0083007812500f},
     {-0.0291748046875f, 0.0292968750000f, -0.0517578125000f, 0.0891113281250f, -0.1665039062500f, 0.4650878906250f,
      0.7797851562500f, -0.2003173828125f, 0.1015625000000f, -0.0582275390625f, 0.0330810546875f,
      -0.0189208984375f}}};

MeterPhases MakeHannPhases() {
  // Tap t of 49 lies (t - 24) / 4 samples from the point, weighted by the
  // sinc and the Hann window over the 48 intervals; phase p takes the taps
  // p, p + 4, ..., p + 44 (the sinc's zeros drop out of phase 0).
  const double pi = 3.14159265358979323846;
  MeterPhases m{};
  for (unsigned p = 0; p < 2; ++p)
    for (unsigned i = 0; i < 12; ++i) {
      const unsigned t = p + 1 + 4 * i;
      const double d = (double(t) - 24.0) * pi / 4.0;
      const double window = 0.5 * (1.0 - std::cos(2.0 * pi * double(t) / 48.0));
      m.w[p][i] = float(std::sin(d) / d * window);
    }
  return m;
}

// The meter's early and late peaks of inputs x[0 .. W - 1], W the lanes of V.
template <class V, class I>
TAVRO_SIMD_INLINE void MeterLanes(const float* x, float* early, float* late, const MeterPhases& m) {
  V y0 = {}, y1 = {}, y2 = {}, y3 = {};
  for (int i = 0; i < 12; ++i) {
    V v;
    LoadLanes(x - i, v);
    y0 += m.w[0][i] * v;
    y1 += m.w[1][i] * v;
    y2 += m.w[1][11 - i] * v;
    y3 += m.w[0][11 - i] * v;
  }
  const V a0 = (V)((I)y0 & 0x7FFFFFFF), a1 = (V)((I)y1 & 0x7FFFFFFF);
  const V a2 = (V)((I)y2 & 0x7FFFFFFF), a3 = (V)((I)y3 & 0x7FFFFFFF);
  StoreLanes(early, a0 < a1 ? a1 : a0);
  StoreLanes(late, a2 < a3 ? a3 : a2);
}

TAVRO_SIMD_INLINE void MeterEight(const float* x, float* early, float* late, const MeterPhases& m) {
  MeterLanes<Simd::Float8, Simd::Int8>(x, early, late, m);
}

}  // namespace

const MeterPhases& BroadcastMeterPhases() { return kBroadcastPhases; }

const MeterPhases& HannMeterPhases() {
  static const MeterPhases kHann = MakeHannPhases();
  return kHann;
}

const float (&HannHalfwayTaps())[24] {
  static const struct Taps {
    float w[24];
    Taps() : w() {
      // Tap t of 49 lies (t - 24) / 2 samples from the point; the odd ones
      // make the half-way phase.
      const double pi = 3.14159265358979323846;
      for (unsigned i = 0; i < 24; ++i) {
        const unsigned t = 1 + 2 * i;
        const double d = (double(t) - 24.0) * pi / 2.0;
        w[i] = float(std::sin(d) / d * 0.5 * (1.0 - std::cos(2.0 * pi * double(t) / 48.0)));
      }
    }
  } kTaps;
  return kTaps.w;
}

namespace {

// The half-way magnitudes of inputs x[0 .. W - 1], W the lanes of V.
template <class V, class I>
TAVRO_SIMD_INLINE void HalfwayLanes(const float* x, const float (&w)[24], float* out) {
  V y = {};
  for (int i = 0; i < 24; ++i) {
    V v;
    LoadLanes(x - i, v);
    y += w[i] * v;
  }
  StoreLanes(out, (V)((I)y & 0x7FFFFFFF));
}

TAVRO_SIMD_INLINE void HalfwayEight(const float* x, const float (&w)[24], float* out) {
  HalfwayLanes<Simd::Float8, Simd::Int8>(x, w, out);
}

#if TAVRO_SIMD_HAS_WIDE
// Sixteen inputs a vector where the processor has 512-bit vectors, each
// lane the same sums as in vectors of eight; returns how many inputs.
__attribute__((target("arch=x86-64-v4"), noinline)) unsigned MeterWide(const float* x, unsigned k, float* early,
                                                                      float* late, const MeterPhases& m) {
  unsigned j = 0;
  for (; j + 16 <= k; j += 16) MeterLanes<Float16, Int16>(x + j, early + j, late + j, m);
  return j;
}
__attribute__((target("arch=x86-64-v4"), noinline)) unsigned HalfwayWide(const float* x, unsigned k,
                                                                        const float (&w)[24], float* out) {
  unsigned j = 0;
  for (; j + 16 <= k; j += 16) HalfwayLanes<Float16, Int16>(x + j, w, out + j);
  return j;
}
#endif

}  // namespace

TAVRO_SIMD_KERNEL
void RaiseToHalfwayPeaks(const float* x, unsigned k, float& carry, float* line, unsigned lag, float* peaks) {
  if (k == 0) return;
  const float(&w)[24] = HannHalfwayTaps();
  float* fresh = line + lag;
  unsigned j = 0;
#if TAVRO_SIMD_HAS_WIDE
  if (Simd::WideVectorsInUse()) j = HalfwayWide(x, k, w, fresh);
#endif
  for (; j + 8 <= k; j += 8) HalfwayEight(x + j, w, fresh + j);
  if (j < k) {
    // The last inputs padded to eight, through the same operations.
    float in[23 + 8] = {}, out[8];
    std::copy(x + j - 23, x + k, in);
    HalfwayEight(in + 23, w, out);
    std::copy(out, out + (k - j), fresh + j);
  }
  // The magnitudes after and before each sample, from the last down, so
  // that each value before is still the magnitude itself.
  const float last = fresh[k - 1];
  typedef Simd::Float8 V;
  j = k;
  for (; j >= 9; j -= 8) {
    const V after = Simd::Load(fresh + j - 8), before = Simd::Load(fresh + j - 9);
    Simd::Store(fresh + j - 8, before < after ? after : before);
  }
  for (; j > 1; --j) fresh[j - 1] = std::max(fresh[j - 2], fresh[j - 1]);
  fresh[0] = std::max(carry, fresh[0]);
  carry = last;
  for (j = 0; j < k; ++j) peaks[j] = std::max(peaks[j], line[j]);
}

TAVRO_SIMD_KERNEL
void MeterPhasePeaks(const float* x, unsigned k, float* early, float* late, const MeterPhases& phases) {
  unsigned j = 0;
#if TAVRO_SIMD_HAS_WIDE
  if (Simd::WideVectorsInUse()) j = MeterWide(x, k, early, late, phases);
#endif
  for (; j + 8 <= k; j += 8) MeterEight(x + j, early + j, late + j, phases);
  if (j < k) {
    // The last inputs padded to eight, through the same operations.
    float in[11 + 8] = {}, e[8], l[8];
    std::copy(x + j - 11, x + k, in);
    MeterEight(in + 11, e, l, phases);
    std::copy(e, e + (k - j), early + j);
    std::copy(l, l + (k - j), late + j);
  }
}

TAVRO_SIMD_KERNEL
void RaiseToMeterPeaks(const float* x, unsigned k, float& carry, float* line, unsigned lag, float* peaks,
                       const MeterPhases& phases) {
  typedef Simd::Float8 V;
  // Early values of input j and late ones of input j - 1, one row behind.
  alignas(32) float early[256], late[257];
  late[0] = carry;
  for (unsigned start = 0; start < k; start += 256) {
    const unsigned n = std::min(256u, k - start);
    MeterPhasePeaks(x + start, n, early, late + 1, phases);
    float* fresh = line + lag + start;
    unsigned j = 0;
    for (; j + 8 <= n; j += 8) {
      const V e = Simd::Load(early + j), l = Simd::Load(late + j);
      Simd::Store(fresh + j, e < l ? l : e);
    }
    for (; j < n; ++j) fresh[j] = std::max(early[j], late[j]);
    late[0] = late[n];
  }
  carry = late[0];
  unsigned j = 0;
  for (; j + 8 <= k; j += 8) {
    const V p = Simd::Load(peaks + j), d = Simd::Load(line + j);
    Simd::Store(peaks + j, p < d ? d : p);
  }
  for (; j < k; ++j) peaks[j] = std::max(peaks[j], line[j]);
}

void ZAVLimiter::raiseToMeterPeaks(unsigned c, const float* x, unsigned k, float* p) {
  float* hist = meterHist[c].data();
  std::copy(x, x + k, hist + 11);
  // Input j's early values and the late ones of input j - 1 surround
  // sample j - 6; the interpolator's window j is centred on sample
  // j - Delay().
  const unsigned at = lineStart[c];
  RaiseToMeterPeaks(hist + 11, k, meterLate[c], meterLine[c].data() + at, upsampler.Delay() - 6, p);
  if (simple) {
    RaiseToMeterPeaks(hist + 11, k, hannLate[c], hannLine[c].data() + at, upsampler.Delay() - 6, p,
                      HannMeterPhases());
    float* half = halfwayHist[c].data();
    std::copy(x, x + k, half + 24);
    RaiseToHalfwayPeaks(half + 24, k, halfwayLast[c], halfwayLine[c].data() + at, upsampler.Delay() - 12, p);
    std::copy(half + k, half + k + 24, half);
  }
  std::copy(hist + k, hist + k + 11, hist);
}

void ZAVLimiter::advanceLines(unsigned c, unsigned k) {
  unsigned& at = lineStart[c];
  at += k;
  if (at + 256 <= kLineChunks * 256) return;
  // Each line's pending values to its front.
  const unsigned meterLag = upsampler.Delay() - 6;
  std::vector<float>* lines[4] = {&meterLine[c], simple ? &hannLine[c] : nullptr,
                                  simple ? &halfwayLine[c] : nullptr, fullBand ? &shortLine[c] : nullptr};
  const unsigned lags[4] = {meterLag, meterLag, upsampler.Delay() - 12,
                            fullBand ? upsampler.Delay() - shortUpsampler.Delay() : 0u};
  for (int i = 0; i < 4; ++i)
    if (lines[i]) std::memmove(lines[i]->data(), lines[i]->data() + at, lags[i] * sizeof(float));
  at = 0;
}

float ZAVLimiter::truePeakOf(const float* os, unsigned j) const {
  const unsigned start = F * j + F / 2;
  unsigned q = start;
  float best = os[start];
  for (unsigned i = start + 1; i < start + F; ++i)
    if (os[i] > best) {
      best = os[i];
      q = i;
    }
  if (cubicInterpolation) best = std::max(best, CubicPeak(os, q));
  return best;
}

float ZAVLimiter::boundLimit() const {
  if (!boundsUnderCeiling || stageActive()) return 0.0f;
  if (!(fullyLinked || simple) && !(link <= 1.0f)) return 0.0f;
  // Under the limit a level reads under the ceiling in dB too: the
  // overshoot is +0 whatever the exact peak.
  const float limit = ceilingGain * 0.99f;
  return limit > 0.0f && LevelTables::ToDb(limit) < ceilingDb ? limit : 0.0f;
}

void ZAVLimiter::peaksOver(const float* rows, unsigned k, const float* bounds, float limit, float* peaks) {
  // Runs of groups of eight windows over the limit, interpolated (the
  // interpolator wrote their columns); the others take their bound.
  unsigned runStart = 0, runEnd = 0;
  const auto interpolate = [&]() {
    if (runEnd > runStart)
      TruePeaks8(rows + runStart, kRowStride, runEnd - runStart, cubicInterpolation, peaks + runStart);
  };
  for (unsigned g = 0; 8 * g < k; ++g) {
    const unsigned first = 8 * g, end = std::min(k, first + 8);
    if (bounds[g] < limit) {
      std::fill(peaks + first, peaks + end, bounds[g]);
      bounded += end - first;
      continue;
    }
    if (runEnd > runStart && first == runEnd) {
      runEnd = end;
      continue;
    }
    interpolate();
    runStart = first;
    runEnd = end;
  }
  interpolate();
}

void ZAVLimiter::detect(float** in, unsigned n) {
  const unsigned channels = numChannels;
  const float ceilDb = ceilingDb;
  const float limit = truePeak && F == 8 ? boundLimit() : 0.0f;
  float* bounds = windowBounds.data();
  for (unsigned start = 0; start < n; start += 256) {
    const unsigned k = std::min(256u, n - start);
    for (unsigned c = 0; c < channels; ++c) {
      float* p = peaks[c].data();
      if (truePeak) {
        float* os = osBuffer[c].data();
        if (F == 8) {
          // By phase, column 0 the last input of the chunk before; every
          // window's peak by the vector kernel, as truePeakOf finds it in
          // the magnitudes.
          if (limit > 0.0f) {
            upsampler.ProcessRowsOver(c, in[c] + start, k, limit, os + 1, kRowStride, bounds);
            peaksOver(os, k, bounds, limit, p);
          } else {
            upsampler.ProcessRows(c, in[c] + start, k, os + 1, kRowStride);
            TruePeaks8(os, kRowStride, k, cubicInterpolation, p);
          }
          for (unsigned q = 0; q < 8; ++q) os[q * kRowStride] = os[q * kRowStride + k];
          if (fullBand) {
            // The shorter window's peaks too, delayed to the long one's:
            // a reconstruction that closes below the band's last percent
            // reads the limited signal otherwise, up to 0.3 dB higher.
            float* rows = shortRows[c].data();
            float* line = shortLine[c].data() + lineStart[c];
            const unsigned lag = upsampler.Delay() - shortUpsampler.Delay();
            if (limit > 0.0f) {
              shortUpsampler.ProcessRowsOver(c, in[c] + start, k, limit, rows + 1, kRowStride, bounds);
              peaksOver(rows, k, bounds, limit, line + lag);
            } else {
              shortUpsampler.ProcessRows(c, in[c] + start, k, rows + 1, kRowStride);
              TruePeaks8(rows, kRowStride, k, cubicInterpolation, line + lag);
            }
            for (unsigned q = 0; q < 8; ++q) rows[q * kRowStride] = rows[q * kRowStride + k];
            for (unsigned j = 0; j < k; ++j) p[j] = std::max(p[j], line[j]);
          }
        } else {
          upsampler.Process(c, in[c] + start, k, os + F);
          for (unsigned i = F; i < F + k * F; ++i) os[i] = std::fabs(os[i]);
          for (unsigned j = 0; j < k; ++j) p[j] = truePeakOf(os, j);
          std::copy(os + k * F, os + k * F + F, os);
        }
        raiseToMeterPeaks(c, in[c] + start, k, p);
        advanceLines(c, k);
      } else {
        for (unsigned j = 0; j < k; ++j) p[j] = std::fabs(in[c][start + j]);
      }
    }
    // The linked peaks, in dB by rows, then over the ceiling.
    const float* const* rows = peakRows.data();
    if (fullyLinked || simple) {
      float* ov = overshoot[0].data() + start;
      float* level = levels[0].data() + start;
      LargestOfRows(rows, channels, k, level);
      LevelTables::ToDbRow(level, level, k);
      OvershootRow(level, k, ceilDb, ov);
    } else {
      for (unsigned c = 0; c < channels; ++c) {
        float* ov = overshoot[c].data() + start;
        float* level = levels[c].data() + start;
        LinkedRow(rows, channels, c, link, k, level);
        LevelTables::ToDbRow(level, level, k);
        OvershootRow(level, k, ceilDb, ov);
      }
    }
  }
}

void ZAVLimiter::process(float** in, unsigned n, float** out) {
  if (!initialised || numChannels == 0) return;
  if (n > maxBlock) {
    // Longer blocks run in chunks of the maximum block, in whole hops of the
    // psychoacoustic envelope when it runs.
    const unsigned hop = psychoacoustic && !simple ? psychoHop() : 0u;
    const unsigned chunk = hop ? std::max(hop, maxBlock / hop * hop) : maxBlock;
    for (unsigned start = 0; start < n; start += chunk) {
      for (unsigned c = 0; c < numChannels; ++c) {
        chunkIn[c] = in[c] + start;
        chunkOut[c] = out[c] + start;
      }
      processBlock(chunkIn.data(), std::min(chunk, n - start), chunkOut.data());
    }
    return;
  }
  processBlock(in, n, out);
}

void ZAVLimiter::processBlock(float** in, unsigned n, float** out) {
  const unsigned channels = numChannels;
  const bool linked = fullyLinked || simple;
  const unsigned curves = linked ? 1u : channels;

  // 1. Input into the delay line, in at most two contiguous runs.
  const unsigned firstRun = std::min(n, ringMask + 1 - ringPos);
  for (unsigned c = 0; c < channels; ++c) {
    float* ring = delayRing[c].data();
    std::memmove(ring + ringPos, in[c], firstRun * sizeof(float));
    std::memmove(ring, in[c] + firstRun, (n - firstRun) * sizeof(float));
  }
  // 2. Transient weights; 3. detection of the input delayed by Lex;
  // 4. gain curves.
  const bool transient = transientMode && !simple;
  float** detectIn = in;
  if (transient) {
    transientWeights(in, n);
    for (unsigned c = 0; c < channels; ++c) {
      const float* ring = delayRing[c].data();
      for (unsigned i = 0; i < n; ++i) detected[c][i] = ring[(ringPos + i - Lex) & ringMask];
    }
    detectIn = detectedPtrs.data();
  }
  detect(detectIn, n);
  if (psychoacoustic && !simple && psycho1) {
    // The input aligned with the candidates' gains.
    const unsigned align = (truePeak ? upsampler.Delay() : 0u) + Lex + psycho1->candidateLatency();
    for (unsigned c = 0; c < channels; ++c) {
      const float* ring = delayRing[c].data();
      for (unsigned j = 0; j < n; ++j) psychoIn[c][j] = ring[(ringPos + j - align) & ringMask];
    }
    runPsycho(*psycho1, psychoInPtrs.data(), overshootPtrs.data(), grPtrs.data(), n);
  } else {
    for (unsigned c = 0; c < curves; ++c)
      envelopes[c].process(overshoot[c].data(), grTrace[c].data(), n, transient ? weights.data() : nullptr);
  }

  // 5. Crossfade of character changes.
  if (xfState == 0) xfState = 1;
  const unsigned startState = xfState;
  unsigned i = 0;
  while (i < n) {
    if (xfState == 1) {
      PushPowers(grTrace.data(), curves, i, n, pmRing.data(), unsigned(pmRing.size()), pmPos);
      break;
    }
    if (xfState == 2) {
      if (xfPos >= Lf) {
        xfState = 3;
        continue;
      }
      for (unsigned c = 0; c < curves; ++c) grTrace[c][i] = lastGr[c] + (frozen - lastGr[c]) * ramp[xfPos];
    } else if (xfState == 3) {
      if (xfPos >= Lc - Lf) {
        xfState = 4;
        continue;
      }
      for (unsigned c = 0; c < curves; ++c) grTrace[c][i] = frozen;
    } else {  // 4
      if (xfPos >= Lc) {
        xfState = 1;
        continue;
      }
      for (unsigned c = 0; c < curves; ++c) grTrace[c][i] += (frozen - grTrace[c][i]) * ramp[Lc - xfPos - 1];
    }
    ++xfPos;
    ++i;
  }
  if (n > 0)
    for (unsigned c = 0; c < curves; ++c) lastGr[c] = grTrace[c][n - 1];

  // 6-8. The transient stage's mix or the delayed input times the gain,
  // clipped at the ceiling.
  const float ceil = std::fabs(ceilingGain);
  const unsigned D = lookaheadDelay;
  const bool stage = stageActive();
  if (stage) {
    const bool crossfading = xfState != 1 || startState != 1;
    shapeTransients(n, out);
    if (crossfading)
      for (unsigned c = 0; c < channels; ++c) {
        const float* ring = delayRing[c].data();
        const float* gr = grHist[linked ? 0 : c].data();
        for (unsigned j = 0; j < n; ++j)
          out[c][j] = ring[(ringPos + j - D) & ringMask] * LevelTables::FromDb(-gr[(stagePos + j - Lts) & stageMask]);
      }
    stagePos = (stagePos + n) & stageMask;
    for (unsigned c = 0; c < channels; ++c)
      for (unsigned j = 0; j < n; ++j) {
        const float v = out[c][j];
        const float y = v > ceil ? ceil : (v < -ceil ? -ceil : v);
        clips += y != v;
        out[c][j] = y;
      }
  } else {
    for (unsigned c = 0; c < channels; ++c) {
      const float* ring = delayRing[c].data();
      const float* gain = gainRow.data();
      if (c == 0 || !linked) LevelTables::FromNegatedDbRow(grTrace[linked ? 0 : c].data(), gainRow.data(), n);
      float* y = out[c];
      // The delayed input in at most two contiguous runs of the ring.
      for (unsigned j = 0; j < n;) {
        const unsigned at = (ringPos + j - D) & ringMask;
        const unsigned run = std::min(n - j, ringMask + 1 - at);
        clips += ApplyGains(ring + at, gain + j, run, ceil, y + j);
        j += run;
      }
    }
  }
  // 9. Metering copies for every channel.
  if (linked)
    for (unsigned c = 1; c < channels; ++c) std::copy(grTrace[0].begin(), grTrace[0].begin() + n, grTrace[c].begin());
  ringPos = (ringPos + n) & ringMask;
  processedSinceReset = true;
}

void ZAVLimiter::shapeTransients(unsigned n, float** out) {
  const unsigned channels = numChannels;
  const bool linked = fullyLinked;
  const unsigned curves = (linked || simple) ? 1u : channels;
  const unsigned P = stagePos, M = stageMask;
  const bool transient = transientMode && !simple;
  const float lambda = std::exp(-1.0f / (0.015f * sampleRate));
  // Histories of this block: levels, primary gain reduction, weights.
  for (unsigned c = 0; c < curves; ++c)
    for (unsigned j = 0; j < n; ++j) {
      levelHist[c][(P + j) & M] = levels[c][j];
      grHist[c][(P + j) & M] = grTrace[c][j];
    }
  if (transient)
    for (unsigned j = 0; j < n; ++j) {
      weightHist[(P + j) & M] = weights[j];
      weightsDelayed[j] = weightHist[(P + j - Lts) & M];
    }
  // 1. The input delayed by D - Lr joins the boosted copy.
  const unsigned copyDelay = lookaheadDelay - Lr;
  for (unsigned c = 0; c < channels; ++c) {
    const float* ring = delayRing[c].data();
    for (unsigned j = 0; j < n; ++j) boosted[c][(P + j) & M] = ring[(ringPos + j - copyDelay) & ringMask];
  }
  // 2. Boost by a multiple of the recent gain reduction.
  for (unsigned c = 0; c < curves; ++c)
    for (unsigned j = 0; j < n; ++j) {
      float& hold = holdDb[c];
      hold *= lambda;
      if (hold < 1e-20f) hold = 0.0f;
      hold = std::max(hold, grSmooth[c].Process(grTrace[c][j]));
      const float b = 4.0f * transientAmount * hold;
      overshoot2[c][j] = Overshoot(levelHist[c][(P + j - Lts) & M] + b);
      if (b <= 0.0f) continue;  // no boost: the copy stays exact
      const float g = LevelTables::FromDb(b);
      if (curves == 1)
        for (unsigned k = 0; k < channels; ++k) boosted[k][(P + j) & M] *= g;
      else
        boosted[c][(P + j) & M] *= g;
    }
  // 3. Second gain stage.
  if (psychoacoustic && psycho2) {
    const unsigned align = psycho2->candidateLatency();
    for (unsigned c = 0; c < channels; ++c)
      for (unsigned j = 0; j < n; ++j) psychoIn[c][j] = boosted[c][(P + j - align) & M];
    runPsycho(*psycho2, psychoInPtrs.data(), overshoot2Ptrs.data(), gr2Ptrs.data(), n);
  } else {
    for (unsigned c = 0; c < curves; ++c)
      envelopes2[c].process(overshoot2[c].data(), gr2[c].data(), n, transient ? weightsDelayed.data() : nullptr);
  }
  // 4. Mix in favour of the louder limited signal.
  const unsigned D = lookaheadDelay;
  const double l = Clamp(link, 0.0f, 1.0f);
  for (unsigned j = 0; j < n; ++j) {
    double SA = 0.0, SB = 0.0;
    for (unsigned k = 0; k < channels; ++k) {
      const unsigned r = curves == 1 ? 0u : k;
      const float y = delayRing[k][(ringPos + j - D) & ringMask] * LevelTables::FromDb(-grHist[r][(P + j - Lts) & M]);
      const float z = boosted[k][(P + j - Lr) & M] * LevelTables::FromDb(-gr2[r][j]);
      lineA[k][(P + j) & M] = y;
      lineB[k][(P + j) & M] = z;
      const double a = std::max(0.0, smoothA[k].Process(std::fabs(double(y))));
      const double b = std::max(0.0, smoothB[k].Process(std::fabs(double(z))));
      auto p16 = [](double v) {
        if (v <= 1e-10) return 0.0;
        const double v2 = v * v, v4 = v2 * v2, v8 = v4 * v4;
        return v8 * v8;
      };
      eA[k] = p16(a);
      eB[k] = p16(b);
      SA += eA[k];
      SB += eB[k];
    }
    for (unsigned k = 0; k < channels; ++k) {
      const double wA = (1.0 - l) * eA[k] + l * SA, wB = (1.0 - l) * eB[k] + l * SB;
      const double sum = wA + wB;
      const float A = lineA[k][(P + j - N20) & M], B = lineB[k][(P + j - N20) & M];
      out[k][j] = sum > 0.0 ? float((wA * A + wB * B) / sum) : 0.0f;
    }
  }
}

}  // namespace ZAV
}  // namespace Shared
}  // namespace DSP
