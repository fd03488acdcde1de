// Transforms of every kind, size and array placement run without a single
// heap call, and every placement gives the numbers of the plain
// out-of-place transform.

#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

#include "math/FFTPool.h"
#include "math/IPPFFT.h"
#include "math/tests/FFTOps.h"
#include "tests/support/HeapCounter.h"

using FFTTest::Ops;
using FFTTest::RandomValues;
using FFTTest::StateHolder;
using TestSupport::HeapCounter;

namespace {

// Orders run from 1 to this value in every loop below, and the pool test sizes its array as
// kMaxOrder + 1 so that an order can serve as its own index.
constexpr uint32_t kMaxOrder = 16;  // 65536 points

// An aligned array with room for the offsets the placements use.
template <typename T>
struct Buffer {
  // size is declared before p, so it already holds n + 8 when the allocation reads it; the order
  // of the two members matters. The count is in elements, not bytes, and the eight spare ones
  // cover the largest offset used below, which is 4.
  explicit Buffer(size_t n) : size(n + 8), p(static_cast<T*>(fftw_malloc(size * sizeof(T)))) {
    std::memset(p, 0, size * sizeof(T));
  }
  ~Buffer() { fftw_free(p); }
  // The destructor frees p, so a copy would free the same block twice.
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  size_t size;
  T* p;
};

// The direct DFT (sign -1 forward, +1 inverse, unscaled) of complex data.
std::vector<std::complex<double>> DirectDft(const std::vector<std::complex<double>>& x, int sign) {
  const size_t n = x.size();
  std::vector<std::complex<double>> out(n);
  for (size_t k = 0; k < n; ++k) {
    std::complex<long double> sum = 0;
    for (size_t i = 0; i < n; ++i) {
      // Reducing k * i modulo n first keeps the angle within one turn, where cos and sin lose the
      // least. With n = 512 and k = i = 511 the product is 261121, which leaves 1, so the angle is
      // 1/512 of a turn instead of a little over 510 turns.
      const long double angle = sign * 2.0L * M_PI * (long double)((k * i) % n) / (long double)n;
      sum += std::complex<long double>(x[i].real(), x[i].imag()) *
             std::complex<long double>(std::cos(angle), std::sin(angle));
    }
    out[k] = std::complex<double>(double(sum.real()), double(sum.imag()));
  }
  return out;
}

// Sizes whose plain transform is also checked against the direct DFT.
bool CheckedAgainstDirectDft(uint32_t order) { return order == 1 || order == 2 || order == 5 || order == 9; }

// Used against the direct DFT and for the round trip, not between placements, which must agree
// exactly. At 512 points it comes to about 1.6e-3 for float and 3.3e-12 for double.
template <typename T>
double Tolerance(uint32_t n) {
  return (sizeof(T) == 4 ? 2e-6 : 4e-15) * std::sqrt(double(n)) * std::log2(double(n) + 1) * 4;
}

// Where one transform reads and writes, relative to two aligned arrays A and
// B: the layer runs some of these directly and the others through its own
// arrays.
struct Placement {
  const char* what;
  size_t src;      // offset into A
  bool srcInB;     // source in B instead
  size_t dst;      // offset into A or B
  bool dstInB;
};
// Offsets count single values, so an offset of 1 moves a pointer by 4 bytes for float and 8 for
// double, and in interleaved data it starts halfway through an aligned pair. The overlapping case
// reads from A + 2 and writes from A, so results land on input that may still be needed.
const Placement kPlacements[] = {
    {"out of place", 0, false, 0, true},   {"in place", 0, false, 0, false},
    {"unaligned source", 1, false, 0, true}, {"unaligned destination", 0, false, 1, true},
    {"both unaligned", 1, false, 3, true},   {"overlapping", 2, false, 0, false},
    {"unaligned in place", 1, false, 1, false},
};

// Runs `transform(src, dst)` for every placement with the heap counted, and
// checks the destination against `expected`. The source holds `input`.
template <typename T, typename Transform>
void CheckPlacements(const char* kind, uint32_t order, const std::vector<T>& input, const std::vector<T>& expected,
                     Transform transform) {
  // In-place cases need the longer of the two lengths: a real forward transform of 8 values writes
  // 10, and the inverse reads 10 and writes 8.
  const size_t room = std::max(input.size(), expected.size());
  Buffer<T> a(room), b(room);
  for (const Placement& pl : kPlacements) {
    T* src = (pl.srcInB ? b.p : a.p) + pl.src;
    T* dst = (pl.dstInB ? b.p : a.p) + pl.dst;
    // Both arrays are cleared before the input goes in, because src lies inside one of them.
    // Without the clearing, correct results left by the previous placement could hide a transform
    // that wrote nothing.
    std::memset(a.p, 0, a.size * sizeof(T));
    std::memset(b.p, 0, b.size * sizeof(T));
    std::copy(input.begin(), input.end(), src);
    HeapCounter::Begin();
    transform(static_cast<const T*>(src), dst);
    // The count is closed before the expectations, whose messages may use the heap themselves.
    const unsigned calls = HeapCounter::End();
    EXPECT_EQ(calls, 0u) << kind << ", " << pl.what << ", " << (1u << order) << " points";
    // The comparison is exact because expected came from the same transform and state. A NaN also
    // counts as a difference, and the loop stops at the first one to keep the report short.
    for (size_t i = 0; i < expected.size(); ++i)
      if (dst[i] != expected[i]) {
        ADD_FAILURE() << kind << ", " << pl.what << ", " << (1u << order) << " points: value " << i << " is "
                      << dst[i] << ", the plain transform gives " << expected[i];
        break;
      }
  }
}

// The plain out-of-place result of `transform`, on aligned separate arrays.
template <typename T, typename Transform>
std::vector<T> Plain(const std::vector<T>& input, size_t outputs, Transform transform) {
  // The two sides are sized separately, since a real forward transform gives two values more than
  // it takes. The result is copied into a vector before both buffers are freed.
  Buffer<T> a(input.size()), b(outputs);
  std::copy(input.begin(), input.end(), a.p);
  transform(static_cast<const T*>(a.p), b.p);
  return std::vector<T>(b.p, b.p + outputs);
}

// The spectrum is n / 2 + 1 pairs of real and imaginary parts, hence n + 2 values: 8 points give 5
// bins in 10 values. The plain spectrum is first the expected forward result and then the input of
// the inverse.
template <typename T>
void CheckReal(uint32_t order) {
  const uint32_t n = 1u << order;
  StateHolder<typename Ops<T>::Real, T> st(order);
  ASSERT_NE(st.s, nullptr) << n;
  auto fwd = [&](const T* src, T* dst) { Ops<T>::Fwd(src, dst, st.s); };
  auto inv = [&](const T* src, T* dst) { Ops<T>::Inv(src, dst, st.s); };
  // The seeds are order here, and order + 100, + 200 and + 300 in the other checks, so no two
  // kinds work on the same random sequence.
  const std::vector<T> x = RandomValues<T>(n, order);
  const std::vector<T> spectrum = Plain(x, n + 2, fwd);
  const std::vector<T> back = Plain(spectrum, n, inv);
  if (CheckedAgainstDirectDft(order)) {
    std::vector<std::complex<double>> xc(x.begin(), x.end());
    const auto ref = DirectDft(xc, -1);
    // Bins above n / 2 are not stored; for real input they are the conjugates of those below.
    for (uint32_t k = 0; k <= n / 2; ++k) {
      EXPECT_NEAR(spectrum[2 * k], ref[k].real(), Tolerance<T>(n)) << n << " bin " << k;
      EXPECT_NEAR(spectrum[2 * k + 1], ref[k].imag(), Tolerance<T>(n)) << n << " bin " << k;
    }
  }
  // The samples come back without any division here, so the inverse itself must scale by 1 / n.
  for (uint32_t i = 0; i < n; ++i) ASSERT_NEAR(back[i], x[i], Tolerance<T>(n)) << n << " sample " << i;
  CheckPlacements("real forward", order, x, spectrum, fwd);
  // The expected values are back and not x, because x is matched only within the tolerance while
  // placements are compared exactly.
  CheckPlacements("real inverse", order, spectrum, back, inv);
}

// Every array holds 2 * n values, real and imaginary parts in turn, in both directions. The
// overlapping placement therefore shifts by exactly one complex number.
template <typename T>
void CheckInterleaved(uint32_t order) {
  const uint32_t n = 1u << order;
  StateHolder<typename Ops<T>::CI, T> st(order);
  ASSERT_NE(st.s, nullptr) << n;
  auto fwd = [&](const T* src, T* dst) { Ops<T>::Fwd(src, dst, st.s); };
  auto inv = [&](const T* src, T* dst) { Ops<T>::Inv(src, dst, st.s); };
  const std::vector<T> x = RandomValues<T>(2 * n, order + 100);
  const std::vector<T> spectrum = Plain(x, 2 * n, fwd);
  const std::vector<T> back = Plain(spectrum, 2 * n, inv);
  if (CheckedAgainstDirectDft(order)) {
    std::vector<std::complex<double>> xc(n);
    for (uint32_t i = 0; i < n; ++i) xc[i] = {double(x[2 * i]), double(x[2 * i + 1])};
    const auto ref = DirectDft(xc, -1);
    for (uint32_t k = 0; k < n; ++k) {
      EXPECT_NEAR(spectrum[2 * k], ref[k].real(), Tolerance<T>(n)) << n << " bin " << k;
      EXPECT_NEAR(spectrum[2 * k + 1], ref[k].imag(), Tolerance<T>(n)) << n << " bin " << k;
    }
  }
  for (uint32_t i = 0; i < 2 * n; ++i) ASSERT_NEAR(back[i], x[i], Tolerance<T>(n)) << n << " value " << i;
  CheckPlacements("complex forward", order, x, spectrum, fwd);
  CheckPlacements("complex inverse", order, spectrum, back, inv);
}

// This kind takes four pointers, so it has its own table of layouts instead of CheckPlacements.
// The plain results must be copied to vectors first, as the layouts reuse a and b.
template <typename T>
void CheckSplit(uint32_t order) {
  const uint32_t n = 1u << order;
  StateHolder<typename Ops<T>::CS, T> st(order);
  ASSERT_NE(st.s, nullptr) << n;
  const std::vector<T> re = RandomValues<T>(n, order + 200), im = RandomValues<T>(n, order + 300);
  // Plain: one block [re | im] per side, as the plans were made.
  Buffer<T> a(2 * n), b(2 * n);
  std::copy(re.begin(), re.end(), a.p);
  std::copy(im.begin(), im.end(), a.p + n);
  Ops<T>::Fwd(a.p, a.p + n, b.p, b.p + n, st.s);
  const std::vector<T> sr(b.p, b.p + n), si(b.p + n, b.p + 2 * n);
  // Overwriting a loses nothing, since re and im still hold the input.
  Ops<T>::Inv(b.p, b.p + n, a.p, a.p + n, st.s);
  const std::vector<T> br(a.p, a.p + n), bi(a.p + n, a.p + 2 * n);
  if (CheckedAgainstDirectDft(order)) {
    std::vector<std::complex<double>> xc(n);
    for (uint32_t i = 0; i < n; ++i) xc[i] = {double(re[i]), double(im[i])};
    const auto ref = DirectDft(xc, -1);
    for (uint32_t k = 0; k < n; ++k) {
      EXPECT_NEAR(sr[k], ref[k].real(), Tolerance<T>(n)) << n << " bin " << k;
      EXPECT_NEAR(si[k], ref[k].imag(), Tolerance<T>(n)) << n << " bin " << k;
    }
  }
  for (uint32_t i = 0; i < n; ++i) {
    ASSERT_NEAR(br[i], re[i], Tolerance<T>(n)) << n << " value " << i;
    ASSERT_NEAR(bi[i], im[i], Tolerance<T>(n)) << n << " value " << i;
  }

  // Source and destination arrays by {block, offset}; block 2 is a separate
  // aligned array.
  Buffer<T> c(2 * n);
  T* blocks[3] = {a.p, b.p, c.p};
  struct Layout {
    const char* what;
    int sr[2], si[2], dr[2], di[2];
  };
  // Signed because the offsets in Layout are int, and braces do not accept a narrowing conversion
  // from a uint32_t variable.
  const int N = int(n);
  // For n = 8 the unaligned row reads A[1..8] and A[10..17] and writes B[3..10] and B[12..19], all
  // within the 24 values of a block. The third row puts the real output where the imaginary input
  // was, and the reverse.
  const Layout layouts[] = {
      {"blocks [re | im] per side", {0, 0}, {0, N}, {1, 0}, {1, N}},
      {"in place", {0, 0}, {0, N}, {0, 0}, {0, N}},
      {"outputs over the swapped inputs", {0, 0}, {0, N}, {0, N}, {0, 0}},
      {"three separate arrays", {0, 0}, {1, 0}, {2, 0}, {2, N}},
      {"unaligned", {0, 1}, {0, N + 2}, {1, 3}, {1, N + 4}},
      {"imaginary before real", {0, N}, {0, 0}, {1, N}, {1, 0}},
  };
  // The inverse starts from the plain spectrum and must reproduce the plain inverse, not the
  // original random input.
  for (bool inverse : {false, true}) {
    const std::vector<T>& inRe = inverse ? sr : re;
    const std::vector<T>& inIm = inverse ? si : im;
    const std::vector<T>& outRe = inverse ? br : sr;
    const std::vector<T>& outIm = inverse ? bi : si;
    for (const Layout& l : layouts) {
      // This length repeats the size that Buffer gives for 2 * n, so the 8 must change together
      // with the one in its constructor.
      for (T* p : blocks) std::memset(p, 0, (2 * n + 8) * sizeof(T));
      T* pr = blocks[l.sr[0]] + l.sr[1];
      T* pi = blocks[l.si[0]] + l.si[1];
      T* qr = blocks[l.dr[0]] + l.dr[1];
      T* qi = blocks[l.di[0]] + l.di[1];
      std::copy(inRe.begin(), inRe.end(), pr);
      std::copy(inIm.begin(), inIm.end(), pi);
      HeapCounter::Begin();
      if (inverse)
        Ops<T>::Inv(pr, pi, qr, qi, st.s);
      else
        Ops<T>::Fwd(pr, pi, qr, qi, st.s);
      EXPECT_EQ(HeapCounter::End(), 0u) << (inverse ? "split inverse, " : "split forward, ") << l.what << ", " << n
                                        << " points";
      for (uint32_t i = 0; i < n; ++i)
        if (qr[i] != outRe[i] || qi[i] != outIm[i]) {
          ADD_FAILURE() << (inverse ? "split inverse, " : "split forward, ") << l.what << ", " << n
                        << " points: value " << i << " differs from the plain transform";
          break;
        }
    }
  }
}

}  // namespace

TEST(FFTHeap, RealTransformsOfEverySize) {
  // Asserted before any count of this test is taken, as a count of zero proves nothing if calls
  // are not being counted.
  ASSERT_TRUE(HeapCounter::Active());
  // An ASSERT inside a helper returns only from that helper, so the loop has to look for the
  // failure itself to stop.
  for (uint32_t order = 1; order <= kMaxOrder && !HasFatalFailure(); ++order) {
    CheckReal<float>(order);
    CheckReal<double>(order);
  }
}

TEST(FFTHeap, InterleavedComplexTransformsOfEverySize) {
  for (uint32_t order = 1; order <= kMaxOrder && !HasFatalFailure(); ++order) {
    CheckInterleaved<float>(order);
    CheckInterleaved<double>(order);
  }
}

TEST(FFTHeap, SplitComplexTransformsOfEverySize) {
  for (uint32_t order = 1; order <= kMaxOrder && !HasFatalFailure(); ++order) {
    CheckSplit<float>(order);
    CheckSplit<double>(order);
  }
}

// The MDCT (through the interleaved transform of N/4 points), the owning
// wrapper and the pool's lookup of a prepared order.
TEST(FFTHeap, MdctWrapperAndPoolLookup) {
  // Order 3 is the shortest usable MDCT: 8 values need a complex transform of 2 points, which is
  // order 1.
  for (uint32_t order = 3; order <= kMaxOrder; ++order) {
    const int32_t n = int32_t(1) << order;
    IPP::MDCTState_Float* fwd = nullptr;
    IPP::MDCTState_Float* inv = nullptr;
    IPP::MDCTFwdInitAlloc_32f(&fwd, n);
    IPP::MDCTInvInitAlloc_32f(&inv, n);
    ASSERT_NE(fwd, nullptr);
    ASSERT_NE(inv, nullptr);
    std::vector<float> x = RandomValues<float>(size_t(n), order);
    HeapCounter::Begin();
    IPP::MDCTFwd_32f(x.data(), fwd);
    // The inverse simply runs on what the forward call left in x; only the heap count matters
    // here, not the values.
    IPP::MDCTInv_32f(x.data(), inv);
    EXPECT_EQ(HeapCounter::End(), 0u) << "MDCT of " << n;
    IPP::MDCTFwdFree_32f(fwd);
    IPP::MDCTInvFree_32f(inv);

    IPP::FFTImpl<IPP::FFTState_Float, float> real{uint32_t(n)};
    // Two values beyond n, because the spectrum is written over the samples.
    std::vector<float> buffer(size_t(n) + 2, 0.5f);
    HeapCounter::Begin();
    real.Forward(static_cast<const float*>(buffer.data()), buffer.data());
    real.Inverse(static_cast<const float*>(buffer.data()), buffer.data());
    EXPECT_EQ(HeapCounter::End(), 0u) << "owning wrapper of " << n;
    // After Forward this element holds the imaginary part of bin 0, which is 0 for a constant
    // signal, so finding 0.5 shows that Inverse ran and scaled its result.
    EXPECT_NEAR(buffer[1], 0.5f, 1e-5f);
  }
  Util::FFTPool pool("PluginFFTPool");
  // The states are made before counting starts, so the counted loop measures lookups alone.
  for (uint32_t order = 1; order <= kMaxOrder; ++order) pool.Prepare(order);
  // Results go into an array on the stack and are checked after the count, so that neither storing
  // nor checking them can add to it.
  IPP::FFTState_Float* states[kMaxOrder + 1] = {};
  HeapCounter::Begin();
  for (uint32_t order = 1; order <= kMaxOrder; ++order) states[order] = pool.Get(order);
  EXPECT_EQ(HeapCounter::End(), 0u);
  for (uint32_t order = 1; order <= kMaxOrder; ++order) EXPECT_NE(states[order], nullptr) << order;
}
