#include "dsp/modules/NodalKernels.h"

#include "math/Simd.h"

namespace VirtualAnalog {

namespace {

// One sample of one channel: the output for input u, the state advanced.
template <int N>
TAVRO_SIMD_INLINE double Step(const double* A, const double* B, const double* C, double D, double* x, double u) {
  double y = C[0] * x[0];
  for (int k = 1; k < N; ++k) y = y + C[k] * x[k];
  y = y + D * u;
  double next[N];
  for (int r = 0; r < N; ++r) next[r] = A[r] * x[0];
  for (int k = 1; k < N; ++k)
    for (int r = 0; r < N; ++r) next[r] = next[r] + A[k * N + r] * x[k];
  for (int r = 0; r < N; ++r) x[r] = next[r] + B[r] * u;
  return y;
}

template <int N>
TAVRO_SIMD_INLINE void Run(const double* A, const double* B, const double* C, double D, double* const* states,
                           float* const* rows, unsigned channels, unsigned frames) {
  for (unsigned n = 0; n < frames; ++n)
    for (unsigned c = 0; c < channels; ++c) rows[c][n] = float(Step<N>(A, B, C, D, states[c], rows[c][n]));
}

template <int N>
TAVRO_SIMD_INLINE void RunPairs(const StateSpacePairs& m, double* const* states, float* const* rows,
                                unsigned channels, unsigned frames) {
  const double *A2 = m.A2, *AB = m.AB, *CA = m.CA, *B = m.B, *C = m.C;
  const double D = m.D, CB = m.CB;
  unsigned n = 0;
  for (; n + 2 <= frames; n += 2) {
    for (unsigned c = 0; c < channels; ++c) {
      double* x = states[c];
      const double u0 = rows[c][n], u1 = rows[c][n + 1];
      double y0 = C[0] * x[0], y1 = CA[0] * x[0];
      for (int k = 1; k < N; ++k) {
        y0 = y0 + C[k] * x[k];
        y1 = y1 + CA[k] * x[k];
      }
      y0 = y0 + D * u0;
      y1 = (y1 + CB * u0) + D * u1;
      double next[N];
      for (int r = 0; r < N; ++r) next[r] = A2[r] * x[0];
      for (int k = 1; k < N; ++k)
        for (int r = 0; r < N; ++r) next[r] = next[r] + A2[k * N + r] * x[k];
      for (int r = 0; r < N; ++r) x[r] = (next[r] + AB[r] * u0) + B[r] * u1;
      rows[c][n] = float(y0);
      rows[c][n + 1] = float(y1);
    }
  }
  if (n < frames)
    for (unsigned c = 0; c < channels; ++c) rows[c][n] = float(Step<N>(m.A, m.B, m.C, D, states[c], rows[c][n]));
}

}  // namespace

TAVRO_SIMD_KERNEL void RunStateSpacePairs5(const StateSpacePairs& m, double* const* states, float* const* rows,
                                           unsigned channels, unsigned frames) {
  RunPairs<5>(m, states, rows, channels, frames);
}

TAVRO_SIMD_KERNEL void RunStateSpacePairs6(const StateSpacePairs& m, double* const* states, float* const* rows,
                                           unsigned channels, unsigned frames) {
  RunPairs<6>(m, states, rows, channels, frames);
}

TAVRO_SIMD_KERNEL void RunStateSpace5(const double* A, const double* B, const double* C, double D,
                                      double* const* states, float* const* rows, unsigned channels, unsigned frames) {
  Run<5>(A, B, C, D, states, rows, channels, frames);
}

TAVRO_SIMD_KERNEL void RunStateSpace6(const double* A, const double* B, const double* C, double D,
                                      double* const* states, float* const* rows, unsigned channels, unsigned frames) {
  Run<6>(A, B, C, D, states, rows, channels, frames);
}

}  // namespace VirtualAnalog
