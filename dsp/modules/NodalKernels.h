#pragma once

namespace VirtualAnalog {

// Runs `frames` samples of the discrete state space y = C x + D u,
// x' = A x + B u (A column-major, N x N) on each row in place, the states in
// double and the rows in float. Per sample and channel, rounded as written:
//   y = (((C0 x0 + C1 x1) + ...) + C(N-1) x(N-1)) + D u
//   x'r = (((A(r,0) x0 + A(r,1) x1) + ...) + A(r,N-1) x(N-1)) + Br u
// so that the result does not depend on the processor's vector width.
void RunStateSpace5(const double* A, const double* B, const double* C, double D, double* const* states,
                    float* const* rows, unsigned channels, unsigned frames);
void RunStateSpace6(const double* A, const double* B, const double* C, double D, double* const* states,
                    float* const* rows, unsigned channels, unsigned frames);

// The same state space taken four samples at a time u0..u3 from state x,
// with its products formed ahead: AK = A^4, BK column j = A^(3-j) B, CK row
// i = C A^i, CBK(i, j) = C A^(i-1-j) B for j < i (row-major, 4 x 4). Per
// channel and block, rounded as written:
//   yi = (((((CK(i,0) x0 + ...) + CK(i,N-1) x(N-1)) + CBK(i,0) u0) + ...
//         + CBK(i,i-1) u(i-1)) + D ui
//   x'r = ((((AK(r,0) x0 + ...) + AK(r,N-1) x(N-1)) + BK(r,0) u0) + ...) + BK(r,3) u3
// and the last samples of a call short of a block as the single steps
// above. Within rounding of the single steps, with a quarter of their chain
// of dependent operations per sample and fewer operations.
struct StateSpaceBlocks {
  static constexpr int kLength = 4;
  const double *A, *B, *C;
  double D;
  const double *AK, *BK, *CK, *CBK;
};
void RunStateSpaceBlocks5(const StateSpaceBlocks& m, double* const* states, float* const* rows, unsigned channels,
                          unsigned frames);
void RunStateSpaceBlocks6(const StateSpaceBlocks& m, double* const* states, float* const* rows, unsigned channels,
                          unsigned frames);

// The products of StateSpaceBlocks for a state space of order N.
template <int N>
struct StateSpaceBlockProducts {
  static constexpr int K = StateSpaceBlocks::kLength;
  double AK[N * N], BK[K * N], CK[K * N], CBK[K * K];
};

template <int N>
struct StateSpaceKernel;
template <>
struct StateSpaceKernel<5> {
  static constexpr auto Run = RunStateSpace5;
  static constexpr auto RunBlocks = RunStateSpaceBlocks5;
};
template <>
struct StateSpaceKernel<6> {
  static constexpr auto Run = RunStateSpace6;
  static constexpr auto RunBlocks = RunStateSpaceBlocks6;
};

}  // namespace VirtualAnalog
