/*
 * Checks running smoothers, window sums, window maxima and level detectors against results found
 * another way: a direct sum over the window, a closed formula, or a second instance stepped one
 * sample at a time. Accuracy is judged with tolerances against the formulas, while block, paired
 * and replayed Hann processing is compared bit for bit with plain processing. The signals are
 * fixed patterns or come from seeded generators, so a failing index repeats from run to run. Tests
 * share no objects, but within a test the order of calls matters, because a smoother carries its
 * window from one call to the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <random>
#include <vector>

#include "BlocksTestSupport.h"
#include "dsp/kernels/RunningSmoothers.h"

namespace {

const double kPi = 3.14159265358979323846;

// Values lie in [lo, hi), so the default range is never negative; the sliding maximum test relies
// on that when it starts its reference at 0.
std::vector<double> Noise(size_t n, unsigned seed, double lo = 0.0, double hi = 1.0) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> d(lo, hi);
  std::vector<double> v(n);
  for (auto& x : v) x = d(gen);
  return v;
}

TEST(RunningExp, CoefficientStepAndBank) {
  RunningExp<float> e;
  // A time of 0 gives coefficient 1: the state jumps to the input, so the output equals the input
  // exactly.
  e.Init(0.0f, 48000.0f, 0.0f);
  EXPECT_EQ(1.0f, e.coefficient);
  EXPECT_EQ(0.3f, e.Process(0.3f));
  EXPECT_EQ(-2.0f, e.Process(-2.0f));

  // 0.01 s at 48000 Hz is 480 samples, hence a = 1 - exp(-1/480), about 0.00208. A step from 0.5
  // to 1 covers the fraction a of the remaining 0.5 in one sample.
  e.Init(0.01f, 48000.0f, 0.5f);
  const float a = static_cast<float>(1.0 - std::exp(-1.0 / 480.0));
  EXPECT_FLOAT_EQ(a, e.coefficient);
  EXPECT_EQ(0.5f, e.state);
  EXPECT_FLOAT_EQ(0.5f + 0.5f * a, e.Process(1.0f));
  // Reset goes back to the value given to Init, not to 0.
  e.Reset();
  EXPECT_EQ(0.5f, e.state);

  // 480 samples of a step reach 1 - 1/e.
  RunningExp<double> d;
  d.Init(0.01f, 48000.0f, 0.0);
  double y = 0;
  for (int i = 0; i < 480; ++i) y = d.Process(1.0);
  EXPECT_NEAR(1 - std::exp(-1.0), y, 1e-3);

  RunningExps<float> bank;
  bank.Init(3, 0.01f, 48000.0f, 0.25f);
  ASSERT_EQ(3u, bank.size());
  EXPECT_EQ(0.25f, bank[2].state);
  EXPECT_FLOAT_EQ(a, bank[1].coefficient);
}

TEST(RunningExp2, RiseFallAndFlush) {
  RunningExp2<float> e;
  // A rise coefficient of 1 reaches a larger input at once; a fall coefficient of 0.5 halves the
  // distance to a smaller one, so 1 falls to 0.5 and then 0.25.
  e.riseCoefficient = 1.0f;
  e.fallCoefficient = 0.5f;
  EXPECT_EQ(1.0f, e.Process(1.0f));
  EXPECT_EQ(0.5f, e.Process(0.0f));
  EXPECT_EQ(0.25f, e.Process(0.0f));
  // Halving gives 7.5e-31, which a float can still hold, so the exact 0 comes from a flush and not
  // from underflow.
  e.state = 1.5e-30f;
  EXPECT_EQ(0.0f, e.Process(0.0f));
}

// Reference: (1/L) sum_{i < L} x[n - i] (1 - cos(2 pi (i + 0.5) / L)), with
// samples before the start taken as the reset value.
double HannReference(const std::vector<double>& x, size_t n, unsigned h, double reset) {
  // For h >= 1 the weights sum to L, so a constant keeps its value: L = 3 gives 0.5 + 2 + 0.5 = 3.
  // For h = 0 the one weight is 1 - cos(pi) = 2, so this reference does not fit a window of a
  // single value.
  const unsigned L = 2 * h + 1;
  double s = 0;
  for (unsigned i = 0; i < L; ++i) {
    // Testing n >= i first keeps the unsigned n - i from wrapping.
    double v = n >= i ? x[n - i] : reset;
    s += v * (1 - std::cos(2 * kPi * (i + 0.5) / L));
  }
  return s / L;
}

// Each typed test on this fixture runs once with TypeParam float and once with double.
template <typename T>
class RunningHannTyped : public ::testing::Test {};
using HannTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(RunningHannTyped, HannTypes);

TYPED_TEST(RunningHannTyped, MatchesDirectWeightedMeanOverManyPeriods) {
  const double tol = std::is_same<TypeParam, float>::value ? 2e-5 : 1e-12;
  for (unsigned h : {1u, 4u, 37u}) {
    for (double reset : {0.0, 0.75}) {
      RunningHann<TypeParam> r;
      r.Init(h, static_cast<TypeParam>(reset));
      // Twenty full windows let errors in a recursive update build up, and 7 more samples end the
      // run at a different place in the window: h = 37 gives 20 * 75 + 7 = 1507.
      std::vector<double> x = Noise(20 * (2 * h + 1) + 7, h);
      for (size_t n = 0; n < x.size(); ++n) {
        double got = r.Process(static_cast<TypeParam>(x[n]));
        ASSERT_NEAR(HannReference(x, n, h, reset), got, tol) << "h " << h << " reset " << reset << " n " << n;
      }
    }
  }
}

// Blocks give the bits of sample-by-sample processing, whatever the cuts:
// across window turns, from a filled start, through silence (the flush to
// 0) and loud stretches, and after a second Init.
TYPED_TEST(RunningHannTyped, BlocksGiveTheBitsOfSampleBySample) {
  // The loop below wraps its index with % 9, which has to stay equal to the number of entries
  // here.
  const unsigned cuts[] = {1, 7, 64, 3, 512, 5, 200, 2, 1000};
  for (unsigned h : {0u, 1u, 4u, 37u, 1200u})
    for (double reset : {0.0, 0.75}) {
      RunningHann<TypeParam> single, block;
      single.Init(h + 3, TypeParam(0.5));
      block.Init(h + 3, TypeParam(0.5));
      // block is fed single's output rather than 0.25, so the two hold different histories.
      // Anything the second Init failed to clear would make them differ.
      for (int k = 0; k < 11; ++k) block.Process(single.Process(TypeParam(0.25)));
      single.Init(h, static_cast<TypeParam>(reset));
      block.Init(h, static_cast<TypeParam>(reset));
      std::vector<double> x = Noise(6000, h + 5, -1.0, 1.0);
      for (size_t n = 1500; n < 2500; ++n) x[n] = 0.0;
      // Rounding errors left by values near 1e6 are large beside the samples of at most 1 that
      // follow, so the two paths agree in bits only if they round alike.
      for (size_t n = 3000; n < 3100; ++n) x[n] *= 1e6;
      std::vector<TypeParam> in(x.begin(), x.end()), want(in.size()), got(in.size());
      for (size_t n = 0; n < in.size(); ++n) want[n] = single.Process(in[n]);
      size_t at = 0;
      for (unsigned c = 0; at < in.size(); c = (c + 1) % 9) {
        const unsigned len = unsigned(std::min<size_t>(cuts[c], in.size() - at));
        block.ProcessBlock(in.data() + at, got.data() + at, len);
        at += len;
      }
      // memcmp tells 0 from -0 and accepts identical NaNs; == would do neither.
      for (size_t n = 0; n < in.size(); ++n)
        ASSERT_EQ(0, std::memcmp(&want[n], &got[n], sizeof(TypeParam)))
            << "h " << h << " reset " << reset << " n " << n << ": " << want[n] << " " << got[n];
      // In place as well.
      std::vector<TypeParam> again = in;
      // want is computed again because this pass starts from Reset and not from the state the
      // earlier pass ended in.
      single.Reset();
      block.Reset();
      for (size_t n = 0; n < in.size(); ++n) want[n] = single.Process(in[n]);
      block.ProcessBlock(again.data(), again.data(), unsigned(again.size()));
      for (size_t n = 0; n < in.size(); ++n) ASSERT_EQ(0, std::memcmp(&want[n], &again[n], sizeof(TypeParam))) << n;
    }
}

// Two windows in one pass give each window's own blocks to the bit: windows
// of different lengths (one of a single value) at different positions, in
// place and apart, blocks that end on and off a window's turn, then each
// window alone again from the state the pair left.
TEST(RunningHann, PairedBlocksKeepEachWindowsBits) {
  BlocksTest::Noise noise(21);
  std::vector<float> x(3000), z(3000);
  for (size_t i = 0; i < x.size(); ++i) {
    x[i] = std::fabs(noise());
    // 250 samples of noise alternate with 250 of silence, longer than the windows of 15, 33 and 63
    // values, so those empty completely.
    z[i] = i % 500 < 250 ? 2.0f * std::fabs(noise()) : 0.0f;
  }
  // A half length h means 2h + 1 values: the pairs are windows of 577 and 33, 1 and 15, 63 and 63,
  // 11 and 865.
  const struct {
    unsigned halfA, halfB;
  } pairs[] = {{288, 16}, {0, 7}, {31, 31}, {5, 432}};
  for (const auto& p : pairs) {
    SCOPED_TRACE(testing::Message() << "half lengths " << p.halfA << " " << p.halfB);
    RunningHann<float> a, b, soloA, soloB;
    a.Init(p.halfA, 0.0f);
    soloA.Init(p.halfA, 0.0f);
    b.Init(p.halfB, 0.0f);
    soloB.Init(p.halfB, 0.0f);
    // b works in place, so yb starts as a copy of its input z and turns into output as posB
    // advances.
    std::vector<float> ya(x.size()), yb = z, wantA(x.size()), wantB(z.size());
    soloB.ProcessBlock(z.data(), wantB.data(), 13);
    b.ProcessBlock(yb.data(), yb.data(), 13);  // b another position in its window
    // 577 and 33 are the exact window lengths of the first pair, and 0 checks that an empty call
    // moves neither window. The sizes add up to 1639, so with the 13 samples before and the 200
    // after, posB ends at 1852, within the 3000 available.
    const unsigned sizes[] = {64, 1, 577, 0, 64, 33, 900};
    size_t pos = 0, posB = 13;
    for (unsigned k = 0; k < 7; ++k) {
      const unsigned n = sizes[k];
      soloA.ProcessBlock(x.data() + pos, wantA.data() + pos, n);
      soloB.ProcessBlock(z.data() + posB, wantB.data() + posB, n);
      RunningHann<float>::ProcessBlockPair(a, x.data() + pos, ya.data() + pos, b, yb.data() + posB, yb.data() + posB,
                                           n);
      pos += n;
      posB += n;
    }
    // From here the paired windows run separately, which shows that the pair call left each one in
    // a state that ordinary calls can continue.
    soloA.ProcessBlock(x.data() + pos, wantA.data() + pos, 200);
    a.ProcessBlock(x.data() + pos, ya.data() + pos, 200);
    soloB.ProcessBlock(z.data() + posB, wantB.data() + posB, 200);
    b.ProcessBlock(yb.data() + posB, yb.data() + posB, 200);
    pos += 200;
    posB += 200;
    // Only the processed part is compared. Past posB, yb still holds raw input while wantB holds
    // zeros.
    ASSERT_EQ(0, std::memcmp(wantA.data(), ya.data(), pos * sizeof(float)));
    ASSERT_EQ(0, std::memcmp(wantB.data(), yb.data(), posB * sizeof(float)));
  }
}

// With constant replay, a window gives the bits of one without it: long
// constant stretches (played back) left mid-block, at a block's start, on a
// window's turn, by a value of the other sign of zero, by a single sample
// and by Process, AdvanceSilent, Reset and Init between blocks; stretches of
// Inf and NaN, which are never played back. Each signal is played back where
// it should be, so the test cannot pass by never replaying.
TYPED_TEST(RunningHannTyped, ConstantReplayKeepsTheBits) {
  typedef TypeParam T;
  const T inf = std::numeric_limits<T>::infinity(), nan = std::numeric_limits<T>::quiet_NaN();
  struct Stretch {
    T value;
    unsigned length;  // 0: noise of 300 samples
  };
  // replays says whether the signal must be played back at least once. In the third case the
  // blocks of 64 and 1 consume the 65 twos, so the 3 is the first sample of the next block. The
  // last case has no finite stretch and expects a count of 0.
  const struct {
    unsigned half;
    std::vector<Stretch> stretches;
    bool replays;
  } cases[] = {
      {37, {{T(1), 900}, {T(0.5), 700}, {T(1), 1}, {T(1), 700}}, true},
      {37, {{T(0), 0}, {T(0.25), 1200}, {T(-0.0), 400}, {T(0), 500}, {T(0), 0}}, true},
      {5, {{T(2), 60}, {T(2), 5}, {T(3), 1}, {T(2), 200}}, true},
      {0, {{T(1), 10}, {T(0), 0}, {T(4), 600}}, true},
      {120, {{T(0.75), 5000}, {T(0), 0}, {T(0.75), 3000}}, true},
      {7, {{inf, 200}, {T(1), 30}, {nan, 200}, {T(1), 900}}, true},
      {7, {{inf, 400}, {nan, 400}}, false},
  };
  // Seven sizes against the alternation of in place and apart below: over 14 blocks each size is
  // used both ways.
  const unsigned cuts[] = {64, 1, 15, 512, 3, 241, 100};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "half length " << c.half);
    std::vector<T> x;
    unsigned seed = c.half;
    for (const Stretch& s : c.stretches) {
      if (s.length == 0) {
        const std::vector<double> noise = Noise(300, ++seed, -1.0, 1.0);
        x.insert(x.end(), noise.begin(), noise.end());
      } else {
        x.insert(x.end(), s.length, s.value);
      }
    }
    // 0 leaves the window undisturbed; 1 to 4 select the step made between blocks in the switch
    // below.
    for (int interruption = 0; interruption < 5; ++interruption) {
      SCOPED_TRACE(testing::Message() << "interruption " << interruption);
      RunningHann<T> plain, replayed;
      plain.Init(c.half, T(0.5));
      replayed.Init(c.half, T(0.5));
      replayed.EnableConstantReplay();
      std::vector<T> want(x.size()), got(x.size());
      size_t at = 0;
      uint64_t replayedBefore = 0;
      for (unsigned k = 0; at < x.size(); ++k) {
        const unsigned len = unsigned(std::min<size_t>(cuts[k % 7], x.size() - at));
        plain.ProcessBlock(x.data() + at, want.data() + at, len);
        if (k % 2)
          replayed.ProcessBlock(x.data() + at, got.data() + at, len);
        else {  // in place
          std::copy(x.begin() + long(at), x.begin() + long(at + len), got.begin() + long(at));
          replayed.ProcessBlock(got.data() + at, got.data() + at, len);
        }
        at += len;
        // Every sixth block, once the window plays back, something else
        // steps it.
        if (k % 6 == 5 && replayed.GetReplayedSamples() > replayedBefore) {
          replayedBefore = replayed.GetReplayedSamples();
          // v repeats the block's last input, so if the block ended in a constant, Process
          // continues that constant.
          const T v = x[at - 1];
          switch (interruption) {
            case 1: {
              // These outputs belong to no position in want or got, so they are compared here at
              // once.
              const T a = plain.Process(v), b = replayed.Process(v);
              ASSERT_EQ(0, std::memcmp(&a, &b, sizeof(T)));
              break;
            }
            case 2:
              plain.Reset();
              replayed.Reset();
              break;
            case 3:
              // The new window is two values longer than the original and is filled with v, the
              // value that came last.
              plain.Init(c.half + 1, v);
              replayed.Init(c.half + 1, v);
              break;
            case 4:
              // AdvanceSilent stands for zero input, so it is used only after a zero. -0.0 == 0
              // holds, so negative zeros pass as well.
              if (v == T(0)) {
                plain.AdvanceSilent(3);
                replayed.AdvanceSilent(3);
              }
              break;
          }
        }
      }
      for (size_t n = 0; n < x.size(); ++n)
        ASSERT_EQ(0, std::memcmp(&want[n], &got[n], sizeof(T))) << "n " << n << ": " << want[n] << " " << got[n];
      if (interruption == 0) {
        EXPECT_EQ(c.replays, replayed.GetReplayedSamples() > 0);
      }
    }
  }
}

TEST(RunningHann, ResetValueZeroLengthAndNoDrift) {
  RunningHann<float> r;
  // The window starts filled with 0.5, so an input of 0.5 gives 0.5 from the first sample.
  r.Init(10, 0.5f);
  EXPECT_FLOAT_EQ(0.5f, r.Process(0.5f));

  RunningHann<float> one;
  // Half length 0 is a window of one value, which passes its input through unchanged.
  one.Init(0, 0.0f);
  EXPECT_EQ(1u, one.GetLength());
  EXPECT_EQ(0.25f, one.Process(0.25f));
  EXPECT_EQ(3.0f, one.Process(3.0f));

  // A constant for a thousand window periods stays at that constant.
  RunningHann<float> c;
  c.Init(50, 0.0f);
  float y = 0;
  for (int i = 0; i < 101 * 1000; ++i) y = c.Process(0.3f);
  EXPECT_NEAR(0.3f, y, 1e-6f);

  // Silence after signal returns exactly 0, not a tiny residue.
  RunningHann<float> z;
  z.Init(3, 0.0f);
  // The window holds 7 values: 20 samples fill it, and 14 zeros are two whole windows before the
  // exact check.
  for (int i = 0; i < 20; ++i) z.Process(0.9f);
  for (int i = 0; i < 14; ++i) z.Process(0.0f);
  EXPECT_EQ(0.0f, z.Process(0.0f));
}

TEST(RunningMax, MatchesSlidingMaximum) {
  for (unsigned len : {0u, 1u, 2u, 5u, 8u, 13u}) {
    RunningMax<float> m;
    m.Init(len, 0.0f);
    // Lengths 0 and 1 both behave as a window of one value.
    const unsigned L = len < 2 ? 1 : len;
    std::vector<double> x = Noise(300, len + 11);
    for (size_t n = 0; n < x.size(); ++n) {
      float got = m.Process(static_cast<float>(x[n]));
      float want = 0;
      for (size_t i = 0; i < L && i <= n; ++i) want = std::max(want, static_cast<float>(x[n - i]));
      ASSERT_EQ(want, got) << "length " << len << " n " << n;
      // Get repeats the last output without advancing the window.
      ASSERT_EQ(got, m.Get());
    }
  }
}

// Block calls of lengths that do and do not line up with the window, a
// filled start, mostly silent input with isolated peaks (as overshoots are),
// and a second Init to a shorter length, against the maximum taken over the
// window directly.
TEST(RunningMax, BlocksMatchTheWindowMaximumAcrossInits) {
  struct Case {
    unsigned length;
    float fill;
    double silent;  // share of zero inputs
  } cases[] = {{1, 0.0f, 0.0}, {2, 0.5f, 0.0}, {7, 0.0f, 0.9}, {64, 0.25f, 0.5}, {353, 0.0f, 0.97}, {353, 2.0f, 0.0}};
  const unsigned calls[] = {1, 5, 64, 7, 353, 512, 2, 100};
  std::mt19937 gen(17);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (const Case& c : cases)
    for (unsigned shorter : {0u, 1u}) {
      RunningMax<float> m;
      // The leftovers of this first use, 9 and 3, exceed every later fill (at most 2) and input
      // (below 1), so one surviving value would show in the maximum.
      m.Init(c.length + 40, 9.0f);
      // Both temporary vectors live until the end of the statement, so the pointers stay valid
      // during the call.
      m.ProcessBlock(std::vector<float>(100, 3.0f).data(), std::vector<float>(100).data(), 100);
      const unsigned L = shorter ? std::max(1u, c.length / 2) : c.length;
      m.Init(L, c.fill);  // the second Init forgets the first's inputs and length
      std::vector<float> history;
      for (unsigned call = 0; call < 16; ++call) {
        // The eight sizes are used twice. Since 8 is even, 5, 7, 512 and 100 run in place both
        // times and the others run apart.
        const unsigned n = calls[call % 8];
        std::vector<float> x(n), y(n);
        for (float& v : x) v = u(gen) < c.silent ? 0.0f : u(gen);
        if (call % 2) {
          y = x;
          m.ProcessBlock(y.data(), y.data(), n);  // in place
        } else {
          m.ProcessBlock(x.data(), y.data(), n);
        }
        for (unsigned i = 0; i < n; ++i) {
          history.push_back(x[i]);
          // The fill counts while fewer than L inputs have arrived: with L = 2 it still takes part
          // in the first output and is gone from the second.
          float want = history.size() < L ? c.fill : 0.0f;
          // The comparison keeps the unsigned subtraction from wrapping while the history is
          // shorter than the window.
          for (size_t j = history.size() > L ? history.size() - L : 0; j < history.size(); ++j)
            want = std::max(want, history[j]);
          ASSERT_EQ(want, y[i]) << "length " << L << " call " << call << " frame " << i;
        }
        ASSERT_EQ(y[n - 1], m.Get());
      }
    }
}

TEST(RunningSum, WeightedWindowSum) {
  const unsigned N = 16;
  const double b = 0.1;
  RunningSum<double> s;
  s.Init(N, 2.0, b);
  // A value j samples old weighs (1 - c)^j, with c chosen so that the weight reaches b at j = N.
  // Here 1 - c is about 0.866 and the 16 weights sum to about 6.71, so a fill of 2 reads about
  // 13.43.
  const double c = 1 - std::pow(b, 1.0 / N);
  double geometric = 0;
  for (unsigned j = 0; j < N; ++j) geometric += std::pow(1 - c, j);
  EXPECT_NEAR(2.0 * geometric, s.Get(), 1e-9);

  std::vector<double> x = Noise(200, 3);
  for (size_t n = 0; n < x.size(); ++n) {
    s.Push(x[n]);
    double want = 0;
    for (unsigned j = 0; j < N; ++j) want += std::pow(1 - c, j) * (n >= j ? x[n - j] : 2.0);
    ASSERT_NEAR(want, s.Get(), 1e-9) << n;
  }
  // The oldest value weighs about b.
  EXPECT_NEAR(b, std::pow(1 - c, N), 1e-12);

  RunningSum<float> empty;
  // A window of length 0 holds nothing, so neither the fill nor a push changes its sum.
  empty.Init(0, 1.0f, 0.5f);
  empty.Push(3.0f);
  EXPECT_EQ(0.0, empty.Get());

  RunningSums<double> bank;
  bank.Init(2, N, 0.0, b);
  // The push must reach one member only; the newest value weighs 1, so that member reads exactly
  // 1.
  bank[1].Push(1.0);
  EXPECT_EQ(1.0, bank[1].Get());
  EXPECT_EQ(0.0, bank[0].Get());
}

TEST(RunningMaxApprox, FourthRootOfWeightedFourthPowers) {
  const unsigned N = 32;
  RunningMaxApprox<float> m;
  m.Init(N, 0.0f, 0.5f);
  EXPECT_EQ(0.0f, m.Get());
  const double c = 1 - std::pow(0.5f, 1.0f / N);
  std::vector<double> x = Noise(100, 5, -1, 1);
  for (size_t n = 0; n < x.size(); ++n) {
    m.Push(static_cast<float>(x[n]));
    double s = 0;
    // Inputs are not rectified: a negative one is raised to 1e-8 and adds next to nothing. With
    // the factor 2 / N, a steady positive input v over a full window reads about 1.10 v, slightly
    // above the true maximum.
    for (unsigned j = 0; j < N && j <= n; ++j) s += std::pow(1 - c, j) * std::pow(std::max(x[n - j], 1e-8), 4);
    ASSERT_NEAR(std::pow(2.0 / N, 0.25) * std::pow(s, 0.25), m.Get(), 1e-4) << n;
  }
}

TEST(RunningSumInt, ExactSumWithoutDriftAndAtFullScale) {
  // N = 4, magnitude 1: the scale is 2^29, so multiples of 1/1024 quantise exactly.
  RunningSumInt s;
  s.Init(4, 1.0f, 0.0f);
  std::mt19937 gen(7);
  std::uniform_int_distribution<int> d(-1024, 1024);
  std::deque<int> last(4, 0);
  for (int i = 0; i < 2000000; ++i) {
    int k = d(gen);
    last.pop_front();
    last.push_back(k);
    float got = s.Process(k / 1024.0f);
    // The exact comparison is valid because sum stays within 4096 in magnitude, and such a sum
    // over 1024 is exact in a float. An error that stayed in the running total would still be
    // there in the last nine steps, which are all checked.
    if (i % 9973 == 0 || i > 1999990) {
      int sum = last[0] + last[1] + last[2] + last[3];
      ASSERT_EQ(sum / 1024.0f, got) << i;
    }
  }
  // Every input at the largest magnitude: the exact total is 2^31.
  for (unsigned n : {1u, 2u, 3u}) {
    RunningSumInt full;
    full.Init(n, 0.5f, 0.0f);
    float got = 0;
    // 2^31 is one more than a signed 32-bit integer can hold, so this is the edge of that range.
    for (unsigned i = 0; i < n; ++i) got = full.Process(0.5f);
    EXPECT_NEAR(0.5f * n, got, 1e-6f * n) << n;
    // After n more inputs the positive values have all left, taking the total from one extreme to
    // the other.
    for (unsigned i = 0; i < n; ++i) got = full.Process(-0.5f);
    EXPECT_NEAR(-0.5f * n, got, 1e-6f * n) << n;
  }
  RunningSumInt filled;
  filled.Init(8, 2.0f, 0.25f);
  // One input replaces one of the eight fills: 7 * 0.25 + 1 = 2.75.
  EXPECT_FLOAT_EQ(0.25f * 7 + 1.0f, filled.Process(1.0f));
}

TEST(Detectors, RmsReadsSinePeakAndGroupsAverageChannels) {
  const float fs = 48000;
  DSP::RmsDetector rms;
  rms.SetTime(fs, 0.05f);
  DSP::RmsDetectorGroup group(2);
  group.SetTime(fs, 0.05f);
  std::vector<float> sine(48000), zeros(48000, 0.0f), outGroup(48000);
  // The detector doubles the mean square before the root, so a sine reads its peak: 0.8 gives a
  // mean square of 0.32, doubled 0.64, root 0.8. One second is 20 times the 0.05 s setting, enough
  // to settle.
  for (size_t i = 0; i < sine.size(); ++i) sine[i] = 0.8f * static_cast<float>(std::sin(2 * kPi * 1000 * i / fs));
  const float* chans[2] = {sine.data(), sine.data()};
  group.Process(48000, chans, outGroup.data());
  // The single detector overwrites its buffer, so it works on a copy; sine is needed again below.
  std::vector<float> single = sine;
  rms.Process(48000, single.data());
  EXPECT_NEAR(0.8f, single.back(), 0.01f);
  EXPECT_FLOAT_EQ(single.back(), outGroup.back());
  EXPECT_FLOAT_EQ(single.back(), rms.GetLastOutput());

  // A silent second channel halves the mean square.
  DSP::RmsDetectorGroup half(2);
  half.SetTime(fs, 0.05f);
  const float* mixed[2] = {sine.data(), zeros.data()};
  half.Process(48000, mixed, outGroup.data());
  // The channels average to a mean square of 0.16; doubled that is 0.32, whose root is about
  // 0.566.
  EXPECT_NEAR(0.8f / std::sqrt(2.0f), outGroup.back(), 0.01f);
  half.Reset();
  EXPECT_EQ(0.0f, half.GetLastOutput());
  float frame[2] = {0.0f, 0.0f};
  EXPECT_EQ(0.0f, half.ProcessFrame(frame));

  DSP::HannRmsDetector hann;
  hann.SetTime(fs, 0.005f);
  // 0.005 s at 48000 Hz is 240 samples on either side, a window of 481 values or about ten periods
  // of the 48-sample sine.
  EXPECT_EQ(240u, hann.GetHalfLength());
  std::vector<float> h = sine;
  hann.Process(48000, h.data());
  EXPECT_NEAR(0.8f, h.back(), 0.01f);
  DSP::HannRmsDetector raw;
  // With time 0 there is no averaging: the output is sqrt(2 * 0.25), about 0.707, for an input of
  // -0.5.
  raw.SetTime(fs, 0.0f);
  EXPECT_FLOAT_EQ(0.5f * 1.4142135f, raw.Process(-0.5f));
}

TEST(Detectors, PeakHoldsLargestChannelAndReleases) {
  const float fs = 1000;
  DSP::PeakDetectorGroup p(2);
  p.SetRelease(fs, 0.1f);
  // The group keeps one peak for its channels, taken from magnitudes, so -1 wins over 0.5.
  float frame[2] = {0.5f, -1.0f};
  EXPECT_EQ(1.0f, p.ProcessFrame(frame));
  frame[0] = frame[1] = 0;
  float y = 0;
  for (int i = 0; i < 100; ++i) y = p.ProcessFrame(frame);
  // 0.1 s at 1000 Hz is 100 samples, after which the default release leaves 1 - 1/e = 0.632 of the
  // peak, not 1/e.
  EXPECT_NEAR(0.6321205588, y, 1e-4);

  float before = p.GetDecay();
  // The third argument is the share left after the release time. 1.5 would mean a growing peak,
  // and the call leaves the decay as it was.
  p.SetRelease(fs, 0.1f, 1.5f);
  EXPECT_EQ(before, p.GetDecay());
  // A share of 0.5 after 100 samples needs a factor of 0.5^(1/100) per sample.
  p.SetRelease(fs, 0.1f, 0.5f);
  EXPECT_NEAR(std::pow(0.5, 1.0 / 100), p.GetDecay(), 1e-7);

  DSP::PeakDetectorGroup none(0);
  none.SetRelease(fs, 0.1f, 0.5f);
  const float* noChannels[1] = {nullptr};
  // out starts uninitialised, so the 0 read below has to be written by Process even though there
  // are no channels.
  float out[3];
  none.Process(3, noChannels, out);
  EXPECT_EQ(0.0f, out[2]);
  p.Reset();
  EXPECT_EQ(0.0f, p.GetPeak());
}

}  // namespace
