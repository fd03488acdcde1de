/*
 * Checks the element-wise, complex, threshold and reduction routines of IPP on float, double and
 * some integer vectors. Simple operations are compared with small exact values that carry over
 * from one call to the next within a test, so the order of those calls matters. Routines with wide
 * vector paths are compared with a plain scalar loop over lengths chosen around multiples of
 * eight, in places down to the last bit. The remaining cases settle what happens on empty input,
 * null pointers, NaN and zero divisors.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "math/IPPVector.h"

namespace {
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
using V = std::vector<float>;
}  // namespace

TEST(IPPVector, ArithmeticWithConstantsAndVectors) {
  // The same array goes through the in-place calls one after another, so each expected value
  // builds on the previous one. The values are exact in binary, which allows plain equality.
  V a = {1, 2, 3};
  IPP::AddC(3, a.data(), 1.0f);
  EXPECT_EQ(a, (V{2, 3, 4}));
  IPP::SubC(3, a.data(), 2.0f);
  EXPECT_EQ(a, (V{0, 1, 2}));
  IPP::SubCRev(3, a.data(), 10.0f);
  // The reversed form computes constant minus element: 10 - 0, 10 - 1, 10 - 2.
  EXPECT_EQ(a, (V{10, 9, 8}));
  IPP::MulC(3, a.data(), 0.5f);
  EXPECT_EQ(a, (V{5, 4.5f, 4}));
  IPP::DivC(3, a.data(), 2.0f);
  EXPECT_EQ(a, (V{2.5f, 2.25f, 2}));
  V out(3);
  IPP::MulC(3, a.data(), 2.0f, out.data());
  EXPECT_EQ(out, (V{5, 4.5f, 4}));
  IPP::AddC(3, a.data(), -2.0f, out.data());
  EXPECT_EQ(out, (V{0.5f, 0.25f, 0}));
  IPP::Normalize(3, a.data(), 2.0f, 0.25f, out.data());
  // Normalize subtracts the first constant and divides by the second: (2.5 - 2) / 0.25 = 2.
  EXPECT_EQ(out, (V{2, 1, 0}));
  IPP::AddProductC(3, a.data(), out.data(), 2.0f);
  // The product is added to what the output already holds: 2 + 2.5 * 2 = 7.
  EXPECT_EQ(out, (V{7, 5.5f, 4}));

  std::vector<int32_t> i = {1, -1, INT32_MAX};
  IPP::AddC(3, i.data(), 1);
  EXPECT_EQ(i, (std::vector<int32_t>{2, 0, INT32_MIN}));  // wraps like the vector routine

  std::vector<double> d = {1, 2}, e = {3, 5};
  IPP::Sub(2, e.data(), d.data());
  // In the two-array form the last array is both left operand and result: 1 - 3 = -2 and 2 - 5 =
  // -3.
  EXPECT_EQ(d, (std::vector<double>{-2, -3}));
  IPP::SubCRev(2, d.data(), 1.0);
  EXPECT_EQ(d, (std::vector<double>{3, 4}));
  IPP::Mul(2, d.data(), d.data());  // same array twice squares
  EXPECT_EQ(d, (std::vector<double>{9, 16}));

  V x = {1, 2, 3}, y = {4, 5, 6}, z(3);
  IPP::Add(3, x.data(), y.data(), z.data());
  EXPECT_EQ(z, (V{5, 7, 9}));
  IPP::AddProduct(3, x.data(), y.data(), z.data());
  // z still holds the sums from Add, so the first element is 5 + 1 * 4 = 9.
  EXPECT_EQ(z, (V{9, 17, 27}));
  // The temporary vector lives until the end of the full statement, so its data pointer stays
  // valid throughout the call.
  IPP::MaxEvery(3, V{10, 0, 30}.data(), z.data());
  EXPECT_EQ(z, (V{10, 17, 30}));
  IPP::MinEvery(3, V{0, 20, 40}.data(), z.data());
  EXPECT_EQ(z, (V{0, 17, 30}));
}

TEST(IPPVector, DivisionRefusesZeroDivisorsWithoutWriting) {
  V num = {1, 2, 3, 4}, den = {1, 2, 0, 4}, dst = {7, 7, 7, 7};
  IPP::Div(4, num.data(), den.data(), dst.data());
  // One zero among the divisors cancels the whole call: even the elements with usable divisors
  // keep their 7. The divisors therefore have to be examined before the first write.
  EXPECT_EQ(dst, (V{7, 7, 7, 7}));
  // The two-array form takes the divisors first and divides the second array in place, and follows
  // the same rule.
  IPP::Div(4, den.data(), num.data());
  EXPECT_EQ(num, (V{1, 2, 3, 4}));
  std::vector<double> dn = {2, 4}, dd = {-0.0, 2};
  IPP::Div(2, dd.data(), dn.data());  // -0 is zero too
  EXPECT_EQ(dn, (std::vector<double>{2, 4}));
  // NaN is not zero: the division happens.
  V nanDen = {kNaN, 2};
  V n2 = {1, 4};
  // A NaN divisor does not trigger the refusal; it spoils its own element, while 4 / 2 is still
  // computed.
  IPP::Div(2, nanDen.data(), n2.data());
  EXPECT_TRUE(std::isnan(n2[0]));
  EXPECT_EQ(n2[1], 2.0f);
  V ok(2);
  IPP::Div(2, V{1, 9}.data(), V{2, 3}.data(), ok.data());
  EXPECT_EQ(ok, (V{0.5f, 3}));
  // Division by a constant 0 follows the floating-point rules.
  V c = {1, -1, 0};
  // Unlike Div, the constant form has no zero check: 1, -1 and 0 divided by 0 give infinity,
  // negative infinity and NaN.
  IPP::DivC(3, c.data(), 0.0f);
  EXPECT_EQ(c[0], kInf);
  EXPECT_EQ(c[1], -kInf);
  EXPECT_TRUE(std::isnan(c[2]));
}

TEST(IPPVector, ComplexProducts) {
  using C = IPP::Complex_Float;
  std::vector<C> a = {{1, 2}, {0, 1}}, b = {{3, -1}, {0, 1}}, d(2);
  IPP::Mul(2, a.data(), b.data(), d.data());
  EXPECT_EQ(d[0].re, 5.0f);  // (1 + 2i)(3 - i) = 5 + 5i
  EXPECT_EQ(d[0].im, 5.0f);
  EXPECT_EQ(d[1].re, -1.0f);
  EXPECT_EQ(d[1].im, 0.0f);
  // Without a separate output the product replaces the second operand, while a stays intact for
  // the next step.
  IPP::Mul(2, a.data(), b.data());
  EXPECT_EQ(b[0].re, 5.0f);
  EXPECT_EQ(b[0].im, 5.0f);
  std::vector<C> acc = {{1, 1}, {0, 0}};
  IPP::AddProduct(2, a.data(), a.data(), acc.data());  // (1 + 2i)^2 = -3 + 4i
  // The accumulator started at 1 + i, so adding -3 + 4i gives -2 + 5i.
  EXPECT_EQ(acc[0].re, -2.0f);
  EXPECT_EQ(acc[0].im, 5.0f);
  EXPECT_EQ(acc[1].re, -1.0f);
  std::vector<IPP::Complex_Double> p = {{2, 0}}, q = {{0, 3}};
  IPP::Mul(1, p.data(), q.data());
  EXPECT_EQ(q[0].re, 0.0);
  EXPECT_EQ(q[0].im, 6.0);
}

// The float spectra's product and product-sum over lengths that fill the
// vectors, leave tails and start off their alignment, in place too: each
// bin has the plain expression's bits.
TEST(IPPVector, ComplexFloatProductsKeepThePlainBits) {
  using C = IPP::Complex_Float;
  std::mt19937 rng(21);
  std::uniform_real_distribution<float> d(-3.0f, 3.0f);
  // Comparing bytes is stricter than ==, which would accept 0 for -0. It also means that a routine
  // rounding its products differently fails here, even when it is closer to the true value.
  const auto same = [](float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  for (uint32_t n : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 257u, 513u, 1025u})
    for (unsigned offset : {0u, 1u}) {
      // The spare element leaves room for n values starting at offset 1, which moves each pointer
      // by one complex value.
      std::vector<C> a(n + 1), b(n + 1), acc(n + 1), product(n + 1);
      for (size_t i = 0; i <= n; ++i) {
        a[i] = {d(rng), d(rng)};
        b[i] = {d(rng), d(rng)};
        acc[i] = {d(rng), d(rng)};
      }
      std::vector<C> sum = acc, inPlace = a;
      IPP::Mul(n, a.data() + offset, b.data() + offset, product.data() + offset);
      IPP::AddProduct(n, a.data() + offset, b.data() + offset, sum.data() + offset);
      // The operands are swapped here, b times a. Addition and multiplication commute in floating
      // point, so the bits must still match the expression for a times b.
      IPP::Mul(n, b.data() + offset, inPlace.data() + offset);
      for (size_t k = 0; k < n; ++k) {
        const size_t i = k + offset;
        const float ar = a[i].re, ai = a[i].im, br = b[i].re, bi = b[i].im;
        const float re = ar * br - ai * bi, im = ar * bi + ai * br;
        ASSERT_TRUE(same(product[i].re, re) && same(product[i].im, im)) << n << " " << offset << " " << k;
        ASSERT_TRUE(same(inPlace[i].re, re) && same(inPlace[i].im, im)) << n << " " << offset << " " << k;
        // The product is finished, brackets first, before it joins the accumulator. Adding ar * br
        // and then subtracting ai * bi would round at other points and could change the last bit.
        const float sr = acc[i].re + (ar * br - ai * bi), si = acc[i].im + (ai * br + ar * bi);
        ASSERT_TRUE(same(sum[i].re, sr) && same(sum[i].im, si)) << n << " " << offset << " " << k;
      }
    }
}

// The alternating product sum over split spectra has, bin by bin, the bits
// of Mul for the first product, Mul then AddProduct for the others in
// order, and the sum or difference of the two by the bin's parity; tails
// of every length past the vectors, large and tiny values, one product alone.
TEST(IPPVector, AlternatingProductSumKeepsTheBitsOfTheInterleavedProducts) {
  using C = IPP::Complex_Float;
  std::mt19937 rng(23);
  std::uniform_real_distribution<float> d(-3.0f, 3.0f);
  const auto same = [](float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  for (uint32_t bins : {1u, 2u, 7u, 8u, 9u, 15u, 16u, 17u, 129u, 257u, 1025u})
    for (uint32_t count : {1u, 2u, 3u, 19u}) {
      // Rounds the bins up to a multiple of eight: 7 and 8 give 8, 9 gives 16, 129 gives 136.
      const uint32_t stride = (bins + 7) / 8 * 8;
      std::vector<std::vector<C>> a(count, std::vector<C>(bins)), b = a;
      for (uint32_t j = 0; j < count; ++j)
        for (uint32_t k = 0; k < bins; ++k) {
          // Some bins far from 1, where a fused or reordered sum rounds apart.
          const float scale = k % 5 == 3 ? 1e15f : (k % 7 == 2 ? 1e-20f : 1.0f);
          // Scaling the real part of a and the imaginary part of b puts terms of very different
          // size into one sum: in the imaginary part, a[re] * b[im] carries the scale twice and
          // a[im] * b[re] not at all. At 1e15 the product stays near 1e30, within float range.
          a[j][k] = {d(rng) * scale, d(rng)};
          b[j][k] = {d(rng), d(rng) * scale};
        }
      // Each split spectrum holds all real parts in the first stride elements and all imaginary
      // parts in the second. The 7 filling proves that the padding past the bins is really written
      // with zeros and not just left alone.
      std::vector<std::vector<float>> as(count, std::vector<float>(2 * stride, 7.0f)), bs = as;
      std::vector<const float*> ap(count), bp(count);
      for (uint32_t j = 0; j < count; ++j) {
        IPP::SplitSpectrum(bins, stride, a[j].data(), as[j].data());
        IPP::SplitSpectrum(bins, stride, b[j].data(), bs[j].data());
        for (uint32_t k = bins; k < stride; ++k) ASSERT_TRUE(as[j][k] == 0.0f && as[j][stride + k] == 0.0f);
        // These pointers reach into the storage of as and bs, so neither may be resized before the
        // sum has been computed.
        ap[j] = as[j].data();
        bp[j] = bs[j].data();
      }
      // The former form: interleaved products, then the sums by parity.
      std::vector<C> expected(bins), older(bins);
      IPP::Mul(bins, a[0].data(), b[0].data(), expected.data());
      // The first product stays apart from the sum of all later ones, and the two are joined last.
      // With three products, bin 0 is P0 + (P1 + P2) and bin 1 is P0 - (P1 + P2); another grouping
      // would round differently. With one product nothing is added.
      if (count > 1) {
        IPP::Mul(bins, a[1].data(), b[1].data(), older.data());
        for (uint32_t j = 2; j < count; ++j) IPP::AddProduct(bins, a[j].data(), b[j].data(), older.data());
        for (uint32_t k = 0; k < bins; ++k) {
          expected[k].re = k % 2 ? expected[k].re - older[k].re : expected[k].re + older[k].re;
          expected[k].im = k % 2 ? expected[k].im - older[k].im : expected[k].im + older[k].im;
        }
      }
      // The extra element is a guard: it must still hold 5 afterwards, although the padded stride
      // would tempt a vector loop to store past the last bin.
      std::vector<C> out(bins + 1, C{5.0f, 5.0f});
      IPP::AlternatingProductSum(bins, stride, ap.data(), bp.data(), count, out.data());
      for (uint32_t k = 0; k < bins; ++k)
        ASSERT_TRUE(same(out[k].re, expected[k].re) && same(out[k].im, expected[k].im))
            << bins << " bins, " << count << " products, bin " << k;
      EXPECT_EQ(out[bins].re, 5.0f) << "written past the bins";
    }
}

TEST(IPPVector, ElementFunctionsAndThresholds) {
  V a = {-4, 9, 0.25f};
  IPP::Abs(3, a.data());
  EXPECT_EQ(a, (V{4, 9, 0.25f}));
  IPP::Sqrt(3, a.data());
  EXPECT_EQ(a, (V{2, 3, 0.5f}));
  V e(2);
  IPP::Exp(2, V{0, 1}.data(), e.data());
  EXPECT_FLOAT_EQ(e[1], std::exp(1.0f));
  // Undoes the exponential in place, so e must return to about {0, 1}.
  IPP::Ln(2, e.data());
  EXPECT_NEAR(e[1], 1.0f, 1e-7);
  std::vector<double> l = {1, std::exp(2.0)}, lo(2);
  IPP::Ln(2, l.data(), lo.data());
  EXPECT_DOUBLE_EQ(lo[1], 2.0);
  IPP::Cos(2, V{0, float(M_PI)}.data(), e.data());
  EXPECT_FLOAT_EQ(e[1], -1.0f);

  V c = {-2, 0.5f, 3};
  IPP::Clip(3, c.data(), value_range<float>(-1, 1));
  EXPECT_EQ(c, (V{-1, 0.5f, 1}));

  V t = {-1, 0.5f, kNaN, 2};
  // Comparisons with NaN are false, so neither threshold replaces it. Rewriting the test as "not
  // greater or equal" would turn NaN into the limit.
  IPP::Threshold_LT(4, t.data(), 0.0f);
  EXPECT_EQ(t[0], 0.0f);
  EXPECT_TRUE(std::isnan(t[2]));
  IPP::Threshold_GT(4, t.data(), 1.0f);
  EXPECT_EQ(t[3], 1.0f);
  EXPECT_TRUE(std::isnan(t[2]));
  std::vector<double> td = {-5, 5};
  IPP::Threshold_LT(2, td.data(), 0.0);
  IPP::Threshold_GT(2, td.data(), 1.0);
  EXPECT_EQ(td, (std::vector<double>{0, 1}));
}

TEST(IPPVector, LimitedInverse) {
  V r = {0, 0.25f, -0.25f, 4, -4, kNaN};
  // Returns 1/x, but magnitudes under 0.5 are treated as 0.5 with the sign kept: 0.25 gives 2,
  // -0.25 gives -2, and 0 counts as positive. This bounds the result to 2 either way, while NaN
  // passes through.
  IPP::Threshold_LTInv(6, r.data(), 0.5f);
  EXPECT_EQ(r[0], 2.0f);
  EXPECT_EQ(r[1], 2.0f);
  EXPECT_EQ(r[2], -2.0f);
  EXPECT_EQ(r[3], 0.25f);
  EXPECT_EQ(r[4], -0.25f);
  EXPECT_TRUE(std::isnan(r[5]));

  using C = IPP::Complex_Double;
  std::vector<C> z = {{0.1, 0.1}, {0, 2}, {3, 4}};
  IPP::Threshold_LTInv(3, z.data(), 0.5);
  // The magnitude of 0.1 + 0.1i is about 0.14, under the limit, so the result is the real number 1
  // / 0.5 and the phase is dropped. Larger values get the true inverse, the conjugate over the
  // squared magnitude: (3 - 4i) / 25.
  EXPECT_EQ(z[0].re, 2.0);
  EXPECT_EQ(z[0].im, 0.0);
  EXPECT_DOUBLE_EQ(z[1].im, -0.5);  // 1/(2i) = -i/2
  EXPECT_DOUBLE_EQ(z[2].re, 3.0 / 25);
  EXPECT_DOUBLE_EQ(z[2].im, -4.0 / 25);
  std::vector<C> untouched = {{0.1, 0}};
  // A limit of zero or less makes the call do nothing, and so does a null array; the value must
  // not be inverted to 10.
  IPP::Threshold_LTInv(1, untouched.data(), 0.0);
  IPP::Threshold_LTInv(1, untouched.data(), -1.0);
  IPP::Threshold_LTInv(1, static_cast<C*>(nullptr), 1.0);
  EXPECT_EQ(untouched[0].re, 0.1);
}

TEST(IPPVector, Flip) {
  V odd = {1, 2, 3, 4, 5};
  IPP::Flip(5, odd.data());
  EXPECT_EQ(odd, (V{5, 4, 3, 2, 1}));
  std::vector<double> even = {1, 2, 3, 4}, out(4);
  IPP::Flip(4, even.data(), out.data());
  EXPECT_EQ(out, (std::vector<double>{4, 3, 2, 1}));
  // Source and destination may be the same array. Copying from the far end would then overwrite
  // values not yet read, so the elements have to be exchanged in pairs.
  IPP::Flip(4, even.data(), even.data());
  EXPECT_EQ(even, out);
  IPP::Flip(0, odd.data());
  EXPECT_EQ(odd[0], 5.0f);
}

TEST(IPPVector, ComplexConversions) {
  // Interleaved pairs: 3 + 4i and 0 - 2i. The counts passed below are numbers of complex values,
  // half the number of floats.
  const V z = {3, 4, 0, -2};
  V m(2), ps(2), ph(2), re(2), im(2);
  IPP::Magnitude(2, z.data(), m.data());
  EXPECT_EQ(m, (V{5, 2}));
  IPP::PowerSpectrum(2, z.data(), ps.data());
  EXPECT_EQ(ps, (V{25, 4}));
  IPP::CartToPolar(2, z.data(), m.data(), ph.data());
  EXPECT_FLOAT_EQ(ph[1], -float(M_PI) / 2);
  V back(4);
  IPP::PolarToCart(2, m.data(), ph.data(), back.data());
  // The way back goes through sine and cosine of a rounded phase, so the zero real part returns
  // only approximately.
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(back[size_t(i)], z[size_t(i)], 1e-6);
  IPP::Real(2, z.data(), re.data());
  IPP::Imag(2, z.data(), im.data());
  EXPECT_EQ(re, (V{3, 0}));
  EXPECT_EQ(im, (V{4, -2}));
  V r2(2), i2(2);
  IPP::CplxToReal(2, z.data(), r2.data(), i2.data());
  EXPECT_EQ(r2, re);
  EXPECT_EQ(i2, im);
  V c(4, 9.0f);
  // A null part stands for zeros, so the 9 filling must be overwritten in the imaginary slots.
  // With both parts null the output is left alone.
  IPP::RealToCplx(2, re.data(), nullptr, c.data());
  EXPECT_EQ(c, (V{3, 0, 0, 0}));
  IPP::RealToCplx(2, nullptr, im.data(), c.data());
  EXPECT_EQ(c, (V{0, 4, 0, -2}));
  V untouched(4, 9.0f);
  IPP::RealToCplx(2, nullptr, nullptr, untouched.data());
  EXPECT_EQ(untouched, V(4, 9.0f));
  std::vector<double> dr = {3, 5}, di = {4, 12}, dm(2);
  // This overload takes the real and imaginary parts as separate arrays: (3, 4) gives 5 and (5,
  // 12) gives 13.
  IPP::Magnitude(2, dr.data(), di.data(), dm.data());
  EXPECT_EQ(dm, (std::vector<double>{5, 13}));
}

TEST(IPPVector, Reductions) {
  const V v = {3, -1, 7, 7, -1, 2};
  EXPECT_EQ(IPP::Sum(6, v.data()), 17.0f);
  EXPECT_EQ(IPP::Max(6, v.data()), 7.0f);
  EXPECT_EQ(IPP::Min(6, v.data()), -1.0f);
  float mx = 0, mn = 0;
  // Both extremes occur twice, and the first position wins: 7 is at 2 and 3, -1 at 1 and 4. A
  // search by blocks has to keep this order.
  EXPECT_EQ(IPP::MaxIndex(6, v.data(), &mx), 2u);
  EXPECT_EQ(mx, 7.0f);
  EXPECT_EQ(IPP::MinIndex(6, v.data(), &mn), 1u);
  EXPECT_EQ(mn, -1.0f);
  EXPECT_EQ(IPP::MaxIndex(6, v.data(), nullptr), 2u);
  float lo = 0, hi = 0;
  IPP::MinMax(6, v.data(), &lo, &hi);
  EXPECT_EQ(lo, -1.0f);
  EXPECT_EQ(hi, 7.0f);
  EXPECT_FLOAT_EQ(IPP::Mean(6, v.data()), 17.0f / 6);
  const V sd = {2, 4, 4, 4, 5, 5, 7, 9};
  // The divisor is the full count: the mean is 5 and the squared deviations add up to 32, so 32 /
  // 8 = 4 and the root is 2. Dividing by n - 1 would give about 2.14.
  EXPECT_FLOAT_EQ(IPP::StdDev(8, sd.data()), 2.0f);
  EXPECT_FLOAT_EQ(IPP::Norm_L2(2, V{3, 4}.data()), 5.0f);
  EXPECT_EQ(IPP::DotProd(3, V{1, 2, 3}.data(), V{4, 5, 6}.data()), 32.0f);

  // Longer vectors exercise the blocked sums.
  V ramp(37);
  std::vector<double> dramp(37);
  for (int i = 0; i < 37; ++i) ramp[size_t(i)] = float(i), dramp[size_t(i)] = i;
  // The numbers 0 to 36 add up to 36 * 37 / 2 = 666, and their squares to 36 * 37 * 73 / 6 =
  // 16206. Both are exact, so the order in which blocks are added cannot change them.
  EXPECT_EQ(IPP::Sum(37, ramp.data()), 666.0f);
  EXPECT_EQ(IPP::DotProd(37, dramp.data(), dramp.data()), 16206.0);
  EXPECT_EQ(IPP::Max(37, dramp.data()), 36.0);
  EXPECT_EQ(IPP::Min(37, dramp.data()), 0.0);

  // Empty vectors.
  float keep = 42;
  // With no elements, sums and extremes return 0, and output pointers are left unwritten, which
  // keep shows by staying 42. Mean and deviation return NaN, so a caller has to check for an empty
  // vector before using them.
  EXPECT_EQ(IPP::Sum(0, v.data()), 0.0f);
  EXPECT_EQ(IPP::Max(0, v.data()), 0.0f);
  EXPECT_EQ(IPP::Min(0, dramp.data()), 0.0);
  EXPECT_EQ(IPP::DotProd(0, v.data(), v.data()), 0.0f);
  EXPECT_EQ(IPP::Norm_L2(0, v.data()), 0.0f);
  EXPECT_EQ(IPP::MaxIndex(0, v.data(), &keep), 0u);
  IPP::MinMax(0, v.data(), &keep, &keep);
  EXPECT_EQ(keep, 42.0f);
  EXPECT_TRUE(std::isnan(IPP::Mean(0, v.data())));
  EXPECT_TRUE(std::isnan(IPP::StdDev(0, v.data())));
}

// Norm_L2 against the plain running sum in double precision, on every
// length around its runs of eight and on signals of wide range: the sums
// are reordered, so the result may differ by the float rounding of a sum
// that differs in its last double bits (one float step at most).
TEST(IPPVector, NormMatchesThePlainSumToOneStep) {
  uint32_t seed = 9;
  for (uint32_t n : {1u, 2u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 64u, 129u, 511u, 512u, 4096u}) {
    for (int kind = 0; kind < 3; ++kind) {
      V v(n);
      for (uint32_t i = 0; i < n; ++i) {
        // A fixed recurrence on wrapping unsigned arithmetic gives the same signal on each run.
        // Dropping the low eight bits leaves 24 signed ones, which float holds exactly, and
        // dividing by 2^23 puts the value in [-1, 1).
        seed = seed * 1664525u + 1013904223u;
        const float r = float(int32_t(seed) >> 8) / float(1 << 23);
        // Kind 0 is an even signal, kind 1 spreads it from 1e-6 to 1e6, and kind 2 sets a loud 3e5
        // at every fifth element among values whose squares nearly vanish.
        v[i] = kind == 0 ? r : (kind == 1 ? r * std::pow(10.0f, float(i % 13) - 6.0f) : (i % 5 ? 1e-20f : 3e5f));
      }
      double plain = 0.0;
      // The square is rounded to float before it is widened. Squaring in double would give a
      // different reference sum.
      for (float x : v) plain += double(x * x);
      const float expect = float(std::sqrt(plain));
      const float got = IPP::Norm_L2(n, v.data());
      EXPECT_TRUE(got == expect || got == std::nextafter(expect, 0.0f) || got == std::nextafter(expect, 1e30f))
          << n << " " << kind << ": " << got << " vs " << expect;
    }
  }
}

// Two rows' norms in one pass give each row's Norm_L2 to the bit: every
// length around the runs of eight, rows of wide range, one row silent.
TEST(IPPVector, NormPairGivesEachRowsNorm) {
  uint32_t seed = 17;
  for (uint32_t n : {0u, 1u, 7u, 8u, 9u, 16u, 17u, 129u, 512u, 1023u}) {
    V a(n), b(n), silent(n, 0.0f);
    for (uint32_t i = 0; i < n; ++i) {
      seed = seed * 1664525u + 1013904223u;
      const float r = float(int32_t(seed) >> 8) / float(1 << 23);
      a[i] = r * std::pow(10.0f, float(i % 13) - 6.0f);
      b[i] = i % 5 ? 1e-20f : 3e5f * r;
    }
    // Swapping a and b sends each row through both positions, so a mix-up of the two running sums
    // shows. The silent row must give exactly 0 and must not disturb its partner.
    const struct {
      const V &x, &y;
    } pairs[] = {{a, b}, {b, a}, {a, silent}};
    for (const auto& p : pairs) {
      // Starting at -1, which no norm can be, shows that both outputs are written even for length
      // 0.
      float gotX = -1.0f, gotY = -1.0f;
      IPP::Norm_L2Pair(n, p.x.data(), p.y.data(), &gotX, &gotY);
      const float wantX = IPP::Norm_L2(n, p.x.data()), wantY = IPP::Norm_L2(n, p.y.data());
      EXPECT_EQ(0, std::memcmp(&gotX, &wantX, sizeof(float))) << n << ": " << gotX << " vs " << wantX;
      EXPECT_EQ(0, std::memcmp(&gotY, &wantY, sizeof(float))) << n << ": " << gotY << " vs " << wantY;
    }
  }
}

// Norm_L2 sums in double precision: many small squares are not lost.
TEST(IPPVector, NormAccumulatesInDoublePrecision) {
  V v(1 << 20, 1.0f);
  v[0] = 4096.0f;  // 2^24 as a square: adding 1.0f in float would be lost
  // Above 2^24 neighbouring floats are 2 apart, so a float sum would stay at 2^24 and the norm at
  // 4096, against the expected value of about 4222.06.
  const double expect = std::sqrt(16777216.0 + double((1 << 20) - 1));
  EXPECT_FLOAT_EQ(IPP::Norm_L2(uint32_t(v.size()), v.data()), float(expect));
}
