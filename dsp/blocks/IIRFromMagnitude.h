#pragma once

class Fir;

namespace DSP {

// One IIR section of order p fitted to a magnitude response on an FFT grid
// (N/2 + 1 linear magnitudes) by Prony's method: the minimum-phase impulse
// response, a least-squares linear prediction for the denominator, and the
// prediction residual's first p + 1 samples for the numerator. out receives
// b0..bp then a0..ap with a0 = 1. L is the minimum-phase transform length
// (0: 262144; below N: N). Without an engine a temporary one is used.
void DesignIIRFromMagnitude(const float* magnitude, unsigned p, unsigned N, double* out, unsigned L, Fir* engine,
                            float windowShape);

}  // namespace DSP
