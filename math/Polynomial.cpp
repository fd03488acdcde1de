/*
 * Evaluates, transforms and finds the roots of polynomials with complex coefficients. Apart from
 * the plain Evaluate calls, the work runs up to degree_, which writes through operator[] or
 * Coefficients() leave unchanged, so UpdateDegree has to follow such writes. FindRoots takes roots
 * off a copy by alternating LaguerreRoot and Deflate, ends with a closed form, then polishes
 * against the untouched coefficients. FindRootsSimultaneous instead refines all the roots together
 * and records its corrections in scratch_.
 */
#include "math/Polynomial.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Math {

namespace {

using Complex = Polynomial::Complex;

bool IsZero(const Complex& c) { return c.real() == 0.0 && c.imag() == 0.0; }
double Modulus(const Complex& c) { return std::hypot(c.real(), c.imag()); }

// Works from the top coefficient down: for c = {1, 2, 3} and z = 2, p goes 3, 8, 17. The test k--
// > 0 lets the unsigned index reach 0 without wrapping.
template <typename T>
Complex Horner(Complex z, const T* c, size_t n) {
  if (n == 0) return Complex(0.0, 0.0);
  Complex p = Complex(c[n - 1]);
  for (size_t k = n - 1; k-- > 0;) p = p * z + Complex(c[k]);
  return p;
}

}  // namespace

Polynomial::Polynomial(uint32_t M, Util::Allocator* allocator) : HasAllocator(allocator) {
  // M + 1 would wrap to a size of 0.
  if (M == 0xFFFFFFFFu) throw std::length_error("polynomial too large");
  size_ = M + 1;
  coeffs_ = AllocateArray<Complex>(size_);
  try {
    scratch_ = AllocateArray<Complex>(size_);
  } catch (...) {
    // The destructor does not run for a constructor that throws, so the first array is released
    // here.
    FreeArray(coeffs_, size_);
    throw;
  }
  std::uninitialized_fill_n(coeffs_, size_, Complex(0.0, 0.0));
  std::uninitialized_fill_n(scratch_, size_, Complex(0.0, 0.0));
}

Polynomial::Polynomial(const Polynomial& other) : HasAllocator(other) {
  size_ = other.size_;
  degree_ = other.degree_;
  coeffs_ = AllocateArray<Complex>(size_);
  try {
    scratch_ = AllocateArray<Complex>(size_);
  } catch (...) {
    FreeArray(coeffs_, size_);
    throw;
  }
  std::uninitialized_copy_n(other.coeffs_, size_, coeffs_);
  std::uninitialized_copy_n(other.scratch_, size_, scratch_);
}

Polynomial& Polynomial::operator=(const Polynomial& other) {
  if (this == &other) return *this;
  // The arrays go back to the allocator they came from before it changes.
  FreeArray(coeffs_, size_);
  FreeArray(scratch_, size_);
  // Clearing the members keeps the destructor from freeing the old arrays again if an allocation
  // below throws. The previous value is lost in that case.
  coeffs_ = scratch_ = nullptr;
  size_ = 0;
  degree_ = 0;
  HasAllocator::operator=(other);
  Complex* c = AllocateArray<Complex>(other.size_);
  Complex* s = nullptr;
  try {
    s = AllocateArray<Complex>(other.size_);
  } catch (...) {
    FreeArray(c, other.size_);
    throw;
  }
  std::uninitialized_copy_n(other.coeffs_, other.size_, c);
  std::uninitialized_copy_n(other.scratch_, other.size_, s);
  coeffs_ = c;
  scratch_ = s;
  size_ = other.size_;
  degree_ = other.degree_;
  return *this;
}

Polynomial::~Polynomial() {
  FreeArray(coeffs_, size_);
  FreeArray(scratch_, size_);
}

// Scans down for the first coefficient that is not exactly 0, so {5, 0, 3, 0} gives 2. A tiny
// rounding residue at the top still counts as the leading coefficient.
void Polynomial::UpdateDegree() {
  degree_ = 0;
  for (uint32_t k = size_; k-- > 0;) {
    if (!IsZero(coeffs_[k])) {
      degree_ = k;
      return;
    }
  }
}

Complex Polynomial::Evaluate(Complex z) const { return Horner(z, coeffs_, size_); }
Complex Polynomial::Evaluate(Complex z, array_ref<const Complex> c) { return Horner(z, c.data, c.count); }
Complex Polynomial::Evaluate(Complex z, array_ref<Complex> c) { return Horner(z, c.data, c.count); }
Complex Polynomial::Evaluate(Complex z, array_ref<const double> c) { return Horner(z, c.data, c.count); }
Complex Polynomial::Evaluate(Complex z, array_ref<double> c) { return Horner(z, c.data, c.count); }

Complex Polynomial::EvaluateToDegree(Complex z) const { return Horner(z, coeffs_, size_t(degree_) + 1); }

// The order f, d, p matters, because each update needs the previous value of the next one. For z^2
// at z = 3 the passes give d = 1, p = 3, then f = 1, d = 6, p = 9.
void Polynomial::EvaluateWithDerivatives(Complex z, Complex& p, Complex& d, Complex& f) const {
  p = coeffs_[degree_];
  d = Complex(0.0, 0.0);
  f = Complex(0.0, 0.0);
  for (uint32_t k = degree_; k-- > 0;) {
    f = f * z + d;
    d = d * z + p;
    p = p * z + coeffs_[k];
  }
}

void Polynomial::Differentiate() {
  // Ascending order reads each coefficient before it is overwritten: {1, 2, 3} becomes {2, 6, 0}.
  // The array keeps its size.
  for (uint32_t i = 0; i < degree_; ++i) coeffs_[i] = double(i + 1) * coeffs_[i + 1];
  coeffs_[degree_] = Complex(0.0, 0.0);
  if (degree_ > 0) --degree_;
}

Polynomial Polynomial::Multiply(const Polynomial& a, const Polynomial& b) {
  Polynomial r(a.degree_ + b.degree_);
  for (uint32_t i = 0; i <= a.degree_; ++i)
    for (uint32_t j = 0; j <= b.degree_; ++j) r.coeffs_[i + j] += a.coeffs_[i] * b.coeffs_[j];
  // An operand that is zero leaves the top of the product at 0, so the degree is scanned and not
  // assumed.
  r.UpdateDegree();
  return r;
}

// Synthetic division from the top down. Dividing {2, -3, 1} by root 1 carries 1, -2, 0 and leaves
// {-2, 1, 0}; the last carry is p(root), the dropped remainder.
void Polynomial::Deflate(Complex root) {
  const uint32_t n = degree_;
  if (n == 0) return;
  Complex carry = coeffs_[n];
  for (uint32_t k = n; k-- > 0;) {
    const Complex old = coeffs_[k];
    coeffs_[k] = carry;
    carry = carry * root + old;
  }
  coeffs_[n] = Complex(0.0, 0.0);
  UpdateDegree();
}

bool Polynomial::LinearRoot(Complex& root) const {
  if (degree_ != 1) return false;
  root = -coeffs_[0] / coeffs_[1];
  return true;
}

bool Polynomial::QuadraticRoots(Complex& root1, Complex& root2) const {
  if (degree_ != 2) return false;
  const Complex& a = coeffs_[2];
  const Complex& b = coeffs_[1];
  const Complex& c = coeffs_[0];
  // The complex square root covers negative discriminants without a separate case. For z^2 - 3z +
  // 2, s is 1 and the roots are 2 and 1; a double root is written twice.
  const Complex s = std::sqrt(b * b - 4.0 * a * c);
  const Complex inv = 1.0 / (2.0 * a);
  root1 = (s - b) * inv;
  root2 = (-b - s) * inv;
  return true;
}

bool Polynomial::LaguerreRoot(Complex& root, uint32_t maxIterations, double stepTolerance,
                              double residualTolerance) const {
  const uint32_t n = degree_;
  if (n == 0) return false;
  const double dn = double(n);
  Complex z(0.5, 0.0);
  for (uint32_t count = 1;; ++count) {
    Complex p, d, f;
    EvaluateWithDerivatives(z, p, d, f);
    // Close enough to a root to stop, and p is the divisor in the next steps.
    if (Modulus(p) < 2.220446049250313e-16) break;
    const Complex G = d / p;
    // f is half the second derivative.
    const Complex H = G * G - 2.0 * f / p;
    const Complex S = std::sqrt((dn - 1.0) * (dn * H - G * G));
    const Complex plus = G + S, minus = G - S;
    // The larger denominator avoids cancellation and gives the shorter step. For z^2 - 1 at 0.5, G
    // = -4/3 and S = 8/3, so Q = -4, the step is -0.5 and z lands on 1.
    const Complex Q = Modulus(plus) > Modulus(minus) ? plus : minus;
    // A vanishing denominator: step out of the stationary point.
    const Complex step = Modulus(Q) > 0.0 ? dn / Q : std::polar(1.0 + Modulus(z), double(count));
    z -= step;
    // Written as a negation so that a NaN step also ends the loop. The count is tested after the
    // step, so one step can be taken even when maxIterations is 0.
    if (!(Modulus(step) > stepTolerance) || count >= maxIterations) break;
  }
  root = z;
  return Modulus(EvaluateToDegree(z)) < residualTolerance;
}

// The result is stored in root even when the return value is false, so a caller that wants to keep
// its estimate passes a copy.
bool Polynomial::PolishRoot(Complex& root, uint32_t maxIterations, double stepTolerance,
                            double residualTolerance) const {
  if (degree_ == 0) return false;
  Complex z = root;
  for (uint32_t count = 1;; ++count) {
    Complex p, d, f;
    EvaluateWithDerivatives(z, p, d, f);
    // Newton's step divides by the derivative; where that is exactly 0 the current z is kept.
    if (IsZero(d)) break;
    const Complex step = p / d;
    z -= step;
    if (!(Modulus(step) > stepTolerance) || count >= maxIterations) break;
  }
  root = z;
  return Modulus(EvaluateToDegree(z)) < residualTolerance;
}

bool Polynomial::FindRootsByDeflation(Complex* roots, uint32_t maxIterations, double stepTolerance,
                                      double residualTolerance) const {
  const uint32_t total = degree_;
  if (total == 0) return true;
  Polynomial work(*this);
  for (uint32_t b = 0; b < total;) {
    // Deflate moves the nonzero top coefficient down one place, so the working degree is total - b
    // and the closed forms fill exactly the remaining entries. With total = 4, Laguerre supplies
    // entries 0 and 1 and the quadratic entries 2 and 3.
    if (work.degree_ == 2) return work.QuadraticRoots(roots[b], roots[b + 1]);
    if (work.degree_ == 1) return work.LinearRoot(roots[b]);
    if (work.degree_ == 0) return false;
    if (!work.LaguerreRoot(roots[b], maxIterations, stepTolerance, residualTolerance)) return false;
    work.Deflate(roots[b]);
    ++b;
  }
  return true;
}

bool Polynomial::FindRoots(Complex* roots, double stepTolerance, double residualTolerance) const {
  if (!FindRootsByDeflation(roots, 128, stepTolerance, residualTolerance)) return false;
  for (uint32_t i = 0; i < degree_; ++i) {
    Complex t = roots[i];
    // Deflation passes rounding errors on to later roots, so residuals are compared on the full
    // polynomial. A polish that fails or does not improve leaves the deflated root in place.
    if (PolishRoot(t, 128, stepTolerance, residualTolerance) &&
        Modulus(EvaluateToDegree(t)) < Modulus(EvaluateToDegree(roots[i])))
      roots[i] = t;
  }
  return true;
}

bool Polynomial::FindRootsSimultaneous(Complex* roots, double tolerance) {
  const uint32_t n = degree_;
  if (n == 0) return true;
  roots[0] = Complex(1.0, 0.0);
  // Powers of 0.4 + 0.9i shrink in modulus, so the starting points are distinct; equal ones would
  // put a zero factor into denom.
  for (uint32_t i = 1; i < n; ++i) roots[i] = roots[i - 1] * Complex(0.4, 0.9);
  // Dividing by the top coefficient makes the iteration work for any
  // leading coefficient, not only 1.
  const Complex lead = coeffs_[n];
  for (int round = 0; round < 128; ++round) {
    double largest = 0.0;
    for (uint32_t i = 0; i < n; ++i) {
      Complex denom = lead;
      for (uint32_t j = 0; j < n; ++j)
        if (j != i) denom *= roots[i] - roots[j];
      const Complex W = EvaluateToDegree(roots[i]) / denom;
      scratch_[i] = W;
      // The new value is used at once for the later roots of the same round. For 2z - 6 from 1, W
      // = -4 / 2 = -2 gives the root 3.
      roots[i] -= W;
      largest = std::max(largest, Modulus(W));
    }
    if (largest < tolerance) break;
  }
  return true;
}

}  // namespace Math
