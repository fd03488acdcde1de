/*
 * Checks the window, generator, convolution and decibel routines of IPP against closed formulas,
 * short hand-worked arrays and, for levels, the standard exponential. Windows and convolutions run
 * in both float and double on the same expected values. Level conversions are repeated over
 * several lengths so that the block path and the remainder path meet the same inputs. Random
 * generator states are heap objects that a test creates, draws from and then frees.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "math/IPPLevel.h"
#include "math/IPPSignal.h"

namespace {
using V = std::vector<float>;

// Starting from ones leaves the bare window shape in the buffer even when the routine multiplies
// its window into existing data, as the Kaiser one does. T must be named by the caller, because it
// appears only in the result and not in the arguments.
template <typename T, typename F>
std::vector<T> WindowOfOnes(uint32_t n, F apply) {
  std::vector<T> w(n, T(1));
  apply(n, w.data());
  return w;
}
}  // namespace

TEST(IPPWindows, KnownShapesInBothPrecisions) {
  struct Case {
    const char* name;
    uint32_t n;
    std::vector<double> expected;
    void (*f32)(uint32_t, float*);
    void (*f64)(uint32_t, double*);
  };
  // The type of each function pointer field picks the float or double overload of the same name.
  // Both end points are part of the window, so four Bartlett points rise as 0, 2/3. Length 1 must
  // give 1, although the usual n - 1 divisor would be zero.
  const Case cases[] = {
      {"hann 5", 5, {0, 0.5, 1, 0.5, 0}, IPP::WinHann, IPP::WinHann},
      {"bartlett 5", 5, {0, 0.5, 1, 0.5, 0}, IPP::WinBartlett, IPP::WinBartlett},
      {"bartlett 4", 4, {0, 2.0 / 3, 2.0 / 3, 0}, IPP::WinBartlett, IPP::WinBartlett},
      {"hamming 3", 3, {0.08, 1, 0.08}, IPP::WinHamming, IPP::WinHamming},
      {"length 1", 1, {1}, IPP::WinHann, IPP::WinHann},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto w32 = WindowOfOnes<float>(c.n, c.f32);
    const auto w64 = WindowOfOnes<double>(c.n, c.f64);
    for (uint32_t i = 0; i < c.n; ++i) {
      EXPECT_NEAR(w32[i], c.expected[i], 2e-7) << i;
      EXPECT_NEAR(w64[i], c.expected[i], 2e-7) << i;
    }
  }
}

TEST(IPPWindows, BlackmanAndKaiser) {
  // alpha = -0.16 is the classic Blackman: 0.42 - 0.5 cos + 0.08 cos 2.
  const auto b = WindowOfOnes<float>(5, [](uint32_t n, float* v) { IPP::WinBlackman(n, v, -0.16f); });
  EXPECT_NEAR(b[0], 0.0f, 1e-7);
  // Point 1 of 5 is a quarter of the way along: cos is 0 and cos 2 is -1, which leaves 0.42 - 0.08
  // = 0.34.
  EXPECT_NEAR(b[1], 0.42f - 0.0f + 0.08f * -1.0f, 1e-6);
  EXPECT_NEAR(b[2], 1.0f, 1e-6);
  const auto bd = WindowOfOnes<double>(5, [](uint32_t n, double* v) { IPP::WinBlackman(n, v, -0.16f); });
  EXPECT_NEAR(bd[1], 0.34, 1e-7);

  const V data = {0.5f, -2, 3, 4, 5};
  V k = data;
  IPP::WinKaiser(5, k.data(), 0.0f);
  // Shape 0 is a flat window, so arbitrary data must come back bit for bit; this also shows that
  // the window multiplies the buffer instead of replacing it.
  EXPECT_EQ(k, data);
  const auto kw = WindowOfOnes<double>(9, [](uint32_t n, double* v) { IPP::WinKaiser(n, v, 2.0f); });
  const auto kf = WindowOfOnes<float>(9, [](uint32_t n, float* v) { IPP::WinKaiser(n, v, 2.0f); });
  // I0(2 sqrt(16 - 9)) / I0(8), I0 from its series.
  auto i0 = [](double x) {
    double s = 1, t = 1;
    // t holds (x/2)^k / k!, and the series adds its square.
    for (int k = 1; k < 60; ++k) t *= x / 2 / k, s += t * t;
    return s;
  };
  // Nine points lie within 4 of the centre, so shape 2 gives 2 * 4 = 8 in the denominator. Point 1
  // is 3 from the centre, hence 16 - 9 = 7 under the root; the end point has 0 there, and I0(0) =
  // 1.
  EXPECT_NEAR(kw[1], i0(2 * std::sqrt(7.0)) / i0(8), 1e-9);
  EXPECT_NEAR(kf[1], kw[1], 1e-6);
  EXPECT_NEAR(kw[4], 1.0, 1e-12);
  EXPECT_NEAR(kw[0], 1.0 / i0(8), 1e-9);
  EXPECT_EQ(kw[0], kw[8]);
}

TEST(IPPGenerators, RampSineAndUniform) {
  V r(3);
  IPP::Ramp(3, r.data(), 0, 1);
  // The ramp includes both ends, so the step is 1 / (3 - 1). A single point takes the start value.
  EXPECT_EQ(r, (V{0, 0.5f, 1}));
  V one = {9};
  IPP::Ramp(1, one.data(), 0.25f, 1);
  EXPECT_EQ(one[0], 0.25f);

  V s(5, 9.0f);
  // The third argument is the period in samples: 4 gives 0, 2, 0, -2 and then 0 again. A period of
  // 0 must leave the buffer as it was.
  IPP::Sine(5, s.data(), 4, 2.0f);
  EXPECT_NEAR(s[0], 0, 1e-6);
  EXPECT_NEAR(s[1], 2, 1e-6);
  EXPECT_NEAR(s[3], -2, 1e-6);
  EXPECT_NEAR(s[4], 0, 1e-6);
  V u(2, 9.0f);
  IPP::Sine(2, u.data(), 0, 1.0f);
  EXPECT_EQ(u, V(2, 9.0f));

  IPP::RandUniState* st = nullptr;
  IPP::RandUniformInitAlloc(&st, 0.0f, 1.0f, 0);
  ASSERT_NE(st, nullptr);
  float first = 0;
  IPP::RandUniform(st, 1, &first);
  // Pins the start of the sequence for seed 0; changing the generator would change each result
  // that depends on a seed.
  EXPECT_FLOAT_EQ(first, 38.0f / 32767.0f);
  // The sequence continues across calls exactly as one long call.
  IPP::RandUniState* whole = nullptr;
  IPP::RandUniformInitAlloc(&whole, -2.0f, 3.0f, 12345);
  IPP::RandUniState* parts = nullptr;
  IPP::RandUniformInitAlloc(&parts, -2.0f, 3.0f, 12345);
  V a(1000), b(1000);
  IPP::RandUniform(whole, 1000, a.data());
  IPP::RandUniform(parts, 400, b.data());
  IPP::RandUniform(parts, 600, b.data() + 400);
  EXPECT_EQ(a, b);
  for (float v : a) {
    EXPECT_GE(v, -2.0f);
    EXPECT_LE(v, 3.0f);
  }
  IPP::RandUniformFree(st);
  IPP::RandUniformFree(whole);
  IPP::RandUniformFree(parts);
  IPP::RandUniformFree(nullptr);
  // A null place for the state is accepted and ignored.
  IPP::RandUniformInitAlloc(nullptr, 0, 1, 0);
}

TEST(IPPConvolution, FullLinearConvolution) {
  struct Case {
    V a, b, expected;
  };
  // The result has a + b - 1 elements. For {1, 2} and {1, 1, 1} they are 1, 1+2, 1+2 and 2, and
  // swapping the inputs must not matter. The last case has two lone ones, which place two separate
  // copies of {1, 2, 3}.
  const Case cases[] = {
      {{1, 2}, {1, 1, 1}, {1, 3, 3, 2}},
      {{1, 1, 1}, {1, 2}, {1, 3, 3, 2}},
      {{2}, {1, -1, 3}, {2, -2, 6}},
      {{1, 2, 3}, {4, 5, 6}, {4, 13, 28, 27, 18}},
      {{1, 0, 0, 0, 0, 1}, {1, 2, 3}, {1, 2, 3, 0, 0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    // The 99 filling shows up in the result if the routine adds to the output without clearing it
    // first.
    V out(c.a.size() + c.b.size() - 1, 99.0f);
    IPP::Conv(uint32_t(c.a.size()), c.a.data(), uint32_t(c.b.size()), c.b.data(), out.data());
    EXPECT_EQ(out, c.expected);
    std::vector<double> da(c.a.begin(), c.a.end()), db(c.b.begin(), c.b.end()), dout(out.size());
    IPP::Conv(uint32_t(da.size()), da.data(), uint32_t(db.size()), db.data(), dout.data());
    EXPECT_EQ(std::vector<float>(dout.begin(), dout.end()), c.expected);
  }
  V none = {7};
  IPP::Conv(0, none.data(), 1, none.data(), none.data());
  EXPECT_EQ(none[0], 7.0f);
}

TEST(IPPLevel, DecibelsToAmplitude) {
  struct Case {
    float db, amp;
  };
  // Amplitude is 10^(dB/20). -400 dB is the lowest level that still converts, to 1e-20; anything
  // below it becomes exactly 0.
  const Case cases[] = {{0, 1}, {-6.0206f, 0.5f}, {20, 10}, {-400, 1e-20f}, {-400.5f, 0}, {-1000, 0}};
  // Every count from 1 to 9 puts each value once in the blocks of four and
  // once in the remainder.
  for (uint32_t n = 1; n <= 9; ++n) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.db << " dB, n " << n);
      V in(n, c.db), out(n, -1.0f);
      IPP::DbToAmp(n, in.data(), out.data());
      for (float v : out) {
        if (c.amp == 0)
          EXPECT_EQ(v, 0.0f);
        else
          EXPECT_NEAR(v, c.amp, c.amp * 2e-6f);
      }
      IPP::DbToAmp(n, in.data(), in.data());  // in place
      EXPECT_EQ(in, out);
    }
  }
}

TEST(IPPLevel, AmplitudeToDecibels) {
  struct Case {
    float amp, db, tol;
  };
  // A tolerance of 0 selects an exact comparison, used where the -400 floor must be returned as
  // is: for zero, negative and too small inputs. 9e-21 lies just under the 1e-20 limit.
  const Case cases[] = {{1, 0, 1e-6f},      {0.5f, -6.0206f, 1e-4f}, {10, 20, 2e-5f},  {0, -400, 0},
                        {-1, -400, 0},      {1e-20f, -400, 1e-3f},   {9e-21f, -400, 0}, {1e-30f, -400, 0},
                        {3.0e38f, 769.54f, 0.01f}};
  for (uint32_t n = 1; n <= 9; ++n) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.amp << ", n " << n);
      V in(n, c.amp), out(n, 1.0f);
      IPP::AmpToDb(n, in.data(), out.data());
      for (float v : out) {
        if (c.tol == 0)
          EXPECT_EQ(v, c.db);
        else
          EXPECT_NEAR(v, c.db, c.tol);
      }
    }
  }
  // Natural logarithm with a custom floor.
  const V x = {std::exp(1.0f), 0.001f, 1, 2, -1};
  V y(5);
  // The result is 2 * ln(x); inputs under 0.01, here 0.001 and -1, give the floor value -7 without
  // a logarithm being taken.
  IPP::LogConvert(5, x.data(), y.data(), 0.01f, -7.0f, 2.0f);
  EXPECT_NEAR(y[0], 2.0f, 1e-6);
  EXPECT_EQ(y[1], -7.0f);
  EXPECT_EQ(y[2], 0.0f);
  EXPECT_NEAR(y[3], 2 * std::log(2.0f), 1e-6);
  EXPECT_EQ(y[4], -7.0f);
}

// The block approximation agrees with the scalar functions over the range
// of levels in use.
TEST(IPPLevel, BlockAndScalarPathsAgree) {
  V db(4001);
  // Levels run from -399.9 to 400.1 dB, staying above the floor so that the way back can recover
  // each one. 4001 is a multiple of four plus one, which leaves one element for the remainder.
  for (size_t i = 0; i < db.size(); ++i) db[i] = -399.9f + 0.2f * float(i);
  V amp(db.size());
  IPP::DbToAmp(uint32_t(db.size()), db.data(), amp.data());
  for (size_t i = 0; i < db.size(); ++i)
    ASSERT_NEAR(amp[i], std::exp(db[i] * 0.115129255f), std::exp(db[i] * 0.115129255f) * 3e-7f) << db[i];
  V back(db.size());
  IPP::AmpToDb(uint32_t(amp.size()), amp.data(), back.data());
  for (size_t i = 0; i < db.size(); ++i) ASSERT_NEAR(back[i], db[i], 2e-4f) << db[i];
}
