#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <random>
#include <vector>

#include "dsp/blocks/Autocorrelation.h"

namespace {

const double kPi = 3.14159265358979323846;

std::vector<double> CircularAutocorr(const std::vector<double>& x, unsigned N) {
  std::vector<double> padded(N, 0.0);
  for (size_t i = 0; i < x.size(); ++i) padded[i] = x[i];
  std::vector<double> r(N, 0.0);
  for (unsigned k = 0; k < N; ++k)
    for (unsigned n = 0; n < N; ++n) r[k] += padded[n] * padded[(n + k) % N];
  return r;
}

std::vector<double> HannPeak2(unsigned L) {
  std::vector<double> w(L);
  for (unsigned i = 0; i < L; ++i) w[i] = 1.0 - std::cos((i + 0.5) * 2.0 * kPi / L);
  return w;
}

std::vector<float> Noise(unsigned n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  std::vector<float> x(n);
  for (auto& v : x) v = d(gen);
  return x;
}

// The circular autocorrelation of the padded, windowed frame divided by that
// of the padded window, computed by direct sums.
struct AutocorrCase {
  unsigned length, initLag, computeLag;
  bool window;
};

TEST(Autocorr, MatchesDirectNormalisedSums) {
  const AutocorrCase cases[] = {
      {3, 2, 2, true},      // transform length 8
      {16, 16, 15, true},   // 32
      {40, 5, 39, true},    // lags beyond half the transform length come from symmetry
      {33, 5, 32, false},   // odd length, no window
      {64, 64, 63, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "L=" << c.length << " lag=" << c.computeLag);
    DSP::Autocorr ac;
    ac.Init(c.length, c.initLag);
    const unsigned N = ac.GetFFTSize();
    EXPECT_GE(N, c.length + c.initLag);
    const std::vector<float> x = Noise(c.length, c.length);
    std::vector<double> xw(c.length), w = HannPeak2(c.length);
    for (unsigned i = 0; i < c.length; ++i) xw[i] = x[i] * w[i];
    const std::vector<double> rx = CircularAutocorr(c.window ? xw : std::vector<double>(x.begin(), x.end()), N);
    const std::vector<double> rw = CircularAutocorr(w, N);

    std::vector<float> out(c.computeLag + 1, -99.0f);
    ac.Compute(x.data(), out.data(), c.computeLag, -1, c.window);
    for (unsigned k = 0; k <= c.computeLag; ++k) EXPECT_NEAR(rx[k], out[k] * rw[k], 1e-5 * rx[0]) << k;
  }
}

TEST(Autocorr, ConstantAndImpulseFrames) {
  DSP::Autocorr ac;
  ac.Init(50);
  std::vector<float> ones(50, 1.0f), out(50);
  ac.Compute(ones.data(), out.data());
  for (unsigned k = 0; k < 50; ++k) EXPECT_NEAR(1.0f, out[k], 1e-4) << k;

  std::vector<float> impulse(50, 0.0f);
  impulse[0] = 1.0f;
  ac.Compute(impulse.data(), out.data(), DSP::Autocorr::kDefault, -1, false);
  EXPECT_GT(out[0], 0.0f);
  for (unsigned k = 1; k < 50; ++k) EXPECT_NEAR(0.0f, out[k], 1e-6 * out[0]) << k;

  // A shorter frame is never windowed and never read past its length.
  std::vector<float> shortOut(20, -1.0f);
  ac.Compute(ones.data(), shortOut.data(), DSP::Autocorr::kDefault, 20, true);
  std::vector<double> plain(20, 1.0);
  const auto r = CircularAutocorr(plain, ac.GetFFTSize());
  const auto rw = CircularAutocorr(HannPeak2(50), ac.GetFFTSize());
  for (unsigned k = 0; k < 20; ++k) EXPECT_NEAR(r[k], shortOut[k] * rw[k], 1e-5 * r[0]);
}

TEST(Autocorr, MagnitudeAndGeneralisedForms) {
  const unsigned L = 24;
  DSP::Autocorr ac;
  ac.Init(L);
  const unsigned N = ac.GetFFTSize();
  const std::vector<float> x = Noise(L, 7);

  // Reference: cosine transform of the bin magnitudes of the padded frame.
  std::vector<double> mag(N / 2 + 1);
  for (unsigned m = 0; m <= N / 2; ++m) {
    double re = 0, im = 0;
    for (unsigned n = 0; n < L; ++n) {
      re += x[n] * std::cos(2 * kPi * m * n / N);
      im -= x[n] * std::sin(2 * kPi * m * n / N);
    }
    mag[m] = std::sqrt(re * re + im * im);
  }
  std::vector<float> out(L);
  ac.ComputeFromMagnitude(x.data(), out.data(), DSP::Autocorr::kDefault, -1, false, false);
  for (unsigned k = 0; k < L; ++k) {
    double r = 0.5 * (mag[0] + ((k & 1) ? -1 : 1) * mag[N / 2]);
    for (unsigned m = 1; m < N / 2; ++m) r += mag[m] * std::cos(2 * kPi * m * k / N);
    EXPECT_NEAR(r, out[k], 1e-4 * mag[0] * N) << k;
  }

  std::vector<float> plain(L), gen1(L), genHalf(L), magNorm(L);
  ac.Compute(x.data(), plain.data());
  ac.ComputeGeneralized(x.data(), gen1.data(), DSP::Autocorr::kDefault, -1, true, 1.0f);
  ac.ComputeGeneralized(x.data(), genHalf.data(), DSP::Autocorr::kDefault, -1, true, 0.5f);
  ac.ComputeFromMagnitude(x.data(), magNorm.data(), DSP::Autocorr::kDefault, -1, true, true);
  for (unsigned k = 0; k < L; ++k) {
    EXPECT_NEAR(plain[k], gen1[k], 1e-4 * std::fabs(plain[0]));
    EXPECT_NEAR(magNorm[k], genHalf[k], 1e-4 * std::fabs(magNorm[0]));
  }
}

TEST(Autocorr, CrossCorrelationLagsAndScale) {
  const unsigned L = 64;
  const int maxLag = 10;
  DSP::Autocorr ac;
  ac.Init(L, L, true);
  const unsigned N = ac.GetFFTSize();
  const std::vector<float> base = Noise(L + 20, 3);
  for (int d : {0, 3, 7}) {
    SCOPED_TRACE(d);
    // y is x delayed by d: the peak sits at out[maxLag - d]; swapped, at out[maxLag + d].
    std::vector<float> x(base.begin() + 10, base.begin() + 10 + L), y(base.begin() + 10 - d, base.begin() + 10 - d + L);
    std::vector<float> out(2 * maxLag + 1);
    ac.CrossCorrelate(x.data(), y.data(), out.data(), maxLag, -1, false, false);
    EXPECT_EQ(maxLag - d, std::max_element(out.begin(), out.end()) - out.begin());
    ac.CrossCorrelate(y.data(), x.data(), out.data(), maxLag, -1, false, true);
    EXPECT_EQ(maxLag + d, std::max_element(out.begin(), out.end()) - out.begin());
  }

  // Value: sum x[n + k] y[n] over the padded frames, divided by the window's
  // normalisation (N/2) sum w[n] w[n + k].
  const std::vector<float> x = Noise(L, 11), y = Noise(L, 12);
  std::vector<float> out(2 * maxLag + 1);
  ac.CrossCorrelate(x.data(), y.data(), out.data(), maxLag, -1, false, false);
  const auto rw = CircularAutocorr(HannPeak2(L), N);
  std::vector<double> expected;
  double scale = 0;
  for (int k = -maxLag; k <= maxLag; ++k) {
    double c = 0;
    for (int n = 0; n < static_cast<int>(L); ++n) {
      const int m = n + k;
      if (m >= 0 && m < static_cast<int>(L)) c += x[m] * y[n];
    }
    expected.push_back(c / (0.5 * N * rw[std::abs(k)]));
    scale = std::max(scale, std::fabs(expected.back()));
  }
  for (int i = 0; i <= 2 * maxLag; ++i) EXPECT_NEAR(expected[i], out[i], 1e-4 * scale) << i - maxLag;
}

// Reference: solve the Toeplitz normal equations directly.
std::vector<double> SolveNormalEquations(const std::vector<float>& r, unsigned p) {
  Eigen::MatrixXd R(p, p);
  Eigen::VectorXd rhs(p);
  for (unsigned i = 0; i < p; ++i) {
    rhs(i) = r[i + 1];
    for (unsigned j = 0; j < p; ++j) R(i, j) = r[std::abs(static_cast<int>(i) - static_cast<int>(j))];
  }
  Eigen::VectorXd a = R.ldlt().solve(rhs);
  return std::vector<double>(a.data(), a.data() + p);
}

std::vector<float> ArProcess(unsigned n, const std::vector<double>& a, unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> d(0.0, 0.1);
  std::vector<double> x(n + 200, 0.0);
  for (size_t i = 0; i < x.size(); ++i) {
    double v = d(gen);
    for (size_t m = 0; m < a.size(); ++m)
      if (i > m) v += a[m] * x[i - 1 - m];
    x[i] = v;
  }
  return std::vector<float>(x.begin() + 200, x.end());
}

TEST(LpcCoeffs, LevinsonMatchesNormalEquations) {
  const std::vector<float> x = ArProcess(4096, {1.3, -0.6, 0.1}, 5);
  for (unsigned order : {1u, 2u, 5u, 12u}) {
    SCOPED_TRACE(order);
    std::vector<float> r(order + 1, 0.0f);
    for (unsigned k = 0; k <= order; ++k) {
      double s = 0;
      for (size_t n = k; n < x.size(); ++n) s += static_cast<double>(x[n]) * x[n - k];
      r[k] = static_cast<float>(s / x.size());
    }
    DSP::LpcCoeffs lpc;
    lpc.Reserve(order);
    std::vector<float> out(order + 1);
    lpc.Levinson(order, r.data(), out.data(), 0.0);
    const std::vector<double> ref = SolveNormalEquations(r, order);
    EXPECT_EQ(1.0f, out[0]);
    for (unsigned m = 0; m < order; ++m) EXPECT_NEAR(ref[m], out[m + 1], 1e-3);
  }
}

TEST(LpcCoeffs, LevinsonDegenerateInputs) {
  DSP::LpcCoeffs lpc;
  std::vector<float> out(4, -5.0f);
  const float delta[] = {1, 0, 0, 0};
  lpc.Levinson(3, delta, out.data(), 3e-5);
  EXPECT_EQ((std::vector<float>{1, 0, 0, 0}), out);
  const float silent[] = {0, 0.5f, 0.2f, 0};
  lpc.Levinson(3, silent, out.data(), 3e-5);
  EXPECT_EQ((std::vector<float>{1, 0, 0, 0}), out);

  // A perfectly predictable input: the first reflection is 1/(1 + lambda).
  const float constant[] = {1, 1, 1, 1};
  lpc.Levinson(1, constant, out.data(), 2.0);
  EXPECT_NEAR(1.0 / 3.0, out[1], 1e-7);
  // Without the lambda term the prediction error vanishes after one step;
  // the recursion must stay finite.
  lpc.Levinson(3, constant, out.data(), 0.0);
  for (float v : out) EXPECT_TRUE(std::isfinite(v));
  EXPECT_NEAR(1.0f, out[1], 1e-6);
}

TEST(LpcCoeffs, BurgEstimates) {
  // A pure decaying exponential: Burg's reflection is 2 rho / (1 + rho^2).
  std::vector<float> x(200);
  x[0] = 1;
  for (size_t i = 1; i < x.size(); ++i) x[i] = 0.9f * x[i - 1];
  DSP::LpcCoeffs lpc;
  std::vector<float> out(2);
  lpc.Burg(x.data(), static_cast<unsigned>(x.size()), out.data(), 1);
  EXPECT_EQ(1.0f, out[0]);
  EXPECT_NEAR(-2 * 0.9 / (1 + 0.81), out[1], 1e-5);

  // A noise-driven AR(2) process: the prediction-error filter 1 - 1.3 z^-1 + 0.6 z^-2.
  const std::vector<float> ar = ArProcess(8192, {1.3, -0.6}, 9);
  std::vector<float> a(3);
  lpc.Burg(ar.data(), static_cast<unsigned>(ar.size()), a.data(), 2);
  EXPECT_NEAR(-1.3, a[1], 0.03);
  EXPECT_NEAR(0.6, a[2], 0.03);

  // Too few samples: every reflection is 1.
  const float two[] = {0.5f, 0.25f};
  std::vector<float> high(4);
  lpc.Burg(two, 2, high.data(), 3);
  for (float v : high) EXPECT_TRUE(std::isfinite(v));
}

TEST(LpcCoeffs, LeastSquaresRecoversExactRecursion) {
  // Noise-free x[n] = 1.5 x[n-1] - 0.7 x[n-2] + 0.1 x[n-3].
  std::vector<float> x(64);
  x[0] = 1.0f;
  x[1] = 0.3f;
  x[2] = -0.4f;
  for (size_t n = 3; n < x.size(); ++n) x[n] = 1.5f * x[n - 1] - 0.7f * x[n - 2] + 0.1f * x[n - 3];
  DSP::LpcCoeffs lpc;
  std::vector<float> out(4);
  lpc.LeastSquares(x.data(), 64, out.data(), 3);
  // Element 1 belongs to lag 3, element 3 to lag 1.
  EXPECT_EQ(1.0f, out[0]);
  EXPECT_NEAR(-0.1, out[1], 1e-3);
  EXPECT_NEAR(0.7, out[2], 1e-3);
  EXPECT_NEAR(-1.5, out[3], 1e-3);

  // Silence is rank deficient: the result stays finite (zeros).
  std::vector<float> silence(32, 0.0f);
  lpc.LeastSquares(silence.data(), 32, out.data(), 3);
  EXPECT_EQ((std::vector<float>{1, 0, 0, 0}), out);
  lpc.LeastSquares(x.data(), 3, out.data(), 3);  // no rows
  EXPECT_EQ((std::vector<float>{1, 0, 0, 0}), out);
}

TEST(LeastSquaresQR, MatchesNormalEquationsAndHandlesRankDeficiency) {
  std::mt19937 gen(21);
  std::normal_distribution<double> d;
  const unsigned rows = 12, cols = 4;
  Eigen::MatrixXd A(rows, cols);
  Eigen::VectorXd y(rows);
  for (unsigned r = 0; r < rows; ++r) {
    y(r) = d(gen);
    for (unsigned c = 0; c < cols; ++c) A(r, c) = d(gen) * (c + 1);
  }
  std::vector<double> flat(rows * cols), rhs(y.data(), y.data() + rows), sol(cols);
  for (unsigned r = 0; r < rows; ++r)
    for (unsigned c = 0; c < cols; ++c) flat[r * cols + c] = A(r, c);
  DSP::LeastSquaresQR(flat.data(), rows, cols, rhs.data(), sol.data());
  Eigen::VectorXd ref = (A.transpose() * A).ldlt().solve(A.transpose() * y);
  for (unsigned c = 0; c < cols; ++c) EXPECT_NEAR(ref(c), sol[c], 1e-9);

  // A duplicated column: a finite least-squares solution of the same residual.
  Eigen::MatrixXd B(rows, 3);
  B.col(0) = A.col(0);
  B.col(1) = A.col(0);
  B.col(2) = A.col(1);
  for (unsigned r = 0; r < rows; ++r)
    for (unsigned c = 0; c < 3; ++c) flat[r * 3 + c] = B(r, c);
  rhs.assign(y.data(), y.data() + rows);
  DSP::LeastSquaresQR(flat.data(), rows, 3, rhs.data(), sol.data());
  Eigen::Vector3d s(sol[0], sol[1], sol[2]);
  for (int c = 0; c < 3; ++c) EXPECT_TRUE(std::isfinite(s(c)));
  Eigen::MatrixXd C(rows, 2);
  C.col(0) = A.col(0);
  C.col(1) = A.col(1);
  Eigen::VectorXd refC = (C.transpose() * C).ldlt().solve(C.transpose() * y);
  EXPECT_NEAR((C * refC - y).norm(), (B * s - y).norm(), 1e-9);
}

TEST(LaggedProductSums, MatchesDirectWindowedSums) {
  const unsigned W = 32, minLag = 0, maxLag = 5;
  DSP::LaggedProductSums sums;
  sums.Init(W, minLag, maxLag);
  ASSERT_EQ(6u, sums.GetNumLags());
  EXPECT_FLOAT_EQ(1.0f, sums.GetWeights()[5]);
  EXPECT_FLOAT_EQ(32.0f / 14.0f, sums.GetWeights()[1]);  // round(sqrt(1/5) 32) = 14
  const std::vector<float> x = Noise(300, 4);
  std::vector<float> out(6);
  for (size_t n = 0; n < x.size(); ++n) {
    sums.Process(out.data(), x[n]);
    for (unsigned lag = minLag; lag <= maxLag; ++lag) {
      double ref = 0;
      for (unsigned j = 0; j < W && j <= n; ++j) {
        const size_t t = n - j;
        if (t >= lag) ref += static_cast<double>(x[t]) * x[t - lag];
      }
      EXPECT_NEAR(ref, out[lag - minLag], 1e-5) << n << " lag " << lag;
    }
  }
}

}  // namespace

namespace {

TEST(Autocorr, CopiesComputeAlike) {
  DSP::Autocorr a;
  a.Init(40, 6);
  DSP::Autocorr b(a), c;
  c = a;
  const std::vector<float> x = Noise(40, 2);
  std::vector<float> ra(7), rb(7), rc(7);
  a.Compute(x.data(), ra.data(), 6);
  b.Compute(x.data(), rb.data(), 6);
  c.Compute(x.data(), rc.data(), 6);
  EXPECT_EQ(ra, rb);
  EXPECT_EQ(ra, rc);
  EXPECT_EQ(a.GetFFTSize(), b.GetFFTSize());
}

}  // namespace
