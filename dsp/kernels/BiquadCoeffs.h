#pragma once

#include <complex>
#include <vector>

// Filter coefficient functions. All computation is in double precision; the
// functions keep no state.
namespace DSP {

// H(z) = (b0 + b1 z^-1 + b2 z^-2) / (a0 + a1 z^-1 + a2 z^-2); digital functions write a0 = 1.
struct BiquadCoeffs {
  double b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
};

// (b0 + b1 z^-1) / (a0 + a1 z^-1)
struct FirstOrderCoeffs {
  double b0 = 1, b1 = 0, a0 = 1, a1 = 0;
};

// H(s) = (n0 + n1 s + n2 s^2) / (d0 + d1 s + d2 s^2), s in rad/s.
struct AnalogBiquadCoeffs {
  double n0 = 1, n1 = 0, n2 = 0, d0 = 1, d1 = 0, d2 = 0;
};

// (n0 + n1 s) / (d0 + d1 s)
struct AnalogFirstOrderCoeffs {
  double n0 = 1, n1 = 0, d0 = 1, d1 = 0;
};

struct FreqMatch {
  double value = 0;
  bool enabled = false;
  FreqMatch() = default;
  FreqMatch(double v, bool e) : value(v), enabled(e) {}
};

// 2*order+2 doubles: first numerator and first denominator coefficient 1, the rest 0.
void SetIdentityCoefficients(double* out, unsigned order);

void ComputeLowPassBiquad(BiquadCoeffs& out, double fs, double f, double Q);
void ComputeHighPassBiquad(BiquadCoeffs& out, double fs, double f, double Q);
void ComputeBandPassBiquad(BiquadCoeffs& out, double fs, double f, double Q);
void ComputeLowShelfBiquad(BiquadCoeffs& out, double fs, double f, double g, double S);
void ComputeHighShelfBiquad(BiquadCoeffs& out, double fs, double f, double g, double S);
void ComputeLowShelfBiquadQ(BiquadCoeffs& out, double fs, double f, double g, double Q);
void ComputeHighShelfBiquadQ(BiquadCoeffs& out, double fs, double f, double g, double Q);
void ComputePeakingBiquad(BiquadCoeffs& out, double fs, double f, double g, double Q);
void ComputeProportionalPeakingBiquad(BiquadCoeffs& out, double fs, double f, double g, double Q);

void ComputeLowPassFirstOrder(FirstOrderCoeffs& out, bool prewarp, double fs, double f);
void ComputeHighPassFirstOrder(FirstOrderCoeffs& out, bool prewarp, double fs, double f);

void AnalogLowPass(AnalogBiquadCoeffs& out, double f, double Q);
void AnalogHighPass(AnalogBiquadCoeffs& out, double f, double Q);
void AnalogPeaking(AnalogBiquadCoeffs& out, double f, double g, double Q);
void AnalogLowShelf(AnalogBiquadCoeffs& out, double f, double g, double S);
void AnalogHighShelf(AnalogBiquadCoeffs& out, double f, double g, double S);
void AnalogLowShelfQ(AnalogBiquadCoeffs& out, double f, double g, double Q);
void AnalogHighShelfQ(AnalogBiquadCoeffs& out, double f, double g, double Q);

// Maps an analog transfer function of order 1, 2 or 4 (ascending powers,
// numerator then denominator) by s = K(1 - z^-1)/(1 + z^-1); normalises by a0
// and returns the divisor. Allocates nothing; an order above 4 writes nothing
// and returns 0.
double BilinearTransform(double* out, const double* analog, unsigned order, FreqMatch digital, FreqMatch analogMatch,
                         double fs);

void AnalogBellFourthOrder(AnalogBiquadCoeffs out[2], double f0, double g, double q, double B);
void ComputeBellFourthOrder(BiquadCoeffs out[2], double fs, double f, double g, double q, double B);
void ComputeBandPassFourthOrder(BiquadCoeffs out[2], double fs, double f, double q, double B);

// n second-order all-pass sections whose group delay follows the weights.
void DesignAllpassChain(const float* weights, unsigned count, unsigned n, double* out);

double ProportionalQ(double Q, double g);
double QToOctaves(double Q);
double ShelfQFromSlope(double S, double g);
double ShelfSlopeFromQ(double Q, double g);
double AnalogMagnitude(const AnalogBiquadCoeffs& c, double f);
void AnalogFirstOrderShelf(AnalogFirstOrderCoeffs& out, double m2, double hf);

void BiquadRoots(const BiquadCoeffs& c, std::vector<std::complex<double>>& poles,
                 std::vector<std::complex<double>>& zeros);
double RootsMagnitude(std::complex<double> p, const std::vector<std::complex<double>>& zeros,
                      const std::vector<std::complex<double>>& poles);
double RootsPhase(std::complex<double> p, const std::vector<std::complex<double>>& zeros,
                  const std::vector<std::complex<double>>& poles);

}  // namespace DSP
