#pragma once

#include <cstdint>

// Analysis windows, signal generators and direct linear convolution.
namespace IPP {

// Symmetric windows of length n (denominator n - 1), multiplied in place.
// A window of length 1 leaves its value unchanged.
void WinBartlett(uint32_t n, float* srcDst);
void WinBartlett(uint32_t n, double* srcDst);
void WinHann(uint32_t n, float* srcDst);
void WinHann(uint32_t n, double* srcDst);
void WinHamming(uint32_t n, float* srcDst);
void WinHamming(uint32_t n, double* srcDst);
void WinBlackman(uint32_t n, float* srcDst, float alpha);
void WinBlackman(uint32_t n, double* srcDst, float alpha);
void WinKaiser(uint32_t n, float* srcDst, float alpha);
void WinKaiser(uint32_t n, double* srcDst, float alpha);

// dst[i] = start + (end - start) * i / (n - 1); n = 1 writes start.
void Ramp(uint32_t n, float* dst, float start, float end);
// dst[i] = sin(2 * pi * i / period) * amplitude; nothing for period 0.
void Sine(uint32_t n, float* dst, uint32_t period, float amplitude);

// Linear-congruential uniform generator.
struct RandUniState {
  float low;
  float high;
  uint32_t seed;  // the running generator value
  float step;     // (high - low) / 32767
};

// Creates a generator through out (nothing when out is null).
void RandUniformInitAlloc(RandUniState** out, float low, float high, uint32_t seed);
// n values in [low, high]; successive calls continue the sequence.
void RandUniform(RandUniState* state, uint32_t n, float* dst);
void RandUniformFree(RandUniState* state);

// Full linear convolution into lengthA + lengthB - 1 values; nothing when
// either length is 0.
void Conv(uint32_t lengthA, const float* srcA, uint32_t lengthB, const float* srcB, float* dst);
void Conv(uint32_t lengthA, const double* srcA, uint32_t lengthB, const double* srcB, double* dst);

}  // namespace IPP
