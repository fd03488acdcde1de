#pragma once

#include <vector>

#include "dsp/kernels/BiquadCoeffs.h"

// Zero-delay-feedback (trapezoidal-integrator) kernels whose gain may change
// on every sample, with per-channel double states, and the static biquad
// counterparts of the same shapes.
namespace DSP {

static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= 16, "state arrays need 16-byte alignment");

// Rational approximation of tan x on [0, pi/2); relative error about 2e-5.
double TanApprox(double x);

// Per-channel state arrays, zero at construction.
struct StateArrays1 {
  StateArrays1() = default;
  explicit StateArrays1(unsigned channels) : s1(channels, 0.0) {}
  void Reset();
  unsigned NumChannels() const { return static_cast<unsigned>(s1.size()); }
  std::vector<double> s1;
};

struct StateArrays2 {
  StateArrays2() = default;
  explicit StateArrays2(unsigned channels) : s1(channels, 0.0), s2(channels, 0.0) {}
  void Reset();
  unsigned NumChannels() const { return static_cast<unsigned>(s1.size()); }
  std::vector<double> s1, s2;
};

struct StateArrays4 {
  StateArrays4() = default;
  explicit StateArrays4(unsigned channels) : s1(channels, 0.0), s2(channels, 0.0), s3(channels, 0.0), s4(channels, 0.0) {}
  void Reset();
  unsigned NumChannels() const { return static_cast<unsigned>(s1.size()); }
  std::vector<double> s1, s2, s3, s4;
};

// Two-integrator holder: the circuit low shelf.
class ZdfFilter2 {
 public:
  explicit ZdfFilter2(unsigned channels = 0) : state(channels) {}
  ZdfFilter2(unsigned channels, double fs);
  // Keeps the state.
  void SetSampleRate(double fs);
  void Reset() { state.Reset(); }

  // Low shelf of the tone-control circuit with linear gain c clamped to
  // [cMin, cMax]: gain c^2 at 0 Hz, 1 at high frequencies.
  double ProcessCircuitLowShelf(unsigned ch, double x, double f, double c, double cMin, double cMax);
  // Channel 0 over count samples with per-sample gains; in may equal out.
  void ProcessCircuitLowShelfBlock(unsigned count, const float* in, float* out, const float* gains, float f,
                                   double cMin, double cMax);
  // Interleaved frames of all channels, one gain per frame; in may equal out.
  void ProcessCircuitLowShelfInterleaved(unsigned frames, const float* in, float* out, const float* gains, float f,
                                         double cMin, double cMax);

  double piOverFs = 0;
  StateArrays2 state;
};

// Four-integrator holder: the fourth-order bell.
class ZdfFilter4 {
 public:
  explicit ZdfFilter4(unsigned channels = 0) : state(channels) {}
  ZdfFilter4(unsigned channels, double fs);
  // Zeroes the state.
  void SetSampleRate(double fs);
  void Reset() { state.Reset(); }

  // Bell of gain A^2 at f; Q and the relative bandwidth e as for
  // ComputeBellFourthOrder (q, B) with A = 10^(g/40).
  double ProcessSample(unsigned ch, double x, double f, double Q, double A, double e);
  // g and k = 1/Q given; e used as given.
  double ProcessSampleG(unsigned ch, double x, double g, double k, double A, double e);

  double piOverFs = 0;
  StateArrays4 state;
};

// One-integrator holder: the circuit high shelf.
class ZdfFilter1 {
 public:
  explicit ZdfFilter1(unsigned channels = 0) : state(channels) {}
  ZdfFilter1(unsigned channels, double fs);
  // Keeps the state.
  void SetSampleRate(double fs);
  void Reset() { state.Reset(); }

  // High shelf of the tone-control circuit with linear gain G: 1 at 0 Hz,
  // the circuit's gain at the Nyquist frequency.
  double ProcessCircuitHighShelf(unsigned ch, double x, double f, double G);
  void ProcessCircuitHighShelfBlock(unsigned count, const float* in, float* out, const float* gains, float f);
  void ProcessCircuitHighShelfInterleaved(unsigned frames, const float* in, float* out, const float* gains, float f);

  double invFs = 0;
  double piOverFs = 0;
  StateArrays1 state;
};

// ComputeBellFourthOrder with the gain 20 log10(amplitude^2) dB.
void ComputeBellFourthOrderFromAmplitude(BiquadCoeffs out[2], double fs, double f, double q, double amplitude,
                                         double B);
// Bilinear form of the circuit low shelf (linear gain, cut and boost ranges),
// matched at f; returns the divisor.
double ComputeCircuitLowShelfBiquad(BiquadCoeffs& out, double fs, double f, double gain, double cut, double boost);
// First-order digital shelf matching the circuit high shelf at f and at the
// Nyquist frequency; returns the divisor.
double ComputeCircuitHighShelfFirstOrder(FirstOrderCoeffs& out, double fs, double f, double gain);

}  // namespace DSP
