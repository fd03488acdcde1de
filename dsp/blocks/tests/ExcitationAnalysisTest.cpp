/*
 * Feeds generated signals through DSP::Excitation and compares its output, forward error, backward
 * error and delayed copy with values that can be worked out beforehand. Most tests run through
 * Analyse, which cuts a whole signal into blocks and collects the four results per channel.
 * Analyse only calls Process, so Init and Setup must come first, and the object keeps its history
 * when Analyse returns. Latency, SelectPredictor and PredictionErrors are static and are called
 * directly, the last one against a plain scalar loop.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "dsp/blocks/ExcitationAnalysis.h"

namespace {

const double kPi = 3.14159265358979323846;

struct Outputs {
  std::vector<std::vector<float>> out, forward, backward, delayed;
};

// Runs the analysis over whole signals in blocks of the given sizes (cycled).
Outputs Analyse(DSP::Excitation& ex, const std::vector<std::vector<float>>& in, const std::vector<unsigned>& blocks) {
  const size_t channels = in.size(), total = in[0].size();
  Outputs r;
  // No test expects -7, so a sample that Process fails to write shows up as a mismatch instead of
  // passing for silence.
  for (auto* v : {&r.out, &r.forward, &r.backward, &r.delayed}) v->assign(channels, std::vector<float>(total, -7.0f));
  std::vector<float*> ip(channels), op(channels), fp(channels), bp(channels), dp(channels);
  size_t pos = 0, b = 0;
  while (pos < total) {
    // The last block is cut to what is left: 1200 samples in blocks of 512 run as 512, 512 and
    // 176. The list must hold at least one size above zero, or pos would never advance.
    const unsigned n = static_cast<unsigned>(std::min<size_t>(blocks[b++ % blocks.size()], total - pos));
    for (size_t c = 0; c < channels; ++c) {
      ip[c] = const_cast<float*>(in[c].data());
      op[c] = r.out[c].data();
      fp[c] = r.forward[c].data();
      bp[c] = r.backward[c].data();
      dp[c] = r.delayed[c].data();
    }
    // The channel pointers stay at the start of the signals, so the position has to go in through
    // the last three arguments.
    ex.Process(ip.data(), n, op.data(), fp.data(), bp.data(), dp.data(), static_cast<int>(pos),
               static_cast<unsigned>(pos), static_cast<unsigned>(pos));
    pos += n;
  }
  return r;
}

// The generator is seeded afresh on each call, so equal arguments give identical signals;
// InitResizesAfterSetup relies on this.
std::vector<float> Noise(size_t n, unsigned seed, float level) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> d(-level, level);
  std::vector<float> x(n);
  for (auto& v : x) v = d(gen);
  return x;
}

TEST(Excitation, LatencyAndSetupRounding) {
  struct Case {
    unsigned order;
    float rate, window;
    unsigned latency;
  } cases[] = {
      {15, 44100, 0.05f, 2205},  // the limiter's set-up
      {20, 8000, 0.001f, 20},    // the order dominates a short window
      {1, 1000, 0.0125f, 13},    // 12.5 rounds away from zero
      {2, 1000, 0.001f, 8},      // at least 8 samples
  };
  for (const auto& c : cases) EXPECT_EQ(c.latency, DSP::Excitation::Latency(c.order, c.rate, c.window));

  DSP::Excitation ex;
  ex.Init(1, 64, 1000);
  ex.Setup(4, 0.0125f, 0.0004f);  // hop 0.4 rounds to 0 and becomes 1
  EXPECT_EQ(13u, ex.GetWindow());
  EXPECT_EQ(1, ex.GetHop());
  EXPECT_EQ(13u, ex.GetLatency());
}

TEST(Excitation, ImpulseOnSilenceAppearsOnceAfterTheLatency) {
  struct Case {
    unsigned order;
    std::vector<unsigned> blocks;
  } cases[] = {{15, {512}}, {15, {1, 37, 300}}, {1, {64}}, {0, {100}}, {40, {256}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.order);
    DSP::Excitation ex;
    ex.Init(1, 512, 8000);
    ex.Setup(c.order, 0.02f, 0.005f);  // window 160, hop 40
    const unsigned D = ex.GetLatency();
    std::vector<std::vector<float>> in(1, std::vector<float>(1200, 0.0f));
    in[0][333] = 1.0f;
    const Outputs r = Analyse(ex, in, c.blocks);
    for (size_t n = 0; n < in[0].size(); ++n) {
      // Even order 40 is shorter than the window, so the latency is 160 and the impulse is due at
      // 333 + 160 = 493.
      const float expected = n == 333 + D ? 1.0f : 0.0f;
      // The output is 2ab / (a + b) of the two error magnitudes, so it vanishes when either does.
      // Just after the impulse only the forward error still sees it, just before only the backward
      // error does, and a single sample of height 1 remains.
      ASSERT_NEAR(expected, r.out[0][n], 1e-3) << n;
      ASSERT_EQ(n >= D ? in[0][n - D] : 0.0f, r.delayed[0][n]) << n;
    }
    // An error is prediction minus sample, because the predictor row begins with -1, so an
    // unpredicted impulse of 1 gives -1.
    EXPECT_NEAR(-1.0f, r.forward[0][333 + D], 1e-3);
    EXPECT_NEAR(-1.0f, r.backward[0][333 + D], 1e-3);
  }
}

TEST(Excitation, ResultsDoNotDependOnBlockSizes) {
  DSP::Excitation a, b;
  for (auto* e : {&a, &b}) {
    e->Init(2, 400, 11025);
    e->Setup(15, 0.05f, 0.02f);
  }
  std::vector<std::vector<float>> in{Noise(5000, 1, 0.5f), Noise(5000, 2, 0.1f)};
  for (size_t n = 0; n < 5000; ++n) in[1][n] += 0.4f * std::sin(0.05 * n);
  const Outputs one = Analyse(a, in, {400});
  const Outputs many = Analyse(b, in, {3, 400, 17, 1, 250, 1000});  // 1000 exceeds the largest block
  for (size_t c = 0; c < 2; ++c) {
    // The comparison is exact, so not even rounding may depend on where a block ends.
    EXPECT_EQ(one.out[c], many.out[c]);
    EXPECT_EQ(one.forward[c], many.forward[c]);
    EXPECT_EQ(one.delayed[c], many.delayed[c]);
  }

  // After Reset the run starts over.
  a.Reset();
  const Outputs again = Analyse(a, in, {400});
  EXPECT_EQ(one.out[0], again.out[0]);
}

TEST(Excitation, PredictableMaterialScoresLow) {
  const float fs = 11025;
  DSP::Excitation ex;
  ex.Init(3, 512, fs);
  ex.Setup(15, 0.05f, 0.02f);
  const size_t total = 11025;
  std::vector<std::vector<float>> in(3, std::vector<float>(total, 0.0f));
  in[0] = Noise(total, 5, 0.3f);
  // A resonant AR(2) process: most of it is predictable from its past.
  std::mt19937 gen(6);
  std::normal_distribution<float> g(0.0f, 0.01f);
  // The power of this process is about 1.95 / (0.05 * (1.95^2 - 1.8^2)) = 69 times that of its
  // noise. An ideal predictor gains that much, which leaves room above the limit of 50 below.
  for (size_t n = 2; n < total; ++n) in[1][n] = 1.8f * in[1][n - 1] - 0.95f * in[1][n - 2] + g(gen);
  for (size_t n = 0; n < total; ++n) in[2][n] = 0.3f * static_cast<float>(std::sin(2 * kPi * 440.0 * n / fs));
  const Outputs r = Analyse(ex, in, {512});

  // The latency is 551 (0.05 * 11025 = 551.25), so the averages start at 1102. This skips the
  // start-up and keeps v[n - shift] inside the vector when shift is the latency.
  const size_t from = 2 * ex.GetLatency();
  auto meanAbs = [&](const std::vector<float>& v) {
    double s = 0;
    for (size_t n = from; n < total; ++n) s += std::fabs(v[n]);
    return s / (total - from);
  };
  auto meanSquare = [&](const std::vector<float>& v, size_t shift) {
    double s = 0;
    for (size_t n = from; n < total; ++n) s += static_cast<double>(v[n - shift]) * v[n - shift];
    return s / (total - from);
  };
  const double noise = meanAbs(r.out[0]);
  EXPECT_GT(noise, 0.05);
  EXPECT_LT(meanAbs(r.out[2]), 0.01 * noise);  // a sine is almost perfectly predicted
  // The forward error of the AR process is close to its innovation.
  const double gain = meanSquare(in[1], ex.GetLatency()) / meanSquare(r.forward[1], 0);
  EXPECT_GT(gain, 50.0);
  EXPECT_LT(meanSquare(r.forward[1], 0), 2.0 * 0.01 * 0.01);
}

TEST(Excitation, SilentChannelsAndNonFiniteInput) {
  DSP::Excitation ex;
  ex.Init(2, 256, 8000);
  ex.Setup(15, 0.02f, 0.005f);
  std::vector<std::vector<float>> in{Noise(3000, 8, 0.5f), std::vector<float>(3000, 0.0f)};
  // The NaN sits in channel 0 only. Channel 1 must stay exactly zero, so neither the bad sample
  // nor a division of zero by zero may reach it.
  in[0][100] = std::numeric_limits<float>::quiet_NaN();
  const Outputs r = Analyse(ex, in, {256});
  for (size_t n = 0; n < 3000; ++n) {
    ASSERT_EQ(0.0f, r.out[1][n]) << n;
    ASSERT_EQ(0.0f, r.forward[1][n]) << n;
  }
  // Once the bad sample has left every analysis window the output is finite again.
  const size_t clean = 100 + 2 * ex.GetLatency() + ex.GetHop();
  // With a latency of 160 and a hop of 40 the check starts at 100 + 320 + 40 = 460; earlier
  // samples may still be NaN.
  for (size_t n = clean; n < 3000; ++n) ASSERT_TRUE(std::isfinite(r.out[0][n])) << n;
}

TEST(Excitation, InitResizesAfterSetup) {
  DSP::Excitation ex;
  ex.Init(1, 64, 8000);
  ex.Setup(8, 0.01f, 0.005f);
  ex.Init(3, 300, 8000);  // more channels and longer blocks than at Setup
  // Setup is not repeated, so the second Init has to keep the settings while it resizes. Channels
  // 0 and 2 share seed 1 and must match, channel 1 must differ.
  std::vector<std::vector<float>> in{Noise(900, 1, 0.5f), Noise(900, 2, 0.5f), Noise(900, 1, 0.5f)};
  const Outputs r = Analyse(ex, in, {300});
  EXPECT_EQ(r.out[0], r.out[2]);
  EXPECT_NE(r.out[0], r.out[1]);
}

}  // namespace

namespace {

TEST(Excitation, PredictorSelectionLowersTheOrder) {
  DSP::LpcCoeffs lpc;
  lpc.Reserve(15);
  // The row holds order + 1 values. The 9s stand for stale data, which must be overwritten up to
  // the requested order even if a lower one is chosen.
  std::vector<float> row(16, 9.0f);

  // A well-conditioned window keeps the full order.
  std::vector<float> good(16, 0.0f);
  // These values are the autocorrelation of a first-order process with coefficient 0.5, so the
  // ideal row is -1, 0.5 and then zeros.
  for (int k = 0; k < 16; ++k) good[k] = std::pow(0.5f, static_cast<float>(k));
  auto s = DSP::Excitation::SelectPredictor(lpc, good.data(), row.data(), 15);
  EXPECT_EQ(15u, s.order);
  EXPECT_EQ(1u, s.recursions);
  EXPECT_FALSE(s.firstDifference);
  EXPECT_EQ(-1.0f, row[0]);
  EXPECT_NEAR(0.5f, row[1], 1e-4);

  // r[2] = 10 r[0] cannot come from a signal: order 3 fails and drops to 2,
  // where lambda keeps rising until |k2| = 10 / (1 + 10 lambda) <= 6, that
  // is lambda = 3e-5 1.5^20 after 21 recursions.
  std::vector<float> bad(16, 0.0f);
  bad[0] = 1.0f;
  bad[2] = 10.0f;
  for (unsigned order : {2u, 3u}) {
    SCOPED_TRACE(order);
    std::fill(row.begin(), row.end(), 9.0f);
    s = DSP::Excitation::SelectPredictor(lpc, bad.data(), row.data(), order);
    EXPECT_EQ(2u, s.order);
    EXPECT_FALSE(s.firstDifference);
    // At the 20th recursion lambda is 0.0665 and |k2| = 10 / 1.665 = 6.006, just too large; the
    // 21st has 0.0998 and 5.006.
    EXPECT_EQ(21u, s.recursions);
    EXPECT_NEAR(3e-5 * std::pow(1.5, 20), s.lambda, 1e-12);
    for (unsigned k = 0; k <= 2; ++k) EXPECT_LE(std::fabs(row[k]), 6.0f);
    for (unsigned k = 3; k <= order; ++k) EXPECT_EQ(0.0f, row[k]);
  }

  // A milder case needs one reduction only.
  std::vector<float> smooth(16);
  for (int k = 0; k < 16; ++k) smooth[k] = static_cast<float>(std::exp(-0.12913 * k * k));
  s = DSP::Excitation::SelectPredictor(lpc, smooth.data(), row.data(), 15);
  EXPECT_EQ(13u, s.order);
  EXPECT_EQ(2u, s.recursions);

  bad[1] = 10.0f;
  bad[2] = 0.0f;
  // Order 1 ends on the first-difference row once lambda reaches 0.001.
  s = DSP::Excitation::SelectPredictor(lpc, bad.data(), row.data(), 1);
  // The ninth recursion uses lambda = 3e-5 * 1.5^8 = 0.00077; one more step would give 0.00115.
  // The row then predicts each sample as the one before it.
  EXPECT_EQ(9u, s.recursions);
  EXPECT_TRUE(s.firstDifference);
  EXPECT_EQ(-1.0f, row[0]);
  EXPECT_EQ(1.0f, row[1]);
  EXPECT_LT(s.lambda, 0.001);
  EXPECT_GE(s.lambda * 1.5, 0.001);
}

}  // namespace

// The error filters over runs of samples against one sample at a time, to
// the bit, at orders and run lengths that are and are not multiples of the
// vector width, with and without the error outputs, across a silent stretch.
TEST(Excitation, PredictionErrorsMatchOneSampleAtATime) {
  std::mt19937 gen(4);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  for (unsigned p : {0u, 1u, 2u, 7u, 15u, 16u})
    for (unsigned n : {1u, 7u, 8u, 9u, 16u, 17u, 100u, 333u}) {
      // The errors reach p samples back from the first position and p ahead of the last, so at
      // least n + 2p samples are needed, with position 0 at index p.
      std::vector<float> x(p + n + p + 1), row(p + 1), rev(p + 1);
      for (float& v : x) v = d(gen);
      // For p = 2 and n = 100 samples 33 to 52 are zero, and both errors vanish from 35 to 50. The
      // 1e-9 in the denominator then gives 0 instead of NaN.
      std::fill(x.begin() + p + n / 3, x.begin() + p + n / 3 + std::min(n / 3, 20u), 0.0f);
      for (float& v : row) v = 2.0f * d(gen);
      row[0] = -1.0f;
      for (unsigned k = 0; k <= p; ++k) rev[k] = row[p - k];
      std::vector<float> out(n), fe(n), be(n), plain(n), plainF(n), plainB(n);
      const float* at = x.data() + p;
      for (unsigned j = 0; j < n; ++j) {
        float ef = 0.0f, eb = 0.0f;
        for (unsigned k = 0; k <= p; ++k) {
          // The casts keep the index signed: at j = 0, k = 0 it is -p, which unsigned arithmetic
          // would wrap to a huge offset. Terms are added from k = 0 upwards, and another order
          // could round differently.
          ef += at[int(j + k) - int(p)] * rev[k];
          eb += at[j + k] * row[k];
        }
        const float af = std::fabs(ef), ab = std::fabs(eb);
        plain[j] = 2.0f * af * ab / (ab + af + 1e-9f);
        plainF[j] = ef;
        plainB[j] = eb;
      }
      DSP::Excitation::PredictionErrors(at, p, row.data(), rev.data(), n, out.data(), fe.data(), be.data());
      // memcmp also tells -0 from +0, which == would accept as equal.
      EXPECT_EQ(0, std::memcmp(plain.data(), out.data(), n * sizeof(float))) << "order " << p << ", " << n;
      EXPECT_EQ(0, std::memcmp(plainF.data(), fe.data(), n * sizeof(float))) << "order " << p << ", " << n;
      EXPECT_EQ(0, std::memcmp(plainB.data(), be.data(), n * sizeof(float))) << "order " << p << ", " << n;
      std::vector<float> alone(n);
      DSP::Excitation::PredictionErrors(at, p, row.data(), rev.data(), n, alone.data(), nullptr, nullptr);
      EXPECT_EQ(out, alone) << "order " << p << ", " << n;
    }
}

// Each channel of a 1-, 2- or 6-channel analysis equals that channel analysed
// alone.
TEST(Excitation, ChannelsAreAnalysedApart) {
  const unsigned frames = 3000;
  for (unsigned channels : {1u, 2u, 6u}) {
    std::vector<std::vector<float>> in;
    for (unsigned c = 0; c < channels; ++c) {
      in.push_back(Noise(frames, 10 + c, 0.3f));
      for (unsigned n = 0; n < frames; ++n) in[c][n] += 0.5f * float(std::sin(0.01 * (c + 1) * n));
    }
    DSP::Excitation all;
    all.Init(channels, 512, 48000);
    all.Setup(15, 0.02f, 0.005f);
    const Outputs together = Analyse(all, in, {512, 77, 300});
    for (unsigned c = 0; c < channels; ++c) {
      DSP::Excitation one;
      one.Init(1, 512, 48000);
      one.Setup(15, 0.02f, 0.005f);
      // The single channel runs with other block sizes than the group, so this also needs results
      // that do not depend on how the signal is cut.
      const Outputs apart = Analyse(one, {in[c]}, {64, 512});
      EXPECT_EQ(apart.out[0], together.out[c]) << channels << " channels, channel " << c;
      EXPECT_EQ(apart.backward[0], together.backward[c]) << channels << " channels, channel " << c;
    }
  }
}
