#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <Eigen/Dense>

#include "dsp/element/ElementDispatcher.h"

namespace DSP {
namespace Shared {
namespace TubeLimiter {

// Small-signal gain of the tube stage in dB over its control voltage, from
// -80 V to +20 V in 100/2048 V steps, with a linear twin.
class TubeGainTable {
 public:
  static constexpr unsigned kSize = 2049;
  static constexpr float kMinVoltage = -80.0f;
  static constexpr float kStep = 0.048828125f;
  static constexpr float kFloorDb = -396.98969f;
  // Entries below this index hold the floor.
  static constexpr unsigned kFirstAboveFloor = 393;

  static const TubeGainTable& Get();
  float Db(float voltage) const { return Lookup(db_, voltage); }
  float Linear(float voltage) const { return Lookup(linear_, voltage); }
  // Slope of Linear per volt at the voltage (of the segment it falls in).
  float LinearSlope(float voltage) const;
  // Linear(voltage), with LinearSlope(voltage) in *slope, from one index.
  float LinearWithSlope(float voltage, float* slope) const {
    float index = (voltage - kMinVoltage) / kStep;
    if (!(index > 0.0f)) index = 0.0f;
    const bool beyond = index > float(kSize - 1);
    if (beyond) index = float(kSize - 1);
    const unsigned j = unsigned(index);
    *slope = beyond ? 0.0f : slope_[j];
    const float f = index - float(j);
    if (f > 0.0f && j + 1 < kSize) return linear_[j] + f * (linear_[j + 1] - linear_[j]);
    return linear_[j];
  }
  float Entry(unsigned i) const { return db_[i]; }
  // db[i] = Db(voltage[i]) for n values, four at a time.
  void DbRow(unsigned n, const float* voltage, float* db) const;

 private:
  TubeGainTable();
  static float Lookup(const float* table, float voltage) {
    float index = (voltage - kMinVoltage) / kStep;
    if (!(index > 0.0f)) index = 0.0f;
    if (index > float(kSize - 1)) index = float(kSize - 1);
    const unsigned j = unsigned(index);
    const float f = index - float(j);
    if (f > 0.0f && j + 1 < kSize) return table[j] + f * (table[j + 1] - table[j]);
    return table[j];
  }
  float db_[kSize];
  float linear_[kSize];
  float slope_[kSize];  // of the segment from each entry; 0 past the last
};

// Push-pull pair of variable-mu tubes as a one-state discretised
// state-space model with two nonlinear tube currents (trapezoidal rule).
class TubeStage {
 public:
  explicit TubeStage(double sampleRate);
  void Reset();
  // Clears a state that has decayed below any audible effect.
  void FlushDenormals();
  // One sample: control voltage and driven input.
  double Process(double controlVoltage, double x);

  // Current of one tube (grid-cathode a, plate-cathode b) and its partial
  // derivatives.
  static double Current(double a, double b, double* dIda = nullptr, double* dIdb = nullptr);

 private:
  typedef Eigen::Matrix<double, 4, 1> Vec4;
  typedef Eigen::Matrix<double, 2, 1> Vec2;
  double ad_ = 0.0;
  Eigen::Matrix<double, 1, 4> bd_;
  Eigen::Matrix<double, 1, 2> cd_;
  Vec4 dAd_;
  Eigen::Matrix<double, 4, 4> dQB_;
  Eigen::Matrix<double, 4, 2> dQC_;
  Eigen::Matrix<double, 4, 2> kd_;
  Eigen::Matrix<double, 4, 4> e_;
  double s_ = 0.0;
  Vec4 uPrev_ = Vec4::Zero();
  Vec2 iPrev_ = Vec2::Zero();
};

// Detector: output amplitude to a negative control voltage.
// dst[i] = 10^(db[i] / 20) for n values, 0 below -400 dB: exp(db ln(10) / 20)
// in double precision, within 3e-16 of it, rounded once to float (the float
// the scalar exponential gives but where its double lies within 3e-16 of a
// rounding midpoint), four at a time. db and dst may be the same.
void DbToGains(unsigned n, const float* db, float* dst);

float DetectorVoltage(float amplitude);
// The same value, with its derivative by the amplitude through slope.
float DetectorVoltage(float amplitude, float* slope);
// One attack/release step of the control voltage.
inline float ControlVoltageStep(float v, float detector, float attack, float release) {
  const float d = detector - v;
  return v + attack * (d < 0.0f ? d : 0.0f) - release * v;
}
// Solves y = x * gain(V'(y)) for the output of one sample by bracketing
// (TOMS 748 to 2^-15 of the bracket).
float SolveFeedbackOutput(float x, float attack, float release, float previousVoltage);
// The same root by Newton steps kept inside the bracket, starting from the
// magnitude of a nearby solution (the engine passes its input times the
// previous sample's gain) and stopping when a step moves less than 2^-20 of
// the value, or before taking a step within a float's rounding (2^-24) of
// it: one evaluation when the detector does not act, a few otherwise.
// *detector receives DetectorVoltage(|y|) of the returned y.
float SolveFeedbackOutputFrom(float x, float attack, float release, float previousVoltage, float start,
                              float* detector);

// An output magnitude at or under which the detector does not pull a control
// voltage at or below `voltage` further down: !(DetectorVoltage(y) - v < 0)
// for 0 <= y <= the bound and v <= voltage; within 1 % of the exact crossing
// where that lies between 1e-2 and 4, 0 at 0 and above.
float ReleaseBound(float voltage);

// 20 log10 of the output the feedback loop gives a full-scale sample at
// threshold 0 dB from rest.
float ReferenceLevelDb();
constexpr float kMaxPostLimiterCharacter = 1.5f;
// Ceiling of the true-peak stage behind the post limiter (whose ceiling is
// -0.01 dB).
constexpr float kSafetyCeilingDb = -0.02f;

// Feedback variable-gain tube compressor with an optional post limiter (with
// true peaks on, followed by a true-peak safety stage) and a dry/wet mix;
// reports channel 0's per-sample gain reduction.
class TubeLimiter : public ElementDispatcher {
 public:
  enum Param : unsigned {
    kThreshold = 0,
    kMargin,
    kDigitalGain,
    kPostLimiter,
    kTruePeak,
    kWetAmount,
    kDryAmount,
    kAttack,
    kRelease,
    kPostLimiterCharacter,
    kParamCount
  };
  // (frames, linear gains of channel 0)
  typedef std::function<void(unsigned, const float*)> GainReductionCallback;

  TubeLimiter(ElementHost* host, float sampleRate, ChannelConfig config);
  ~TubeLimiter() override;

  void SetGainReductionCallback(GainReductionCallback callback);

  float GetAttackCoeff() const;
  float GetReleaseCoeff() const;
  float GetDrive() const;
  float GetMeterOffset() const;
  float GetControlVoltage(unsigned channel) const;
  // Output samples that the final clips of the post limiter and its safety
  // stage changed.
  uint64_t GetPostLimiterClipCount() const;

 protected:
  unsigned ComputeLatency(ElementThreadID thread) override;
  unsigned ComputeMaxLatency() override;
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;
  unsigned GetExtraPoolMemorySize() override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace TubeLimiter
}  // namespace Shared
}  // namespace DSP
