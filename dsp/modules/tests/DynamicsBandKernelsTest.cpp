#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/modules/DynamicsBandKernels.h"
#include "dsp/modules/GainCurves.h"

using DSP::Dynamics::BandOutput;

namespace {

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The band's last stage one sample at a time through an interleaved copy of
// the block, as the band loop computes it.
void PlainBandGains(BandOutput& s, unsigned C, unsigned n, const float* g, float** ch, float* applied) {
  std::vector<float> X(size_t(C) * n);
  for (unsigned i = 0; i < n; ++i)
    for (unsigned c = 0; c < C; ++c) X[i * C + c] = ch[c][i];
  for (unsigned i = 0; i < n; ++i) {
    float d[2] = {0.0f, 0.0f};
    for (unsigned c = 0; c < C; ++c) s.ring[s.writePos + c] = X[i * C + c];
    s.writePos += C;
    if (s.writePos >= s.ringLength) s.writePos = 0;
    for (unsigned c = 0; c < C; ++c) d[c] = s.ring[s.writePos + c];
    const float G = 1.0f + (g[i] - 1.0f) * s.mix;
    float sumIn = 0.0f, sumOut = 0.0f;
    for (unsigned c = 0; c < C; ++c) {
      const float out = G * d[c];
      X[i * C + c] = out;
      sumIn += std::fabs(d[c]);
      sumOut += std::fabs(out);
    }
    const float o = s.counter >= 0 ? 1e-10f : -1e-10f;
    X[i * C] += o;
    if (C == 2) X[i * C + 1] += 2.0f * o;
    s.autoIn += (sumIn - s.autoIn) * s.autoCoefficient;
    s.autoOut += (sumOut - s.autoOut) * s.autoCoefficient;
    if (s.autoIn < 1e-15f) s.autoIn = 0.0f;
    if (s.autoOut < 1e-15f) s.autoOut = 0.0f;
    if (s.autoGain) {
      const float k = std::min(10.0f, std::max(0.03f, (s.autoIn + 1e-9f) / (s.autoOut + 1e-9f)));
      for (unsigned c = 0; c < C; ++c) X[i * C + c] *= k;
    }
    if (!s.analysisOnly) {
      if (s.gainValue != s.gainTarget) {
        const float next = s.gainValue + (s.gainTarget - s.gainValue) * s.gainCoefficient;
        s.gainValue = next == s.gainValue ? s.gainTarget : next;
      }
      const float k = s.gainValue * s.globalGain;
      for (unsigned c = 0; c < C; ++c) X[i * C + c] *= k;
    }
    s.counter = int8_t(uint8_t(s.counter) + 1u);
    if (applied) applied[i] = G;
  }
  if (!s.analysisOnly)
    for (unsigned i = 0; i < n; ++i)
      for (unsigned c = 0; c < C; ++c) ch[c][i] = X[i * C + c];
}

}  // namespace

// Output, applied gains, ring and every running value to the bit against the
// plain form, over look-ahead lengths (one frame is no delay), call lengths
// that are and are not multiples of the vector width, auto gain and analysis
// only, a band gain still gliding to its target, the offset's sign flipping
// inside a call, and silence that the followers flush to zero. The band
// kernel takes one or two channels (the element processes no more).
TEST(DynamicsBandKernels, BandGainsMatchThePlainFormToTheBit) {
  struct Case {
    unsigned channels, ringFrames;
    bool autoGain, analysisOnly, withApplied;
  } cases[] = {{1, 1, false, false, true},  {2, 1, true, false, true},   {1, 48, true, false, false},
               {2, 48, false, false, true}, {2, 97, true, false, true},  {2, 97, true, true, true},
               {1, 97, false, true, false}, {2, 480, true, false, true}, {1, 480, true, false, true}};
  const unsigned calls[] = {1, 7, 8, 64, 333, 512, 3, 256};
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> audio(-1.0f, 1.0f), gain(0.05f, 1.6f);
  for (const Case& k : cases) {
    std::vector<float> ringA(size_t(k.channels) * k.ringFrames, 0.0f), ringB = ringA;
    BandOutput a;
    a.ringLength = unsigned(ringA.size());
    a.writePos = k.channels * (k.ringFrames / 3);
    a.counter = 120;
    a.gainValue = 0.5f;
    a.gainTarget = 1.25f;
    a.gainCoefficient = 0.02f;
    a.globalGain = 0.8f;
    a.mix = 0.7f;
    a.autoCoefficient = 0.002f;
    a.autoGain = k.autoGain;
    a.analysisOnly = k.analysisOnly;
    BandOutput b = a;
    a.ring = ringA.data();
    b.ring = ringB.data();
    for (unsigned call = 0; call < sizeof calls / sizeof calls[0]; ++call) {
      const unsigned n = calls[call];
      std::vector<std::vector<float>> x(k.channels, std::vector<float>(n));
      for (auto& row : x)
        for (float& v : row) v = call == 6 ? 0.0f : audio(rng);  // one call of silence
      std::vector<float> g(n);
      for (float& v : g) v = gain(rng);
      auto y = x;
      std::vector<float> appliedA(n, -1.0f), appliedB(n, -1.0f);
      std::vector<float*> pa, pb;
      for (unsigned c = 0; c < k.channels; ++c) {
        pa.push_back(x[c].data());
        pb.push_back(y[c].data());
      }
      DSP::Dynamics::ApplyBandGains(a, k.channels, n, g.data(), pa.data(), k.withApplied ? appliedA.data() : nullptr);
      PlainBandGains(b, k.channels, n, g.data(), pb.data(), k.withApplied ? appliedB.data() : nullptr);
      const std::string where = std::to_string(k.channels) + " ch, ring " + std::to_string(k.ringFrames) +
                                ", call " + std::to_string(call);
      for (unsigned c = 0; c < k.channels; ++c) {
        EXPECT_TRUE(SameBits(y[c], x[c])) << where;
      }
      EXPECT_TRUE(SameBits(appliedB, appliedA)) << where;
      EXPECT_TRUE(SameBits(ringB, ringA)) << where;
      EXPECT_EQ(b.writePos, a.writePos) << where;
      EXPECT_EQ(b.counter, a.counter) << where;
      EXPECT_TRUE(SameBits(b.autoIn, a.autoIn) && SameBits(b.autoOut, a.autoOut)) << where;
      EXPECT_TRUE(SameBits(b.gainValue, a.gainValue)) << where;
    }
    if (!k.analysisOnly) { EXPECT_EQ(a.gainTarget, a.gainValue) << "the glide reaches its target"; }
  }
}

// The envelope levels to the bit against the per-sample sum of squares, and
// the block's extremes against one comparison after another, at lengths
// around the vector width and with the extremes first, last or inside.
TEST(DynamicsBandKernels, LevelsAndExtremesMatchThePlainForm) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> d(0.0f, 2.0f);
  std::vector<unsigned> lengths;
  for (unsigned n = 1; n <= 40; ++n) lengths.push_back(n);
  for (unsigned n : {63u, 64u, 65u, 333u, 512u}) lengths.push_back(n);
  for (unsigned n : lengths)
    for (unsigned channels : {1u, 2u}) {
      std::vector<std::vector<float>> e(channels, std::vector<float>(n));
      for (auto& row : e)
        for (float& v : row) v = d(rng) * (d(rng) < 0.2f ? 1e-20f : 1.0f);  // some squares are denormal
      const float scale = 0.49f / float(channels);
      std::vector<float> plain(n), fast(n, -1.0f);
      for (unsigned i = 0; i < n; ++i) {
        float s = 0.0f;
        for (unsigned c = 0; c < channels; ++c) s += e[c][i] * e[c][i];
        plain[i] = std::sqrt(s * scale);
      }
      const float* rows[2] = {e[0].data(), e[channels - 1].data()};
      DSP::Dynamics::EnvelopeLevels(channels, n, rows, scale, fast.data());
      EXPECT_TRUE(SameBits(plain, fast)) << n << " frames, " << channels << " channels";
    }
  for (unsigned n : lengths)
    for (int place : {0, 1, 2}) {
      std::vector<float> x(n);
      for (float& v : x) v = d(rng) * 0.5f + 0.25f;
      const unsigned at = place == 0 ? 0 : (place == 1 ? n - 1 : n / 2);
      x[at] = 3.0f;
      x[(at + n / 3) % n] = 0.01f;
      const float largest = *std::max_element(x.begin(), x.end());
      float lo = 1e30f, hi = 0.0f;
      for (float v : x) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
      float fastLo = 0.0f, fastHi = 0.0f;
      DSP::Dynamics::GainExtremes(x.data(), n, fastLo, fastHi);
      EXPECT_EQ(largest, DSP::Dynamics::LargestValue(x.data(), n)) << n << " at " << at;
      EXPECT_EQ(lo, fastLo) << n << " at " << at;
      EXPECT_EQ(hi, fastHi) << n << " at " << at;
    }
}

// The table gains to the bit against GainCurves::Lookup one level at a time,
// for one table and for two sharing the positions, at lengths around the
// chunk and vector widths, with levels at and past the table's end, zero,
// negative, denormal, NaN and infinite among them.
TEST(DynamicsBandKernels, TableGainsMatchTheLookup) {
  namespace GC = DSP::Dynamics::GainCurves;
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> d(0.0f, 1.0f);
  std::vector<float> first(GC::kTableSize), second(GC::kTableSize);
  for (unsigned i = 0; i < GC::kTableSize; ++i) {
    first[i] = 1.0f / (1.0f + 0.003f * float(i)) + d(rng) * 1e-3f;
    second[i] = std::min(1.0f, 3000.0f / (float(i) + 1.0f));
  }
  const float end = float(GC::kTableSize - 1) / GC::kTableScale;  // the level at the last position
  const float unusual[] = {0.0f,
                            -0.5f,
                            1e-45f,
                            1e-30f,
                            std::nanf(""),
                            INFINITY,
                            -INFINITY,
                            1e30f,
                            end * end,
                            std::nextafter(end * end, 0.0f),
                            std::nextafter(end * end, 100.0f),
                            16.0f,
                            1.0f};
  for (unsigned n : {0u, 1u, 7u, 8u, 9u, 63u, 64u, 65u, 130u, 512u}) {
    std::vector<float> level(n);
    for (unsigned i = 0; i < n; ++i) {
      const float u = d(rng);
      level[i] = u < 0.15f ? unusual[i % (sizeof unusual / sizeof *unusual)] : std::pow(u, 4.0f) * 20.0f;
    }
    std::vector<float> plainFirst(n), plainSecond(n), fastFirst(n, -1.0f), fastSecond(n, -1.0f), alone(n, -1.0f);
    for (unsigned i = 0; i < n; ++i) {
      plainFirst[i] = GC::Lookup(first.data(), level[i]);
      plainSecond[i] = GC::Lookup(second.data(), level[i]);
    }
    DSP::Dynamics::TableGains(n, level.data(), first.data(), fastFirst.data(), second.data(), fastSecond.data());
    DSP::Dynamics::TableGains(n, level.data(), first.data(), alone.data());
    EXPECT_TRUE(SameBits(plainFirst, fastFirst)) << n;
    EXPECT_TRUE(SameBits(plainSecond, fastSecond)) << n;
    EXPECT_TRUE(SameBits(plainFirst, alone)) << n;
  }
}

// AllEqual against the plain comparison, with one value apart at every
// place of lengths around the vector width, and NaN first or later.
TEST(DynamicsBandKernels, AllEqualFindsTheOneApart) {
  for (unsigned n : {1u, 2u, 7u, 8u, 9u, 16u, 17u, 512u}) {
    std::vector<float> x(n, 0.75f);
    EXPECT_TRUE(DSP::Dynamics::AllEqual(x.data(), n)) << n;
    for (unsigned at = 0; at < n; ++at)
      for (float apart : {std::nextafter(0.75f, 1.0f), std::nanf("")}) {
        if (n == 1 && !std::isnan(apart)) continue;  // one value is all equal
        x[at] = apart;
        EXPECT_FALSE(DSP::Dynamics::AllEqual(x.data(), n)) << n << " at " << at;
        x[at] = 0.75f;
      }
  }
}

namespace {

// Gains as a band's tables give them: runs at unity, dips of several depths
// and lengths, a few boosts, and values no table gives (NaN, infinity, a
// denormal) among them.
std::vector<float> GainRow(unsigned n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  std::vector<float> g(n, 1.0f);
  for (unsigned i = 0; i < n;) {
    const unsigned length = 1 + unsigned(u(rng) * 60.0f);
    const float kind = u(rng);
    const float depth = kind < 0.4f ? 1.0f : (kind < 0.9f ? 0.2f + 0.8f * u(rng) : 1.0f + u(rng));
    for (unsigned k = 0; k < length && i < n; ++k, ++i) g[i] = depth * (1.0f - 0.01f * u(rng) * (depth != 1.0f));
  }
  if (n > 300) {
    g[100] = std::nanf("");
    g[200] = INFINITY;
    g[300] = 1e-40f;
  }
  return g;
}

}  // namespace

namespace {

// A held gain's step as the former per-sample loop took it; returns whether
// it moved.
bool PlainHoldStep(float& held, unsigned& counter, float gi, unsigned holdSamples, float release) {
  if ((gi <= 1.0f && held > gi) || (gi > 1.0f && gi > held)) {
    held = gi;
    counter = 1;
    return true;
  }
  if (counter != 0 && ++counter > holdSamples) counter = 0;
  if (counter == 0 && std::fabs(held - 1.0f) > 0.001f) {
    held += (1.0f - held) * release;
    return true;
  }
  return false;
}

}  // namespace

// The followers to the bit against the former per-sample loop, with the
// gate and the limiter each present or not, for instant, slow and frozen
// coefficients, over calls of several lengths that carry the states on; and
// with the held gain riding along, against the former held-gain loop over
// the products, with and without a hold length.
TEST(DynamicsBandKernels, FollowersMatchThePlainFormToTheBit) {
  using DSP::Dynamics::Follower;
  using DSP::Dynamics::HeldGain;
  struct Coefficients {
    float rising, falling;
  };
  const Coefficients sets[] = {{1.0f, 1.0f}, {2e-4f, 3e-3f}, {0.05f, 1e-5f}, {0.0f, 0.5f}};
  const unsigned lengths[] = {512, 1, 7, 0, 64, 300};
  // Shapes from 8 on hold for no samples, as a band without a hold length.
  for (int shape = 0; shape < 16; ++shape) {
    const bool hasGate = shape & 1, hasLim = shape & 2, withHeld = shape & 4;
    for (const Coefficients& c : sets) {
      Follower comp{1.0f, c.rising, c.falling}, gate{0.5f, c.falling, c.rising}, lim{0.9f, c.rising * 0.5f, c.falling};
      float sc = comp.state, sg = gate.state, sl = lim.state;
      const unsigned holdSamples = shape < 8 ? 3 : 0;
      const float release = 2e-3f;
      HeldGain hold{0.8f, 2};
      float held = hold.held;
      unsigned counter = hold.counter;
      unsigned seed = 1;
      for (unsigned n : lengths) {
        std::vector<float> g = GainRow(n, seed++), t = GainRow(n, seed++), l = GainRow(n, seed++);
        std::vector<float> plain = g;
        bool moved = false;
        for (unsigned i = 0; i < n; ++i) {
          const float x = plain[i];
          sc += (x - sc) * (sc < x ? comp.rising : comp.falling);
          if (hasGate) sg += (t[i] - sg) * (sg < t[i] ? gate.rising : gate.falling);
          if (hasLim) sl += (l[i] - sl) * (sl < l[i] ? lim.rising : lim.falling);
          plain[i] = hasGate && hasLim ? sc * sg * sl : (hasLim ? sc * sl : (hasGate ? sc * sg : sc));
          if (withHeld) moved = PlainHoldStep(held, counter, plain[i], holdSamples, release) || moved;
        }
        bool kernelMoved = !moved;
        DSP::Dynamics::FollowGains(n, g.data(), comp, hasGate ? &gate : nullptr, t.data(), hasLim ? &lim : nullptr,
                                   l.data(), withHeld ? &hold : nullptr, holdSamples, release,
                                   withHeld ? &kernelMoved : nullptr);
        ASSERT_TRUE(SameBits(plain, g)) << shape << " " << c.rising << " " << n;
        ASSERT_TRUE(SameBits(sc, comp.state) && SameBits(sg, gate.state) && SameBits(sl, lim.state))
            << shape << " " << c.rising << " " << n;
        if (!withHeld) continue;
        ASSERT_EQ(moved, kernelMoved) << shape << " " << c.rising << " " << n;
        ASSERT_TRUE(SameBits(held, hold.held)) << shape << " " << c.rising << " " << n;
        ASSERT_EQ(counter, hold.counter) << shape << " " << c.rising << " " << n;
      }
    }
  }
}

// The held gain, its hold counter and the moved flag against the former
// per-sample loop: holds of none, one and many samples, instant, slow and no
// release, calls that end inside a hold, starts above and below unity.
TEST(DynamicsBandKernels, HeldGainMatchesThePlainForm) {
  using DSP::Dynamics::HeldGain;
  const unsigned holds[] = {0, 1, 5, 240};
  const float releases[] = {1.0f, 1e-4f, 0.0f};
  const unsigned lengths[] = {512, 3, 0, 100, 1, 700};
  for (unsigned holdSamples : holds)
    for (float release : releases)
      for (float start : {1.0f, 0.3f, 1.7f}) {
        HeldGain h{start, holdSamples > 1 ? 2u : 0u};
        float held = h.held;
        unsigned counter = h.counter;
        unsigned seed = 7;
        for (unsigned n : lengths) {
          const std::vector<float> g = GainRow(n, seed++);
          bool moved = false;
          for (unsigned i = 0; i < n; ++i) moved = PlainHoldStep(held, counter, g[i], holdSamples, release) || moved;
          const bool kernelMoved = DSP::Dynamics::HoldGains(h, g.data(), n, holdSamples, release);
          ASSERT_EQ(moved, kernelMoved) << holdSamples << " " << release << " " << start << " " << n;
          ASSERT_TRUE(SameBits(held, h.held)) << holdSamples << " " << release << " " << start << " " << n;
          ASSERT_EQ(counter, h.counter) << holdSamples << " " << release << " " << start << " " << n;
        }
      }
}

// The followers and the band's last stage in one pass against FollowGains
// and then ApplyBandGains, to the bit: gains, channels, applied gains, ring,
// every running value and the held gain, for one and two channels, each
// follower combination (none falls back to the two calls), the held gain
// riding along or not, auto gain, analysis only, a band gain still gliding,
// and calls of several lengths that carry the states on.
TEST(DynamicsBandKernels, FollowAndApplyMatchTheTwoPasses) {
  using DSP::Dynamics::Follower;
  using DSP::Dynamics::HeldGain;
  struct Case {
    unsigned channels, ringFrames;
    bool gate, lim, held, autoGain, analysisOnly, withApplied;
  } cases[] = {
      {2, 97, false, true, true, false, false, true},  {2, 97, false, true, false, false, false, false},
      {1, 48, false, true, true, true, false, true},   {2, 1, true, true, true, true, false, false},
      {1, 1, true, false, false, false, false, true},  {2, 480, true, false, true, false, false, true},
      {2, 97, true, true, false, true, false, true},   {1, 97, true, true, true, false, false, false},
      {2, 48, false, false, true, false, false, true}, {2, 97, false, true, true, true, true, true},
  };
  const unsigned calls[] = {512, 1, 7, 0, 64, 300, 333, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
  std::mt19937 rng(23);
  std::uniform_real_distribution<float> audio(-1.0f, 1.0f);
  for (const Case& k : cases) {
    const std::string what = std::to_string(k.channels) + " ch, ring " + std::to_string(k.ringFrames) +
                             (k.gate ? ", gate" : "") + (k.lim ? ", lim" : "") + (k.held ? ", held" : "") +
                             (k.autoGain ? ", auto" : "") + (k.analysisOnly ? ", analysis" : "");
    std::vector<float> ringA(size_t(k.channels) * k.ringFrames, 0.0f), ringB = ringA;
    BandOutput a;
    a.ringLength = unsigned(ringA.size());
    a.writePos = k.channels * (k.ringFrames / 2);
    a.counter = 100;
    a.gainValue = 0.6f;
    a.gainTarget = 1.1f;
    a.gainCoefficient = 0.01f;
    a.globalGain = 0.9f;
    a.mix = 0.8f;
    a.autoCoefficient = 0.003f;
    a.autoGain = k.autoGain;
    a.analysisOnly = k.analysisOnly;
    BandOutput b = a;
    a.ring = ringA.data();
    b.ring = ringB.data();
    Follower compA{1.0f, 2e-3f, 5e-2f}, gateA{0.7f, 1e-2f, 1e-3f}, limA{0.95f, 1e-3f, 0.2f};
    Follower compB = compA, gateB = gateA, limB = limA;
    HeldGain holdA{0.9f, 3}, holdB = holdA;
    unsigned seed = 3;
    for (unsigned n : calls) {
      const std::vector<float> g = GainRow(n, seed++), t = GainRow(n, seed++), l = GainRow(n, seed++);
      std::vector<std::vector<float>> x(k.channels, std::vector<float>(n));
      for (auto& row : x)
        for (float& v : row) v = audio(rng);
      auto y = x;
      std::vector<float> gA = g, gB = g, appliedA(n, -1.0f), appliedB(n, -1.0f);
      std::vector<float*> pa, pb;
      for (unsigned c = 0; c < k.channels; ++c) {
        pa.push_back(x[c].data());
        pb.push_back(y[c].data());
      }
      bool movedA = false, movedB = false;
      DSP::Dynamics::FollowAndApplyGains(n, gA.data(), compA, k.gate ? &gateA : nullptr, t.data(),
                                         k.lim ? &limA : nullptr, l.data(), k.held ? &holdA : nullptr, 4, 2e-3f,
                                         &movedA, a, k.channels, pa.data(), k.withApplied ? appliedA.data() : nullptr);
      DSP::Dynamics::FollowGains(n, gB.data(), compB, k.gate ? &gateB : nullptr, t.data(), k.lim ? &limB : nullptr,
                                 l.data(), k.held ? &holdB : nullptr, 4, 2e-3f, &movedB);
      DSP::Dynamics::ApplyBandGains(b, k.channels, n, gB.data(), pb.data(),
                                    k.withApplied ? appliedB.data() : nullptr);
      const std::string where = what + ", call of " + std::to_string(n);
      ASSERT_TRUE(SameBits(gB, gA)) << where;
      for (unsigned c = 0; c < k.channels; ++c) ASSERT_TRUE(SameBits(y[c], x[c])) << where;
      ASSERT_TRUE(SameBits(appliedB, appliedA)) << where;
      ASSERT_TRUE(SameBits(ringB, ringA)) << where;
      ASSERT_EQ(b.writePos, a.writePos) << where;
      ASSERT_EQ(b.counter, a.counter) << where;
      ASSERT_TRUE(SameBits(b.autoIn, a.autoIn) && SameBits(b.autoOut, a.autoOut)) << where;
      ASSERT_TRUE(SameBits(b.gainValue, a.gainValue)) << where;
      ASSERT_TRUE(SameBits(compB.state, compA.state) && SameBits(gateB.state, gateA.state) &&
                  SameBits(limB.state, limA.state))
          << where;
      ASSERT_EQ(movedB, movedA) << where;
      ASSERT_TRUE(SameBits(holdB.held, holdA.held)) << where;
      ASSERT_EQ(holdB.counter, holdA.counter) << where;
    }
  }
}

// A band at rest: a follower standing at a constant row's value with no
// movement, run with the held gain and the last stage, against the row as
// it stands through ApplyBandGains and HoldGains, to the bit; resting gains
// below, at and above unity, held gains at rest, in a hold and gliding,
// calls of several lengths.
TEST(DynamicsBandKernels, AStillFollowerGivesTheRestingRow) {
  using DSP::Dynamics::Follower;
  using DSP::Dynamics::HeldGain;
  struct Case {
    unsigned channels;
    float resting;
    HeldGain held;
    bool autoGain;
  } cases[] = {{2, 1.0f, {1.0f, 0}, false},  {2, 1.0f, {0.3f, 0}, false}, {1, 0.5f, {0.8f, 2}, true},
               {2, 1.3f, {1.7f, 0}, true},    {2, 0.999f, {1.0f, 0}, false}, {1, 1.0f, {0.6f, 3}, false}};
  const unsigned calls[] = {512, 1, 0, 64, 333};
  std::mt19937 rng(31);
  std::uniform_real_distribution<float> audio(-1.0f, 1.0f);
  for (const Case& k : cases) {
    std::vector<float> ringA(size_t(k.channels) * 48, 0.0f), ringB = ringA;
    BandOutput a;
    a.ringLength = unsigned(ringA.size());
    a.autoCoefficient = 0.003f;
    a.autoGain = k.autoGain;
    BandOutput b = a;
    a.ring = ringA.data();
    b.ring = ringB.data();
    HeldGain holdA = k.held, holdB = k.held;
    for (unsigned n : calls) {
      std::vector<std::vector<float>> x(k.channels, std::vector<float>(n));
      for (auto& row : x)
        for (float& v : row) v = audio(rng);
      auto y = x;
      std::vector<float*> pa, pb;
      for (unsigned c = 0; c < k.channels; ++c) {
        pa.push_back(x[c].data());
        pb.push_back(y[c].data());
      }
      std::vector<float> gA(n, k.resting), gB = gA;
      Follower still{k.resting, 0.0f, 0.0f};
      bool movedA = false;
      DSP::Dynamics::FollowAndApplyGains(n, gA.data(), still, nullptr, nullptr, nullptr, nullptr, &holdA, 5, 1e-3f,
                                         &movedA, a, k.channels, pa.data(), nullptr);
      DSP::Dynamics::ApplyBandGains(b, k.channels, n, gB.data(), pb.data(), nullptr);
      const bool movedB = DSP::Dynamics::HoldGains(holdB, gB.data(), n, 5, 1e-3f);
      const std::string where = std::to_string(k.resting) + " resting, held " + std::to_string(k.held.held) +
                                ", call of " + std::to_string(n);
      ASSERT_TRUE(SameBits(gB, gA)) << where;
      for (unsigned c = 0; c < k.channels; ++c) ASSERT_TRUE(SameBits(y[c], x[c])) << where;
      ASSERT_TRUE(SameBits(ringB, ringA)) << where;
      ASSERT_TRUE(SameBits(b.autoIn, a.autoIn) && SameBits(b.autoOut, a.autoOut)) << where;
      ASSERT_EQ(b.counter, a.counter) << where;
      ASSERT_TRUE(SameBits(k.resting, still.state)) << where;
      ASSERT_EQ(movedB, movedA) << where;
      ASSERT_TRUE(SameBits(holdB.held, holdA.held)) << where;
      ASSERT_EQ(holdB.counter, holdA.counter) << where;
    }
  }
}

// The gain trace against the plain per-element condition, to the bit: gains
// hovering around unity, at it, far below and above, NaN among gains and
// trace values, traces fresh (unity) and holding extremes from before, at
// lengths around the four-element step.
TEST(DynamicsBandKernels, TraceGainsTakesTheExtremes) {
  std::mt19937 rng(41);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  const float special[] = {1.0f, std::nextafter(1.0f, 0.0f), std::nextafter(1.0f, 2.0f), std::nanf(""), 0.0f, 3.0f};
  const auto value = [&]() {
    const float r = u(rng);
    if (r < 0.2f) return special[unsigned(u(rng) * 5.99f)];
    if (r < 0.6f) return 1.0f + (u(rng) - 0.5f) * 1e-3f;  // hovering around unity
    return u(rng) * 2.0f;
  };
  for (unsigned n : {0u, 1u, 3u, 4u, 5u, 8u, 13u, 512u})
    for (int start = 0; start < 3; ++start) {
      std::vector<float> g(n), plain(n);
      for (float& v : g) v = value();
      std::unique_ptr<std::atomic<float>[]> trace(new std::atomic<float>[n ? n : 1]);
      for (unsigned i = 0; i < n; ++i) {
        plain[i] = start == 0 ? 1.0f : value();
        trace[i].store(plain[i]);
      }
      for (unsigned i = 0; i < n; ++i) {
        const float x = g[i], t = plain[i];
        if ((x <= 1.0f && t > x) || (x >= 1.0f && x > t)) plain[i] = x;
      }
      DSP::Dynamics::TraceGains(trace.get(), g.data(), n);
      std::vector<float> fast(n);
      for (unsigned i = 0; i < n; ++i) fast[i] = trace[i].load();
      EXPECT_TRUE(SameBits(plain, fast)) << n << " values, start " << start;
    }
}
