/*
 * Measures the level of a band's side chain and turns it into a gain per sample. A LevelFollower
 * runs one DetectorBandFilter per channel, then an RMS, envelope or peak follower. A
 * BandLevelDetector pairs a filtered follower with an unfiltered reference and gives their ratio
 * in dB, or the filtered level alone in absolute mode. BandGainComputer maps such levels through
 * computeStaticGain() and smooths the result. Filters and RMS followers can also be handed out as
 * lanes that point at the same states: filterLanes() and rmsLanes() describe the work, and
 * finish() converts the levels once the lanes have run.
 */
#include "dsp/modules/DynEqLevelDetector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "dsp/element/ElementHost.h"
#include "dsp/modules/DynEqBandFilters.h"
#include "math/IPP.h"
#include "math/Simd.h"

namespace DSP {
namespace Shared {
namespace DynamicEQ {

namespace {
const double kPi = 3.14159265358979323846;
const double kSqrt2 = 1.4142135623730951;

// 20 log10 x in place, -400 below 1e-20.
float toDb(float x) { return x < 1e-20f ? -400.0f : float(8.685889638065035 * std::log(x)); }
void toDb(unsigned n, float* x) {
  for (unsigned i = 0; i < n; ++i) x[i] = toDb(x[i]);
}
}  // namespace

namespace {

// 20 log10(a / b) for a pair at or above the floor.
float relativeDb(float a, float b) { return float(8.685889638065035 * std::log(double(a) / double(b))); }

// 20 log10(a / b) of four pairs in double precision, none below the floor
// and none past 1e30 (their ratio is then a normal number): the ratio as
// 2^e m with m in [sqrt(1/2), sqrt(2)), and log m = 2 atanh(s) with
// s = (m - 1) / (m + 1), |s| < 0.172, by its series to s^13 (the terms
// left out are below 2e-12 of the sum, far under the float's rounding).
TAVRO_SIMD_INLINE void relativeDb4(const float* a, const float* b, float* out) {
  using Simd::Long4;
  const Simd::Double4 r = __builtin_convertvector(Simd::LoadFour(a), Simd::Double4) /
                          __builtin_convertvector(Simd::LoadFour(b), Simd::Double4);
  Long4 bits;
  std::memcpy(&bits, &r, sizeof bits);
  // The mantissa bits are kept and the exponent field is set to that of 1.0, which gives m in [1,
  // 2).
  const Long4 mantissa = (bits & 0x000fffffffffffffLL) | 0x3ff0000000000000LL;
  Long4 exponent = (bits >> 52) & 0x7ff;
  Simd::Double4 m;
  std::memcpy(&m, &mantissa, sizeof m);
  // m from [1, 2) to [sqrt(1/2), sqrt(2)).
  const Long4 high = (Long4)(m > 1.4142135623730951);
  // For a ratio of 1.5, m becomes 0.75 and the exponent goes from 0 to 1, so the logarithm is
  // 0.693 - 0.288 = 0.405, or 3.52 dB. Halving m without raising the exponent would lose 6 dB.
  m = high ? m * 0.5 : m;
  exponent = exponent - high;  // true is -1
  // The exponent as a double by its bits: 2^52 + e, less 2^52 and the bias.
  const Long4 eBits = exponent | 0x4330000000000000LL;
  Simd::Double4 e;
  std::memcpy(&e, &eBits, sizeof e);
  e = e - (4503599627370496.0 + 1023.0);
  const Simd::Double4 t = (m - 1.0) / (m + 1.0), t2 = t * t;
  const Simd::Double4 series =
      1.0 + t2 * (1.0 / 3 + t2 * (1.0 / 5 + t2 * (1.0 / 7 + t2 * (1.0 / 9 + t2 * (1.0 / 11 + t2 * (1.0 / 13))))));
  const Simd::Double4 ln = e * 0.6931471805599453 + 2.0 * t * series;
  Simd::StoreFour(out, __builtin_convertvector(8.685889638065035 * ln, Simd::Float4));
}

}  // namespace

namespace {
// The ratio below which a level is surely under floorDb (by far more than the
// logarithms' error), 0 where there is no floor.
double floorRatio(float floorDb) {
  // A floor of -20 dB gives 0.099999, just under the exact 0.1. A floor of minus infinity fails
  // the test and gives 0, which switches the shortcut off.
  return floorDb > -400.0f ? std::pow(10.0, double(floorDb) / 20.0) * (1.0 - 1e-5) : 0.0;
}
}  // namespace

namespace {
// relativeLevelsDb with floorRatio(floorDb) given as below.
TAVRO_SIMD_KERNEL void relativeLevelsBelow(unsigned n, float* levels, const float* reference, float floorDb,
                                           double below) {
  unsigned i = 0;
  typedef int Int4 __attribute__((vector_size(16)));
  using Simd::Long4;
  for (; i + 4 <= n; i += 4) {
    // The four pairs' tests side by side.
    const Simd::Float4 a = Simd::LoadFour(levels + i), b = Simd::LoadFour(reference + i);
    // A NaN fails these comparisons too, so its group of four goes to the scalar loop instead of
    // the bit arithmetic.
    const Int4 ok = (a >= 1e-20f) & (b >= 1e-20f) & (a <= 1e30f) & (b <= 1e30f);
    const bool inRange = (ok[0] & ok[1] & ok[2] & ok[3]) != 0;
    const Long4 low = __builtin_convertvector(a, Simd::Double4) < below * __builtin_convertvector(b, Simd::Double4);
    const bool under = below > 0.0 && (low[0] & low[1] & low[2] & low[3]) != 0;
    // The shortcut needs all four levels under the floor, and the tail loop does not take it. A
    // level under the floor may therefore come out as floorDb or as its true value, and callers
    // may rely only on its being at or below the floor.
    if (inRange && under) {
      std::fill(levels + i, levels + i + 4, floorDb);
      continue;
    }
    if (inRange) {
      relativeDb4(levels + i, reference + i, levels + i);
      continue;
    }
    // Each side is held at -400 dB on its own here: silence against silence gives 0 dB, silence
    // against 1.0 gives -400 dB, and 1.0 against silence gives +400 dB.
    for (unsigned k = i; k < i + 4; ++k) {
      const float a = levels[k], b = reference[k];
      levels[k] = a < 1e-20f || b < 1e-20f ? toDb(a) - toDb(b) : relativeDb(a, b);
    }
  }
  for (; i < n; ++i) {
    const float a = levels[i], b = reference[i];
    levels[i] = a < 1e-20f || b < 1e-20f ? toDb(a) - toDb(b) : relativeDb(a, b);
  }
}
}  // namespace

void relativeLevelsDb(unsigned n, float* levels, const float* reference, float floorDb) {
  relativeLevelsBelow(n, levels, reference, floorDb, floorRatio(floorDb));
}

// ---- DetectorBandFilter ----

DetectorBandFilter::DetectorBandFilter(double sampleRate, bool resonant)
    : sampleRate_(sampleRate), piOverFs_(kPi / sampleRate), resonant_(resonant) {
  reset();
}

// An unknown type is ignored, and setting the current type again keeps the states. A real change
// clears them, because the structures use the state slots differently.
void DetectorBandFilter::setType(unsigned type) {
  if (type > kHighPass || type == type_) return;
  type_ = type;
  reset();
}

void DetectorBandFilter::reset() { std::fill(s_, s_ + 4, 0.0); }

// The corner is held at 0.495 of the sample rate, 23760 Hz at 48 kHz, so the tangent's argument
// stays below pi / 2. q must not be 0 for a band-pass, which divides by it, and it has no effect
// on the low-pass and high-pass types.
void DetectorBandFilter::process(unsigned frames, const float* in, float* out, double frequency, double q) {
  const double f = std::min(frequency, 0.495 * sampleRate_);
  const double g = tanApprox(piOverFs_ * f);
  switch (type_) {
    case kBandPass: {
      const double k = 1.0 / q;
      // A band-pass of this structure peaks at 1 / k, so the factor k brings the centre to unity
      // gain whatever q is.
      for (unsigned i = 0; i < frames; ++i) out[i] = float(svfTick(in[i], g, k, s_[0], s_[1]).bp * k);
      break;
    }
    case kBand: {
      const double p = octavesFromQ(q);
      for (unsigned i = 0; i < frames; ++i) out[i] = float(bandTick(in[i], g, p, kSqrt2, s_).band);
      break;
    }
    case kLowPass:
    case kHighPass: {
      // k is 1 / Q, so the resonant form has a Q of 1.414 and the plain one 0.707.
      const double k = resonant_ ? 1.0 / kSqrt2 : kSqrt2;
      const bool low = type_ == kLowPass;
      for (unsigned i = 0; i < frames; ++i) {
        const SvfOutputs o = svfTick(in[i], g, k, s_[0], s_[1]);
        out[i] = float(low ? o.lp : o.hp);
      }
      break;
    }
  }
}

// States are compared bit by bit, so 0.0 and -0.0 count as different. Frequency and q are not held
// here; LevelFollower::sameRmsBlock() compares those.
bool DetectorBandFilter::sameStates(const DetectorBandFilter& other) const {
  return type_ == other.type_ && resonant_ == other.resonant_ && sampleRate_ == other.sampleRate_ &&
         std::memcmp(s_, other.s_, sizeof s_) == 0;
}

void DetectorBandFilter::takeStates(const DetectorBandFilter& other) { std::memcpy(s_, other.s_, sizeof s_); }

// Describes the filter for a lane runner instead of running it. g and k must be derived just as in
// process(), since a block may go either way. The lane points at s_, so this object has to stay in
// place until the lane has run. The kBand type has no lane form and returns false with the lane
// untouched.
bool DetectorBandFilter::lane(const float* in, float* out, double frequency, double q, Simd::SvfLane& lane) {
  if (type_ == kBand) return false;
  const double f = std::min(frequency, 0.495 * sampleRate_);
  lane.g = tanApprox(piOverFs_ * f);
  lane.in = in;
  lane.out = out;
  lane.s = s_;
  if (type_ == kBandPass) {
    lane.k = 1.0 / q;
    lane.output = Simd::kSvfBandTimesK;
  } else {
    lane.k = resonant_ ? 1.0 / kSqrt2 : kSqrt2;
    lane.output = type_ == kLowPass ? Simd::kSvfLow : Simd::kSvfHigh;
  }
  return true;
}

// The detector listens where the band acts: a kHighPass band, which removes lows, is driven by a
// low-pass. The default takes in the treble and high shelves, the kLowPass band and any unknown
// shape.
unsigned sidechainTypeForShape(unsigned shape) {
  switch (shape) {
    case kPeaking:
    case kProportionalQ:
      return DetectorBandFilter::kBandPass;
    case kBandShelf:
      return DetectorBandFilter::kBand;
    case kBaxandallBass:
    case kLowShelf:
    case kHighPass:
      return DetectorBandFilter::kLowPass;
    default:
      return DetectorBandFilter::kHighPass;
  }
}

// ---- LevelFollower ----

LevelFollower::LevelFollower(unsigned channels, bool filtered, bool resonant, double sampleRate)
    : channels_(channels),
      filtered_(filtered),
      filters_(channels, DetectorBandFilter(sampleRate, resonant)),
      envelope_(channels ? channels : 1),
      pointers_(channels, nullptr),
      rmsCoefficient_(1.0 - std::exp(-1.0 / (0.01 * sampleRate))),
      peakFactor_(std::pow(0.03, 1.0 / (0.05 * sampleRate))) {}

void LevelFollower::setMode(unsigned mode) {
  if (mode > kDisabled || mode == mode_) return;
  // Only going into or out of kDisabled clears the states; a change between the working modes lets
  // the filters run on without a jump.
  const bool clear = mode == kDisabled || mode_ == kDisabled;
  mode_ = mode;
  if (clear) reset();
}

// The reset happens even when the flag keeps its value.
void LevelFollower::setFiltered(bool filtered) {
  filtered_ = filtered;
  reset();
}

void LevelFollower::setType(unsigned type) {
  for (auto& f : filters_) f.setType(type);
}

void LevelFollower::reset() {
  for (auto& f : filters_) f.reset();
  envelope_.Reset();
  rmsState_ = 0.0;
  peakState_ = 0.0;
}

// Turns the channels into one linear level per sample, from whatever rows it is given, filtered or
// not. Only the state of the current mode moves.
void LevelFollower::followers(unsigned frames, const float* const* in, float* levels) {
  const unsigned C = channels_;
  switch (mode_) {
    case kRMS: {
      const double invC = C ? 1.0 / C : 0.0;
      for (unsigned i = 0; i < frames; ++i) {
        double m = 0.0;
        for (unsigned c = 0; c < C; ++c) m += double(in[c][i]) * in[c][i];
        // A one-pole average with a 10 ms time constant; at 48 kHz the coefficient is about
        // 0.00208.
        rmsState_ += (m * invC - rmsState_) * rmsCoefficient_;
        // The factor of sqrt(2) makes a full-scale sine read 1.0: its mean square is 0.5, whose
        // root is 0.707.
        levels[i] = float(std::sqrt(std::max(rmsState_, 0.0)) * kSqrt2);
      }
      break;
    }
    case kEnvelope:
      if (C == 0) {
        std::fill(levels, levels + frames, 0.0f);
        break;
      }
      // process() may pass pointers_ itself as the input; each entry is then copied onto itself.
      for (unsigned c = 0; c < C; ++c) pointers_[c] = const_cast<float*>(in[c]);
      envelope_.Process(frames, pointers_.data(), levels);
      break;
    case kPeak:
      for (unsigned i = 0; i < frames; ++i) {
        double p = 0.0;
        for (unsigned c = 0; c < C; ++c) p = std::max(p, double(std::fabs(in[c][i])));
        // A new peak is taken at once, and without one the level falls to 3 percent of its value
        // in 50 ms.
        peakState_ = std::max(p, peakState_ * peakFactor_);
        levels[i] = float(peakState_);
      }
      break;
    default:
      std::fill(levels, levels + frames, 0.0f);
      break;
  }
}

// Filters with a lane form are appended to lanes, which needs room for one entry per channel after
// count. The others run at once, so on return their rows are done while the rest wait for the
// lanes to run.
void LevelFollower::filterLanes(unsigned frames, const float* const* in, float* const* rows, Simd::SvfLane* lanes,
                                unsigned& count) {
  for (unsigned c = 0; c < channels_; ++c)
    if (filters_[c].lane(in[c], rows[c], frequency_, q_, lanes[count]))
      ++count;
    else
      filters_[c].process(frames, in[c], rows[c], frequency_, q_);
}

bool LevelFollower::sameRmsBlock(const LevelFollower& other) const {
  if (mode_ != kRMS || other.mode_ != kRMS || channels_ != other.channels_ ||
      channels_ > unsigned(Simd::kMaxMeanSquareChannels) || filtered_ != other.filtered_ ||
      rmsCoefficient_ != other.rmsCoefficient_ || std::memcmp(&rmsState_, &other.rmsState_, sizeof rmsState_) != 0)
    return false;
  // Without filters the mean-square state alone decides, and filter settings that differ do not
  // matter.
  if (!filtered_) return true;
  if (frequency_ != other.frequency_ || q_ != other.q_) return false;
  for (unsigned c = 0; c < channels_; ++c)
    if (!filters_[c].sameStates(other.filters_[c])) return false;
  return true;
}

// Meant for a pair that sameRmsBlock() matched before the block: once the other follower has
// processed the same input, its states are the ones this follower would have reached.
void LevelFollower::takeRmsBlock(const LevelFollower& other) {
  rmsState_ = other.rmsState_;
  if (filtered_)
    for (unsigned c = 0; c < channels_; ++c) filters_[c].takeStates(other.filters_[c]);
}

bool LevelFollower::bandPass(unsigned c, double& g, double& k, const double*& states) const {
  if (!filters() || c >= channels_ || filters_[c].type() != DetectorBandFilter::kBandPass) return false;
  Simd::SvfLane lane{};
  // lane() is not const, so it is called on a copy. The states are taken from the member itself,
  // because the pointer in the lane refers to the copy and would dangle after the return.
  DetectorBandFilter copy = filters_[c];
  copy.lane(nullptr, nullptr, frequency_, q_, lane);
  g = lane.g;
  k = lane.k;
  states = filters_[c].states();
  return true;
}

// The lane keeps the rows pointer and the address of rmsState_, so both must outlive the lane's
// run. On false the lane is untouched and the level has to come from process().
bool LevelFollower::rmsLane(const float* const* rows, float* out, Simd::MeanSquareLane& lane) {
  if (mode_ != kRMS || channels_ > unsigned(Simd::kMaxMeanSquareChannels)) return false;
  lane.rows = rows;
  lane.channels = int(channels_);
  lane.weight = channels_ ? 1.0 / channels_ : 0.0;
  lane.coefficient = rmsCoefficient_;
  lane.state = &rmsState_;
  lane.out = out;
  return true;
}

// When filtered is given, it must already hold the filters' output for this block; running them
// again here would move their states twice. The pool is used only when the filters run here.
void LevelFollower::process(unsigned frames, const float* const* in, float* levels, ProcessingMemoryPool* pool,
                            float* const* filtered) {
  if (!filtered_ || mode_ == kDisabled) {
    followers(frames, in, levels);
    return;
  }
  if (filtered) {
    followers(frames, filtered, levels);
    return;
  }
  const unsigned bytes = 4 * frames + 8;
  for (unsigned c = 0; c < channels_; ++c) pointers_[c] = static_cast<float*>(pool->Allocate(bytes));
  for (unsigned c = 0; c < channels_; ++c) filters_[c].process(frames, in[c], pointers_[c], frequency_, q_);
  // The filtered table is pointers_ itself, which followers() also uses.
  followers(frames, pointers_.data(), levels);
  // Each block is given back with the byte count it was allocated with, last one first.
  for (unsigned c = channels_; c-- > 0;) pool->Free(pointers_[c], bytes);
}

// ---- BandLevelDetector ----

BandLevelDetector::BandLevelDetector(unsigned channels, bool resonant, double sampleRate)
    : main_(channels, true, resonant, sampleRate), reference_(channels, false, false, sampleRate) {}

// The reference does not run in absolute mode, so its state is stale on the way back to relative
// mode and is cleared.
void BandLevelDetector::setAbsolute(bool absolute) {
  if (!absolute && absolute_) reference_.reset();
  absolute_ = absolute;
}

// Both followers share a mode so that the ratio compares like with like.
void BandLevelDetector::setDetectionMode(unsigned mode) {
  main_.setMode(mode);
  reference_.setMode(mode);
}

void BandLevelDetector::reset() {
  main_.reset();
  reference_.reset();
}

bool BandLevelDetector::sameBlock(const BandLevelDetector& other) const {
  return absolute_ == other.absolute_ && main_.filters() && main_.sameRmsBlock(other.main_) &&
         (absolute_ || reference_.sameRmsBlock(other.reference_));
}

void BandLevelDetector::takeBlock(const BandLevelDetector& other) {
  main_.takeRmsBlock(other.main_);
  if (!absolute_) reference_.takeRmsBlock(other.reference_);
}

// Appends everything the detector needs or nothing: an unchanged count tells the caller to use
// process(). The reference goes in before the band's own follower, the order in which
// runDetectorLanes() recognizes its one-pass layout. lanes needs room for two more entries.
void BandLevelDetector::rmsLanes(const float* const* in, float* const* filtered, float* levels, float* reference,
                                 Simd::MeanSquareLane* lanes, unsigned& count) {
  if (!filtered && main_.filters()) return;
  Simd::MeanSquareLane own, ref;
  if (!main_.rmsLane(main_.filters() ? filtered : in, levels, own)) return;
  if (!absolute_) {
    if (!reference_.rmsLane(in, reference, ref)) return;
    lanes[count++] = ref;
  }
  lanes[count++] = own;
}

void BandLevelDetector::finish(unsigned frames, float* levels, float* reference, float floorDb) {
  // The floor's ratio is taken again only when the floor moves.
  if (!(floorDb == floorDb_)) {
    floorDb_ = floorDb;
    floorRatio_ = floorRatio(floorDb);
  }
  const double below = floorRatio_;
  if (!absolute_) {
    relativeLevelsBelow(frames, levels, reference, floorDb, below);
    return;
  }
  // In absolute mode a level surely under the floor skips the logarithm and becomes floorDb; one
  // below 1e-20 still goes to toDb() and becomes -400.
  for (unsigned i = 0; i < frames; ++i)
    levels[i] = levels[i] >= 1e-20f && double(levels[i]) < below ? floorDb : toDb(levels[i]);
}

// With inDb false, levelsDb keeps the band's linear level and the reference level is dropped, yet
// both followers have run, so their states stay in step with the audio.
void BandLevelDetector::process(unsigned frames, const float* const* in, float* levelsDb, ProcessingMemoryPool* pool,
                                float* const* filtered, bool inDb) {
  main_.process(frames, in, levelsDb, pool, filtered);
  if (absolute_) {
    if (inDb) toDb(frames, levelsDb);
    return;
  }
  const unsigned bytes = 4 * frames + 8;
  float* ref = static_cast<float*>(pool->Allocate(bytes));
  reference_.process(frames, in, ref, pool);
  if (inDb) relativeLevelsDb(frames, levelsDb, ref);
  pool->Free(ref, bytes);
}

// ---- Static curve and gain computer ----

float computeStaticGain(bool expansion, float T, float G, float S, float K0, float L) {
  // lo is the gain for quiet input and hi the gain at 0 dB. Without expansion hi is held within
  // |T| of lo on the falling side, so the slope is never steeper than -1 and a louder input does
  // not come out quieter. With T = -4, G = -12 and S = 0, hi is -4.
  float lo, hi;
  if (!expansion) {
    if (G >= 0) {
      lo = G;
      hi = S < T + G ? T + G : S;
    } else {
      lo = S;
      hi = G < T + S ? T + S : G;
    }
  } else if (T == 0) {
    lo = hi = G >= 0 ? S : G;
  } else if (G >= 0) {
    lo = S;
    hi = G;
  } else {
    lo = G;
    hi = S;
  }
  if (T == 0) return lo != 0 ? lo : hi;
  const float Lc = std::min(L, 0.0f);
  const float K = std::min(std::fabs(T), K0);
  // T must be negative here. With T = -20, G = -6, S = 0 and no expansion, s is -6 / 20 = -0.3,
  // and a level of -10 above the knee gives -0.3 * 10 = -3 dB.
  const float s = (hi - lo) / -T;
  if (Lc <= T - K) return lo;
  const float lin = lo + s * (Lc - T);
  if (Lc >= T + K) return lin;
  const float x = Lc - (T - K);
  // A raised-cosine slope integrated over the knee. With K = K0, x runs from 0 to 2 K0: the curve
  // leaves lo with slope 0 and meets the straight line at T + K0 with slope s.
  const float kc = lo + s * x / 2 - s * (K0 / float(kPi)) * std::sin(float(kPi) * x / (2 * K0));
  if (lo <= hi) {
    if (Lc < T && kc < lo) return lo;
    return Lc <= T ? kc : std::max(lin, kc);
  }
  if (Lc < T && kc > lo) return lo;
  return Lc <= T ? kc : std::min(lin, kc);
}

BandGainComputer::BandGainComputer(double sampleRate) : sampleRate_(sampleRate) {}

// A time of 0 or less gives 1, which reaches the target in a single step.
double BandGainComputer::coefficient(float ms) const {
  if (ms <= 0) return 1.0;
  return 1.0 - std::exp(-1.0 / (0.001 * ms * sampleRate_));
}

// When linked, a gain of 0 gives a threshold of 0, which the callers treat as a constant curve.
float BandGainComputer::effectiveThreshold() const { return link_ ? -std::fabs(gain_) * linkFactor_ : threshold_; }

// Levels at or below this value all give the same static gain, which is what allows a detector to
// replace them with the floor. With a threshold of -20 and a knee of 5 it is -25; with a threshold
// of -3 the knee shrinks to 3 and it is -6.
float BandGainComputer::levelFloorDb() const {
  const float T = effectiveThreshold();
  if (T == 0) return -std::numeric_limits<float>::infinity();
  // computeStaticGain's knee and its test for the lowest segment.
  const float K = std::min(std::fabs(T), knee_);
  return T - K;
}

// Returns true when one gain value holds for the whole block. The smoothing works on the linear
// gain and carries on from current_ between blocks; a falling gain uses attack_ and a rising one
// release_, with or without expansion.
bool BandGainComputer::process(unsigned frames, const float* levelsDb, float* gains) {
  const float T = effectiveThreshold();
  const bool expand = mode_ == 1;
  const bool constant = T == 0;
  double target = 0.0;
  if (constant) {
    const float r = computeStaticGain(expand, T, gain_, staticGain_, knee_, 0.0f);
    target = r < -400 ? 0.0 : std::pow(10.0, r / 20.0);
  }
  double current = current_;
  if (constant && current == target) {
    // Settled on a constant gain: every step adds 0.
    std::fill(gains, gains + frames, float(current));
    return true;
  }
  // The curve gives one value over long stretches (below the knee): its
  // exponential is taken once for each new value.
  // A step that left the gain as it was leaves it so while the target
  // stays.
  float previous = std::numeric_limits<float>::quiet_NaN();
  bool stalled = false, moved = false;
  // Every level at or below the curve's foot gives its value there.
  const float foot = constant ? 0.0f : levelFloorDb();
  const float atFoot = constant ? 0.0f : computeStaticGain(expand, T, gain_, staticGain_, knee_, foot);
  for (unsigned i = 0; i < frames; ++i) {
    // Settled at the foot's value: every level at or below the foot leaves
    // the gain as it is.
    if (!constant && stalled && previous == atFoot && levelsDb[i] <= foot) {
      unsigned end = i + 1;
      while (end < frames && levelsDb[end] <= foot) ++end;
      std::fill(gains + i, gains + end, float(current));
      // The loop's own increment then moves on to end, the first sample not yet written.
      i = end - 1;
      continue;
    }
    if (!constant) {
      const float r =
          levelsDb[i] <= foot ? atFoot : computeStaticGain(expand, T, gain_, staticGain_, knee_, levelsDb[i]);
      // previous starts as NaN, which equals nothing, so the first sample computes its target. The
      // constant 0.1151 below is ln(10) / 20, the step from dB to a linear factor.
      if (!(r == previous)) {
        target = r < -400 ? 0.0 : std::exp(double(r) * 0.11512925464970229);
        previous = r;
        stalled = false;
      }
    }
    if (!stalled) {
      const double next = current + (target - current) * (target < current ? attack_ : release_);
      // Close to the target the step becomes too small to change the double, so the gain may stall
      // slightly short of it. A new target clears the flag.
      stalled = next == current;
      moved = moved || !stalled;
      current = next;
    }
    gains[i] = float(current);
  }
  current_ = current;
  // One gain for the whole block: where it never moved, and also where it
  // moved by less than a float's rounding.
  if (!moved) return frames > 0;
  for (unsigned i = 1; i < frames; ++i)
    if (gains[i] != gains[0]) return false;
  return frames > 0;
}

}  // namespace DynamicEQ
}  // namespace Shared
}  // namespace DSP
