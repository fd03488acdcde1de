#pragma once

#include <cstddef>

// Fixed-width vectors for the kernels of the vector layer, and the attribute
// that builds a kernel once per processor family and picks the variant at
// load time.
//
// TAVRO_SIMD_KERNEL on a function definition makes the compiler emit a
// baseline variant and an AVX2/FMA variant (x86-64) and resolve the call
// once, when the program is loaded, by what the processor offers. Elsewhere
// (aarch64, other compilers than gcc) it expands to nothing and the baseline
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
//
// Under clang the kernels are baseline code: clang 14 builds a cloned
// function declared before without the attribute as its AVX2 variant alone,
// under the plain name (no baseline to fall back on), and gives a cloned
// class member no plain symbol at all.
//
// The test programs of one form (cmake: tavro_simd_form_tests) define
// TAVRO_SIMD_FORM as 3 or 4: each kernel is then built as that one variant
// alone, as a processor of that level runs it (x86-64-v3: every kernel's
// AVX2 variant and no hand-written 512-bit path; x86-64-v4: the wide
// kernels' AVX-512 variant, the others' AVX2 one, and the hand-written
// 512-bit paths). TAVRO_NO_SIMD_DISPATCH builds the baseline variant alone;
// where the kernels have no variants, every form is the baseline code.
#if defined(__x86_64__) && !defined(TAVRO_NO_SIMD_DISPATCH) && !defined(__SANITIZE_THREAD__) && \
    !defined(__clang__) && defined(__GNUC__) && __GNUC__ >= 8
#define TAVRO_SIMD_VARIANTS 1
#endif
#if defined(TAVRO_SIMD_VARIANTS) && defined(TAVRO_SIMD_FORM)
#define TAVRO_SIMD_KERNEL __attribute__((target("arch=x86-64-v3")))
#if TAVRO_SIMD_FORM == 4
#define TAVRO_SIMD_KERNEL_WIDE __attribute__((target("arch=x86-64-v4")))
#define TAVRO_SIMD_HAS_WIDE 1
#elif TAVRO_SIMD_FORM == 3
#define TAVRO_SIMD_KERNEL_WIDE TAVRO_SIMD_KERNEL
#define TAVRO_SIMD_HAS_WIDE 0
#else
#error "TAVRO_SIMD_FORM is 3 or 4"
#endif
#elif defined(TAVRO_SIMD_VARIANTS)
#define TAVRO_SIMD_KERNEL __attribute__((target_clones("arch=x86-64-v3", "default")))
// A kernel that also has an AVX-512 variant, for its 32 vector registers.
#define TAVRO_SIMD_KERNEL_WIDE __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#define TAVRO_SIMD_HAS_WIDE 1
#else
#define TAVRO_SIMD_KERNEL
#define TAVRO_SIMD_KERNEL_WIDE
#define TAVRO_SIMD_HAS_WIDE 0
#endif
#define TAVRO_SIMD_INLINE inline __attribute__((always_inline))

namespace Simd {

constexpr int kFloatLanes = 8;
constexpr int kDoubleLanes = 4;

typedef float Float8 __attribute__((vector_size(32)));
typedef float Float4 __attribute__((vector_size(16)));
typedef double Double4 __attribute__((vector_size(32)));
typedef int Int8 __attribute__((vector_size(32)));
// A Double4 comparison's lanes: all bits set where it holds.
typedef long long Long4 __attribute__((vector_size(32)));

// The same vectors at any address of their elements, for loads and stores.
typedef float Float8U __attribute__((vector_size(32), aligned(4), may_alias));
typedef float Float4U __attribute__((vector_size(16), aligned(4), may_alias));
typedef double Double4U __attribute__((vector_size(32), aligned(8), may_alias));

// Helpers take and give vectors by reference only: a 32-byte vector passed
// by value would need AVX in the calling convention of the baseline variant.
// Loads are the exception: they give the value. A returned reference to the
// unaligned type, bound to a helper's vector reference, is read at the
// vector's own alignment (an aligned move that faults on an address that is
// not one); a value is materialised where the vector may live. They are
// always inlined, so no call passes the value and the calling convention
// warning says nothing.
#define TAVRO_SIMD_LOADED(Vector, Unaligned) Vector
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wpsabi"
#else
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
// A scalar product rounded before it is added. With contraction on, gcc at
// -O2 and above fuses `s += a * b` in one loop and not in another (where it
// vectorizes the products and adds them one by one), so a scalar tail would
// sum differently in kernels that must give the same bits.
#if defined(__has_builtin)
#if __has_builtin(__builtin_assoc_barrier)
#define TAVRO_SIMD_HAS_ASSOC_BARRIER 1
#endif
#endif
template <typename T>
TAVRO_SIMD_INLINE T RoundedProduct(T a, T b) {
#ifdef TAVRO_SIMD_HAS_ASSOC_BARRIER
  return __builtin_assoc_barrier(a * b);
#else
  T p = a * b;
  __asm__("" : "+g"(p));
  return p;
#endif
}

TAVRO_SIMD_INLINE TAVRO_SIMD_LOADED(Float8, Float8U) Load(const float* p) { return *reinterpret_cast<const Float8U*>(p); }
TAVRO_SIMD_INLINE TAVRO_SIMD_LOADED(Double4, Double4U) Load(const double* p) { return *reinterpret_cast<const Double4U*>(p); }
TAVRO_SIMD_INLINE void Store(float* p, const Float8& v) { *reinterpret_cast<Float8U*>(p) = v; }
TAVRO_SIMD_INLINE void Store(double* p, const Double4& v) { *reinterpret_cast<Double4U*>(p) = v; }

// Four lanes of T: Double4 or Float4.
template <typename T>
struct Four;
template <>
struct Four<double> {
  typedef Double4 Type;
  typedef Double4U Unaligned;
};
template <>
struct Four<float> {
  typedef Float4 Type;
  typedef Float4U Unaligned;
};

template <typename T>
TAVRO_SIMD_INLINE TAVRO_SIMD_LOADED(typename Four<T>::Type, typename Four<T>::Unaligned) LoadFour(const T* p) {
  return *reinterpret_cast<const typename Four<T>::Unaligned*>(p);
}
template <typename T>
TAVRO_SIMD_INLINE void StoreFour(T* p, const typename Four<T>::Type& v) {
  *reinterpret_cast<typename Four<T>::Unaligned*>(p) = v;
}

// Four rows of four floats turned into four columns (in place).
TAVRO_SIMD_INLINE void Transpose4(Float4* r) {
  const Float4 a = __builtin_shufflevector(r[0], r[1], 0, 4, 1, 5), b = __builtin_shufflevector(r[2], r[3], 0, 4, 1, 5);
  const Float4 c = __builtin_shufflevector(r[0], r[1], 2, 6, 3, 7), d = __builtin_shufflevector(r[2], r[3], 2, 6, 3, 7);
  r[0] = __builtin_shufflevector(a, b, 0, 1, 4, 5);
  r[1] = __builtin_shufflevector(a, b, 2, 3, 6, 7);
  r[2] = __builtin_shufflevector(c, d, 0, 1, 4, 5);
  r[3] = __builtin_shufflevector(c, d, 2, 3, 6, 7);
}

// The even and the odd elements of a then b (re and im of eight interleaved
// pairs), without crossing the vectors' halves: lane p holds pair
// 0, 1, 4, 5, 2, 3, 6, 7 for p = 0 .. 7.
TAVRO_SIMD_INLINE void DeinterleaveInHalves(const Float8& a, const Float8& b, Float8& even, Float8& odd) {
  even = __builtin_shufflevector(a, b, 0, 2, 8, 10, 4, 6, 12, 14);
  odd = __builtin_shufflevector(a, b, 1, 3, 9, 11, 5, 7, 13, 15);
}

// The 8 x 8 values r[k][i] as c[i][k].
TAVRO_SIMD_INLINE void Transpose8(const Float8* r, Float8* c) {
  Float8 t[8], u[8];
  for (int k = 0; k < 8; k += 2) {
    t[k] = __builtin_shufflevector(r[k], r[k + 1], 0, 8, 1, 9, 4, 12, 5, 13);
    t[k + 1] = __builtin_shufflevector(r[k], r[k + 1], 2, 10, 3, 11, 6, 14, 7, 15);
  }
  for (int k = 0; k < 8; k += 4) {
    u[k] = __builtin_shufflevector(t[k], t[k + 2], 0, 1, 8, 9, 4, 5, 12, 13);
    u[k + 1] = __builtin_shufflevector(t[k], t[k + 2], 2, 3, 10, 11, 6, 7, 14, 15);
    u[k + 2] = __builtin_shufflevector(t[k + 1], t[k + 3], 0, 1, 8, 9, 4, 5, 12, 13);
    u[k + 3] = __builtin_shufflevector(t[k + 1], t[k + 3], 2, 3, 10, 11, 6, 7, 14, 15);
  }
  for (int i = 0; i < 4; ++i) {
    c[i] = __builtin_shufflevector(u[i], u[i + 4], 0, 1, 2, 3, 8, 9, 10, 11);
    c[i + 4] = __builtin_shufflevector(u[i], u[i + 4], 4, 5, 6, 7, 12, 13, 14, 15);
  }
}

}  // namespace Simd
