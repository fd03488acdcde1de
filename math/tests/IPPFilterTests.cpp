#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "math/IPPFilter.h"

namespace {

using V = std::vector<float>;
using D = std::vector<double>;

// Direct-form reference of one section: a0 y[t] = sum b x[t-i] - sum a y[t-i].
D DirectIIR(const D& taps, uint32_t N, const D& x) {
  D y(x.size());
  const double a0 = taps[N + 1];
  for (size_t t = 0; t < x.size(); ++t) {
    double acc = 0;
    for (uint32_t i = 0; i <= N; ++i)
      if (t >= i) acc += taps[i] * x[t - i];
    for (uint32_t i = 1; i <= N; ++i)
      if (t >= i) acc -= taps[N + 1 + i] * y[t - i];
    y[t] = acc / a0;
  }
  return y;
}

D Noise(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> d(-1, 1);
  D v(n);
  for (auto& x : v) x = d(rng);
  return v;
}

// Upsample by U, convolve with h, keep y[s + m D]; inputs before the start are 0.
V DirectMR(const V& h, int U, int D, int s, const V& x, size_t outputs) {
  V y(outputs, 0.0f);
  for (size_t m = 0; m < outputs; ++m) {
    const long t = s + long(m) * D;
    double acc = 0;
    for (long k = 0; k < long(h.size()); ++k) {
      const long u = t - k;
      if (u < 0 || u % U != 0) continue;
      const long i = u / U;
      if (i < long(x.size())) acc += h[size_t(k)] * x[size_t(i)];
    }
    y[m] = float(acc);
  }
  return y;
}

}  // namespace

TEST(IPPIIR, OrderNSectionMatchesDirectForm) {
  struct Case {
    uint32_t order;
    D taps;
  };
  const Case cases[] = {
      {1, {0.5, 0.5, 2, -0.4}},
      {2, {0.2, 0.4, 0.2, 1, -0.5, 0.25}},
      {3, {0.1, 0.3, 0.3, 0.1, 1, -0.6, 0.3, -0.05}},
      {4, {1, -2, 3, -2, 1, 4, 0.4, 0.2, 0.1, 0.05}},
  };
  const D x = Noise(64, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    const D ref = DirectIIR(c.taps, c.order, x);
    IPP::IIRState_Double* s = nullptr;
    IPP::IIRInitAlloc_64f(&s, c.taps.data(), c.order, nullptr);
    ASSERT_NE(s, nullptr);
    D y(x.size());
    IPP::IIR_64f(40, x.data(), y.data(), s);  // a block, then sample by sample
    for (size_t t = 40; t < x.size(); ++t) y[t] = IPP::IIROne_64f(s, x[t]);
    for (size_t t = 0; t < x.size(); ++t) ASSERT_NEAR(y[t], ref[t], 1e-12) << t;

    // Single precision follows within float rounding.
    std::vector<float> tf(c.taps.begin(), c.taps.end()), xf(x.begin(), x.end());
    IPP::IIRState_Float* f = nullptr;
    IPP::IIRInitAlloc_32f(&f, tf.data(), c.order, nullptr);
    IPP::IIR_32f_I(uint32_t(xf.size()), xf.data(), f);
    for (size_t t = 0; t < x.size(); ++t) ASSERT_NEAR(xf[t], ref[t], 1e-4) << t;
    IPP::IIRFree_64f(s);
    IPP::IIRFree_32f(f);
  }
}

TEST(IPPIIR, NormalisationAndCascades) {
  // [b0 b1 a0 a1] = [2 0 2 0] passes the input through.
  const double pass[4] = {2, 0, 2, 0};
  IPP::IIRState_Double* p = nullptr;
  IPP::IIRInitAlloc_64f(&p, pass, 1, nullptr);
  EXPECT_EQ(p->taps, (D{1, 0, 1, 0}));
  EXPECT_EQ(IPP::IIROne_64f(p, 0.75), 0.75);
  IPP::IIRFree_64f(p);

  // A second section with a0 = 2 behaves as the same section halved.
  const D scaled = {0.3, 0.2, 0.1, 1, -0.4, 0.1, 0.8, 0.4, 0.2, 2, -0.6, 0.2};
  D halved = scaled;
  for (int i = 6; i < 12; ++i) halved[size_t(i)] /= 2;
  IPP::IIRState_Double* a = nullptr;
  IPP::IIRState_Double* b = nullptr;
  IPP::IIRInitAlloc_BiQuad_64f(&a, scaled.data(), 2, nullptr);
  IPP::IIRInitAlloc_BiQuad_64f(&b, halved.data(), 2, nullptr);
  const D x = Noise(50, 2);
  D ya(50), yb(50);
  IPP::IIR_64f(50, x.data(), ya.data(), a);
  IPP::IIR_64f(50, x.data(), yb.data(), b);
  EXPECT_EQ(ya, yb);
  // The cascade equals the two sections run one after the other.
  const D first(halved.begin(), halved.begin() + 6), second(halved.begin() + 6, halved.end());
  const D ref = DirectIIR(second, 2, DirectIIR(first, 2, x));
  for (size_t t = 0; t < 50; ++t) ASSERT_NEAR(ya[t], ref[t], 1e-12) << t;
  IPP::IIRFree_64f(a);
  IPP::IIRFree_64f(b);

  // Three sections go through the general path; float cascade too.
  const std::vector<float> three = {1, 0.5f, 0, 1, 0, 0, 1, 0, 0.25f, 1, 0, 0, 2, 0, 0, 1, 0, 0};
  IPP::IIRState_Float* c = nullptr;
  IPP::IIRInitAlloc_BiQuad_32f(&c, three.data(), 3, nullptr);
  std::vector<float> imp = {1, 0, 0, 0, 0}, out(5);
  IPP::IIR_32f(5, imp.data(), out.data(), c);
  // (1 + 0.5 z^-1)(1 + 0.25 z^-2) * 2
  EXPECT_EQ(out, (std::vector<float>{2, 1, 0.5f, 0.25f, 0}));
  IPP::IIRFree_32f(c);
}

TEST(IPPIIR, TapsAndDelayLines) {
  const double lp[4] = {0.5, 0.5, 1, -0.5};
  const double start[1] = {0.25};
  IPP::IIRState_Double* s = nullptr;
  IPP::IIRInitAlloc_64f(&s, lp, 1, start);
  double dl = 0;
  IPP::IIRGetDlyLine_64f(s, &dl);
  EXPECT_EQ(dl, 0.25);
  EXPECT_EQ(IPP::IIROne_64f(s, 0.0), 0.25);  // the given history comes out first
  IPP::IIRSetDlyLine_64f(s, nullptr);
  IPP::IIRGetDlyLine_64f(s, &dl);
  EXPECT_EQ(dl, 0.0);
  // New taps are stored as given, without normalising.
  const double raw[4] = {3, 0, 5, 0};
  IPP::IIRSetTaps_64f(s, raw);
  EXPECT_EQ(IPP::IIROne_64f(s, 1.0), 3.0);
  IPP::IIRSetTaps_64f(s, nullptr);
  IPP::IIRSetDlyLine_64f(nullptr, nullptr);
  IPP::IIRFree_64f(s);
  IPP::IIRFree_64f(nullptr);

  const float pass[6] = {1, 0, 0, 1, 0, 0};
  IPP::IIRState_Float* f = nullptr;
  IPP::IIRInitAlloc_BiQuad_32f(&f, pass, 1, nullptr);
  const float hist[2] = {1, 2};
  IPP::IIRSetDlyLine_32f(f, hist);
  float got[2];
  IPP::IIRGetDlyLine_32f(f, got);
  EXPECT_EQ(got[1], 2.0f);
  IPP::IIRSetDlyLine_32f(f, nullptr);
  EXPECT_EQ(IPP::IIROne_32f(f, 0.5f), 0.5f);
  IPP::IIRFree_32f(f);

  // Bad arguments create nothing.
  IPP::IIRState_Double* none = nullptr;
  IPP::IIRInitAlloc_64f(&none, nullptr, 2, nullptr);
  IPP::IIRInitAlloc_64f(&none, lp, 0, nullptr);
  IPP::IIRInitAlloc_BiQuad_64f(&none, lp, 0, nullptr);
  EXPECT_EQ(none, nullptr);
  IPP::IIRInitAlloc_64f(nullptr, lp, 1, nullptr);
}

TEST(IPPFIR, CircularHistoryAcrossBlocks) {
  const float taps[2] = {1, 0.5f};
  IPP::FIRState_Float* s = nullptr;
  IPP::FIRInitAlloc_32f(&s, taps, 2, nullptr);
  ASSERT_NE(s, nullptr);
  V x = {1, 0, 0}, y(3);
  IPP::FIR_32f(3, x.data(), y.data(), s);
  EXPECT_EQ(y, (V{1, 0.5f, 0}));
  IPP::FIRFree_32f(s);

  // Longer filter, odd block sizes, in place and sample by sample.
  const V h = {0.5f, -1, 2, 0.25f, 3};
  const D xd = Noise(40, 9);
  V xs(xd.begin(), xd.end());
  IPP::FIRState_Float* f = nullptr;
  IPP::FIRInitAlloc_32f(&f, h.data(), 5, nullptr);
  V out = xs;
  IPP::FIR_32f_I(7, out.data(), f);
  IPP::FIR_32f(13, xs.data() + 7, out.data() + 7, f);
  for (size_t t = 20; t < 40; ++t) out[t] = IPP::FIROne_32f(f, xs[t]);
  for (size_t t = 0; t < 40; ++t) {
    double ref = 0;
    for (size_t k = 0; k < 5 && k <= t; ++k) ref += h[k] * xs[t - k];
    ASSERT_NEAR(out[t], ref, 1e-5) << t;
  }
  // A saved history restores the filter exactly, wherever the circular
  // buffer stands.
  V order(5);
  IPP::FIRGetDlyLine_32f(f, order.data());
  for (size_t k = 0; k < 5; ++k) EXPECT_EQ(order[k], xs[39 - k]) << k;
  V saved(5);
  IPP::FIRGetDlyLine_32f(f, saved.data());
  const float next = IPP::FIROne_32f(f, 1.0f);
  IPP::FIRSetDlyLine_32f(f, saved.data());
  EXPECT_EQ(IPP::FIROne_32f(f, 1.0f), next);
  IPP::FIRSetDlyLine_32f(f, nullptr);
  const V unit = {0, 0, 0, 0, 1};
  IPP::FIRSetTaps_32f(f, unit.data());
  V probe = {7, 0, 0, 0, 0, 0};
  IPP::FIR_32f_I(6, probe.data(), f);
  EXPECT_EQ(probe, (V{0, 0, 0, 0, 7, 0}));
  IPP::FIRFree_32f(f);
  IPP::FIRFree_32f(nullptr);

  // A history given at creation is the latest inputs, newest first.
  const float past[2] = {4, 9};
  IPP::FIRState_Float* g = nullptr;
  IPP::FIRInitAlloc_32f(&g, taps, 2, past);
  EXPECT_EQ(IPP::FIROne_32f(g, 0.0f), 2.0f);  // 0 + 0.5 * 4
  IPP::FIRFree_32f(g);

  IPP::FIRState_Float* none = nullptr;
  IPP::FIRInitAlloc_32f(&none, taps, 0, nullptr);
  IPP::FIRInitAlloc_32f(&none, nullptr, 2, nullptr);
  EXPECT_EQ(none, nullptr);
}

TEST(IPPMultirate, KnownSequences) {
  const float two[2] = {1, 1};
  IPP::MRFState_Float* up = nullptr;
  IPP::FIRMRInitAlloc_32f(&up, 2, 1, two, 2, nullptr, 0, 0);
  ASSERT_NE(up, nullptr);
  V in = {1, 2}, out(4);
  IPP::FIRMR_32f(in.data(), out.data(), 2, up);
  EXPECT_EQ(out, (V{1, 1, 2, 2}));
  IPP::FIRMRFree_32f(up);

  const float one[1] = {1};
  IPP::MRFState_Float* down = nullptr;
  IPP::FIRMRInitAlloc_32f(&down, 1, 2, one, 1, nullptr, 0, 0);
  V in4 = {1, 2, 3, 4}, out2(2);
  IPP::FIRMR_32f(in4.data(), out2.data(), 2, down);
  EXPECT_EQ(out2, (V{1, 3}));
  EXPECT_EQ(IPP::FIRMRGetBufSize_32f(1, 1, 2), 1);
  IPP::FIRMRFree_32f(down);
  IPP::FIRMRFree_32f(nullptr);
}

// Rational ratios, phases and block splits against the direct definition.
TEST(IPPMultirate, MatchesUpsampleFilterDecimate) {
  struct Case {
    int U, D, T, upPhase, downPhase;
  };
  const Case cases[] = {{2, 1, 7, 0, 0}, {3, 2, 10, 1, 0}, {2, 3, 9, 0, 2}, {4, 1, 16, 3, 0},
                        {1, 1, 5, 0, 0}, {5, 4, 23, 2, 3}, {3, 3, 2, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.U << "/" << c.D << " T " << c.T << " phases " << c.upPhase << ","
                                    << c.downPhase);
    const D hd = Noise(size_t(c.T), unsigned(c.T));
    const V h(hd.begin(), hd.end());
    const D xd = Noise(size_t(c.D) * 30, 4);
    const V x(xd.begin(), xd.end());
    const size_t outputs = size_t(c.U) * 30;
    const V ref = DirectMR(h, c.U, c.D, c.downPhase - c.upPhase, x, outputs);

    IPP::MRFState_Float* s = nullptr;
    IPP::FIRMRInitAlloc_32f(&s, c.U, c.D, h.data(), c.T, nullptr, c.upPhase, c.downPhase);
    ASSERT_NE(s, nullptr);
    V y(outputs);
    size_t done = 0;
    for (int k : {1, 4, 7, 18}) {
      IPP::FIRMR_32f(x.data() + done * size_t(c.D), y.data() + done * size_t(c.U), k, s);
      done += size_t(k);
    }
    for (size_t m = 0; m < outputs; ++m) ASSERT_NEAR(y[m], ref[m], 1e-5) << m;

    // In place: the same outputs from a buffer that held the inputs.
    IPP::FIRMRReset_32f(&s, c.U, c.D, h.data(), c.T, c.upPhase, c.downPhase);
    V buf(std::max(x.size(), outputs), 0.0f);
    std::copy(x.begin(), x.end(), buf.begin());
    IPP::FIRMR_32f(buf.data(), buf.data(), 30, s);
    for (size_t m = 0; m < outputs; ++m) ASSERT_NEAR(buf[m], ref[m], 1e-5) << "in place " << m;
    IPP::FIRMRFree_32f(s);
  }
}

TEST(IPPMultirate, HistoryResetAndBadArguments) {
  const float h[3] = {1, 2, 3};
  IPP::MRFState_Float* s = nullptr;
  IPP::FIRMRReset_32f(&s, 1, 1, h, 3, 0, 0);  // creates
  ASSERT_NE(s, nullptr);
  V x = {1, 0, 0}, y(3);
  IPP::FIRMR_32f(x.data(), y.data(), 3, s);
  EXPECT_EQ(y, (V{1, 2, 3}));
  V hist(3);
  IPP::FIRMRGetDlyLine_32f(s, hist.data());
  EXPECT_EQ(hist, (V{0, 0, 1}));  // newest first
  // A restored history continues the impulse response.
  IPP::FIRMRSetDlyLine_32f(s, V{0, 1, 0}.data());
  V zeros(2, 0.0f), tail(2);
  IPP::FIRMR_32f(zeros.data(), tail.data(), 2, s);
  EXPECT_EQ(tail, (V{3, 0}));
  IPP::FIRMRSetDlyLine_32f(s, V{1, 0, 0}.data());
  IPP::FIRMRReset_32f(&s, 1, 1, h, 3, 0, 0);
  IPP::FIRMR_32f(zeros.data(), tail.data(), 2, s);
  EXPECT_EQ(tail, (V{0, 0}));
  IPP::FIRMRFree_32f(s);

  // Factors below 1 or phases outside their factor create nothing: such a
  // state would read outside the caller's arrays.
  const int bad[][4] = {{0, 1, 0, 0}, {1, 0, 0, 0}, {2, 1, 2, 0}, {2, 2, 0, 2}, {2, 2, -1, 0}};
  for (const auto& b : bad) {
    IPP::MRFState_Float* none = nullptr;
    IPP::FIRMRInitAlloc_32f(&none, b[0], b[1], h, 3, nullptr, b[2], b[3]);
    EXPECT_EQ(none, nullptr) << b[0] << " " << b[1] << " " << b[2] << " " << b[3];
  }
  IPP::MRFState_Float* none = nullptr;
  IPP::FIRMRInitAlloc_32f(&none, 1, 1, nullptr, 3, nullptr, 0, 0);
  IPP::FIRMRInitAlloc_32f(&none, 1, 1, h, 0, nullptr, 0, 0);
  EXPECT_EQ(none, nullptr);
}

namespace {

struct MRShape {
  int U, D, T, upPhase, downPhase;
};

// Inputs of a call, block after block: sizes that are and are not multiples
// of the vector width, single inputs, and calls longer than the kernels'
// internal chunk.
const std::vector<int> kSplits = {1, 7, 8, 13, 16, 33, 64, 100, 3000, 5, 512};

V RunMR(const MRShape& c, const V& h, const V& x, const std::vector<int>& splits, bool scalar) {
  IPP::MRFState_Float* s = nullptr;
  IPP::FIRMRInitAlloc_32f(&s, c.U, c.D, h.data(), c.T, nullptr, c.upPhase, c.downPhase);
  EXPECT_NE(s, nullptr);
  V y;
  size_t at = 0;
  for (size_t b = 0; at + size_t(c.D) <= x.size(); ++b) {
    const int k = std::min<int>(splits[b % splits.size()], int((x.size() - at) / size_t(c.D)));
    V out(size_t(k) * size_t(c.U));
    (scalar ? IPP::FIRMRScalar_32f : IPP::FIRMR_32f)(x.data() + at, out.data(), k, s);
    y.insert(y.end(), out.begin(), out.end());
    at += size_t(k) * size_t(c.D);
  }
  IPP::FIRMRFree_32f(s);
  return y;
}

}  // namespace

// The blocked kernels against the plain one-dot-product-per-output form:
// equal within rounding (1e-6 of the largest possible sum, sum |h| max |x|:
// both forms add at most L rounded products of that size, L <= 84 here),
// and bit-identical however the signal is cut into calls.
TEST(IPPMultirate, BlockedKernelsMatchTheScalarForm) {
  const MRShape shapes[] = {
      {4, 1, 128, 0, 0},  // level meter true peak
      {4, 1, 64, 0, 0},   // its fast form
      {4, 1, 96, 0, 0},   // tape upsampler
      {1, 4, 84, 0, 0},   // tape downsampler
      {9, 1, 216, 0, 0}, {8, 1, 61, 3, 0}, {2, 1, 7, 1, 0}, {3, 1, 31, 2, 0},
      {1, 2, 33, 0, 1},  {1, 3, 50, 0, 2}, {1, 1, 19, 0, 0}, {1, 5, 3, 0, 4},
      {6, 1, 1, 5, 0},
      {1, 4, 4, 0, 1},  {1, 2, 3, 0, 0},  // as short as the de-interleaving by vectors takes
  };
  for (const MRShape& c : shapes) {
    SCOPED_TRACE(testing::Message() << c.U << "/" << c.D << " T " << c.T << " phases " << c.upPhase << ","
                                    << c.downPhase);
    const D hd = Noise(size_t(c.T), unsigned(c.T) + 1);
    const V h(hd.begin(), hd.end());
    const D xd = Noise(size_t(c.D) * 6000, 9);
    const V x(xd.begin(), xd.end());
    double sumH = 0;
    for (float t : h) sumH += std::fabs(t);
    const double tolerance = 1e-6 * sumH;  // inputs lie in [-1, 1]

    const V reference = RunMR(c, h, x, {37}, true);
    const V whole = RunMR(c, h, x, {int(x.size())}, false);
    const V split = RunMR(c, h, x, kSplits, false);
    ASSERT_EQ(whole.size(), reference.size());
    ASSERT_EQ(split.size(), reference.size());
    for (size_t m = 0; m < reference.size(); ++m) {
      ASSERT_NEAR(whole[m], reference[m], tolerance) << m;
      ASSERT_EQ(split[m], whole[m]) << m;
    }
  }
}
