#pragma once

#include <utility>

#include "dsp/kernels/BiquadCoeffs.h"

// Window generators, the Bessel function I0, level conversions and the
// circuit-derived shelving prototypes. Stateless.
namespace DSP {

// Window normalisation: 0 scales to a mean square of 1, 2 leaves the window
// unscaled, any other value scales to a mean of 1.

// w[i] = (0.5 (1 - cos(2 pi (i + 0.5) / n)))^p; nothing for n <= 0.
void HannPowerWindow(float* w, int n, int norm, float p);
// Multiplies x in place by the Kaiser window of shape beta; n >= 2.
void ApplyKaiserWindow(float* x, int n, int norm, double beta);
void ApplyKaiserWindow(double* x, int n, int norm, double beta);
// Kaiser-Bessel-derived window of even length n: w[i]^2 + w[i + n/2]^2 = 1.
void KaiserBesselDerivedWindow(float* w, int n, float alpha);

// I0 by a rational approximation.
double BesselI0(double x);
// (terms used, I0(x)) by the power series, to a relative term size of 1e-10.
std::pair<int, double> BesselI0Series(double x);

// 20 log10(x); -400 below 1e-20.
float LinearToDb(float x);
float DbToLinear(float db);
// 1 - exp(-1 / (tau fs)); 1 when tau is 0.
float OnePoleCoefficient(float timeConstant, float sampleRate);
// (index, value) of the first largest of v[first, end); (first, 0) when empty.
std::pair<int, float> FindMaxIndex(const float* v, int first, int end);
// out = mean of the channels; zeros for 0 channels. out may be in[0].
void MixToMono(unsigned channels, int frames, float* const* in, float* out);

// Low shelf of a tone-control circuit: 2g dB at 0 Hz, 0 dB at high
// frequencies, g dB at f when g equals the range; the cut or boost range in
// dB sets how far the corner moves.
void AnalogCircuitLowShelf(AnalogBiquadCoeffs& out, double f, double g, double cutRange, double boostRange);
// First-order high shelf of a tone-control circuit: unity at 0 Hz, exactly
// 10^(g/20) at high frequencies.
void AnalogCircuitHighShelf(AnalogFirstOrderCoeffs& out, double f, double g);

}  // namespace DSP
