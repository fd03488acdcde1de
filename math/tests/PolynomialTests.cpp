/*
 * Checks the polynomial class, its root finders and the allocator handling beneath them.
 * CountingAllocator plays the outside allocator and records requests, so the storage test can see
 * which arrays came from it and that they all went back. Make builds polynomials from coefficients
 * in rising powers, and the iterative root finders run on products of known roots, which
 * ExpectSameRoots then matches in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "math/Polynomial.h"

namespace {

using C = std::complex<double>;

// Counts what passes through it; optionally caps the request size.
class CountingAllocator : public Util::Allocator {
 public:
  explicit CountingAllocator(unsigned max = 0xFFFFFFFFu) : max_(max) {}
  void* Allocate(unsigned bytes) override {
    ++allocations;
    live += int(bytes);
    // malloc(0) may return null, which would look like a failed allocation. One byte gives a real
    // pointer, while the counters still record the 0 asked for.
    return std::malloc(bytes ? bytes : 1);
  }
  void Free(void* p, unsigned bytes) override {
    ++frees;
    // Subtracts the size the caller passes, so live returns to 0 only if the sizes freed add up to
    // the sizes requested.
    live -= int(bytes);
    std::free(p);
  }
  unsigned GetMaxAllocationSize() const override { return max_; }
  int allocations = 0, frees = 0, live = 0;

 private:
  unsigned max_;
};

// The list must not be empty, since size() - 1 would wrap around. UpdateDegree runs after the
// writes so that zeros at the top drop out: {1, 2, 3, 0} ends with degree 2.
Math::Polynomial Make(std::initializer_list<C> c, Util::Allocator* a = nullptr) {
  Math::Polynomial p(uint32_t(c.size() - 1), a);
  uint32_t k = 0;
  for (const C& v : c) p[k++] = v;
  p.UpdateDegree();
  return p;
}

// Every expected root appears among the found ones (any order).
void ExpectSameRoots(std::vector<C> found, std::vector<C> expected, double tol) {
  // Equal sizes also keep min_element away from an empty range, because one found root is erased
  // per expected root.
  ASSERT_EQ(found.size(), expected.size());
  for (const C& e : expected) {
    auto it = std::min_element(found.begin(), found.end(),
                               [&](const C& a, const C& b) { return std::abs(a - e) < std::abs(b - e); });
    EXPECT_LT(std::abs(*it - e), tol) << "root " << e;
    // Each found root may be used once, so a double root has to be found twice.
    found.erase(it);
  }
}

}  // namespace

TEST(HasAllocator, OwnershipAndCopies) {
  CountingAllocator external;
  {
    Util::HasAllocator borrowed(&external);
    EXPECT_EQ(borrowed.GetAllocator(), &external);
    EXPECT_FALSE(borrowed.OwnsAllocator());
    Util::HasAllocator copy(borrowed);
    EXPECT_EQ(copy.GetAllocator(), &external);  // shared

    Util::HasAllocator own(nullptr);
    EXPECT_TRUE(own.OwnsAllocator());
    // Copying an owner must create a second allocator; if both shared one, each would delete it.
    Util::HasAllocator copyOfOwn(own);
    EXPECT_TRUE(copyOfOwn.OwnsAllocator());
    EXPECT_NE(copyOfOwn.GetAllocator(), own.GetAllocator());  // distinct

    Util::Allocator* before = own.GetAllocator();
    own = own;  // onto itself keeps the allocator
    EXPECT_EQ(own.GetAllocator(), before);
    own = borrowed;
    EXPECT_EQ(own.GetAllocator(), &external);
    EXPECT_FALSE(own.OwnsAllocator());
    borrowed = copyOfOwn;
    EXPECT_TRUE(borrowed.OwnsAllocator());
    EXPECT_NE(borrowed.GetAllocator(), copyOfOwn.GetAllocator());
  }
  // The external allocator outlives its users untouched (ASan checks the
  // owned ones are deleted once).
  EXPECT_EQ(external.allocations, 0);
}

TEST(Polynomial, StorageComesFromTheAllocatorInUse) {
  CountingAllocator a;
  {
    Math::Polynomial p(4, &a);
    EXPECT_EQ(a.allocations, 2);  // coefficients and scratch
    // Degree 4 means 5 coefficients, and the scratch array is just as long.
    EXPECT_EQ(a.live, int(2 * 5 * sizeof(C)));
    Math::Polynomial q(p);
    EXPECT_EQ(q.GetAllocator(), &a);
    EXPECT_EQ(a.allocations, 4);
    Math::Polynomial r(1);
    r = p;  // the default allocator's arrays go back to it, then a's are taken
    EXPECT_EQ(r.GetAllocator(), &a);
    EXPECT_EQ(r.GetSize(), 5u);
  }
  // Checked after the block has ended, when all three polynomials have released their arrays.
  EXPECT_EQ(a.live, 0);
  EXPECT_EQ(a.allocations, a.frees);

  CountingAllocator small(3);
  // The limit is expected to count coefficients, not bytes: degree 3 needs 4 and is refused at a
  // limit of 3, while degree 2 needs exactly 3 and passes.
  EXPECT_THROW(Math::Polynomial(3, &small), std::length_error);
  EXPECT_NO_THROW(Math::Polynomial(2, &small));
  CountingAllocator negative(0x80000000u);  // read as signed: no limit
  EXPECT_NO_THROW(Math::Polynomial(8, &negative));
}

TEST(Polynomial, DegreeEvaluationAndArithmetic) {
  Math::Polynomial zero(3);
  EXPECT_EQ(zero.GetDegree(), 0u);
  zero[2] = C(0, 1e-300);  // only an exact zero counts as zero
  zero.UpdateDegree();
  EXPECT_EQ(zero.GetDegree(), 2u);

  Math::Polynomial p = Make({1, 2, 3, 0});
  EXPECT_EQ(p.GetDegree(), 2u);
  // 1 + 2 * 2 + 3 * 4 = 17; at i the sum is 1 + 2i - 3 = -2 + 2i.
  EXPECT_EQ(p.Evaluate(C(2, 0)), C(17, 0));
  EXPECT_EQ(p.Evaluate(C(0, 1)), C(-2, 2));
  const C cs[] = {C(1, 0), C(2, 0), C(3, 0)};
  EXPECT_EQ(Math::Polynomial::Evaluate(C(2, 0), array_ref<const C>(cs, 3)), C(17, 0));
  const double rs[] = {1, 0, -1};
  EXPECT_EQ(Math::Polynomial::Evaluate(C(0, 1), array_ref<const double>(rs, 3)), C(2, 0));
  EXPECT_EQ(Math::Polynomial::Evaluate(C(5, 5), array_ref<const double>()), C(0, 0));

  p.Differentiate();  // 2 + 6z
  EXPECT_EQ(p.GetDegree(), 1u);
  EXPECT_EQ(p[0], C(2, 0));
  EXPECT_EQ(p[1], C(6, 0));
  EXPECT_EQ(p[2], C(0, 0));

  const Math::Polynomial prod = Math::Polynomial::Multiply(Make({1, 1}), Make({1, -1}));
  EXPECT_EQ(prod.GetDegree(), 2u);
  EXPECT_EQ(prod[0], C(1, 0));
  EXPECT_EQ(prod[1], C(0, 0));
  EXPECT_EQ(prod[2], C(-1, 0));

  Math::Polynomial d = Make({2, -3, 1});  // (z - 1)(z - 2)
  // Dividing by z - 2 works down from the top: 1, then -3 + 2 * 1 = -1, with remainder 2 + 2 * -1
  // = 0. That leaves z - 1, and the freed top coefficient must read as zero.
  d.Deflate(C(2, 0));
  EXPECT_EQ(d.GetDegree(), 1u);
  EXPECT_EQ(d[0], C(-1, 0));
  EXPECT_EQ(d[1], C(1, 0));
  EXPECT_EQ(d[2], C(0, 0));
  Math::Polynomial c0 = Make({5});
  c0.Deflate(C(1, 0));
  EXPECT_EQ(c0[0], C(5, 0));
}

TEST(Polynomial, ClosedFormRoots) {
  C r1, r2;
  const Math::Polynomial q = Make({2, -3, 1});
  ASSERT_TRUE(q.QuadraticRoots(r1, r2));
  // The order is part of the check: the root with the plus sign comes first, (3 + 1) / 2 = 2, then
  // (3 - 1) / 2 = 1.
  EXPECT_EQ(r1, C(2, 0));
  EXPECT_EQ(r2, C(1, 0));
  EXPECT_FALSE(q.LinearRoot(r1));
  const Math::Polynomial l = Make({3, C(0, 1.5)});
  ASSERT_TRUE(l.LinearRoot(r1));
  // -3 / 1.5i = 2i.
  EXPECT_EQ(r1, C(0, 2));
  EXPECT_FALSE(l.QuadraticRoots(r1, r2));
  // z^2 + 1: complex roots from the principal square root.
  ASSERT_TRUE(Make({1, 0, 1}).QuadraticRoots(r1, r2));
  EXPECT_NEAR(std::abs(r1 - C(0, 1)), 0, 1e-15);
  EXPECT_NEAR(std::abs(r2 - C(0, -1)), 0, 1e-15);

  std::vector<C> roots(2);
  ASSERT_TRUE(q.FindRoots(roots.data(), 1e-14, 1e-12));
  EXPECT_EQ(roots[0], C(2, 0));
  EXPECT_EQ(roots[1], C(1, 0));
  EXPECT_TRUE(Math::Polynomial(4).FindRoots(nullptr, 1e-14, 1e-12));  // all zero: no roots
}

TEST(Polynomial, IterativeRootFinders) {
  struct Case {
    const char* name;
    std::vector<C> roots;
    C lead;
  };
  const Case cases[] = {
      {"real quartic", {1, 2, 3, 4}, 1},
      {"complex pairs", {C(0, 1), C(0, -1), C(-0.5, 0.5), C(-0.5, -0.5), 3}, 1},
      {"spread", {0.01, -5, C(2, 7), C(2, -7), 0.5, -0.25}, 1},
      {"non-monic", {1, -2, C(0.3, 0.4)}, C(2, -1)},
      {"cubic at zero", {0, C(1, 1), -2}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Coefficients of lead * prod (z - r).
    Math::Polynomial p = Make({c.lead});
    // Starting from the constant lead, each factor raises the degree by one, so the degree must
    // equal the number of roots.
    for (const C& r : c.roots) p = Math::Polynomial::Multiply(p, Make({-r, 1}));
    ASSERT_EQ(p.GetDegree(), c.roots.size());

    std::vector<C> found(c.roots.size());
    ASSERT_TRUE(p.FindRoots(found.data(), 1e-15, 1e-9));
    ExpectSameRoots(found, c.roots, 1e-8);

    std::vector<C> deflated(c.roots.size());
    // Roots are accepted within 1e-6 here, not 1e-8: each one found is divided out before the next
    // is sought, so its error carries over.
    ASSERT_TRUE(p.FindRootsByDeflation(deflated.data(), 200, 1e-15, 1e-8));
    ExpectSameRoots(deflated, c.roots, 1e-6);

    std::vector<C> simultaneous(c.roots.size());
    ASSERT_TRUE(p.FindRootsSimultaneous(simultaneous.data(), 1e-14));
    ExpectSameRoots(simultaneous, c.roots, 1e-8);
  }

  // Laguerre from 0.5 and Newton polishing of a rough guess.
  const Math::Polynomial cubic = Make({-6, 11, -6, 1});  // roots 1, 2, 3
  C z;
  ASSERT_TRUE(cubic.LaguerreRoot(z, 64, 1e-15, 1e-10));
  EXPECT_NEAR(std::abs(z - C(1, 0)), 0, 1e-10);
  C guess(2.9, 0.1);
  ASSERT_TRUE(cubic.PolishRoot(guess, 64, 1e-15, 1e-10));
  EXPECT_NEAR(std::abs(guess - C(3, 0)), 0, 1e-10);
  C limited(2.9, 0.1);
  EXPECT_FALSE(cubic.PolishRoot(limited, 1, 1e-15, 1e-12));  // one step is not enough
  // Laguerre's step uses the true second derivative: one step from 0.5
  // lands on the root of (z - 2)^3.
  const Math::Polynomial triple = Make({-8, 12, -6, 1});
  C t;
  // From 0.5, p'/p is 3 / (0.5 - 2) = -2 and the term under the square root vanishes, so the step
  // is 3 / -2 = -1.5 and lands on 0.5 + 1.5 = 2. A wrong second derivative would leave that term
  // nonzero and miss the root.
  EXPECT_TRUE(triple.LaguerreRoot(t, 1, 1e-15, 1e-12));
  EXPECT_NEAR(std::abs(t - C(2, 0)), 0, 1e-12);
  // A nonzero constant has no root, so both finders must report failure.
  EXPECT_FALSE(Make({4}).LaguerreRoot(z, 64, 1e-15, 1e-10));
  EXPECT_FALSE(Make({4}).PolishRoot(z, 64, 1e-15, 1e-10));
}
