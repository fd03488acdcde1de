#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ExciterTestSupport.h"
#include "ModulesTestSupport.h"
#include "dsp/modules/ExciterElement.h"

using namespace DSP;
using namespace DSP::Shared::Exciter;

namespace {

Exciter::Options PlainOptions(unsigned bands = 1) {
  Exciter::Options o;
  o.bandCount = bands;
  o.tubeModels = false;
  return o;
}

struct ExciterEngine {
  ExciterEngine(float fs, Exciter::Options o = PlainOptions())
      : e(&host, fs, kChannelConfigMono, std::make_shared<ExciterMemoryCache>(), o) {}
  std::vector<float> run(const std::vector<float>& in, unsigned block = 512) {
    std::vector<float> out(in);
    for (size_t at = 0; at < out.size(); at += block) {
      float* p[1] = {out.data() + at};
      host.ProcessBlock(e, unsigned(std::min<size_t>(block, out.size() - at)), p);
    }
    return out;
  }
  void set(unsigned index, float v) { e.SetFloatParam(kUIThread, index, v); }
  ModulesTest::TestHost host{1024};
  Exciter e;
};

std::vector<float> Sine(unsigned n, double f, double fs, float a) {
  std::vector<float> v(n);
  for (unsigned i = 0; i < n; ++i) v[i] = a * float(std::sin(2.0 * M_PI * f * i / fs));
  return v;
}

const ModelSet& SmallModels() {
  static ModelSet set = BuildAndSaveModels(Util::FolderPath(), 2000.0f, 24);
  return set;
}

}  // namespace

TEST(ExciterElement, ParameterLayout) {
  ModulesTest::TestHost host;
  Exciter::Options o = PlainOptions(4);
  Exciter e(&host, 44100.0f, kChannelConfigStereo, nullptr, o);
  EXPECT_EQ(e.GetParamName(23), String("Band 3 X"));
  EXPECT_EQ(e.GetParamName(25), String("Band 1 Delay"));
  EXPECT_EQ(e.GetNumParams(), 29u);
  EXPECT_EQ(e.GetParamInfo(String("Oversample")).GetSerializeMode(), ParamAttributes::kDontSave);
  o.bandDelay = false;
  Exciter noDelay(&host, 44100.0f, kChannelConfigStereo, nullptr, o);
  EXPECT_EQ(noDelay.GetNumParams(), 25u);
  EXPECT_NEAR(Exciter::SlopeForQ(0.2f), 0.1, 1e-7);
  EXPECT_NEAR(Exciter::SlopeForQ(10.0f), 1.0, 1e-7);
}

// With the mix at zero the output is the input, delayed by the reported latency.
TEST(ExciterElement, MixZeroPassesInputAfterLatency) {
  for (bool over : {false, true}) {
    SCOPED_TRACE(over ? "oversampled" : "base rate");
    ExciterEngine x(44100.0f);
    x.e.SetBoolParam(kUIThread, Exciter::kOversample, over);
    x.set(x.e.GetBandParamIndex(0, Exciter::kAmount), 12.0f);
    x.set(x.e.GetBandParamIndex(0, Exciter::kMix), 0.0f);
    const unsigned latency = x.e.GetLatency(kDSPThread);
    EXPECT_EQ(latency, over ? 32u : 0u);
    const std::vector<float> in = Sine(4096, 1000.0, 44100.0, 0.5f);
    const std::vector<float> out = x.run(in);
    for (unsigned i = 0; i < latency; ++i) ASSERT_NEAR(out[i], 0.0f, 1e-9f);
    for (unsigned i = latency; i < in.size(); ++i) ASSERT_NEAR(out[i], in[i - latency], 1e-6f) << i;
  }
}

TEST(ExciterElement, AmountZeroLeavesSignalUnchanged) {
  for (unsigned mode = 0; mode < kModeTriode; ++mode) {
    ExciterEngine x(44100.0f);
    x.e.SetEnumParam(kUIThread, Exciter::kMode, mode);
    const std::vector<float> in = Sine(2048, 700.0, 44100.0, 0.5f);
    const std::vector<float> out = x.run(in);
    for (size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(out[i], in[i], 1e-6f) << "mode " << mode;
  }
}

// Every mode adds the harmonics its curve defines: asymmetric curves add
// even harmonics, the symmetric ones only odd harmonics.
TEST(ExciterElement, ModesAddTheirHarmonics) {
  struct Case {
    unsigned mode;
    bool even;
  } cases[] = {{kModeAnalog, true}, {kModeRetro, false},  {kModeTape, false},  {kModeTube, true},
               {kModeWarm, true},   {kModeMixed, true},   {kModeTriode, true}, {kModeDualTriode, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const bool tube = c.mode >= kModeTriode;
    const float fs = tube ? 2000.0f : 44100.0f;
    const unsigned n = tube ? 1000 : 4410;
    const double f0 = tube ? 40.0 : 1000.0;  // whole periods in n samples
    ExciterEngine x(fs);
    if (tube) x.e.SetCalculationPayload(x.e.MakeCalculationPayload(SmallModels(), 1), fs);
    x.e.SetEnumParam(kUIThread, Exciter::kMode, c.mode);
    x.set(x.e.GetBandParamIndex(0, Exciter::kAmount), tube ? 15.0f : 10.0f);
    const std::vector<float> in = Sine(4 * n, f0, fs, 0.5f);
    const std::vector<float> out = x.run(in);
    const size_t first = 3 * n;
    const double h1 = ExciterTest::BinMagnitude(out, first, n, f0 * n / fs);
    const double h2 = ExciterTest::BinMagnitude(out, first, n, 2 * f0 * n / fs);
    const double h3 = ExciterTest::BinMagnitude(out, first, n, 3 * f0 * n / fs);
    ASSERT_GT(h1, 1e-3);
    if (c.even) {
      EXPECT_GT(h2 / h1, 1e-3);
    } else {
      EXPECT_LT(h2 / h1, 1e-4);
      EXPECT_GT(h3 / h1, 1e-3);
    }
  }
}

// Models of another rate are refused; until models arrive the tube modes
// pass the band through.
TEST(ExciterElement, ModelHandOverChecksRate) {
  const float fs = 2000.0f;
  ExciterEngine x(fs);
  x.e.SetEnumParam(kUIThread, Exciter::kMode, kModeTriode);
  x.set(x.e.GetBandParamIndex(0, Exciter::kAmount), 15.0f);
  x.e.SetCalculationPayload(x.e.MakeCalculationPayload(SmallModels(), 1), 2.0f * fs);
  const std::vector<float> in = Sine(3000, 40.0, fs, 0.5f);
  auto secondHarmonic = [&](const std::vector<float>& out) {
    return ExciterTest::BinMagnitude(out, 2000, 1000, 40) / ExciterTest::BinMagnitude(out, 2000, 1000, 20);
  };
  EXPECT_LT(secondHarmonic(x.run(in)), 1e-4);
  x.e.SetCalculationPayload(x.e.MakeCalculationPayload(SmallModels(), 1), fs);
  EXPECT_GT(secondHarmonic(x.run(in)), 1e-3);
}

TEST(ExciterElement, BandDelayInSamples) {
  struct Case {
    float fs;
    unsigned expected;
  } cases[] = {{44100.0f, 441}, {48000.0f, 480}};
  for (const Case& c : cases) {
    ExciterEngine x(c.fs);
    x.set(x.e.GetBandParamIndex(0, Exciter::kDelay), 10.0f);
    std::vector<float> in(1024, 0.0f);
    in[0] = 1.0f;
    const std::vector<float> out = x.run(in);
    size_t peak = 0;
    for (size_t i = 0; i < out.size(); ++i)
      if (std::fabs(out[i]) > std::fabs(out[peak])) peak = i;
    EXPECT_EQ(peak, c.expected);
  }
}

TEST(ExciterElement, PostFilterCommandDesignsOnTheUISide) {
  ModulesTest::TestHost host;
  Exciter e(&host, 44100.0f, kChannelConfigStereo, nullptr, PlainOptions());
  const std::vector<double> flat = e.GetPostFilterCoefficients();
  ASSERT_EQ(flat.size(), 6u);
  e.SetFloatParam(kUIThread, Exciter::kPostGain, -12.0f);
  e.SetFloatParam(kUIThread, Exciter::kPostFrequency, 4000.0f);
  EXPECT_NE(e.GetPostFilterCoefficients(), flat);
  EXPECT_EQ(e.GetFloatParam(kUIThread, Exciter::kPostGain), -12.0f);
  // A pre-filter change without the pre-filter stores the value only.
  e.SetFloatParam(kUIThread, Exciter::kPreGain, -6.0f);
  EXPECT_TRUE(e.GetPreFilterCoefficients().empty());
}

// The band delay line gives the input delayed by its delay at every delay
// from none to its length and in blocks shorter and longer than the line;
// a change fades over 128 samples and then holds the new delay exactly.
TEST(ExciterDelayLineTest, DelaysEveryBlockShapeAndSettlesAfterAChange) {
  for (unsigned delay : {0u, 1u, 20u, 32u}) {
    ExciterDelayLine line(33);
    line.SetDelay(delay);
    unsigned at = 0;
    for (unsigned n : {1u, 5u, 33u, 64u, 100u, 7u, 32u}) {
      std::vector<float> x(n);
      for (unsigned i = 0; i < n; ++i) x[i] = float(at + i + 1);
      line.Process(n, x.data());
      for (unsigned i = 0; i < n; ++i)
        ASSERT_EQ(x[i], at + i >= delay ? float(at + i - delay + 1) : 0.0f) << delay << " " << at + i;
      at += n;
    }
    line.SetDelay(delay == 0 ? 31 : delay - 1);
    const unsigned next = delay == 0 ? 31 : delay - 1;
    for (unsigned n : {100u, 29u, 64u}) {
      std::vector<float> x(n);
      for (unsigned i = 0; i < n; ++i) x[i] = float(at + i + 1);
      line.Process(n, x.data());
      for (unsigned i = 0; i < n; ++i)
        if (at + i >= 242 + 128) { ASSERT_EQ(x[i], float(at + i - next + 1)) << delay << " " << at + i; }
      at += n;
    }
  }
}
