#pragma once

#include <vector>

#include "dsp/blocks/ResamplerEngine.h"

namespace TsResampler {

// Designs the converter's low-pass prototype in place on v (sized and zeroed
// by the caller, at least `a` long): a Kaiser-windowed sinc of length a
// whose zeros fall every max(b, x) samples (times 1 / cutoff), made minimum
// phase for preringing < 1 and blended towards linear phase at low
// frequencies for 0 < preringing < 1 (which lengthens v to a multiple of k),
// then scaled to sum to b.
void DesignPrototype(std::vector<double>& v, unsigned a, const FilterParams& params, unsigned b, unsigned k, float x);

}  // namespace TsResampler
