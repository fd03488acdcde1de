#pragma once

#include "dsp/modules/NodalSolver.h"

namespace DSP {
namespace Shared {
namespace PassiveEQ {

// The mid-range equaliser section: three series LC resonators giving a
// low-mid boost, a mid cut with a bandwidth control and a high-mid boost.
struct MEQModel {
  static constexpr int N = 6;  // C_low, C_mid, C_high, L_low, L_mid, L_high
  static constexpr int P = 7;
  static constexpr int M = 4;  // low boost, mid cut, high boost, mid bandwidth
  enum Control { kLowBoost = 0, kMidCut, kHighBoost, kMidBandwidth };
  static constexpr unsigned kLowPositions = 5, kMidPositions = 11, kHighPositions = 5;

  struct Params {
    unsigned lowFrequency = 0;
    unsigned midFrequency = 0;
    unsigned highFrequency = 0;
    bool operator==(const Params& o) const {
      return lowFrequency == o.lowFrequency && midFrequency == o.midFrequency && highFrequency == o.highFrequency;
    }
    bool operator!=(const Params& o) const { return !(*this == o); }
  };
  typedef VirtualAnalog::CircuitMatrices<N, P> Matrices;

  explicit MEQModel(double rate = 88200.0) : sampleRate(rate) {}

  Matrices BuildMatrices(double fs, const Params& params) const;
  static Eigen::Matrix<double, P, 1> PortResistances(const Eigen::Matrix<double, M, 1>& controls);
  // Logarithmic taper of the mid cut: t(0) = 0, t(1) = 1.
  static double MidCutTaper(double x);

  double sampleRate;
};

}  // namespace PassiveEQ
}  // namespace Shared
}  // namespace DSP
