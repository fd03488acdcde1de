#include "dsp/modules/NodalKernels.h"

#include "math/Simd.h"

namespace VirtualAnalog {

namespace {

template <int N>
TAVRO_SIMD_INLINE void Run(const double* A, const double* B, const double* C, double D, double* const* states,
                           float* const* rows, unsigned channels, unsigned frames) {
  for (unsigned n = 0; n < frames; ++n) {
    for (unsigned c = 0; c < channels; ++c) {
      double* x = states[c];
      const double u = rows[c][n];
      double y = C[0] * x[0];
      for (int k = 1; k < N; ++k) y = y + C[k] * x[k];
      y = y + D * u;
      double next[N];
      for (int r = 0; r < N; ++r) next[r] = A[r] * x[0];
      for (int k = 1; k < N; ++k)
        for (int r = 0; r < N; ++r) next[r] = next[r] + A[k * N + r] * x[k];
      for (int r = 0; r < N; ++r) x[r] = next[r] + B[r] * u;
      rows[c][n] = float(y);
    }
  }
}

}  // namespace

TAVRO_SIMD_KERNEL void RunStateSpace5(const double* A, const double* B, const double* C, double D,
                                      double* const* states, float* const* rows, unsigned channels, unsigned frames) {
  Run<5>(A, B, C, D, states, rows, channels, frames);
}

TAVRO_SIMD_KERNEL void RunStateSpace6(const double* A, const double* B, const double* C, double D,
                                      double* const* states, float* const* rows, unsigned channels, unsigned frames) {
  Run<6>(A, B, C, D, states, rows, channels, frames);
}

}  // namespace VirtualAnalog
