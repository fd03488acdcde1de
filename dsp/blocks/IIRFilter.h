#pragma once

#include <vector>

#include "dsp/kernels/BiquadCoeffs.h"
#include "math/IPPFilter.h"

namespace DSP {

// One IIR coefficient set (one order-N section, or a cascade of biquads) run
// over several channels, each with its own state, in double or single
// precision. Coefficients: per section b0..bN then a0..aN.
class IIRFilter {
 public:
  // stateKind 1: single-precision states; anything else double precision.
  IIRFilter(unsigned order, const double* coefficients, unsigned sections, unsigned channels, int stateKind = 0);
  ~IIRFilter();
  IIRFilter(const IIRFilter&) = delete;
  IIRFilter& operator=(const IIRFilter&) = delete;

  void SetCoefficients(const double* coefficients, bool keepState = false);
  void Reset();
  void GetCoefficients(std::vector<double>& out) const;
  void CopyCoefficients(double* out) const;
  void SetIdentity();
  void ReserveScratch(unsigned frames);

  float ProcessSample(float x);
  double ProcessSample(double x);
  void Process(unsigned n, const float* in, float* out);
  void Process(unsigned n, const double* in, double* out);
  void ProcessInPlace(unsigned n, float* buffer);
  void ProcessInPlace(unsigned n, double* buffer);
  void ProcessChannels(unsigned n, float** in, float** out);
  void ProcessChannels(unsigned n, double** in, double** out);
  void ProcessChannelsInPlace(unsigned n, float** buffers);
  // Single-channel filters, each from its input row to its output row (the
  // same row for in place; several filters may read one row, but no filter
  // may read a row another one writes): cascades of biquads run side by side
  // (double- and single-precision ones in separate vectors), the others one
  // after another. The same output as each filter's Process.
  static void ProcessSideBySide(IIRFilter* const* filters, unsigned count, unsigned n, const float* const* in,
                                float* const* out);

  float MagnitudeAt(float w) const;
  float GroupDelayAt(float w) const;

  unsigned Order() const { return order_; }
  unsigned Sections() const { return sections_; }
  unsigned Channels() const { return channels_; }
  bool HasStates() const { return !doubleStates_.empty() ? doubleStates_[0] != nullptr
                                                         : (!floatStates_.empty() && floatStates_[0] != nullptr); }

 private:
  void FilterFloatThroughDouble(unsigned channel, unsigned n, const float* in, float* out);
  // Biquad sections: the states can run as lanes.
  bool RunsAsLanes() const;
  void WriteIdentity();

  bool singlePrecision_;
  std::vector<IPP::IIRState_Double*> doubleStates_;
  std::vector<IPP::IIRState_Float*> floatStates_;
  unsigned order_;
  unsigned sections_;
  unsigned channels_;
  std::vector<double> coefficients_;
  std::vector<float> floatCoefficients_;
  static constexpr unsigned kMinScratch = 16;
  // Made with the filter: processing never sizes it.
  std::vector<double> scratch_ = std::vector<double>(kMinScratch, 0.0);
};

// Response of a coefficient set at w radians per sample.
float CascadeMagnitude(const double* coefficients, unsigned order, unsigned sections, float w);
float CascadePhase(const double* coefficients, unsigned order, unsigned sections, float w);
float CascadeGroupDelay(const double* coefficients, unsigned order, unsigned sections, float w);

// The two loudness pre-filter stages.
void KWeightingShelf(BiquadCoeffs& out, double sampleRate);
void KWeightingHighPass(BiquadCoeffs& out, double sampleRate);

}  // namespace DSP
