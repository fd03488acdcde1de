#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "dsp/element/ElementDispatcher.h"

namespace DSP {
namespace Shared {
namespace VintageDynamics {

// Settings of the side-chain equaliser for its curve display.
struct SidechainFilterSettings {
  float highpassFrequency = 20.0f;
  float bellFrequency = 6000.0f;
  float bellGain = 0.0f;
  float bellQ = 0.5f;
  float shelfFrequency = 8000.0f;
  float shelfGain = 0.0f;
};

// Side-chain band coefficients: band 0 the bell (b0 b1 b2 a0 a1 a2), 1 the
// first-order high-pass (b0 b1 a0 a1), 2 the high shelf, 3 bell, shelf and
// high-pass in that order; empty for any other band.
std::vector<double> MakeSidechainFilterChain(unsigned bandType, const SidechainFilterSettings& settings,
                                             double sampleRate);

// Feedback compressor: the side-chain hears the compressed signal through a
// high-pass, a high shelf and a bell, charges a two-branch detector, and a
// soft-knee gain computer closes the loop, solved per sample without delay.
class VintageDynamics : public ElementDispatcher {
 public:
  enum Param : unsigned {
    kThreshold = 0,
    kRatio,
    kAttack,
    kRelease,
    kLongRelease,
    kSoftKnee,
    kSidechainHighpassFrequency,
    kSidechainHighShelfFrequency,
    kSidechainHighShelfGain,
    kSidechainBellFrequency,
    kSidechainBellGain,
    kSidechainBellQ,
    kMakeupGain,
    kSoloSidechain,
    kAutoGainCompensation,
    kParamCount
  };
  // (frames, per-sample linear gains)
  typedef std::function<void(unsigned, const float*)> GainReductionCallback;

  VintageDynamics(ElementHost* host, float sampleRate, ChannelConfig config);
  ~VintageDynamics() override;

  void SetGainReductionCallback(GainReductionCallback callback);

  // The gain computer: detector level (linear) to linear gain.
  static double ComputeGain(double level, double thresholdDb, double ratio, double knee);
  // Knee sharpness of a "Soft Knee" value.
  static double KneeFromSoftKnee(double value) { return 0.125 * std::exp(5.0 - 5.0 * value / 100.0); }

  // Processing-side read-outs.
  double GetHighpassCoefficient(bool target) const;
  double GetCurrentThreshold() const;
  double GetCurrentRatio() const;
  double GetCurrentKnee() const;
  float GetCompensation() const;
  // Residual evaluations and bisection steps of the per-sample solves since
  // construction.
  uint64_t GetSolveEvaluations() const;
  uint64_t GetSolveBisections() const;
  // Solve steps that landed past the side-chain output's crossing of 0 (and
  // were sent back short of it), and solves that ended at the iteration
  // limit without converging, since construction.
  uint64_t GetSolvesPastCrossing() const;
  uint64_t GetUnconvergedSolves() const;
  // Processing side: whether samples whose drive stays 0 are solved in lanes
  // of four (the default) or each alone, and how many were solved in lanes
  // since construction. Both ways give the output within a float step (the
  // compiler contracts the two paths' multiply-adds apart).
  void SetFourAtOnce(bool on);
  uint64_t GetFourAtOnceSamples() const;

 protected:
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;
  unsigned GetExtraPoolMemorySize() override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace VintageDynamics
}  // namespace Shared
}  // namespace DSP
