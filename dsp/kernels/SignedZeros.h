#pragma once

namespace DSP {

// out[i] = +0 + in[i] for n samples: a -0 becomes +0, as a sample added to a
// cleared buffer does, and every other sample keeps its bits. `out` may be
// `in` (in place); otherwise the two do not overlap.
void SumFromZero(float* out, const float* in, unsigned n) noexcept;

}  // namespace DSP
