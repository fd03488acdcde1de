#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "BlocksTestSupport.h"
#include "dsp/blocks/ZAVLimiter.h"

namespace {

using DSP::Shared::ZAV::LevelTables;
using DSP::Shared::ZAV::LimEnvelope;
using DSP::Shared::ZAV::LimEnvelopeLanes;
using DSP::Shared::ZAV::ZAVLimiter;

const double kPi = 3.14159265358979323846;

uint32_t Bits(float v) {
  uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}
uint64_t Bits(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

LimEnvelope MakeEnvelope(float fs, float x, bool low, bool maxSet) {
  LimEnvelope e;
  e.reserve(512, true, fs, 0.002f * 1.5f * std::sqrt(1.5f), 0.006f);
  e.setSampleRate(8192, fs);
  e.setLowLatency(low);
  if (maxSet) e.setMaxTimes(0.002f * 1.5f * std::sqrt(1.5f), 0.006f);
  e.character = x;
  e.setTimes(0.002f * x * std::sqrt(x), 0.05f * std::sqrt(x / 0.6f) + 0.05f, 0.006f);
  return e;
}

// Appends n samples of noise between 0 and 2 from `seed`.
void AppendNoise(std::vector<float>& over, uint32_t& seed, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    over.push_back(float(seed >> 8) / float(1u << 24) * 2.0f);
  }
}

// The samples whose bits differ between a and b.
size_t DifferingSamples(const std::vector<float>& a, const std::vector<float>& b) {
  size_t differ = 0;
  for (size_t i = 0; i < a.size(); ++i) differ += Bits(a[i]) != Bits(b[i]);
  return differ;
}

// Runs both envelopes over `over` in calls of the six lengths in turn, both
// taking `character` before the call that holds sample `change`; their
// outputs land in a and b.
void RunSideBySide(LimEnvelope& first, LimEnvelope& second, const std::vector<float>& over,
                   const unsigned (&lengths)[6], size_t change, float character, std::vector<float>& a,
                   std::vector<float>& b) {
  a.assign(over.size(), 0.0f);
  b.assign(over.size(), 0.0f);
  size_t pos = 0;
  for (unsigned call = 0; pos < over.size(); ++call) {
    const unsigned n = unsigned(std::min<size_t>(lengths[call % 6], over.size() - pos));
    if (pos <= change && change < pos + n) first.character = second.character = character;
    first.process(over.data() + pos, a.data() + pos, n, nullptr);
    second.process(over.data() + pos, b.data() + pos, n, nullptr);
    pos += n;
  }
}

TEST(LevelTables, MatchTheExactConversions) {
  LevelTables::Prepare();
  for (double a : {1e-6, 0.001, 0.1234, 0.5, 0.9999, 1.0, 1.5, 7.3, 1000.0}) {
    EXPECT_NEAR(20.0 * std::log10(a), LevelTables::ToDb(float(a)), 1e-4) << a;
    EXPECT_NEAR(a, LevelTables::FromDb(float(20.0 * std::log10(a))), a * 2e-6) << a;
  }
  EXPECT_EQ(-400.0f, LevelTables::ToDb(0.0f));
  EXPECT_EQ(-400.0f, LevelTables::ToDb(1e-21f));
  EXPECT_EQ(0.0f, LevelTables::FromDb(-401.0f));
  // Down to the floor and up to the clamp: the power of two stays a normal
  // float and the value follows 10^(dB/20).
  for (double db : {-400.0, -399.99, -250.5, -140.0, 60.2, 200.0, 379.9, 380.0}) {
    const double expected = std::pow(10.0, db / 20.0);
    EXPECT_NEAR(LevelTables::FromDb(float(db)) / expected, 1.0, 2e-5) << db;
  }
  EXPECT_EQ(LevelTables::FromDb(380.0f), LevelTables::FromDb(1000.0f));
}

// Gains of reductions R in [-380, 400] dB against 10^(-R / 20) in double: a
// linear sweep and every 1024th float of each sign, through the row form
// (lengths on and off a multiple of eight, so that its tail runs too) and the
// scalar form, which must agree to the bit. Measured: 1.71e-7 relative at most.
TEST(LevelTables, GainIsTheExactPowerToAFewUlps) {
  LevelTables::Prepare();
  std::vector<float> r;
  for (int i = -380000; i <= 400000; ++i) r.push_back(float(i) / 1000.0f);
  for (uint32_t bits = 0; bits <= 0x43C80000u; bits += 1024) {  // up to 400
    float v;
    std::memcpy(&v, &bits, 4);
    r.push_back(v);
    if (v <= 380.0f) r.push_back(-v);
  }
  r.push_back(0.0f);
  r.push_back(-0.0f);
  const size_t whole = r.size() & ~size_t(7);
  for (size_t length : {whole, whole - 3}) {
    std::vector<float> g(length);
    LevelTables::FromNegatedDbRow(r.data(), g.data(), unsigned(length));
    double worst = 0.0;
    float worstAt = 0.0f;
    for (size_t i = 0; i < length; ++i) {
      const float plain = LevelTables::FromDb(-r[i]);
      ASSERT_EQ(Bits(g[i]), Bits(plain)) << r[i] << " at " << i << " of " << length;
      const double exact = std::pow(10.0, -double(r[i]) / 20.0);
      const double e = std::fabs(double(g[i]) - exact) / exact;
      if (e > worst) worst = e, worstAt = r[i];
    }
    EXPECT_LT(worst, 4e-7) << "at " << worstAt << " dB";
    if (length == whole) {
      char text[32];
      std::snprintf(text, sizeof text, "%.3g at %.9g dB", worst, double(worstAt));
      RecordProperty("WorstRelativeError", text);
    }
  }
  // No reduction is a gain of exactly 1: x * 1 is x.
  EXPECT_EQ(1.0f, LevelTables::FromDb(0.0f));
  EXPECT_EQ(1.0f, LevelTables::FromDb(-0.0f));
  EXPECT_TRUE(std::isnan(LevelTables::FromDb(std::nanf(""))));
}

// The row form against FromDb of each negated value, bit for bit: a dense
// sweep across the whole range and past both ends, the ends themselves,
// whole and half powers of two, infinities and NaN (which gives itself),
// rows whose length is not a multiple of eight, in place.
TEST(LevelTables, NegatedRowKeepsTheBitsOfEachValue) {
  LevelTables::Prepare();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> db;
  for (int i = -50000; i <= 50000; ++i) db.push_back(float(i) * 0.0097f);  // -485 .. 485 dB
  // The octaves above and below 0 dB in 8,192 steps.
  for (int i = -4096; i < 4096; ++i) db.push_back(-(float(i) + 0.5f) / (4096.0f * 0.16609640474f));
  for (float v : {400.0f, 400.001f, 399.999f, -380.0f, -380.001f, -379.999f, 0.0f, -0.0f, 6.0206f, -6.0206f,
                  120.41199f, -inf, inf, std::nanf(""), 1e30f, -1e30f})
    db.push_back(v);
  // NaN of either sign, quiet and signalling, with payloads: each keeps its bits.
  for (uint32_t bits : {0x7FC00000u, 0xFFC01234u, 0x7F800001u, 0xFFBFFFFFu}) {
    float v;
    std::memcpy(&v, &bits, 4);
    db.push_back(v);
  }
  for (size_t length : {db.size(), size_t(13), size_t(7), size_t(0)}) {
    std::vector<float> out(length, -1.0f);
    LevelTables::FromNegatedDbRow(db.data(), out.data(), unsigned(length));
    for (size_t i = 0; i < length; ++i) {
      const float plain = LevelTables::FromDb(-db[i]);
      ASSERT_EQ(Bits(out[i]), Bits(plain)) << db[i] << " at " << i << " of " << length;
    }
  }
  std::vector<float> same(db.begin(), db.begin() + 1001);
  LevelTables::FromNegatedDbRow(same.data(), same.data(), unsigned(same.size()));
  for (size_t i = 0; i < same.size(); ++i) ASSERT_EQ(same[i], LevelTables::FromDb(-db[i])) << i;
  // Rows without gain reduction: +0, -0, and +0 but for one value first or
  // last (reductions of 0.01 and 3 dB), on and off the lane width.
  for (size_t length : {size_t(1), size_t(8), size_t(13), size_t(256)})
    for (int variant = 0; variant < 4; ++variant) {
      std::vector<float> row(length, variant == 1 ? -0.0f : 0.0f), out(length, -1.0f);
      if (variant == 2) row.back() = 0.01f;
      if (variant == 3) row.front() = 3.0f;
      LevelTables::FromNegatedDbRow(row.data(), out.data(), unsigned(length));
      for (size_t i = 0; i < length; ++i)
        ASSERT_EQ(Bits(out[i]), Bits(LevelTables::FromDb(-row[i]))) << variant << " at " << i << " of " << length;
    }
}

// The same for the row form of ToDb: magnitudes of both signs over the whole
// float range (every exponent, many mantissas), under 1e-20, denormals, the
// clamp near the largest float, infinities and NaN, lengths that are and are
// not multiples of eight, in place.
TEST(LevelTables, DecibelRowKeepsTheBitsOfEachValue) {
  LevelTables::Prepare();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> x;
  for (uint32_t bits = 0; bits < 0x7F800000u; bits += 0x2F1Bu) {
    float v;
    std::memcpy(&v, &bits, 4);
    x.push_back(v);
    x.push_back(-v);
  }
  // Every table entry, in its middle.
  for (uint32_t index = 0; index < 4096; ++index) {
    const uint32_t bits = 0x3F800000u | (index << 11) | 0x400u;
    float v;
    std::memcpy(&v, &bits, 4);
    x.push_back(v);
  }
  for (float v : {0.0f, -0.0f, 1e-20f, 9.99e-21f, 1e-45f, 3.0e38f, 3.1e38f, 3.4028235e38f, inf, -inf, std::nanf(""),
                  1.0f, 0.5f, 2.0f, 0.70710678f})
    x.push_back(v);
  for (size_t length : {x.size(), size_t(13), size_t(7), size_t(0)}) {
    std::vector<float> out(length, 1.0f);
    LevelTables::ToDbRow(x.data(), out.data(), unsigned(length));
    for (size_t i = 0; i < length; ++i) {
      const float plain = LevelTables::ToDb(x[i]);
      ASSERT_EQ(Bits(out[i]), Bits(plain)) << x[i] << " at " << i << " of " << length;
    }
  }
  std::vector<float> same(x.begin(), x.begin() + 1001);
  LevelTables::ToDbRow(same.data(), same.data(), unsigned(same.size()));
  for (size_t i = 0; i < same.size(); ++i) ASSERT_EQ(same[i], LevelTables::ToDb(x[i])) << i;
}

// A single 6 dB overshoot is fully covered exactly `latency` samples later,
// the curve rises and falls without steps, and nothing else shifts it.
TEST(LimEnvelope, CoversAnOvershootAtItsLatency) {
  struct Case {
    float fs, x;
    bool low, maxSet;
  } cases[] = {{44100, 0.5f, false, false}, {48000, 0.2f, false, false}, {48000, 0.5f, true, false},
               {44100, 0.5f, false, true},  {96000, 1.2f, false, true},  {48000, 0.5f, true, true}};
  for (const Case& c : cases) {
    LimEnvelope e = MakeEnvelope(c.fs, c.x, c.low, c.maxSet);
    const unsigned L = e.latency();
    const unsigned nh = e.GetHoldSamples();
    const unsigned nsm = unsigned(std::lround(0.006 * c.fs));
    unsigned expected = 2 * nh + (c.low ? 0 : 3 * nsm / 2);
    if (c.maxSet) expected = LimEnvelope::latencyFor(c.low, c.fs, 0.002f * 1.5f * std::sqrt(1.5f), 0.006f);
    EXPECT_EQ(expected, L);
    std::vector<float> in(L + 4000, 0.0f), out(in.size());
    const unsigned t = 100;
    in[t] = 6.0f;
    e.process(in.data(), out.data(), unsigned(in.size()), nullptr);
    EXPECT_GE(out[t + L], 6.0f - 1e-4f) << c.fs << " " << c.x;
    float maxStep = 0.0f;
    for (size_t i = 1; i < out.size(); ++i) maxStep = std::max(maxStep, std::fabs(out[i] - out[i - 1]));
    EXPECT_LT(maxStep, 6.0f * 0.2f);  // a smooth rise over many samples
    EXPECT_LT(out[t + L - nh - 1], 6.0f);
    for (unsigned i = 0; i < t; ++i) ASSERT_EQ(0.0f, out[i]);
  }
}

// The envelope carries its release, adaptation and delays across calls: the
// same overshoot in calls of any length, on and off the 64-sample pieces of
// its gain pass and the 512 of its scratch, gives the same gains to the bit.
TEST(LimEnvelope, CallLengthsDoNotChangeTheGains) {
  std::vector<float> over(20000);
  uint32_t seed = 3;
  for (size_t i = 0; i < over.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    // Bursts, then silences in which the gain is the released level times
    // the adaptation.
    const bool burst = (i / 700) % 5 == 0;
    over[i] = burst ? float(seed >> 8) / float(1u << 24) * 9.0f : 0.0f;
  }
  for (bool low : {false, true})
    for (bool maxSet : {false, true}) {
      LimEnvelope whole = MakeEnvelope(48000, 0.7f, low, maxSet), cut = whole;
      std::vector<float> a(over.size()), b(over.size());
      whole.process(over.data(), a.data(), unsigned(over.size()), nullptr);
      const unsigned lengths[] = {1, 7, 63, 64, 65, 200, 512, 513, 3};
      size_t pos = 0;
      for (unsigned call = 0; pos < over.size(); ++call) {
        const unsigned n = unsigned(std::min<size_t>(lengths[call % 9], over.size() - pos));
        cut.process(over.data() + pos, b.data() + pos, n, nullptr);
        pos += n;
      }
      EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float))) << low << maxSet;
      EXPECT_GT(*std::max_element(a.begin(), a.end()), 5.0f);
    }
}

// Long silences skip the stages to the same bits as running every sample
// through them: bursts, then silences long enough for the release to end
// (and shorter ones), in calls of changing length that start and end
// inside the bursts, for adaptations that rest at zero and above it, with
// and without the alignment to a maximum character, across the rates; the
// character changes late in a silence, so that the adaptation moves to
// another rest there. The skipping must act, and resume exactly where a
// burst comes back.
TEST(LimEnvelope, SilenceSkipsTheStagesToTheSameBits) {
  const struct Case {
    float fs, x;
    bool maxSet;
  } cases[] = {{48000, 0.6f, false}, {44100, 0.3f, true}, {96000, 1.2f, true}, {192000, 0.1f, false}};
  for (const Case& c : cases) {
    // The release falls from 2 dB under 1e-30 within about 70 release times.
    const double release = 0.05 * std::sqrt(c.x / 0.6) + 0.05;
    const size_t flush = size_t(75.0 * release * c.fs);
    std::vector<float> over;
    uint32_t seed = 11;
    for (size_t silence : {flush + 30000, size_t(3000), flush + 5000, size_t(0)}) {
      AppendNoise(over, seed, 1500);
      over.insert(over.end(), silence, 0.0f);
    }
    LimEnvelope skipping = MakeEnvelope(c.fs, c.x, false, c.maxSet), running = skipping;
    running.skipsSilence = false;
    std::vector<float> a, b;
    const unsigned lengths[] = {512, 4096, 37, 8192, 1000, 64};
    RunSideBySide(skipping, running, over, lengths, 1500 + flush + 20000, 1.5f * c.x + 0.2f, a, b);
    EXPECT_EQ(0u, DifferingSamples(a, b)) << c.fs << " " << c.x;
    EXPECT_GT(skipping.skippedSamples(), 20000u) << c.fs << " " << c.x;
    EXPECT_EQ(0u, running.skippedSamples());
    EXPECT_GT(*std::max_element(a.begin(), a.end()), 1.0f);
  }
}

// Settings changed inside long silences (the low-latency form switched on
// over a burst and off again, then other times before the last burst)
// leave the skipping envelope on the bits of one that runs every sample; it
// skips in every silence.
TEST(LimEnvelope, SettingsChangedInASilenceKeepTheSkippedBits) {
  const float fs = 48000.0f, x = 0.6f;
  const size_t flush = size_t(75.0 * 0.1 * fs), burst = 1500;
  std::vector<float> over;
  uint32_t seed = 5;
  for (int round = 0; round < 4; ++round) {
    AppendNoise(over, seed, burst);
    over.insert(over.end(), flush + 40000, 0.0f);
  }
  LimEnvelope skipping = MakeEnvelope(fs, x, false, true), running = skipping;
  running.skipsSilence = false;
  std::vector<float> a(over.size()), b(over.size());
  const size_t round = burst + flush + 40000;
  // Call by call: what changes before it.
  const auto change = [&](size_t pos, unsigned n, LimEnvelope& e) {
    // Within round r's silence, after the release has ended.
    const auto at = [&](size_t r) {
      const size_t when = r * round + burst + flush + 10000;
      return pos <= when && when < pos + n;
    };
    if (at(0)) e.setLowLatency(true);
    if (at(1)) e.setLowLatency(false);
    if (at(2)) e.setTimes(0.003f, 0.08f, 0.004f);
  };
  uint64_t skippedBefore = 0;
  std::vector<uint64_t> skippedByRound;
  for (size_t pos = 0; pos < over.size(); pos += 512) {
    const unsigned n = unsigned(std::min<size_t>(512, over.size() - pos));
    change(pos, n, skipping);
    change(pos, n, running);
    skipping.process(over.data() + pos, a.data() + pos, n, nullptr);
    running.process(over.data() + pos, b.data() + pos, n, nullptr);
    if ((pos + n) % round < 512) {
      skippedByRound.push_back(skipping.skippedSamples() - skippedBefore);
      skippedBefore = skipping.skippedSamples();
    }
  }
  EXPECT_EQ(0u, DifferingSamples(a, b));
  ASSERT_EQ(4u, skippedByRound.size());
  for (uint64_t skipped : skippedByRound) EXPECT_GT(skipped, 10000u);
  EXPECT_GT(*std::max_element(a.begin(), a.end()), 1.0f);
}

// Between bursts, with overshoots held level or gone for less than the
// release needs to end (so that silence never skips), the adaptation's
// window of rates rests at +0 and the adaptation on its target, both
// without steps, to the bits of one that steps every sample: steady overshoots of several heights and short
// silences, calls of changing length, rates, and characters with and
// without the alignment to a maximum, one changed while resting. The rest
// must act, and end exactly where the overshoot moves again.
TEST(LimEnvelope, RestingAdaptationKeepsTheSteppedBits) {
  const struct Case {
    float fs, x;
    bool maxSet;
  } cases[] = {{48000, 0.6f, false}, {44100, 0.8f, true}, {96000, 1.2f, true}, {192000, 0.6f, true}};
  for (const Case& c : cases) {
    std::vector<float> over;
    uint32_t seed = 17;
    for (float level : {0.8f, 0.0f, 2.5f, 0.0f, 0.05f}) {
      AppendNoise(over, seed, 1500);
      over.insert(over.end(), size_t(0.6 * c.fs), level);
    }
    LimEnvelope resting = MakeEnvelope(c.fs, c.x, false, c.maxSet), stepping = resting;
    stepping.skipsSilence = false;
    std::vector<float> a, b;
    const unsigned lengths[] = {512, 37, 4096, 64, 1000, 65};
    RunSideBySide(resting, stepping, over, lengths, over.size() - size_t(0.3 * c.fs), 0.5f * c.x + 0.3f, a, b);
    EXPECT_EQ(0u, DifferingSamples(a, b)) << c.fs << " " << c.x;
    EXPECT_EQ(0u, resting.skippedSamples()) << c.fs << " " << c.x;
    EXPECT_GT(resting.restingSamples(), over.size() / 4) << c.fs << " " << c.x;
    EXPECT_GT(resting.restingWindowSamples(), over.size() / 2) << c.fs << " " << c.x;
    EXPECT_EQ(0u, stepping.restingSamples());
    EXPECT_EQ(0u, stepping.restingWindowSamples());
    EXPECT_GT(*std::max_element(a.begin(), a.end()), 1.0f);
  }
}

namespace {

// An envelope with its own hold, release and character under a common
// smoothing of 6 ms, as the psychoacoustic gain computer makes its candidates.
LimEnvelope LaneEnvelope(float fs, float x, float hold, float release) {
  LimEnvelope e;
  e.reserve(256, false, fs, 0.004f, 0.006f);
  e.setSampleRate(256, fs);
  e.setTimes(hold, release, 0.006f);
  e.setMaxTimes(0.004f, 0.006f);
  e.character = x;
  e.configure();
  return e;
}

}  // namespace

// Envelopes side by side in vector lanes give, lane by lane, the bits each
// one gives alone: eight and three envelopes (spare lanes), holds from none
// to the maximum, characters across the adaptation's range, calls shorter
// and longer than the lanes' block, and a character changed between calls.
TEST(LimEnvelopeLanes, EveryLaneKeepsItsEnvelopesBits) {
  // shared: every lane takes the first row, through processShared.
  const struct Case {
    float fs;
    unsigned count;
    bool shared;
  } cases[] = {{48000.0f, 8, false}, {44100.0f, 3, false}, {96000.0f, 8, false},
               {48000.0f, 8, true},  {44100.0f, 3, true},  {96000.0f, 8, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fs << " Hz, " << c.count << " envelopes, shared " << c.shared);
    std::vector<LimEnvelope> lone, laned;
    for (unsigned j = 0; j < c.count; ++j) {
      const float x = 1.5f * float(j) / 7.0f;
      lone.push_back(LaneEnvelope(c.fs, x, 0.0005f * float(j), 0.02f + 0.01f * float(j)));
    }
    laned = lone;
    LimEnvelope* rows[8];
    for (unsigned j = 0; j < c.count; ++j) rows[j] = &laned[j];
    LimEnvelopeLanes lanes;
    ASSERT_TRUE(lanes.init(rows, c.count, 256));
    const size_t total = 12000;
    std::vector<std::vector<float>> over(c.count, std::vector<float>(total)), a = over, b = over;
    BlocksTest::Noise noise(11);
    for (unsigned j = 0; j < c.count; ++j)
      for (size_t i = 0; i < total; ++i) {
        // Bursts of different loudness per envelope, then silences.
        const bool burst = ((i + 300 * j) / 900) % 4 == 0;
        over[j][i] = burst ? std::max(0.0f, (3.0f + float(j)) * noise()) : 0.0f;
      }
    const unsigned lengths[] = {1, 7, 64, 300, 256, 513, 9};
    size_t pos = 0;
    for (unsigned call = 0; pos < total; ++call) {
      const unsigned n = unsigned(std::min<size_t>(lengths[call % 7], total - pos));
      if (call == 20)
        for (unsigned j = 0; j < c.count; ++j) lone[j].character = laned[j].character = 0.2f + 0.3f * float(j);
      const float* ov[8];
      float* out[8];
      for (unsigned j = 0; j < c.count; ++j) {
        const unsigned row = c.shared ? 0 : j;
        lone[j].process(over[row].data() + pos, a[j].data() + pos, n, nullptr);
        ov[j] = over[row].data() + pos;
        out[j] = b[j].data() + pos;
      }
      if (c.shared)
        lanes.processShared(over[0].data() + pos, out, n);
      else
        lanes.process(ov, out, n);
      pos += n;
    }
    for (unsigned j = 0; j < c.count; ++j) {
      EXPECT_EQ(0, std::memcmp(a[j].data(), b[j].data(), total * sizeof(float))) << "envelope " << j;
      EXPECT_GT(*std::max_element(a[j].begin(), a[j].end()), 2.0f) << j;
    }
    // After a reset of both, the same again from the start.
    for (auto& e : lone) e.configure();
    for (auto& e : laned) e.configure();
    lanes.reset();
    const float* ov[8];
    float* out[8];
    std::vector<float> again(1000), alone(1000);
    for (unsigned j = 0; j < c.count; ++j) {
      ov[j] = over[0].data();
      out[j] = j == c.count - 1 ? again.data() : b[j].data();
    }
    if (c.shared)
      lanes.processShared(over[0].data(), out, 1000);
    else
      lanes.process(ov, out, 1000);
    lone[c.count - 1].process(over[0].data(), alone.data(), 1000, nullptr);
    EXPECT_EQ(alone, again);
  }
}

// Envelopes that cannot share the lanes are refused, and the lanes then do
// nothing.
TEST(LimEnvelopeLanes, RefusesEnvelopesThatDoNotShareTheAdaptation) {
  const float fs = 48000.0f;
  LimEnvelope plain = LaneEnvelope(fs, 0.5f, 0.001f, 0.03f);
  LimEnvelope shorter = plain, transient = plain, low = plain, unsmoothed = plain;
  shorter.setTimes(0.001f, 0.03f, 0.004f);
  transient.setTransientMode(true);
  low.setLowLatency(true);
  unsmoothed.setTimes(0.001f, 0.03f, 0.0f);
  const struct Case {
    LimEnvelope* other;
    const char* what;
  } cases[] = {{&shorter, "another smoothing"},
               {&transient, "transient mode"},
               {&low, "low latency"},
               {&unsmoothed, "no smoothing"}};
  for (const Case& c : cases) {
    LimEnvelope* rows[2] = {&plain, c.other};
    LimEnvelopeLanes lanes;
    EXPECT_FALSE(lanes.init(rows, 2, 64)) << c.what;
    EXPECT_FALSE(lanes.ready()) << c.what;
  }
  LimEnvelope* nine[9];
  for (auto& r : nine) r = &plain;
  LimEnvelopeLanes lanes;
  EXPECT_FALSE(lanes.init(nine, 9, 64));
  EXPECT_FALSE(lanes.init(nine, 0, 64));
  EXPECT_TRUE(lanes.init(nine, 8, 64));
  EXPECT_FALSE(lanes.init(nine, 2, 0));
  std::vector<float> over(64, 3.0f), out(64, -7.0f);
  const float* ov[1] = {over.data()};
  float* o[1] = {out.data()};
  lanes.process(ov, o, 64);
  EXPECT_EQ(std::vector<float>(64, -7.0f), out) << "a refused set leaves the output alone";
}

TEST(LimEnvelope, UnconfiguredAndMaximumSettings) {
  LimEnvelope e;
  e.reserve(512, false, 48000, 0.01f, 0.006f);
  e.setSampleRate(512, 48000);
  EXPECT_EQ(0u, e.latency());
  // Maxima on an unconfigured envelope: the overshoot delayed by C.
  e.setMaxTimes(0.002f, 0.006f);
  const unsigned L = e.latency();
  EXPECT_EQ(LimEnvelope::latencyFor(false, 48000, 0.002f, 0.006f), L);
  std::vector<float> in(L + 50, 0.0f), out(in.size());
  in[10] = 3.0f;
  e.process(in.data(), out.data(), unsigned(in.size()), nullptr);
  EXPECT_FLOAT_EQ(3.0f, out[10 + L]);
  // Times below the maxima keep the latency.
  for (float h : {0.0f, 0.0005f, 0.002f}) {
    e.setTimes(h, 0.1f, 0.003f);
    EXPECT_EQ(L, e.latency()) << h;
  }
}

struct LimiterRun {
  LimiterRun(unsigned channels, float fs, unsigned block = 256) : l(0, false), block(block), channels(channels) {
    l.setTransientMode(false);
    l.setTransientShaping(false);
    l.setCeiling(-1.0f);
    l.init(channels, block, fs);
  }
  // Processes planar signals in blocks, in place.
  void run(std::vector<std::vector<float>>& x) {
    std::vector<float*> p(channels);
    for (size_t pos = 0; pos < x[0].size(); pos += block) {
      const unsigned n = unsigned(std::min<size_t>(block, x[0].size() - pos));
      for (unsigned c = 0; c < channels; ++c) p[c] = x[c].data() + pos;
      l.process(p.data(), n, p.data());
    }
  }
  ZAVLimiter l;
  unsigned block, channels;
};

TEST(ZAVLimiterCore, SamplePeakOvershootComesOutAtTheCeiling) {
  LimiterRun r(1, 44100.0f);
  const unsigned D = r.l.latency();
  EXPECT_EQ(459u, D);  // 2 * 31 + 397 at character 0.5
  const float ceiling = std::pow(10.0f, -1.0f / 20.0f);
  std::vector<std::vector<float>> x(1, std::vector<float>(D + 3000, 0.0f));
  x[0][500] = 2.0f * ceiling;  // 6 dB over
  r.run(x);
  EXPECT_NEAR(ceiling, x[0][500 + D], 1e-4);
  for (float v : x[0]) ASSERT_LE(std::fabs(v), ceiling);
}

TEST(ZAVLimiterCore, LatencyIsTheDelayAnImpulseSees) {
  struct Case {
    float fs;
    bool truePeak, reduced, low;
    float maxChar;
    bool transient;
    int simple = 0;
    bool fullBand = false;
  } cases[] = {{44100, false, false, false, 0, false},    {44100, true, false, false, 0, false},
               {48000, true, true, false, 0, false},      {96000, false, false, true, 0, false},
               {48000, true, false, false, 1.5f, false},  {192000, true, false, true, 1.5f, false},
               {44100, false, false, false, 0, true},     {48000, true, false, false, 1.5f, true},
               {44100, true, false, false, 0, false, 1},  {44100, true, false, false, 0, false, 1, true},
               {192000, true, false, true, 0, false, 1, true}, {48000, true, true, false, 0, false, 1, true},
               {48000, true, false, false, 1.5f, false, 0, true}};
  for (const Case& c : cases) {
    ZAVLimiter l(c.simple, c.reduced, c.fullBand);
    l.setTransientMode(false);
    l.setTransientShaping(false);
    l.setCeiling(0.0f);
    l.init(2, 512, c.fs);
    if (c.maxChar > 0) l.setMaxCharacter(c.maxChar);
    l.setTruePeak(c.truePeak);
    l.setLowLatency(c.low);
    l.setTransientMode(c.transient);
    const float ch = c.maxChar > 0 ? c.maxChar : 0.5f;
    EXPECT_EQ(ZAVLimiter::latencyFor(c.truePeak, c.simple, c.transient, false, false, c.reduced, c.fs,
                                     ch, c.low, c.fullBand),
              l.latency());
    const unsigned L = l.latency();
    std::vector<std::vector<float>> x(2, std::vector<float>(L + 600, 0.0f));
    x[0][37] = 0.25f;
    x[1][37] = -0.25f;
    std::vector<float*> p = {x[0].data(), x[1].data()};
    for (size_t pos = 0; pos < x[0].size(); pos += 512) {
      const unsigned n = unsigned(std::min<size_t>(512, x[0].size() - pos));
      float* q[2] = {p[0] + pos, p[1] + pos};
      l.process(q, n, q);
    }
    const auto it = std::max_element(x[0].begin(), x[0].end());
    EXPECT_EQ(37u + L, unsigned(it - x[0].begin())) << c.fs;
    EXPECT_FLOAT_EQ(0.25f, *it);
  }
  // Worked figures at 44.1 kHz, character 0.5; true peaks add the
  // detector's delay: 128 samples for its first doubling (256 taps), 4 and 2
  // for the others.
  EXPECT_EQ(459u, ZAVLimiter::latencyFor(false, false, false, false, false, false, 44100, 0.5f, false));
  EXPECT_EQ(459u + 134u, ZAVLimiter::latencyFor(true, false, false, false, false, false, 44100, 0.5f, false));
  EXPECT_EQ(459u + 134u + 2271u, ZAVLimiter::latencyFor(true, false, true, false, false, false, 44100, 0.5f, false));
  // The full-band window: 1152 taps, 576 samples for the first doubling.
  EXPECT_EQ(459u + 582u, ZAVLimiter::latencyFor(true, false, false, false, false, false, 44100, 0.5f, false, true));
}

TEST(ZAVLimiterCore, StereoLinking) {
  const float ceiling = std::pow(10.0f, -1.0f / 20.0f);
  struct Case {
    bool linking;
    float link;
    bool rightReduced;
  } cases[] = {{false, 0.0f, true}, {true, 0.0f, false}, {true, 100.0f, true}};
  for (const Case& c : cases) {
    LimiterRun r(2, 48000.0f);
    r.l.setStereoLinking(c.linking);
    r.l.setStereoLink(c.link);
    const unsigned D = r.l.latency();
    std::vector<std::vector<float>> x(2, std::vector<float>(D + 1024, 0.0f));
    for (size_t i = 0; i < x[0].size(); ++i) x[1][i] = 0.3f;
    x[0][300] = 4.0f * ceiling;
    r.run(x);
    EXPECT_NEAR(ceiling, x[0][300 + D], 1e-4);
    if (c.rightReduced)
      EXPECT_NEAR(0.3f / 4.0f, x[1][300 + D], 1e-3) << c.linking << " " << c.link;
    else
      EXPECT_FLOAT_EQ(0.3f, x[1][300 + D]);
  }
}

// Two samples whose true peak lies between them: the true-peak detector
// reduces more than the sample detector, cubic refinement a little more.
TEST(ZAVLimiterCore, TruePeakCoversTheInterpolatedPeak) {
  auto reduction = [](bool truePeak, bool cubic) {
    ZAVLimiter l(0, false);
    l.setTransientMode(false);
    l.setTransientShaping(false);
    l.setCeiling(0.0f);
    l.init(1, 1024, 48000);
    l.setTruePeak(truePeak);
    l.cubicInterpolation = cubic;
    std::vector<float> x(1024, 0.0f);
    // A sine at fs/4 with phase pi/4: samples at +-0.707 A, peaks at A.
    for (unsigned i = 200; i < 260; ++i) x[i] = float(1.2 * std::sin(kPi / 2 * i + kPi / 4));
    float* p[1] = {x.data()};
    l.process(p, 1024, p);
    float gr = 0.0f;
    for (unsigned i = 0; i < 1024; ++i) gr = std::max(gr, l.gainReduction(0)[i]);
    return gr;
  };
  const float sample = reduction(false, false), linear = reduction(true, false), cubic = reduction(true, true);
  EXPECT_NEAR(0.0f, sample, 0.05f);                        // samples at 0.85: below the ceiling
  EXPECT_NEAR(20 * std::log10(1.2f), linear, 0.25f);       // the true peak 1.2 is found
  EXPECT_GE(cubic, linear);
}

// The power means' plain per-sample loops: each reduction's fourth power
// into the ring, the two running means of it and of the ring's oldest value,
// each flushed to zero under 1e-30.
void PlainPowerMeans(const std::vector<float>* gr, unsigned rows, unsigned first, unsigned end, float* ring,
                     unsigned size, unsigned& pos, double a, double dd, double& s1, double& s2) {
  for (unsigned i = first; i < end; ++i)
    for (unsigned c = 0; c < rows; ++c) {
      const float r = std::max(1e-8f, gr[c][i]);
      const float u = (r * r) * (r * r);
      const float o = ring[pos];
      ring[pos] = u;
      if (++pos == size) pos = 0;
      s1 += a * (double(u) - s1);
      s2 += a * (dd * double(o) - s2);
      if (std::fabs(s1) < 1e-30) s1 = 0.0;
      if (std::fabs(s2) < 1e-30) s2 = 0.0;
    }
}

// The power means against the plain loop with its tests on every step, bit
// for bit (means, ring, position): means starting far above, just above and
// under the level where the tests stop, at zero, infinite and NaN; rates
// that let a mean decay under 1e-30 within the call or not; reductions of
// zero (the 1e-8 floor), steady, infinite and NaN; one and two rows; calls
// that start inside the rows.
TEST(PowerMeans, KeepThePlainLoopsBits) {
  const auto plain = PlainPowerMeans;
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  BlocksTest::Noise noise(5);
  const unsigned n = 512;
  // Reduction rows: zero, steady 6 dB, noisy 0..12 dB, zero with an
  // infinite value, noisy with a NaN.
  std::vector<std::vector<float>> shapes(5, std::vector<float>(n, 0.0f));
  for (unsigned i = 0; i < n; ++i) {
    shapes[1][i] = 6.0f;
    shapes[2][i] = 6.0f + 6.0f * noise();
    shapes[4][i] = 6.0f + 6.0f * noise();
  }
  shapes[3][200] = std::numeric_limits<float>::infinity();
  shapes[4][300] = std::nanf("");
  int cases = 0;
  for (double a : {2.2e-5, 1e-3, 1e-2, 0.0})
    for (double start : {1.0, 3e-30, 2.5e-30, 2.4e-30, 1.2e-30, 0.9e-30, 0.0, inf, nan})
      for (unsigned shape = 0; shape < shapes.size(); ++shape)
        for (unsigned rows : {1u, 2u})
          for (unsigned first : {0u, 212u}) {
            const unsigned size = a == 1e-2 ? 37u : 4800u;
            const double dd = std::pow(1.0 - a, double(size));
            std::vector<std::vector<float>> gr = {shapes[shape], shapes[(shape + 2) % shapes.size()]};
            std::vector<float> ringA(size), ringB;
            for (float& v : ringA) v = shape == 0 ? 1e-32f : std::fabs(noise());
            ringB = ringA;
            unsigned posA = 11, posB = 11;
            // The second mean from elsewhere: the two take either path apart.
            double a1 = start, a2 = start == 1.0 ? 3e-30 : 1.0, b1 = a1, b2 = a2;
            DSP::Shared::ZAV::RunPowerMeans(gr.data(), rows, first, n, ringA.data(), size, posA, a, dd, a1, a2);
            plain(gr.data(), rows, first, n, ringB.data(), size, posB, a, dd, b1, b2);
            ASSERT_EQ(Bits(b1), Bits(a1)) << a << " " << start << " " << shape << " " << rows << " " << first;
            ASSERT_EQ(Bits(b2), Bits(a2)) << a << " " << start << " " << shape << " " << rows << " " << first;
            ASSERT_EQ(posB, posA);
            ASSERT_EQ(0, std::memcmp(ringA.data(), ringB.data(), size * sizeof(float)));
            // Both means together from the same start as well.
            a1 = a2 = b1 = b2 = start;
            DSP::Shared::ZAV::RunPowerMeans(gr.data(), rows, first, n, ringA.data(), size, posA, a, dd, a1, a2);
            plain(gr.data(), rows, first, n, ringB.data(), size, posB, a, dd, b1, b2);
            ASSERT_EQ(Bits(b1), Bits(a1)) << a << " " << start << " " << shape << " " << rows << " " << first;
            ASSERT_EQ(Bits(b2), Bits(a2)) << a << " " << start << " " << shape << " " << rows << " " << first;
            ++cases;
          }
  EXPECT_EQ(4 * 9 * 5 * 2 * 2, cases);
}

// The crossfade's level read from the ring against the running means it
// replaces, (s1 - s2) / a, kept here as they ran: over steady, noisy, tiny and
// zero reductions, one and two rows, blocks of changing length and long
// runs, the ring holds the same bits and the sum stays within 1e-9 of the
// means' value, whose own rounding is about 1e-12 (a wrong weight, order or
// position errs by far more), and within the means' flush to zero.
TEST(PowerMeans, RingSumFollowsTheRunningMeans) {
  const auto former = PlainPowerMeans;
  BlocksTest::Noise noise(9);
  const unsigned n = 700;
  std::vector<std::vector<float>> shapes(4, std::vector<float>(n, 0.0f));
  for (unsigned i = 0; i < n; ++i) {
    shapes[1][i] = 6.0f;
    shapes[2][i] = 6.0f + 6.0f * noise();
    shapes[3][i] = 1e-3f * std::fabs(noise());
  }
  int cases = 0;
  for (unsigned size : {37u, 2400u, 9600u})
    for (unsigned rows : {1u, 2u})
      for (unsigned shape = 0; shape < shapes.size(); ++shape) {
        SCOPED_TRACE(testing::Message() << "size " << size << " rows " << rows << " shape " << shape);
        const double a = 1.0 - std::pow(0.9, 1.0 / double(size));
        const double dd = std::pow(1.0 - a, double(size));
        std::vector<std::vector<float>> gr = {shapes[shape], shapes[(shape + 2) % shapes.size()]};
        std::vector<float> ringA(size, 0.0f), ringB(size, 0.0f);
        unsigned posA = 0, posB = 0;
        double s1 = 0.0, s2 = 0.0;
        const unsigned blocks[] = {1, 64, 700, 13, 300, 8};
        for (unsigned b = 0; b < 60; ++b) {
          const unsigned len = blocks[b % 6], first = (b * 37) % (n - len + 1);
          former(gr.data(), rows, first, first + len, ringA.data(), size, posA, a, dd, s1, s2);
          DSP::Shared::ZAV::PushPowers(gr.data(), rows, first, first + len, ringB.data(), size, posB);
          ASSERT_EQ(posA, posB) << b;
          ASSERT_EQ(0, std::memcmp(ringA.data(), ringB.data(), size * sizeof(float))) << b;
          const double means = (s1 - s2) / a;
          const double sum = DSP::Shared::ZAV::RingPowerSum(ringB.data(), size, posB, a);
          // The means were set to 0 under 1e-30.
          ASSERT_NEAR(means, sum, 1e-9 * std::fabs(means) + 4e-30 / a) << b;
          ++cases;
        }
      }
  EXPECT_EQ(3 * 2 * 4 * 60, cases);
}

// Under a maximum character the latency stays, and a character change fades
// to the frozen level and back without a step; without one it resets.
TEST(ZAVLimiterCore, CharacterChangesUnderAMaximum) {
  LimiterRun r(2, 48000.0f, 128);
  r.l.setMaxCharacter(1.5f);
  r.l.setCharacter(0.6f);
  const unsigned L = r.l.latency();
  for (float x : {0.0f, 0.3f, 1.0f, 1.5f}) {
    r.l.setCharacter(x);
    EXPECT_EQ(L, r.l.latency()) << x;
  }
  // Above the maximum the hold is capped: the latency still holds.
  r.l.setCharacter(2.0f);
  EXPECT_EQ(L, r.l.latency());
  r.l.setCharacter(0.6f);

  BlocksTest::Noise noise(3);
  std::vector<float> trace;
  std::vector<std::vector<float>> x(2, std::vector<float>(128));
  float* p[2] = {x[0].data(), x[1].data()};
  const float ceiling = std::pow(10.0f, -1.0f / 20.0f);
  for (int b = 0; b < 150; ++b) {
    if (b == 60) r.l.setCharacter(1.2f);
    for (unsigned i = 0; i < 128; ++i) x[0][i] = x[1][i] = 3.0f * noise();
    r.l.process(p, 128, p);
    for (unsigned i = 0; i < 128; ++i) {
      trace.push_back(r.l.gainReduction(0)[i]);
      ASSERT_LE(std::fabs(x[0][i]), ceiling);
    }
  }
  float jump = 0.0f;
  for (size_t i = 60 * 128 - 4; i < 60 * 128 + 4; ++i) jump = std::max(jump, std::fabs(trace[i + 1] - trace[i]));
  EXPECT_LT(jump, 1.0f);  // no restart from zero reduction at the change
  EXPECT_GT(trace[60 * 128 + 2], 3.0f);
}

// Transient mode: a burst after silence follows the shorter hold, steady
// material is limited as in the plain mode, and the ceiling holds.
TEST(ZAVLimiterCore, TransientModeShortensTheHoldOnTransients) {
  const float ceiling = std::pow(10.0f, -1.0f / 20.0f);
  auto render = [ceiling](bool transient, std::vector<float>& trace) {
    ZAVLimiter l(0, false);
    l.setTransientMode(false);
    l.setTransientShaping(false);
    l.setCeiling(-1.0f);
    l.init(1, 512, 44100);
    l.setTransientMode(transient);
    BlocksTest::Noise noise(11);
    std::vector<float> x(512);
    float* p[1] = {x.data()};
    for (int b = 0; b < 40; ++b) {
      for (unsigned i = 0; i < 512; ++i) x[i] = b >= 20 && b < 22 ? 3.0f * noise() : 0.01f * noise();
      l.process(p, 512, p);
      for (unsigned i = 0; i < 512; ++i) {
        EXPECT_LE(std::fabs(x[i]), ceiling);
        trace.push_back(l.gainReduction(0)[i]);
      }
    }
    return l.latency();
  };
  std::vector<float> plain, transient;
  const unsigned Lp = render(false, plain), Lt = render(true, transient);
  EXPECT_EQ(Lp + 2271u, Lt);
  // Align the curves on the input and compare how much of the burst's
  // neighbourhood each covers: the shorter hold smears less.
  double areaPlain = 0.0, areaTransient = 0.0;
  for (size_t i = 0; i + Lt < transient.size(); ++i) {
    if (i + Lp < plain.size()) areaPlain += plain[i + Lp];
    areaTransient += transient[i + Lt];
  }
  EXPECT_LT(areaTransient, areaPlain);
  EXPECT_GT(areaTransient, 0.5 * areaPlain);
}

// A block longer than the maximum runs in chunks: the same output as
// blocks of the maximum, every sample written.
TEST(ZAVLimiterCore, LongBlocksRunInChunks) {
  BlocksTest::Noise noise(4);
  std::vector<float> x(3000);
  for (float& v : x) v = 2.0f * noise();
  auto render = [&x](unsigned block, bool truePeak) {
    ZAVLimiter l(0, false);
    l.setTransientMode(false);
    l.setTransientShaping(false);
    l.setCeiling(-1.0f);
    l.init(1, 256, 44100);
    l.setTruePeak(truePeak);
    std::vector<float> y = x;
    for (size_t pos = 0; pos < y.size(); pos += block) {
      float* p[1] = {y.data() + pos};
      l.process(p, unsigned(std::min<size_t>(block, y.size() - pos)), p);
    }
    return y;
  };
  // The same to the last bit: true-peak detection too is independent of the
  // blocks.
  for (bool truePeak : {false, true}) {
    EXPECT_EQ(render(256, truePeak), render(1000, truePeak)) << truePeak;
    EXPECT_EQ(render(256, truePeak), render(37, truePeak)) << truePeak;
  }
}

TEST(ZAVLimiterCore, ProcessingDoesNotAllocate) {
  ZAVLimiter l(0, false);
  l.setTransientMode(false);
  l.setTransientShaping(false);
  l.setCeiling(-1.0f);
  l.init(2, 512, 48000);
  l.setMaxCharacter(1.5f);
  l.setTruePeak(true);
  l.setTransientMode(true);
  BlocksTest::Noise noise(9);
  std::vector<std::vector<float>> x(2, std::vector<float>(512));
  float* p[2] = {x[0].data(), x[1].data()};
  BlocksTest::HeapCounter::Begin();
  for (int b = 0; b < 8; ++b) {
    for (auto& c : x)
      for (float& v : c) v = 2.0f * noise();
    if (b == 4) l.setCharacter(1.1f);
    l.process(p, 512, p);
  }
  EXPECT_EQ(0u, BlocksTest::HeapCounter::End());
}

}  // namespace
