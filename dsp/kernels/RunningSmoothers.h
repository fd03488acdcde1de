#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

// Per-sample smoothers and moving-window statistics, and the RMS and peak
// detectors built on them. Set-up (Init, SetTime, SetRelease) allocates;
// processing never does. All are copyable by value.

// One-pole coefficient from a time constant: 1 - exp(-1 / (tau * fs)), 1 when
// tau <= 0.
float RunningExpCoefficient(float timeConstant, float sampleRate);

// One-pole exponential smoother.
template <typename T>
class RunningExp {
 public:
  virtual ~RunningExp() {}

  void Init(float timeConstant, float sampleRate, T reset) {
    timeConstant_ = timeConstant;
    coefficient = static_cast<T>(RunningExpCoefficient(timeConstant, sampleRate));
    resetValue = reset;
    state = reset;
  }
  T Process(T x) {
    state += (x - state) * coefficient;
    return state;
  }
  void Reset() { state = resetValue; }
  T GetTimeConstant() const { return timeConstant_; }

  T resetValue = T(0);
  T coefficient = T(1);
  T state = T(0);

 private:
  T timeConstant_ = T(0);
};

// One-pole smoother with separate rise and fall coefficients; the owner sets
// the fields. Results below 1e-30 become 0.
template <typename T>
class RunningExp2 {
 public:
  virtual ~RunningExp2() {}

  T Process(T x) {
    T a = x > state ? riseCoefficient : fallCoefficient;
    state += (x - state) * a;
    if (state < T(1e-30)) state = T(0);
    return state;
  }
  void Reset() { state = resetValue; }

  T resetValue = T(0);
  T riseCoefficient = T(1);
  T fallCoefficient = T(1);
  T state = T(0);
};

// Moving mean over L = 2h + 1 inputs with Hann weights
// (1/L) sum x[n - i] (1 - cos(2 pi (i + 0.5) / L)), computed recursively by a
// rotating phasor. A second state started fresh at every window period
// replaces the running one then, so rounding never accumulates.
template <typename T>
class RunningHann {
 public:
  void Init(uint32_t halfLength, T reset);
  T Process(T x);
  // n values through Process (in may equal out), the state kept in registers.
  void ProcessBlock(const T* in, T* out, unsigned n);
  // a.ProcessBlock(inA, outA, n) and b.ProcessBlock(inB, outB, n), the same
  // bits, in one pass whose two chains of steps overlap; a and b are other
  // windows, and neither's arrays are the other's.
  static void ProcessBlockPair(RunningHann& a, const T* inA, T* outA, RunningHann& b, const T* inB, T* outB,
                               unsigned n);
  // Fills the window with the reset value (nothing when already clean).
  void Reset();
  // n inputs of +0 through a window whose ring and sums are all +0: only
  // the position moves, as n calls of Process(+0) move it.
  void AdvanceSilent(unsigned n) {
    if (replayEnabled_) LeaveReplay();
    clean_ = false;
    writePos_ = uint32_t((uint64_t(writePos_) + n) % GetLength());
  }
  // Once the input has held one finite value for two window lengths, the
  // state repeats with the window's period: ProcessBlock then keeps that
  // period's outputs and plays them back while the input keeps the value,
  // and brings the state up to date (at most one period of steps) when it
  // changes. The same bits as without it. Allocates a period's outputs (Init
  // keeps them sized).
  void EnableConstantReplay();
  // Samples played back since Init.
  uint64_t GetReplayedSamples() const { return replayed_; }
  uint32_t GetHalfLength() const { return halfLength_; }
  uint32_t GetLength() const { return 2 * halfLength_ + 1; }

 private:
  struct Lane {
    T r = T(0), i = T(0), s = T(0);
  };
  void Step(Lane& lane, T m) const;
  void ProcessPlain(const T* in, T* out, unsigned n);
  void ProcessTracked(const T* in, T* out, unsigned n);
  // Brings the state to where the played-back samples left it, and forgets
  // the constant run (Process and the pair take no part in it).
  void LeaveReplay();
  void CatchUp();

  bool clean_ = false;
  uint32_t halfLength_ = 0;
  uint32_t writePos_ = 0;
  std::vector<T> ring_ = std::vector<T>(1, T(0));
  T resetValue_ = T(0);
  T invLength_ = T(1);
  T cosTheta_ = T(0), sinTheta_ = T(0), negCosHalf_ = T(0), sinHalf_ = T(0);
  Lane running_, fresh_;
  // Constant replay: the run of equal inputs (bitwise) ending at the last
  // one, the period's outputs kept from it by position, how many positions
  // in a row are kept, and while playing back, the position the played
  // samples reached (the state stays at writePos_).
  bool replayEnabled_ = false, replaying_ = false;
  T runValue_ = T(0);
  uint64_t runLength_ = 0, replayed_ = 0;
  uint32_t recorded_ = 0, replayPos_ = 0;
  std::vector<T> period_;
};

// Maximum of the last L non-negative inputs. The inputs are taken in
// segments of L: the window is the part of the current segment seen so far
// and the rest of the previous one, whose suffix maxima are made when it
// ends, so each input costs a few comparisons whatever L is.
template <typename T>
class RunningMax {
 public:
  virtual ~RunningMax() {}

  // Lengths below 2 become 1. Within the capacity of an earlier Init, no
  // allocation.
  void Init(uint32_t length, T fill);
  T Process(T x);
  // n values through Process (in may equal out).
  void ProcessBlock(const T* in, T* out, unsigned n);
  // n inputs of +0 after at least 2 L of them: every value kept is +0, so
  // only the position moves, as n calls of Process(+0) move it.
  void AdvanceSilent(unsigned n) {
    pos_ = uint32_t((uint64_t(pos_) + n) % length_);
    prefix_ = last_ = T(0);
  }
  T Get() const { return last_; }

 private:
  void EndSegment();

  uint32_t length_ = 1;
  uint32_t pos_ = 0;  // of the next input in the current segment
  std::vector<T> segment_ = std::vector<T>(1, T(0));
  std::vector<T> suffix_ = std::vector<T>(1, T(0));  // of the previous segment
  T prefix_ = T(0);  // maximum of the current segment so far
  T last_ = T(0);
};

// Exponentially weighted sum over exactly the last N inputs:
// sum_{j < N} (1 - c)^j x[n - j] with c = 1 - b^(1/N), so the newest input
// weighs 1 and the oldest about b.
template <typename T>
class RunningSum {
 public:
  virtual ~RunningSum() {}

  void Init(uint32_t n, T reset, T base);
  void Push(T x);
  double Get() const { return (sum_ - tailSum_) * invCoefficient_; }
  void Reset();

 protected:
  bool clean_ = false;
  uint32_t writePos_ = 0;
  std::vector<T> ring_;
  T resetValue_ = T(0);
  double coefficient_ = 0;
  double tailWeight_ = 1;
  double invCoefficient_ = 0;
  double sum_ = 0;
  double tailSum_ = 0;
};

// Approximate moving maximum: the fourth root of a RunningSum of fourth powers.
template <typename T>
class RunningMaxApprox : public RunningSum<T> {
 public:
  void Init(uint32_t n, T reset, T base);
  void Push(T x);
  T Get() const;

 private:
  T scale_ = T(0);
};

// Exact moving sum of N inputs quantised to integers; never drifts.
class RunningSumInt {
 public:
  virtual ~RunningSumInt() {}

  // Inputs must stay within +-largestMagnitude.
  void Init(uint32_t n, float largestMagnitude, float fill);
  float Process(float x);

 private:
  uint32_t writePos_ = 0;
  std::vector<int32_t> ring_;
  int64_t total_ = 0;  // wide: N values of up to 2^31 / N each may just exceed 32 bits
  float fillValue_ = 0;
  float scale_ = 1;
  float invScale_ = 1;
};

// Per-channel banks with shared settings.
template <typename T>
class RunningExps : public std::vector<RunningExp<T>> {
 public:
  void Init(unsigned channels, float timeConstant, float sampleRate, T reset) {
    this->clear();
    RunningExp<T> one;
    one.Init(timeConstant, sampleRate, reset);
    this->assign(channels, one);
    for (auto& e : *this) e.state = reset;
  }
};

template <typename T>
class RunningExps2 : public std::vector<RunningExp2<T>> {};

template <typename T>
class RunningHanns : public std::vector<RunningHann<T>> {
 public:
  void Init(unsigned channels, uint32_t halfLength, T reset) {
    this->resize(channels);
    for (auto& h : *this) h.Init(halfLength, reset);
  }
};

template <typename T>
class RunningMaxs : public std::vector<RunningMax<T>> {
 public:
  void Init(unsigned channels, uint32_t length, T fill) {
    this->resize(channels);
    for (auto& m : *this) m.Init(length, fill);
  }
};

template <typename T>
class RunningSums : public std::vector<RunningSum<T>> {
 public:
  void Init(unsigned channels, uint32_t n, T reset, T base) {
    this->resize(channels);
    for (auto& s : *this) s.Init(n, reset, base);
  }
};


// Per-sample steps, inline for the loops that call them.

template <typename T>
inline void RunningHann<T>::Step(Lane& lane, T m) const {
  T r = lane.r * cosTheta_ + lane.i * sinTheta_ + m * negCosHalf_;
  T i = lane.i * cosTheta_ - lane.r * sinTheta_ + m * sinHalf_;
  lane.r = r;
  lane.i = i;
  lane.s = lane.s + m;
}

template <typename T>
inline T RunningHann<T>::Process(T x) {
  if (replayEnabled_) LeaveReplay();
  T old = ring_[writePos_];
  ring_[writePos_] = x;
  clean_ = false;
  Step(running_, x - old);
  Step(fresh_, x);
  if (++writePos_ == GetLength()) {
    writePos_ = 0;
    running_ = fresh_;
    fresh_ = Lane();
  }
  T result = (running_.s + running_.r) * invLength_;
  if (std::is_same<T, float>::value && result < T(1e-30)) return T(0);
  return result;
}

template <typename T>
inline T RunningMax<T>::Process(T x) {
  segment_[pos_] = x;
  prefix_ = pos_ == 0 ? x : std::max(prefix_, x);
  last_ = pos_ + 1 == length_ ? prefix_ : std::max(suffix_[pos_ + 1], prefix_);
  if (++pos_ == length_) EndSegment();
  return last_;
}

extern template class RunningHann<float>;
extern template class RunningHann<double>;
extern template class RunningMax<float>;
extern template class RunningSum<float>;
extern template class RunningSum<double>;
extern template class RunningMaxApprox<float>;

namespace DSP {

using ::RunningExp;
using ::RunningExp2;
using ::RunningExps;
using ::RunningExps2;
using ::RunningHann;
using ::RunningHanns;
using ::RunningMax;
using ::RunningMaxApprox;
using ::RunningMaxs;
using ::RunningSum;
using ::RunningSumInt;
using ::RunningSums;

// RMS follower: a one-pole mean square with time constant 2 tau, scaled by
// sqrt(2) so that a sine reads its peak.
class RmsDetector {
 public:
  void SetTime(float sampleRate, float timeConstant);
  float Process(float x);
  void Process(unsigned frames, float* values);
  void Reset();
  float GetLastOutput() const { return lastOutput_; }

 private:
  RunningExp<float> smoother_;
  float lastOutput_ = 0;
};

// RMS follower of the mean square over all channels.
class RmsDetectorGroup {
 public:
  explicit RmsDetectorGroup(unsigned channels = 1);
  void SetTime(float sampleRate, float timeConstant);
  // One sample of each channel.
  float ProcessFrame(const float* samples);
  // One output per frame.
  void Process(unsigned frames, const float* const* channels, float* out);
  void Reset();
  float GetLastOutput() const { return lastOutput_; }

 private:
  unsigned numChannels_;
  float invChannels_;
  RunningExp<float> smoother_;
  float lastOutput_ = 0;
};

// RMS over a Hann window of about 2 tau.
class HannRmsDetector {
 public:
  void SetTime(float sampleRate, float timeConstant);
  float Process(float x);
  void Process(unsigned frames, float* values);
  void Reset();
  uint32_t GetHalfLength() const { return smoother_.GetHalfLength(); }

 private:
  RunningHann<float> smoother_;
};

// Peak follower over all channels with exponential release.
class PeakDetectorGroup {
 public:
  explicit PeakDetectorGroup(unsigned channels = 1);
  // The peak falls to 1 - 1/e of itself in tau.
  void SetRelease(float sampleRate, float timeConstant);
  // The peak falls to `fraction` of itself in tau; fractions above 1 change nothing.
  void SetRelease(float sampleRate, float timeConstant, float fraction);
  float ProcessFrame(const float* samples);
  void Process(unsigned frames, const float* const* channels, float* out);
  void Reset() { peak_ = 0; }
  float GetPeak() const { return peak_; }
  float GetDecay() const { return decay_; }

 private:
  unsigned numChannels_;
  float peak_ = 0;
  float decay_ = 0;
};

}  // namespace DSP
