#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "ModulesTestSupport.h"
#include "PeakMeasures.h"
#include "dsp/element/ElementStateDictionary.h"
#include "dsp/modules/MaximizerElement.h"
#include "dsp/modules/MaximizerProcessor.h"
#include "tests/support/LockCounter.h"

using ModulesTest::Buffers;
using ModulesTest::TestHost;
typedef DSP::Shared::ZAV::Maximizer Processor;

namespace {
const double kPi = 3.14159265358979323846;

// Programme-like stereo material: noise bursts over a bed of sines.
std::vector<std::vector<float>> Programme(float fs, double seconds, float level) {
  const size_t n = size_t(seconds * fs);
  std::vector<std::vector<float>> x(2, std::vector<float>(n));
  uint32_t seed = 12345;
  auto noise = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return float(int32_t(seed)) / 2147483648.0f;
  };
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / fs;
    const bool burst = std::fmod(t, 0.05) < 0.012;
    const double bed = 0.3 * std::sin(2 * kPi * 110 * t) + 0.2 * std::sin(2 * kPi * 2750 * t + 1.0) +
                       0.15 * std::sin(2 * kPi * 0.45 * fs * t);
    const float b = burst ? 0.9f * noise() : 0.0f;
    x[0][i] = level * float(bed + b);
    x[1][i] = level * float(0.8 * bed - b + 0.1 * std::sin(2 * kPi * 7000 * t));
  }
  return x;
}

template <typename E>
void RunBlocks(TestHost& host, E& e, std::vector<std::vector<float>>& x, unsigned block) {
  Buffers b(2, block);
  for (size_t pos = 0; pos < x[0].size(); pos += block) {
    const unsigned n = unsigned(std::min<size_t>(block, x[0].size() - pos));
    for (unsigned c = 0; c < 2; ++c) std::copy(x[c].begin() + pos, x[c].begin() + pos + n, b.data[c].begin());
    host.ProcessBlock(e, n, b.get());
    for (unsigned c = 0; c < 2; ++c) std::copy(b.data[c].begin(), b.data[c].begin() + n, x[c].begin() + pos);
  }
}

struct ProcessorFixture {
  explicit ProcessorFixture(float fs) : host(512), m(&host, fs, DSP::kChannelConfigStereo) {
    host.Reserve(m.GetPoolMemorySize());
  }
  TestHost host;
  Processor m;
};

// Index of the largest magnitude of channel 0.
size_t PeakIndex(const std::vector<float>& x) {
  size_t best = 0;
  for (size_t i = 1; i < x.size(); ++i)
    if (std::fabs(x[i]) > std::fabs(x[best])) best = i;
  return best;
}

}  // namespace

class MaximizerMargin : public ::testing::TestWithParam<std::tuple<float, unsigned>> {};
const unsigned kMarginParts = 6;

// Margin -1 dBFS with 12 dB of gain, in every mode and with the options that
// change the gain path: the limiting itself holds the margin. The final
// clamp, which keeps the sample peak under the margin whatever happens, must
// not act (outside "Soft", whose 20:1 slope reaches the margin through it),
// and with intersample prevention the true peak (8 times oversampled by
// libsoxr) stays within the allowance of full-band material of the margin.
TEST_P(MaximizerMargin, OutputNeverExceedsTheMargin) {
  const float fs = std::get<0>(GetParam());
  const unsigned part = std::get<1>(GetParam());
  const float ceiling = std::pow(10.0f, -1.0f / 20.0f);
  struct Option {
    unsigned mode;
    float character;
    bool transientShaping, intersample, spectral;
  } options[] = {{Processor::kSoft, 4, false, false, false}, {Processor::kHard, 4, false, false, false},
                 {Processor::kZAV, 0, false, false, false},  {Processor::kZAV, 10, false, true, false},
                 {Processor::kZAV2, 4, true, false, false},  {Processor::kZAV3, 7, false, true, false},
                 {Processor::kZAV3, 2, true, false, true},   {Processor::kZAV, 4, false, false, true},
                 {Processor::kHard, 4, false, false, true},  {Processor::kSoft, 4, false, true, false},
                 {Processor::kZAV2, 4, true, true, true}};
  const size_t count = sizeof options / sizeof options[0];
  for (size_t k = part * count / kMarginParts; k < (part + 1) * count / kMarginParts; ++k) {
    const Option& o = options[k];
    ProcessorFixture f(fs);
    f.m.SetFloatParam(DSP::kDSPThread, Processor::kThreshold, -12.0f);
    f.m.SetFloatParam(DSP::kDSPThread, Processor::kMargin, -1.0f);
    f.m.SetEnumParam(DSP::kDSPThread, Processor::kMode, o.mode);
    f.m.SetFloatParam(DSP::kDSPThread, Processor::kCharacter, o.character);
    f.m.SetBoolParam(DSP::kDSPThread, Processor::kEnableTransientShaping, o.transientShaping);
    f.m.SetBoolParam(DSP::kDSPThread, Processor::kPreventIntersampleClipping, o.intersample);
    f.m.SetBoolParam(DSP::kDSPThread, Processor::kEnableSpectralShaping, o.spectral);
    // 0.12 s of programme beyond the latency, then silence that lets it out.
    const unsigned latency = f.m.GetLatency(DSP::kDSPThread);
    auto x = Programme(fs, 0.12 + double(latency) / fs, 0.9f);
    for (auto& c : x) c.resize(c.size() + latency + size_t(0.02 * fs), 0.0f);
    RunBlocks(f.host, f.m, x, 512);
    float peak = 0.0f;
    double truePeak = 0.0, sincPeak = 0.0;
    for (auto& c : x) {
      for (float v : c) peak = std::max(peak, std::fabs(v));
      if (o.intersample) truePeak = std::max(truePeak, PeakMeasures::TruePeak8xSoxr(c));
      if (o.intersample) sincPeak = std::max(sincPeak, PeakMeasures::TruePeak8xSinc(c));
    }
    const std::string what = std::to_string(int(fs)) + " mode " + std::to_string(o.mode) + " character " +
                             std::to_string(o.character) + " transient shaping " + std::to_string(o.transientShaping) +
                             " intersample " + std::to_string(o.intersample) + " spectral " + std::to_string(o.spectral);
    if (o.mode != Processor::kSoft || o.intersample) {
      EXPECT_EQ(0u, f.m.GetClampCount()) << what;
    }
    EXPECT_LE(peak, ceiling) << what;
    if (o.intersample) {
      EXPECT_LE(PeakMeasures::ToDB(truePeak), -1.0 + PeakMeasures::kFullBandNoiseAllowanceDb) << what;
      EXPECT_LE(PeakMeasures::ToDB(sincPeak), -1.0 + PeakMeasures::kFullBandNoiseAllowanceDb) << what;
    }
    EXPECT_GT(peak, 0.8f * ceiling) << what;  // it is really raised
  }
}

// Unlinking the channels of the psychoacoustic mode, as the user does on
// the page after choosing the mode, limits each channel by its own curve:
// the final clip has nothing to do, and the channels come out as those of a
// maximizer unlinked before the mode was chosen.
TEST(MaximizerProcessor, StereoLinkingReachesThePsychoacousticMode) {
  const float fs = 48000.0f;
  std::vector<std::vector<float>> out[2];
  for (unsigned k = 0; k < 2; ++k) {
    ProcessorFixture f(fs);
    f.m.SetFloatParam(DSP::kDSPThread, Processor::kThreshold, -12.0f);
    f.m.SetFloatParam(DSP::kDSPThread, Processor::kStereoLink, 0.0f);
    if (k == 1) f.m.SetBoolParam(DSP::kDSPThread, Processor::kEnableStereoLinking, true);
    f.m.SetEnumParam(DSP::kDSPThread, Processor::kMode, Processor::kZAV3);
    if (k == 0) f.m.SetBoolParam(DSP::kDSPThread, Processor::kEnableStereoLinking, true);
    auto x = Programme(fs, 0.5, 0.9f);
    RunBlocks(f.host, f.m, x, 512);
    EXPECT_EQ(0u, f.m.GetClampCount()) << (k ? "unlinked first" : "mode first");
    out[k] = x;
  }
  for (unsigned c = 0; c < 2; ++c) EXPECT_TRUE(out[0][c] == out[1][c]) << "channel " << c;
}

// The options run in six parts per rate.
INSTANTIATE_TEST_SUITE_P(Rates, MaximizerMargin,
                         ::testing::Combine(::testing::Values(44100.0f, 48000.0f, 96000.0f, 192000.0f),
                                            ::testing::Range(0u, kMarginParts)));

// The latency reported is the delay an impulse below the threshold sees.
TEST(MaximizerProcessor, ReportedLatencyIsTheImpulseDelay) {
  struct Case {
    float fs;
    unsigned mode;
    bool intersample, lowLatency, spectral;
  } cases[] = {{44100, Processor::kSoft, false, false, false}, {48000, Processor::kHard, false, false, false},
               {44100, Processor::kZAV, false, false, false},  {48000, Processor::kZAV, true, false, false},
               {96000, Processor::kZAV2, false, true, false},  {192000, Processor::kZAV3, true, false, false},
               {48000, Processor::kZAV, true, true, false},    {44100, Processor::kSoft, false, false, true},
               {48000, Processor::kZAV3, false, false, true},  {96000, Processor::kZAV, true, false, true},
               {44100, Processor::kHard, true, false, false},  {44100, Processor::kZAV2, true, true, false}};
  for (const Case& c : cases) {
    ProcessorFixture f(c.fs);
    f.m.SetEnumParam(DSP::kDSPThread, Processor::kMode, c.mode);
    f.m.SetBoolParam(DSP::kDSPThread, Processor::kPreventIntersampleClipping, c.intersample);
    f.m.SetBoolParam(DSP::kDSPThread, Processor::kLowLatency, c.lowLatency);
    f.m.SetBoolParam(DSP::kDSPThread, Processor::kEnableSpectralShaping, c.spectral);
    const unsigned L = f.m.GetLatency(DSP::kDSPThread);
    EXPECT_LE(L, f.m.GetMaxLatency());
    std::vector<std::vector<float>> x(2, std::vector<float>(L + 1500, 0.0f));
    x[0][123] = 0.5f;
    x[1][123] = 0.25f;
    RunBlocks(f.host, f.m, x, 512);
    EXPECT_EQ(123u + L, PeakIndex(x[0])) << c.fs << " mode " << c.mode << " shaping " << c.spectral;
    EXPECT_NEAR(0.5f, x[0][123 + L], c.spectral ? 2e-3 : 1e-5);
  }
}

// Hops grouped into longer calls give the output of one hop per call, bit
// for bit, with the shaper's hop, the psychoacoustic hop or both fixing the
// block, with and without the intersample stage; host blocks of one, several
// and a non-whole number of hops.
TEST(MaximizerProcessor, HopsRunTogetherKeepTheBits) {
  struct Case {
    float fs;
    unsigned mode;
    bool intersample, spectral;
  } cases[] = {{48000, Processor::kZAV, true, true},    {48000, Processor::kZAV3, false, false},
               {48000, Processor::kZAV3, true, true},   {44100, Processor::kZAV2, true, true},
               {96000, Processor::kSoft, false, true}};
  for (const Case& c : cases) {
    std::vector<std::vector<float>> want;
    unsigned hop = 0;
    for (unsigned block : {0u, 512u, 300u}) {
      ProcessorFixture f(c.fs);
      f.m.SetEnumParam(DSP::kDSPThread, Processor::kMode, c.mode);
      f.m.SetBoolParam(DSP::kDSPThread, Processor::kPreventIntersampleClipping, c.intersample);
      f.m.SetBoolParam(DSP::kDSPThread, Processor::kEnableSpectralShaping, c.spectral);
      f.m.SetFloatParam(DSP::kDSPThread, Processor::kThreshold, -12.0f);
      if (block == 0) {
        hop = f.m.GetFixedBlockSize();
        ASSERT_GT(hop, 1u) << c.mode;
      }
      std::vector<std::vector<float>> x = Programme(c.fs, 0.4, 0.8f);
      RunBlocks(f.host, f.m, x, block ? block : hop);
      if (block == 0) {
        want = x;
        continue;
      }
      for (unsigned ch = 0; ch < 2; ++ch)
        EXPECT_EQ(0, std::memcmp(want[ch].data(), x[ch].data(), x[ch].size() * sizeof(float)))
            << c.fs << " mode " << c.mode << " block " << block << " hop " << hop << " channel " << ch;
    }
  }
}

TEST(MaximizerProcessor, ThresholdMarginAndAmount) {
  // "Hard", threshold -6, margin -0.3: a -12 dBFS sine comes out 5.7 dB louder.
  ProcessorFixture f(48000);
  f.m.SetEnumParam(DSP::kDSPThread, Processor::kMode, Processor::kHard);
  f.m.SetFloatParam(DSP::kDSPThread, Processor::kThreshold, -6.0f);
  f.m.SetFloatParam(DSP::kDSPThread, Processor::kMargin, -0.3f);
  const float a = std::pow(10.0f, -12.0f / 20.0f);
  std::vector<std::vector<float>> x(2, std::vector<float>(4800));
  for (size_t i = 0; i < x[0].size(); ++i) x[0][i] = x[1][i] = a * float(std::sin(2 * kPi * 1000 * i / 48000.0));
  RunBlocks(f.host, f.m, x, 256);
  float peak = 0.0f;
  for (size_t i = 1000; i < x[0].size(); ++i) peak = std::max(peak, std::fabs(x[0][i]));
  EXPECT_NEAR(-6.3, 20 * std::log10(peak), 0.02);

  struct Case {
    float amount, threshold, effective;
  } cases[] = {{50, -10, -5}, {200, -12, -20}, {0, -10, 0}, {100, -7, -7}};
  for (const Case& c : cases) {
    f.m.SetFloatParam(DSP::kDSPThread, Processor::kModuleAmount, c.amount);
    f.m.SetFloatParam(DSP::kDSPThread, Processor::kThreshold, c.threshold);
    EXPECT_NEAR(std::pow(10.0f, c.effective / 20.0f), f.m.GetThresholdGain(), 1e-5) << c.amount;
    EXPECT_NEAR(c.effective, f.m.GetMainLimiter().GetLevelDb(), 1e-5);
    EXPECT_NEAR(c.effective - 0.01f, f.m.GetSafetyLimiter().GetLevelDb(), 1e-5);
  }
}

TEST(MaximizerProcessor, BypassAndProcessingWithoutAllocation) {
  ProcessorFixture f(48000);
  auto input = Programme(48000, 0.05, 0.9f);
  f.m.SetBoolParam(DSP::kDSPThread, Processor::kBypass, true);
  EXPECT_EQ(0u, f.m.GetLatency(DSP::kDSPThread));
  auto x = input;
  RunBlocks(f.host, f.m, x, 512);
  EXPECT_EQ(input, x);
  f.m.SetBoolParam(DSP::kDSPThread, Processor::kBypass, false);
  f.m.SetFloatParam(DSP::kDSPThread, Processor::kThreshold, -10.0f);
  Buffers b(2, 512);
  ASSERT_TRUE(TestSupport::LockCounter::Active());
  // Every mode with and without spectral shaping and intersample clipping
  // prevention: no allocation and no lock call that may wait.
  for (bool intersample : {false, true})
    for (bool spectral : {false, true}) {
      f.m.SetBoolParam(DSP::kDSPThread, Processor::kPreventIntersampleClipping, intersample);
      f.m.SetBoolParam(DSP::kDSPThread, Processor::kEnableSpectralShaping, spectral);
      for (unsigned mode = 0; mode < 5; ++mode) {
        f.m.SetEnumParam(DSP::kDSPThread, Processor::kMode, mode);
        ModulesTest::HeapCounter::Begin();
        TestSupport::LockCounter::Begin();
        for (size_t pos = 0; pos + 512 <= input[0].size(); pos += 512) {
          for (unsigned c = 0; c < 2; ++c)
            std::copy(input[c].begin() + pos, input[c].begin() + pos + 512, b.data[c].begin());
          // As the plug-in's audio entry runs a block: the processing mutex
          // only tried, so that any lock call that may wait is the element's.
          ASSERT_TRUE(f.host.TryProcessBlock(f.m, 512, b.get()));
          if (pos == 1024) f.m.SetFloatParam(DSP::kDSPThread, Processor::kCharacter, 6.0f + mode);
        }
        const TestSupport::LockCounts locks = TestSupport::LockCounter::End();
        EXPECT_EQ(0u, ModulesTest::HeapCounter::End())
            << mode << " shaping " << spectral << " intersample " << intersample;
        EXPECT_EQ(0u, locks.blocking) << mode << " shaping " << spectral << " intersample " << intersample;
      }
    }
  EXPECT_EQ(0, f.host.heapFallbacks);
}

// "Ratio" is stored only; "Attack" reaches only "Soft"; "Release" both
// simple stages and no ZAV mode.
TEST(MaximizerProcessor, TimeParametersReachOnlyTheirStages) {
  auto input = Programme(44100, 0.1, 0.9f);
  auto render = [&](unsigned mode, unsigned param, float value) {
    ProcessorFixture f(44100);
    f.m.SetEnumParam(DSP::kDSPThread, Processor::kMode, mode);
    f.m.SetFloatParam(DSP::kDSPThread, Processor::kThreshold, -9.0f);
    if (param != Processor::kParamCount) f.m.SetFloatParam(DSP::kDSPThread, param, value);
    auto x = input;
    RunBlocks(f.host, f.m, x, 512);
    return x;
  };
  struct Case {
    unsigned mode, param;
    float value;
    bool changes;
  } cases[] = {{Processor::kSoft, Processor::kRatio, 3, false},   {Processor::kHard, Processor::kRatio, 3, false},
               {Processor::kSoft, Processor::kAttack, 20, true},  {Processor::kHard, Processor::kAttack, 20, false},
               {Processor::kSoft, Processor::kRelease, 20, true}, {Processor::kHard, Processor::kRelease, 20, true},
               {Processor::kZAV, Processor::kRelease, 20, false}, {Processor::kZAV, Processor::kAttack, 20, false}};
  for (const Case& c : cases) {
    const auto ref = render(c.mode, Processor::kParamCount, 0);
    const auto changed = render(c.mode, c.param, c.value);
    EXPECT_EQ(c.changes, ref != changed) << "mode " << c.mode << " param " << c.param;
  }
}

namespace {
typedef DSP::Maximizer::Maximizer Module;

struct ModuleFixture {
  explicit ModuleFixture(float fs = 48000) : host(512), m(&host, fs, DSP::kChannelConfigStereo) {
    host.Reserve(m.GetPoolMemorySize());
  }
  TestHost host;
  Module m;
};
}  // namespace

TEST(MaximizerModule, ModesAndStylesDriveTheInnerElement) {
  ModuleFixture f;
  Processor& inner = f.m.GetInner();
  EXPECT_EQ(21u, f.m.GetNumParams());
  EXPECT_EQ(String("Spectral Shaping Style"), f.m.GetParamName(Module::kSpectralShapingStyle));
  struct Case {
    unsigned mode, style, innerMode;
    bool spectral;
    float amount, smoothing;
  } cases[] = {{Module::kZAV4, Module::kModern, Processor::kZAV2, true, 84, 32},
               {Module::kZAV4, Module::kClassic, Processor::kZAV, true, 42, 86},
               {Module::kZAV4, Module::kTransient, Processor::kZAV3, true, 98, 8},
               {Module::kHard, Module::kTransient, Processor::kHard, false, 98, 8},
               {Module::kZAV2, Module::kClassic, Processor::kZAV2, false, 98, 8}};
  for (const Case& c : cases) {
    // Each case changes the mode, the style or both, and each change starts
    // from a release of 100 ms.
    f.m.SetFloatParam(DSP::kDSPThread, Module::kRelease, 250.0f);
    f.m.SetEnumParam(DSP::kDSPThread, Module::kSpectralShapingStyle, c.style);
    f.m.SetEnumParam(DSP::kDSPThread, Module::kMode, c.mode);
    EXPECT_EQ(c.mode, f.m.GetAppliedMode());
    EXPECT_EQ(c.innerMode, inner.GetEnumParam(DSP::kDSPThread, Processor::kMode)) << c.mode << " " << c.style;
    EXPECT_EQ(c.spectral, inner.GetBoolParam(DSP::kDSPThread, Processor::kEnableSpectralShaping));
    EXPECT_FLOAT_EQ(c.amount, inner.GetFloatParam(DSP::kDSPThread, Processor::kSpectralShapingAmount));
    EXPECT_FLOAT_EQ(c.smoothing, inner.GetFloatParam(DSP::kDSPThread, Processor::kSpectralShapingSmoothing));
    EXPECT_FLOAT_EQ(100.0f, f.m.GetFloatParam(DSP::kDSPThread, Module::kRelease)) << c.mode << " " << c.style;
    EXPECT_FLOAT_EQ(100.0f, inner.GetFloatParam(DSP::kDSPThread, Processor::kRelease)) << c.mode << " " << c.style;
    EXPECT_EQ(inner.GetLatency(DSP::kDSPThread), f.m.GetLatency(DSP::kDSPThread));
  }
  // A style changed outside "ZAV IV" applies the mode again, release too.
  f.m.SetFloatParam(DSP::kDSPThread, Module::kRelease, 250.0f);
  f.m.SetEnumParam(DSP::kDSPThread, Module::kSpectralShapingStyle, Module::kModern);
  EXPECT_FLOAT_EQ(100.0f, f.m.GetFloatParam(DSP::kDSPThread, Module::kRelease));
  EXPECT_FALSE(inner.GetBoolParam(DSP::kDSPThread, Processor::kEnableSpectralShaping));
  // A release set after the choice stands, also before the crossfade has
  // taken the mode over.
  f.m.SetFloatParam(DSP::kDSPThread, Module::kRelease, 320.0f);
  EXPECT_FLOAT_EQ(320.0f, inner.GetFloatParam(DSP::kDSPThread, Processor::kRelease));
  // Own copies reach the inner element.
  f.m.SetFloatParam(DSP::kDSPThread, Module::kThreshold, -7.0f);
  f.m.SetFloatParam(DSP::kDSPThread, Module::kCharacter, 2.0f);
  EXPECT_FLOAT_EQ(-7.0f, inner.GetFloatParam(DSP::kDSPThread, Processor::kThreshold));
  EXPECT_FLOAT_EQ(2.0f, inner.GetFloatParam(DSP::kDSPThread, Processor::kCharacter));
  EXPECT_NE(nullptr, f.m.GetGainReductionTrace());
  EXPECT_EQ(String("Maximizer Gain Reduction Trace Stream"), f.m.GetGainReductionTrace()->GetName());
}

// A mode and a style chosen on the user-interface side set the release to
// 100 ms on both sides, and the change reaches the UI side. This system's own
// rule beside that: a mode and a style that a stored state puts back (a saved
// state, a preset, a history step) keep the release stored with them, in
// whichever order the values arrive, while audio runs and while it does not.
TEST(MaximizerModule, AStoredStateKeepsItsReleaseWhereAChoiceResetsIt) {
  const auto stored = [](unsigned mode, unsigned style, float release) {
    ModuleFixture source;
    source.m.SetEnumParam(DSP::kUIThread, Module::kMode, mode);
    source.m.SetEnumParam(DSP::kUIThread, Module::kSpectralShapingStyle, style);
    source.m.SetFloatParam(DSP::kUIThread, Module::kRelease, release);
    std::vector<std::vector<float>> x(2, std::vector<float>(512, 0.0f));
    RunBlocks(source.host, source.m, x, 512);
    source.m.PollParamChanges();
    DSP::ElementParamData data(source.m.GetName(), checked_value<unsigned>(source.m.GetParamVersion()));
    for (const auto& p : source.m.GetParamMap()) {
      if (DSP::GetHandleAttributes(p.second).GetSerializeMode() != DSP::ParamAttributes::kSaveWithState) continue;
      const String& name = p.first;
      if (p.second.which() == DSP::kParamFloat)
        data.SetFloatParam(name, source.m.GetFloatParamValue(DSP::kUIThread, name));
      else if (p.second.which() == DSP::kParamBool)
        data.SetBoolParam(name, source.m.GetBoolParamValue(DSP::kUIThread, name));
      else
        data.SetEnumParam(name, source.m.GetEnumParamValue(DSP::kUIThread, name));
    }
    return data;
  };
  for (bool playing : {false, true}) {
    SCOPED_TRACE(playing ? "while audio runs" : "before any audio");
    ModuleFixture f;
    std::vector<std::vector<float>> x = Programme(48000, 0.1, 0.5f);
    if (playing) RunBlocks(f.host, f.m, x, 256);
    // Chosen: the release goes to 100 ms, on both sides.
    f.m.SetFloatParam(DSP::kUIThread, Module::kRelease, 500.0f);
    RunBlocks(f.host, f.m, x, 256);
    f.m.SetEnumParam(DSP::kUIThread, Module::kMode, Module::kHard);
    RunBlocks(f.host, f.m, x, 256);
    f.m.PollParamChanges();
    EXPECT_FLOAT_EQ(100.0f, f.m.GetFloatParamValue(DSP::kUIThread, String("Release")));
    EXPECT_FLOAT_EQ(100.0f, f.m.GetInner().GetFloatParam(DSP::kDSPThread, Processor::kRelease));
    // Stored: mode and style change, the release stays as stored.
    DSP::ElementParamData data = stored(Module::kZAV4, Module::kTransient, 430.0f);
    ASSERT_EQ(data.GetFloatParam(String("Release")).get(), 430.0f);
    DSP::LoadParamData(f.m, data);
    RunBlocks(f.host, f.m, x, 256);
    std::vector<std::vector<float>> fade = Programme(48000, 0.6, 0.5f);
    RunBlocks(f.host, f.m, fade, 256);  // past the crossfade
    f.m.PollParamChanges();
    EXPECT_EQ(unsigned(Module::kZAV4), f.m.GetAppliedMode());
    EXPECT_EQ(unsigned(Module::kTransient), f.m.GetAppliedStyle());
    EXPECT_FLOAT_EQ(430.0f, f.m.GetFloatParamValue(DSP::kUIThread, String("Release")));
    EXPECT_FLOAT_EQ(430.0f, f.m.GetInner().GetFloatParam(DSP::kDSPThread, Processor::kRelease));
  }
}

// With audio running, an option change fades out (30 ms), holds (350 ms)
// and fades back in (150 ms); the inner element changes at the bottom.
TEST(MaximizerModule, OptionChangesAreCrossfaded) {
  const float fs = 48000;
  ModuleFixture f(fs);
  Processor& inner = f.m.GetInner();
  const unsigned before = f.m.GetLatency(DSP::kDSPThread);
  std::vector<std::vector<float>> warm(2, std::vector<float>(2048, 0.1f));
  RunBlocks(f.host, f.m, warm, 256);
  f.m.SetBoolParam(DSP::kDSPThread, Module::kPreventIntersampleClipping, true);
  EXPECT_FALSE(inner.GetBoolParam(DSP::kDSPThread, Processor::kPreventIntersampleClipping));
  std::vector<std::vector<float>> x(2, std::vector<float>(size_t(0.6 * fs), 0.1f));
  RunBlocks(f.host, f.m, x, 256);
  EXPECT_TRUE(inner.GetBoolParam(DSP::kDSPThread, Processor::kPreventIntersampleClipping));
  EXPECT_GT(f.m.GetLatency(DSP::kDSPThread), before);
  EXPECT_NEAR(0.1f, x[0][10], 0.01f);                   // still playing
  EXPECT_NEAR(0.0f, x[0][size_t(0.1 * fs)], 1e-6);      // held silent
  EXPECT_NEAR(0.1f, x[0][size_t(0.59 * fs)], 0.01f);    // back after the fade-in
  float step = 0.0f;
  for (size_t i = 1; i < x[0].size(); ++i) step = std::max(step, std::fabs(x[0][i] - x[0][i - 1]));
  EXPECT_LT(step, 0.01f);  // no click
}

// Spectral shaping turns the loud band down against a quiet one while the
// input overshoots, so the quiet tone gains on the loud one.
TEST(MaximizerProcessor, SpectralShapingFavoursTheQuieterBand) {
  const float fs = 48000.0f;
  auto toneLevel = [&](const std::vector<float>& y, double hz) {
    double re = 0.0, im = 0.0;
    for (size_t i = y.size() / 2; i < y.size(); ++i) {
      re += y[i] * std::cos(2 * kPi * hz * i / fs);
      im += y[i] * std::sin(2 * kPi * hz * i / fs);
    }
    return std::sqrt(re * re + im * im);
  };
  double ratio[2];
  for (int on = 0; on < 2; ++on) {
    ProcessorFixture f(fs);
    f.m.SetEnumParam(DSP::kDSPThread, Processor::kMode, Processor::kZAV);
    f.m.SetFloatParam(DSP::kDSPThread, Processor::kThreshold, -12.0f);
    f.m.SetFloatParam(DSP::kDSPThread, Processor::kSpectralShapingAmount, 100.0f);
    f.m.SetBoolParam(DSP::kDSPThread, Processor::kEnableSpectralShaping, on == 1);
    std::vector<std::vector<float>> x(2, std::vector<float>(19200));
    for (size_t i = 0; i < x[0].size(); ++i)
      x[0][i] = x[1][i] = float(0.8 * std::sin(2 * kPi * 200 * i / fs) + 0.05 * std::sin(2 * kPi * 6000 * i / fs));
    RunBlocks(f.host, f.m, x, 512);
    ratio[on] = toneLevel(x[0], 6000) / toneLevel(x[0], 200);
  }
  EXPECT_GT(ratio[1], 1.3 * ratio[0]);
}

namespace {
// The hard stage as a plain loop: 63 samples of detection delay, a peak
// envelope, the smallest target gain of the last 200 samples found by
// scanning a window of gains, the gain smoother, 199 more samples of delay.
std::vector<std::vector<float>> PlainHardStage(const std::vector<std::vector<float>>& x, float fs, float T,
                                               float makeup) {
  const unsigned channels = unsigned(x.size());
  const size_t n = x[0].size();
  const float decay = float(std::pow(0.03, 1.0 / (0.05 * fs)));
  const float r = float(std::exp(-1000.0 / (100.0 * 0.5 * fs)));  // "Release" 100 ms
  const float ea = std::exp(-0.01f);
  std::vector<std::vector<float>> detect(channels, std::vector<float>(64, 0.0f)),
      out(channels, std::vector<float>(200, 0.0f)), y(channels, std::vector<float>(n));
  std::vector<float> window(200, 1.0f), s(channels);
  unsigned dp = 0, op = 0;
  float env = 0.0f, g = 1.0f;
  for (size_t i = 0; i < n; ++i) {
    for (unsigned c = 0; c < channels; ++c) detect[c][dp] = x[c][i];
    dp = (dp + 1) & 63u;
    float p = 0.0f;
    for (unsigned c = 0; c < channels; ++c) {
      s[c] = detect[c][dp];
      p = std::max(p, std::fabs(s[c]));
    }
    if (p >= env) {
      env = p;
    } else {
      env = env > 1e-9f ? env * decay : 0.0f;
      if (p > env) env = p;
    }
    const float q = env >= T && env > 0.0f ? T / env : 1.0f;
    for (float& w : window) w = std::min(w, q);
    const float v = window[op];
    window[op] = 1.0f;
    const float sm = g > v ? g * ea + v * (1.0f - ea) : g * r + (1.0f - r);
    g = std::min(v, sm);
    for (unsigned c = 0; c < channels; ++c) out[c][op] = s[c];
    op = op + 1 == 200 ? 0 : op + 1;
    for (unsigned c = 0; c < channels; ++c) y[c][i] = out[c][op] * g * makeup;
  }
  return y;
}
}  // namespace

// "Hard" against the plain loop, bit for bit, at 1, 2 and 6 channels in calls
// of every length from 1 to a whole block, so the running window minimum
// carries over between calls.
TEST(MaximizerProcessor, HardStageMatchesThePlainLoopToTheBit) {
  const float fs = 48000;
  const auto stereo = Programme(fs, 0.25, 0.9f);
  for (unsigned channels : {1u, 2u, 6u}) {
    TestHost host(512);
    Processor m(&host, fs, DSP::ChannelConfigForChannelCount(channels));
    host.Reserve(m.GetPoolMemorySize());
    m.SetEnumParam(DSP::kDSPThread, Processor::kMode, Processor::kHard);
    m.SetFloatParam(DSP::kDSPThread, Processor::kThreshold, -12.0f);
    m.SetFloatParam(DSP::kDSPThread, Processor::kMargin, -1.0f);
    ASSERT_EQ(channels, m.GetNumChannels());
    std::vector<std::vector<float>> x(channels);
    for (unsigned c = 0; c < channels; ++c) {
      x[c] = stereo[c % 2];
      for (float& v : x[c]) v *= 1.0f - 0.08f * float(c);  // a different loudest channel over time
    }
    const auto want = PlainHardStage(x, fs, m.GetThresholdGain(), m.GetMakeupGain());
    Buffers b(channels, 512);
    const unsigned lengths[] = {1, 7, 8, 199, 200, 333, 512, 64, 3};
    size_t pos = 0;
    for (unsigned call = 0; pos < x[0].size(); ++call) {
      const unsigned n = unsigned(std::min<size_t>(lengths[call % 9], x[0].size() - pos));
      for (unsigned c = 0; c < channels; ++c)
        std::copy(x[c].begin() + pos, x[c].begin() + pos + n, b.data[c].begin());
      host.ProcessBlock(m, n, b.get());
      for (unsigned c = 0; c < channels; ++c) std::copy(b.data[c].begin(), b.data[c].begin() + n, x[c].begin() + pos);
      pos += n;
    }
    EXPECT_EQ(0u, m.GetClampCount()) << channels;
    for (unsigned c = 0; c < channels; ++c) {
      size_t differ = 0;
      for (size_t i = 0; i < want[c].size(); ++i) differ += std::memcmp(&want[c][i], &x[c][i], sizeof(float)) != 0;
      EXPECT_EQ(0u, differ) << channels << " channels, channel " << c;
    }
    // 11 dB of makeup over material near full scale: without gain reduction
    // the clamp at the margin would have acted.
    EXPECT_GT(*std::max_element(x[0].begin(), x[0].end()), 0.5f) << channels;
  }
}
