#pragma once

#include <cstdint>

namespace Util {

// Milliseconds of the monotonic clock, rounded to the nearest millisecond.
// Only differences are meaningful; 32-bit users keep the lower half and take
// differences modulo 2^32.
uint64_t GetTimeMs();

// The same clock as GetTimeMs, read cheaply where a few milliseconds do not
// matter: it may lag GetTimeMs by up to one tick of the system's coarse
// clock (at most 10 ms), never run ahead of it.
uint64_t GetCoarseTimeMs();

// Seconds of the monotonic high-resolution clock.
double GetTimeSeconds();

// The processor clock in hertz, 0 when the system does not tell.
double GetCPUFrequency();

// Seconds to whole milliseconds, halves rounded away from zero.
int64_t SecondsToRoundedMs(double seconds);

}  // namespace Util
