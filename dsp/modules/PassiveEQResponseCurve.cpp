/*
 * Computes the gain curve of the two circuit sections from the eigenvalues of their state-space
 * matrices, without running audio through them. Settings only mark cached results as stale;
 * Prepare then redoes what is stale, and Magnitude reads from that cache. Create has to come
 * first, then the settings, then ComputeMagnitudes, which prepares both sections itself.
 */
#include "dsp/modules/PassiveEQResponseCurve.h"

#include <algorithm>
#include <cmath>

#include <Eigen/Eigenvalues>

namespace DSP {
namespace Shared {
namespace PassiveEQ {

namespace {

// The three switch fields of either section's Params.
unsigned& Field(EQPModel::Params& p, int i) {
  return i == 0 ? p.lowFrequency : (i == 1 ? p.highBoostFrequency : p.highAttenFrequency);
}
unsigned& Field(MEQModel::Params& p, int i) {
  return i == 0 ? p.lowFrequency : (i == 1 ? p.midFrequency : p.highFrequency);
}

const unsigned kEQPLimits[3] = {EQPModel::kLowPositions, EQPModel::kHighBoostPositions, EQPModel::kHighAttenPositions};
const unsigned kMEQLimits[3] = {MEQModel::kLowPositions, MEQModel::kMidPositions, MEQModel::kHighPositions};

}  // namespace

template <class Model>
void ResponseCurve::Section<Model>::SetParams(const typename Model::Params& requested, const unsigned* limits) {
  typename Model::Params in = requested;
  // Each field is checked alone, so one bad position leaves that switch as it was while the others
  // still change.
  for (int i = 0; i < 3; ++i)
    if (Field(in, i) < limits[i]) Field(requested_, i) = Field(in, i);
  if (requested_ != built_) {
    built_ = requested_;
    modelBuilt_ = false;
    polesCurrent_ = false;
  }
}

template <class Model>
void ResponseCurve::Section<Model>::SetControl(int k, double value) {
  // A control move keeps the model matrices and makes only the poles and zeros stale. NaN becomes
  // 0, because std::max(0.0, NaN) returns its first argument.
  const double v = std::min(1.0, std::max(0.0, value));
  if (v != controls_(k)) {
    controls_(k) = v;
    polesCurrent_ = false;
  }
}

template <class Model>
void ResponseCurve::Section<Model>::Prepare() {
  if (!modelBuilt_) {
    matrices_ = model_.BuildMatrices(rate_, built_);
    modelBuilt_ = true;
    polesCurrent_ = false;
    ++builds_;
  }
  if (polesCurrent_) return;
  VirtualAnalog::ComputeStateSpace<N, Model::P>(matrices_, Model::PortResistances(controls_), space_);
  Eigen::EigenSolver<Eigen::Matrix<double, N, N>> poles(space_.A, false);
  // With one input and one output, det(zI - A - BC) / det(zI - A) equals 1 - C(zI - A)^-1 B. The
  // eigenvalues of A + BC are therefore the zeros of that ratio, not of the full response.
  const Eigen::Matrix<double, N, N> shifted = space_.A + space_.B * space_.C;
  Eigen::EigenSolver<Eigen::Matrix<double, N, N>> zeros(shifted, false);
  for (int i = 0; i < N; ++i) {
    poles_[i] = poles.eigenvalues()(i);
    zeros_[i] = zeros.eigenvalues()(i);
  }
  polesCurrent_ = true;
  ++poleComputations_;
}

template <class Model>
double ResponseCurve::Section<Model>::Magnitude(double frequency) {
  const double w = 2.0 * M_PI * frequency / rate_;
  const std::complex<double> z(std::cos(w), std::sin(w));
  std::complex<double> num(1.0, 0.0), den(1.0, 0.0);
  for (int i = 0; i < N; ++i) {
    num *= z - zeros_[i];
    den *= z - poles_[i];
  }
  const std::complex<double> r = num / den;
  // Since r is 1 - C(zI - A)^-1 B, D + 1 - r recovers the full response D + C(zI - A)^-1 B.
  return std::hypot(space_.D + 1.0 - r.real(), -r.imag());
}

// The member templates are defined in this source file, so other sources link against these two
// instantiations.
template class ResponseCurve::Section<EQPModel>;
template class ResponseCurve::Section<MEQModel>;

void ResponseCurve::Create(float sampleRate) {
  // New sections start with default switches and all controls at zero, so settings must be sent
  // again after Create. The rate is used as given, with no oversampling factor applied.
  eqp_.reset(new Section<EQPModel>(sampleRate));
  meq_.reset(new Section<MEQModel>(sampleRate));
}

void ResponseCurve::SetEQP(const EQPSettings& s) {
  if (!eqp_) return;
  EQPModel::Params p;
  p.lowFrequency = s.lowFrequency;
  p.highBoostFrequency = s.highBoostFrequency;
  p.highAttenFrequency = s.highAttenFrequency;
  eqp_->SetParams(p, kEQPLimits);
  eqp_->SetControl(EQPModel::kLowBoost, s.lowBoost);
  eqp_->SetControl(EQPModel::kLowAtten, s.lowAtten);
  eqp_->SetControl(EQPModel::kHighBoost, s.highBoost);
  eqp_->SetControl(EQPModel::kHighBoostBandwidth, s.highBoostBandwidth);
  eqp_->SetControl(EQPModel::kHighAtten, s.highAtten);
}

void ResponseCurve::SetMEQ(const MEQSettings& s) {
  if (!meq_) return;
  MEQModel::Params p;
  p.lowFrequency = s.lowFrequency;
  p.midFrequency = s.midFrequency;
  p.highFrequency = s.highFrequency;
  meq_->SetParams(p, kMEQLimits);
  meq_->SetControl(MEQModel::kLowBoost, s.lowBoost);
  meq_->SetControl(MEQModel::kMidCut, s.midCut);
  meq_->SetControl(MEQModel::kHighBoost, s.highBoost);
  meq_->SetControl(MEQModel::kMidBandwidth, s.midBandwidth);
}

void ResponseCurve::ComputeMagnitudes(const float* frequencies, unsigned count, float* out) {
  if (!eqp_ || !meq_) return;
  eqp_->Prepare();
  meq_->Prepare();
  for (unsigned i = 0; i < count; ++i) out[i] = float(eqp_->Magnitude(frequencies[i]));
  for (unsigned i = 0; i < count; ++i) out[i] *= float(meq_->Magnitude(frequencies[i]));
}

void ResponseCurve::Destroy() {
  eqp_.reset();
  meq_.reset();
}

}  // namespace PassiveEQ
}  // namespace Shared
}  // namespace DSP
