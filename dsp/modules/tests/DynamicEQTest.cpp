#include <algorithm>
#include <cstring>
#include <functional>
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ModulesTestSupport.h"
#include "dsp/modules/DynEqLevelDetector.h"
#include "dsp/modules/DynamicEQ.h"

using DSP::Shared::DynamicEQ::DynamicEQ;
using ModulesTest::Buffers;
using ModulesTest::TestHost;

namespace {
const double kPi = 3.14159265358979323846;

// Records what the element reports.
struct Reporter : DSP::Shared::DynamicEQ::AppliedGainDelegate, DSP::Shared::DynamicEQ::DetectedLevelDelegate {
  explicit Reporter(unsigned bands) : gains(bands), levels(bands) {
    for (auto& g : gains) g.reserve(1 << 18);
    for (auto& l : levels) l.reserve(1 << 18);
    order.reserve(1 << 16);
  }
  void onAppliedGain(unsigned band, const float* g, unsigned n, DSP::ProcessingMemoryPool* scratch) override {
    // Uses the scratch it announced.
    void* p = scratch->Allocate(requiredMemory(n));
    scratch->Free(p, requiredMemory(n));
    gains[band].insert(gains[band].end(), g, g + n);
    order.push_back(int(band) * 2);
  }
  unsigned requiredMemory(unsigned maxBlock) override { return 4 * maxBlock; }
  void onDetectedLevel(unsigned band, const float* l, unsigned n) override {
    levels[band].insert(levels[band].end(), l, l + n);
    order.push_back(int(band) * 2 + 1);
  }
  bool readsGains(unsigned band) override { return band < readGains.size() ? readGains[band] != 0 : true; }
  bool readsLevels(unsigned band) override { return band < readLevels.size() ? readLevels[band] != 0 : true; }
  std::vector<std::vector<float>> gains, levels;
  std::vector<int> order;
  // Per band whether the meters read it; every band when empty.
  std::vector<uint8_t> readGains, readLevels;
};

struct Fixture {
  explicit Fixture(float fs = 44100.0f, unsigned maxBlock = 4096)
      : host(maxBlock), eq(&host, fs, DSP::kChannelConfigStereo, 6) {
    host.Reserve(eq.GetPoolMemorySize());
  }
  unsigned index(unsigned band, unsigned t) const { return eq.GetBandParamIndex(band, t); }
  void setFloat(unsigned band, unsigned t, float v) { eq.SetFloatParam(DSP::kUIThread, index(band, t), v); }
  void setBool(unsigned band, unsigned t, bool v) { eq.SetBoolParam(DSP::kUIThread, index(band, t), v); }
  void setEnum(unsigned band, unsigned t, unsigned v) { eq.SetEnumParam(DSP::kUIThread, index(band, t), v); }
  // Runs a signal through in blocks; returns the output of channel 0.
  std::vector<float> run(const std::vector<float>& in, unsigned block) {
    std::vector<float> out;
    Buffers b(2, block);
    for (size_t pos = 0; pos < in.size(); pos += block) {
      const unsigned n = unsigned(std::min<size_t>(block, in.size() - pos));
      for (unsigned c = 0; c < 2; ++c) std::copy(in.begin() + pos, in.begin() + pos + n, b.data[c].begin());
      host.ProcessBlock(eq, n, b.get());
      out.insert(out.end(), b.data[0].begin(), b.data[0].begin() + n);
    }
    return out;
  }
  TestHost host;
  DynamicEQ eq;
};

std::vector<float> tone(size_t n, double f, double fs, float amp) {
  std::vector<float> x(n);
  for (size_t i = 0; i < n; ++i) x[i] = float(amp * std::sin(2 * kPi * f * double(i) / fs));
  return x;
}

double peak(const std::vector<float>& x, size_t from, size_t to) {
  double p = 0;
  for (size_t i = from; i < to && i < x.size(); ++i) p = std::max(p, double(std::fabs(x[i])));
  return p;
}
}  // namespace

TEST(DynamicEQElement, ParameterLayoutAndDefaults) {
  Fixture f;
  EXPECT_EQ(f.eq.GetNumParams(), 109u);
  struct Case {
    unsigned index;
    const char* name;
  } cases[] = {{0, "Filter Mode"},       {1, "Band 1 Frequency"},           {6, "Band 6 Frequency"},
               {7, "Band 1 Gain"},       {79, "Band 1 Shape"},              {85, "Band 1 Soft Knee"},
               {91, "Band 1 Enable"},    {108, "Band 6 Auto Release Scale"}};
  for (const Case& c : cases) EXPECT_EQ(f.eq.GetParamName(c.index).StdString(), c.name);
  EXPECT_EQ(f.eq.GetKernelLength(), 4096u);
  EXPECT_EQ(f.eq.GetHopSize(), 512u);
  const DSP::Shared::DynamicEQ::BandState& band = f.eq.GetBand(0);
  // Automatic times at 1 kHz: 10 ms attack, about 36.46 ms release.
  EXPECT_NEAR(band.gainComputer.attackCoefficient(), 1 - std::exp(-1 / (0.010 * 44100)), 1e-7);
  EXPECT_NEAR(band.gainComputer.releaseCoefficient(), 1 - std::exp(-1 / (0.036464 * 44100)), 1e-6);
  EXPECT_FLOAT_EQ(band.gainComputer.effectiveThreshold(), 0.0f);
  EXPECT_FALSE(band.detector.absolute());
  // Non-finite values are refused; out-of-range ones are clamped.
  f.setFloat(0, DynamicEQ::kGain, std::nanf(""));
  EXPECT_FLOAT_EQ(band.gain, 0.0f);
  f.setFloat(0, DynamicEQ::kGain, -100.0f);
  EXPECT_FLOAT_EQ(band.gain, -30.0f);
  EXPECT_FLOAT_EQ(band.gainComputer.effectiveThreshold(), -60.0f) << "linked: -|G| x 2";

  TestHost host96;
  DynamicEQ eq96(&host96, 96000.0f, DSP::kChannelConfigMono, 6);
  EXPECT_EQ(eq96.GetKernelLength(), 8192u);
  EXPECT_EQ(eq96.GetHopSize(), 1024u);
}

TEST(DynamicEQElement, ToneAboveThresholdIsCutAfterAttackAndReleasedAfter) {
  Fixture f;
  const double fs = 44100;
  f.setEnum(0, DynamicEQ::kLevelMode, 1);  // Absolute
  f.setBool(0, DynamicEQ::kLinkThreshold, false);
  f.setFloat(0, DynamicEQ::kThreshold, -20.0f);
  f.setFloat(0, DynamicEQ::kGain, -10.0f);
  Reporter r(6);
  f.eq.setAppliedGainDelegate(&r);
  f.host.Reserve(f.eq.GetPoolMemorySize());

  // 0.5 s of a full-scale tone at the band's frequency, then 0.5 s of a probe 60 dB down.
  std::vector<float> in = tone(22050, 1000, fs, 1.0f);
  std::vector<float> probe = tone(22050, 1000, fs, 0.001f);
  in.insert(in.end(), probe.begin(), probe.end());
  const std::vector<float> out = f.run(in, 256);

  const double cut = std::pow(10.0, -10.0 / 20.0);
  EXPECT_GT(peak(out, 0, 44), 0.95) << "the first millisecond is hardly touched";
  EXPECT_NEAR(peak(out, 11025, 22050), cut, 0.02) << "cut by the gain computer's -10 dB";
  EXPECT_NEAR(r.gains[0][22049], cut, 0.01);
  // Release (about 36 ms) has long ended 300 ms after the tone.
  EXPECT_NEAR(peak(out, 22050 + 13230, 44100) / 0.001, 1.0, 0.02) << "the probe passes unchanged";
  EXPECT_NEAR(r.gains[0].back(), 1.0, 1e-3);
  for (unsigned b = 1; b < 6; ++b) EXPECT_EQ(r.gains[b][30000], 1.0f) << "bands at 0 dB apply nothing";
  EXPECT_EQ(f.host.heapFallbacks, 0);
}

TEST(DynamicEQElement, ReportsEachBandInOrderAndDisabledBandsStillMeasure) {
  Fixture f;
  f.setEnum(0, DynamicEQ::kLevelMode, 1);
  f.setBool(0, DynamicEQ::kLinkThreshold, false);
  f.setFloat(0, DynamicEQ::kThreshold, -20.0f);
  f.setFloat(0, DynamicEQ::kGain, -10.0f);
  f.setBool(0, DynamicEQ::kEnable, false);
  Reporter r(6);
  f.eq.setAppliedGainDelegate(&r);
  f.eq.setDetectedLevelDelegate(&r);
  f.host.Reserve(f.eq.GetPoolMemorySize());
  const std::vector<float> in = tone(8192, 1000, 44100, 0.5f);
  const std::vector<float> out = f.run(in, 512);
  for (size_t i = 0; i < in.size(); ++i) ASSERT_EQ(out[i], in[i]) << "a disabled band leaves the signal alone";
  EXPECT_EQ(*std::min_element(r.gains[0].begin(), r.gains[0].end()), 1.0f);
  EXPECT_NEAR(r.levels[0].back(), 0.5, 0.03) << "its level is still measured (linear)";
  EXPECT_EQ(std::vector<int>(r.order.begin(), r.order.begin() + 12),
            (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

// The bands' side-chain filters run side by side in one pass; each band's
// reported level is still that of a detector of its own settings alone, for
// every side-chain type, detection mode and level mode, with two different
// channels in blocks that are not multiples of the vector width.
TEST(DynamicEQElement, EachBandHearsItsOwnSideChain) {
  using namespace DSP::Shared::DynamicEQ;
  struct Band {
    unsigned shape, detection, levelMode;
    float frequency, q;
  } bands[6] = {{kPeaking, LevelFollower::kRMS, 0, 300.0f, 2.0f},
                {kBandShelf, LevelFollower::kRMS, 1, 2000.0f, 1.0f},
                {kLowShelf, LevelFollower::kEnvelope, 1, 150.0f, 0.7f},
                {kHighShelf, LevelFollower::kDisabled, 0, 5000.0f, 3.0f},
                {kProportionalQ, LevelFollower::kPeak, 1, 9000.0f, 8.0f},
                {kHighPass, LevelFollower::kRMS, 0, 60.0f, 0.5f}};
  const float fs = 44100.0f;
  Fixture f(fs);
  for (unsigned b = 0; b < 6; ++b) {
    f.setEnum(b, DynamicEQ::kShape, bands[b].shape);
    f.setEnum(b, DynamicEQ::kDetectionMode, bands[b].detection);
    f.setEnum(b, DynamicEQ::kLevelMode, bands[b].levelMode);
    f.setFloat(b, DynamicEQ::kFrequency, bands[b].frequency);
    f.setFloat(b, DynamicEQ::kQ, bands[b].q);
  }
  Reporter r(6);
  f.eq.setDetectedLevelDelegate(&r);
  f.host.Reserve(f.eq.GetPoolMemorySize());

  std::vector<BandLevelDetector> detectors;
  for (unsigned b = 0; b < 6; ++b) {
    detectors.emplace_back(2, false, double(fs));
    BandLevelDetector& d = detectors.back();
    d.setFrequency(bands[b].frequency);
    d.setQ(bands[b].q);
    d.setAbsolute(bands[b].levelMode == 1);
    d.setDetectionMode(bands[b].detection);
    d.setSidechainType(sidechainTypeForShape(bands[b].shape));
  }
  std::vector<float> left = tone(6000, 250, fs, 0.6f), right = tone(6000, 7000, fs, 0.3f);
  for (size_t i = 0; i < left.size(); i += 7) right[i] += 0.2f;  // something for every region
  const unsigned block = 301;
  Buffers io(2, block);
  ModulesTest::TestHost alone;
  alone.Reserve(1 << 20);
  std::vector<std::vector<float>> expected(6);
  std::vector<float> lv(block);
  for (size_t pos = 0; pos < left.size(); pos += block) {
    const unsigned n = unsigned(std::min<size_t>(block, left.size() - pos));
    std::copy(left.begin() + pos, left.begin() + pos + n, io.data[0].begin());
    std::copy(right.begin() + pos, right.begin() + pos + n, io.data[1].begin());
    const float* in[2] = {left.data() + pos, right.data() + pos};
    for (unsigned b = 0; b < 6; ++b) {
      detectors[b].process(n, in, lv.data(), &alone);
      for (unsigned i = 0; i < n; ++i)
        expected[b].push_back(lv[i] < -400.0f ? 0.0f : std::exp(lv[i] * 0.115129255f));
    }
    f.host.ProcessBlock(f.eq, n, io.get());
  }
  for (unsigned b = 0; b < 6; ++b) {
    ASSERT_EQ(r.levels[b].size(), left.size()) << b;
    for (size_t i = 0; i < left.size(); ++i) ASSERT_EQ(r.levels[b][i], expected[b][i]) << "band " << b << " " << i;
  }
  EXPECT_EQ(f.host.heapFallbacks, 0);
}

TEST(DynamicEQElement, LatencyEqualsTheImpulseDelayInBothModes) {
  for (unsigned mode : {0u, 1u}) {
    Fixture f;
    EXPECT_EQ(f.eq.GetLatency(DSP::kUIThread), 0u);
    f.eq.SetEnumParam(DSP::kUIThread, 0, mode);
    const unsigned latency = f.eq.GetLatency(DSP::kDSPThread);
    EXPECT_EQ(latency, mode ? 512u + 2048u - 2u : 0u);
    EXPECT_EQ(f.eq.GetLatency(DSP::kUIThread), latency);
    EXPECT_EQ(f.eq.GetMaxLatency(), 2558u);
    std::vector<float> in(8192, 0.0f);
    in[100] = 1.0f;
    const std::vector<float> out = f.run(in, 300);
    const size_t at = size_t(std::max_element(out.begin(), out.end(), [](float a, float b) {
                               return std::fabs(a) < std::fabs(b);
                             }) -
                             out.begin());
    EXPECT_EQ(at, 100 + latency) << "mode " << mode;
    EXPECT_NEAR(out[at], 1.0, 1e-3) << "flat bands give a unit impulse";
    if (mode) {
      EXPECT_FALSE(f.host.notifications.empty());
    }
  }
}

TEST(DynamicEQElement, FirModeCutsLikeIirMode) {
  // The same static cut in both modes, measured after the latency.
  double level[2];
  for (unsigned mode : {0u, 1u}) {
    Fixture f;
    f.eq.SetEnumParam(DSP::kUIThread, 0, mode);
    f.setFloat(0, DynamicEQ::kStaticGain, -6.0f);
    f.setFloat(0, DynamicEQ::kGain, -1.0f);  // threshold 0: the constant lo, here the static gain
    f.setBool(0, DynamicEQ::kLinkThreshold, false);
    const std::vector<float> out = f.run(tone(22050, 1000, 44100, 0.5f), 441);
    level[mode] = peak(out, 11025, 22050) / 0.5;
  }
  EXPECT_NEAR(level[0], std::pow(10.0, -6.0 / 20.0), 0.01);
  EXPECT_NEAR(level[1], level[0], 0.02);
}

TEST(DynamicEQElement, ShapeChangeFadesHoldsAndReturns) {
  Fixture f;
  const unsigned block = 441;  // 10 ms
  const std::vector<float> in = tone(block * 60, 300, 44100, 0.5f);
  std::vector<float> head(in.begin(), in.begin() + block * 5);
  f.run(head, block);
  f.setEnum(2, DynamicEQ::kShape, DSP::Shared::DynamicEQ::kHighShelf);  // queued: processing is running
  std::vector<float> rest(in.begin() + block * 5, in.end());
  const std::vector<float> out = f.run(rest, block);
  auto blockPeak = [&](unsigned k) { return peak(out, size_t(k) * block, size_t(k + 1) * block); };
  EXPECT_GT(blockPeak(0), 0.45) << "fade-out starts";
  EXPECT_LT(blockPeak(6), 0.3);
  EXPECT_GT(blockPeak(6), 0.01);
  for (unsigned k = 11; k < 30; ++k) EXPECT_EQ(blockPeak(k), 0.0) << "silent hold, block " << k;
  EXPECT_GT(blockPeak(38), 0.45) << "faded back in";
  EXPECT_EQ(f.eq.GetBand(2).activeShape, unsigned(DSP::Shared::DynamicEQ::kHighShelf));
}

TEST(DynamicEQElement, ProcessingDoesNotAllocate) {
  struct Case {
    unsigned mode, maxBlock;
  } cases[] = {{0, 4096}, {1, 4096}, {1, 256}};  // hops larger than the host's blocks too
  for (const Case& c : cases) {
    const unsigned mode = c.mode, block = std::min(512u, c.maxBlock);
    Fixture f(44100.0f, c.maxBlock);
    Reporter r(6);
    f.eq.setAppliedGainDelegate(&r);
    f.eq.setDetectedLevelDelegate(&r);
    f.eq.SetEnumParam(DSP::kUIThread, 0, mode);
    for (unsigned b = 0; b < 6; ++b) {
      f.setEnum(b, DynamicEQ::kShape, b + 1);
      f.setFloat(b, DynamicEQ::kGain, -6.0f);
      f.setEnum(b, DynamicEQ::kDetectionMode, b % 3);
    }
    f.host.Reserve(f.eq.GetPoolMemorySize());
    const std::vector<float> in = tone(16384, 700, 44100, 0.7f);
    f.run(std::vector<float>(in.begin(), in.begin() + 1024), block);  // first blocks settle the switch
    Buffers b(2, block);
    unsigned count = 0;
    for (size_t pos = 0; pos < in.size(); pos += block) {
      for (unsigned ch = 0; ch < 2; ++ch)
        std::copy(in.begin() + pos, in.begin() + pos + block, b.data[ch].begin());
      float** channels = b.get();
      ModulesTest::HeapCounter::Begin();
      f.host.ProcessBlock(f.eq, block, channels);
      count += ModulesTest::HeapCounter::End();
    }
    // The delegate's own vectors were reserved ahead; nothing else may allocate.
    EXPECT_EQ(count, 0u) << "mode " << mode << ", host blocks " << c.maxBlock;
    EXPECT_EQ(f.host.heapFallbacks, 0) << "the announced pool is enough";
    EXPECT_EQ(f.host.outOfOrderFrees, 0);
    EXPECT_LE(f.host.PeakUse(), f.eq.GetPoolMemorySize());
  }
}

TEST(DynamicEQElement, QChangeJumpsAfterResetAndGlidesOtherwise) {
  Fixture f;
  f.setFloat(0, DynamicEQ::kQ, 5.0f);
  EXPECT_FLOAT_EQ(f.eq.GetBand(0).qCurrent, 5.0f) << "taken at once while the jump flag is up";
  f.run(std::vector<float>(441, 0.0f), 441);
  f.setFloat(0, DynamicEQ::kQ, 1.0f);
  f.run(std::vector<float>(2205, 0.0f), 441);  // 50 ms
  const float q = f.eq.GetBand(0).qCurrent;
  EXPECT_NEAR((5.0f - q) / 4.0f, 0.63f, 0.02f) << "one time constant of the glide";
}

TEST(DynamicEQElement, ModeChangeReportsLatencyAtOnceAndSwitchesAfterTheFade) {
  Fixture f;
  const unsigned block = 441;
  const std::vector<float> in = tone(block * 5, 300, 44100, 0.5f);
  f.run(in, block);
  f.eq.SetEnumParam(DSP::kUIThread, 0, 1);
  EXPECT_EQ(f.eq.GetLatency(DSP::kUIThread), 2558u);
  f.run(in, block);  // 50 ms: still fading out
  EXPECT_EQ(f.eq.GetActiveFilterMode(), 0u);
  const size_t before = f.host.notifications.size();
  f.run(in, block);
  f.run(std::vector<float>(block, 0.0f), block);
  EXPECT_EQ(f.eq.GetActiveFilterMode(), 1u);
  ASSERT_EQ(f.host.notifications.size(), before + 1) << "the host hears of the new layout";
  EXPECT_EQ(f.host.notifications.back(), 0u);
  EXPECT_EQ(f.eq.GetLatency(DSP::kDSPThread), 2558u);
}

namespace {
// Two seconds of two tones (1 kHz left, 180 Hz right at 44.1 kHz) that swell
// and fall every quarter second, over noise from `seed`.
std::vector<std::vector<float>> SwellingTonesAndNoise(uint32_t seed) {
  const size_t frames = 88200;
  std::vector<std::vector<float>> x(2, std::vector<float>(frames));
  for (size_t i = 0; i < frames; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const float noise = float(int32_t(seed) >> 8) / float(1 << 23);
    const float swell = (i / 11025) % 2 ? 0.8f : 0.05f;
    x[0][i] = swell * float(std::sin(2 * kPi * 1000.0 * double(i) / 44100.0)) + 0.1f * noise;
    x[1][i] = 0.5f * swell * float(std::sin(2 * kPi * 180.0 * double(i) / 44100.0)) - 0.07f * noise;
  }
  return x;
}

// FNV-1a over the bits of both channels of the element's output for two
// seconds of noise and tones in calls of mixed sizes, with `change` applied
// on the UI side once a second has passed.
uint64_t PinnedOutputHash(const std::function<void(Fixture&)>& setup, const std::function<void(Fixture&)>& change,
                          bool reportLevels, float fs = 44100.0f) {
  Fixture f(fs);
  Reporter r(6);
  if (reportLevels) f.eq.setDetectedLevelDelegate(&r);
  setup(f);
  f.host.Reserve(f.eq.GetPoolMemorySize());
  std::vector<std::vector<float>> x = SwellingTonesAndNoise(5);
  const size_t frames = x[0].size();
  const unsigned calls[] = {512, 512, 100, 4096, 1, 333, 1024};
  bool changed = false;
  for (size_t pos = 0, k = 0; pos < frames; ++k) {
    if (!changed && pos >= 44100) {
      change(f);
      changed = true;
    }
    const unsigned n = unsigned(std::min<size_t>(calls[k % 7], frames - pos));
    float* p[2] = {x[0].data() + pos, x[1].data() + pos};
    f.host.ProcessBlock(f.eq, n, p);
    pos += n;
  }
  uint64_t hash = 14695981039346656037ull;
  for (const auto& c : x)
    for (float v : c) {
      uint32_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      hash = (hash ^ bits) * 1099511628211ull;
    }
  return hash;
}
}  // namespace

// The output's bits stay what they were when they were pinned, for bands at
// their defaults (a linked threshold at 0 dB gain applies a constant gain),
// bands that follow their levels, and bands that start to follow them after a
// second: a relative band given a gain, an absolute band with its own
// threshold, a disabled band enabled, and with the detected levels reported.
TEST(DynamicEQElement, OutputBitsPinnedOnAFixedSignal) {
  using Setter = std::function<void(Fixture&)>;
  const Setter none = [](Fixture&) {};
  const Setter cutFirst = [](Fixture& f) { f.setFloat(0, DynamicEQ::kGain, -8.0f); };
  const Setter absolute = [](Fixture& f) {
    f.setEnum(1, DynamicEQ::kLevelMode, 1);
    f.setBool(1, DynamicEQ::kLinkThreshold, false);
    f.setFloat(1, DynamicEQ::kThreshold, -20.0f);
    f.setFloat(1, DynamicEQ::kGain, -10.0f);
    f.setFloat(1, DynamicEQ::kFrequency, 180.0f);
  };
  const Setter disabled = [](Fixture& f) {
    f.setFloat(2, DynamicEQ::kGain, 6.0f);
    f.setBool(2, DynamicEQ::kEnable, false);
  };
  const Setter enable = [](Fixture& f) { f.setBool(2, DynamicEQ::kEnable, true); };
  // A band that follows its level at once (no attack or release) and has a
  // threshold of its own.
  const auto instant = [](Fixture& f, unsigned band) {
    f.setBool(band, DynamicEQ::kAutoAttackRelease, false);
    f.setFloat(band, DynamicEQ::kAttack, 0.0f);
    f.setFloat(band, DynamicEQ::kRelease, 0.0f);
    f.setBool(band, DynamicEQ::kLinkThreshold, false);
  };
  // A threshold of 0 dB of its own: a constant gain, the static gain's,
  // reached at once (no attack or release), so that blocks settle on it.
  const Setter staticOnly = [instant](Fixture& f) {
    instant(f, 3);
    f.setFloat(3, DynamicEQ::kGain, -2.0f);
    f.setFloat(3, DynamicEQ::kStaticGain, -4.0f);
    f.setFloat(3, DynamicEQ::kFrequency, 3000.0f);
  };
  // One band on, cut; then a second band that may cut after it, of the
  // other peaking shape; the Q of a band that cuts moving (it glides).
  const Setter oneBand = [](Fixture& f) {
    for (unsigned b = 1; b < 6; ++b) f.setBool(b, DynamicEQ::kEnable, false);
    f.setFloat(0, DynamicEQ::kGain, -6.0f);
  };
  const Setter secondCuts = [](Fixture& f) {
    for (unsigned b = 2; b < 6; ++b) f.setBool(b, DynamicEQ::kEnable, false);
    f.setEnum(1, DynamicEQ::kShape, DSP::Shared::DynamicEQ::kProportionalQ);
    f.setFloat(1, DynamicEQ::kGain, -9.0f);
    f.setFloat(1, DynamicEQ::kFrequency, 180.0f);
  };
  const Setter bothCut = [secondCuts](Fixture& f) {
    secondCuts(f);
    f.setFloat(0, DynamicEQ::kGain, -6.0f);
  };
  const Setter narrower = [](Fixture& f) { f.setFloat(0, DynamicEQ::kQ, 7.0f); };
  // A narrow low band that cuts the loud quarter seconds and is neutral in
  // the quiet ones (no attack or release), its states its own throughout.
  const Setter byTurns = [instant](Fixture& f) {
    for (unsigned b = 1; b < 6; ++b) f.setBool(b, DynamicEQ::kEnable, false);
    f.setEnum(0, DynamicEQ::kLevelMode, 1);
    instant(f, 0);
    f.setFloat(0, DynamicEQ::kThreshold, -20.0f);
    f.setFloat(0, DynamicEQ::kGain, -12.0f);
    f.setFloat(0, DynamicEQ::kFrequency, 180.0f);
    f.setFloat(0, DynamicEQ::kQ, 10.0f);
  };
  // At 32 kHz a band above the highest frequency its filter and its detector
  // take, neutral from silence, then cutting.
  const Setter highBand = [](Fixture& f) {
    for (unsigned b = 1; b < 6; ++b) f.setBool(b, DynamicEQ::kEnable, false);
    f.setFloat(0, DynamicEQ::kFrequency, 20000.0f);
    f.setFloat(0, DynamicEQ::kGain, 0.0f);
  };
  const Setter highCut = [](Fixture& f) {
    f.setEnum(0, DynamicEQ::kLevelMode, 1);
    f.setBool(0, DynamicEQ::kLinkThreshold, false);
    f.setFloat(0, DynamicEQ::kThreshold, -60.0f);
    f.setFloat(0, DynamicEQ::kGain, -12.0f);
  };
  struct Case {
    const char* what;
    Setter setup, change;
    bool reportLevels;
    uint64_t hash;
    float fs = 44100.0f;
  } cases[] = {
      {"one band cut", oneBand, none, false, 0x89135a17d4d01fdfull},
      {"one band cut, its Q moved after a second", oneBand, narrower, false, 0x1c07e86974f69e6ull},
      {"second band cut after a neutral one", secondCuts, none, false, 0x8706653064e7bd51ull},
      {"two bands cut", bothCut, none, false, 0x6155bd42bc846accull},
      {"two bands cut, the first one's Q moved after a second", bothCut, narrower, false, 0xcbe097b776d061b3ull},
      {"defaults", none, none, false, 0x2635241d063380e2ull},
      {"defaults, levels reported", none, none, true, 0x2635241d063380e2ull},
      {"relative band cut", cutFirst, none, false, 0x6a52732b74beae6dull},
      {"absolute band", absolute, none, false, 0x8bc73bc210b1028aull},
      {"relative band cut after a second", none, cutFirst, false, 0xc0ceb16b2f0951e0ull},
      {"absolute band after a second", none, absolute, false, 0x766164e2d6c3d0eeull},
      {"disabled band enabled after a second", disabled, enable, false, 0x2b688cb9d02186d2ull},
      {"band cut after a second, levels reported", none, cutFirst, true, 0xc0ceb16b2f0951e0ull},
      {"static gain only", staticOnly, none, false, 0xe63b23454d18df7eull},
      {"static gain only after a second", none, staticOnly, false, 0x3b5b9e0d3d67a3f6ull},
      {"one band cut and neutral by turns", byTurns, none, false, 0xc69c5d31e5231e6full},
      {"a band past its detector's range, neutral, then cut", highBand, highCut, false, 0x51551f75544def09ull,
       32000.0f},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PinnedOutputHash(c.setup, c.change, c.reportLevels, c.fs), c.hash)
        << c.what << ": 0x" << std::hex << PinnedOutputHash(c.setup, c.change, c.reportLevels, c.fs);
}

// A disabled band measures its level only while something reads it: the
// host shows meters, or the meter delegate reads that band. Unread, its
// detector does not run and nothing of it is reported; the audio is the same
// bits either way while the band stays off. Gains and levels go only to the
// bands the delegate reads.
TEST(DynamicEQElement, DisabledBandsMeasureOnlyWhileRead) {
  struct Case {
    const char* what;
    bool shown;
    int reporter;  // 0 none, 1 reads every band, 2 reads no band
    bool measures;
  } cases[] = {
      {"no meters shown, no delegate", false, 0, false},
      {"meters shown", true, 0, true},
      {"a delegate that reads the band", false, 1, true},
      {"a delegate that reads no band", false, 2, false},
  };
  const std::vector<float> in = tone(44100, 1000.0, 44100.0, 0.5f);
  std::vector<float> reference;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    f.host.metersShown = c.shown;
    Reporter r(6);
    if (c.reporter == 2) r.readGains = r.readLevels = std::vector<uint8_t>(6, 0);
    if (c.reporter) {
      f.eq.setDetectedLevelDelegate(&r);
      f.eq.setAppliedGainDelegate(&r);
    }
    for (unsigned b = 1; b < 6; ++b) f.setBool(b, DynamicEQ::kEnable, false);
    f.setFloat(0, DynamicEQ::kGain, -6.0f);
    const std::vector<float> out = f.run(in, 512);
    const uint64_t blocks = (in.size() + 511) / 512;
    EXPECT_EQ(blocks, f.eq.GetBand(0).detectorBlocks) << "the enabled band";
    for (unsigned b = 1; b < 6; ++b) EXPECT_EQ(c.measures ? blocks : 0u, f.eq.GetBand(b).detectorBlocks) << b;
    if (c.reporter == 1) {
      EXPECT_EQ(in.size(), r.levels[3].size()) << "a disabled band reports its level";
    }
    if (c.reporter == 2) {
      for (unsigned b = 0; b < 6; ++b) EXPECT_TRUE(r.levels[b].empty() && r.gains[b].empty()) << b;
    }
    if (reference.empty()) reference = out;
    EXPECT_EQ(0, std::memcmp(reference.data(), out.data(), out.size() * sizeof(float))) << "the same output";
  }
}

// Bands whose detectors have the same settings and states measure once
// between them; each still reports the levels and gains that a band of its
// settings gives alone (a one-band element), to the bit, whether it is one
// of such bands from the start, becomes one or stops being one after a
// second, in calls of mixed sizes.
TEST(DynamicEQElement, BandsAlikeReportWhatEachGivesAlone) {
  struct Param {
    unsigned t;
    float value;
  };
  struct Band {
    std::vector<Param> setup, change;
  };
  const Param cut{DynamicEQ::kGain, -6.0f}, absolute{DynamicEQ::kLevelMode, 1}, low{DynamicEQ::kFrequency, 180.0f},
      back{DynamicEQ::kFrequency, 1000.0f}, envelope{DynamicEQ::kDetectionMode, 1}, unlinked{DynamicEQ::kLinkThreshold, 0},
      threshold{DynamicEQ::kThreshold, -20.0f}, boost{DynamicEQ::kGain, 4.0f}, narrow{DynamicEQ::kQ, 7.0f};
  struct Case {
    const char* what;
    Band bands[6];
    bool shares;  // some band takes another's block
  } cases[] = {
      {"all at their defaults", {}, true},
      {"two bands cut alike, one boosts", {{}, {{cut}, {}}, {}, {}, {{cut}, {}}, {{boost}, {}}}, true},
      {"absolute bands cut alike",
       {{{absolute, unlinked, threshold, cut}, {}}, {}, {{absolute, unlinked, threshold, cut}, {}}, {}, {}, {}},
       true},
      {"a band moved away, then back to the others' frequency",
       {{}, {{cut, low}, {back}}, {}, {}, {}, {}},
       true},
      {"a band joins the others' level mode after a second", {{{absolute}, {{DynamicEQ::kLevelMode, 0}}}, {}, {}, {}, {}, {}},
       true},
      {"a band leaves them after a second", {{}, {}, {{cut}, {low}}, {}, {}, {}}, true},
      {"a band of another Q cut", {{}, {{cut, narrow}, {}}, {}, {}, {}, {}}, true},
      {"envelope followers alike", {{{envelope}, {}}, {{envelope, cut}, {}}, {{envelope}, {}}, {{envelope}, {}},
                                    {{envelope}, {}}, {{envelope}, {}}}, false},
  };
  std::vector<std::vector<float>> x = SwellingTonesAndNoise(9);
  const size_t frames = x[0].size();
  // Runs `eq` over the signal, each band b given bands[band(b)]'s settings
  // and change; the reports land in r.
  const auto run = [&](DynamicEQ& eq, TestHost& host, const Band* bands, unsigned count, Reporter& r) {
    const auto apply = [&](const std::vector<Param>& ps, unsigned b) {
      for (const Param& p : ps) {
        const unsigned i = eq.GetBandParamIndex(b, p.t);
        if (p.t == DynamicEQ::kLevelMode || p.t == DynamicEQ::kDetectionMode)
          eq.SetEnumParam(DSP::kUIThread, i, unsigned(p.value));
        else if (p.t == DynamicEQ::kLinkThreshold)
          eq.SetBoolParam(DSP::kUIThread, i, p.value != 0.0f);
        else
          eq.SetFloatParam(DSP::kUIThread, i, p.value);
      }
    };
    eq.setAppliedGainDelegate(&r);
    eq.setDetectedLevelDelegate(&r);
    for (unsigned b = 0; b < count; ++b) apply(bands[b].setup, b);
    host.Reserve(eq.GetPoolMemorySize());
    std::vector<std::vector<float>> y = x;
    const unsigned calls[] = {512, 512, 100, 4096, 1, 333, 1024};
    bool changed = false;
    for (size_t pos = 0, k = 0; pos < frames; ++k) {
      if (!changed && pos >= 44100) {
        for (unsigned b = 0; b < count; ++b) apply(bands[b].change, b);
        changed = true;
      }
      const unsigned n = unsigned(std::min<size_t>(calls[k % 7], frames - pos));
      float* p[2] = {y[0].data() + pos, y[1].data() + pos};
      host.ProcessBlock(eq, n, p);
      pos += n;
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    Reporter all(6);
    run(f.eq, f.host, c.bands, 6, all);
    uint64_t shared = 0;
    for (unsigned b = 0; b < 6; ++b) {
      SCOPED_TRACE(testing::Message() << "band " << b + 1);
      shared += f.eq.GetBand(b).sharedBlocks;
      TestHost host;
      DynamicEQ one(&host, 44100.0f, DSP::kChannelConfigStereo, 1);
      Reporter alone(1);
      run(one, host, &c.bands[b], 1, alone);
      ASSERT_EQ(all.levels[b].size(), frames);
      EXPECT_EQ(0, std::memcmp(all.levels[b].data(), alone.levels[0].data(), frames * sizeof(float))) << "levels";
      ASSERT_EQ(all.gains[b].size(), frames);
      EXPECT_EQ(0, std::memcmp(all.gains[b].data(), alone.gains[0].data(), frames * sizeof(float))) << "gains";
    }
    EXPECT_EQ(c.shares, shared > 0) << shared << " shared blocks";
  }
}
