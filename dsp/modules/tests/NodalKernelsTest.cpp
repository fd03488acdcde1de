#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include <Eigen/Dense>

#include "dsp/modules/NodalKernels.h"
#include "math/SimdFir.h"

namespace {

// A stable random state space of order N: A scaled to a spectral radius
// below one.
template <int N>
struct Space {
  Eigen::Matrix<double, N, N> A;
  Eigen::Matrix<double, N, 1> B;
  Eigen::Matrix<double, 1, N> C;
  double D;
  explicit Space(std::mt19937& rng) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int r = 0; r < N; ++r) {
      B(r) = u(rng);
      C(r) = u(rng);
      for (int k = 0; k < N; ++k) A(r, k) = u(rng);
    }
    A *= 0.9 / A.eigenvalues().cwiseAbs().maxCoeff();
    D = u(rng);
  }
};

// Rows of signal in [-1, 1) and states in [-0.1, 0.1), per channel.
template <int N>
void RandomRows(unsigned channels, unsigned frames, std::mt19937& rng, std::vector<std::vector<float>>& data,
                std::vector<std::vector<double>>& states) {
  std::uniform_real_distribution<float> signal(-1.0f, 1.0f);
  data.assign(channels, std::vector<float>(frames));
  states.assign(channels, std::vector<double>(N));
  for (auto& row : data)
    for (float& x : row) x = signal(rng);
  for (auto& x : states)
    for (double& v : x) v = 0.1 * signal(rng);
}

// One sample of the state space in the documented order, one operation at a
// time: the output, then the next state.
template <int N, typename System>
float PlainStep(const System& s, std::vector<double>& p, double u) {
  double y = s.C(0) * p[0];
  for (int k = 1; k < N; ++k) y = y + s.C(k) * p[k];
  y = y + s.D * u;
  std::vector<double> next(N);
  for (int r = 0; r < N; ++r) {
    double a = s.A(r, 0) * p[0];
    for (int k = 1; k < N; ++k) a = a + s.A(r, k) * p[k];
    next[r] = a + s.B(r) * u;
  }
  p = next;
  return float(y);
}

template <int N>
void CheckOrder() {
  std::mt19937 rng(11 + N);
  const Space<N> s(rng);
  for (unsigned channels : {1u, 2u, 6u})
    for (unsigned frames : {1u, 7u, 8u, 9u, 64u, 509u}) {
      std::vector<std::vector<float>> data;
      std::vector<std::vector<double>> states;
      RandomRows<N>(channels, frames, rng, data, states);
      auto plainData = data;
      auto plainStates = states;
      std::vector<Eigen::Matrix<double, N, 1>> eigenStates(channels);
      auto eigenData = data;
      for (unsigned c = 0; c < channels; ++c)
        for (int r = 0; r < N; ++r) eigenStates[c](r) = states[c][r];

      std::vector<double*> x;
      std::vector<float*> rows;
      for (unsigned c = 0; c < channels; ++c) {
        x.push_back(states[c].data());
        rows.push_back(data[c].data());
      }
      VirtualAnalog::StateSpaceKernel<N>::Run(s.A.data(), s.B.data(), s.C.data(), s.D, x.data(), rows.data(),
                                              channels, frames);
      for (unsigned n = 0; n < frames; ++n)
        for (unsigned c = 0; c < channels; ++c) {
          plainData[c][n] = PlainStep<N>(s, plainStates[c], plainData[c][n]);
          // The matrix form, to within rounding.
          Eigen::Matrix<double, N, 1>& e = eigenStates[c];
          const double ue = eigenData[c][n];
          const double ye = s.C.dot(e) + s.D * ue;
          e = s.A * e + s.B * ue;
          eigenData[c][n] = float(ye);
        }
      for (unsigned c = 0; c < channels; ++c) {
        for (unsigned n = 0; n < frames; ++n) {
          ASSERT_EQ(data[c][n], plainData[c][n]) << N << " " << channels << " " << frames << " " << c << " " << n;
          ASSERT_NEAR(data[c][n], eigenData[c][n], 1e-6 * std::fabs(eigenData[c][n]) + 1e-30);
        }
        for (int r = 0; r < N; ++r) ASSERT_EQ(states[c][r], plainStates[c][r]);
      }
    }
}

// The four-sample kernel against its documented order written out, with
// products of any values (the kernel takes them as given) and the single
// steps' matrices for the samples past the last block.
template <int N>
void CheckBlockOrder() {
  constexpr int K = VirtualAnalog::StateSpaceBlocks::kLength;
  std::mt19937 rng(31 + N);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  const Space<N> s(rng);
  VirtualAnalog::StateSpaceBlockProducts<N> p;
  for (double& v : p.AK) v = u(rng) / N;
  for (double& v : p.BK) v = u(rng);
  for (double& v : p.CK) v = u(rng);
  for (double& v : p.CBK) v = u(rng);
  const VirtualAnalog::StateSpaceBlocks m{s.A.data(), s.B.data(), s.C.data(), s.D, p.AK, p.BK, p.CK, p.CBK};
  for (unsigned channels : {1u, 2u, 3u, 6u})
    for (unsigned frames : {1u, 3u, 4u, 5u, 8u, 9u, 64u, 509u}) {
      std::vector<std::vector<float>> data;
      std::vector<std::vector<double>> states;
      RandomRows<N>(channels, frames, rng, data, states);
      auto plainData = data;
      auto plainStates = states;
      std::vector<double*> x;
      std::vector<float*> rows;
      for (unsigned c = 0; c < channels; ++c) {
        x.push_back(states[c].data());
        rows.push_back(data[c].data());
      }
      VirtualAnalog::StateSpaceKernel<N>::RunBlocks(m, x.data(), rows.data(), channels, frames);
      for (unsigned c = 0; c < channels; ++c) {
        std::vector<double>& q = plainStates[c];
        float* row = plainData[c].data();
        unsigned n = 0;
        for (; n + K <= frames; n += K) {
          double in[K], y[K];
          for (int i = 0; i < K; ++i) in[i] = row[n + i];
          for (int i = 0; i < K; ++i) {
            double a = p.CK[i * N] * q[0];
            for (int k = 1; k < N; ++k) a = a + p.CK[i * N + k] * q[k];
            for (int j = 0; j < i; ++j) a = a + p.CBK[i * K + j] * in[j];
            y[i] = a + s.D * in[i];
          }
          std::vector<double> next(N);
          for (int r = 0; r < N; ++r) {
            double a = p.AK[r] * q[0];
            for (int k = 1; k < N; ++k) a = a + p.AK[k * N + r] * q[k];
            for (int j = 0; j < K; ++j) a = a + p.BK[j * N + r] * in[j];
            next[r] = a;
          }
          q = next;
          for (int i = 0; i < K; ++i) row[n + i] = float(y[i]);
        }
        for (; n < frames; ++n) row[n] = PlainStep<N>(s, q, row[n]);
      }
      for (unsigned c = 0; c < channels; ++c) {
        for (unsigned n = 0; n < frames; ++n)
          ASSERT_EQ(data[c][n], plainData[c][n]) << N << " " << channels << " " << frames << " " << c << " " << n;
        for (int r = 0; r < N; ++r) ASSERT_EQ(states[c][r], plainStates[c][r]) << N << " " << channels << " " << c;
      }
    }
}

}  // namespace

// The kernels against their order written out and against the matrix form:
// orders 5 and 6, 1, 2 and 6 channels, lengths on and off a vector width.
TEST(NodalKernels, StateSpaceStepsKeepTheirOrder) {
  CheckOrder<5>();
  CheckOrder<6>();
}

// Orders 5 and 6 four samples at a time: odd channel counts beside pairs,
// lengths with and without samples past the last block; with 512-bit
// vectors where the processor has them, and without.
TEST(NodalKernels, BlockStepsKeepTheirOrder) {
  for (bool wide : {true, false}) {
    SCOPED_TRACE(wide ? "wide vectors allowed" : "wide vectors not allowed");
    Simd::AllowWideVectors(wide);
    CheckBlockOrder<5>();
    CheckBlockOrder<6>();
  }
  Simd::AllowWideVectors(true);
}
