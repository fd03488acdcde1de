#pragma once

namespace Simd {

// The index of the first of x[0, n) below `value` (below) or above it, n
// when there is none; NaN is neither. Sixteen values to a step.
unsigned FirstBeyond(const float* x, unsigned n, float value, bool below);

}  // namespace Simd
