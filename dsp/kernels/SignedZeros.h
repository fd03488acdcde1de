#pragma once

namespace DSP {

// out[i] = +0 + in[i] for n samples, the bits of the plain sum: a -0 becomes
// +0, as a sample added to a cleared buffer does (and a signalling NaN comes
// out quiet, a subnormal +0 where the thread flushes them to zero). `out` may
// be `in` (in place); otherwise the two do not overlap.
void SumFromZero(float* out, const float* in, unsigned n) noexcept;

}  // namespace DSP
