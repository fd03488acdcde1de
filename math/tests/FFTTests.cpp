/*
 * Checks the values the FFT layer produces, along with its refusals, its MDCT and its pool of
 * shared states. The per-order helpers send random data forward, compare bins with a directly
 * summed DFT that shares no code with the layer, and then require the inverse to bring the input
 * back. Other tests use small signals whose spectra are known by hand, or compare array placements
 * with a reference result. The pool tests cover creation on demand, preparation in advance and
 * several threads asking for the same order at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "math/FFTPool.h"
#include "math/IPPFFT.h"
#include "math/tests/FFTOps.h"

namespace {

using FFTTest::Ops;
using FFTTest::RandomValues;
using FFTTest::StateHolder;
using cd = std::complex<double>;

constexpr uint32_t kMaxOrder = 16;
// Up to this length every bin is checked against the direct DFT; above it a
// fixed set of bins is.
constexpr uint32_t kFullCheckLength = 2048;

// Direct DFT of one bin with exact twiddle indices: sign -1 forward, +1 inverse.
cd DirectBin(const std::vector<cd>& x, uint32_t k, int sign, const std::vector<cd>& twiddle) {
  // 64-bit, so that k * i below is also computed in 64 bits and cannot wrap.
  const uint64_t n = x.size();
  long double re = 0, im = 0;
  for (uint64_t i = 0; i < n; ++i) {
    // The table covers one full turn, so the index is taken modulo n: for n = 8, k = 3 and i = 5
    // the product 15 selects entry 7.
    const cd w = twiddle[(uint64_t(k) * i) % n];
    // The table holds forward factors; the inverse uses their conjugates, so one table serves both
    // signs.
    const long double wr = w.real(), wi = sign < 0 ? w.imag() : -w.imag();
    re += (long double)x[i].real() * wr - (long double)x[i].imag() * wi;
    im += (long double)x[i].real() * wi + (long double)x[i].imag() * wr;
  }
  // No 1 / n is applied for either sign; a caller comparing with the scaled inverse divides by n
  // itself.
  return cd(double(re), double(im));
}

// Each factor is computed from its own angle instead of by repeated multiplication, so rounding
// errors do not build up along the table. For n = 4, entry 1 is -i.
std::vector<cd> Twiddles(uint32_t n) {
  std::vector<cd> w(n);
  for (uint32_t i = 0; i < n; ++i) w[i] = std::polar(1.0, -2.0 * M_PI * double(i) / double(n));
  return w;
}

// The bins checked for a length: all of them for short transforms, else the
// edges, the middle and a spread of others.
std::vector<uint32_t> BinsToCheck(uint32_t n, uint32_t count) {
  // count is the number of stored bins, n / 2 + 1 for real transforms and n for complex ones. The
  // result may hold the same bin more than once, which only repeats a check.
  std::vector<uint32_t> bins;
  if (n <= kFullCheckLength) {
    for (uint32_t k = 0; k < count; ++k) bins.push_back(k);
    return bins;
  }
  // Bins past the end are clamped to the last one. For a real transform of 4096 points count is
  // 2049, so this gives 0, 1, 2, 3, 1024, 2047, 2048 and 2048 again.
  for (uint32_t k : {0u, 1u, 2u, 3u, n / 4, n / 2 - 1, n / 2, count - 1}) bins.push_back(k < count ? k : count - 1);
  // Seeded with the length, so every run checks the same bins.
  std::mt19937 rng(n);
  for (int i = 0; i < 24; ++i) bins.push_back(rng() % count);
  return bins;
}

// Tolerance for one bin of a transform of n points of values in [-1, 1].
template <typename T>
double BinTolerance(uint32_t n, uint32_t order) {
  // For order 10 the bound comes to about 1.7e-4 for float and 3.4e-13 for double. It grows with
  // the square root of the length, as bins of random data do, and with the order.
  const double eps = std::is_same<T, float>::value ? 6e-8 : 1.2e-16;
  return 8.0 * eps * std::sqrt(double(n)) * double(order + 1);
}

// An ASSERT here ends only this helper; the calling test looks for the failure afterwards.
template <typename T>
void CheckRealOrder(uint32_t order) {
  SCOPED_TRACE(testing::Message() << "real, order " << order << ", " << sizeof(T) * 8 << "-bit");
  const uint32_t n = 1u << order;
  StateHolder<typename Ops<T>::Real, T> st(order);
  ASSERT_NE(st.s, nullptr);
  const std::vector<T> x = RandomValues<T>(n, order * 7 + 1);
  // Filled with 99, which no correct result contains by default, so an element the transform fails
  // to write stands out.
  std::vector<T> spectrum(n + 2, T(99));
  Ops<T>::Fwd(x.data(), spectrum.data(), st.s);

  // The imaginary parts of bin 0 and bin n / 2 must be exactly zero, not merely small. For n = 2
  // these are elements 1 and 3.
  EXPECT_EQ(spectrum[1], T(0));
  EXPECT_EQ(spectrum[n + 1], T(0));
  std::vector<cd> xc(x.begin(), x.end());
  const auto tw = Twiddles(n);
  const double tol = BinTolerance<T>(n, order);
  for (uint32_t k : BinsToCheck(n, n / 2 + 1)) {
    const cd ref = DirectBin(xc, k, -1, tw);
    ASSERT_NEAR(spectrum[2 * k], ref.real(), tol) << "bin " << k;
    ASSERT_NEAR(spectrum[2 * k + 1], ref.imag(), tol) << "bin " << k;
  }

  std::vector<T> back(n, T(99));
  // The result is compared with x unscaled, so the 1 / n has to come from the inverse.
  Ops<T>::Inv(spectrum.data(), back.data(), st.s);
  for (uint32_t i = 0; i < n; ++i) ASSERT_NEAR(back[i], x[i], tol) << "sample " << i;
}

template <typename T>
void CheckInterleavedOrder(uint32_t order) {
  SCOPED_TRACE(testing::Message() << "complex interleaved, order " << order << ", " << sizeof(T) * 8 << "-bit");
  const uint32_t n = 1u << order;
  StateHolder<typename Ops<T>::CI, T> st(order);
  ASSERT_NE(st.s, nullptr);
  // Two values per point, real part first; xc below gathers the same pairs for the direct DFT.
  const std::vector<T> x = RandomValues<T>(2 * n, order * 11 + 3);
  std::vector<T> spectrum(2 * n);
  Ops<T>::Fwd(x.data(), spectrum.data(), st.s);
  std::vector<cd> xc(n);
  for (uint32_t i = 0; i < n; ++i) xc[i] = cd(x[2 * i], x[2 * i + 1]);
  const auto tw = Twiddles(n);
  // Complex points carry two random values each, which raises the typical size of a bin by about
  // the square root of 2; the factor 1.5 covers that.
  const double tol = BinTolerance<T>(n, order) * 1.5;
  for (uint32_t k : BinsToCheck(n, n)) {
    const cd ref = DirectBin(xc, k, -1, tw);
    ASSERT_NEAR(spectrum[2 * k], ref.real(), tol) << "bin " << k;
    ASSERT_NEAR(spectrum[2 * k + 1], ref.imag(), tol) << "bin " << k;
  }
  std::vector<T> back(2 * n);
  Ops<T>::Inv(spectrum.data(), back.data(), st.s);
  for (uint32_t i = 0; i < 2 * n; ++i) ASSERT_NEAR(back[i], x[i], tol) << "value " << i;
}

template <typename T>
void CheckSplitOrder(uint32_t order) {
  SCOPED_TRACE(testing::Message() << "complex split, order " << order << ", " << sizeof(T) * 8 << "-bit");
  const uint32_t n = 1u << order;
  StateHolder<typename Ops<T>::CS, T> st(order);
  ASSERT_NE(st.s, nullptr);
  // The two seeds differ for every order, so the parts hold different data. With equal parts, a
  // transform that swapped its real and imaginary inputs would pass unnoticed.
  const std::vector<T> re = RandomValues<T>(n, order * 13 + 5), im = RandomValues<T>(n, order * 17 + 9);
  std::vector<T> sr(n), si(n);
  Ops<T>::Fwd(re.data(), im.data(), sr.data(), si.data(), st.s);
  std::vector<cd> xc(n);
  for (uint32_t i = 0; i < n; ++i) xc[i] = cd(re[i], im[i]);
  const auto tw = Twiddles(n);
  const double tol = BinTolerance<T>(n, order) * 1.5;
  for (uint32_t k : BinsToCheck(n, n)) {
    const cd ref = DirectBin(xc, k, -1, tw);
    ASSERT_NEAR(sr[k], ref.real(), tol) << "bin " << k;
    ASSERT_NEAR(si[k], ref.imag(), tol) << "bin " << k;
  }
  std::vector<T> br(n), bi(n);
  Ops<T>::Inv(sr.data(), si.data(), br.data(), bi.data(), st.s);
  for (uint32_t i = 0; i < n; ++i) {
    ASSERT_NEAR(br[i], re[i], tol) << "value " << i;
    ASSERT_NEAR(bi[i], im[i], tol) << "value " << i;
  }
}

}  // namespace

// Every power of two from 2 to 65536, forward against the direct DFT and
// back through the inverse, for all six state kinds.
TEST(FFTLayer, ForwardMatchesDirectDftAndInverseRestoresInput) {
  for (uint32_t order = 1; order <= kMaxOrder; ++order) {
    CheckRealOrder<float>(order);
    CheckRealOrder<double>(order);
    CheckInterleavedOrder<float>(order);
    CheckInterleavedOrder<double>(order);
    CheckSplitOrder<float>(order);
    CheckSplitOrder<double>(order);
    // The six checks of one order all run even if one of them fails; larger orders are then
    // skipped.
    if (HasFatalFailure()) return;
  }
}

// The inverse is checked against the direct inverse DFT too, on a spectrum
// that is not the transform of a real signal the test chose.
TEST(FFTLayer, InverseMatchesDirectInverseDft) {
  for (uint32_t order : {1u, 2u, 3u, 5u, 10u}) {
    SCOPED_TRACE(order);
    const uint32_t n = 1u << order;
    IPP::FFTState_Complex_Double_Interleaved* s = nullptr;
    IPP::FFTInitAlloc_C_64fc(&s, order);
    ASSERT_NE(s, nullptr);
    // Random bins without conjugate symmetry, so the expected output is fully complex and both
    // parts are tested.
    const std::vector<double> X = RandomValues<double>(2 * n, 77 + order);
    std::vector<double> x(2 * n);
    IPP::FFTInv_CToC_64fc(reinterpret_cast<const IPP::Complex_Double*>(X.data()),
                          reinterpret_cast<IPP::Complex_Double*>(x.data()), s);
    std::vector<cd> Xc(n);
    for (uint32_t i = 0; i < n; ++i) Xc[i] = cd(X[2 * i], X[2 * i + 1]);
    const auto tw = Twiddles(n);
    for (uint32_t k = 0; k < n; ++k) {
      // The direct sum is unscaled while the layer's inverse divides by n. For n = 2 the first
      // output is (X0 + X1) / 2.
      const cd ref = DirectBin(Xc, k, +1, tw) / double(n);
      EXPECT_NEAR(x[2 * k], ref.real(), 1e-14);
      EXPECT_NEAR(x[2 * k + 1], ref.imag(), 1e-14);
    }
    IPP::FFTFree_C_64fc(s);
  }
}

TEST(FFTLayer, KnownRealSpectra) {
  IPP::FFTState_Float* s1 = nullptr;
  IPP::FFTInitAlloc_R_32f(&s1, 1);
  ASSERT_NE(s1, nullptr);
  const float x[2] = {1, 2};
  float X[4] = {9, 9, 9, 9};
  IPP::FFTFwd_RToCCS_32f(x, X, s1);
  // Bin 0 is 1 + 2 = 3 and bin 1 is 1 - 2 = -1, each followed by a zero imaginary part. Such small
  // integers are exact in float, so plain equality is used.
  EXPECT_EQ(std::vector<float>(X, X + 4), (std::vector<float>{3, 0, -1, 0}));
  float y[2] = {0, 0};
  IPP::FFTInv_CCSToR_32f(X, y, s1);
  // (3 - 1) / 2 = 1, and (3 + 1) / 2 = 2 for the other sample.
  EXPECT_FLOAT_EQ(y[0], 1);
  EXPECT_FLOAT_EQ(y[1], 2);
  IPP::FFTFree_R_32f(s1);

  // Unit impulse of length 8: every bin 1 + 0i, ten values written.
  IPP::FFTState_Float* s3 = nullptr;
  IPP::FFTInitAlloc_R_32f(&s3, 3);
  float imp[8] = {1, 0, 0, 0, 0, 0, 0, 0};
  // One value more than the ten of the spectrum; the 42 in the last place must survive, which
  // shows that nothing is written past the end.
  float spectrum[11];
  std::fill(spectrum, spectrum + 11, 42.0f);
  IPP::FFTFwd_RToCCS_32f(imp, spectrum, s3);
  for (int k = 0; k <= 4; ++k) {
    EXPECT_FLOAT_EQ(spectrum[2 * k], 1.0f) << k;
    EXPECT_NEAR(spectrum[2 * k + 1], 0.0f, 1e-7) << k;
  }
  EXPECT_EQ(spectrum[10], 42.0f);

  // A constant c gives N c at bin 0 and nothing elsewhere, and back.
  float c[8];
  std::fill(c, c + 8, 0.25f);
  IPP::FFTFwd_RToCCS_32f(c, spectrum, s3);
  // 8 * 0.25 = 2, and the inverse divides by 8 again to give 0.25.
  EXPECT_FLOAT_EQ(spectrum[0], 2.0f);
  for (int i = 1; i < 10; ++i) EXPECT_NEAR(spectrum[i], 0.0f, 1e-7) << i;
  float back[8];
  IPP::FFTInv_CCSToR_32f(spectrum, back, s3);
  for (float v : back) EXPECT_FLOAT_EQ(v, 0.25f);
  IPP::FFTFree_R_32f(s3);
}

// Im0 and Im(N/2) are ignored by the inverse; the input is not changed.
TEST(FFTLayer, InverseRealIgnoresDcAndNyquistImaginaryParts) {
  for (uint32_t order : {1u, 2u, 3u, 9u}) {
    SCOPED_TRACE(order);
    const uint32_t n = 1u << order;
    IPP::FFTState_Double* s = nullptr;
    IPP::FFTInitAlloc_R_64f(&s, order);
    std::vector<double> X = RandomValues<double>(n + 2, order);
    X[1] = 0;
    X[n + 1] = 0;
    std::vector<double> clean(n), dirty(n);
    IPP::FFTInv_CCSToR_64f(X.data(), clean.data(), s);
    X[1] = 5.0;
    X[n + 1] = -3.0;
    // Taken after the two imaginary parts were changed, so it matches exactly what the second call
    // receives.
    const std::vector<double> before = X;
    IPP::FFTInv_CCSToR_64f(X.data(), dirty.data(), s);
    // Equality is exact: the ignored parts must not reach the output even as rounding noise.
    EXPECT_EQ(clean, dirty);
    EXPECT_EQ(X, before);
    IPP::FFTFree_R_64f(s);
  }
}

namespace {

// Element-wise closeness of two equally long arrays.
template <typename T>
testing::AssertionResult AllNear(const T* a, const std::vector<T>& b, double tol) {
  // The length comes from b, so a must point to at least that many values. The test is written as
  // a negated <= so that a NaN on either side fails, as it would slip through a plain >
  // comparison.
  for (size_t i = 0; i < b.size(); ++i)
    if (!(std::fabs(double(a[i]) - double(b[i])) <= tol))
      return testing::AssertionFailure() << "index " << i << ": " << a[i] << " vs " << b[i];
  return testing::AssertionSuccess();
}

}  // namespace

// In place, out of place, unaligned and overlapping arrays all give the
// same numbers (up to the rounding of different plans).
TEST(FFTLayer, ArrayPlacementDoesNotChangeResults) {
  for (uint32_t order : {1u, 3u, 8u}) {
    SCOPED_TRACE(order);
    const uint32_t n = 1u << order;
    IPP::FFTState_Float* s = nullptr;
    IPP::FFTInitAlloc_R_32f(&s, order);
    const std::vector<float> x = RandomValues<float>(n, 3);
    std::vector<float> ref(n + 2);
    IPP::FFTFwd_RToCCS_32f(x.data(), ref.data(), s);

    // Room for the n + 2 values of the spectrum at the largest offset, 3.
    std::vector<float> buf(n + 8);
    for (size_t offset : {0u, 1u, 3u}) {
      SCOPED_TRACE(offset);
      float* p = buf.data() + offset;
      // The input is copied again for each offset, because the in-place transform replaced it with
      // the spectrum.
      std::copy(x.begin(), x.end(), p);
      IPP::FFTFwd_RToCCS_32f(p, p, s);
      EXPECT_TRUE(AllNear(p, ref, 1e-4));

      std::vector<float> src(n + 8);
      std::copy(x.begin(), x.end(), src.begin() + offset);
      std::vector<float> dst(n + 8);
      IPP::FFTFwd_RToCCS_32f(src.data() + offset, dst.data() + 1, s);
      EXPECT_TRUE(AllNear(dst.data() + 1, ref, 1e-4));
    }
    // Overlapping source and destination, shifted by two values.
    std::copy(x.begin(), x.end(), buf.begin() + 2);
    // The output starts two values before the input and runs over it, so the transform must not
    // lose samples it has yet to read.
    IPP::FFTFwd_RToCCS_32f(buf.data() + 2, buf.data(), s);
    EXPECT_TRUE(AllNear(buf.data(), ref, 1e-4));

    std::vector<float> inv(n + 2);
    std::copy(ref.begin(), ref.end(), buf.begin() + 1);
    // The separate destination has to come first: the next call writes its result over the
    // spectrum that both of them read.
    IPP::FFTInv_CCSToR_32f(buf.data() + 1, inv.data() + 1, s);
    IPP::FFTInv_CCSToR_32f(buf.data() + 1, buf.data() + 1, s);
    for (uint32_t i = 0; i < n; ++i) {
      EXPECT_NEAR(inv[i + 1], x[i], 1e-6);
      EXPECT_NEAR(buf[i + 1], inv[i + 1], 1e-6);
    }
    IPP::FFTFree_R_32f(s);

    // Complex forms in place and unaligned.
    IPP::FFTState_Complex_Double_Deinterleaved* cs = nullptr;
    IPP::FFTInitAlloc_C_64f(&cs, order);
    const std::vector<double> re = RandomValues<double>(n, 5), im = RandomValues<double>(n, 6);
    std::vector<double> rr(n), ri(n);
    IPP::FFTFwd_CToC_64f(re.data(), im.data(), rr.data(), ri.data(), cs);
    std::vector<double> a(n + 1), b(n + 1);
    std::copy(re.begin(), re.end(), a.begin() + 1);
    std::copy(im.begin(), im.end(), b.begin() + 1);
    // Each part is transformed in place, one double into its vector.
    IPP::FFTFwd_CToC_64f(a.data() + 1, b.data() + 1, a.data() + 1, b.data() + 1, cs);
    EXPECT_TRUE(AllNear(a.data() + 1, rr, 1e-12));
    EXPECT_TRUE(AllNear(b.data() + 1, ri, 1e-12));
    // Real and imaginary outputs written over the swapped inputs.
    std::vector<double> c = re, d = im;
    // The real output goes to d, which held the imaginary input, so d is compared with the real
    // reference and c with the imaginary one.
    IPP::FFTFwd_CToC_64f(c.data(), d.data(), d.data(), c.data(), cs);
    EXPECT_TRUE(AllNear(d.data(), rr, 1e-12));
    EXPECT_TRUE(AllNear(c.data(), ri, 1e-12));
    // One block [re | im] per side, forward and back, in and out of place.
    std::vector<double> blockIn(2 * n), blockOut(2 * n);
    std::copy(re.begin(), re.end(), blockIn.begin());
    std::copy(im.begin(), im.end(), blockIn.begin() + n);
    IPP::FFTFwd_CToC_64f(blockIn.data(), blockIn.data() + n, blockOut.data(), blockOut.data() + n, cs);
    EXPECT_TRUE(AllNear(blockOut.data(), rr, 1e-12));
    EXPECT_TRUE(AllNear(blockOut.data() + n, ri, 1e-12));
    // Writes over the original block, which then holds the restored input and feeds the in-place
    // pair below.
    IPP::FFTInv_CToC_64f(blockOut.data(), blockOut.data() + n, blockIn.data(), blockIn.data() + n, cs);
    EXPECT_TRUE(AllNear(blockIn.data(), re, 1e-14));
    EXPECT_TRUE(AllNear(blockIn.data() + n, im, 1e-14));
    IPP::FFTFwd_CToC_64f(blockIn.data(), blockIn.data() + n, blockIn.data(), blockIn.data() + n, cs);
    IPP::FFTInv_CToC_64f(blockIn.data(), blockIn.data() + n, blockIn.data(), blockIn.data() + n, cs);
    EXPECT_TRUE(AllNear(blockIn.data(), re, 1e-14));
    EXPECT_TRUE(AllNear(blockIn.data() + n, im, 1e-14));
    IPP::FFTFree_C_64f(cs);

    IPP::FFTState_Complex_Float_Interleaved* ci = nullptr;
    IPP::FFTInitAlloc_C_32fc(&ci, order);
    // zb has one element more than n, which leaves room to shift the data by half a complex
    // number.
    std::vector<IPP::Complex_Float> z(n), zr(n), zb(n + 1);
    for (uint32_t i = 0; i < n; ++i) z[i] = {float(re[i]), float(im[i])};
    IPP::FFTInv_CToC_32fc(z.data(), zr.data(), ci);
    std::copy(z.begin(), z.end(), zb.begin() + 1);
    // Starts one float into zb, so each complex number begins at an odd float position.
    auto* unaligned = reinterpret_cast<IPP::Complex_Float*>(reinterpret_cast<float*>(zb.data()) + 1);
    // The data moves from float position 2 down to position 1, so source and target overlap and
    // memcpy would not do.
    std::memmove(unaligned, zb.data() + 1, n * sizeof(IPP::Complex_Float));
    IPP::FFTInv_CToC_32fc(unaligned, unaligned, ci);
    for (uint32_t i = 0; i < n; ++i) {
      EXPECT_NEAR(unaligned[i].re, zr[i].re, 1e-6);
      EXPECT_NEAR(unaligned[i].im, zr[i].im, 1e-6);
    }
    IPP::FFTFree_C_32fc(ci);
  }
}

TEST(FFTLayer, CreationRefusesBadArguments) {
  // A non-null marker that is never dereferenced. If it is unchanged after the call, a refused
  // creation did not write to the caller's pointer at all.
  IPP::FFTState_Float* s = reinterpret_cast<IPP::FFTState_Float*>(0x10);
  IPP::FFTInitAlloc_R_32f(&s, 0);
  EXPECT_EQ(s, reinterpret_cast<IPP::FFTState_Float*>(0x10));
  IPP::FFTInitAlloc_R_32f(&s, 32);
  EXPECT_EQ(s, reinterpret_cast<IPP::FFTState_Float*>(0x10));
  // These calls have no result to compare; the test requires only that they return normally when
  // given null.
  IPP::FFTInitAlloc_R_32f(nullptr, 4);
  IPP::FFTFree_R_32f(nullptr);
  IPP::FFTFree_C_64f(nullptr);
  IPP::MDCTFwdFree_32f(nullptr);

  IPP::FFTState_Complex_Double_Interleaved* c = nullptr;
  IPP::FFTInitAlloc_C_64fc(&c, 4);
  ASSERT_NE(c, nullptr);
  // Starts at -1 so that the 0 must have been written by the call.
  int32_t size = -1;
  IPP::FFTGetBufSize_C_64fc(c, &size);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(IPP::FFTGetOrder(c), 4u);
  IPP::FFTFree_C_64fc(c);

  IPP::MDCTState_Float* m = nullptr;
  // A length of 4 would need a transform of N / 4 = 1 point, which is order 0, and 24 is not a
  // power of two.
  IPP::MDCTFwdInitAlloc_32f(&m, 4);
  EXPECT_EQ(m, nullptr);
  IPP::MDCTFwdInitAlloc_32f(&m, 24);
  EXPECT_EQ(m, nullptr);
}

TEST(FFTLayer, OwningWrapperRoundsLengthUpToPowerOfTwo) {
  struct Case {
    uint32_t length;
    int order;
  };
  // Lengths 0 and 1 give order 0 and no state. 3 rounds up to 4 points and 1000 to 1024, while an
  // exact power such as 1024 stays as it is.
  for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{3, 2}, Case{1000, 10}, Case{1024, 10}}) {
    SCOPED_TRACE(c.length);
    IPP::FFTImpl<IPP::FFTState_Float, float> fft(c.length);
    EXPECT_EQ(fft.order, c.order);
    EXPECT_EQ(fft.state != nullptr, c.order > 0);
    EXPECT_EQ(fft.workBuffer, nullptr);
  }
  IPP::FFTImpl<IPP::FFTState_Double, double> fft(1000);
  // The arrays follow the rounded length of 1024, not the 1000 asked for, and the spectrum needs
  // two values more.
  std::vector<double> x(1024, 0.0), X(1026);
  // An impulse delayed by one sample turns bin k by k / 1024 of a full circle, so bin 256 is a
  // quarter turn.
  x[1] = 1.0;
  fft.Forward(static_cast<const double*>(x.data()), X.data());
  EXPECT_NEAR(X[2 * 256], 0.0, 1e-12);  // e^{-i pi/2} = -i
  EXPECT_NEAR(X[2 * 256 + 1], -1.0, 1e-12);
  std::vector<double> y(1024);
  fft.Inverse(static_cast<const double*>(X.data()), y.data());
  EXPECT_NEAR(y[1], 1.0, 1e-12);
  IPP::FFTImpl<IPP::FFTState_Complex_Double_Deinterleaved, double> split(8);
  std::vector<double> r(8, 1.0), i(8, 0.0);
  split.Forward(static_cast<const double*>(r.data()), static_cast<const double*>(i.data()), r.data(), i.data());
  // Eight ones add up to 8 in bin 0; the output was written over the input, so r now holds real
  // parts of the spectrum.
  EXPECT_DOUBLE_EQ(r[0], 8.0);
}

namespace {

// n counts samples from 0 to N - 1 and k coefficients from 0 to N / 2 - 1. For N = 8 and n = k = 0
// the angle is 2 pi / 8 * 2.5 * 0.5 = 5 pi / 16, with a cosine of about 0.556.
double MdctCos(int N, int n, int k) {
  return std::cos(2.0 * M_PI / N * (n + 0.5 + N / 4.0) * (k + 0.5));
}

}  // namespace

// The MDCT against its direct formulas.
TEST(FFTLayer, MdctMatchesDirectFormula) {
  for (int N : {8, 16, 64, 256, 1024}) {
    SCOPED_TRACE(N);
    IPP::MDCTState_Float* fwd = nullptr;
    IPP::MDCTState_Float* inv = nullptr;
    IPP::MDCTFwdInitAlloc_32f(&fwd, N);
    IPP::MDCTInvInitAlloc_32f(&inv, N);
    ASSERT_NE(fwd, nullptr);
    ASSERT_NE(inv, nullptr);
    int32_t size = 0;
    IPP::MDCTFwdGetBufSize_32f(fwd, &size);
    // Unlike the complex FFT state tested above, which reports 0, the MDCT reports a size of 1.
    EXPECT_EQ(size, 1);

    const std::vector<float> x = RandomValues<float>(size_t(N), uint32_t(N));
    std::vector<float> buf = x;
    // Works in place: N samples go in, and N / 2 coefficients replace the first half of the
    // buffer. That is why the reference sum reads x and not buf.
    IPP::MDCTFwd_32f(buf.data(), fwd);
    const double tol = 2e-6 * std::sqrt(double(N));
    for (int k = 0; k < N / 2; ++k) {
      double ref = 0;
      for (int n = 0; n < N; ++n) ref += x[size_t(n)] * MdctCos(N, n, k);
      ref /= std::sqrt(double(N));
      ASSERT_NEAR(buf[size_t(k)], ref, tol) << "k " << k;
    }
    // The second half must keep its input bit for bit.
    for (int i = N / 2; i < N; ++i) EXPECT_EQ(buf[size_t(i)], x[size_t(i)]) << "untouched " << i;

    const std::vector<float> X = RandomValues<float>(size_t(N / 2), uint32_t(N + 1));
    std::vector<float> y(size_t(N), 0.0f);
    // The inverse reads its N / 2 coefficients from the first half and fills all N values, so the
    // buffer has the full length from the start.
    std::copy(X.begin(), X.end(), y.begin());
    IPP::MDCTInv_32f(y.data(), inv);
    for (int n = 0; n < N; ++n) {
      double ref = 0;
      for (int k = 0; k < N / 2; ++k) ref += X[size_t(k)] * MdctCos(N, n, k);
      ref *= 4.0 / std::sqrt(double(N));
      // The inverse scales by 4 / sqrt(N) where the forward transform scales by 1 / sqrt(N), so
      // the tolerance is four times as wide.
      ASSERT_NEAR(y[size_t(n)], ref, 4 * tol) << "n " << n;
    }
    IPP::MDCTFwdFree_32f(fwd);
    IPP::MDCTInvFree_32f(inv);
  }
}

// States made and released on several threads at once.
TEST(FFTLayer, StatesCanBeCreatedOnSeveralThreads) {
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop goes on changing it, while failures is shared and
    // outlives the threads, which are joined below.
    threads.emplace_back([t, &failures] {
      for (uint32_t order = 1; order <= 10; ++order) {
        IPP::FFTState_Double* s = nullptr;
        // Thread 0 uses orders 1 to 10 and thread 3 orders 4 to 13, so the threads create states
        // of different sizes at the same time and also repeat each other's orders.
        IPP::FFTInitAlloc_R_64f(&s, order + uint32_t(t));
        if (!s) {
          ++failures;
          continue;
        }
        const uint32_t n = 1u << (order + uint32_t(t));
        std::vector<double> x(n + 2, 1.0);
        IPP::FFTFwd_RToCCS_64f(x.data(), x.data(), s);
        // n ones add up to n in bin 0, and integers this small are exact in double, so the
        // comparison needs no tolerance.
        if (x[0] != double(n)) ++failures;
        IPP::FFTFree_R_64f(s);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST(FFTPool, CreatesOneStatePerOrderOnDemand) {
  Util::FFTPool pool("PluginFFTPool");
  // Orders outside the valid range give null, repeated requests included, and preparing one is
  // ignored without touching the counter.
  EXPECT_EQ(pool.Get(32), nullptr);
  EXPECT_EQ(pool.Get(0), nullptr);
  EXPECT_EQ(pool.Get(0), nullptr);
  pool.Prepare(40);
  EXPECT_EQ(pool.MadeOnDemand(), 0u) << "no state was made";
  IPP::FFTState_Float* a = pool.Get(10);
  ASSERT_NE(a, nullptr);
  // A second request must return the same state, so callers asking for the same order share it.
  EXPECT_EQ(pool.Get(10), a);
  EXPECT_EQ(IPP::FFTGetOrder(a), 10u);
  EXPECT_EQ(pool.MadeOnDemand(), 1u) << "order 10 was made by the first Get";
  pool.Prepare(9);
  IPP::FFTState_Float* b = pool.Get(9);
  EXPECT_NE(b, a);
  EXPECT_EQ(IPP::FFTGetOrder(b), 9u);
  // Get found the state that Prepare had made, so the counter stays at the 1 from order 10.
  EXPECT_EQ(pool.MadeOnDemand(), 1u) << "order 9 was prepared";
  EXPECT_EQ(pool.GetWorkBuffer(), nullptr);
}

TEST(FFTPool, ConcurrentFirstUseMakesOneState) {
  // A pool has only one first use per order, so each round builds a new pool to get another chance
  // at the race.
  for (int round = 0; round < 8; ++round) {
    Util::FFTPool pool("MeterDataSink FFTPool");
    constexpr int kThreads = 4;
    IPP::FFTState_Float* seen[kThreads] = {};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        // The threads wait for one another here, so that their calls to Get start as close
        // together as possible. Without this, the first thread could finish before the last one
        // was started.
        ++ready;
        while (ready.load() < kThreads) {
        }
        // Each thread writes only its own slot, and the slots are read after the joins, so the
        // array needs no lock.
        seen[t] = pool.Get(11);
      });
    }
    for (auto& th : threads) th.join();
    ASSERT_NE(seen[0], nullptr);
    for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t], seen[0]);
    EXPECT_EQ(pool.Get(11), seen[0]);
    // One creation must be counted in total, even though all four threads may have found the order
    // missing.
    EXPECT_EQ(pool.MadeOnDemand(), 1u);
  }
}

TEST(FFTPool, OrderOfLength) {
  // Rounds down, unlike the owning wrapper: 1000 gives 9 because 512 fits into it and 1024 does
  // not. 0 shares order 0 with 1, and the largest 32-bit value gives 31.
  const std::pair<uint32_t, uint32_t> cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {1000, 9}, {1024, 10}, {0xFFFFFFFFu, 31}};
  for (const auto& c : cases) EXPECT_EQ(Util::FFTPool::OrderOf(c.first), c.second) << c.first;
}
