// The phase element: correlation of every channel pair at one value per
// fs / 50 samples across any block size, the balance of every block, the
// parameters that switch either off, the reset and the mono element.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/PhaseMeter.h"
#include "tests/support/HeapElementHost.h"

namespace {

using Ormelin::DSP::Meter::Phase::BalanceResult;
using Ormelin::DSP::Meter::Phase::CorrelationResult;
using Ormelin::DSP::Meter::Phase::Phase;

class Host : public TestSupport::HeapElementHost {
 public:
  Host() : HeapElementHost(4096) {}
  bool IsProcessing() override { return true; }
};

struct Corr {
  float value;
  unsigned a, b, frames;
};

typedef std::function<float(unsigned channel, uint64_t frame)> Source;

struct Fixture {
  Fixture(unsigned channels, float rate = 48000.0f) : element(&host, ::DSP::ChannelConfigForChannelCount(channels), String("Phase"), rate) {
    element.GetCorrelationDelegate().resultSignal.connect(
        [this](::DSP::ElementImpl*, const std::vector<CorrelationResult*>& b) {
          for (auto* r : b) corr.push_back({r->value, r->channelA, r->channelB, r->frames});
        });
    element.GetBalanceDelegate().resultSignal.connect([this](::DSP::ElementImpl*, const std::vector<BalanceResult*>& b) {
      for (auto* r : b) balance.push_back(r->value);
    });
    element.GetCorrelationDelegate().startStream();
    element.GetBalanceDelegate().startStream();
    const unsigned n = element.GetNumChannels();
    buffers.assign(n, std::vector<float>(4096));
    for (unsigned c = 0; c < n; ++c) ptrs.push_back(buffers[c].data());
  }
  void Feed(const Source& s, uint64_t frames, unsigned block) {
    for (uint64_t done = 0; done < frames;) {
      const unsigned n = unsigned(std::min<uint64_t>(block, frames - done));
      for (unsigned c = 0; c < buffers.size(); ++c)
        for (unsigned i = 0; i < n; ++i) buffers[c][i] = s(c, position + i);
      element.Process(n, ptrs.data());
      element.UpdateUI();
      position += n;
      done += n;
    }
    element.Process(0, nullptr);
    element.UpdateUI();
    element.Process(0, nullptr);
    element.UpdateUI();
  }
  std::vector<float> Pair(unsigned a, unsigned b) const {
    std::vector<float> v;
    for (const Corr& c : corr)
      if (c.a == a && c.b == b) v.push_back(c.value);
    return v;
  }

  Host host;
  Phase element;
  std::vector<std::vector<float>> buffers;
  std::vector<float*> ptrs;
  std::vector<Corr> corr;
  std::vector<float> balance;
  uint64_t position = 0;
};

double Sine(uint64_t i, double hz = 997.0, double phase = 0.0) {
  return std::sin(2.0 * M_PI * hz * double(i) / 48000.0 + phase);
}

TEST(PhaseMeter, CorrelationOfIdenticalInvertedAndQuadratureChannels) {
  struct Case {
    const char* name;
    Source source;
    float expected;
    float tolerance;
  };
  const Case cases[] = {
      {"identical", [](unsigned, uint64_t i) { return float(0.5 * Sine(i)); }, 1.0f, 1e-3f},
      {"inverted", [](unsigned c, uint64_t i) { return float((c ? -0.5 : 0.5) * Sine(i)); }, -1.0f, 1e-3f},
      {"sine against cosine",
       [](unsigned c, uint64_t i) { return float(0.5 * Sine(i, 1000.0, c ? M_PI / 2 : 0.0)); }, 0.0f, 0.02f},
      {"silence", [](unsigned, uint64_t) { return 0.0f; }, 0.0f, 0.0f},
      {"below -80 dBFS", [](unsigned, uint64_t i) { return float(5e-5 * Sine(i)); }, 0.0f, 0.0f},
  };
  for (const Case& k : cases) {
    for (unsigned block : {64u, 1000u, 4096u}) {
      SCOPED_TRACE(testing::Message() << k.name << ", blocks of " << block);
      Fixture f(2);
      const uint64_t frames = 48000;  // one second: 50 values per pair
      f.Feed(k.source, frames, block);
      const std::vector<float> v = f.Pair(0, 1);
      ASSERT_EQ(v.size(), frames / 960);
      // The averages settle within 0.2 s (time constant 50 ms).
      for (size_t i = 10; i < v.size(); ++i) EXPECT_NEAR(v[i], k.expected, k.tolerance) << i;
      for (unsigned c : {0u, 1u}) {
        const std::vector<float> self = f.Pair(c, c);
        ASSERT_EQ(self.size(), frames / 960);
        const float expect = k.expected == 0.0f && k.tolerance == 0.0f ? 0.0f : 1.0f;
        for (size_t i = 10; i < self.size(); ++i) EXPECT_NEAR(self[i], expect, 1e-3f);
      }
      EXPECT_TRUE(f.Pair(1, 0).empty());
    }
  }
}

TEST(PhaseMeter, OneValuePerFiftiethOfASecondCarriedAcrossBlocks) {
  struct Case {
    float rate;
    unsigned decimation;
  };
  for (Case k : {Case{44100.0f, 882}, Case{48000.0f, 960}, Case{96000.0f, 1920}}) {
    Fixture f(2, k.rate);
    EXPECT_EQ(f.element.GetDecimation(), k.decimation);
  }
  // 512-frame blocks at 48 kHz: pair (0, 1) yields in 8 of every 15 blocks.
  Fixture f(2);
  std::vector<unsigned> perBlock;
  for (int b = 0; b < 30; ++b) {
    const size_t before = f.corr.size();
    f.Feed([](unsigned, uint64_t i) { return float(0.3 * Sine(i)); }, 512, 512);
    unsigned n = 0;
    for (size_t i = before; i < f.corr.size(); ++i) n += f.corr[i].a == 0 && f.corr[i].b == 1;
    perBlock.push_back(n);
    for (size_t i = before; i < f.corr.size(); ++i) EXPECT_EQ(f.corr[i].frames, 512u);
  }
  unsigned with = 0;
  for (unsigned n : perBlock) {
    EXPECT_LE(n, 1u);
    with += n;
  }
  EXPECT_EQ(with, 16u);
  // Pairs in order (0, 0), (0, 1), (1, 1) within a block.
  ASSERT_GE(f.corr.size(), 3u);
  EXPECT_EQ(f.corr[0].a * 10 + f.corr[0].b, 0u);
  EXPECT_EQ(f.corr[1].a * 10 + f.corr[1].b, 1u);
  EXPECT_EQ(f.corr[2].a * 10 + f.corr[2].b, 11u);
}

TEST(PhaseMeter, BalanceOfEveryBlock) {
  struct Case {
    const char* name;
    double left, right;
    float expected;
  };
  const Case cases[] = {
      {"left only", 0.5, 0.0, -1.0f},
      {"right only", 0.0, 0.5, 1.0f},
      {"right half the left", 0.8, 0.4, -0.3333f},
      {"equal", 0.5, 0.5, 0.0f},
      {"silence", 0.0, 0.0, 0.0f},
  };
  for (const Case& k : cases) {
    for (unsigned block : {64u, 1000u, 4096u}) {
      SCOPED_TRACE(testing::Message() << k.name << ", blocks of " << block);
      Fixture f(2);
      f.Feed([&](unsigned c, uint64_t i) { return float((c ? k.right : k.left) * Sine(i)); }, 24000, block);
      ASSERT_EQ(f.balance.size(), (24000 + block - 1) / block) << "one value per block";
      EXPECT_NEAR(f.balance.back(), k.expected, 2e-3f);
      EXPECT_NEAR(f.element.GetBalance(), k.expected, 2e-3f);
    }
  }
}

TEST(PhaseMeter, AMonoElementPublishesNoBalanceAndOnlyItsOwnPair) {
  Fixture f(1);
  f.Feed([](unsigned, uint64_t i) { return float(0.5 * Sine(i)); }, 9600, 1000);
  EXPECT_TRUE(f.balance.empty());
  ASSERT_EQ(f.corr.size(), 10u);
  for (const Corr& c : f.corr) {
    EXPECT_EQ(c.a, 0u);
    EXPECT_EQ(c.b, 0u);
  }
  EXPECT_NEAR(f.corr.back().value, 1.0f, 1e-3f);
}

TEST(PhaseMeter, ParametersSwitchEachStreamOff) {
  const Source source = [](unsigned c, uint64_t i) { return float((c ? 0.2 : 0.4) * Sine(i)); };
  Fixture f(2);
  f.element.SetBoolParam(::DSP::kUIThread, Phase::kEnableCorrelation, false);
  f.Feed(source, 4800, 480);
  EXPECT_TRUE(f.corr.empty());
  EXPECT_EQ(f.balance.size(), 10u);
  f.element.SetBoolParam(::DSP::kUIThread, Phase::kEnableCorrelation, true);
  f.element.SetBoolParam(::DSP::kUIThread, Phase::kEnableBalance, false);
  // The pair counters did not move while off: the first value comes after
  // 960 samples of the enabled stream again.
  f.Feed(source, 959, 959);
  EXPECT_TRUE(f.corr.empty());
  f.Feed(source, 1, 1);
  EXPECT_EQ(f.corr.size(), 3u);
  EXPECT_EQ(f.balance.size(), 10u);
}

TEST(PhaseMeter, ResetClearsTheBalanceSideOnly) {
  Fixture f(2);
  const Source left = [](unsigned c, uint64_t i) { return c ? 0.0f : float(0.5 * Sine(i)); };
  f.Feed(left, 1000, 1000);
  EXPECT_FALSE(f.element.resetRaised);
  f.element.Reset();
  EXPECT_TRUE(f.element.resetRaised);
  EXPECT_EQ(f.element.GetBalance(), 0.0f);
  // The right channel alone after the reset: with the averages cleared its
  // level wins at once; the left average of before would hold it near 0.
  f.Feed([](unsigned c, uint64_t i) { return c ? float(0.5 * Sine(i)) : 0.0f; }, 200, 200);
  EXPECT_GT(f.balance.back(), 0.9f);
  // The correlation counters carry on: 1000 + 200 samples gave one value per pair.
  EXPECT_EQ(f.Pair(0, 1).size(), 1u);
}

}  // namespace

// With the editor closed (the host shows no meters) and no stream running,
// the element measures nothing; a running stream makes it measure, and what
// it posts then is what an element started at that moment posts, whatever
// it measured while the editor was open before.
TEST(PhaseElement, MeasuresOnlyWhileRead) {
  struct EditorHost : Host {
    bool IsMeteringEnabled() override { return editorOpen; }
    bool editorOpen = true;
  };
  EditorHost closed;
  Host open;
  Phase late(&closed, ::DSP::kChannelConfigStereo, String("Phase"), 48000.0f);
  Phase fresh(&open, ::DSP::kChannelConfigStereo, String("Phase"), 48000.0f);
  std::vector<float> left(512), right(512);
  float* ptrs[2] = {left.data(), right.data()};
  uint64_t at = 0;
  auto block = [&](Phase& e, float gain) {
    for (unsigned i = 0; i < 512; ++i) {
      left[i] = gain * float(Sine(at + i));
      right[i] = gain * float(0.5 * Sine(at + i, 997.0, 0.7) + 0.2 * Sine(at + i, 211.0));
    }
    e.Process(512, ptrs);
    e.UpdateUI();
  };
  for (unsigned k = 0; k < 50; ++k, at += 512) block(late, 1.0f);
  closed.editorOpen = false;
  for (unsigned k = 0; k < 100; ++k, at += 512) block(late, 1.0f);
  EXPECT_EQ(50u, late.GetMeasuredBlocks());
  EXPECT_FALSE(late.IsRead());
  std::vector<float> lateValues, freshValues;
  late.GetCorrelationDelegate().resultSignal.connect([&](::DSP::ElementImpl*, const std::vector<CorrelationResult*>& b) {
    for (auto* r : b) lateValues.push_back(r->value);
  });
  fresh.GetCorrelationDelegate().resultSignal.connect(
      [&](::DSP::ElementImpl*, const std::vector<CorrelationResult*>& b) {
        for (auto* r : b) freshValues.push_back(r->value);
      });
  late.GetCorrelationDelegate().startStream();
  fresh.GetCorrelationDelegate().startStream();
  EXPECT_TRUE(late.IsRead());
  for (unsigned k = 0; k < 100; ++k, at += 512) {
    block(late, 0.5f);
    block(fresh, 0.5f);
  }
  EXPECT_EQ(150u, late.GetMeasuredBlocks());
  EXPECT_EQ(late.GetBalance(), fresh.GetBalance());
  ASSERT_FALSE(freshValues.empty());
  EXPECT_EQ(freshValues, lateValues);
  late.GetCorrelationDelegate().stopStream();
  fresh.GetCorrelationDelegate().stopStream();
}

namespace {

// Each pair's smoothing and value stepped on its own and the balance of each
// block, sample by sample in the plain arithmetic of the meter's first form:
// the oracle of the element's values.
struct PlainPhase {
  PlainPhase(unsigned channels, float rate)
      : n(channels),
        k(float(1.0 - std::exp(-1.0 / (0.05 * rate)))),
        decimation(std::max<uint32_t>(1, uint32_t(std::lround(rate / 50.0)))),
        levelCoefficient(1.0 - std::exp(-1.0 / (0.03 * rate))),
        pairs(channels * channels) {}
  struct Pair {
    float sxx = 0, syy = 0, sxy = 0;
    uint32_t counter = 0;
  };
  void Block(const std::vector<std::vector<float>>& in, unsigned frames) {
    for (unsigned i = 0; i < n; ++i)
      for (unsigned j = i; j < n; ++j) {
        Pair& p = pairs[i * n + j];
        for (unsigned f = 0; f < frames; ++f) {
          float x = in[i][f], y = in[j][f];
          if (std::fabs(x) < 1e-12f) x = 0;
          if (std::fabs(y) < 1e-12f) y = 0;
          p.sxx += (x * x - p.sxx) * k;
          if (p.sxx < 1e-20f) p.sxx = 0;
          p.syy += (y * y - p.syy) * k;
          if (p.syy < 1e-20f) p.syy = 0;
          p.sxy += (x * y - p.sxy) * k;
          if (std::fabs(p.sxy) < 1e-20f) p.sxy = 0;
          if (++p.counter < decimation) continue;
          p.counter = 0;
          const float rx = std::sqrt(p.sxx), ry = std::sqrt(p.syy);
          corr.push_back({rx > 1e-4f && ry > 1e-4f ? p.sxy / (rx * ry) : 0.0f, i, j, frames});
        }
      }
    if (n < 2) return;
    float maxL = 0, maxR = 0;
    for (unsigned f = 0; f < frames; ++f) {
      const double sl = in[0][f], sr = in[1][f];
      l += (sl * sl - l) * levelCoefficient;
      if (l < 1e-30) l = 0;
      r += (sr * sr - r) * levelCoefficient;
      if (r < 1e-30) r = 0;
      maxL = std::max(maxL, float(l));
      maxR = std::max(maxR, float(r));
    }
    const float a = std::sqrt(maxL), b = std::sqrt(maxR);
    balance.push_back((b - a) / (std::fabs(b) + std::fabs(a) + 1e-5f));
  }
  unsigned n;
  float k;
  uint32_t decimation;
  double levelCoefficient, l = 0, r = 0;
  std::vector<Pair> pairs;
  std::vector<Corr> corr;
  std::vector<float> balance;
};

}  // namespace

// The lanes that smooth every pair at once give each pair's values of the
// pair stepped alone, to the bit, and the balance the same: mono, stereo,
// three channels and 5.1, at 44.1 and 96 kHz, in blocks of several lengths,
// on tones and noise, loud, faint and silent down to the floors, with
// samples below the meter's floor and channels alike, inverted and apart.
TEST(PhaseMeter, ValuesAreThoseOfEachPairSteppedAlone) {
  for (unsigned channels : {1u, 2u, 3u, 6u})
    for (float rate : {44100.0f, 96000.0f}) {
      SCOPED_TRACE(testing::Message() << channels << " channels at " << rate);
      Fixture f(channels, rate);
      PlainPhase plain(channels, rate);
      uint32_t seed = 11;
      const unsigned blocks[] = {512, 1, 333, 4096, 64, 1000};
      std::vector<std::vector<float>> in(channels, std::vector<float>(4096));
      uint64_t at = 0;
      for (unsigned round = 0; round < 200; ++round) {
        const unsigned frames = blocks[round % 6];
        for (unsigned i = 0; i < frames; ++i, ++at) {
          seed = seed * 1664525u + 1013904223u;
          const float noise = float(int32_t(seed)) / 2147483648.0f;
          // Loud, louder, faint, then silent long enough for the smoothed
          // products and levels to reach their floors.
          const unsigned part = unsigned((at / 20000) % 5);
          const float level = part == 0 ? 0.3f : part == 1 ? 0.8f : part == 2 ? 3e-10f : 0.0f;
          for (unsigned c = 0; c < channels; ++c) {
            const float tone = float(std::sin(0.01 * double(at) * (1 + c) + c));
            float v = level * (c == 1 ? -tone : (c == 2 ? noise : 0.7f * tone + 0.3f * noise));
            if ((at / 500) % 7 == 5) v *= 1e-13f;  // below the meter's floor
            in[c][i] = v;
          }
        }
        Source s = [&](unsigned c, uint64_t frame) { return in[c][frame - f.position]; };
        f.Feed(s, frames, frames);
        plain.Block(in, frames);
      }
      ASSERT_EQ(f.corr.size(), plain.corr.size());
      ASSERT_GE(f.corr.size(), 20u * channels * (channels + 1) / 2);
      for (size_t i = 0; i < f.corr.size(); ++i) {
        ASSERT_EQ(f.corr[i].a, plain.corr[i].a) << i;
        ASSERT_EQ(f.corr[i].b, plain.corr[i].b) << i;
        ASSERT_EQ(f.corr[i].frames, plain.corr[i].frames) << i;
        ASSERT_EQ(std::memcmp(&f.corr[i].value, &plain.corr[i].value, sizeof(float)), 0)
            << i << ": " << f.corr[i].value << " against " << plain.corr[i].value;
      }
      ASSERT_EQ(f.balance.size(), plain.balance.size());
      for (size_t i = 0; i < f.balance.size(); ++i)
        ASSERT_EQ(std::memcmp(&f.balance[i], &plain.balance[i], sizeof(float)), 0)
            << i << ": " << f.balance[i] << " against " << plain.balance[i];
    }
}
