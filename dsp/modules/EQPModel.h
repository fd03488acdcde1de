#pragma once

#include "dsp/modules/NodalSolver.h"

namespace DSP {
namespace Shared {
namespace PassiveEQ {

// The program equaliser section: low boost and low attenuation on one
// frequency switch, a resonant high boost with a bandwidth control, and a
// high attenuation shelf.
struct EQPModel {
  static constexpr int N = 5;  // CHB, CHA, CLA, CLB, LHB
  static constexpr int P = 7;
  static constexpr int M = 5;  // low boost, low atten, high boost, bandwidth, high atten
  enum Control { kLowBoost = 0, kLowAtten, kHighBoost, kHighBoostBandwidth, kHighAtten };
  static constexpr unsigned kLowPositions = 5, kHighBoostPositions = 7, kHighAttenPositions = 3;

  struct Params {
    unsigned lowFrequency = 0;
    unsigned highBoostFrequency = 0;
    unsigned highAttenFrequency = 0;
    bool operator==(const Params& o) const {
      return lowFrequency == o.lowFrequency && highBoostFrequency == o.highBoostFrequency &&
             highAttenFrequency == o.highAttenFrequency;
    }
    bool operator!=(const Params& o) const { return !(*this == o); }
  };
  typedef VirtualAnalog::CircuitMatrices<N, P> Matrices;

  explicit EQPModel(double rate = 88200.0) : sampleRate(rate) {}

  Matrices BuildMatrices(double fs, const Params& params) const;
  static Eigen::Matrix<double, P, 1> PortResistances(const Eigen::Matrix<double, M, 1>& controls);
  // Exponential taper of the low boost: e(0) = 0, e(1) = 1.
  static double LowBoostTaper(double x);

  double sampleRate;
};

}  // namespace PassiveEQ
}  // namespace Shared
}  // namespace DSP
