#pragma once

#include <vector>

namespace DSP {

// A cascade of second-order sections in double precision (direct form I)
// whose coefficients change without clicks: a new set runs silently from
// cleared state for 20 ms, then the output crossfades from the old set to the
// new one over 20 ms; after that only the new set runs.
class SmoothIIRFilter {
 public:
  SmoothIIRFilter(unsigned order, const double* coefs, unsigned sections, float sampleRate);

  // b0 b1 b2 a0 a1 a2 per section; null gives identity sections.
  void SetCoefficients(const double* coefs);
  void Process(unsigned frames, double* data);
  void Reset();
  // A cascade of these filters per channel (filters[b * channels + c], band b
  // of channel c, null for a band left out) over float rows in place, two
  // channels at a time side by side: the same
  // output as converting each row to double, running every band's Process in
  // turn and rounding back. Only while no filter changes its coefficients
  // (every one in use settled, none pending); otherwise, or beyond 64
  // sections a channel, nothing is done and false returned.
  static bool ProcessSettledChains(SmoothIIRFilter* const* filters, unsigned bands, unsigned channels, unsigned frames,
                                   float* const* rows);

  bool bypass = false;

 private:
  double Tick(double x);
  bool Settled() const { return !bypass && !activeCoefs_.empty() && pendingCoefs_.empty() && fadePos_ == 1.0; }

  unsigned order_;
  unsigned numSections_;
  unsigned coefsPerSection_;
  unsigned numCoefs_;
  double fadeStep_;
  std::vector<double> activeCoefs_;   // pairs (new, old)
  std::vector<double> pendingCoefs_;
  std::vector<double> lastCoefs_;
  std::vector<double> state_;         // per section x1 x2 y1 y2, each a pair (new, old)
  double fadePos_ = 1.0;
};

}  // namespace DSP
