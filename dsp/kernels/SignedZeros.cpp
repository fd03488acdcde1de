#include "dsp/kernels/SignedZeros.h"

#include "math/Simd.h"

namespace DSP {

// One addition a sample, so every variant gives the bits of the plain loop.
TAVRO_SIMD_KERNEL_WIDE void SumFromZero(float* out, const float* in, unsigned n) noexcept {
  for (unsigned i = 0; i < n; ++i) out[i] = 0.0f + in[i];
}

}  // namespace DSP
