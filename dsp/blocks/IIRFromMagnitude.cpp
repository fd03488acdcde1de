/*
 * Turns a magnitude response into b and a coefficients: the engine yields a minimum-phase impulse
 * response h, a least-squares solve over the tail of h gives the predictor c, and c then shapes
 * the numerator.
 */
#include "dsp/blocks/IIRFromMagnitude.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <Eigen/Dense>

#include "dsp/kernels/Fir.h"

namespace DSP {

void DesignIIRFromMagnitude(const float* magnitude, unsigned p, unsigned N, double* out, unsigned L, Fir* engine,
                            float windowShape) {
  // Too few samples return early with out untouched.
  if (N < p + 2) return;
  const unsigned length = L == 0 ? 262144u : std::max(L, N);
  std::vector<float> h(N, 0.0f);
  std::unique_ptr<Fir> temporary;
  if (!engine) {
    temporary.reset(new Fir(N, length, nullptr));
    engine = temporary.get();
  }
  engine->DesignMinimumPhase(magnitude, N, h.data(), length, windowShape);

  std::vector<double> c(p, 0.0);
  // Row n predicts h[n] from the p samples before it. N = 10, p = 2 gives 6 rows, n = 3..8; with
  // no rows c stays zero and b is h[0..p].
  const unsigned M = N - 2 - p;
  if (M > 0 && p > 0) {
    Eigen::MatrixXd A(M, p);
    Eigen::VectorXd rhs(M);
    for (unsigned row = 0; row < M; ++row) {
      const unsigned n = p + 1 + row;
      for (unsigned j = 0; j < p; ++j) A(row, j) = double(h[n - 1 - j]);
      rhs(row) = double(h[n]);
    }
    Eigen::JacobiSVD<Eigen::MatrixXd> svd(A, Eigen::ComputeThinU | Eigen::ComputeThinV);
    const Eigen::VectorXd solution = svd.solve(rhs);
    for (unsigned j = 0; j < p; ++j) c[j] = solution(j);
  }
  for (unsigned i = 0; i <= p; ++i) {
    double b = double(h[i]);
    for (unsigned k = 1; k <= std::min(i, p); ++k) b -= c[k - 1] * double(h[i - k]);
    out[i] = b;
  }
  out[p + 1] = 1.0;
  for (unsigned j = 0; j < p; ++j) out[p + 2 + j] = -c[j];
}

}  // namespace DSP
