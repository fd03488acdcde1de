#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include <Eigen/Dense>

#include "dsp/blocks/CircuitOptions.h"
#include "dsp/element/ElementHost.h"
#include "dsp/modules/NodalKernels.h"

namespace VirtualAnalog {

// The matrices of a linear loop-current circuit with N reactive elements and
// P variable port resistors: (diag(R) + Q) i + V^T x + Uu u = 0,
// x' = A0 x + Ux i, y = C0 x + D0 u + Uo i.
template <int N, int P>
struct CircuitMatrices {
  Eigen::Matrix<double, N, N> A0 = Eigen::Matrix<double, N, N>::Zero();
  Eigen::Matrix<double, N, 1> B0 = Eigen::Matrix<double, N, 1>::Zero();
  Eigen::Matrix<double, 1, N> C0 = Eigen::Matrix<double, 1, N>::Zero();
  double D0 = 0.0;
  Eigen::Matrix<double, N, P> V = Eigen::Matrix<double, N, P>::Zero();
  Eigen::Matrix<double, P, 1> Uu = Eigen::Matrix<double, P, 1>::Zero();
  Eigen::Matrix<double, 1, P> Uo = Eigen::Matrix<double, 1, P>::Zero();
  Eigen::Matrix<double, N, P> Ux = Eigen::Matrix<double, N, P>::Zero();
  Eigen::Matrix<double, P, P> Q = Eigen::Matrix<double, P, P>::Zero();
};

// A discrete state space y = C x + D u, x' = A x + B u.
template <int N>
struct StateSpace {
  Eigen::Matrix<double, N, N> A = Eigen::Matrix<double, N, N>::Zero();
  Eigen::Matrix<double, N, 1> B = Eigen::Matrix<double, N, 1>::Zero();
  Eigen::Matrix<double, 1, N> C = Eigen::Matrix<double, 1, N>::Zero();
  double D = 0.0;
};

// Fills CircuitMatrices from branches given by their loop incidences, with
// capacitors and inductors as trapezoidal companion models (series form).
template <int N, int P>
class LoopCircuitBuilder {
 public:
  typedef Eigen::Matrix<double, P, 1> Incidence;

  // Discretisation period of an LC pair prewarped at its resonance.
  static double PrewarpedPeriod(double L, double C, double fs) {
    const double w0 = 1.0 / std::sqrt(L * C);
    return (2.0 / w0) * std::tan(std::min(w0, 0.98 * M_PI * fs) / (2.0 * fs));
  }
  static double CapacitorResistance(double C, double T) { return T / (2.0 * C); }
  static double InductorResistance(double L, double T) { return 2.0 * L / T; }

  // incidence: (loop, sign) pairs.
  static Incidence MakeIncidence(std::initializer_list<std::pair<int, double>> entries) {
    Incidence t = Incidence::Zero();
    for (const auto& e : entries) t(e.first) = e.second;
    return t;
  }

  void AddResistor(double R, const Incidence& t) { m.Q += R * t * t.transpose(); }
  // State k: a capacitor (z = +1) or inductor (z = -1) of companion resistance Rk.
  void AddReactive(int k, double Rk, double z, const Incidence& t) {
    m.Q += Rk * t * t.transpose();
    m.V.row(k) = Rk * t.transpose();
    m.Ux.row(k) = 2.0 * z * t.transpose();
    m.A0(k, k) = z;
  }
  void SetInputLoop(int loop) { m.Uu(loop) = -1.0; }
  // Output: gain times the voltage across a resistor or reactive element,
  // with a polarity relative to its loop orientation.
  void AddOutputResistor(double gainTimesPolarity, double R, const Incidence& t) {
    m.Uo += gainTimesPolarity * R * t.transpose();
  }
  void AddOutputReactive(double gainTimesPolarity, int k, double Rk, const Incidence& t) {
    m.Uo += gainTimesPolarity * Rk * t.transpose();
    m.C0(k) += gainTimesPolarity * Rk;
  }

  CircuitMatrices<N, P> m;
};

// A = A0 - Ux S^-1 V^T, B = B0 - Ux S^-1 Uu, C = C0 - Uo S^-1 V^T,
// D = D0 - Uo S^-1 Uu with S = Q + diag(R).
template <int N, int P>
void ComputeStateSpace(const CircuitMatrices<N, P>& m, const Eigen::Matrix<double, P, 1>& R, StateSpace<N>& out) {
  Eigen::Matrix<double, P, P> S = m.Q;
  S.diagonal() += R;
  const Eigen::PartialPivLU<Eigen::Matrix<double, P, P>> lu(S);
  const Eigen::Matrix<double, P, N> SinvVt = lu.solve(Eigen::Matrix<double, P, N>(m.V.transpose()));
  const Eigen::Matrix<double, P, 1> SinvUu = lu.solve(m.Uu);
  out.A = m.A0 - m.Ux * SinvVt;
  out.B = m.B0 - m.Ux * SinvUu;
  out.C = m.C0 - m.Uo * SinvVt;
  out.D = m.D0 - (m.Uo * SinvUu)(0, 0);
}

// The products of StateSpaceBlocks from the powers of A.
template <int N>
void ComputeBlockProducts(const StateSpace<N>& s, StateSpaceBlockProducts<N>& out) {
  constexpr int K = StateSpaceBlocks::kLength;
  typedef Eigen::Matrix<double, N, N> Square;
  Square powers[K + 1];
  powers[0] = Square::Identity();
  for (int j = 1; j <= K; ++j) powers[j] = s.A * powers[j - 1];
  Eigen::Map<Square>(out.AK) = powers[K];
  for (int j = 0; j < K; ++j) {
    Eigen::Map<Eigen::Matrix<double, N, 1>>(out.BK + j * N) = powers[K - 1 - j] * s.B;
    Eigen::Map<Eigen::Matrix<double, 1, N>>(out.CK + j * N) = s.C * powers[j];
    for (int i = 0; i < K; ++i) out.CBK[i * K + j] = j < i ? (s.C * powers[i - 1 - j] * s.B)(0, 0) : 0.0;
  }
}

// Runs a linear circuit model sample by sample: potentiometers glide through
// smoothers and update the state space every interval; stepped switches
// rebuild the model behind the crossfade.
//
// Model supplies N, P, M, Params (with ==), Matrices (CircuitMatrices<N, P>),
// BuildMatrices(fs, params) and PortResistances(controls).
template <class Model>
class NodalDK : public NodalDKBase {
 public:
  static constexpr int N = Model::N;
  static constexpr int P = Model::P;
  static constexpr int M = Model::M;
  typedef typename Model::Params Params;
  typedef Eigen::Matrix<double, M, 1> Controls;

  struct ControlSmoother {
    float target = 0.0f, current = 0.0f, coefficient = 1.0f;
    bool snap = true;
  };

  NodalDK(unsigned channels, double rate, const Model& model, const Params& params, const Options& options)
      : NodalDKBase(channels, options, rate),
        model_(model),
        params_(params),
        controls_(Controls::Zero()),
        states_(channels, Eigen::Matrix<double, N, 1>::Zero()),
        offsetRows_(channels, nullptr) {
    matrices_ = model_.BuildMatrices(rate, params_);
    Recompute();
    const float tau = options.smoothingMs / 1000.0f;
    const float coefficient =
        tau > 0.0f ? float(1.0 - std::exp(-1.0 / (double(tau) * (1000.0 / double(options.updateIntervalMs)))))
                   : 1.0f;
    for (auto& s : smoothers_) s.coefficient = coefficient;
    crossfade.SetSwitchCallback([this]() { Rebuild(); });
    crossfade.SetAlternativeSignal([this](unsigned offset, unsigned) {
      for (unsigned c = 0; c < numChannels; ++c) offsetRows_[c] = inputs[c] ? inputs[c] + offset : nullptr;
      return offsetRows_.data();
    });
  }

  // The crossfade's callbacks point at this object.
  NodalDK(const NodalDK&) = delete;
  NodalDK& operator=(const NodalDK&) = delete;

  static unsigned GetScratchBytes(unsigned channels, unsigned frames) { return channels * frames * 4; }

  void SetControl(unsigned k, double value) {
    if (k >= unsigned(M)) return;
    const float v = float(std::min(1.0, std::max(0.0, value)));
    smoothers_[k].target = v;
    if (smoothers_[k].snap) smoothers_[k].current = v;
  }

  void SetParams(const Params& p) {
    if (p == params_) return;
    params_ = p;
    crossfade.Trigger();
  }

  void Reset() {
    crossfade.Reset();
    for (auto& x : states_) x.setZero();
    for (int k = 0; k < M; ++k) {
      smoothers_[k].current = smoothers_[k].target;
      smoothers_[k].snap = true;
      controls_(k) = smoothers_[k].current;
    }
    updateCounter = 0;
    Recompute();
  }

  void Process(unsigned frames, float** channels, DSP::ElementHost* host) {
    if (frames == 0) return;
    const unsigned bytes = GetScratchBytes(numChannels, frames);
    float* scratch = host ? static_cast<float*>(host->Allocate(bytes)) : new float[size_t(numChannels) * frames];
    for (unsigned c = 0; c < numChannels; ++c) {
      float* row = scratch + size_t(c) * frames;
      for (unsigned n = 0; n < frames; ++n) row[n] = channels[c][n] * inputGain;
      inputs[c] = row;
    }
    // Runs of samples between control updates, each with one state space.
    constexpr unsigned kRunChannels = 16;
    for (unsigned n = 0; n < frames;) {
      ControlStep();
      const unsigned run = 1 + std::min(updateCounter, frames - n - 1);
      updateCounter -= run - 1;
      for (unsigned c0 = 0; c0 < numChannels; c0 += kRunChannels) {
        const unsigned count = std::min(kRunChannels, numChannels - c0);
        double* x[kRunChannels];
        float* rows[kRunChannels];
        for (unsigned c = 0; c < count; ++c) {
          x[c] = states_[c0 + c].data();
          rows[c] = channels[c0 + c] + n;
        }
        const StateSpaceBlocks m{space_.A.data(), space_.B.data(), space_.C.data(), space_.D,
                                 blocks_.AK,      blocks_.BK,      blocks_.CK,      blocks_.CBK};
        StateSpaceKernel<N>::RunBlocks(m, x, rows, count, run);
      }
      n += run;
    }
    crossfade.Process(frames, channels);
    // States decaying through silence are cleared before they turn denormal.
    for (auto& x : states_)
      for (int k = 0; k < N; ++k)
        if (std::fabs(x(k)) < 1e-200) x(k) = 0.0;
    for (unsigned c = 0; c < numChannels; ++c) inputs[c] = nullptr;
    if (host)
      host->Free(scratch, bytes);
    else
      delete[] scratch;
  }

  const StateSpace<N>& GetStateSpace() const { return space_; }
  const typename Model::Matrices& GetMatrices() const { return matrices_; }
  const Controls& GetControlPositions() const { return controls_; }
  const ControlSmoother& GetSmoother(unsigned k) const { return smoothers_[k]; }
  const Params& GetParams() const { return params_; }
  const Eigen::Matrix<double, N, 1>& GetState(unsigned channel) const { return states_[channel]; }
  unsigned GetRebuildCount() const { return rebuilds_; }

 private:
  void Recompute() {
    ComputeStateSpace<N, P>(matrices_, Model::PortResistances(controls_), space_);
    ComputeBlockProducts(space_, blocks_);
  }

  void ControlStep() {
    if (updateCounter != 0) {
      --updateCounter;
      return;
    }
    bool moved = false;
    for (int k = 0; k < M; ++k) {
      ControlSmoother& s = smoothers_[k];
      s.snap = false;
      if (s.target != s.current) {
        const float next = s.current + (s.target - s.current) * s.coefficient;
        s.current = next == s.current ? s.target : next;
      }
      moved = moved || controls_(k) != double(s.current);
      controls_(k) = s.current;
    }
    // Unchanged controls give the state space already in place.
    if (moved) Recompute();
    updateCounter = updateInterval - 1;
  }

  void Rebuild() {
    matrices_ = model_.BuildMatrices(sampleRate, params_);
    Recompute();
    for (auto& x : states_) x.setZero();
    ++rebuilds_;
    crossfade.MarkChanged();
  }

  Model model_;
  Params params_;
  typename Model::Matrices matrices_;
  StateSpace<N> space_;
  // The products that take the state space four samples at a time.
  StateSpaceBlockProducts<N> blocks_;
  Controls controls_;
  ControlSmoother smoothers_[M];
  std::vector<Eigen::Matrix<double, N, 1>, Eigen::aligned_allocator<Eigen::Matrix<double, N, 1>>> states_;
  std::vector<float*> offsetRows_;
  unsigned rebuilds_ = 0;
};

}  // namespace VirtualAnalog
