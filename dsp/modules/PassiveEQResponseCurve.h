#pragma once

#include <complex>
#include <memory>

#include "dsp/modules/PassiveEQ.h"

namespace DSP {
namespace Shared {
namespace PassiveEQ {

// Magnitude response of both equaliser sections for the panel, from the
// circuit models' poles and zeros (UI thread only).
class ResponseCurve {
 public:
  template <class Model>
  class Section {
   public:
    static constexpr int N = Model::N;
    static constexpr int M = Model::M;
    explicit Section(double rate) : model_(rate), rate_(rate), controls_(Eigen::Matrix<double, M, 1>::Zero()) {}

    // Positions out of range are ignored.
    void SetParams(const typename Model::Params& requested, const unsigned* limits);
    void SetControl(int k, double value);
    void Prepare();
    double Magnitude(double frequency);

    bool IsModelBuilt() const { return modelBuilt_; }
    bool ArePolesCurrent() const { return polesCurrent_; }
    unsigned GetBuildCount() const { return builds_; }
    unsigned GetPoleCount() const { return poleComputations_; }

   private:
    Model model_;
    double rate_;
    typename Model::Params requested_, built_;
    Eigen::Matrix<double, M, 1> controls_;
    typename Model::Matrices matrices_;
    VirtualAnalog::StateSpace<N> space_;
    std::complex<double> poles_[N], zeros_[N];
    bool modelBuilt_ = false, polesCurrent_ = false;
    unsigned builds_ = 0, poleComputations_ = 0;
  };

  ResponseCurve() = default;
  void Create(float sampleRate);
  void SetEQP(const EQPSettings& settings);
  void SetMEQ(const MEQSettings& settings);
  // Linear magnitudes of both sections in series.
  void ComputeMagnitudes(const float* frequencies, unsigned count, float* out);
  void Destroy();

  const Section<EQPModel>* GetEQPSection() const { return eqp_.get(); }
  const Section<MEQModel>* GetMEQSection() const { return meq_.get(); }

 private:
  std::unique_ptr<Section<EQPModel>> eqp_;
  std::unique_ptr<Section<MEQModel>> meq_;
};

}  // namespace PassiveEQ
}  // namespace Shared
}  // namespace DSP
