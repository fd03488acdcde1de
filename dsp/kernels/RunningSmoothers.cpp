/*
 * Smooths, sums and peak-tracks sample streams at an average cost per sample that does not grow
 * with the window length. The windowed classes keep their last inputs in a ring or segment and
 * update recursive sums, so an input's effect is taken out again when it leaves the window; the
 * level detectors at the end feed squares or magnitudes to such smoothers or to a decaying peak.
 * Init or the time setters come before processing, and state carries over from block to block. The
 * clean_ flag, cleared by processing, lets Reset skip work when nothing has run since the last
 * one.
 */
#include "dsp/kernels/RunningSmoothers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

// Share of the distance to the input that a one-pole smoother covers per sample: 10 ms at 48000 Hz
// gives p = 480 and about 0.00208. A time constant of zero or less gives 1, no smoothing at all.
// The difference from 1 is formed in double, as it is small for long times.
float RunningExpCoefficient(float timeConstant, float sampleRate) {
  if (timeConstant <= 0.0f) return 1.0f;
  float p = timeConstant * sampleRate;
  return static_cast<float>(1.0 - std::exp(-1.0 / static_cast<double>(p)));
}

namespace {

template <typename T>
T FlushTiny(T v) {
  // Keeps decaying sums from lingering in the denormal range. Negative values also become 0, so
  // the sums passed through here are meant for non-negative inputs.
  return v < T(1e-30) ? T(0) : v;
}

}  // namespace

// RunningHann

template <typename T>
void RunningHann<T>::Init(uint32_t halfLength, T reset) {
  // Forces the Reset below to do its full work even if the old state was clean, since the ring
  // length may have changed.
  clean_ = false;
  halfLength_ = halfLength;
  resetValue_ = reset;
  const uint32_t length = 2 * halfLength + 1;
  invLength_ = T(1) / static_cast<T>(length);
  replaying_ = false;
  runLength_ = replayed_ = 0;
  recorded_ = 0;
  if (replayEnabled_) period_.assign(length, T(0));
  if (halfLength == 0) {
    // A one-sample window needs only the plain sum; zero coefficients keep the rotating part at 0,
    // so the output equals the input.
    cosTheta_ = sinTheta_ = negCosHalf_ = sinHalf_ = T(0);
  } else {
    const double theta = 2.0 * 3.14159265358979323846 / length;
    cosTheta_ = static_cast<T>(std::cos(theta));
    sinTheta_ = static_cast<T>(std::sin(theta));
    negCosHalf_ = static_cast<T>(-std::cos(theta / 2));
    sinHalf_ = static_cast<T>(std::sin(theta / 2));
  }
  Reset();
}

template <typename T>
void RunningHann<T>::Reset() {
  replaying_ = false;
  runLength_ = 0;
  recorded_ = 0;
  if (clean_) return;
  const uint32_t length = GetLength();
  ring_.assign(length, resetValue_);
  running_ = Lane();
  fresh_ = Lane();
  writePos_ = 0;
  // Brings the running lane to the state that a full window of the reset value leaves, so the
  // output starts there without a fade-in. The sum is then set directly, free of the rounding of
  // repeated additions.
  if (resetValue_ != T(0)) {
    for (uint32_t k = 0; k < length; ++k) Step(running_, resetValue_);
    running_.s = resetValue_ * static_cast<T>(length);
  }
  clean_ = true;
}

namespace {

typedef float Float4 __attribute__((vector_size(16)));

// Both lanes' rotations of a float window in one vector, {running r, i,
// fresh r, i}: each lane's r' = (r c + i s) + m a and i' = (i c - r s) + m b
// with i c - r s taken as i c + r (-s), the same value, so every element
// gets the bits of Step.
void HannBlockFloat(const float* in, float* out, unsigned n, float* ring, uint32_t& writePos, uint32_t length,
                    float& runS, float& freshS, Float4& rotation, float c, float s, float a, float b, float inv) {
  const Float4 cosines = {c, c, c, c}, sines = {s, -s, s, -s}, weights = {a, b, a, b};
  Float4 v = rotation;
  float rs = runS, fs = freshS;
  uint32_t w = writePos;
  for (unsigned k = 0; k < n; ++k) {
    const float x = in[k];
    // The outgoing sample has been turned by theta once per step, a full circle over the window,
    // so it stands at its entry angle again. One weighted input m therefore adds the new sample
    // and removes the old one.
    const float m = x - ring[w];
    ring[w] = x;
    const Float4 swapped = __builtin_shufflevector(v, v, 1, 0, 3, 2);
    const Float4 inputs = {m, m, x, x};
    v = (v * cosines + swapped * sines) + inputs * weights;
    rs = rs + m;
    fs = fs + x;
    if (++w == length) {
      // The window's last input: the fresh sums take over.
      w = 0;
      // The fresh lane has summed exactly this window from zero without subtracting anything.
      // Replacing the running lane with it at each wrap discards accumulated rounding, so errors
      // cannot build up over a long stream; the new fresh lane starts empty.
      v = __builtin_shufflevector(v, Float4{}, 2, 3, 4, 5);
      rs = fs;
      fs = 0.0f;
    }
    const float result = (rs + v[0]) * inv;
    // Rounding can leave a tiny negative or denormal remainder after the input falls silent; both
    // come out as 0.
    out[k] = result < 1e-30f ? 0.0f : result;
  }
  rotation = v;
  runS = rs;
  freshS = fs;
  writePos = w;
}

// One window's state for HannPairFloat, as HannBlockFloat keeps it.
struct HannLane {
  const float* in;
  float* out;
  float* ring;
  uint32_t w, length;
  float rs, fs, inv;
  Float4 v, cosines, sines, weights;
};

// HannBlockFloat's step k of one window.
inline __attribute__((always_inline)) void HannStep(HannLane& h, unsigned k) {
  const float x = h.in[k];
  const float m = x - h.ring[h.w];
  h.ring[h.w] = x;
  const Float4 swapped = __builtin_shufflevector(h.v, h.v, 1, 0, 3, 2);
  const Float4 inputs = {m, m, x, x};
  h.v = (h.v * h.cosines + swapped * h.sines) + inputs * h.weights;
  h.rs = h.rs + m;
  h.fs = h.fs + x;
  if (++h.w == h.length) {
    h.w = 0;
    h.v = __builtin_shufflevector(h.v, Float4{}, 2, 3, 4, 5);
    h.rs = h.fs;
    h.fs = 0.0f;
  }
  const float result = (h.rs + h.v[0]) * h.inv;
  h.out[k] = result < 1e-30f ? 0.0f : result;
}

// Steps both windows in turn on local copies, which stores through the out and ring pointers
// cannot alias, and writes them back once at the end.
void HannPairFloat(HannLane& a, HannLane& b, unsigned n) {
  HannLane x = a, y = b;
  for (unsigned k = 0; k < n; ++k) {
    HannStep(x, k);
    HannStep(y, k);
  }
  a = x;
  b = y;
}

}  // namespace

// Gives the same results as one ProcessBlock per smoother, and the two may differ in window
// length. They must be distinct objects, as each lane's state is written back on its own. Each may
// work in place, but outA must not be inB: for float, outA[k] is written before inB[k] is read.
template <typename T>
void RunningHann<T>::ProcessBlockPair(RunningHann& a, const T* inA, T* outA, RunningHann& b, const T* inB, T* outB,
                                      unsigned n) {
  // A replaying smoother has stale lanes, so they are brought up to date first. The tracked run is
  // dropped as well, because the inputs of this pass are not counted in it.
  if (a.replayEnabled_) a.LeaveReplay();
  if (b.replayEnabled_) b.LeaveReplay();
  if constexpr (std::is_same<T, float>::value) {
    if (n == 0) return;
    RunningHann* both[2] = {&a, &b};
    const T* ins[2] = {inA, inB};
    T* outs[2] = {outA, outB};
    HannLane lanes[2];
    for (int j = 0; j < 2; ++j) {
      RunningHann& h = *both[j];
      h.clean_ = false;
      const float c = h.cosTheta_, sn = h.sinTheta_;
      lanes[j] = HannLane{ins[j],
                          outs[j],
                          h.ring_.data(),
                          h.writePos_,
                          h.GetLength(),
                          h.running_.s,
                          h.fresh_.s,
                          h.invLength_,
                          Float4{h.running_.r, h.running_.i, h.fresh_.r, h.fresh_.i},
                          Float4{c, c, c, c},
                          Float4{sn, -sn, sn, -sn},
                          Float4{h.negCosHalf_, h.sinHalf_, h.negCosHalf_, h.sinHalf_}};
    }
    HannPairFloat(lanes[0], lanes[1], n);
    for (int j = 0; j < 2; ++j) {
      RunningHann& h = *both[j];
      const HannLane& l = lanes[j];
      h.writePos_ = l.w;
      h.running_.s = l.rs;
      h.fresh_.s = l.fs;
      h.running_.r = l.v[0];
      h.running_.i = l.v[1];
      h.fresh_.r = l.v[2];
      h.fresh_.i = l.v[3];
    }
  } else {
    a.ProcessBlock(inA, outA, n);
    b.ProcessBlock(inB, outB, n);
  }
}

template <typename T>
void RunningHann<T>::EnableConstantReplay() {
  replayEnabled_ = true;
  period_.assign(GetLength(), T(0));
  replaying_ = false;
  runLength_ = 0;
  recorded_ = 0;
}

template <typename T>
void RunningHann<T>::LeaveReplay() {
  if (replaying_) CatchUp();
  replaying_ = false;
  runLength_ = 0;
  recorded_ = 0;
}

// Replay moves only replayPos_, leaving ring and lanes where it began. With a constant input the
// state repeats every window, so just the remainder is run: at length 5, writePos_ 1 and 13
// replayed samples, replayPos_ is 4 and 3 steps suffice. Their outputs were already delivered from
// period_ and are thrown away.
template <typename T>
void RunningHann<T>::CatchUp() {
  const uint32_t length = GetLength();
  uint32_t steps = (replayPos_ + length - writePos_) % length;
  T in[64], out[64];
  std::fill(in, in + 64, runValue_);
  while (steps > 0) {
    const unsigned k = std::min(steps, 64u);
    ProcessPlain(in, out, k);
    steps -= k;
  }
  replaying_ = false;
}

namespace {

// Compares bits rather than values: 0.0 and -0.0 count as different, since replay has to reproduce
// the output exactly.
template <typename T>
bool SameBits(T a, T b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace

// Detects long constant input and then answers from a recorded period instead of computing. While
// replaying, outputs come from period_ until an input differs; CatchUp then restores the true
// state and the rest of the block is processed normally. Needs n > 0, which ProcessBlock ensures.
template <typename T>
void RunningHann<T>::ProcessTracked(const T* in, T* out, unsigned n) {
  const uint32_t length = GetLength();
  unsigned k = 0;
  if (replaying_) {
    uint32_t p = replayPos_;
    for (; k < n; ++k) {
      if (!SameBits(in[k], runValue_)) break;
      out[k] = period_[p];
      if (++p == length) p = 0;
    }
    replayPos_ = p;
    replayed_ += k;
    runLength_ += k;
    if (k == n) return;
    CatchUp();
    in += k;
    out += k;
    n -= k;
  }
  // The run of equal inputs that ends the block, read before an in-place
  // pass overwrites them.
  const T last = in[n - 1];
  unsigned start = n - 1;
  while (start > 0 && SameBits(in[start - 1], last)) --start;
  // The run carries over from the previous block only if this whole block is constant and has the
  // same value.
  const bool continues = start == 0 && runLength_ > 0 && SameBits(last, runValue_);
  const uint64_t total = continues ? runLength_ + n : uint64_t(n - start);
  const uint32_t from = writePos_;
  ProcessPlain(in, out, n);
  // A sample whose run reaches two window lengths leaves the state of its
  // position: its output is kept.
  unsigned kept = 0;
  // After two windows of equal inputs the running lane stems from a fresh lane that saw nothing
  // else, so the output depends on the value and ring position alone. At length 5 and a run of 12,
  // samples 10 to 12 qualify, giving 12 - 10 + 1 = 3 kept. Infinities and NaN are never recorded.
  if (std::isfinite(double(last)) && total >= 2 * uint64_t(length))
    kept = unsigned(std::min<uint64_t>(total - 2 * uint64_t(length) + 1, n - start));
  for (unsigned j = n - kept; j < n; ++j) period_[(uint64_t(from) + j) % length] = out[j];
  // Entries recorded in an earlier run belong to another value, so the count restarts unless the
  // run continues. Replay needs all positions of one period, which is reached after 3 * length - 1
  // equal samples: 14 at length 5.
  const uint64_t inRow = (continues ? uint64_t(recorded_) : 0) + kept;
  recorded_ = uint32_t(std::min<uint64_t>(inRow, length));
  runValue_ = last;
  runLength_ = total;
  if (recorded_ >= length) {
    replaying_ = true;
    replayPos_ = writePos_;
  }
}

template <typename T>
void RunningHann<T>::ProcessBlock(const T* in, T* out, unsigned n) {
  if (n == 0) return;
  if (replayEnabled_)
    ProcessTracked(in, out, n);
  else
    ProcessPlain(in, out, n);
}

template <typename T>
void RunningHann<T>::ProcessPlain(const T* in, T* out, unsigned n) {
  clean_ = false;
  if constexpr (std::is_same<T, float>::value) {
    Float4 rotation = {running_.r, running_.i, fresh_.r, fresh_.i};
    HannBlockFloat(in, out, n, ring_.data(), writePos_, GetLength(), running_.s, fresh_.s, rotation, cosTheta_,
                   sinTheta_, negCosHalf_, sinHalf_, invLength_);
    // The sums and the write position were updated by reference; only the rotation, passed as a
    // packed copy, has to be unpacked.
    running_.r = rotation[0];
    running_.i = rotation[1];
    fresh_.r = rotation[2];
    fresh_.i = rotation[3];
    return;
  }
  // The double version follows the same steps as the float kernel, but returns tiny and negative
  // remainders unchanged.
  Lane run = running_, fr = fresh_;
  uint32_t w = writePos_;
  const uint32_t length = GetLength();
  T* ring = ring_.data();
  for (unsigned k = 0; k < n; ++k) {
    const T x = in[k];
    const T old = ring[w];
    ring[w] = x;
    Step(run, x - old);
    Step(fr, x);
    if (++w == length) {
      w = 0;
      run = fr;
      fr = Lane();
    }
    T result = (run.s + run.r) * invLength_;
    if (std::is_same<T, float>::value && result < T(1e-30)) result = T(0);
    out[k] = result;
  }
  running_ = run;
  fresh_ = fr;
  writePos_ = w;
}

// RunningMax

template <typename T>
void RunningMax<T>::Init(uint32_t length, T fill) {
  if (length < 2) length = 1;
  length_ = length;
  segment_.assign(length, fill);
  suffix_.assign(length, fill);
  pos_ = 0;
  prefix_ = fill;
  last_ = fill;
}

// Turns the finished segment into maxima from each position to its end: 3, 1, 2, 0 becomes 3, 2,
// 2, 0. The next segment reads these for the part of its window that reaches back. prefix_ needs
// no reset, since position 0 restarts it.
template <typename T>
void RunningMax<T>::EndSegment() {
  const T* in = segment_.data();
  T* suffix = suffix_.data();
  T s = in[length_ - 1];
  suffix[length_ - 1] = s;
  for (uint32_t j = length_ - 1; j-- > 0;) {
    s = std::max(in[j], s);
    suffix[j] = s;
  }
  pos_ = 0;
}

template <typename T>
void RunningMax<T>::ProcessBlock(const T* in, T* out, unsigned n) {
  T* segment = segment_.data();
  const T* suffix = suffix_.data();
  unsigned k = 0;
  while (k < n) {
    // Up to the end of the current segment, its last input apart.
    const unsigned span = std::min<unsigned>(n - k, length_ - 1 - pos_);
    uint32_t pos = pos_;
    T prefix = prefix_, m = last_;
    for (unsigned j = 0; j < span; ++j, ++pos) {
      const T x = in[k + j];
      segment[pos] = x;
      prefix = pos == 0 ? x : std::max(prefix, x);
      // The suffix covers the older part of the window and the prefix the current segment. At
      // length 4 and position 1, suffix[2] holds the previous segment's last two inputs and prefix
      // the two new ones.
      m = std::max(suffix[pos + 1], prefix);
      out[k + j] = m;
    }
    pos_ = pos;
    prefix_ = prefix;
    last_ = m;
    k += span;
    if (k < n) {
      out[k] = Process(in[k]);  // the segment's last input ends it
      ++k;
    }
  }
}

// RunningSum

namespace {

double SumCoefficient(uint32_t n, float base) {
  return n ? static_cast<double>(1.0f - std::pow(base, 1.0f / static_cast<float>(n))) : 0.0;
}
double SumCoefficient(uint32_t n, double base) { return n ? 1.0 - std::pow(base, 1.0 / n) : 0.0; }

}  // namespace

// The coefficient is chosen so that a weight shrinks by the factor base over n samples. For n = 2
// and base 0.25 it is 0.5: the two inputs in the window weigh 0.5 and 0.25, and everything older
// shares the remaining 0.25.
template <typename T>
void RunningSum<T>::Init(uint32_t n, T reset, T base) {
  clean_ = false;
  resetValue_ = reset;
  ring_.resize(n);
  coefficient_ = SumCoefficient(n, base);
  invCoefficient_ = coefficient_ != 0.0 ? 1.0 / coefficient_ : 0.0;
  // Derived from the coefficient rather than taken from base, so that it matches the decay sum_
  // really has, including the coefficient's float rounding.
  tailWeight_ = std::pow(1.0 - coefficient_, static_cast<double>(n));
  Reset();
}

template <typename T>
void RunningSum<T>::Reset() {
  if (clean_) return;
  std::fill(ring_.begin(), ring_.end(), resetValue_);
  // Both sums start at the values an endless stream of the reset value would give them.
  sum_ = static_cast<double>(resetValue_);
  tailSum_ = static_cast<double>(resetValue_) * tailWeight_;
  writePos_ = 0;
  clean_ = true;
}

template <typename T>
void RunningSum<T>::Push(T x) {
  clean_ = false;
  if (ring_.empty()) return;
  sum_ = FlushTiny(sum_ + coefficient_ * (static_cast<double>(x) - sum_));
  // tailSum_ follows the part of sum_ that comes from inputs older than the window, by smoothing
  // the input of n pushes ago scaled by its remaining weight. The ring slot must be read before
  // the new input overwrites it.
  tailSum_ = FlushTiny(tailSum_ + coefficient_ * (static_cast<double>(ring_[writePos_]) * tailWeight_ - tailSum_));
  ring_[writePos_] = x;
  if (++writePos_ == ring_.size()) writePos_ = 0;
}

// RunningMaxApprox

template <typename T>
void RunningMaxApprox<T>::Init(uint32_t n, T reset, T base) {
  RunningSum<T>::Init(n, reset, base);
  // The fourth root matches the fourth powers that Push sums: n = 32 gives (1/16)^0.25 = 0.5.
  scale_ = n ? static_cast<T>(std::pow(2.0 / n, 0.25)) : T(0);
}

template <typename T>
void RunningMaxApprox<T>::Push(T x) {
  // The floor keeps the fourth power at 1e-32, still a normal float; an input of 1e-10 would
  // otherwise give a denormal 1e-40. Negative inputs are raised to the floor too, so magnitudes
  // are expected.
  T v = std::max(x, T(1e-8));
  v = v * v;
  RunningSum<T>::Push(v * v);
}

template <typename T>
T RunningMaxApprox<T>::Get() const {
  // A negative sum would make pow return NaN for the exponent 0.25, so it counts as 0.
  double s = std::max(0.0, RunningSum<T>::Get());
  return scale_ * static_cast<T>(std::pow(s, 0.25));
}

// RunningSumInt

void RunningSumInt::Init(uint32_t n, float largestMagnitude, float fill) {
  ring_.resize(n);
  scale_ = static_cast<float>(2147483648.0 / (static_cast<double>(n) * largestMagnitude));
  invScale_ = 1.0f / scale_;
  int32_t q = static_cast<int32_t>(std::llround(static_cast<double>(fill) * scale_));
  std::fill(ring_.begin(), ring_.end(), q);
  total_ = static_cast<int64_t>(q) * n;
  writePos_ = 0;
  fillValue_ = fill;
}

float RunningSumInt::Process(float x) {
  if (ring_.empty()) return 0.0f;
  long long e = std::llround(static_cast<double>(x) * scale_);
  // Inputs beyond the planned range are limited to what a ring entry can hold. This also catches n
  // = 1 at full magnitude, which would round to 2^31, one above the largest int32_t.
  e = std::min<long long>(std::max<long long>(e, -2147483647LL), 2147483647LL);
  total_ += e - ring_[writePos_];
  ring_[writePos_] = static_cast<int32_t>(e);
  if (++writePos_ == ring_.size()) writePos_ = 0;
  return static_cast<float>(total_) * invScale_;
}

// The template members are defined in this source, so a further element type has to be
// instantiated here before other sources can link against it.
template class RunningHann<float>;
template class RunningHann<double>;
template class RunningMax<float>;
template class RunningSum<float>;
template class RunningSum<double>;
template class RunningMaxApprox<float>;

namespace DSP {

namespace {
const float kSqrt2 = 1.4142135f;
}

// RmsDetector

void RmsDetector::SetTime(float sampleRate, float timeConstant) {
  smoother_.Init(2.0f * timeConstant, sampleRate, 0.0f);
}

// The factor of sqrt(2) makes a sine read as its amplitude: amplitude 1 has a mean square of 0.5,
// and sqrt(0.5) * sqrt(2) = 1.
float RmsDetector::Process(float x) {
  float s = smoother_.Process(x * x);
  lastOutput_ = std::sqrt(s) * kSqrt2;
  return lastOutput_;
}

void RmsDetector::Process(unsigned frames, float* values) {
  for (unsigned i = 0; i < frames; ++i) values[i] = Process(values[i]);
}

void RmsDetector::Reset() {
  lastOutput_ = 0;
  smoother_.Reset();
}

// RmsDetectorGroup

RmsDetectorGroup::RmsDetectorGroup(unsigned channels)
    : numChannels_(channels), invChannels_(channels ? 1.0f / static_cast<float>(channels) : 0.0f) {}

void RmsDetectorGroup::SetTime(float sampleRate, float timeConstant) {
  smoother_.Init(2.0f * timeConstant, sampleRate, 0.0f);
}

// Squares are averaged over the channels before smoothing, giving one level for the group. A sine
// of amplitude 1 in one of two channels reads about 0.707. With no channels the input to the
// smoother is 0.
float RmsDetectorGroup::ProcessFrame(const float* samples) {
  float sum = 0;
  for (unsigned c = 0; c < numChannels_; ++c) sum += samples[c] * samples[c];
  float s = smoother_.Process(sum * invChannels_);
  lastOutput_ = std::sqrt(s) * kSqrt2;
  return lastOutput_;
}

void RmsDetectorGroup::Process(unsigned frames, const float* const* channels, float* out) {
  for (unsigned i = 0; i < frames; ++i) {
    float sum = 0;
    for (unsigned c = 0; c < numChannels_; ++c) sum += channels[c][i] * channels[c][i];
    float s = smoother_.Process(sum * invChannels_);
    lastOutput_ = std::sqrt(s) * kSqrt2;
    // Written after all channels of frame i have been read, so out may be one of the channel
    // buffers.
    out[i] = lastOutput_;
  }
}

void RmsDetectorGroup::Reset() {
  lastOutput_ = 0;
  smoother_.Reset();
}

// HannRmsDetector

void HannRmsDetector::SetTime(float sampleRate, float timeConstant) {
  float p = timeConstant * sampleRate;
  // The time is the window's half length, rounded to whole samples: 5 ms at 48000 Hz gives 240 and
  // a window of 481 samples. Zero or negative times give 0, for which Process returns the scaled
  // magnitude without using the smoother.
  uint32_t h = p > 0 ? static_cast<uint32_t>(p + 0.5f) : 0u;
  smoother_.Init(h, 0.0f);
}

float HannRmsDetector::Process(float x) {
  if (smoother_.GetHalfLength() == 0) return std::fabs(x) * kSqrt2;
  return std::sqrt(smoother_.Process(x * x)) * kSqrt2;
}

void HannRmsDetector::Process(unsigned frames, float* values) {
  for (unsigned i = 0; i < frames; ++i) values[i] = Process(values[i]);
}

void HannRmsDetector::Reset() { smoother_.Reset(); }

// PeakDetectorGroup

PeakDetectorGroup::PeakDetectorGroup(unsigned channels) : numChannels_(channels) {}

// After timeConstant seconds without a new peak the held value has fallen to about 0.632 of
// itself; at 0.1 s and 48000 Hz this is spread over 4800 frames.
void PeakDetectorGroup::SetRelease(float sampleRate, float timeConstant) {
  decay_ = static_cast<float>(std::pow(0.6321205588285577, 1.0 / (static_cast<double>(timeConstant) * sampleRate)));
}

void PeakDetectorGroup::SetRelease(float sampleRate, float timeConstant, float fraction) {
  // A fraction above 1 would make the held peak grow, so the previous decay stays in force.
  // Exactly 1 holds the peak until Process meets a higher one.
  if (fraction > 1.0f) return;
  decay_ = static_cast<float>(
      std::pow(static_cast<double>(fraction), 1.0 / (static_cast<double>(timeConstant) * sampleRate)));
}

float PeakDetectorGroup::ProcessFrame(const float* samples) {
  float m = 0;
  for (unsigned c = 0; c < numChannels_; ++c) m = std::max(m, std::fabs(samples[c]));
  // Rises at once to a louder frame and otherwise decays by one step, never dropping below the
  // current frame's largest magnitude. Process shares peak_, so single frames and blocks can be
  // mixed in one stream.
  peak_ = std::max(m, peak_ * decay_);
  return peak_;
}

void PeakDetectorGroup::Process(unsigned frames, const float* const* channels, float* out) {
  for (unsigned i = 0; i < frames; ++i) {
    float m = 0;
    for (unsigned c = 0; c < numChannels_; ++c) m = std::max(m, std::fabs(channels[c][i]));
    peak_ = std::max(m, peak_ * decay_);
    out[i] = peak_;
  }
}

}  // namespace DSP
