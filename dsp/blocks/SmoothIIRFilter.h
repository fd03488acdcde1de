#pragma once

#include <vector>

namespace DSP {

// A cascade of second-order sections in double precision whose coefficients
// change without clicks: a new set runs silently from cleared state for 20 ms,
// then the output crossfades from the old set to the new one over 20 ms.
class SmoothIIRFilter {
 public:
  SmoothIIRFilter(unsigned order, const double* coefs, unsigned sections, float sampleRate);

  // b0 b1 b2 a0 a1 a2 per section; null gives identity sections.
  void SetCoefficients(const double* coefs);
  void Process(unsigned frames, double* data);
  void Reset();

  bool bypass = false;

 private:
  double Tick(double x);

  unsigned order_;
  unsigned numSections_;
  unsigned coefsPerSection_;
  unsigned numCoefs_;
  double fadeStep_;
  std::vector<double> activeCoefs_;   // pairs (new, old)
  std::vector<double> pendingCoefs_;
  std::vector<double> lastCoefs_;
  std::vector<double> state_;         // per section w1, w2, each a pair (new, old)
  double fadePos_ = 1.0;
  float sampleRate_;
};

}  // namespace DSP
