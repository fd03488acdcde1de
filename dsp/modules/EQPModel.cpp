/*
 * Turns switch settings and control positions into the numbers a loop-circuit solver needs for a
 * passive equaliser. BuildMatrices covers what depends on the sample rate and the three frequency
 * switches, so its result is stale once any of those changes. PortResistances covers the seven
 * variable resistances, which follow from the five controls alone and need no rebuilt matrices.
 */
#include "dsp/modules/EQPModel.h"

#include <algorithm>
#include <cmath>

namespace DSP {
namespace Shared {
namespace PassiveEQ {

namespace {

const double kCLB[5] = {2.2e-6, 1e-6, 6.394557823129252e-7, 4.7e-7, 3.3e-7};
const double kCLA[5] = {1e-7, 4.7e-8, 2.9971014492753624e-8, 2.2e-8, 1.5e-8};
const double kCHB[7] = {1.5e-8, 1.5e-8, 1e-8, 1e-8, 6.8e-9, 6.8e-9, 3.3e-9};
const double kLHB[7] = {0.175, 0.1, 0.09, 0.065, 0.035, 0.023, 0.019};
const double kCHA[3] = {1.5e-7, 9.4e-8, 4.7e-8};
const double kOutputGain = double(13.1f);

enum State { kCHBState = 0, kCHAState, kCLAState, kCLBState, kLHBState };

}  // namespace

// The clamp holds the result within 0 to 1 even for x outside that range. Halfway, x = 0.5 gives
// about 0.0506 * (4.556 - 1) = 0.18.
double EQPModel::LowBoostTaper(double x) {
  const float xf = float(x);
  const float e = float(0.05062499999999998 * (std::exp(3.032694978736177 * double(xf)) - 1.0));
  return std::min(1.0f, std::max(0.0f, e));
}

Eigen::Matrix<double, EQPModel::P, 1> EQPModel::PortResistances(const Eigen::Matrix<double, M, 1>& c) {
  const double HB = c(kHighBoost), HA = c(kHighAtten), LB = c(kLowBoost), LA = c(kLowAtten),
               BW = c(kHighBoostBandwidth);
  Eigen::Matrix<double, P, 1> R;
  // Rows 0 and 1 are the two sides of one divider, as are rows 2 and 3: a high boost of 0.25 gives
  // 2500 and 7500. Only the low boost is clamped, so the other controls must arrive within 0 to 1.
  R << 10000.0 * HB, 10000.0 - 10000.0 * HB, 1000.0 * HA, 1000.0 - 1000.0 * HA, 10000.0 * LowBoostTaper(LB),
      100000.0 * LA, 2200.0 * BW;
  return R;
}

EQPModel::Matrices EQPModel::BuildMatrices(double fs, const Params& p) const {
  typedef VirtualAnalog::LoopCircuitBuilder<N, P> Builder;
  // A position past the end takes the last table entry, so lowFrequency 9 reads entry 4.
  const unsigned low = std::min(p.lowFrequency, kLowPositions - 1);
  const unsigned hb = std::min(p.highBoostFrequency, kHighBoostPositions - 1);
  const unsigned ha = std::min(p.highAttenFrequency, kHighAttenPositions - 1);
  const double T = 1.0 / fs;
  // Coil and capacitor of the resonator must share this prewarped period, or their resonance would
  // move; the other capacitors use the plain period T.
  const double Tlc = Builder::PrewarpedPeriod(kLHB[hb], kCHB[hb], fs);
  const double rcHB = Builder::CapacitorResistance(kCHB[hb], Tlc);
  const double rlHB = Builder::InductorResistance(kLHB[hb], Tlc);
  const double rcHA = Builder::CapacitorResistance(kCHA[ha], T);
  const double rcLA = Builder::CapacitorResistance(kCLA[low], T);
  const double rcLB = Builder::CapacitorResistance(kCLB[low], T);

  Builder b;
  const auto resonator = Builder::MakeIncidence({{0, 1.0}, {1, -1.0}});
  b.AddReactive(kCHBState, rcHB, 1.0, resonator);
  b.AddReactive(kLHBState, rlHB, -1.0, resonator);
  b.AddResistor(1e6, Builder::MakeIncidence({{0, 1.0}, {1, -1.0}, {6, 1.0}}));
  const auto cla = Builder::MakeIncidence({{1, 1.0}, {3, -1.0}, {5, 1.0}});
  b.AddReactive(kCLAState, rcLA, 1.0, cla);
  const auto clb = Builder::MakeIncidence({{1, -1.0}, {4, -1.0}});
  b.AddReactive(kCLBState, rcLB, 1.0, clb);
  const auto output = Builder::MakeIncidence({{1, 1.0}, {3, -1.0}});
  b.AddResistor(11000.0, output);
  const auto cha = Builder::MakeIncidence({{2, -1.0}, {3, 1.0}});
  b.AddReactive(kCHAState, rcHA, 1.0, cha);
  b.AddResistor(75.0, cha);
  b.SetInputLoop(1);
  b.AddOutputResistor(kOutputGain, 10000.0, output);
  b.AddOutputReactive(-kOutputGain, kCLBState, rcLB, clb);
  return b.m;
}

}  // namespace PassiveEQ
}  // namespace Shared
}  // namespace DSP
