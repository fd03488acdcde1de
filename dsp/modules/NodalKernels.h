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

// The same state space taken two samples at a time, with its products
// A2 = A A, AB = A B, CA = C A and CB = C B formed ahead. Per channel and
// pair of samples u0, u1 from state x, rounded as written:
//   y0 = (((C0 x0 + C1 x1) + ...) + C(N-1) x(N-1)) + D u0
//   y1 = ((((CA0 x0 + CA1 x1) + ...) + CA(N-1) x(N-1)) + CB u0) + D u1
//   x''r = ((((A2(r,0) x0 + ...) + A2(r,N-1) x(N-1)) + ABr u0) + Br u1
// and an odd last sample as the single step above. Within rounding of the
// single steps, with half their chain of dependent operations per sample.
struct StateSpacePairs {
  const double *A, *B, *C;
  double D;
  const double *A2, *AB, *CA;
  double CB;
};
void RunStateSpacePairs5(const StateSpacePairs& m, double* const* states, float* const* rows, unsigned channels,
                         unsigned frames);
void RunStateSpacePairs6(const StateSpacePairs& m, double* const* states, float* const* rows, unsigned channels,
                         unsigned frames);

template <int N>
struct StateSpaceKernel;
template <>
struct StateSpaceKernel<5> {
  static constexpr auto Run = RunStateSpace5;
  static constexpr auto RunPairs = RunStateSpacePairs5;
};
template <>
struct StateSpaceKernel<6> {
  static constexpr auto Run = RunStateSpace6;
  static constexpr auto RunPairs = RunStateSpacePairs6;
};

}  // namespace VirtualAnalog
