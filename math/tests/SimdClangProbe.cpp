// Not built into a program: scripts/clang-simd-check compiles it with clang
// to LLVM IR and reads what the vector layer's loads and kernels become.
// Every address below has only its element's alignment.

#include "math/Simd.h"

namespace Simd {

void ProbeKernel(const float* x, const double* y, float* f, double* d);

namespace {

TAVRO_SIMD_INLINE void Sum(const Float8& a, const Float8& b, float* out) { Store(out, a + b); }

}  // namespace

// Declared before without the attribute, as kernels are in their headers.
TAVRO_SIMD_KERNEL
void ProbeKernel(const float* x, const double* y, float* f, double* d) {
  Sum(Load(x + 1), Load(x + 2), f + 1);
  const Float8 a = Load(x + 3);
  Store(f + 9, a * Load(x + 5));
  Store(d + 1, Load(y + 1) * Load(y + 2));
  StoreFour(f + 17, LoadFour(x + 7));
  StoreFour(d + 5, LoadFour(y + 3));
}

}  // namespace Simd
