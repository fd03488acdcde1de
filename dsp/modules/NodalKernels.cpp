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
TAVRO_SIMD_INLINE void RunBlocks(const StateSpaceBlocks& m, double* const* states, float* const* rows,
                                 unsigned channels, unsigned frames) {
  constexpr int K = StateSpaceBlocks::kLength;
  const double *AK = m.AK, *BK = m.BK, *CK = m.CK, *CBK = m.CBK;
  const double D = m.D;
  unsigned n = 0;
  for (; n + K <= frames; n += K) {
    for (unsigned c = 0; c < channels; ++c) {
      double* x = states[c];
      float* row = rows[c] + n;
      double u[K];
      for (int i = 0; i < K; ++i) u[i] = row[i];
      double y[K];
      for (int i = 0; i < K; ++i) y[i] = CK[i * N] * x[0];
      for (int k = 1; k < N; ++k)
        for (int i = 0; i < K; ++i) y[i] = y[i] + CK[i * N + k] * x[k];
      for (int i = 1; i < K; ++i)
        for (int j = 0; j < i; ++j) y[i] = y[i] + CBK[i * K + j] * u[j];
      for (int i = 0; i < K; ++i) y[i] = y[i] + D * u[i];
      double next[N];
      for (int r = 0; r < N; ++r) next[r] = AK[r] * x[0];
      for (int k = 1; k < N; ++k)
        for (int r = 0; r < N; ++r) next[r] = next[r] + AK[k * N + r] * x[k];
      for (int j = 0; j < K; ++j)
        for (int r = 0; r < N; ++r) next[r] = next[r] + BK[j * N + r] * u[j];
      for (int r = 0; r < N; ++r) x[r] = next[r];
      for (int i = 0; i < K; ++i) row[i] = float(y[i]);
    }
  }
  for (; n < frames; ++n)
    for (unsigned c = 0; c < channels; ++c) rows[c][n] = float(Step<N>(m.A, m.B, m.C, D, states[c], rows[c][n]));
}

}  // namespace

TAVRO_SIMD_KERNEL void RunStateSpaceBlocks5(const StateSpaceBlocks& m, double* const* states, float* const* rows,
                                            unsigned channels, unsigned frames) {
  RunBlocks<5>(m, states, rows, channels, frames);
}

TAVRO_SIMD_KERNEL void RunStateSpaceBlocks6(const StateSpaceBlocks& m, double* const* states, float* const* rows,
                                            unsigned channels, unsigned frames) {
  RunBlocks<6>(m, states, rows, channels, frames);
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
