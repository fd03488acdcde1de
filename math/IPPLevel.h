#pragma once

#include <cstdint>

// Decibel <-> linear conversions of whole vectors, with the fixed floor of
// -400 dB. Source and destination may be the same array.
namespace IPP {

// dst[i] = 10^(src[i] / 20); exactly 0 where src[i] < -400.
void DbToAmp(uint32_t n, const float* src, float* dst);
// dst[i] = 20 * log10(src[i]); exactly -400 where src[i] < 1e-20.
void AmpToDb(uint32_t n, const float* src, float* dst);
// dst[i] = ln(src[i]) * factor, or floorValue where src[i] < threshold.
void LogConvert(uint32_t n, const float* src, float* dst, float threshold, float floorValue, float factor);

}  // namespace IPP
