#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/blocks/ExcitationAnalysis.h"
#include "dsp/kernels/RunningSmoothers.h"
#include "dsp/blocks/TruePeakInterpolator.h"

namespace DSP {
namespace Shared {
namespace ZAV {

// Level conversions without a logarithm or exponential call per sample: dB to
// gain by a short polynomial, gain to dB by a table. The table is static and
// filled by Prepare(), which limiter set-up calls.
class LevelTables {
 public:
  static void Prepare();
  // 20 log10 |x|; -400 below 1e-20.
  static float ToDb(float magnitude);
  // 10^(db / 20); 0 below -400.
  static float FromDb(float db);
  // out[i] = FromDb(-db[i]) for i < n, to the same bits, eight at a time
  // where the processor has the vectors for it; out may be db.
  static void FromNegatedDbRow(const float* db, float* out, unsigned n);
  // out[i] = ToDb(magnitude[i]) for i < n, likewise; out may be magnitude.
  static void ToDbRow(const float* magnitude, float* out, unsigned n);
};

// Gain computer: a per-sample overshoot (dB >= 0) becomes a gain reduction
// (dB >= 0) that covers every overshoot 2 Nh (+ S) samples later, with a
// running-maximum hold, a character-dependent release and Hann smoothing.
class LimEnvelope {
 public:
  void reserve(unsigned maxBlock, bool transient, float fs, float maxHold, float maxSmooth);
  void setSampleRate(unsigned maxBlock, float fs);
  void setTimes(float hold, float release, float smooth);
  void setMaxTimes(float maxHold, float maxSmooth);
  void setTransientMode(bool on);
  void setLowLatency(bool on) { lowLatency = on; }
  // Recomputes the derived values and clears the state.
  void configure();
  // weight: per-sample transient weight in [0, 1], read in transient mode only;
  // out is another array than overshoot.
  void process(const float* overshoot, float* out, unsigned n, const float* weight);
  unsigned latency() const;
  static unsigned latencyFor(bool lowLatency, float fs, float hold, float smooth);

  float character = 0.5f;
  // Long runs of silence (every overshoot +0, the release ended, the
  // adaptation settled) skip the stages, whose values all stay +0, to the
  // same bits, and an adaptation resting on a steady target takes its value
  // without steps; off, every sample runs through every stage.
  bool skipsSilence = true;

  unsigned GetHoldSamples() const { return Nh; }
  // Samples that skipped the stages since construction.
  uint64_t skippedSamples() const { return skipped; }
  // Samples whose adaptation rested without a step since construction, and
  // those whose adaptation window (all +0, taking +0) only moved on.
  uint64_t restingSamples() const { return resting; }
  uint64_t restingWindowSamples() const { return restingWindow; }

 private:
  friend class LimEnvelopeLanes;
  struct Ring {
    std::vector<float> cells;
    unsigned pos = 0;
    void size(unsigned n) {
      cells.assign(n, 0.0f);
      pos = 0;
    }
    // Writes x and returns the value written n samples ago (n = cells).
    float push(float x) {
      if (cells.empty()) return x;
      float y = cells[pos];
      cells[pos] = x;
      if (++pos == cells.size()) pos = 0;
      return y;
    }
    // push for each of n values; out is another array than in.
    void pushBlock(const float* in, float* out, unsigned n) {
      if (cells.empty()) {
        std::copy(in, in + n, out);
        return;
      }
      // In runs up to the end of the cells.
      float* c = cells.data();
      const unsigned size = unsigned(cells.size());
      unsigned p = pos;
      for (unsigned i = 0; i < n;) {
        const unsigned run = std::min(n - i, size - p);
        std::copy(c + p, c + p + run, out + i);
        std::copy(in + i, in + i + run, c + p);
        i += run;
        p += run;
        if (p == size) p = 0;
      }
      pos = p;
    }
    // n pushes of +0 into a ring of +0 values: only the position moves.
    void advance(unsigned n) {
      if (!cells.empty()) pos = unsigned((uint64_t(pos) + n) % cells.size());
    }
  };

  float fs = 0.0f;
  float hold = -1.0f;
  float release = 0.0f;
  float smoothing = 0.0f;
  float maxHold = 10.0f;
  float maxSmooth = 100.0f;
  bool maxSet = false;
  bool transientMode = false;
  bool lowLatency = false;

  unsigned Nh = 0, Ns = 0, Nsm = 0, S = 0, C = 0;
  float r = 0.0f, aSm = 1.0f, a50 = 1.0f, a20 = 1.0f, a10 = 1.0f;

  RunningMax<float> held;
  RunningMax<float> shortHeld;
  RunningMax<float> weightHeld;
  RunningHann<float> smooth;
  RunningHann<float> adapt;
  RunningHann<float> shortSmooth;
  RunningHann<float> weightSmooth;
  Ring mDelay, dDelay, shortDelay, weightDelay, align;
  std::vector<float> scratch;

  float d = 0.0f, prevM = 0.0f, A = 0.0f, B1 = 0.0f, B2 = 0.0f;
  // Samples in a row (counted whole calls or pieces at a time) whose
  // overshoot was +0, and whose held value and release were both +0.
  unsigned silentIn = 0, silentGains = 0;
  // Rates of +0 in a row into the adaptation's window.
  unsigned stillRates = 0;
  uint64_t skipped = 0;
  uint64_t resting = 0, restingWindow = 0;

  // Whether the stages' state is all +0 (the adaptation at its resting
  // value), so that an overshoot of +0 leaves it so and gives gains of +0.
  bool silent(float k, float f, float q) const;

  // Held maxima to smoothed gains, advancing the release, the adaptation
  // and the smoothing.
  void processGains(const float* held, float* gains, unsigned count, float k, float f, float q);
  // The adaptation's scale k, floor f and depth q for the character.
  void shape(float& k, float& f, float& q) const;
};

// The gain computers of up to eight envelopes side by side, one vector lane
// each: the release, the adaptation with its window and delays, and the
// final smoothing of every envelope run in one pass over the block, each
// lane computing exactly what its envelope's process() computes (the same
// bits). The hold and the alignment stay with each envelope. The envelopes
// must share the smoothing time (so the adaptation's window and delays),
// with the adaptive path on and the transient and low-latency modes off.
class LimEnvelopeLanes {
 public:
  static constexpr unsigned kLanes = 8;
  // Allocates. Keeps the envelopes' addresses and takes their times (the
  // character is read at every call; other changes need another init);
  // false (and nothing kept) when they cannot run side by side. Afterwards
  // their own gain state is unused: reset() clears the lanes' state as
  // configure() clears theirs.
  bool init(LimEnvelope* const* envelopes, unsigned count, unsigned maxBlock);
  void reset();
  bool ready() const { return count_ > 0; }
  // For each envelope j: process(overshoot[j], out[j], n, nullptr); out[j]
  // is another array than overshoot[j].
  void process(const float* const* overshoot, float* const* out, unsigned n);
  // process with one overshoot row for every envelope: the same outputs, the
  // held maxima of all lanes from one history of that row. Between resets
  // the lanes are driven by one of the two forms only.
  void processShared(const float* overshoot, float* const* out, unsigned n);

 private:
  // Each lane's held maxima of the shared row into held_ (lane interleaved).
  void holdShared(const float* overshoot, unsigned n);
  void runGains(float* const* out, unsigned start, unsigned n);

  LimEnvelope* env_[kLanes] = {};
  unsigned count_ = 0, maxBlock_ = 0;
  // Per lane: the release factor, the adaptation's coefficients and shape,
  // and the state (release, previous held value, adaptation).
  float r_[kLanes] = {}, a50_[kLanes] = {}, a10_[kLanes] = {}, k_[kLanes] = {}, f_[kLanes] = {}, q_[kLanes] = {};
  float d_[kLanes] = {}, prevM_[kLanes] = {}, A_[kLanes] = {};
  // The adaptation's running Hann window over the lanes: its ring, lane
  // interleaved, the running and fresh sums, and the window's rotation.
  std::vector<float> window_;
  unsigned windowLength_ = 0, windowPos_ = 0;
  float runR_[kLanes] = {}, runI_[kLanes] = {}, runS_[kLanes] = {};
  float freshR_[kLanes] = {}, freshI_[kLanes] = {}, freshS_[kLanes] = {};
  float cosTheta_ = 0.0f, sinTheta_ = 0.0f, negCosHalf_ = 0.0f, sinHalf_ = 0.0f, invLength_ = 1.0f;
  // Both delays of S samples, lane interleaved.
  std::vector<float> mDelay_, dDelay_;
  unsigned delay_ = 0, delayPos_ = 0;
  // The final smoothing: a running Hann window of each envelope's own
  // length; the gains of the longest window and a block, lane interleaved,
  // and lane by lane the window's length, position, sums and rotation.
  std::vector<float> smoothHistory_;
  unsigned smoothKeep_ = 0, smoothLength_[kLanes] = {}, smoothPos_[kLanes] = {};
  float smRunR_[kLanes] = {}, smRunI_[kLanes] = {}, smRunS_[kLanes] = {};
  float smFreshR_[kLanes] = {}, smFreshI_[kLanes] = {}, smFreshS_[kLanes] = {};
  float smCos_[kLanes] = {}, smSin_[kLanes] = {}, smNegCosHalf_[kLanes] = {}, smSinHalf_[kLanes] = {},
        smInvLength_[kLanes] = {};
  // One block of held values and of gains, lane interleaved.
  std::vector<float> held_, gains_;
  // The shared row's last longest-window - 1 values, then a block of it;
  // its maxima over 2^p values (p = 1, 2, ...), one row per p; each lane's
  // window length.
  std::vector<float> sharedHistory_, sharedMaxima_;
  unsigned holdLength_[kLanes] = {}, longestHold_ = 1, holdLevels_ = 0;
};

class LimEnvelopePsycho;

// Catmull-Rom refinement of an oversampled maximum at v[q]; reads
// v[q - 2 .. q + 2].
float CubicPeak(const float* v, unsigned q);
// peaks[j] = max(peaks[j], CubicPeak(os, F * j + F / 2 + at[j])) for j < k,
// eight at a time, each rounded as CubicPeak rounds it.
void RaiseToCubicPeaks(const float* os, unsigned F, const unsigned char* at, unsigned k, float* peaks);
// For window j < k of the true-peak stream os (F = 8) laid out by phase,
// rows[p * stride + q] = os[8 q + p]: the first largest of
// |os[8 j + 4 .. 8 j + 11]|, raised to its CubicPeak when `cubic`, as
// truePeakOf finds it in the magnitudes (the same bits); eight windows at a
// time. Reads columns 0 .. k of each row.
void TruePeaks8(const float* rows, unsigned stride, unsigned k, bool cubic, float* peaks);
// A meter's 4x interpolator of 12 taps a phase whose last two phases are
// the first two reversed: w[p][i] weighs x[j - i].
struct MeterPhases {
  float w[2][12];
};
// The broadcast loudness recommendation's (ITU-R BS.1770-4, Annex 2: 48
// taps in four phases of 12).
const MeterPhases& BroadcastMeterPhases();
// A 49-tap Hann-windowed sinc at a quarter of the band (weights at 1/4,
// 2/4, 2/4 and 3/4 of a sample; the sample itself is its fourth phase), the
// interpolator of the widespread open loudness library libebur128, which
// passes more of the top of the band than the broadcast one.
const MeterPhases& HannMeterPhases();
// The four values of a meter's 4x interpolator (the broadcast one unless
// told) for each input x[j], 0 <= j < k, which reads x[j - 11 .. j]: they
// lie between x[j - 6] and x[j - 5]. early[j] is the larger magnitude of
// the two nearer x[j - 6], late[j] of the two nearer x[j - 5]. Eight inputs
// at a time.
void MeterPhasePeaks(const float* x, unsigned k, float* early, float* late,
                     const MeterPhases& phases = BroadcastMeterPhases());
// The larger of each sample's meter values from both sides, early[j] and
// late[j - 1] of MeterPhasePeaks (late[-1] is carry, which takes late[k - 1]),
// into line[lag + j], 0 <= j < k; then peaks[j] = max(peaks[j], line[j]).
// The next call's line begins at line + k. x as for MeterPhasePeaks; line
// holds lag + k values.
void RaiseToMeterPeaks(const float* x, unsigned k, float& carry, float* line, unsigned lag, float* peaks,
                       const MeterPhases& phases = BroadcastMeterPhases());
// The weights of the same library's 2x interpolator (from 96 kHz): 24 taps
// of a 49-tap Hann-windowed sinc at half the band, weight i of x[j - i]
// giving the value half-way between x[j - 12] and x[j - 11].
const float (&HannHalfwayTaps())[24];
// The larger magnitude of the half-way values before and after each sample
// x[j - 12] (x read from x[-24]; carry holds the last value's magnitude of
// the call before) into line[lag + j], 0 <= j < k; then peaks[j] =
// max(peaks[j], line[j]). The next call's line begins at line + k.
void RaiseToHalfwayPeaks(const float* x, unsigned k, float& carry, float* line, unsigned lag, float* peaks);
// level[j] = the largest of 0 and x[c][j] for c < channels, taken in that
// order as std::max takes them, for j < k; eight at a time.
void LargestOfRows(const float* const* x, unsigned channels, unsigned k, float* level);
// level[j] = the largest of x[c][j] and link x[o][j] for every o other than
// c, taken in that order as std::max takes them, for j < k; eight at a time.
void LinkedRow(const float* const* x, unsigned channels, unsigned c, float link, unsigned k, float* level);
// The levels (dB) over the ceiling, level[j] -= ceilDb, and their
// overshoots ov[j] (a hair more than a positive level, else 0), for j < k.
void OvershootRow(float* level, unsigned k, float ceilDb, float* ov);
// Whether every x[i], i < n, is +0 (its bits all clear).
bool AllPositiveZero(const float* x, unsigned n);
// Whether every x[i], i < n, has the bits of x[0].
bool AllAlike(const float* x, unsigned n);
// y[j] = x[j] * g[j] clipped to [-ceil, ceil] for j < n, eight at a time,
// each as one at a time; returns how many values the clip changed (a NaN
// counts as changed). y may be x.
unsigned ApplyGains(const float* x, const float* g, unsigned n, float ceil, float* y);
// The running power means behind a character crossfade, over samples
// first .. end - 1 of the gain-reduction rows gr[0 .. rows - 1]: for each
// sample and row in turn, u = r^4 with r = max(1e-8, gr) replaces the ring's
// value o at pos (a ring of size values), then s1 += a (u - s1) and
// s2 += a (dd o - s2), each set to 0 when under 1e-30 in magnitude.
// a in [0, 1], dd >= 0.
void RunPowerMeans(const std::vector<float>* gr, unsigned rows, unsigned first, unsigned end, float* ring,
                   unsigned size, unsigned& pos, double a, double dd, double& s1, double& s2);
// RunPowerMeans' ring alone: u for each sample and row in turn into the
// ring at pos.
void PushPowers(const std::vector<float>* gr, unsigned rows, unsigned first, unsigned end, float* ring,
                unsigned size, unsigned& pos);
// The sum over the ring's values v_k, the newest (at pos - 1) first, of
// (1 - a)^k v_k, in double precision: (s1 - s2) / a of RunPowerMeans over the
// same steps from zero with dd = (1 - a)^size, without that difference's
// cancellation and its recursion over every step.
double RingPowerSum(const float* ring, unsigned size, unsigned pos, double a);

// Look-ahead brickwall limiter with sample- or true-peak detection, stereo
// linking, the release envelope above, a crossfade that hides character
// changes under a fixed maximum character, and a final clip at the ceiling.
// init allocates; process and the setters (within the reserved maxima) do not.
class ZAVLimiter {
 public:
  // fullBandTruePeak (without reduced oversampling): true-peak detection
  // through a window long enough to follow the band to 0.997 of the Nyquist
  // frequency, beside the shorter one, at 448 samples more latency.
  ZAVLimiter(int simpleMode, bool reducedOversampling, bool fullBandTruePeak = false);
  virtual ~ZAVLimiter();
  ZAVLimiter(const ZAVLimiter&) = delete;  // peakRows points into peaks
  ZAVLimiter& operator=(const ZAVLimiter&) = delete;

  void init(unsigned channels, unsigned maxBlock, float fs);
  void reset();
  void setCeiling(float db);
  void setCharacter(float x);
  void setPsychoMaxCharacter(float c);
  void setLowLatency(bool on);
  void setMaxCharacter(float c);
  void setTruePeak(bool on);
  void setTransientMode(bool on);
  void setPsychoacoustic(bool on);
  void setTransientShaping(bool on);
  void setStereoLinking(bool on);
  void setStereoLink(float percent) { link = percent / 100.0f; }
  void setTransientAmount(float fraction) { transientAmount = fraction; }
  // in and out may be the same arrays; blocks longer than the maximum run in
  // chunks.
  void process(float** in, unsigned n, float** out);
  unsigned latency() const { return GetLatency(); }
  static unsigned latencyFor(bool truePeak, bool simple, bool transientMode, bool psychoacoustic,
                             bool transientShaping, bool reducedOversampling, float fs, float maxCharacter,
                             bool lowLatency, bool fullBandTruePeak = false);

  // Gain reduction of the last block of channel c (dB, >= 0).
  const float* gainReduction(unsigned c) const { return grTrace[c < grTrace.size() ? c : 0].data(); }
  // True when every channel's gain reduction is the first channel's.
  bool gainReductionShared() const { return fullyLinked || simple; }
  // Hop of the psychoacoustic envelope (normal mode, after init), else 0;
  // in psychoacoustic mode blocks should be whole hops.
  unsigned psychoHop() const;
  bool isTransientMode() const { return transientMode; }
  bool isPsychoacoustic() const { return psychoacoustic; }
  bool isTruePeak() const { return truePeak; }
  // Output samples that the final clip at the ceiling changed since
  // construction; the gain stages should leave it nothing to do.
  uint64_t clipCount() const { return clips; }

  bool cubicInterpolation = true;
  // True peaks that a bound from the first doubling keeps under the ceiling
  // skip the later doublings and the peak search, to the same output bits;
  // off, every window is interpolated.
  bool boundsUnderCeiling = true;
  // Detection windows (per channel and interpolator) that the bound settled
  // since construction.
  uint64_t boundedWindows() const { return bounded; }

  // Older names of the operations above, kept for existing callers.
  void Init(unsigned channels, unsigned maxBlockSize, float rate) { init(channels, maxBlockSize, rate); }
  void SetIntersamplePrevention(bool on) { setTruePeak(on); }
  void SetModeOption(bool on) { setTransientMode(on); }
  void SetLevelDb(float db) { setCeiling(db); }
  void SetCharacter(float x) { setCharacter(x); }
  void Reset() { reset(); }
  void Process(float** in, unsigned frames, float** out) { process(in, frames, out); }
  float GetLevelDb() const { return ceilingDb; }
  float GetLevelGain() const { return ceilingGain; }
  float GetCharacter() const { return character; }
  unsigned GetLatency() const { return lookaheadDelay + (secondStageOn ? secondDelay : 0); }

  // Latency read-outs: the input delay D and the transient stage's mixing
  // delay (counted while secondStageOn).
  unsigned lookaheadDelay = 0;
  unsigned secondDelay = 0;
  bool secondStageOn = false;

 private:
  void reconfigure();
  void processBlock(float** in, unsigned n, float** out);
  void detect(float** in, unsigned n);
  // The transient-shaping stage: limits a transient-boosted copy and mixes
  // both limited signals in favour of the louder one.
  void shapeTransients(unsigned n, float** out);
  bool stageActive() const { return transientShaping && !simple; }
  template <typename F>
  void eachEnvelope(F f) {
    for (auto& e : envelopes) f(e);
    for (auto& e : envelopes2) f(e);
  }
  // Transient weights of the detected samples of this block.
  void transientWeights(float** in, unsigned n);
  static unsigned transientLatency(float fs);
  // Points per sample and taps (of the first doubling) of the true-peak
  // interpolator.
  static unsigned truePeakFactor(bool reducedOversampling) { return reducedOversampling ? 4u : 8u; }
  static unsigned truePeakTaps(bool reducedOversampling, bool fullBandTruePeak);
  float truePeakOf(const float* os, unsigned j) const;
  // The level under which a detected peak needs no exact value (0: every
  // one does): a hair under the ceiling, where nothing reads the levels
  // themselves and the linking cannot raise a peak.
  float boundLimit() const;
  // The true peaks of the k windows of rows (laid out as TruePeaks8 reads
  // them) into peaks: in each group of eight windows the group's bound
  // where it is under limit, else the peaks.
  void peaksOver(const float* rows, unsigned k, const float* bounds, float limit, float* peaks);
  // Raises the true peaks p of the k inputs x of channel c to the values a
  // loudness meter's 4x interpolation reads around the same samples.
  void raiseToMeterPeaks(unsigned c, const float* x, unsigned k, float* p);
  // Moves channel c's lines of delayed peaks on by k.
  void advanceLines(unsigned c, unsigned k);

  bool simple = false;
  bool reduced = false;
  bool fullBand = false;
  unsigned F = 8, T = 64;
  float beta = 8.0f;

  float ceilingDb = 0.0f;
  float ceilingGain = 1.0f;
  float character = 0.5f;
  float maxCharacter = 0.0f;
  bool maxCharacterSet = false;
  float psychoMax = 0.0f;
  float link = 1.0f;
  float transientAmount = 1.0f;
  bool truePeak = false;
  bool transientMode = true;
  bool fullyLinked = true;
  bool transientShaping = true;
  bool psychoacoustic = false;
  bool lowLatency = false;

  unsigned numChannels = 0;
  unsigned maxBlock = 0;
  float sampleRate = 0.0f;
  bool initialised = false;

  std::vector<LimEnvelope> envelopes;
  DSP::TruePeakInterpolator upsampler;
  // Per channel, F history values + one chunk; with F 8 by phase, one row
  // of kRowStride per phase (column 0 the history).
  static constexpr unsigned kRowStride = 264;
  std::vector<std::vector<float>> osBuffer;
  // With the full-band window, the shorter one beside it: its rows as
  // osBuffer's, its peaks delayed to the long window's delay (then room for
  // a chunk).
  DSP::TruePeakInterpolator shortUpsampler;
  std::vector<std::vector<float>> shortRows, shortLine;
  // The meter interpolation beside it, per channel: the last 11 inputs then
  // one chunk; its peaks delayed to the interpolator's delay (then room for
  // a chunk); the late peak of the last input.
  std::vector<std::vector<float>> meterHist, meterLine;
  std::vector<float> meterLate;
  // In simple mode the same for the Hann meter: the last stage holds the
  // ceiling on both meters.
  std::vector<std::vector<float>> hannLine;
  std::vector<float> hannLate;
  // And for its half-way interpolator: the last 24 inputs then one chunk,
  // the delayed peaks, the last half-way magnitude.
  std::vector<std::vector<float>> halfwayHist, halfwayLine;
  std::vector<float> halfwayLast;
  // The delayed peaks' lines hold kLineChunks chunks; per channel, where
  // they begin (the same place in each).
  static constexpr unsigned kLineChunks = 8;
  std::vector<unsigned> lineStart;
  std::vector<float*> chunkIn, chunkOut;  // channel tables of one chunk of a long block
  std::vector<std::vector<float>> delayRing;  // input delay line per channel
  unsigned ringMask = 0;
  unsigned ringPos = 0;
  std::vector<std::vector<float>> overshoot;  // per detection channel, one block
  std::vector<std::vector<float>> peaks;      // per channel, one chunk
  std::vector<const float*> peakRows;         // each channel's row of peaks
  std::vector<std::vector<float>> grTrace;    // per channel, one block
  bool processedSinceReset = false;
  uint64_t clips = 0;
  uint64_t bounded = 0;
  std::vector<float> windowBounds;  // one chunk's groups of eight windows

  // Transient detector.
  DSP::Excitation excitation;
  std::vector<std::vector<float>> residual;  // per channel, one block
  std::vector<float> levelRow;                // one block
  std::vector<std::vector<float>> detected;  // the input delayed by Lex, per channel
  std::vector<float*> residualPtrs, detectedPtrs;
  std::vector<float> weights;
  std::vector<float> gainRow;  // one block of linear gains
  RunningMax<float> residualMax, levelMax;
  RunningHann<float> residualHann, levelHann;
  std::vector<float> previousX, hfEnvelope;
  float slowLevel = 0.0f, slowRatio = 1.0f;
  unsigned Lex = 0, N1 = 0, W1 = 1, N5 = 0, W2 = 1;

  // Crossfade of character changes.
  double pmA = 0.0;
  std::vector<float> pmRing;
  unsigned pmPos = 0;
  float pmK = 0.0f;
  std::vector<float> ramp;
  unsigned Lc = 0, Lf = 0;
  unsigned xfState = 0, xfPos = 0;
  float frozen = 0.0f;
  std::vector<float> lastGr;

  // Transient-shaping stage. Its rings share one write position and hold
  // the same length as the input delay line.
  std::vector<LimEnvelope> envelopes2;
  std::vector<std::vector<float>> levels;      // detection level over the ceiling, per detection channel
  std::vector<std::vector<float>> levelHist;   // levels, per detection channel
  std::vector<std::vector<float>> grHist;      // primary gain reduction, per curve
  std::vector<float> weightHist;               // transient weights
  std::vector<std::vector<float>> boosted;     // transient-boosted input copy, per channel
  std::vector<std::vector<float>> lineA, lineB;  // the two limited candidates, per channel
  std::vector<std::vector<float>> overshoot2, gr2;  // second stage, per curve, one block
  std::vector<float> weightsDelayed;
  std::vector<double> eA, eB;  // per channel weights of the mix
  RunningHanns<float> grSmooth;
  RunningHanns<double> smoothA, smoothB;
  std::vector<float> holdDb;
  unsigned stageMask = 0, stagePos = 0;
  unsigned N20 = 0, Lts = 0, Lr = 0;

  // Psychoacoustic envelopes of the primary and the transient stage, with
  // their candidate-aligned inputs.
  std::unique_ptr<LimEnvelopePsycho> psycho1, psycho2;
  std::vector<std::vector<float>> psychoIn;
  std::vector<float*> psychoInPtrs, overshootPtrs, grPtrs, overshoot2Ptrs, gr2Ptrs;
  void runPsycho(LimEnvelopePsycho& e, float** in, float** ov, float** gr, unsigned n);
};

}  // namespace ZAV
}  // namespace Shared
}  // namespace DSP
