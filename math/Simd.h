#pragma once

#include <cstddef>

// Fixed-width vectors for the kernels of the vector layer, and the attribute
// that builds a kernel once per processor family and picks the variant at
// load time.
//
// TAVRO_SIMD_KERNEL on a function definition makes the compiler emit a
// baseline variant and an AVX2/FMA variant (x86-64) and resolve the call
// once, when the program is loaded, by what the processor offers. Elsewhere
// (aarch64, other compilers) it expands to nothing and the baseline
// instruction set (NEON on aarch64) runs the same code.
//
// Kernels are written on the vector types below (a scalar operand of a vector
// operation is broadcast to every lane); helpers they call must be
// inline (`TAVRO_SIMD_INLINE`) so that they are compiled with the variant's
// instruction set. Files holding kernels are compiled with floating-point
// contraction, so that a * b + c becomes one fused multiply-add where the
// processor has it. A kernel's sum order is part of its contract: every
// output is computed by the same sequence of operations whatever the length
// of the call, so results do not depend on how a signal is cut into blocks.
#if defined(__x86_64__) && !defined(TAVRO_NO_SIMD_DISPATCH) && \
    ((defined(__clang__) && __clang_major__ >= 14) || (!defined(__clang__) && defined(__GNUC__) && __GNUC__ >= 8))
#define TAVRO_SIMD_KERNEL __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define TAVRO_SIMD_KERNEL
#endif
#define TAVRO_SIMD_INLINE inline __attribute__((always_inline))

// The vector helpers are always inlined, so the calling convention of
// 32-byte vectors never matters.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace Simd {

constexpr int kFloatLanes = 8;
constexpr int kDoubleLanes = 4;

typedef float Float8 __attribute__((vector_size(32)));
typedef double Double4 __attribute__((vector_size(32)));

TAVRO_SIMD_INLINE Float8 Load(const float* p) {
  Float8 v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
TAVRO_SIMD_INLINE void Store(float* p, Float8 v) { __builtin_memcpy(p, &v, sizeof v); }

TAVRO_SIMD_INLINE Double4 Load(const double* p) {
  Double4 v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
TAVRO_SIMD_INLINE void Store(double* p, Double4 v) { __builtin_memcpy(p, &v, sizeof v); }

}  // namespace Simd
