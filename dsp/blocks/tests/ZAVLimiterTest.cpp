#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "BlocksTestSupport.h"
#include "dsp/blocks/ZAVLimiter.h"
#include "math/SimdFir.h"
#include "tests/support/MeterTruePeak.h"

namespace {

using DSP::Shared::ZAV::ZAVLimiter;

uint32_t Bits(float v) {
  uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Plays x's first two channels through l into y, in calls of lengths[k % n]
// samples, the last one cut to what is left.
void PlayInCalls(ZAVLimiter& l, BlocksTest::Planar& x, BlocksTest::Planar& y, unsigned frames,
                 std::initializer_list<unsigned> lengths) {
  float* in[2];
  float* out[2];
  size_t call = 0;
  for (unsigned pos = 0; pos < frames; ++call) {
    const unsigned n = std::min(lengths.begin()[call % lengths.size()], frames - pos);
    for (unsigned c = 0; c < 2; ++c) {
      in[c] = x.data[c].data() + pos;
      out[c] = y.data[c].data() + pos;
    }
    l.process(in, n, out);
    pos += n;
  }
}

// How many of channel c's first frames differ in their bits.
size_t DifferingSamples(const BlocksTest::Planar& a, const BlocksTest::Planar& b, unsigned c, unsigned frames) {
  size_t differ = 0;
  for (unsigned i = 0; i < frames; ++i) differ += Bits(a.data[c][i]) != Bits(b.data[c][i]);
  return differ;
}

TEST(ZAVLimiter, SettingsAndLatency) {
  ZAVLimiter l(0, false);
  l.setTransientMode(false);
  l.setTransientShaping(false);
  l.Init(2, 512, 48000.0f);
  l.SetLevelDb(-6.0f);
  EXPECT_NEAR(0.501187, l.GetLevelGain(), 1e-5);
  l.SetLevelDb(-400.0f);
  EXPECT_EQ(0.0f, l.GetLevelGain());
  l.SetCharacter(0.5f);
  // Look-ahead: twice the release hold 0.002 x sqrt(x) s plus 1.5 times the
  // 6 ms smoothing.
  EXPECT_EQ(2u * unsigned(std::lround(0.002 * 0.5 * std::sqrt(0.5) * 48000.0)) + 3u * 288u / 2u, l.lookaheadDelay);
  EXPECT_EQ(960u, l.secondDelay);
  EXPECT_EQ(l.lookaheadDelay, l.GetLatency());
  l.secondStageOn = true;
  EXPECT_EQ(l.lookaheadDelay + 960u, l.GetLatency());
}

TEST(ZAVLimiter, DelaysQuietSignalsAndHoldsTheLevel) {
  ZAVLimiter l(0, false);
  l.setTransientMode(false);
  l.setTransientShaping(false);
  l.Init(2, 256, 44100.0f);
  l.SetLevelDb(0.0f);
  l.SetCharacter(0.5f);
  const unsigned d = l.lookaheadDelay;

  // Below the level: the input comes out unchanged, delayed by the look-ahead.
  BlocksTest::Planar x(2, 256), y(2, 256);
  for (int i = 0; i < 256; ++i) x.data[0][i] = x.data[1][i] = float(0.5 * std::sin(0.05 * i));
  l.Process(x.get(), 256, y.get());
  for (unsigned i = d; i < 256; ++i) ASSERT_FLOAT_EQ(x.data[0][i - d], y.data[0][i]);

  // Loud bursts never pass the level, in place and across blocks, and the
  // gain recovers afterwards.
  l.Reset();
  BlocksTest::Noise noise(5);
  float peak = 0.0f;
  BlocksTest::HeapCounter::Begin();
  for (int b = 0; b < 40; ++b) {
    for (int i = 0; i < 256; ++i) {
      const float g = b < 20 ? 3.0f : 0.25f;
      x.data[0][i] = g * noise();
      x.data[1][i] = 0.5f * g * noise();
    }
    l.Process(x.get(), 256, x.get());
    for (auto& ch : x.data)
      for (float v : ch) peak = std::max(peak, std::fabs(v));
  }
  EXPECT_EQ(0u, BlocksTest::HeapCounter::End());
  EXPECT_LE(peak, 1.0f);
  EXPECT_GT(peak, 0.9f);
  float tail = 0.0f;
  for (float v : x.data[0]) tail = std::max(tail, std::fabs(v));
  EXPECT_GT(tail, 0.15f);  // releasing: the quiet part is coming back
}

}  // namespace

namespace {

using DSP::Shared::ZAV::ZAVLimiter;

// Runs noise bursts well over the ceiling through l; returns the largest
// output magnitude.
float LoudestOutput(ZAVLimiter& l, unsigned blocks, unsigned& allocations, unsigned n = 256) {
  allocations = 0;
  BlocksTest::Planar x(2, n);
  BlocksTest::Noise noise(11);
  float peak = 0.0f;
  for (unsigned b = 0; b < blocks; ++b) {
    const float g = (b / 8) % 2 ? 0.3f : 4.0f;
    for (unsigned i = 0; i < n; ++i) {
      // Sharp clicks on top of the noise give the transient stage work.
      const float click = i % 97 == 0 ? 6.0f : 0.0f;
      x.data[0][i] = g * noise() + click;
      x.data[1][i] = 0.7f * g * noise() - click;
    }
    BlocksTest::HeapCounter::Begin();
    l.process(x.get(), n, x.get());
    allocations += BlocksTest::HeapCounter::End();
    for (auto& ch : x.data)
      for (float v : ch) peak = std::max(peak, std::fabs(v));
  }
  return peak;
}

}  // namespace

// With true-peak detection the output stays at the ceiling as a loudness
// meter's 4x interpolation reads it, also where that reading lies over the
// band-limited signal: a tone at fs/4 whose crests lie 3/8 of a sample
// after its samples reads 0.2 dB over them there. The full limiter and the
// simple one, 8 and 4 points per sample; the final clip never acts.
TEST(ZAVLimiterTruePeak, HoldsTheCeilingOnALoudnessMeter) {
  for (bool reduced : {false, true})
    for (int simple : {0, 1})
      for (float fs : {44100.0f, 96000.0f}) {
        ZAVLimiter l(simple, reduced);
        l.setTransientMode(false);
        l.setTransientShaping(false);
        l.setCeiling(-3.0f);
        l.setCharacter(0.5f);
        l.init(2, 256, fs);
        l.setTruePeak(true);
        const unsigned n = 256, blocks = unsigned(0.3 * fs) / n;
        std::vector<std::vector<float>> y(2);
        BlocksTest::Planar x(2, n);
        for (unsigned b = 0; b < blocks; ++b) {
          for (unsigned i = 0; i < n; ++i) {
            x.data[0][i] = float(std::cos(M_PI / 2 * (double(b * n + i) - 0.375)));
            x.data[1][i] = -x.data[0][i];
          }
          l.process(x.get(), n, x.get());
          for (unsigned c = 0; c < 2; ++c) y[c].insert(y[c].end(), x.data[c].begin(), x.data[c].end());
        }
        // After the limiter has settled on the tone.
        double peak = 0.0;
        for (const auto& c : y) peak = std::max(peak, TestSupport::TruePeak4x(c, size_t(0.1 * fs), c.size() - 12));
        const std::string what = std::string(simple ? "simple" : "full") + (reduced ? ", 4x" : ", 8x") + " at " +
                                 std::to_string(int(fs)) + " Hz";
        EXPECT_LE(20.0 * std::log10(peak), -3.0 + 0.01) << what;
        EXPECT_GT(20.0 * std::log10(peak), -3.5) << what << ": limited, not silenced";
        EXPECT_EQ(0u, l.clipCount()) << what;
      }
}

// The output does not depend on how the signal is cut into calls, with
// true-peak detection in the full limiter and in the simple one over the
// whole band (its shorter window and both meters' values beside it): spikes
// and noise over the ceiling, calls from one sample to more than a chunk,
// long enough for the delayed peaks to run through many chunks.
TEST(ZAVLimiterTruePeak, CallLengthsDoNotChangeTheOutput) {
  for (int simple : {0, 1}) {
    SCOPED_TRACE(simple ? "simple, full band" : "full");
    const unsigned frames = 40000, maxBlock = 512;
    BlocksTest::Planar x(2, frames), a(2, frames), b(2, frames);
    BlocksTest::Noise noise(4);
    for (unsigned i = 0; i < frames; ++i) {
      const float spike = i % 301 == 0 ? 0.9f : 0.0f;
      x.data[0][i] = 0.3f * noise() + spike;
      x.data[1][i] = (i % 2 ? 0.4f : -0.4f) * (0.5f + 0.5f * noise()) - spike;
    }
    ZAVLimiter whole(simple, false, simple != 0), cut(simple, false, simple != 0);
    whole.setTransientMode(false);
    whole.setTransientShaping(false);
    cut.setTransientMode(false);
    cut.setTransientShaping(false);
    for (ZAVLimiter* l : {&whole, &cut}) {
      l->setTransientMode(false);
      l->setTransientShaping(false);
      l->setCeiling(-6.0f);
      l->setCharacter(0.5f);
      l->init(2, maxBlock, 48000.0f);
      l->setTruePeak(true);
    }
    PlayInCalls(whole, x, a, frames, {maxBlock});
    PlayInCalls(cut, x, b, frames, {1, 37, 256, 300, 512, 7, 255});
    for (unsigned c = 0; c < 2; ++c) EXPECT_EQ(0u, DifferingSamples(a, b, c, frames)) << c;
    float peak = 0.0f;
    for (float v : a.data[0]) peak = std::max(peak, std::fabs(v));
    EXPECT_LT(peak, 0.6f) << "limited";
  }
}

// Blocks as long as a host may send, at every rate up to 192 kHz, with
// the full, the reduced and the simple full-band detection: one call per
// block gives the bits of calls cut anywhere, the delayed peaks' lines
// moving over many chunks within one call.
TEST(ZAVLimiterTruePeak, LongBlocksAtEveryRateMatchShortCalls) {
  const struct Kind {
    int simple;
    bool reduced, fullBand;
  } kinds[] = {{0, false, false}, {0, true, false}, {1, false, true}};
  const unsigned maxBlock = 16384, frames = 3 * maxBlock + 77;
  for (float fs : {44100.0f, 96000.0f, 192000.0f})
    for (const Kind& kind : kinds) {
      SCOPED_TRACE(testing::Message() << fs << " Hz, simple " << kind.simple << ", reduced " << kind.reduced);
      BlocksTest::Planar x(2, frames), a(2, frames), b(2, frames);
      BlocksTest::Noise noise(7);
      for (unsigned i = 0; i < frames; ++i) {
        const float spike = i % 997 == 0 ? 0.95f : 0.0f;
        x.data[0][i] = 0.35f * noise() + spike;
        x.data[1][i] = 0.35f * noise() - spike;
      }
      ZAVLimiter whole(kind.simple, kind.reduced, kind.fullBand), cut(kind.simple, kind.reduced, kind.fullBand);
      whole.setTransientMode(false);
      whole.setTransientShaping(false);
      cut.setTransientMode(false);
      cut.setTransientShaping(false);
      for (ZAVLimiter* l : {&whole, &cut}) {
        l->setTransientMode(false);
        l->setTransientShaping(false);
        l->setCeiling(-6.0f);
        l->init(2, maxBlock, fs);
        l->setTruePeak(true);
      }
      PlayInCalls(whole, x, a, frames, {maxBlock});
      PlayInCalls(cut, x, b, frames, {1, 4099, 255, maxBlock, 2311});
      for (unsigned c = 0; c < 2; ++c) EXPECT_EQ(0u, DifferingSamples(a, b, c, frames)) << c;
      float peak = 0.0f;
      for (float v : a.data[1]) peak = std::max(peak, std::fabs(v));
      EXPECT_LT(peak, 0.6f) << "limited";
      EXPECT_GT(peak, 0.1f);
    }
}

// Windows whose true peak a bound keeps under the ceiling skip the exact
// interpolation and give the output of the limiter that interpolates every
// window, to the bit: the intersample stage (the full-band window beside the
// shorter one) and the look-ahead limiter linked and unlinked, with and
// without the cubic refinement, at 44.1 and 192 kHz, on programme that
// crosses the ceiling now and then, then a tone a hair under the Nyquist
// frequency, with a NaN and an infinity in one case. The bound settles
// windows in each form that interpolates eight points; with four it has
// nothing to settle.
TEST(ZAVLimiterTruePeak, BoundedWindowsGiveTheSameOutput) {
  const struct Kind {
    const char* name;
    int simple;
    bool reduced, fullBand, unlinked, cubic, poisoned;
    float fs;
  } kinds[] = {
      {"intersample stage", 1, false, true, false, true, false, 48000.0f},
      {"intersample stage, 192 kHz", 1, false, true, false, true, false, 192000.0f},
      {"look-ahead, linked", 0, false, false, false, true, false, 44100.0f},
      {"look-ahead, unlinked", 0, false, false, true, true, false, 48000.0f},
      {"look-ahead, no cubic", 0, false, false, false, false, false, 48000.0f},
      {"intersample stage, NaN and infinity", 1, false, true, false, true, true, 48000.0f},
      {"reduced oversampling", 0, true, false, false, true, false, 48000.0f},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const unsigned frames = unsigned(1.2f * kind.fs), maxBlock = 512;
    BlocksTest::Planar x(2, frames), a(2, frames), b(2, frames);
    BlocksTest::Noise noise(9);
    const double kPi = 3.14159265358979323846;
    for (unsigned i = 0; i < frames; ++i) {
      const double t = double(i) / kind.fs;
      const float swell = float(0.45 + 0.3 * std::sin(2 * kPi * 1.7 * t));
      const float spike = i % 4001 == 0 ? 0.9f : 0.0f;
      const bool top = i > frames * 3 / 4;
      for (unsigned c = 0; c < 2; ++c) {
        const float tone = float(std::sin(2 * kPi * (110.0 + 30.0 * c) * t));
        x.data[c][i] = top ? float(0.6 * std::sin(kPi * 0.998 * double(i) + c))
                           : swell * (0.7f * tone + 0.3f * noise()) + (c ? -spike : spike);
      }
    }
    if (kind.poisoned) {
      x.data[0][frames / 3] = std::numeric_limits<float>::quiet_NaN();
      x.data[1][frames / 2] = std::numeric_limits<float>::infinity();
    }
    ZAVLimiter every(kind.simple, kind.reduced, kind.fullBand), bounded(kind.simple, kind.reduced, kind.fullBand);
    every.setTransientMode(false);
    every.setTransientShaping(false);
    bounded.setTransientMode(false);
    bounded.setTransientShaping(false);
    every.boundsUnderCeiling = false;
    for (ZAVLimiter* l : {&every, &bounded}) {
      l->setTransientMode(false);
      l->setTransientShaping(false);
      l->setCeiling(-6.0f);
      l->init(2, maxBlock, kind.fs);
      l->setTruePeak(true);
      l->setStereoLinking(kind.unlinked);
      l->setStereoLink(60.0f);
      l->cubicInterpolation = kind.cubic;
    }
    PlayInCalls(every, x, a, frames, {maxBlock, 100, 333});
    PlayInCalls(bounded, x, b, frames, {maxBlock, 100, 333});
    for (unsigned c = 0; c < 2; ++c) EXPECT_EQ(0u, DifferingSamples(a, b, c, frames)) << c;
    EXPECT_EQ(every.clipCount(), bounded.clipCount());
    EXPECT_EQ(0u, every.boundedWindows());
    if (kind.reduced)
      EXPECT_EQ(0u, bounded.boundedWindows());
    else
      EXPECT_GT(bounded.boundedWindows(), frames / 4);
    float peak = 0.0f;
    for (unsigned i = 0; i < frames / 3; ++i) peak = std::max(peak, std::fabs(a.data[0][i]));
    EXPECT_GT(peak, 0.45f) << "reaches the ceiling";
  }
}

// Reset forgets everything the loud material left, the true-peak meter's
// history included (and the full-band window's, with the shorter window
// beside it): the next output equals a fresh limiter's to the bit.
TEST(ZAVLimiterTruePeak, ResetGivesAFreshLimitersOutput) {
  for (bool fullBand : {false, true})
    for (bool reduced : {false, true})
      for (int simple : {0, 1}) {
        if (fullBand && reduced) continue;  // reduced oversampling keeps the short window
        SCOPED_TRACE(std::string(simple ? "simple" : "full") + (reduced ? ", 4x" : ", 8x") +
                     (fullBand ? ", full band" : ""));
        const unsigned n = 256;
        auto make = [&](ZAVLimiter& l) {
          l.setCeiling(-1.0f);
          l.setCharacter(0.5f);
          l.init(2, n, 48000.0f);
          l.setTruePeak(true);
        };
        ZAVLimiter used(simple, reduced, fullBand), fresh(simple, reduced, fullBand);
        used.setTransientMode(false);
        used.setTransientShaping(false);
        fresh.setTransientMode(false);
        fresh.setTransientShaping(false);
        make(used);
        make(fresh);
        BlocksTest::Planar x(2, n), a(2, n), b(2, n);
        BlocksTest::Noise loud(3);
        for (int blk = 0; blk < 30; ++blk) {
          for (unsigned i = 0; i < n; ++i) {
            x.data[0][i] = 6.0f * loud();
            x.data[1][i] = (i % 2 ? 5.0f : -5.0f) * (0.5f + 0.5f * loud());
          }
          used.process(x.get(), n, a.get());
        }
        used.reset();
        BlocksTest::Noise quiet(8);
        for (int blk = 0; blk < 12; ++blk) {
          for (unsigned i = 0; i < n; ++i) {
            x.data[0][i] = (blk < 6 ? 0.2f : 3.0f) * quiet();
            x.data[1][i] = 0.5f * x.data[0][i];
          }
          used.process(x.get(), n, a.get());
          fresh.process(x.get(), n, b.get());
          for (unsigned c = 0; c < 2; ++c)
            ASSERT_EQ(0, std::memcmp(a.data[c].data(), b.data[c].data(), n * sizeof(float)))
                << "block " << blk << ", channel " << c;
        }
      }
}

TEST(ZAVLimiterTransientShaping, LatencyAddsTheStageAndMatchesTheStaticForm) {
  // 44.1 kHz, character 0.5, true peak at full oversampling: Lr = 459 and
  // the detector's 134 samples, the stage adds Lts = 459 + 7 * 882 / 8 and
  // its 882-sample mix delay.
  ZAVLimiter l(0, false);
  l.setTransientMode(false);
  l.setTransientShaping(false);
  l.setCharacter(0.5f);
  l.setTruePeak(true);
  l.setTransientShaping(true);
  l.init(2, 512, 44100.0f);
  EXPECT_EQ(2705u, l.latency());
  EXPECT_EQ(ZAVLimiter::latencyFor(true, false, false, false, true, false, 44100.0f, 0.5f, false), l.latency());
  l.setTransientMode(true);
  EXPECT_EQ(2705u + 2271u, l.latency());
  EXPECT_EQ(ZAVLimiter::latencyFor(true, false, true, false, true, false, 44100.0f, 0.5f, false), l.latency());
  l.setTransientShaping(false);
  EXPECT_EQ(593u + 2271u, l.latency());
}

TEST(ZAVLimiterTransientShaping, CeilingHoldsInEveryMode) {
  struct Case {
    bool transientMode, truePeak, linked, lowLatency;
    float amount, link;
  } cases[] = {
      {false, false, true, false, 1.0f, 1.0f}, {true, false, true, false, 1.0f, 1.0f},
      {false, true, true, false, 2.0f, 1.0f},  {false, false, false, false, 1.0f, 0.5f},
      {true, true, false, false, 0.5f, 0.0f},  {false, false, true, true, 1.0f, 1.0f},
  };
  for (const Case& k : cases) {
    ZAVLimiter l(0, false);
    l.setTransientMode(false);
    l.setTransientShaping(false);
    l.setCeiling(-3.0f);
    l.setCharacter(1.0f);
    l.setTransientShaping(true);
    l.init(2, 256, 48000.0f);
    l.setTransientMode(k.transientMode);
    l.setTruePeak(k.truePeak);
    l.setStereoLinking(!k.linked);
    l.setLowLatency(k.lowLatency);
    l.setTransientAmount(k.amount);
    l.setStereoLink(k.link * 100.0f);
    unsigned allocations = 0;
    const float peak = LoudestOutput(l, 48, allocations);
    EXPECT_EQ(0u, allocations);
    EXPECT_LE(peak, l.GetLevelGain() * 1.000001f) << k.transientMode << k.truePeak << k.linked << k.amount;
    EXPECT_GT(peak, 0.5f * l.GetLevelGain()) << "the signal passes";
  }
}

TEST(ZAVLimiterTransientShaping, NoBoostGivesThePlainOutputLater) {
  // With amount 0 both limited copies are the same signal: the stage only
  // delays the plain limiter's output by its own latency.
  ZAVLimiter plain(0, false), shaped(0, false);
  plain.setTransientMode(false);
  plain.setTransientShaping(false);
  shaped.setTransientMode(false);
  shaped.setTransientShaping(false);
  for (ZAVLimiter* l : {&plain, &shaped}) {
    l->setTransientMode(false);
    l->setTransientShaping(false);
    l->setCeiling(-6.0f);
    l->setCharacter(0.8f);
    l->setTransientShaping(l == &shaped);
    l->setTransientAmount(0.0f);
    l->init(2, 128, 48000.0f);
  }
  const unsigned shift = shaped.latency() - plain.latency();
  ASSERT_GT(shift, 0u);
  BlocksTest::Noise noise(3);
  std::vector<float> a, b;
  BlocksTest::Planar x(2, 128), y(2, 128), z(2, 128);
  // A silent lead-in lets the envelopes' adaptive state settle, so the
  // second stage's envelope, which starts Lts samples later, meets the same
  // state.
  for (int blk = 0; blk < 220; ++blk) {
    for (unsigned i = 0; i < 128; ++i) {
      x.data[0][i] = blk < 100 ? 0.0f : (blk % 20 < 10 ? 2.0f : 0.2f) * noise();
      x.data[1][i] = 0.5f * x.data[0][i];
    }
    plain.process(x.get(), 128, y.get());
    shaped.process(x.get(), 128, z.get());
    a.insert(a.end(), y.data[0].begin(), y.data[0].end());
    b.insert(b.end(), z.data[0].begin(), z.data[0].end());
  }
  float largest = 0.0f;
  for (size_t i = 0; i + shift < b.size(); ++i) {
    ASSERT_NEAR(a[i], b[i + shift], 1e-5f) << i;
    largest = std::max(largest, std::fabs(a[i]));
  }
  EXPECT_GT(largest, 0.4f) << "the comparison covered limiting";
}

TEST(ZAVLimiterTransientShaping, BoostChangesTheOutputAndSilenceMixesToZero) {
  auto run = [](float amount) {
    ZAVLimiter l(0, false);
    l.setTransientMode(false);
    l.setTransientShaping(false);
    l.setCeiling(0.0f);
    l.setCharacter(1.0f);
    l.setTransientShaping(true);
    l.setTransientAmount(amount);
    l.init(1, 256, 48000.0f);
    BlocksTest::Noise noise(9);
    BlocksTest::Planar x(1, 256);
    std::vector<float> out;
    for (int blk = 0; blk < 200; ++blk) {
      for (unsigned i = 0; i < 256; ++i) {
        const unsigned t = unsigned(blk) * 256 + i;
        x.data[0][i] = blk >= 150 ? 0.0f : 1.5f * noise() + (t % 2400 < 24 ? 8.0f : 0.0f);
      }
      l.process(x.get(), 256, x.get());
      out.insert(out.end(), x.data[0].begin(), x.data[0].end());
    }
    return out;
  };
  const std::vector<float> none = run(0.0f), full = run(1.0f);
  double difference = 0.0;
  for (size_t t = 0; t < none.size(); ++t) difference = std::max(difference, double(std::fabs(none[t] - full[t])));
  EXPECT_GT(difference, 0.01) << "the boosted copy takes part in the mix";
  for (const std::vector<float>* out : {&none, &full})
    for (auto it = out->end() - 2048; it != out->end(); ++it) ASSERT_EQ(0.0f, *it) << "silence mixes to 0";
}

// The cubic refinement eight windows at a time against one at a time, bit
// for bit: rising and falling edges, plateaus (ties on either side), flat
// curves (a vanishes), windows without an inner maximum, at counts on and
// off the lane width.
TEST(ZAVCubicPeaks, MatchOneWindowAtATimeToTheBit) {
  using DSP::Shared::ZAV::CubicPeak;
  const unsigned F = 8;
  uint32_t seed = 99;
  auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (unsigned k : {1u, 7u, 8u, 9u, 31u, 256u}) {
    std::vector<float> os(F * (k + 2));
    for (size_t i = 0; i < os.size(); ++i) {
      const unsigned kind = (i / 5) % 4;
      const float r = float(next() % 1000) / 1000.0f;
      os[i] = kind == 0 ? r : kind == 1 ? 0.5f : kind == 2 ? 0.25f + 0.01f * float(i % 5) : float(next() % 4) / 4;
    }
    std::vector<unsigned char> at(k);
    for (unsigned j = 0; j < k; ++j) at[j] = (unsigned char)(next() % F);
    // Flat curves that peak on the right of the pair and a plateau tie.
    const float flatRight[5] = {-0.5f, 0.5f, 0.75f, 0.25f, 0.0f}, tie[5] = {0.0f, 0.25f, 0.5f, 0.5f, 0.25f};
    for (unsigned j = 1; j < k; j += 3)
      std::copy(j % 2 ? flatRight : tie, (j % 2 ? flatRight : tie) + 5, os.begin() + F * j + F / 2 + at[j] - 2);
    std::vector<float> want(k), got(k);
    for (unsigned j = 0; j < k; ++j) want[j] = got[j] = float(next() % 3) * 0.2f;
    for (unsigned j = 0; j < k; ++j) want[j] = std::max(want[j], CubicPeak(os.data(), F * j + F / 2 + at[j]));
    DSP::Shared::ZAV::RaiseToCubicPeaks(os.data(), F, at.data(), k, got.data());
    unsigned refined = 0;
    for (unsigned j = 0; j < k; ++j) {
      EXPECT_EQ(0, std::memcmp(&want[j], &got[j], sizeof(float))) << k << " windows, " << j;
      refined += want[j] > os[F * j + F / 2 + at[j]];
    }
    if (k == 256) { EXPECT_GT(refined, 10u); }  // the curve itself was compared
  }
}

// Window peaks of the true-peak stream from its raw values by phase against the plain
// form (magnitudes, the first strictly larger value, CubicPeak at it), bit
// for bit, with and without the refinement: signed values, plateaus and
// ties, flat curves, infinities and NaNs, at counts on and off the lane
// width and the passes of 256 windows; nothing written past the count.
TEST(ZAVTruePeaks8, MatchThePlainFormToTheBit) {
  using DSP::Shared::ZAV::CubicPeak;
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  uint32_t seed = 7;
  auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (unsigned k : {1u, 7u, 8u, 9u, 16u, 23u, 24u, 31u, 40u, 256u, 263u})
    for (bool cubic : {false, true}) {
      SCOPED_TRACE(testing::Message() << k << " windows, cubic " << cubic);
      std::vector<float> os(8 * (k + 1));
      for (size_t i = 0; i < os.size(); ++i) {
        const unsigned kind = (i / 6) % 5;
        const float r = float(next() % 2000) / 1000.0f - 1.0f;
        os[i] = kind == 0 ? r : kind == 1 ? -0.5f : kind == 2 ? 0.25f - 0.01f * float(i % 6)
                                                     : kind == 3 ? float(next() % 4) / 4 : -r;
      }
      const float flat[5] = {0.5f, -0.5f, -0.75f, 0.25f, 0.0f}, tie[5] = {0.0f, -0.25f, 0.5f, -0.5f, 0.25f};
      for (unsigned j = 1; j < k; j += 3) std::copy(j % 2 ? flat : tie, (j % 2 ? flat : tie) + 5, os.begin() + 8 * j + 5);
      if (k > 8) {
        os[8 * 3 + 6] = nan;
        os[8 * 5 + 4] = -inf;
        os[8 * 8 + 11] = inf;
        os[8 * 6 + 2] = nan;  // a neighbour only
      }
      if (k > 16) {
        os[8 * 13 + 9] = nan;
        os[8 * 14 + 5] = -inf;
      }
      std::vector<float> magnitude(os.size());
      for (size_t i = 0; i < os.size(); ++i) magnitude[i] = std::fabs(os[i]);
      // By phase, the rows longer than the columns read.
      const unsigned stride = k + 4;
      std::vector<float> rows(8 * stride, nan);
      for (size_t i = 0; i < os.size(); ++i) rows[(i % 8) * stride + i / 8] = os[i];
      std::vector<float> got(k + 1, -3.0f);
      DSP::Shared::ZAV::TruePeaks8(rows.data(), stride, k, cubic, got.data());
      EXPECT_EQ(-3.0f, got[k]) << "written past the count";
      unsigned refined = 0;
      for (unsigned j = 0; j < k; ++j) {
        const unsigned start = 8 * j + 4;
        unsigned q = start;
        for (unsigned i = start + 1; i < start + 8; ++i)
          if (magnitude[i] > magnitude[q]) q = i;
        float want = magnitude[q];
        if (cubic) want = std::max(want, CubicPeak(magnitude.data(), q));
        refined += want != magnitude[q];
        EXPECT_EQ(0, std::memcmp(&want, &got[j], sizeof(float))) << j << ": " << want << " " << got[j];
      }
      if (cubic && k == 256) { EXPECT_GT(refined, 10u); }
    }
}

// The levels of a block's channels and their overshoots eight at a time
// against one at a time, bit for bit: noise, a sine, silence of either sign,
// subnormal values and a NaN and infinities among them, for one to six
// channels, linked by a half and fully, at counts on and off the lane width;
// nothing written past the count.
TEST(ZAVLevelRows, MatchOneValueAtATimeToTheBit) {
  using namespace DSP::Shared::ZAV;
  struct Signal {
    const char* name;
    float (*value)(unsigned c, unsigned j, uint32_t noise);
  } signals[] = {
      {"noise", [](unsigned, unsigned, uint32_t r) { return float(int32_t(r)) * 0x1p-27f; }},
      {"sine", [](unsigned c, unsigned j, uint32_t) { return 6.0f * std::sin(0.05f * float(j) + float(c)); }},
      {"silence", [](unsigned c, unsigned, uint32_t) { return c % 2 ? -0.0f : 0.0f; }},
      {"subnormal", [](unsigned, unsigned, uint32_t r) { return float(int32_t(r) >> 9) * 0x1p-149f; }},
      {"special", [](unsigned c, unsigned j, uint32_t r) {
         static constexpr float special[] = {std::numeric_limits<float>::quiet_NaN(),
                                             std::numeric_limits<float>::infinity(),
                                             -std::numeric_limits<float>::infinity(),
                                             -0.0f,
                                             0.0f,
                                             1e-40f,
                                             -1e-40f};
         return (j + c) % 4 == 0 ? special[(j + 3 * c) % 7] : float(int32_t(r)) * 0x1p-28f;
       }},
  };
  uint32_t seed = 9;
  for (const Signal& signal : signals)
    for (unsigned channels : {1u, 2u, 3u, 6u})
      for (unsigned k : {0u, 1u, 7u, 8u, 9u, 37u, 100u}) {
        SCOPED_TRACE(testing::Message() << signal.name << ", " << channels << " channels, " << k << " values");
        std::vector<std::vector<float>> rows(channels, std::vector<float>(k));
        std::vector<const float*> x;
        for (unsigned c = 0; c < channels; ++c) {
          for (unsigned j = 0; j < k; ++j) {
            seed = seed * 1664525u + 1013904223u;
            rows[c][j] = signal.value(c, j, seed);
          }
          x.push_back(rows[c].data());
        }
        const auto same = [k](const std::vector<float>& want, const std::vector<float>& got) {
          for (unsigned j = 0; j < k; ++j)
            if (std::memcmp(&want[j], &got[j], sizeof(float)) != 0) return testing::AssertionFailure() << "at " << j;
          if (got[k] != 7.0f) return testing::AssertionFailure() << "written past the count";
          return testing::AssertionSuccess();
        };
        std::vector<float> want(k + 1, 7.0f), got(k + 1, 7.0f);
        for (unsigned j = 0; j < k; ++j) {
          float m = 0.0f;
          for (unsigned c = 0; c < channels; ++c) m = std::max(m, rows[c][j]);
          want[j] = m;
        }
        LargestOfRows(x.data(), channels, k, got.data());
        EXPECT_TRUE(same(want, got)) << "largest";
        for (float link : {0.5f, 1.0f})
          for (unsigned c = 0; c < channels; ++c) {
            for (unsigned j = 0; j < k; ++j) {
              float m = rows[c][j];
              for (unsigned o = 0; o < channels; ++o)
                if (o != c) m = std::max(m, link * rows[o][j]);
              want[j] = m;
            }
            LinkedRow(x.data(), channels, c, link, k, got.data());
            EXPECT_TRUE(same(want, got)) << "linked by " << link << ", channel " << c;
          }
        const float ceilDb = -0.3f;
        std::vector<float> level(rows[0]), ov(k + 1, 7.0f), wantOv(k + 1, 7.0f);
        level.push_back(7.0f);
        for (unsigned j = 0; j < k; ++j) {
          want[j] = rows[0][j] - ceilDb;
          wantOv[j] = want[j] > 0.0f ? want[j] + 5e-4f : 0.0f;
        }
        want[k] = 7.0f;
        OvershootRow(level.data(), k, ceilDb, ov.data());
        EXPECT_TRUE(same(want, level)) << "levels";
        EXPECT_TRUE(same(wantOv, ov)) << "overshoots";
      }
}

// Whether a run is all +0 or all of one value, eight at a time: a single
// differing value found at every position of runs on and off the lane
// width (a -0, a subnormal, the smallest change of a value, a NaN of
// another payload), and runs of one NaN's bits alike.
TEST(ZAVRunTests, FindADifferenceAtEveryPosition) {
  using namespace DSP::Shared::ZAV;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  uint32_t otherNanBits = 0x7FC00001u;
  float otherNan;
  std::memcpy(&otherNan, &otherNanBits, sizeof otherNan);
  struct Case {
    float base, odd;
  } cases[] = {{0.0f, -0.0f}, {0.0f, 1e-45f}, {0.0f, 1.0f}, {0.25f, std::nextafter(0.25f, 1.0f)},
               {-0.0f, 0.0f}, {nan, otherNan}, {-3.5f, 3.5f}};
  for (const Case& c : cases)
    for (unsigned n : {1u, 7u, 8u, 9u, 16u, 37u}) {
      SCOPED_TRACE(testing::Message() << "base " << c.base << ", " << n << " values");
      std::vector<float> x(n, c.base);
      const auto allClear = [&x] {
        uint32_t any = 0;
        for (float v : x) {
          uint32_t b;
          std::memcpy(&b, &v, sizeof b);
          any |= b;
        }
        return any == 0;
      };
      EXPECT_EQ(allClear(), AllPositiveZero(x.data(), n));
      EXPECT_TRUE(AllAlike(x.data(), n));
      for (unsigned at = 0; at < n; ++at) {
        x[at] = c.odd;
        EXPECT_EQ(allClear(), AllPositiveZero(x.data(), n)) << "odd value at " << at;
        EXPECT_EQ(n == 1, AllAlike(x.data(), n)) << "odd value at " << at;
        x[at] = c.base;
      }
    }
  EXPECT_TRUE(AllPositiveZero(nullptr, 0));
  EXPECT_TRUE(AllAlike(nullptr, 0));
}

// The gains and the final clip eight at a time against one at a time, bit
// for bit, with the changed values counted: values inside, at and beyond the
// ceiling on either side, a NaN, infinities and signed zeros, counts on and
// off the lane width, in place and into another array.
TEST(ZAVApplyGains, MatchOneValueAtATimeAndCountTheClips) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const float special[] = {0.5f, 0.5f, -0.5f, 2.0f, -2.0f, nan, inf, -inf, 0.0f, -0.0f, 0.25f, -0.25f};
  uint32_t seed = 5;
  for (unsigned n : {0u, 1u, 7u, 8u, 9u, 24u, 100u})
    for (bool inPlace : {false, true}) {
      SCOPED_TRACE(testing::Message() << n << " values, in place " << inPlace);
      std::vector<float> x(n), g(n);
      for (unsigned j = 0; j < n; ++j) {
        seed = seed * 1664525u + 1013904223u;
        x[j] = j % 3 == 0 ? special[j % 12] : float(int32_t(seed)) / 1073741824.0f;
        g[j] = j % 5 == 4 ? 1.0f : 0.25f + float(seed >> 28) / 8.0f;
      }
      const float ceil = 0.5f;
      std::vector<float> want(n);
      unsigned changed = 0;
      for (unsigned j = 0; j < n; ++j) {
        const float v = x[j] * g[j];
        want[j] = v > ceil ? ceil : (v < -ceil ? -ceil : v);
        changed += want[j] != v;
      }
      std::vector<float> y = inPlace ? x : std::vector<float>(n, 7.0f);
      const unsigned counted = DSP::Shared::ZAV::ApplyGains(inPlace ? y.data() : x.data(), g.data(), n, ceil, y.data());
      EXPECT_EQ(changed, counted);
      if (n > 0) { EXPECT_EQ(0, std::memcmp(want.data(), y.data(), n * sizeof(float))); }
      if (n == 100) { EXPECT_GT(changed, 10u); }
    }
}

// The meters' interpolators against their plain sums, bit for bit: a 4x
// meter's early and late values (both meters' weights) and the 2x half-way
// magnitudes with their line of delayed values, at counts on and off both lane
// widths, in vectors of eight and, where the processor has them, of
// sixteen; nothing written past the count.
TEST(ZAVMeterPeaks, MatchThePlainSumsToTheBit) {
  using namespace DSP::Shared::ZAV;
  uint32_t seed = 9;
  std::vector<float> x(24 + 300);
  for (float& v : x) {
    seed = seed * 1664525u + 1013904223u;
    v = float(int32_t(seed)) / 2147483648.0f;
  }
  for (bool wide : {false, true})
    for (unsigned k : {1u, 7u, 8u, 15u, 16u, 17u, 24u, 40u, 255u, 256u}) {
      SCOPED_TRACE(testing::Message() << k << " inputs, wide " << wide);
      struct Form {
        explicit Form(bool w) { Simd::AllowWideVectors(w); }
        ~Form() { Simd::AllowWideVectors(true); }
      } form(wide);
      const float* in = x.data() + 24;
      for (const MeterPhases* m : {&BroadcastMeterPhases(), &HannMeterPhases()}) {
        std::vector<float> early(k + 1, -3.0f), late(k + 1, -3.0f);
        MeterPhasePeaks(in, k, early.data(), late.data(), *m);
        EXPECT_EQ(-3.0f, early[k]);
        EXPECT_EQ(-3.0f, late[k]);
        for (unsigned j = 0; j < k; ++j) {
          float y[4] = {};
          for (int i = 0; i < 12; ++i) {
            y[0] += m->w[0][i] * in[int(j) - i];
            y[1] += m->w[1][i] * in[int(j) - i];
            y[2] += m->w[1][11 - i] * in[int(j) - i];
            y[3] += m->w[0][11 - i] * in[int(j) - i];
          }
          const float e = std::max(std::fabs(y[0]), std::fabs(y[1])), l = std::max(std::fabs(y[2]), std::fabs(y[3]));
          ASSERT_EQ(0, std::memcmp(&e, &early[j], sizeof e)) << j;
          ASSERT_EQ(0, std::memcmp(&l, &late[j], sizeof l)) << j;
        }
      }
      // The half-way line: lag 5, carried magnitude 0.125; peaks start at 0.3.
      const unsigned lag = 5;
      std::vector<float> line(lag + k, 0.0f), peaks(k, 0.3f);
      for (unsigned j = 0; j < lag; ++j) line[j] = 0.1f * float(j);
      const std::vector<float> before = line;
      float carry = 0.125f;
      RaiseToHalfwayPeaks(in, k, carry, line.data(), lag, peaks.data());
      std::vector<float> fresh(k), want(lag + k);
      const float(&w)[24] = HannHalfwayTaps();
      for (unsigned j = 0; j < k; ++j) {
        float y = 0.0f;
        for (int i = 0; i < 24; ++i) y += w[i] * in[int(j) - i];
        fresh[j] = std::fabs(y);
      }
      std::copy(before.begin(), before.begin() + lag, want.begin());
      for (unsigned j = 0; j < k; ++j) want[lag + j] = std::max(j ? fresh[j - 1] : 0.125f, fresh[j]);
      EXPECT_EQ(Bits(fresh[k - 1]), Bits(carry));
      for (unsigned j = 0; j < k; ++j) ASSERT_EQ(Bits(std::max(0.3f, want[j])), Bits(peaks[j])) << j;
      for (unsigned j = 0; j < lag; ++j) ASSERT_EQ(Bits(want[k + j]), Bits(line[k + j])) << j;
    }
}

// The psychoacoustic envelope follows the linking whenever it changes: a
// limiter switched to psychoacoustic mode and then unlinked limits each
// channel on its own, as one set up in the other order does, and neither
// leaves its peaks to the final clip.
TEST(ZAVLimiterPsychoacoustic, LinkingTakesEffectInEitherOrder) {
  struct Order {
    bool psychoFirst;
    bool unlink;
  } orders[] = {{true, true}, {false, true}, {true, false}, {false, false}};
  std::vector<float> outputs[4];
  uint64_t clips[4];
  for (unsigned k = 0; k < 4; ++k) {
    ZAVLimiter l(0, false);
    l.setTransientMode(false);
    l.setTransientShaping(false);
    l.setCeiling(-3.0f);
    l.setCharacter(1.0f);
    l.init(2, 512, 48000.0f);
    // Unlinked, with no share of the other channel's peaks.
    l.setStereoLink(0.0f);
    if (orders[k].psychoFirst) l.setPsychoacoustic(true);
    l.setStereoLinking(orders[k].unlink);
    if (!orders[k].psychoFirst) l.setPsychoacoustic(true);
    // Loud noise on the left, louder bursts on the right.
    const unsigned n = l.psychoHop();
    ASSERT_GT(n, 0u);
    BlocksTest::Noise noise(17);
    BlocksTest::Planar x(2, n);
    for (unsigned b = 0; b < 96000 / n; ++b) {
      for (unsigned i = 0; i < n; ++i) {
        x.data[0][i] = 1.5f * noise();
        x.data[1][i] = ((b / 4) % 2 ? 4.0f : 0.1f) * noise();
      }
      l.process(x.get(), n, x.get());
      for (unsigned c = 0; c < 2; ++c) outputs[k].insert(outputs[k].end(), x.data[c].begin(), x.data[c].end());
    }
    clips[k] = l.clipCount();
  }
  for (unsigned k = 0; k < 4; k += 2) {
    ASSERT_EQ(outputs[k].size(), outputs[k + 1].size());
    size_t differ = 0;
    for (size_t i = 0; i < outputs[k].size(); ++i) differ += Bits(outputs[k][i]) != Bits(outputs[k + 1][i]);
    EXPECT_EQ(0u, differ) << "unlinked " << orders[k].unlink;
    EXPECT_LT(clips[k], outputs[k].size() / 1000) << "unlinked " << orders[k].unlink;
  }
  // Unlinked, the quieter channel is not held down by the other's bursts.
  size_t differ = 0;
  for (size_t i = 0; i < outputs[0].size(); ++i) differ += Bits(outputs[0][i]) != Bits(outputs[2][i]);
  EXPECT_GT(differ, outputs[0].size() / 10);
}

// As constructed, a limiter runs the transient mode and the transient-shaping
// stage, fully linked: at 44100 Hz and character 0.5 the release's 459
// samples, the transient detector's 2271, the stage's 1230 and its mix of
// 882. Simple mode has neither.
TEST(ZAVLimiter, AsConstructedTheTransientModeAndStageAreOn) {
  ZAVLimiter l(0, false);
  l.init(2, 512, 44100.0f);
  EXPECT_TRUE(l.isTransientMode());
  EXPECT_TRUE(l.secondStageOn);
  EXPECT_EQ(459u + 2271u + 1230u + 882u, l.latency());
  EXPECT_EQ(ZAVLimiter::latencyFor(false, false, true, false, true, false, 44100.0f, 0.5f, false), l.latency());
  ZAVLimiter simple(1, false);
  simple.init(2, 512, 44100.0f);
  EXPECT_FALSE(simple.secondStageOn);
  EXPECT_EQ(ZAVLimiter::latencyFor(false, true, true, false, true, false, 44100.0f, 0.5f, false), simple.latency());
}
