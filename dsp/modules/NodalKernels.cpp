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
  using Simd::Double4;
  typedef long long Long4 __attribute__((vector_size(32)));
  constexpr int K = StateSpaceBlocks::kLength;
  // The state's rows in vectors of four, the last one padded.
  constexpr int R = (N + 3) / 4;
  const double *AK = m.AK, *BK = m.BK, *CK = m.CK, *CBK = m.CBK;
  const double D = m.D;
  const unsigned blocks = frames / K;
  // Each product laid out for lanes that take the same operations in the
  // same order as the single sums: the outputs' four lanes read CK by
  // column and CBK by column (lane i adds its term j only for j < i), the
  // next state's lanes read AK and BK by row.
  Double4 ck[N], cbk[K - 1], ak[N][R], bk[K][R];
  for (int k = 0; k < N; ++k) ck[k] = Double4{CK[k], CK[N + k], CK[2 * N + k], CK[3 * N + k]};
  for (int j = 0; j < K - 1; ++j) cbk[j] = Double4{CBK[j], CBK[K + j], CBK[2 * K + j], CBK[3 * K + j]};
  for (int k = 0; k < N; ++k)
    for (int q = 0; q < R; ++q)
      for (int l = 0; l < 4; ++l) ak[k][q][l] = 4 * q + l < N ? AK[k * N + 4 * q + l] : 0.0;
  for (int j = 0; j < K; ++j)
    for (int q = 0; q < R; ++q)
      for (int l = 0; l < 4; ++l) bk[j][q][l] = 4 * q + l < N ? BK[j * N + 4 * q + l] : 0.0;
  const Long4 after[K - 1] = {{0, -1, -1, -1}, {0, 0, -1, -1}, {0, 0, 0, -1}};
  for (unsigned c = 0; c < channels; ++c) {
    double x[4 * R];
    for (int r = 0; r < N; ++r) x[r] = states[c][r];
    float* row = rows[c];
    for (unsigned b = 0; b < blocks; ++b, row += K) {
      const Simd::Float4 in = Simd::LoadFour(row);
      const Double4 u = __builtin_convertvector(in, Double4);
      Double4 y = ck[0] * x[0];
      for (int k = 1; k < N; ++k) y = y + ck[k] * x[k];
      for (int j = 0; j < K - 1; ++j) {
        const Double4 t = y + cbk[j] * u[j];
        y = after[j] ? t : y;
      }
      y = y + D * u;
      Double4 next[R];
      for (int q = 0; q < R; ++q) next[q] = ak[0][q] * x[0];
      for (int k = 1; k < N; ++k)
        for (int q = 0; q < R; ++q) next[q] = next[q] + ak[k][q] * x[k];
      for (int j = 0; j < K; ++j)
        for (int q = 0; q < R; ++q) next[q] = next[q] + bk[j][q] * u[j];
      for (int q = 0; q < R; ++q) Simd::Store(x + 4 * q, next[q]);
      Simd::StoreFour(row, __builtin_convertvector(y, Simd::Float4));
    }
    for (int r = 0; r < N; ++r) states[c][r] = x[r];
  }
  for (unsigned n = blocks * K; n < frames; ++n)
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
