#pragma once

#include <complex>
#include <cstdint>

#include "TsBase/Util/ArrayRef.h"
#include "math/HasAllocator.h"

namespace Math {

// A polynomial with complex double coefficients c[0..M] (c[k] multiplies
// z^k), stored through the allocator in use. M is fixed at construction; the
// degree is the index of the highest coefficient that is not exactly 0.
class Polynomial : public Util::HasAllocator {
 public:
  using Complex = std::complex<double>;

  explicit Polynomial(uint32_t M, Util::Allocator* allocator = nullptr);
  Polynomial(const Polynomial& other);
  Polynomial& operator=(const Polynomial& other);
  ~Polynomial() override;

  uint32_t GetDegree() const { return degree_; }
  // M + 1, the number of coefficients.
  uint32_t GetSize() const { return size_; }
  Complex& operator[](uint32_t k) { return coeffs_[k]; }
  const Complex& operator[](uint32_t k) const { return coeffs_[k]; }
  Complex* Coefficients() { return coeffs_; }
  const Complex* Coefficients() const { return coeffs_; }

  // Sets the degree from the coefficients (0 when all are 0).
  void UpdateDegree();
  // p(z) by Horner's rule over all M + 1 coefficients.
  Complex Evaluate(Complex z) const;
  // sum c[k] z^k by Horner's rule; 0 for an empty array.
  static Complex Evaluate(Complex z, array_ref<const Complex> c);
  static Complex Evaluate(Complex z, array_ref<Complex> c);
  static Complex Evaluate(Complex z, array_ref<const double> c);
  static Complex Evaluate(Complex z, array_ref<double> c);

  // Replaces the polynomial by its derivative.
  void Differentiate();
  // The product, with M = deg a + deg b, on the default allocator.
  static Polynomial Multiply(const Polynomial& a, const Polynomial& b);
  // Divides by (z - root) in place, dropping the remainder; nothing for
  // degree 0.
  void Deflate(Complex root);

  // Degree 1 only: -c[0] / c[1].
  bool LinearRoot(Complex& root) const;
  // Degree 2 only.
  bool QuadraticRoots(Complex& root1, Complex& root2) const;
  // One root by Laguerre's iteration from 0.5; true when |p(root)| is below
  // the residual tolerance.
  bool LaguerreRoot(Complex& root, uint32_t maxIterations, double stepTolerance, double residualTolerance) const;
  // Newton iterations from the given root.
  bool PolishRoot(Complex& root, uint32_t maxIterations, double stepTolerance, double residualTolerance) const;
  // All roots (degree entries) of a copy, deflated root by root.
  bool FindRootsByDeflation(Complex* roots, uint32_t maxIterations, double stepTolerance,
                            double residualTolerance) const;
  // Deflation with 128 iterations, then each root polished on this
  // polynomial when that lowers its residual.
  bool FindRoots(Complex* roots, double stepTolerance, double residualTolerance) const;
  // All roots at once by the simultaneous (Weierstrass) iteration.
  bool FindRootsSimultaneous(Complex* roots, double tolerance);

 private:
  // p, p' and p''/2 at z over the coefficients up to the degree.
  void EvaluateWithDerivatives(Complex z, Complex& p, Complex& d, Complex& f) const;
  Complex EvaluateToDegree(Complex z) const;

  uint32_t degree_ = 0;
  uint32_t size_ = 0;
  Complex* coeffs_ = nullptr;
  Complex* scratch_ = nullptr;
};

}  // namespace Math
