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

template <int N>
struct StateSpaceKernel;
template <>
struct StateSpaceKernel<5> {
  static constexpr auto Run = RunStateSpace5;
};
template <>
struct StateSpaceKernel<6> {
  static constexpr auto Run = RunStateSpace6;
};

}  // namespace VirtualAnalog
