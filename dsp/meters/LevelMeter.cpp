/*
 * Measures peak, RMS, loudness, Leq, clips and true peak of passing audio and hands the values to
 * readers. ProcessDSP settles pending restarts and resets, Measure takes the block through the
 * active stream, and Publish copies the state into results and flags it as new for the pollers.
 * Filters and upsampler work on the whole block first; short runs then read their rows, so that
 * window steps and meter ballistics fall on a fixed sample grid. Parameter callbacks change
 * coefficients or reset the streams. LevelMeterCommand polls the same state through
 * FillLevelResult.
 */
#include "dsp/meters/LevelMeter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

#include "TsBase/Util/OneWriterCounter.h"
#include "dsp/blocks/IIRFromMagnitude.h"
#include "dsp/meters/CubicPeak.h"
#include "dsp/meters/LevelMeterShared.h"
#include "math/Simd.h"

namespace DSP {
namespace Meter {
namespace Level {

namespace {

// The index of the first of the largest magnitudes of x[0..n), n > 0 (for
// values that are not NaN): each of eight lanes keeps its own first largest
// and where it was, then the lanes are compared.
TAVRO_SIMD_KERNEL unsigned FirstLargestMagnitude(const float* x, unsigned n) {
  unsigned i = 0, best = 0;
  float largest = std::fabs(x[0]);
  if (n >= 16) {
    // Clearing the sign bit of a float gives its magnitude, eight lanes at a time.
    Simd::Float8 m = (Simd::Float8)((Simd::Int8)Simd::Load(x) & 0x7FFFFFFF);
    Simd::Int8 at = {0, 1, 2, 3, 4, 5, 6, 7}, index = at;
    for (i = 8; i + 8 <= n; i += 8) {
      const Simd::Float8 v = (Simd::Float8)((Simd::Int8)Simd::Load(x + i) & 0x7FFFFFFF);
      index += 8;
      // The strict comparison keeps the earlier index within a lane. Between lanes the smaller
      // index wins below: with 0.5 at indices 3 and 9, lane 1 offers 9 and lane 3 offers 3, and 3
      // is returned.
      const Simd::Int8 more = v > m;
      m = more ? v : m;
      at = more ? index : at;
    }
    largest = m[0];
    best = unsigned(at[0]);
    for (int k = 1; k < 8; ++k)
      if (m[k] > largest || (m[k] == largest && unsigned(at[k]) < best)) {
        largest = m[k];
        best = unsigned(at[k]);
      }
  }
  // Handles the values after the last full group of eight, or the whole array when n is below 16.
  // Being strict too, it leaves a tie with the earlier part.
  for (; i < n; ++i)
    if (std::fabs(x[i]) > largest) {
      largest = std::fabs(x[i]);
      best = i;
    }
  return best;
}

// The largest magnitude of x[0..n) and `largest` (NaN is passed over, as
// std::max passes it over when it comes second).
// The index of the first of x[0, n) whose magnitude is `value`, n - 1 when
// none is; sixteen values to a step.
TAVRO_SIMD_KERNEL unsigned FirstOfMagnitude(const float* x, unsigned n, float value) {
  // The vector loop finds the group of sixteen that holds a match, and the scalar loop below finds
  // the place inside it. The scalar loop stops at n - 1 without testing that last value, which is
  // how a missing value ends up there.
  unsigned i = 0;
  for (; i + 16 <= n; i += 16) {
    const Simd::Int8 a = (Simd::Int8)Simd::Load(x + i) & 0x7FFFFFFF, b = (Simd::Int8)Simd::Load(x + i + 8) & 0x7FFFFFFF;
    const Simd::Int8 m = ((Simd::Float8)a == value) | ((Simd::Float8)b == value);
    // A matching lane is all ones, so the two masks can be merged and tested as four 64-bit words
    // instead of eight lanes.
    Simd::Long4 l;
    std::memcpy(&l, &m, sizeof l);
    if ((l[0] | l[1] | l[2] | l[3]) != 0) break;
  }
  while (i + 1 < n && !(std::fabs(x[i]) == value)) ++i;
  return i;
}

// With n = 0 the given `largest` comes back unchanged, so calls can be chained: Measure passes the
// result of one upsampled row in as the start of the next.
TAVRO_SIMD_KERNEL float LargestMagnitude(const float* x, unsigned n, float largest) {
  unsigned i = 0;
  if (n >= 8) {
    Simd::Float8 m = {largest, largest, largest, largest, largest, largest, largest, largest};
    for (; i + 8 <= n; i += 8) {
      const Simd::Float8 v = Simd::Load(x + i);
      const Simd::Float8 a = v < 0 ? -v : v;
      m = a > m ? a : m;
    }
    for (int k = 0; k < 8; ++k) largest = std::max(largest, m[k]);
  }
  for (; i < n; ++i) largest = std::max(largest, std::fabs(x[i]));
  return largest;
}

// The step of the meter ballistics in samples, about 2.7 ms at 48000 Hz. The decay factors and
// hold counts are all derived for this length.
constexpr unsigned kSubBlock = 128;
constexpr float kOverThreshold = 0.9048374f;
constexpr float kFloor = 1e-12f;
// Sizes the state array in Measure and the table of run maxima. ProcessDSP returns before
// measuring when there are more channels, so neither is overrun.
constexpr unsigned kMaxMeasuredChannels = 8;

const char* const kRMSStandardLabels[] = {"0 dB is a full-scale sine wave (AES-17)",
                                          "0 dB is a full-scale square wave", nullptr};
const char* const kDisplayLabels[] = {"RMS",       "Peak",       "RMS + Peak", "K-System",
                                      "Momentary", "Short Term", "Integrated", nullptr};

// Gives 3 for 2.5 and 0 for values that are not positive. Where the result becomes a length to
// divide by, the callers raise it to at least 1.
uint32_t RoundHalfAway(double v) { return v <= 0 ? 0u : uint32_t(std::floor(v + 0.5)); }

// A power near zero has no usable logarithm and yields a hugely negative number instead; a power
// of 0.01 gives -20.
double PowerToDB(double p) { return std::fabs(p) < 1e-36 ? -1e36 : 10.0 * std::log10(p); }

// Loudness weights by channel role: the LFE channel is left out, front
// channels count 1.0 and all others (surround, rear, mid and side) 1.41. A
// channel without a role leaves the combined loudness at 0.
std::vector<float> LoudnessWeights(ChannelConfig config, unsigned channels) {
  std::vector<float> w(channels, 1.0f);
  for (unsigned c = 0; c < channels; ++c) {
    const uint32_t role = ChannelRole(config, c);
    if (role == kChannelRoleNone) return std::vector<float>(channels, 0.0f);
    w[c] = role == kChannelRoleLFE ? 0.0f : (IsFrontChannelRole(role) ? 1.0f : 1.41f);
  }
  return w;
}

}  // namespace

// ---- SlidingPower ----

void SlidingPower::Init(unsigned window) {
  // Splits the window into whole blocks for the ring and a remainder. If kStep were 64, a window
  // of 200 would give three ring blocks and a rest of 8. Since blocks close 8 values before a
  // multiple of 64, the open block holds 8 values at that multiple, and ring plus open block cover
  // 3 * 64 + 8 = 200.
  window_ = window;
  rest_ = window % kStep;
  ring_.assign(window / kStep, 0.0);
  Reset();
}

void SlidingPower::Reset() {
  std::fill(ring_.begin(), ring_.end(), 0.0);
  head_ = 0;
  ringSum_ = open_ = 0;
  pushed_ = 0;
}

void SlidingPower::Push(double value) {
  open_ += value;
  ++pushed_;
  // Blocks end rest_ values before each multiple of kStep.
  if ((pushed_ + rest_) % kStep == 0) CloseBlock();
}

// Gives the same sums as calling Push for each value, because the values are added in the same
// order and the run is cut where a block has to close.
void SlidingPower::PushRun(const double* values, unsigned n) {
  while (n > 0) {
    // The values up to the end of the open block, summed in order.
    const unsigned toEnd = kStep - unsigned((pushed_ + rest_) % kStep);
    const unsigned m = std::min(n, toEnd);
    double open = open_;
    for (unsigned i = 0; i < m; ++i) open += values[i];
    open_ = open;
    pushed_ += m;
    values += m;
    n -= m;
    if (m == toEnd) CloseBlock();
  }
}

// Feeds the same values to two windows in one pass. Their remainders may differ, so their blocks
// can close at different places; a run stops at the nearer end, and one or both blocks close
// there. Both distances are at least 1, so the loop moves on.
void SlidingPower::PushRunPair(SlidingPower& a, SlidingPower& b, const double* values, unsigned n) {
  while (n > 0) {
    const unsigned toA = kStep - unsigned((a.pushed_ + a.rest_) % kStep);
    const unsigned toB = kStep - unsigned((b.pushed_ + b.rest_) % kStep);
    const unsigned m = std::min(n, std::min(toA, toB));
    double openA = a.open_, openB = b.open_;
    for (unsigned i = 0; i < m; ++i) {
      openA += values[i];
      openB += values[i];
    }
    a.open_ = openA;
    b.open_ = openB;
    a.pushed_ += m;
    b.pushed_ += m;
    values += m;
    n -= m;
    if (m == toA) a.CloseBlock();
    if (m == toB) b.CloseBlock();
  }
}

void SlidingPower::CloseBlock() {
  // A window shorter than kStep has no ring blocks; the check keeps the oldest-block access off an
  // empty vector.
  if (!ring_.empty()) {
    // The block about to be overwritten holds the oldest values, so its sum has to leave ringSum_
    // before the slot is reused.
    ringSum_ += open_ - ring_[head_];
    ring_[head_] = open_;
    if (++head_ == ring_.size()) {
      head_ = 0;
      // Once per window the running sum is made exact again.
      ringSum_ = 0;
      for (double v : ring_) ringSum_ += v;
    }
  }
  open_ = 0;
}

// ---- LoudnessMeasure ----

void LoudnessMeasure::Histogram::Clear() {
  std::fill(counts.begin(), counts.end(), 0);
  std::fill(powers.begin(), powers.end(), 0.0L);
  powerSum = 0;
  blocks = 0;
  // The range from first to end is empty this way, and the min and max in Add widen it from the
  // first power onward.
  first = ~0u;
  end = 0;
}

void LoudnessMeasure::Histogram::Add(double power) {
  const double db = PowerToDB(power);
  // Written as a negation so that a NaN is dropped along with powers at or below the floor.
  if (!(db > kFloorDB)) return;
  // Rounds to the nearest bin: at 10 bins per dB, a power 3.04 dB above the floor goes to bin 30,
  // and anything beyond the top goes to the last bin. The bin also sums the powers themselves, so
  // a mean over bins is not coarsened; just the choice of bins at the gate is.
  const long idx = std::lrint((db - kFloorDB) * binsPerDB);
  const unsigned bin = unsigned(std::min<long>(std::max<long>(idx, 0), long(Bins()) - 1));
  ++counts[bin];
  powers[bin] += power;
  first = std::min(first, bin);
  end = std::max(end, bin + 1);
  powerSum += power;
  ++blocks;
}

// The gate lies relativeDB from the mean of the powers held, so it moves as material is added and
// has to be worked out anew for each evaluation.
unsigned LoudnessMeasure::Histogram::GateStart(double relativeDB) const {
  return StartBin(GateDB(powerSum, blocks, relativeDB));
}

// Takes the sums as arguments so that one gate can be formed over several histograms. A mean power
// of 0.01 with -10 gives a gate at -30 dB. With practically no power the gate drops so low that
// StartBin returns 0.
double LoudnessMeasure::Histogram::GateDB(long double powerSum, uint64_t blocks, double relativeDB) {
  const double mean = blocks ? double(powerSum / blocks) : 0.0;
  return mean < 1e-20 ? -1e9 : 10.0 * std::log10(mean) + relativeDB;
}

// Returns the first bin strictly above the gate's position: 30.4 and 30.0 both give 31. The result
// may equal Bins(), which means that no bin passes, so callers must loop with a less-than test.
unsigned LoudnessMeasure::Histogram::StartBin(double gateDB) const {
  const double pos = (gateDB - kFloorDB) * binsPerDB;
  if (pos < 0) return 0;
  return unsigned(std::min<double>(std::floor(pos) + 1.0, double(Bins())));
}

// At 48000 Hz a step is 4800 samples, the momentary window 19200 and the short-term window 144000.
// The ring holds 30 steps, or three seconds, for the gating blocks. The minimum of 1 on each
// length keeps the later divisions defined at very low rates.
LoudnessMeasure::LoudnessMeasure(unsigned channels, double sampleRate, const std::vector<float>& weights,
                                 unsigned bins, unsigned binsPerDB)
    : channels_(channels),
      stepLength_(std::max(1u, RoundHalfAway(0.1 * sampleRate))),
      weights_(weights),
      stepSums_(channels, 0.0),
      combined_(SlidingPower::kStep, 0.0),
      ring_(30, 0.0),
      momentaryHist_(std::max(1u, bins), std::max(1u, binsPerDB)),
      shortTermHist_(std::max(1u, bins), std::max(1u, binsPerDB)) {
  momentaryWindow_.Init(std::max(1u, RoundHalfAway(0.4 * sampleRate)));
  shortTermWindow_.Init(std::max(1u, RoundHalfAway(3.0 * sampleRate)));
}

void LoudnessMeasure::Reset() {
  steps_ = 0;
  energy_ = 0;
  // Must be zeroed before RestartWindows, which copies it into windowStart_ as the origin of the
  // reading grid.
  samples_ = 0;
  RestartWindows();
  integrated_ = 0;
  rangeLow_ = rangeHigh_ = -400;
  momentaryHist_.Clear();
  shortTermHist_.Clear();
}

// Empties what depends on an unbroken signal: the sliding windows, the step ring and the open
// step. The histograms, the total energy, the step count and the integrated value stay, so a
// measurement can go on after a gap without joining audio from both sides of it in one window.
void LoudnessMeasure::RestartWindows() {
  std::fill(stepSums_.begin(), stepSums_.end(), 0.0);
  std::fill(combined_.begin(), combined_.end(), 0.0);
  momentaryWindow_.Reset();
  shortTermWindow_.Reset();
  std::fill(ring_.begin(), ring_.end(), 0.0);
  stepFill_ = 0;
  windowSteps_ = 0;
  windowStart_ = samples_;
  momentary_ = shortTerm_ = 0;
}

// Adds one channel's weighted squares for the coming Advance: sample by sample into combined_ for
// the sliding windows, and as one sum for the 0.1 s step. A channel of weight 0, such as the LFE,
// is skipped.
void LoudnessMeasure::Accumulate(unsigned channel, const float* x, unsigned n) {
  if (channel >= channels_ || weights_[channel] == 0.0f) return;
  // combined_ has room for kStep samples. A longer run would be cut here and again in Advance, so
  // the caller's runs have to fit.
  n = std::min<unsigned>(n, unsigned(combined_.size()));
  const double w = weights_[channel];
  double sum = 0;
  for (unsigned i = 0; i < n; ++i) {
    const double z = double(x[i]) * double(x[i]);
    sum += z;
    combined_[i] += w * z;
  }
  stepSums_[channel] += sum * w;
}

void LoudnessMeasure::AccumulatePair(unsigned channel, const float* x, const float* y, unsigned n) {
  // When one of the two channels is missing or has weight 0, the single version deals with each
  // and makes its own checks.
  if (channel + 1 >= channels_ || weights_[channel] == 0.0f || weights_[channel + 1] == 0.0f) {
    Accumulate(channel, x, n);
    Accumulate(channel + 1, y, n);
    return;
  }
  n = std::min<unsigned>(n, unsigned(combined_.size()));
  const double wx = weights_[channel], wy = weights_[channel + 1];
  double sumX = 0, sumY = 0;
  for (unsigned i = 0; i < n; ++i) {
    const double zx = double(x[i]) * double(x[i]);
    const double zy = double(y[i]) * double(y[i]);
    sumX += zx;
    sumY += zy;
    // Added in the order in which two Accumulate calls would add them, since the order affects the
    // rounding.
    double c = combined_[i];
    c += wx * zx;
    c += wy * zy;
    combined_[i] = c;
  }
  stepSums_[channel] += sumX * wx;
  stepSums_[channel + 1] += sumY * wy;
}

// Moves time on by n samples once the channels of that run have been accumulated. It updates the
// sliding windows on their grid and returns true when a 0.1 s step has ended, the moment at which
// gated values can change.
bool LoudnessMeasure::Advance(unsigned n) {
  n = std::min<unsigned>(n, unsigned(combined_.size()));
  // Runs that end where the windows are read, on the grid of kStep samples.
  for (unsigned i = 0; i < n;) {
    const unsigned toRead = SlidingPower::kStep - unsigned((samples_ - windowStart_ + i) % SlidingPower::kStep);
    const unsigned m = std::min(n - i, toRead);
    SlidingPower::PushRunPair(momentaryWindow_, shortTermWindow_, combined_.data() + i, m);
    i += m;
    if (m == toRead) {
      // Divides by the full window length even while the window is still filling, so both values
      // climb from zero after a start or restart.
      momentary_ = kPowerOffset * momentaryWindow_.Sum() / momentaryWindow_.Window();
      shortTerm_ = kPowerOffset * shortTermWindow_.Sum() / shortTermWindow_.Window();
      // Adding and subtracting block sums can leave a tiny remainder, even a negative one, after
      // silence. Clearing it keeps the square roots in FillLevelResult defined.
      if (momentary_ < 1e-30) momentary_ = 0;
      if (shortTerm_ < 1e-30) shortTerm_ = 0;
    }
  }
  // Accumulate adds to this row, so the part just used must be zero before the next run.
  std::fill(combined_.begin(), combined_.begin() + n, 0.0);
  stepFill_ += n;
  samples_ += n;
  // The sum below is divided by exactly stepLength_ and the fill restarts at 0, so a run must not
  // cross the end of a step. Measure limits its runs with SamplesToStepEnd for this.
  if (stepFill_ < stepLength_) return false;
  double p = 0;
  for (double& s : stepSums_) {
    p += s;
    s = 0;
  }
  energy_ += p;
  p = kPowerOffset * p / stepLength_;
  stepFill_ = 0;
  ring_[windowSteps_ % 30] = p;
  ++steps_;
  ++windowSteps_;
  // The gating blocks of the integrated loudness and the short-term values
  // of the loudness range, on the step grid.
  double m = 0, s = 0;
  // Walks from the newest step to the oldest. With windowSteps_ just raised to 1, k = 0 reads slot
  // 30 % 30 = 0, the one written above. The newest four steps make up the 0.4 s block, all thirty
  // the 3 s one.
  for (unsigned k = 0; k < 30; ++k) {
    const double v = ring_[(windowSteps_ + 30 - 1 - k) % 30];
    if (k < 4) m += v;
    s += v;
  }
  // A new 0.4 s block is entered at each step, so neighbouring blocks share three of their four
  // steps.
  if (HasMomentaryBlock()) momentaryHist_.Add(m / 4.0);
  if (HasShortTermBlock()) shortTermHist_.Add(s / 30.0);
  return true;
}

double LoudnessMeasure::UngatedPower() const {
  // energy_ grows when a step ends, so the divisor counts whole steps too; the samples of an open
  // step are in neither.
  const uint64_t whole = steps_ * stepLength_;
  return whole ? double(kPowerOffset * energy_ / whole) : 0.0;
}

// Measures several meters as if their material were one programme. Ungated, the energies are
// pooled and divided by the pooled sample count, so a longer measurement weighs more. Gated, a
// first pass forms one common gate and a second sums the bins above it. Averaging the finished
// values of each meter would differ, because a loud meter raises the gate for a quiet one. The
// result is empty when nothing was measured.
checked_value<double> LoudnessMeasure::CombinedIntegratedPower(const std::vector<const LoudnessMeasure*>& measures,
                                                               bool gate) {
  if (!gate) {
    long double energy = 0;
    uint64_t samples = 0;
    for (const LoudnessMeasure* m : measures) {
      if (!m) continue;
      energy += m->energy_;
      samples += m->steps_ * m->stepLength_;
    }
    if (samples == 0) return checked_value<double>();
    return checked_value<double>(double(kPowerOffset * energy / samples));
  }
  long double powerSum = 0;
  uint64_t blocks = 0;
  for (const LoudnessMeasure* m : measures) {
    if (!m) continue;
    powerSum += m->momentaryHist_.powerSum;
    blocks += m->momentaryHist_.blocks;
  }
  const double gateDB = Histogram::GateDB(powerSum, blocks, -10.0);
  long double power = 0;
  uint64_t count = 0;
  for (const LoudnessMeasure* m : measures) {
    if (!m) continue;
    const unsigned bins = m->momentaryHist_.Bins();
    // The starting bin is worked out per histogram, as their bin layouts need not agree.
    for (unsigned i = m->momentaryHist_.StartBin(gateDB); i < bins; ++i) {
      power += m->momentaryHist_.powers[i];
      count += m->momentaryHist_.counts[i];
    }
  }
  if (count == 0) return checked_value<double>();
  return checked_value<double>(double(power / count));
}

// Evaluates the histograms without changing them, so it may be repeated with either setting of the
// gate. With the gate on and no blocks held, the integrated value stays as it was. The loudness
// range ignores the switch and uses its own gate, 20 dB below the mean.
void LoudnessMeasure::UpdateGated(bool gate) {
  if (!gate) {
    integrated_ = UngatedPower();
  } else if (momentaryHist_.blocks) {
    const unsigned start = momentaryHist_.GateStart(-10.0);
    long double power = 0;
    uint64_t count = 0;
    // Bins outside first to end are empty, so the loop can skip them.
    for (unsigned i = std::max(start, momentaryHist_.first); i < momentaryHist_.end; ++i) {
      power += momentaryHist_.powers[i];
      count += momentaryHist_.counts[i];
    }
    integrated_ = count ? double(power / count) : 0.0;
  }
  if (shortTermHist_.blocks) {
    const unsigned start = shortTermHist_.GateStart(-20.0);
    const unsigned bins = shortTermHist_.Bins();
    const double perDB = shortTermHist_.binsPerDB;
    uint64_t total = 0;
    const unsigned from = std::max(start, shortTermHist_.first), to = shortTermHist_.end;
    for (unsigned i = from; i < to; ++i) total += shortTermHist_.counts[i];
    // With nothing above the gate there is no range; -400 at both ends marks that.
    if (start >= bins || total == 0) {
      rangeLow_ = rangeHigh_ = -400;
      return;
    }
    auto percentile = [&](double q) {
      // Finds where a share q of the counted values lies below, with a fraction inside the bin.
      // With 20 values and q = 0.10 the target is 2. If the first bins hold 1 and 3, the second
      // one passes it and the fraction is (2 - 1) / 3, a third of the way into that bin.
      const double target = q * double(total);
      uint64_t before = 0;
      // Empty bins before the first held one or after the last cannot end
      // the search (the last ends it: total > target).
      for (unsigned j = from; j < to; ++j) {
        const uint64_t c = shortTermHist_.counts[j];
        if (double(before + c) > target) {
          const double fraction = (target - double(before)) / double(c);
          return (j + fraction) / perDB + kFloorDB;
        }
        before += c;
      }
      return double(bins - 1) / perDB + kFloorDB;
    };
    rangeLow_ = percentile(0.10);
    rangeHigh_ = percentile(0.95);
  }
}

// ---- Leq ----

LeqMeasure::LeqMeasure(double sampleRate)
    : stepLength_(std::max(1u, RoundHalfAway(0.1 * sampleRate))), ring_(20, 0.0) {}

void LeqMeasure::Reset() {
  RestartWindows();
  steps_ = samples_ = 0;
  energy_ = 0;
}

// Clears the open step and the ring but keeps energy_, samples_ and steps_. The total goes on, and
// since steps_ still gives the next slot, a zeroed ring fills correctly from wherever it stands.
void LeqMeasure::RestartWindows() {
  stepSum_ = 0;
  stepFill_ = 0;
  std::fill(ring_.begin(), ring_.end(), 0.0);
  leq300_ = leq2000_ = 0;
}

// Called once per channel before a single Advance, so the channels' powers add up and are not
// averaged.
void LeqMeasure::Accumulate(const float* x, unsigned n) {
  double sum = 0;
  for (unsigned i = 0; i < n; ++i) sum += double(x[i]) * double(x[i]);
  stepSum_ += sum;
  energy_ += sum;
}

void LeqMeasure::Advance(unsigned n) {
  stepFill_ += n;
  samples_ += n;
  if (stepFill_ < stepLength_) return;
  // Twenty steps of 0.1 s: the newest three give the 0.3 s value and all twenty the 2 s value.
  // Slots not yet written count as silence.
  ring_[steps_ % 20] = stepSum_ / stepLength_;
  ++steps_;
  stepSum_ = 0;
  stepFill_ = 0;
  double s3 = 0, s20 = 0;
  for (unsigned k = 0; k < 20; ++k) {
    const double v = ring_[(steps_ + 20 - 1 - k) % 20];
    if (k < 3) s3 += v;
    s20 += v;
  }
  leq300_ = s3 / 3.0;
  leq2000_ = s20 / 20.0;
}

namespace {
std::vector<double> DesignLeqWeightingUncached(bool itu468, double fs) {
  // The target curve is given at N / 2 + 1 = 8193 frequencies from 0 to half the rate, about 2.9
  // Hz apart at 48000 Hz.
  const unsigned N = 16384;
  std::vector<float> mag(N / 2 + 1);
  static const double kF[21] = {31.5, 63,   100,  200,  400,   800,   1000,  2000,  3150,  4000, 5000,
                                6300, 7100, 8000, 9000, 10000, 12500, 14000, 16000, 20000, 31500};
  static const double kDB[21] = {-29.9, -23.9, -19.8, -13.8, -7.8, -1.9, 0.0,  5.6,   9.0,   10.5, 11.7,
                                 12.2,  12.0,  11.4,  10.1,  8.1,  0.0,  -5.3, -11.7, -22.2, -42.7};
  for (unsigned j = 0; j <= N / 2; ++j) {
    const double f = j * fs / N;
    double db;
    if (!itu468) {
      // The A-weighting curve in closed form, raised by 2 dB so that it passes 1 kHz at about 0
      // dB. At f = 0 it is 0, so no logarithm is needed.
      const double f2 = f * f;
      const double r = 12200.0 * 12200.0 * f2 * f2 /
                       ((f2 + 20.6 * 20.6) * std::sqrt((f2 + 107.7 * 107.7) * (f2 + 737.9 * 737.9)) *
                        (f2 + 12200.0 * 12200.0));
      mag[j] = float(r * std::pow(10.0, 2.0 / 20.0));
      continue;
    }
    // Linear in ln(f + 10) between the table's points; the end segments
    // are extended beyond the table.
    const double x = std::log(f + 10.0);
    unsigned k = 0;
    while (k < 19 && f > kF[k + 1]) ++k;
    const double x0 = std::log(kF[k] + 10.0), x1 = std::log(kF[k + 1] + 10.0);
    // For 1500 Hz the segment runs from 1000 Hz (0.0) to 2000 Hz (5.6); x lies 0.584 of the way
    // along, which gives 3.3 dB. Taking off 5.6 dB places the 0 dB point at 2 kHz and leaves about
    // -2.3 dB here.
    db = kDB[k] + (kDB[k + 1] - kDB[k]) * (x - x0) / (x1 - x0) - 5.6;
    mag[j] = db < -400.0 ? 0.0f : float(std::pow(10.0, db / 20.0));
  }
  // Order 12 takes 13 numerator and 13 denominator coefficients.
  std::vector<double> c(26);
  DesignIIRFromMagnitude(mag.data(), 12, N, c.data(), 65536, nullptr, 9.0f);
  return c;
}
}  // namespace

std::vector<double> DesignLeqWeighting(bool itu468, double fs) {
  // Designs are made on the UI thread when meters are built; each rate once.
  static std::mutex mutex;
  static std::map<std::pair<bool, double>, std::vector<double>> cache;
  // Held during the design as well, so a second caller with the same key waits and then finds the
  // entry. The result is returned as a copy, and no caller keeps a reference into the map.
  std::lock_guard<std::mutex> lock(mutex);
  auto key = std::make_pair(itu468, fs);
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, DesignLeqWeightingUncached(itu468, fs)).first;
  return it->second;
}

// ---- Level ----

Level::Level(ElementHost* host, ChannelConfig config, const String& name, const Settings& settings, float sampleRate)
    : ElementDispatcher(host, name, config, 0, 0, sampleRate, 1),
      settings_(settings),
      numChannels_(GetNumChannels()),
      maxBlock_(GetMaxBlockSize()),
      sampleRate_(sampleRate) {
  truePeakFactor_ = 4;
  truePeakTaps_ = settings.fastTruePeak ? 16 : 32;
  loudnessWeights_ = LoudnessWeights(config, numChannels_);

  // Delegate i belongs to stream i; Publish pairs them by index.
  for (unsigned i = 0; i < settings.streamCount; ++i)
    streamDelegates_.push_back(std::make_shared<MeterResultDelegate<LevelResult>>(
        this, String("LevelMeter Stream Level") + String(" %1").Arg(i)));
  loudnessDelegate_.reset(new MeterResultDelegate<LoudnessHistoryResult>(this, String("LevelMeter Loudness")));
  surroundDelegate_.reset(new MeterResultDelegate<SurroundResult>(this, String("LevelMeter Surround Level")));

  // Runs before the streams are built. The callbacks loop over streams_ or test its size, so one
  // that fires during registration finds nothing to reset.
  RegisterParams(settings);

  BiquadCoeffs k1, k2;
  KWeightingShelf(k1, sampleRate);
  KWeightingHighPass(k2, sampleRate);
  // Dividing by a0 gives the filter its leading denominator coefficient of 1.0, the fourth entry.
  const double c1[6] = {k1.b0 / k1.a0, k1.b1 / k1.a0, k1.b2 / k1.a0, 1.0, k1.a1 / k1.a0, k1.a2 / k1.a0};
  const double c2[6] = {k2.b0 / k2.a0, k2.b1 / k2.a0, k2.b2 / k2.a0, 1.0, k2.a1 / k2.a0, k2.a2 / k2.a0};
  std::vector<double> leqA, leqM;
  // The designs are costly and are left out when no stream would use them.
  if (!settings.loudnessDisabled && numChannels_ && settings.streamCount) {
    leqA = DesignLeqWeighting(false, sampleRate);
    leqM = DesignLeqWeighting(true, sampleRate);
  }
  // The true peak's interpolation filter at the oversampled rate.
  ResampleInt truePeakDesign;
  // A length of factor times taps: 4 * 32 = 128 coefficients, or 64 with the fast setting.
  truePeakDesign.Design(int(truePeakFactor_), 1, int(truePeakFactor_ * truePeakTaps_), 9.0f);
  for (unsigned i = 0; i < settings.streamCount; ++i) {
    std::unique_ptr<Stream> s(new Stream);
    s->channels.resize(numChannels_);
    if (settings.longTermStatistics)
      for (Channel& c : s->channels) c.smoother.Init(RoundHalfAway(0.05 * sampleRate), 0.0f);
    s->newData = AllConsumerBits();
    if (numChannels_) s->upsampler.Init(numChannels_, truePeakFactor_, truePeakDesign.GetTaps(), maxBlock_);
    // With loudness disabled, the loudness and Leq pointers stay null, which is why other methods
    // test them before use.
    if (!settings.loudnessDisabled && numChannels_) {
      s->loudness.reset(new LoudnessMeasure(numChannels_, sampleRate, loudnessWeights_));
      s->kWeighting.Init(numChannels_, c1, c2, maxBlock_);
      s->leqA.reset(new IIRFilter(12, leqA.data(), 1, numChannels_));
      s->leqM.reset(new IIRFilter(12, leqM.data(), 1, numChannels_));
      s->leqA->ReserveScratch(maxBlock_);
      s->leqM->ReserveScratch(maxBlock_);
      s->leq.reset(new LeqMeasure(sampleRate));
    }
    streams_.push_back(std::move(s));
  }

  SizeChannelBuffers(midSide_, midSidePtrs_, numChannels_, maxBlock_);
  SizeChannelBuffers(weighted_, weightedPtrs_, numChannels_, maxBlock_);
  SizeChannelBuffers(leqWeighted_, leqWeightedPtrs_, numChannels_, maxBlock_);
  SizeChannelBuffers(meanSquares_, meanSquarePtrs_, numChannels_, maxBlock_);
  // A channel's upsampled buffer consists of truePeakFactor_ rows this far apart. Row p holds
  // phase p for each input sample, so one row can be searched as plain consecutive floats.
  rowStride_ = PhaseInterpolator::RowLength(maxBlock_);
  SizeChannelBuffers(upsampled_, upsampledPtrs_, numChannels_, rowStride_ * truePeakFactor_);
  // For each channel there are kMaxKeptRuns entries of kMaxTruePeakRows + 1 floats: first the
  // run's largest input magnitude, then one value per upsampled row. Measure writes this layout
  // and MeasureTruePeak reads it, so they must change together.
  runMaxima_.assign(size_t(kMaxMeasuredChannels) * kMaxKeptRuns * (kMaxTruePeakRows + 1), 0.0f);
  squares_.assign(settings.longTermStatistics ? maxBlock_ : 0, 0.0f);
  // Silence that pushes the upsampler's delay out at the end of a measurement.
  SizeChannelBuffers(zeros_, zeroPtrs_, numChannels_, std::min(maxBlock_, truePeakTaps_ / 2 + 1));
  // The over indicator stays lit for 0.2 s, which is 75 sub-blocks at 48000 Hz.
  overHoldSubBlocks_ = RoundHalfAway(sampleRate * 0.2 / kSubBlock);

  finishParamRegistration();
}

Level::~Level() = default;

// One bit per polling consumer, so three consumers give 7. A count of 32 has its own branch
// because shifting a 32-bit value by 32 is undefined.
uint32_t Level::AllConsumerBits() const {
  const unsigned n = std::min(settings_.consumerCount, 32u);
  return n >= 32 ? 0xFFFFFFFFu : ((1u << n) - 1u);
}

void Level::RegisterParams(const Settings& st) {
  const int config = st.persistInPreferences ? ParamAttributes::kSaveToConfig : ParamAttributes::kSaveWithState;
  const int state = ParamAttributes::kSaveWithState;
  // Turning a measure on or off starts the measurement over, so that totals and maxima do not mix
  // spans with and without it.
  auto reset = [this](bool v) { OnMeasureSwitch(v); };
  auto resetEnum = [this](unsigned) { OnMeasureSwitch(true); };

  registerBoolParam(kEnable, String("Enable"), true, &enable_, [this](bool on) {
    if (!on) ResetDSP();
  }).SetSerializeMode(config);
  registerBoolParam(kShowPeakHold, String("Show Peak Hold"), true, &showPeakHold_).SetSerializeMode(config);
  registerBoolParam(kDetectIntersamplePeaks, String("Detect Intersample Peaks"),
                    st.detectIntersamplePeaksDefault.valid() ? st.detectIntersamplePeaksDefault.get() : false,
                    &detectTruePeak_)
      .SetSerializeMode(config);
  registerBoolParam(kCubicInterpolation, String("Enable cubic interpolation for intersample peak detection"),
                    st.cubicInterpolationDefault.valid() ? st.cubicInterpolationDefault.get() : true, &cubic_)
      .SetSerializeMode(state);
  registerBoolParam(kEnableRMS, String("Enable RMS"), st.enableRMSDefault.valid() ? st.enableRMSDefault.get() : true,
                    &enableRMS_, reset)
      .SetSerializeMode(config);
  registerBoolParam(kEnablePeak, String("Enable Peak"),
                    st.enablePeakDefault.valid() ? st.enablePeakDefault.get() : true, &enablePeak_, reset)
      .SetSerializeMode(config);
  if (st.loudnessDisabled) {
    // The parameter is still registered, but it writes to a dummy field; enableLUFS_ therefore
    // stays false whatever a stored setting says.
    enableLUFS_ = false;
    registerBoolParam(kEnableLUFS, String("Enable LUFS"), false, &lufsDummy_).SetSerializeMode(config);
  } else {
    registerBoolParam(kEnableLUFS, String("Enable LUFS"),
                      st.enableLUFSDefault.valid() ? st.enableLUFSDefault.get() : false, &enableLUFS_, reset)
        .SetSerializeMode(config);
  }
  registerBoolParam(kEnableLeq, String("Enable Leq"), false, &enableLeq_, reset).SetSerializeMode(config);
  registerBoolParam(kEnableLUFSGate, String("Enable LUFS gate"), true, &gate_, [this](bool v) { OnGateChanged(v); })
      .SetSerializeMode(config);
  registerBoolParam(kLoudnessOverflow, String("Loudness Overflow"), false, &overflow_).SetSerializeMode(state);
  registerEnumParam(kPeakRMSScaleType, String("Peak/RMS Scale Type"), value_range<unsigned>(0, 1), 1, kScaleLabels,
                    &peakRMSScale_)
      .SetSerializeMode(config);
  registerEnumParam(kKSystemScaleType, String("K-System Scale Type"), value_range<unsigned>(0, 2), 1, kKSystemLabels,
                    &kSystem_, [this](unsigned v) {
                      kGain_ = std::pow(10.0f, kKSystemDB[std::min(v, 2u)] / 20.0f);
                      OnMeasureSwitch(true);
                    })
      .SetSerializeMode(config);
  registerEnumParam(kLUFSScaleType, String("LUFS Scale Type"), value_range<unsigned>(0, 4), 1, kLUFSScaleLabels,
                    &lufsScale_)
      .SetSerializeMode(config);
  registerEnumParam(kMeterSource, String("Meter Source"), value_range<unsigned>(0, 1), 0, kSourceLabels, &meterSource_,
                    resetEnum)
      .SetSerializeMode(config);
  registerEnumParam(kRMSTime, String("RMS Time"), value_range<unsigned>(0, 6), 2, kRMSTimeLabels, &rmsTime_,
                    [this](unsigned v) { OnRMSTime(v); })
      .SetSerializeMode(config);
  registerEnumParam(kRMSStandard, String("RMS Standard"), value_range<unsigned>(0, 1), 0, kRMSStandardLabels,
                    &rmsStandard_)
      .SetSerializeMode(config);
  registerEnumParam(kPeakHoldTime, String("Peak Hold Time"), value_range<unsigned>(0, 5), 3, kHoldLabels,
                    &peakHoldTime_, [this](unsigned v) { OnPeakHoldTime(v); })
      .SetSerializeMode(config);
  registerEnumParam(kReadoutType, String("Readout Type"), value_range<unsigned>(0, 1), 0, kReadoutLabels, &readoutType_)
      .SetSerializeMode(config);
  // Without loudness the range ends at 3, which leaves out the labels Momentary, Short Term and
  // Integrated.
  registerEnumParam(kDisplayType, String("Display Type"), value_range<unsigned>(0, st.loudnessDisabled ? 3 : 6), 2,
                    kDisplayLabels, &displayType_)
      .SetSerializeMode(config);
  registerEnumParam(kLeqWeightingFilter, String("Leq Weighting Filter"), value_range<unsigned>(0, 1), 0, kLeqLabels,
                    &leqWeighting_)
      .SetSerializeMode(config);
  registerEnumParam(kLUFSTargetType, String("LUFS Target Type"), value_range<unsigned>(0, 1), 0, kTargetTypeLabels,
                    &lufsTargetType_, [this](unsigned) { OnTargetChanged(); })
      .SetSerializeMode(config);
  registerFloatParam(kIntegratedLoudnessValue, String("Integrated Loudness Value"), value_range<float>(-180, 0), 0,
                     &integratedValue_)
      .SetSerializeMode(state);
  registerFloatParam(kPeakTarget, String("Peak Target"), value_range<float>(-20, 0), 0, &peakTarget_)
      .SetSerializeMode(config)
      .SetUnits(String("dB"));
  registerFloatParam(kLoudnessTarget, String("Loudness Target"), value_range<float>(-46, 0),
                     st.hasLoudnessTargetDefault ? st.loudnessTargetDefault : -23.0f, &loudnessTarget_,
                     [this](float) { OnTargetChanged(); })
      .SetSerializeMode(config);
  registerFloatParam(kLoudnessTolerance, String("Loudness Tolerance"), value_range<float>(0, 10), 0,
                     &loudnessTolerance_)
      .SetSerializeMode(state);
  registerBoolParam(kAllowDisablingTruePeakInLUFS, String("Allow disabling intersample peak detection in LUFS"), false,
                    &allowNoTruePeakInLUFS_)
      .SetSerializeMode(config);
}

// Turns the listed time into a one-pole coefficient with half that time as its time constant. For
// 300 ms at 48000 Hz, tau is 0.15 s and the coefficient about 0.000139. The decay over 128 samples
// is then about 0.982 for power and 0.991 for peaks. Peaks are amplitudes and take the square
// root, so both fall at the same rate in decibels.
void Level::OnRMSTime(unsigned value) {
  const double tau = kRMSTimeMs[std::min(value, 6u)] * 0.5 * 0.001;
  const double v = tau <= 0 ? 1.0 : 1.0 - std::exp(-1.0 / (tau * sampleRate_));
  rmsCoefficient_ = float(v);
  rmsDecayPerSubBlock_ = float(std::pow(1.0 - v, double(kSubBlock)));
  peakDecayPerSubBlock_ = float(std::pow(std::sqrt(1.0 - v), double(kSubBlock)));
  for (auto& s : streams_)
    for (Channel& c : s->channels) c.rmsState = 0;
}

void Level::OnPeakHoldTime(unsigned value) {
  // For 500 ms at 48000 Hz this is 24000 samples, or 187.5 sub-blocks, rounded to 188. A result of
  // 0 means that Measure lets held values stand without end.
  const uint32_t samples = RoundHalfAway(sampleRate_ * kHoldMs[std::min(value, 5u)] * 0.001);
  holdSubBlocks_ = RoundHalfAway(double(samples) / kSubBlock);
}

void Level::OnTargetChanged() {
  // A relative scale puts the target at 0 dB: a target of -23 gives a gain of about 14.1. On the
  // absolute scale the gain is 1.
  relativeTargetGain_ = lufsTargetType_ == 1 ? std::pow(10.0f, -loudnessTarget_ / 20.0f) : 1.0f;
}

void Level::OnMeasureSwitch(bool) {
  for (auto& s : streams_) ResetStream(*s, true);
  resetFlag_ = true;
  sampleCounter_ = 0;
}

// No reset is needed, as the histogram and the total energy are both kept whichever way the gate
// is set; the integrated value is just evaluated again.
void Level::OnGateChanged(bool) {
  if (!streams_.empty()) streams_[0]->newData = AllConsumerBits();
  UpdateGatedLoudness();
}

bool Level::IsTruePeakActive() const {
  // Loudness metering brings true-peak detection with it unless the separate parameter allows
  // going without.
  return detectTruePeak_ || (enableLUFS_ && !allowNoTruePeakInLUFS_);
}

bool Level::IsProcessingActive() const { return enable_ && IsRead(); }

// Decides whether somebody uses the results; if not, ProcessDSP skips the work. Living
// LevelMeterCommand objects count as pollers, and a subscriber on one delegate is enough.
bool Level::IsRead() const {
  if (settings_.measureWithoutUI || pollers_.load(std::memory_order_acquire) > 0) return true;
  if (ElementHost* host = GetHost())
    if (host->IsMeteringEnabled()) return true;
  for (const auto& d : streamDelegates_)
    if (d->HasSubscribers()) return true;
  return loudnessDelegate_->HasSubscribers() || surroundDelegate_->HasSubscribers();
}

void Level::SetActiveStream(unsigned stream) {
  if (stream < streams_.size()) activeStream_ = stream;
}

// Evaluates the active stream's histograms and carries the integrated maximum along. Measure calls
// it at each loudness step, FlushTruePeak at the end and OnGateChanged on a switch.
void Level::UpdateGatedLoudness() {
  if (activeStream_ >= streams_.size()) return;
  Stream& s = *streams_[activeStream_];
  if (!s.loudness || !enableLUFS_) return;
  s.loudness->UpdateGated(gate_);
  s.maxIntegrated = std::max(s.maxIntegrated, s.loudness->Integrated());
}

// Clears the running values, filters, loudness and sample counts in both cases. A full reset also
// drops maxima, clip counts, positions and long-term statistics, which otherwise survive.
void Level::ResetStream(Stream& s, bool full) {
  s.upsampler.Reset();
  for (Channel& c : s.channels) {
    c.meanSquare = c.heldMeanSquare = c.peak = c.heldPeak = 0;
    c.peakHoldCounter = c.rmsHoldCounter = c.overHoldCounter = 0;
    c.rmsState = 0;
    c.subPeak = 0;
    std::fill(c.magnitudeTail, c.magnitudeTail + 4, 0.0f);
    if (full) {
      c.maxPeak = c.maxMeanSquare = 0;
      c.clipCount = 0;
      c.maxSamplePeak = c.maxTruePeak = 0;
      // An empty checked_value means that no position has been found yet, which a plain 0 could
      // not tell from the first sample.
      c.maxSamplePeakPosition = c.maxTruePeakPosition = c.lastOverTargetPosition = checked_value<uint64_t>();
      c.energySum = c.sampleSum = 0;
      c.smoother.Reset();
      s.smootherSamples = 0;
      // Starts far above real powers so that the first smoothed value replaces it.
      c.minSmoothedPower = 1e12;
      c.maxSmoothedPower = 0;
      c.minSmoothedPosition = c.maxSmoothedPosition = checked_value<uint64_t>();
    }
  }
  if (full) s.clipLatched = 0;
  s.over = 0;
  s.heldMomentary = 0;
  s.momentaryHoldCounter = 0;
  if (full) {
    s.maxMomentary = s.maxShortTerm = s.maxIntegrated = 0;
    s.maxMomentaryPosition = s.maxShortTermPosition = checked_value<uint64_t>();
    s.statisticsSamples = 0;
  }
  if (s.loudness) {
    s.loudness->Reset();
    s.kWeighting.Reset();
    s.leqA->Reset();
    s.leqM->Reset();
    s.leq->Reset();
  }
  s.samples = 0;
  s.subBlocks = 0;
  s.subFill = 0;
  s.resetPending = false;
  s.newData = AllConsumerBits();
}

// Joins a stream again after blocks it did not see. Filters, smoothers and open windows are
// emptied, because their contents come from before the gap; totals, maxima and s.samples carry on.
// This is milder than ResetStream, which starts the measurement over.
void Level::RestartWindows(Stream& s) {
  s.upsampler.Reset();
  for (Channel& c : s.channels) {
    // The open sub-block's peak counts, as its end would have counted it.
    if (enablePeak_ && c.subPeak > 0) {
      c.peak = std::max(c.peak, c.subPeak);
      c.heldPeak = std::max(c.heldPeak, c.peak);
      c.maxPeak = std::max(c.maxPeak, c.peak);
    }
    c.subPeak = 0;
    c.rmsState = 0;
    std::fill(c.magnitudeTail, c.magnitudeTail + 4, 0.0f);
    c.smoother.Reset();
  }
  s.smootherSamples = 0;
  // A fresh sub-block begins here, matching the peaks and RMS states cleared above.
  s.subFill = 0;
  if (s.loudness) {
    s.loudness->RestartWindows();
    s.kWeighting.Reset();
    s.leqA->Reset();
    s.leqM->Reset();
    s.leq->RestartWindows();
  }
}

void Level::ResetStreams(bool full) {
  resetFlag_ = true;
  sampleCounter_ = 0;
  for (auto& s : streams_) ResetStream(*s, full);
}

void Level::ResetDSP() {
  ResetStreams(false);
  // Set after ResetStreams, which would clear it again. The next measured block that has stream 0
  // active then resets it in full.
  if (!streams_.empty()) streams_[0]->resetPending = true;
}

void Level::ResetClipIndicator(unsigned stream, unsigned channel) {
  if (stream >= streams_.size() || channel >= numChannels_ || channel >= 32) return;
  Stream& s = *streams_[stream];
  // Clears one channel's bit atomically and leaves the others. Channels from 32 on have no bit,
  // hence the range check above.
  s.clipLatched.fetch_and(~(1u << channel));
  s.over.fetch_and(~(1u << channel));
  s.channels[channel].clipCount = 0;
  s.newData = AllConsumerBits();
}

void Level::ResetChannel(unsigned stream, unsigned channel, bool restart) {
  if (stream >= streams_.size() || channel >= numChannels_) return;
  Stream& s = *streams_[stream];
  Channel& c = s.channels[channel];
  c.heldPeak = c.maxPeak = 0;
  c.heldMeanSquare = c.maxMeanSquare = 0;
  // These maxima belong to the whole stream, so resetting one channel clears them for its
  // neighbours as well.
  s.maxMomentary = s.maxShortTerm = s.maxIntegrated = 0;
  if (restart) s.resetPending = true;
  s.newData = AllConsumerBits();
}

void Level::ResetAll(bool restart) {
  for (unsigned st = 0; st < streams_.size(); ++st)
    for (unsigned c = 0; c < numChannels_; ++c) ResetChannel(st, c, restart);
  // Leaves the full reset to the next measured block, where ProcessDSP takes the request and
  // clears it in one exchange.
  fullResetRequested_ = true;
}

void Level::ResetAllClipIndicators() {
  fullResetRequested_ = true;
  for (unsigned st = 0; st < streams_.size(); ++st)
    for (unsigned c = 0; c < numChannels_; ++c) ResetClipIndicator(st, c);
}

bool Level::ProcessesIdle(unsigned frames) {
  if (streams_.empty() || frames == 0) return true;
  // An enabled meter that nobody reads still needs one call of ProcessDSP, which notes the gap in
  // skippedUnread_. After that, further blocks can be skipped.
  return !IsProcessingActive() && (!enable_ || skippedUnread_);
}

void Level::ProcessDSP(unsigned frames, float** channels) {
  if (streams_.empty() || frames == 0) return;
  if (!IsProcessingActive()) {
    if (enable_) skippedUnread_ = true;
    return;
  }
  // Must come before measuring: the filters and windows still hold audio from before the skipped
  // blocks.
  if (skippedUnread_) {
    skippedUnread_ = false;
    for (auto& st : streams_) RestartWindows(*st);
  }
  if (fullResetRequested_.exchange(false)) ResetStreams(true);
  // The work buffers hold maxBlock_ samples per channel, so the frames beyond that are not
  // measured.
  frames = std::min(frames, maxBlock_);
  Stream& s = *streams_[activeStream_];
  if (s.resetPending) ResetStream(s, true);
  if (numChannels_ == 0 || numChannels_ > kMaxMeasuredChannels) return;
  Measure(s, frames, channels);
  Util::CountOne(measuredBlocks_);
  Publish(frames);
  // Cleared after Publish, so the reset shows in the results of one block.
  resetFlag_ = false;
}

void Level::Measure(Stream& s, unsigned n, float** in) {
  float** src = in;
  // Mid and side replace left and right for metering unless loudness is on, since its weights go
  // by the channels' roles.
  if (meterSource_ == 1 && numChannels_ >= 2 && !enableLUFS_) {
    FoldMidSide(in, numChannels_, n, midSidePtrs_.data());
    src = midSidePtrs_.data();
  }
  const bool truePeak = IsTruePeakActive();
  const unsigned F = truePeakFactor_;
  if (truePeak)
    for (unsigned c = 0; c < numChannels_; ++c) s.upsampler.Process(c, src[c], n, upsampledPtrs_[c], rowStride_);
  const bool lufs = enableLUFS_ && s.loudness;
  // With loudness and RMS, the mean squares run beside the weighting: the
  // value after each sample into a row, read at the ends of the runs below.
  const bool squaresRun = lufs && enableRMS_;
  if (squaresRun) {
    // The weighting filter wants the states as one plain array, while they live in separate
    // Channel objects. They are copied out and back around the call.
    float states[kMaxMeasuredChannels];
    for (unsigned c = 0; c < numChannels_; ++c) states[c] = s.channels[c].rmsState;
    s.kWeighting.Process(n, src, weightedPtrs_.data(), rmsCoefficient_, states, meanSquarePtrs_.data());
    for (unsigned c = 0; c < numChannels_; ++c) s.channels[c].rmsState = states[c];
  } else if (lufs) {
    s.kWeighting.Process(n, src, weightedPtrs_.data());
  }
  const bool leq = enableLeq_ && s.leq;
  if (leq) (leqWeighting_ == 1 ? s.leqM : s.leqA)->ProcessChannels(n, src, leqWeightedPtrs_.data());
  // A peak target of 0 dB gives about 1.000001 and -1 dB about 0.891252. The small margin keeps a
  // sample exactly at the target from counting as a clip.
  const float clipThreshold = std::pow(10.0f, peakTarget_ / 20.0f) + 1e-6f;
  const bool anyMeasure = enablePeak_ || enableRMS_ || enableLUFS_ || enableLeq_;

  const uint64_t blockStart = s.samples;
  // Has to run before the loop below, which moves s.samples on; the positions found there count
  // from the block's first sample.
  if (settings_.longTermStatistics) MeasureStatistics(s, n, src);
  // The runs below take the largest magnitudes of the input and of each
  // true-peak row (over the part of the row the whole-block search takes)
  // once per run; the whole-block maxima are read from them after the runs.
  RunMaxima maxima;
  for (unsigned p = 0; p < F && p < kMaxTruePeakRows; ++p) {
    const unsigned total = n * F;
    // Counts the values of row p that lie before the block's last two in time order. With n = 4
    // and F = 4 the rows count 4, 4, 3 and 3, together 14 of the 16 values.
    maxima.rowCount[p] = total >= p + 3 ? (total - 3 - p) / F + 1 : 0;
  }
  maxima.kept = anyMeasure && F <= kMaxTruePeakRows;

  // Sub-blocks of 128 samples run on a grid counted from the stream's reset,
  // whatever the host's blocks: runs end at sub-block ends and at the
  // loudness and Leq steps, the ballistics step at each sub-block end.
  for (unsigned start = 0; start < n;) {
    // With 100 samples already in the sub-block, a block of 512 splits into runs of 28, 128, 128,
    // 128 and 100, unless a loudness or Leq step ends sooner.
    unsigned N = std::min(kSubBlock - s.subFill, n - start);
    if (lufs) N = std::min(N, s.loudness->SamplesToStepEnd());
    if (leq) N = std::min(N, s.leq->SamplesToStepEnd());
    if (anyMeasure) {
      if (squaresRun) {
        // The row holds the value after each sample, so the run's last entry is the state a
        // recursion stopped here would have.
        for (unsigned c = 0; c < numChannels_; ++c) s.channels[c].rmsState = meanSquarePtrs_[c][start + N - 1];
      } else if (enableRMS_) {
        // Two channels per pass, so that their recursions overlap.
        const float k = rmsCoefficient_;
        unsigned c = 0;
        for (; c + 1 < numChannels_; c += 2) {
          const float* x = src[c] + start;
          const float* y = src[c + 1] + start;
          float p = s.channels[c].rmsState, q = s.channels[c + 1].rmsState;
          for (unsigned i = 0; i < N; ++i) {
            p += (x[i] * x[i] - p) * k;
            q += (y[i] * y[i] - q) * k;
          }
          s.channels[c].rmsState = p;
          s.channels[c + 1].rmsState = q;
        }
        if (c < numChannels_) {
          const float* x = src[c] + start;
          float p = s.channels[c].rmsState;
          for (unsigned i = 0; i < N; ++i) p += (x[i] * x[i] - p) * k;
          s.channels[c].rmsState = p;
        }
      }
      for (unsigned c = 0; c < numChannels_; ++c) {
        Channel& ch = s.channels[c];
        const float* x = src[c] + start;
        float m = 0;
        uint32_t clips = 0;
        // Only a run that reaches the clip threshold is gone through sample
        // by sample, to count its clipped samples.
        const float* u = upsampledPtrs_[c] + start;
        float upsampled = 0.0f;
        // Once the table is full, a run is searched without keeping its maxima, and after the loop
        // the whole block is searched instead.
        const bool keep = maxima.kept && maxima.runs < kMaxKeptRuns;
        float* kept = keep ? runMaxima_.data() + (size_t(c) * kMaxKeptRuns + maxima.runs) * (kMaxTruePeakRows + 1)
                           : nullptr;
        if (truePeak) {
          for (unsigned k = 0; k < F; ++k) {
            const float* row = u + size_t(k) * rowStride_;
            if (!keep) {
              upsampled = LargestMagnitude(row, N, upsampled);
              continue;
            }
            // The part of the run the whole-block search takes, then the rest.
            const unsigned limit = std::min(start + N, std::max(start, maxima.rowCount[k]));
            // -1 marks a run that has no values in the searched part. Kept maxima are compared
            // with a largest value of at least 0, so such a run is not chosen later.
            const float searched = limit > start ? LargestMagnitude(row, limit - start, 0.0f) : -1.0f;
            const float rest = limit < start + N ? LargestMagnitude(row + (limit - start), start + N - limit, 0.0f)
                                                 : 0.0f;
            kept[1 + k] = searched;
            upsampled = std::max(upsampled, std::max(std::max(searched, 0.0f), rest));
          }
        }
        float reached;
        if (keep) {
          kept[0] = LargestMagnitude(x, N, 0.0f);
          reached = std::max(upsampled, kept[0]);
        } else {
          reached = LargestMagnitude(x, N, upsampled);
        }
        // With no magnitude at the threshold there can be no clip, and the run's largest value is
        // already known.
        if (reached < clipThreshold) {
          m = reached;
        } else if (truePeak) {
          for (unsigned i = 0; i < N; ++i) {
            float mi = 0;
            // The sample and its upsampled phases are taken together, so one input sample adds at
            // most one clip however many phases exceed the threshold.
            for (unsigned k = 0; k < F; ++k) mi = std::max(mi, std::fabs(u[size_t(k) * rowStride_ + i]));
            mi = std::max(mi, std::fabs(x[i]));
            m = std::max(m, mi);
            if (mi >= clipThreshold) ++clips;
          }
        } else {
          for (unsigned i = 0; i < N; ++i) {
            const float mi = std::fabs(x[i]);
            m = std::max(m, mi);
            if (mi >= clipThreshold) ++clips;
          }
        }
        ch.subPeak = std::max(ch.subPeak, m);
        if (settings_.countClips && clips && c < 32) {
          // The mask has 32 bits, so later channels neither latch nor count clips.
          s.clipLatched.fetch_or(1u << c);
          ch.clipCount += clips;
        }
        // Feeds the measure for each channel; its time moves on once, after this loop.
        if (leq) s.leq->Accumulate(leqWeightedPtrs_[c] + start, N);
      }
      if (lufs) {
        // Two channels per pass, so that their sums overlap.
        unsigned c = 0;
        for (; c + 1 < numChannels_; c += 2)
          s.loudness->AccumulatePair(c, weightedPtrs_[c] + start, weightedPtrs_[c + 1] + start, N);
        if (c < numChannels_) s.loudness->Accumulate(c, weightedPtrs_[c] + start, N);
      }
      if (maxima.kept) {
        if (maxima.runs < kMaxKeptRuns) {
          maxima.starts[maxima.runs] = start;
          maxima.ends[maxima.runs] = start + N;
          ++maxima.runs;
        } else {
          // A run without a slot would be missing from the block's maxima, so the table is dropped
          // as a whole for this block.
          maxima.kept = false;
        }
      }
    }
    s.samples += N;
    s.subFill += N;
    if (leq) s.leq->Advance(N);
    // Follows the accumulation of all channels, since Advance consumes and clears their common
    // row. The histograms are evaluated again when a 0.1 s step has ended.
    if (lufs && s.loudness->Advance(N)) UpdateGatedLoudness();
    start += N;
    if (s.subFill < kSubBlock) continue;
    s.subFill = 0;
    ++s.subBlocks;
    if (anyMeasure) {
      for (unsigned c = 0; c < numChannels_; ++c) {
        Channel& ch = s.channels[c];
        const float m = ch.subPeak;
        ch.subPeak = 0;
        if (enablePeak_) {
          // The old peak decays first and the new sub-block may then raise it. Values below the
          // floor become 0 so that the decay ends instead of creeping on through ever smaller
          // numbers.
          ch.peak = ch.peak > kFloor ? ch.peak * peakDecayPerSubBlock_ : 0.0f;
          ch.peak = std::max(ch.peak, m);
          if (c < 32) {
            if (enableLUFS_ && m > kOverThreshold) {
              s.over.fetch_or(1u << c);
              // A counter of 1 means just lit and 0 means dark. With a hold of 75 sub-blocks, the
              // bit goes out in the 75th sub-block after the last one over the threshold.
              ch.overHoldCounter = 1;
            } else if (ch.overHoldCounter != 0 && ++ch.overHoldCounter > overHoldSubBlocks_) {
              ch.overHoldCounter = 0;
              s.over.fetch_and(~(1u << c));
            }
          }
          if (ch.heldPeak < ch.peak) {
            ch.heldPeak = ch.peak;
            ch.peakHoldCounter = 1;
          } else {
            if (ch.peakHoldCounter != 0) {
              // The counter runs while the peak is held and goes back to 0 when the time is up;
              // from then on the held peak decays, but not below the current peak. If
              // holdSubBlocks_ is 0, the time does not run out.
              ++ch.peakHoldCounter;
              if (holdSubBlocks_ != 0 && ch.peakHoldCounter > holdSubBlocks_) ch.peakHoldCounter = 0;
            }
            if (ch.peakHoldCounter == 0) ch.heldPeak = ch.heldPeak > kFloor ? ch.heldPeak * peakDecayPerSubBlock_ : 0;
            ch.heldPeak = std::max(ch.heldPeak, ch.peak);
          }
          ch.maxPeak = std::max(ch.maxPeak, ch.peak);
        }
        if (enableRMS_) {
          const float state = ch.rmsState;
          ch.meanSquare = state;
          ch.maxMeanSquare = std::max(ch.maxMeanSquare, state);
          if (state > ch.heldMeanSquare) {
            ch.heldMeanSquare = state;
            ch.rmsHoldCounter = 0;
          } else if (++ch.rmsHoldCounter, holdSubBlocks_ != 0 && ch.rmsHoldCounter > holdSubBlocks_) {
            // Unlike the peak's counter, this one stays past the limit, so the decay goes on
            // sub-block by sub-block until a larger mean square starts a new hold.
            ch.heldMeanSquare = ch.heldMeanSquare > kFloor ? std::max(ch.heldMeanSquare * rmsDecayPerSubBlock_, state)
                                                           : 0.0f;
          }
        }
      }
    }
    if (lufs) {
      const LoudnessMeasure& L = *s.loudness;
      const double M = L.Momentary(), S = L.ShortTerm();
      // Maxima of whole windows, placed at the windows' centres.
      if (L.MomentaryFull() && M > s.maxMomentary) {
        s.maxMomentary = M;
        // At 48000 Hz the window is 19200 samples, so a maximum read at sample 96000 is placed at
        // 86400.
        s.maxMomentaryPosition = checked_value<uint64_t>(s.samples - L.MomentaryWindow() / 2);
      }
      if (L.ShortTermFull() && S > s.maxShortTerm) {
        s.maxShortTerm = S;
        s.maxShortTermPosition = checked_value<uint64_t>(s.samples - L.ShortTermWindow() / 2);
      }
      if (M > s.heldMomentary) {
        s.heldMomentary = M;
        s.momentaryHoldCounter = 0;
      } else if (++s.momentaryHoldCounter, holdSubBlocks_ != 0 && s.momentaryHoldCounter > holdSubBlocks_) {
        // The held momentary loudness is a power and therefore uses the RMS decay, with the
        // current value as its lower bound.
        s.heldMomentary = s.heldMomentary > 1e-12 ? std::max(s.heldMomentary * rmsDecayPerSubBlock_, M) : 0.0;
      }
    }
  }

  // Whole-measurement maxima of sample and true peak.
  for (unsigned c = 0; c < numChannels_; ++c) {
    Channel& ch = s.channels[c];
    const float* x = src[c];
    // Only a block that raises the maximum is searched, for the first sample
    // of its largest magnitude: where the sample-by-sample search would have
    // left the position.
    float largest = ch.maxSamplePeak;
    // The run maxima together cover the whole block, so the largest is found without reading the
    // samples again.
    if (maxima.kept) {
      for (unsigned r = 0; r < maxima.runs; ++r)
        largest = std::max(largest, runMaxima_[(size_t(c) * kMaxKeptRuns + r) * (kMaxTruePeakRows + 1)]);
    } else {
      largest = LargestMagnitude(x, n, ch.maxSamplePeak);
    }
    if (largest > ch.maxSamplePeak) {
      unsigned i = 0;
      while (i + 1 < n && !(std::fabs(x[i]) == largest)) ++i;
      ch.maxSamplePeak = largest;
      ch.maxSamplePeakPosition = checked_value<uint64_t>(blockStart + i);
    }
    if (truePeak) MeasureTruePeak(s, ch, c, n, clipThreshold, blockStart, maxima.kept ? &maxima : nullptr);
  }
}

namespace {

// FirstLargestMagnitude's vector start (or its first value) holds a NaN: its
// answer is then not the first of the largest, so it is asked itself.
bool StartHoldsNaN(const float* x, unsigned n) {
  // Must match the start of FirstLargestMagnitude: eight lanes from 16 values up, a single value
  // below that. A NaN there makes later comparisons false, so its lane keeps the NaN and its
  // index.
  const unsigned k = n >= 16 ? 8 : 1;
  for (unsigned i = 0; i < k && i < n; ++i)
    if (std::isnan(x[i])) return true;
  return false;
}

}  // namespace

void Level::MeasureTruePeak(Stream& s, Channel& ch, unsigned c, unsigned n, float clipThreshold,
                            uint64_t blockStart, const RunMaxima* maxima) {
  const unsigned F = truePeakFactor_;
  const unsigned total = n * F;
  // The magnitudes in time order: the previous block's last 4, then this
  // block's, phase by phase within a sample. The search runs 2 values
  // behind, so that every maximum has two neighbours on each side.
  const float* rows = upsampledPtrs_[c];
  const size_t stride = rowStride_;
  auto mag = [&](unsigned q) {
    // Maps time order onto the rows. With F = 4, q = 11 is the block's value 7, which is sample 1
    // in row 3.
    return q < 4 ? ch.magnitudeTail[q] : std::fabs(rows[(q - 4) % F * stride + (q - 4) / F]);
  };
  // The first of the largest over the values before the block's last two
  // (they have their right neighbours in the next block): the earliest of
  // the rows' first largest.
  unsigned best = mag(3) > mag(2) ? 3 : 2;
  // Values 2 and 3 are the last two of the block before, which could not be judged without their
  // right neighbours. Values 0 and 1 are there as their left neighbours.
  float largest = mag(best);
  for (unsigned p = 0; p < F; ++p) {
    // Value m of row p stands at m F + p, which lies below total - 2.
    const unsigned count = total >= p + 3 ? (total - 3 - p) / F + 1 : 0;
    if (count == 0) continue;
    const float* row = rows + p * stride;
    unsigned m = 0;
    if (maxima && p < kMaxTruePeakRows && !StartHoldsNaN(row, count)) {
      // The runs' largest, then the first value that has it, in the first run
      // that has it.
      const float* kept = runMaxima_.data() + size_t(c) * kMaxKeptRuns * (kMaxTruePeakRows + 1) + 1 + p;
      float rowLargest = 0.0f;
      for (unsigned r = 0; r < maxima->runs; ++r) rowLargest = std::max(rowLargest, kept[r * (kMaxTruePeakRows + 1)]);
      for (unsigned r = 0; r < maxima->runs; ++r) {
        if (!(kept[r * (kMaxTruePeakRows + 1)] == rowLargest)) continue;
        // The run may reach past the part of the row that is searched; the kept maximum stems from
        // within that part, so the search stops there too.
        const unsigned end = std::min(maxima->ends[r], count);
        m = maxima->starts[r] + FirstOfMagnitude(row + maxima->starts[r], end - maxima->starts[r], rowLargest);
        break;
      }
    } else {
      m = FirstLargestMagnitude(row, count);
    }
    const float v = std::fabs(rows[p * stride + m]);
    const unsigned q = 4 + m * F + p;
    // Rows are visited one after the other and not in time order, so a tie goes to the smaller q
    // to report the earliest peak.
    if (v > largest || (v == largest && q < best)) {
      largest = v;
      best = q;
    }
  }
  float peak = largest;
  // The cubic is fitted at a real local maximum only. The largest value may sit beside one of the
  // two values left for the next block, which can be larger still.
  if (cubic_ && mag(best) > mag(best - 1) && mag(best) >= mag(best + 1)) {
    // The interval towards the larger neighbour is taken, where the curve is expected to peak. As
    // best lies between 2 and total + 1, the four points stay within 0 to total + 3.
    const bool rightLarger = mag(best + 1) >= mag(best - 1);
    const unsigned left = rightLarger ? best : best - 1;
    const float refined = CubicPeak(mag(left - 1), mag(left), mag(left + 1), mag(left + 2));
    // The fit may raise the peak but not lower it below the measured value.
    if (std::isfinite(refined) && refined > peak) peak = refined;
  }
  if (peak > ch.maxTruePeak) {
    ch.maxTruePeak = peak;
    const int64_t delay = int64_t(s.upsampler.Latency());
    // Counts in upsampled values since the reset. With the block at sample 1000, F = 4, best = 10
    // and a delay of 64, it is 4006 and the peak belongs to (3942 + 2) / 4 = sample 986. A place
    // before the start becomes 0.
    const int64_t at = int64_t(blockStart * F) + int64_t(best) - 4;
    ch.maxTruePeakPosition = checked_value<uint64_t>(at > delay ? uint64_t(at - delay + F / 2) / F : 0);
  }
  float tail[4];
  // Values total to total + 3 are the block's last four; they become values 0 to 3 of the next
  // block.
  for (unsigned j = 0; j < 4; ++j) tail[j] = mag(total + j);
  std::copy(tail, tail + 4, ch.magnitudeTail);
  // The filter may miss a sample's exact height, so the true peak is raised to the sample peak.
  // Measure updates that one first for this reason.
  if (ch.maxSamplePeak > ch.maxTruePeak) {
    ch.maxTruePeak = ch.maxSamplePeak;
    ch.maxTruePeakPosition = ch.maxSamplePeakPosition;
  }
  if (ch.maxTruePeak >= clipThreshold) ch.lastOverTargetPosition = ch.maxTruePeakPosition;
}

// Ends a measurement: the last samples are still inside the upsampler's delay, and zeros push them
// out to be searched. s.samples does not move, but the filter now contains silence, so audio that
// follows would not join on to what came before.
void Level::FlushTruePeak() {
  if (activeStream_ >= streams_.size()) return;
  Stream& s = *streams_[activeStream_];
  if (enableLUFS_ && s.loudness) UpdateGatedLoudness();
  if (!IsTruePeakActive() || numChannels_ == 0 || numChannels_ > kMaxMeasuredChannels) return;
  const unsigned F = truePeakFactor_;
  // One sample more than the delay, bounded by the buffer of zeros prepared in the constructor.
  const unsigned n = std::min(s.upsampler.Latency() / F + 1, unsigned(zeros_.empty() ? 0 : zeros_[0].size()));
  if (n == 0) return;
  for (unsigned c = 0; c < numChannels_; ++c) s.upsampler.Process(c, zeroPtrs_[c], n, upsampledPtrs_[c], rowStride_);
  const float clipThreshold = std::pow(10.0f, peakTarget_ / 20.0f) + 1e-6f;
  for (unsigned c = 0; c < numChannels_; ++c)
    MeasureTruePeak(s, s.channels[c], c, n, clipThreshold, s.samples, nullptr);
  s.newData = AllConsumerBits();
}

// Gathers the sums behind the DC offset and mean power, and the extremes of the smoothed power. It
// reads s.samples and s.smootherSamples as they stood at the start of the block; the latter is
// raised after the channel loop, so that each channel sees the same warm-up.
void Level::MeasureStatistics(Stream& s, unsigned n, float** src) {
  const bool smoothed = enableRMS_ || settings_.statisticsWithoutRMS;
  for (unsigned c = 0; c < numChannels_; ++c) {
    Channel& ch = s.channels[c];
    const float* x = src[c];
    long double sum = 0;
    for (unsigned i = 0; i < n; ++i) sum += x[i];
    ch.sampleSum += sum;
    if (!smoothed) continue;
    double energy = 0;
    for (unsigned i = 0; i < n; ++i) {
      squares_[i] = x[i] * x[i];
      energy += double(squares_[i]);
    }
    ch.energySum += energy;
    // The smoothed power is centred b samples back; the first 2b + 1 samples
    // of a measurement only fill the window.
    const uint32_t b = ch.smoother.GetHalfLength();
    const uint64_t warm = 2ull * b + 1;
    for (unsigned i = 0; i < n; ++i) {
      const double p = double(ch.smoother.Process(squares_[i]));
      if (s.smootherSamples + i < warm) continue;
      // Moves the position back to the centre of the smoothing window, and to 0 where that would
      // lie before the start.
      const uint64_t at = s.samples + i >= b ? s.samples + i - b : 0;
      if (p < ch.minSmoothedPower) {
        ch.minSmoothedPower = p;
        ch.minSmoothedPosition = checked_value<uint64_t>(at);
      }
      if (p > ch.maxSmoothedPower) {
        ch.maxSmoothedPower = p;
        ch.maxSmoothedPosition = checked_value<uint64_t>(at);
      }
    }
  }
  s.statisticsSamples += n;
  s.smootherSamples += n;
}

// Copies a stream's state into one record per channel. Without force, it answers true once per new
// measurement for a given consumer and then clears that consumer's bit. Fields of a measure that
// is switched off are not written and keep what the caller had in them.
bool Level::FillLevelResult(unsigned stream, std::vector<ChannelLevels>& records, unsigned consumer, bool force) {
  if (stream >= streams_.size() || records.size() < numChannels_) return false;
  Stream& s = *streams_[stream];
  const uint32_t bit = consumer < 32 ? (1u << consumer) : 0u;
  if (!force && (bit == 0 || !(s.newData.load() & bit))) return false;
  // A full-scale sine has a mean square of 0.5 and an RMS of 0.707; times the square root of 2 it
  // reads 1.0, or 0 dB. With the other standard a full-scale square wave reads 1.0.
  const float rmsScale = rmsStandard_ == 0 ? float(std::sqrt(2.0)) : 1.0f;
  const uint32_t clip = s.clipLatched.load(), over = s.over.load();
  for (unsigned c = 0; c < numChannels_; ++c) {
    const Channel& ch = s.channels[c];
    ChannelLevels& r = records[c];
    if (enablePeak_) {
      r.peak = ch.peak;
      r.heldPeak = ch.heldPeak;
      r.maxPeak = ch.maxPeak;
      r.peakK = ch.peak * kGain_;
      r.heldPeakK = ch.heldPeak * kGain_;
      r.maxPeakK = ch.maxPeak * kGain_;
    }
    if (enableRMS_) {
      const float rms = std::sqrt(ch.meanSquare) * rmsScale;
      // An overflowed or NaN state is shown as 0 and does not reach the display.
      r.rms = std::isfinite(rms) ? rms : 0.0f;
      r.heldRMS = std::sqrt(ch.heldMeanSquare) * rmsScale;
      r.maxRMS = std::sqrt(ch.maxMeanSquare) * rmsScale;
      r.rmsK = r.rms * kGain_;
      r.heldRMSK = r.heldRMS * kGain_;
    }
    if (s.loudness) {
      const LoudnessMeasure& L = *s.loudness;
      // The range ends are already in decibels, while the loudness values below are turned from
      // powers into amplitudes by the square root.
      r.loudnessRangeLow = float(L.RangeLow());
      r.loudnessRangeHigh = float(L.RangeHigh());
      r.momentary = float(std::sqrt(L.Momentary()));
      r.shortTerm = float(std::sqrt(L.ShortTerm()));
      r.integrated = float(std::sqrt(L.Integrated()));
      r.momentaryFull = L.MomentaryFull();
      r.shortTermFull = L.ShortTermFull();
    }
    if (s.leq) {
      // The factor 2 makes a full-scale sine of mean square 0.5 read as 1.0.
      r.leq300 = float(std::sqrt(2.0 * s.leq->Leq300()));
      r.leq2000 = float(std::sqrt(2.0 * s.leq->Leq2000()));
      r.leqTotal = float(std::sqrt(2.0 * s.leq->LeqTotal()));
    }
    r.heldMomentary = float(std::sqrt(s.heldMomentary));
    r.maxMomentary = float(std::sqrt(s.maxMomentary));
    r.maxShortTerm = float(std::sqrt(s.maxShortTerm));
    r.maxIntegrated = float(std::sqrt(s.maxIntegrated));
    r.relativeTargetGain = relativeTargetGain_;
    r.clipLatched = c < 32 && (clip & (1u << c));
    r.over = c < 32 && (over & (1u << c));
    r.clipCount = ch.clipCount;
    r.maxSamplePeak = ch.maxSamplePeak;
    r.maxSamplePeakPosition = ch.maxSamplePeakPosition;
    r.maxTruePeak = ch.maxTruePeak;
    r.maxTruePeakPosition = ch.maxTruePeakPosition;
    r.lastOverTargetPosition = ch.lastOverTargetPosition;
    if (enableLUFS_) {
      r.maxMomentaryPosition = s.maxMomentaryPosition;
      r.maxShortTermPosition = s.maxShortTermPosition;
    }
    if (settings_.longTermStatistics) {
      const double measured = double(s.statisticsSamples);
      // meanPower is a power, so the RMS scale is applied twice.
      r.meanPower = measured > 0 ? float(ch.energySum * rmsScale * rmsScale / measured) : 0.0f;
      r.dcOffset = measured > 0 ? float(ch.sampleSum / measured) : 0.0f;
      r.maxSmoothedRMS = float(std::sqrt(ch.maxSmoothedPower)) * rmsScale;
      r.minSmoothedRMS = float(std::sqrt(ch.minSmoothedPower)) * rmsScale;
      r.maxSmoothedRMSPosition = ch.maxSmoothedPosition;
      r.minSmoothedRMSPosition = ch.minSmoothedPosition;
    }
  }
  // A forced read leaves the bit set, so the results filled by Publish do not use up the news of
  // consumer 0.
  if (!force) s.newData.fetch_and(~bit);
  return true;
}

void Level::Publish(unsigned frames) {
  Stream& s = *streams_[activeStream_];
  s.newData = AllConsumerBits();
  // Without a free result this block's values are left out of the history; the measurement itself
  // is not affected.
  if (LoudnessHistoryResult* r = loudnessDelegate_->AcquireResult()) {
    double ms = 0;
    for (const Channel& c : s.channels) ms += c.meanSquare;
    r->values[0] = s.loudness ? float(s.loudness->Momentary()) : 0.0f;
    r->values[1] = s.loudness ? float(s.loudness->ShortTerm()) : 0.0f;
    r->values[2] = s.loudness ? float(s.loudness->Integrated()) : 0.0f;
    r->values[3] = numChannels_ ? float(ms / numChannels_) : 0.0f;
    r->stream = activeStream_;
    r->filled = true;
    r->momentaryFull = s.loudness && s.loudness->MomentaryFull();
    r->shortTermFull = s.loudness && s.loudness->ShortTermFull();
    r->blockLength = frames;
    r->reset = resetFlag_;
    // Sent before the counter is raised below, so it gives the position of the block's first
    // frame; the first block after a reset carries 0.
    r->samplesSinceReset = sampleCounter_;
    loudnessDelegate_->Publish(r);
  }
  sampleCounter_ += frames;
  const float rmsScale = rmsStandard_ == 0 ? float(std::sqrt(2.0)) : 1.0f;
  if (SurroundResult* r = surroundDelegate_->AcquireResult()) {
    for (unsigned c = 0; c < numChannels_ && c < r->levels.size(); ++c)
      r->levels[c] = std::sqrt(s.channels[c].meanSquare) * rmsScale;
    r->blockLength = frames;
    r->reset = resetFlag_;
    surroundDelegate_->Publish(r);
  }
  for (unsigned st = 0; st < streams_.size(); ++st) {
    MeterResultDelegate<LevelResult>& d = *streamDelegates_[st];
    if (LevelResult* r = d.AcquireResult()) {
      // Streams that are not active are published too, with the values they last held.
      FillLevelResult(st, r->channels, 0, true);
      r->blockLength = frames;
      r->channelCount = numChannels_;
      d.Publish(r);
    }
  }
}

// Pools the active streams of several meters. Null entries and meters without loudness are
// skipped, and the first meter present decides whether the gate applies. The pair's flag is false
// when there was nothing to measure.
std::pair<bool, float> Level::CombinedIntegratedLoudness(const std::vector<Level*>& meters) {
  std::vector<const LoudnessMeasure*> measures;
  bool gate = true;
  bool first = true;
  for (Level* m : meters) {
    if (!m) continue;
    if (first) gate = m->gate_;
    first = false;
    if (m->activeStream_ < m->streams_.size() && m->streams_[m->activeStream_]->loudness)
      measures.push_back(m->streams_[m->activeStream_]->loudness.get());
  }
  const checked_value<double> power = LoudnessMeasure::CombinedIntegratedPower(measures, gate);
  if (!power.valid()) return {false, 0.0f};
  // An amplitude like the integrated value in FillLevelResult: the square root of the power.
  return {true, float(std::sqrt(power.get()))};
}

// ---- LevelMeterCommand ----

LevelMeterCommand::LevelMeterCommand(Level* meter, unsigned stream, unsigned consumer)
    : Object(String("LevelMeterCommand")),
      meter_(meter),
      stream_(stream),
      consumer_(consumer),
      records_(meter ? meter->GetNumChannels() : 0) {
  // Registering as a poller makes IsRead true while the command exists, so the meter keeps
  // measuring without a subscriber. The destructor takes it back, so the meter must outlive the
  // command.
  if (meter_) meter_->AddPoller();
}

LevelMeterCommand::~LevelMeterCommand() {
  if (meter_) meter_->RemovePoller();
}

bool LevelMeterCommand::ExecuteDSP() {
  // Notes whether new values arrived, for ExecuteUI to pass on. No news is not an error, so the
  // command still reports success.
  hasData_ = meter_ && meter_->FillLevelResult(stream_, records_, consumer_, false);
  return true;
}

bool LevelMeterCommand::ExecuteUI() {
  if (hasData_) changed_();
  return true;
}

}  // namespace Level
}  // namespace Meter
}  // namespace DSP
