/*
 * Runs discrete state-space filters of order 5 or 6 in place on rows of float samples, keeping the
 * states in double. The exported functions fix the order at compile time and forward to Run, which
 * steps one sample at a time, or RunBlocks, which takes four at a time. RunBlocks packs the
 * products into lanes once per call, sends channels through the block passes in pairs, then a
 * leftover channel alone, and finishes the remaining samples with Step. The states live in the
 * caller's arrays between calls, so a signal's pieces must be passed in order.
 */
#include "dsp/modules/NodalKernels.h"

#include "math/Simd.h"
#include "math/SimdFir.h"

// gcc notes that a 512-bit vector passed by value is passed differently with
// and without AVX-512; none is passed here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace VirtualAnalog {

namespace {

// One sample of one channel: the output for input u, the state advanced.
template <int N>
TAVRO_SIMD_INLINE double Step(const double* A, const double* B, const double* C, double D, double* x, double u) {
  // The output depends on the state before this sample, so it is formed before x is overwritten.
  double y = C[0] * x[0];
  for (int k = 1; k < N; ++k) y = y + C[k] * x[k];
  y = y + D * u;
  // Each new state reads all the old ones; writing straight into x would feed new values into the
  // later sums.
  double next[N];
  for (int r = 0; r < N; ++r) next[r] = A[r] * x[0];
  // A is stored by column: for N = 5, row 2 of column 3 is A[17].
  for (int k = 1; k < N; ++k)
    for (int r = 0; r < N; ++r) next[r] = next[r] + A[k * N + r] * x[k];
  for (int r = 0; r < N; ++r) x[r] = next[r] + B[r] * u;
  return y;
}

// Only the output is rounded to float; the state keeps double precision from sample to sample.
template <int N>
TAVRO_SIMD_INLINE void Run(const double* A, const double* B, const double* C, double D, double* const* states,
                           float* const* rows, unsigned channels, unsigned frames) {
  for (unsigned n = 0; n < frames; ++n)
    for (unsigned c = 0; c < channels; ++c) rows[c][n] = float(Step<N>(A, B, C, D, states[c], rows[c][n]));
}

// Each product laid out for lanes that take the same operations in the
// same order as the single sums: the outputs' four lanes read CK by column
// and CBK by column (lane i adds its term j only for j < i), the next
// state's lanes read AK and BK by row; the state's rows in vectors of four,
// the last one padded.
template <int N>
struct BlockLanes {
  static constexpr int K = StateSpaceBlocks::kLength;
  // N / 4 rounded up: orders 5 and 6 both take two vectors, with three and two padded lanes.
  static constexpr int R = (N + 3) / 4;
  // cbk has only three columns because the block's last input reaches no later output in it, only
  // its own through D.
  Simd::Double4 ck[N], cbk[K - 1], ak[N][R], bk[K][R];
  double D;
};

using Simd::Long4;

// P channels' blocks in one pass: their recursions are independent, so
// that one's chain of operations runs while another's waits.
template <int N, unsigned P>
TAVRO_SIMD_INLINE void BlockPass(const BlockLanes<N>& l, double* const* states, float* const* rows,
                                 unsigned blocks) {
  using Simd::Double4;
  constexpr int K = BlockLanes<N>::K, R = BlockLanes<N>::R;
  // Lane i of after[j] is set where i > j: u1 (j = 1) reaches only y2 and y3. Selecting lanes,
  // rather than adding a zero product, leaves the others untouched even when an input is infinite,
  // as 0 times infinity is NaN.
  const Long4 after[K - 1] = {{0, -1, -1, -1}, {0, 0, -1, -1}, {0, 0, 0, -1}};
  // The states in vectors, each value taken from its lane.
  Double4 x[P][R];
  for (unsigned h = 0; h < P; ++h)
    for (int q = 0; q < R; ++q) {
      double v[4];
      // Padding lanes get zero instead of a read past the state array: for N = 5 the second vector
      // is state 4 and three zeros.
      for (int i = 0; i < 4; ++i) v[i] = 4 * q + i < N ? states[h][4 * q + i] : 0.0;
      x[h][q] = Simd::LoadFour(v);
    }
  for (unsigned b = 0; b < blocks; ++b) {
#pragma GCC unroll 2
    for (unsigned h = 0; h < P; ++h) {
      float* row = rows[h] + size_t(b) * K;
      const Simd::Float4 in = Simd::LoadFour(row);
      const Double4 u = __builtin_convertvector(in, Double4);
      double xk[N];
      // Copies of the block's starting state, since both the outputs and the next state are
      // computed from it.
      for (int k = 0; k < N; ++k) xk[k] = x[h][k / 4][k % 4];
      // The scalar is spread over all lanes, so lane i gathers row i of CK times the state.
      Double4 y = l.ck[0] * xk[0];
      for (int k = 1; k < N; ++k) y = y + l.ck[k] * xk[k];
      for (int j = 0; j < K - 1; ++j) {
        const Double4 t = y + l.cbk[j] * u[j];
        y = after[j] ? t : y;
      }
      y = y + l.D * u;
      Double4 next[R];
      for (int q = 0; q < R; ++q) next[q] = l.ak[0][q] * xk[0];
      for (int k = 1; k < N; ++k)
        for (int q = 0; q < R; ++q) next[q] = next[q] + l.ak[k][q] * xk[k];
      for (int j = 0; j < K; ++j)
        for (int q = 0; q < R; ++q) next[q] = next[q] + l.bk[j][q] * u[j];
      for (int q = 0; q < R; ++q) x[h][q] = next[q];
      // All four inputs are already in u, so the row can be overwritten.
      Simd::StoreFour(row, __builtin_convertvector(y, Simd::Float4));
    }
  }
  // Drops the padding and hands the state back for the single steps or the next call.
  for (unsigned h = 0; h < P; ++h)
    for (int r = 0; r < N; ++r) states[h][r] = x[h][r / 4][r % 4];
}

#if TAVRO_SIMD_HAS_WIDE
typedef double Double8 __attribute__((vector_size(64)));
typedef long long Long8 __attribute__((vector_size(64)));
typedef float Float8U __attribute__((vector_size(32), aligned(4), may_alias));

// BlockPass of a pair of channels with the two in the halves of 512-bit
// vectors: the same operations in the same order, lane by lane.
template <int N>
__attribute__((target("arch=x86-64-v4"), noinline)) void BlockPassPairWide(const BlockLanes<N>& l,
                                                                           double* const* states,
                                                                           float* const* rows, unsigned blocks) {
  constexpr int K = BlockLanes<N>::K, R = BlockLanes<N>::R;
  // Both channels use the same filter, so each coefficient vector is repeated in the two halves.
  const auto both = [](const Simd::Double4& v) {
    return Double8{v[0], v[1], v[2], v[3], v[0], v[1], v[2], v[3]};
  };
  Double8 ck[N], cbk[K - 1], ak[N][R], bk[K][R];
  for (int k = 0; k < N; ++k) ck[k] = both(l.ck[k]);
  for (int j = 0; j < K - 1; ++j) cbk[j] = both(l.cbk[j]);
  for (int k = 0; k < N; ++k)
    for (int q = 0; q < R; ++q) ak[k][q] = both(l.ak[k][q]);
  for (int j = 0; j < K; ++j)
    for (int q = 0; q < R; ++q) bk[j][q] = both(l.bk[j][q]);
  const Long8 after[K - 1] = {{0, -1, -1, -1, 0, -1, -1, -1}, {0, 0, -1, -1, 0, 0, -1, -1},
                              {0, 0, 0, -1, 0, 0, 0, -1}};
  // Per vector q: the first channel's states 4q .. 4q + 3, then the second's.
  Double8 x[R];
  for (int q = 0; q < R; ++q) {
    double v[8];
    for (int h = 0; h < 2; ++h)
      for (int i = 0; i < 4; ++i) v[4 * h + i] = 4 * q + i < N ? states[h][4 * q + i] : 0.0;
    for (int i = 0; i < 8; ++i) x[q][i] = v[i];
  }
  for (unsigned b = 0; b < blocks; ++b) {
    float* row0 = rows[0] + size_t(b) * K;
    float* row1 = rows[1] + size_t(b) * K;
    const Simd::Float8 in = {row0[0], row0[1], row0[2], row0[3], row1[0], row1[1], row1[2], row1[3]};
    const Double8 u = __builtin_convertvector(in, Double8);
    Double8 xk[N], uj[K];
    for (int k = 0; k < N; ++k) {
      // State k of the two channels sits four lanes apart: for k = 5, lanes 1 and 5 of vector 1.
      const double a = x[k / 4][k % 4], c = x[k / 4][4 + k % 4];
      xk[k] = Double8{a, a, a, a, c, c, c, c};
    }
    // Each half gets its own channel's input j, so the channels never mix.
    for (int j = 0; j < K; ++j) uj[j] = Double8{u[j], u[j], u[j], u[j], u[4 + j], u[4 + j], u[4 + j], u[4 + j]};
    Double8 y = ck[0] * xk[0];
    for (int k = 1; k < N; ++k) y = y + ck[k] * xk[k];
    for (int j = 0; j < K - 1; ++j) {
      const Double8 t = y + cbk[j] * uj[j];
      y = after[j] ? t : y;
    }
    y = y + l.D * u;
    Double8 next[R];
    for (int q = 0; q < R; ++q) next[q] = ak[0][q] * xk[0];
    for (int k = 1; k < N; ++k)
      for (int q = 0; q < R; ++q) next[q] = next[q] + ak[k][q] * xk[k];
    for (int j = 0; j < K; ++j)
      for (int q = 0; q < R; ++q) next[q] = next[q] + bk[j][q] * uj[j];
    for (int q = 0; q < R; ++q) x[q] = next[q];
    const Simd::Float8 out = __builtin_convertvector(y, Simd::Float8);
    for (int i = 0; i < 4; ++i) {
      row0[i] = out[i];
      row1[i] = out[4 + i];
    }
  }
  for (int h = 0; h < 2; ++h)
    for (int r = 0; r < N; ++r) states[h][r] = x[r / 4][4 * h + r % 4];
}
#endif

template <int N>
TAVRO_SIMD_INLINE void RunBlocks(const StateSpaceBlocks& m, double* const* states, float* const* rows,
                                 unsigned channels, unsigned frames) {
  using Simd::Double4;
  constexpr int K = StateSpaceBlocks::kLength;
  constexpr int R = BlockLanes<N>::R;
  const double *AK = m.AK, *BK = m.BK, *CK = m.CK, *CBK = m.CBK;
  const double D = m.D;
  // Rounds down: 10 frames give two blocks and two single steps, 3 frames give no block.
  const unsigned blocks = frames / K;
  BlockLanes<N> l;
  l.D = D;
  // CK is stored by row, so a column is picked with stride N: for N = 5 and k = 2, entries 2, 7,
  // 12 and 17.
  for (int k = 0; k < N; ++k) l.ck[k] = Double4{CK[k], CK[N + k], CK[2 * N + k], CK[3 * N + k]};
  for (int j = 0; j < K - 1; ++j) l.cbk[j] = Double4{CBK[j], CBK[K + j], CBK[2 * K + j], CBK[3 * K + j]};
  // The zero padding also keeps the last vector from reading into the next column of AK.
  for (int k = 0; k < N; ++k)
    for (int q = 0; q < R; ++q)
      for (int i = 0; i < 4; ++i) l.ak[k][q][i] = 4 * q + i < N ? AK[k * N + 4 * q + i] : 0.0;
  for (int j = 0; j < K; ++j)
    for (int q = 0; q < R; ++q)
      for (int i = 0; i < 4; ++i) l.bk[j][q][i] = 4 * q + i < N ? BK[j * N + 4 * q + i] : 0.0;
  // Shared by the loops below, so each continues where the previous one stopped: five channels go
  // as 0 and 1, 2 and 3, then 4 alone.
  unsigned c = 0;
#if TAVRO_SIMD_HAS_WIDE
  // The check must come first, since the wide pass is compiled for x86-64-v4 and its instructions
  // would fault on a processor without them. With no full block, spreading the coefficients would
  // be wasted work.
  if (channels >= 2 && blocks > 0 && Simd::WideVectorsInUse())
    for (; c + 2 <= channels; c += 2) BlockPassPairWide<N>(l, states + c, rows + c, blocks);
#endif
  for (; c + 2 <= channels; c += 2) BlockPass<N, 2>(l, states + c, rows + c, blocks);
  if (c < channels) BlockPass<N, 1>(l, states + c, rows + c, blocks);
  // Uses the one-sample matrices and continues from the states the passes wrote back; with 6
  // frames it handles samples 4 and 5.
  for (unsigned n = blocks * K; n < frames; ++n)
    for (unsigned ch = 0; ch < channels; ++ch)
      rows[ch][n] = float(Step<N>(m.A, m.B, m.C, D, states[ch], rows[ch][n]));
}

}  // namespace

// The order is part of the name because it fixes the array sizes: each state has 5 doubles here,
// and A and AK have 25.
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

// For order 6, A holds 36 values and B, C and each channel's state hold 6.
TAVRO_SIMD_KERNEL void RunStateSpace6(const double* A, const double* B, const double* C, double D,
                                      double* const* states, float* const* rows, unsigned channels, unsigned frames) {
  Run<6>(A, B, C, D, states, rows, channels, frames);
}

}  // namespace VirtualAnalog
