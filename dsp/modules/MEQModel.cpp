/*
 * Describes a passive equaliser circuit in the form the nodal solver takes. BuildMatrices covers
 * what depends on the sample rate and the three switch positions; PortResistances turns the four
 * continuous controls into port values, so moving a control needs no new matrices. Both sides must
 * agree on the port order.
 */
#include "dsp/modules/MEQModel.h"

#include <algorithm>
#include <cmath>

namespace DSP {
namespace Shared {
namespace PassiveEQ {

namespace {

// Capacitors and inductors are paired by position: low position 0 is 1e-6 F with 0.52 H, a
// resonance near 221 Hz, and position 4 lies near 1027 Hz.
const double kCLow[5] = {1e-6, 4.7e-7, 3.5e-7, 2e-7, 2e-7};
const double kLLow[5] = {0.52, 0.42, 0.28, 0.28, 0.12};
const double kCMid[11] = {1.515e-6, 1e-6, 6.8e-7, 3.3e-7, 2.2e-7, 1.7e-7, 1.7e-7, 6.8e-8, 3e-8, 1.6e-8, 1e-8};
const double kLMid[11] = {0.42, 0.277, 0.145, 0.145, 0.108, 0.061, 0.034, 0.034, 0.034, 0.034, 0.034};
const double kCHigh[5] = {1.6e-8, 8.2e-9, 3.9e-9, 2e-9, 1e-9};
const double kLHigh[5] = {0.625, 0.625, 0.477, 0.477, 0.477};
const double kOutputGain = double(16.277725f);

enum State { kCLowState = 0, kCMidState, kCHighState, kLLowState, kLMidState, kLHighState };

}  // namespace

// An x of 0 makes c equal 1, whose logarithm is 0; 0.5 gives about 0.79. A negative c yields NaN,
// which std::max drops in favour of its first argument, 0.0.
double MEQModel::MidCutTaper(double x) {
  const double c = (x + 0.05062499999999998) * 19.753086419753092;
  if (c > -1e-36 && c < 1e-36) return 0.0;
  return std::min(1.0, std::max(0.0, std::log(c) * 0.3297397222640348));
}

Eigen::Matrix<double, MEQModel::P, 1> MEQModel::PortResistances(const Eigen::Matrix<double, M, 1>& c) {
  const double LB = c(kLowBoost), t = MidCutTaper(c(kMidCut)), HB = c(kHighBoost), BW = c(kMidBandwidth);
  Eigen::Matrix<double, P, 1> R;
  // Each potentiometer is two resistances with a fixed sum: a low boost of 0.3 gives 750 and 1750.
  R << 2500.0 * LB, 2500.0 - 2500.0 * LB, 2500.0 * t, 2500.0 - 2500.0 * t, 10000.0 * HB, 10000.0 - 10000.0 * HB,
      270.0 * BW;
  return R;
}

MEQModel::Matrices MEQModel::BuildMatrices(double fs, const Params& p) const {
  typedef VirtualAnalog::LoopCircuitBuilder<N, P> Builder;
  const unsigned lo = std::min(p.lowFrequency, kLowPositions - 1);
  const unsigned mid = std::min(p.midFrequency, kMidPositions - 1);
  const unsigned hi = std::min(p.highFrequency, kHighPositions - 1);
  Builder b;
  auto resonator = [&](double L, double C, int cState, int lState, const typename Builder::Incidence& t) {
    // One prewarped period serves both elements, keeping their shared resonance in place at this
    // sample rate.
    const double T = Builder::PrewarpedPeriod(L, C, fs);
    b.AddReactive(cState, Builder::CapacitorResistance(C, T), 1.0, t);
    b.AddReactive(lState, Builder::InductorResistance(L, T), -1.0, t);
  };
  resonator(kLLow[lo], kCLow[lo], kCLowState, kLLowState, Builder::MakeIncidence({{0, -1.0}, {1, 1.0}}));
  b.AddResistor(1000.0, Builder::MakeIncidence({{1, 1.0}, {3, -1.0}, {5, -1.0}}));
  resonator(kLMid[mid], kCMid[mid], kCMidState, kLMidState, Builder::MakeIncidence({{2, -1.0}, {3, 1.0}}));
  b.AddResistor(1e5, Builder::MakeIncidence({{2, 1.0}, {3, -1.0}, {6, -1.0}}));
  b.AddResistor(510.0, Builder::MakeIncidence({{3, 1.0}, {5, 1.0}}));
  resonator(kLHigh[hi], kCHigh[hi], kCHighState, kLHighState, Builder::MakeIncidence({{4, -1.0}, {5, 1.0}}));
  const auto load = Builder::MakeIncidence({{5, 1.0}});
  b.AddResistor(5100.0, load);
  b.SetInputLoop(1);
  b.AddOutputResistor(kOutputGain, 5100.0, load);
  return b.m;
}

}  // namespace PassiveEQ
}  // namespace Shared
}  // namespace DSP
