#pragma once

#include <cmath>
#include <functional>
#include <vector>

#include "dsp/element/tests/ElementTestSupport.h"

namespace MeterTest {

// Deinterleaved audio made sample by sample: f(channel, index).
inline ElementTest::Buffers MakeSignal(unsigned channels, unsigned frames,
                                       const std::function<float(unsigned, unsigned)>& f) {
  ElementTest::Buffers b(channels, frames);
  for (unsigned c = 0; c < channels; ++c)
    for (unsigned i = 0; i < frames; ++i) b.data[c][i] = f(c, i);
  return b;
}

inline float Sine(double amplitude, double freq, double rate, unsigned i, double phase = 0) {
  return float(amplitude * std::sin(2.0 * M_PI * freq * i / rate + phase));
}

inline double AmpToDB(double a) { return 20.0 * std::log10(a); }

}  // namespace MeterTest
