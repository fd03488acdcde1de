#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "ExciterTestSupport.h"
#include "ModulesTestSupport.h"
#include "dsp/blocks/IIRFilter.h"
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

// A setting made before the first block since a reset plays as a reset in
// that setting: the tube gains start at their targets, as the mix does,
// instead of gliding from the previous setting's gains over sound never
// heard (a host sets up an instance, or restores one after a rate change,
// either way round).
TEST(ExciterElement, SettingBeforeTheFirstBlockPlaysAsAResetInThatState) {
  const float fs = 2000.0f;
  const std::vector<float> in = Sine(3000, 40.0, fs, 0.5f);
  for (unsigned mode : {kModeTriode, kModeDualTriode}) {
    SCOPED_TRACE(mode);
    std::vector<float> out[2];
    for (int setFirst = 0; setFirst < 2; ++setFirst) {
      ExciterEngine x(fs);
      x.e.SetCalculationPayload(x.e.MakeCalculationPayload(SmallModels(), 1), fs);
      if (!setFirst) x.e.Reset();
      x.e.SetEnumParam(kUIThread, Exciter::kMode, mode);
      x.set(x.e.GetBandParamIndex(0, Exciter::kAmount), 15.0f);
      if (setFirst) x.e.Reset();
      out[setFirst] = x.run(in);
    }
    size_t differing = 0;
    for (size_t i = 0; i < in.size(); ++i) differing += out[0][i] != out[1][i];
    EXPECT_EQ(differing, 0u);
  }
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

// An exciter whose models are still being built goes without waiting for
// the build (it may go on the main loop): the build is abandoned, ends on its
// own, hands nothing to the element and writes no file.
TEST(ExciterElement, GoesWithoutWaitingForItsModelsBuild) {
  ExciterTest::TempFolder dir;
  Exciter::Options o = PlainOptions();
  o.tubeModels = true;
  o.modelFolder = Util::FolderPath(String(dir.path.c_str()));
  // Ten seconds of warm-up at this rate take even an optimised build a good
  // part of a second: the element goes while the first model is built.
  const float high = 768000.0f;
  CalculationThread::JoinLetGo();
  {
    ModulesTest::TestHost host{1024};
    auto e = std::make_unique<Exciter>(&host, high, kChannelConfigStereo, std::make_shared<ExciterMemoryCache>(), o);
    e.reset();
    EXPECT_EQ(CalculationThread::LetGoCount(), 1u) << "the element waited for its models' build";
  }
  CalculationThread::JoinLetGo();
  EXPECT_EQ(CalculationThread::LetGoCount(), 0u);
  for (const float rate : {high, high * 4.0f}) {
    EXPECT_FALSE(std::ifstream(dir.path + TriodeFileName(rate).StdString()).good()) << rate;
    EXPECT_FALSE(std::ifstream(dir.path + DualTriodeFileName(rate).StdString()).good()) << rate;
  }
}

namespace {
// Held to the end of the program and destroyed by its static destruction,
// after the function-local statics the tests filled (a host that keeps its
// last instance in a static does the same). Members go last to first.
struct HeldToTheEnd {
  std::unique_ptr<ExciterTest::TempFolder> dir;
  std::unique_ptr<ModulesTest::TestHost> host;
  std::unique_ptr<Exciter> exciter;
} heldToTheEnd;
}  // namespace

// Its build still running, the exciter above is destroyed as the program
// exits: a sanitizer reports any use of what static destruction took first.
TEST(ExciterElement, GoesMidBuildFromAStaticDestructorAtExit) {
  Exciter::Options o = PlainOptions();
  o.tubeModels = true;
  heldToTheEnd.dir = std::make_unique<ExciterTest::TempFolder>();
  o.modelFolder = Util::FolderPath(String(heldToTheEnd.dir->path.c_str()));
  const float high = 768000.0f;
  heldToTheEnd.host = std::make_unique<ModulesTest::TestHost>(1024);
  // One let go before: the list of threads let go has storage when it goes.
  std::make_unique<Exciter>(heldToTheEnd.host.get(), high, kChannelConfigStereo,
                            std::make_shared<ExciterMemoryCache>(), o)
      .reset();
  heldToTheEnd.exciter = std::make_unique<Exciter>(heldToTheEnd.host.get(), high, kChannelConfigStereo,
                                                   std::make_shared<ExciterMemoryCache>(), o);
  EXPECT_GE(CalculationThread::LetGoCount(), 1u);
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

// A section left out where its tracker says so gives the bits of the same
// section run over every block: through runs of -0, +0, infinities, NaN,
// subnormal and huge values, blocks of one to 64 samples, taps changed to a
// shelf and back (states kept) and resets.
TEST(ExciterUnitSection, SkippingKeepsTheSectionsBits) {
  const float inf = INFINITY, nan = NAN, tiny = 1e-41f, huge = 3e38f;
  const double unit[6] = {1, 0, 0, 1, 0, 0};
  const double shelf[6] = {0.9, -0.35, 0.12, 1.0, -0.4, 0.1};
  const double gain[6] = {0.5, 0, 0, 1, 0, 0};
  // A step is a block of samples, or with no samples an event: taps
  // (unit, shelf or a plain gain, states kept) or a reset.
  struct Step {
    std::vector<float> x;
    int event;  // 0 none, 1 unit taps, 2 shelf taps, 3 reset, 4 gain taps
  };
  const std::vector<float> plain = {0.5f, -0.25f, 1e-3f, -0.9f, 0.0f, 0.7f, -1e-30f, 0.2f};
  // Long blocks of plain values with one odd value inside.
  const auto longWith = [&](unsigned at, float odd) {
    std::vector<float> v;
    while (v.size() < 70) v.insert(v.end(), plain.begin(), plain.end());
    v[at] = odd;
    return v;
  };
  const struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"plain", {{plain, 0}, {plain, 0}, {{0.1f}, 0}, {plain, 0}}},
      {"negative zeros", {{plain, 0}, {{-0.0f, -0.0f, 0.3f}, 0}, {{-0.0f}, 0}, {{-0.0f}, 0}, {{-0.0f, 0.0f}, 0},
                          {plain, 0}, {{-0.0f, -0.0f, -0.0f, -0.0f}, 0}, {plain, 0}}},
      {"zeros only", {{{-0.0f, 0.0f, -0.0f}, 0}, {{0.0f, 0.0f}, 0}, {{-0.0f}, 0}, {plain, 0}}},
      {"tiny and huge", {{{tiny, -tiny, -0.0f, huge, -huge, 0.25f, -0.0f, -tiny}, 0}, {plain, 0}}},
      {"infinity", {{plain, 0}, {{0.1f, inf, 0.2f}, 0}, {plain, 0}, {{}, 3}, {plain, 0}}},
      {"NaN", {{{0.3f, nan, 0.4f}, 0}, {plain, 0}, {plain, 0}, {{}, 3}, {plain, 0}, {plain, 0}}},
      {"long blocks", {{longWith(3, 0.1f), 0}, {longWith(37, -0.0f), 0}, {longWith(5, 0.3f), 0},
                       {longWith(20, inf), 0}, {{}, 3}, {longWith(50, nan), 0}, {{}, 3}, {longWith(9, 0.3f), 0}}},
      {"taps changed", {{plain, 0}, {{}, 2}, {plain, 0}, {{}, 1}, {{0.4f}, 0}, {{0.2f, -0.1f}, 0}, {plain, 0},
                        {plain, 0}, {{}, 2}, {{}, 1}, {plain, 0}, {{}, 4}, {plain, 0}, {{}, 1}, {plain, 0}}},
      {"taps changed, ends on zeros", {{{}, 2}, {plain, 0}, {{}, 1}, {{0.5f, 0.2f, 0.0f}, 0}, {plain, 0},
                                       {{0.3f, -0.0f, 0.5f, 0.6f}, 0}, {plain, 0}}},
  };
  for (const Case& c : cases)
    for (unsigned repeat : {1u, 3u}) {
      IIRFilter reference(2, unit, 1, 1, 1), section(2, unit, 1, 1, 1);
      UnitSectionSkip skip;
      unsigned at = 0, skipped = 0;
      for (unsigned r = 0; r < repeat; ++r)
        for (const Step& step : c.steps) {
          if (step.event == 1 || step.event == 2 || step.event == 4) {
            const double* taps = step.event == 1 ? unit : step.event == 2 ? shelf : gain;
            for (IIRFilter* f : {&reference, &section}) f->SetCoefficients(taps, true);
            skip.TapsSet(section);
            continue;
          }
          if (step.event == 3) {
            reference.Reset();
            section.Reset();
            skip.Cleared();
            continue;
          }
          const unsigned n = unsigned(step.x.size());
          std::vector<float> expected(n), got(n);
          reference.Process(n, step.x.data(), expected.data());
          if (skip.Skips(step.x.data(), n)) {
            got = step.x;
            ++skipped;
          } else {
            section.Process(n, step.x.data(), got.data());
            skip.Ran(got.data(), n);
          }
          for (unsigned i = 0; i < n; ++i, ++at) {
            uint32_t a, b;
            std::memcpy(&a, &expected[i], 4);
            std::memcpy(&b, &got[i], 4);
            ASSERT_EQ(a, b) << c.name << ", sample " << at;
          }
        }
      // Plain blocks on clear states are left out.
      if (c.name == std::string("plain")) {
        EXPECT_EQ(skipped, 4 * repeat);
      }
    }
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

namespace {

// A stereo exciter's output on a fixed signal, with the amount switched off
// and on again mid-run (the DC blocker's wet and dry gains and the tube
// gains glide), every 384th sample of each channel and the energy of all
// of them.
struct PinnedRun {
  std::vector<float> picks;
  double energy = 0;
};

PinnedRun RunPinned(unsigned mode, bool over, float fs, float mix) {
  ModulesTest::TestHost host{1024};
  Exciter e(&host, fs, kChannelConfigStereo, std::make_shared<ExciterMemoryCache>(), PlainOptions());
  if (mode >= kModeTriode) e.SetCalculationPayload(e.MakeCalculationPayload(SmallModels(), 2), fs);
  e.SetEnumParam(kUIThread, Exciter::kMode, mode);
  e.SetBoolParam(kUIThread, Exciter::kOversample, over);
  e.SetFloatParam(kUIThread, e.GetBandParamIndex(0, Exciter::kAmount), 12.0f);
  e.SetFloatParam(kUIThread, e.GetBandParamIndex(0, Exciter::kMix), mix);
  const unsigned n = 6144;
  std::vector<std::vector<float>> x(2, std::vector<float>(n));
  uint32_t seed = 7;
  for (unsigned i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const float noise = float(int32_t(seed) >> 8) / float(1 << 23);
    x[0][i] = 0.4f * float(std::sin(0.031 * i)) + 0.1f * noise;
    x[1][i] = 0.3f * float(std::sin(0.0057 * i + 1.0)) - 0.05f * noise + 0.02f;
  }
  unsigned at = 0;
  for (unsigned block : {512u, 300u, 1u, 512u, 77u, 1024u, 512u, 1000u, 512u, 1024u, 670u}) {
    if (at == 2325) e.SetFloatParam(kUIThread, e.GetBandParamIndex(0, Exciter::kAmount), 0.0f);
    if (at == 3861) e.SetFloatParam(kUIThread, e.GetBandParamIndex(0, Exciter::kAmount), 6.0f);
    float* p[2] = {x[0].data() + at, x[1].data() + at};
    host.ProcessBlock(e, block, p);
    at += block;
  }
  PinnedRun r;
  for (unsigned c = 0; c < 2; ++c)
    for (unsigned i = 0; i < n; ++i) {
      r.energy += double(x[c][i]) * x[c][i];
      if (i % 384 == 0) r.picks.push_back(x[c][i]);
    }
  return r;
}

}  // namespace

// The output of every kind of shaping stays what it was when it was pinned
// (to 1e-6 of full scale: vector variants of the shapers may round apart).
TEST(ExciterElement, OutputPinnedOnAFixedSignal) {
  struct Case {
    unsigned mode;
    bool over;
    float fs, mix;
    double energy;
    std::vector<float> picks;
  } cases[] = {
      {kModeAnalog, false, 44100.0f, 100.0f, 758.30232342773775,
       {0.0508641265f, -0.272236615f, -0.276088357f, -0.363420039f, -0.190758228f, 0.0527966022f, 0.164728343f,
        0.45857203f, 0.405742675f, 0.0179698318f, -0.10813193f, -0.273753673f, -0.37962392f, -0.283114702f,
        -0.123543859f, 0.211435616f, 0.287357152f, -0.0928185284f, -0.17891258f, 0.344841629f, -0.228189424f,
        -0.108404413f, 0.344872773f, -0.260575265f, -0.0375711881f, 0.300699711f, -0.281021923f, 0.0381597243f,
        0.238921911f, -0.276205063f, 0.137224019f, 0.0706927106f}},
      {kModeRetro, true, 48000.0f, 100.0f, 412.29573421972447,
       {0.0f, -0.22935541f, -0.215320766f, -0.203930929f, 0.160490334f, 0.21875219f, 0.21715872f, 0.219579041f,
        -0.0556907877f, -0.17657055f, -0.220926717f, -0.234001398f, -0.181299359f, 0.106296785f, 0.188781455f,
        0.226466238f, 0.0f, -0.0116889412f, -0.165592164f, 0.21294114f, -0.117881581f, -0.138340756f, 0.195765525f,
        -0.231506869f, -0.0813698992f, 0.169736966f, -0.231998622f, 0.0314201564f, 0.150604561f, -0.227069944f,
        0.197924972f, 0.126361683f}},
      {kModeMixed, false, 44100.0f, 70.0f, 465.63806770170078,
       {0.0670616552f, -0.222589552f, -0.215975821f, -0.28301394f, -0.153982013f, 0.0913580209f, 0.149343446f,
        0.319933414f, 0.287897855f, 0.0597028211f, -0.101893902f, -0.21568644f, -0.304722846f, -0.217940122f,
        -0.106404811f, 0.178319186f, 0.221238375f, 0.00896039978f, -0.171120793f, 0.253073007f, -0.185053065f,
        -0.122643575f, 0.255799383f, -0.204516172f, -0.0744307116f, 0.233435825f, -0.217815116f, 0.00209125411f,
        0.203655407f, -0.217654616f, 0.141880363f, 0.110574104f}},
      {kModeTube, false, 44100.0f, 100.0f, 190.45775975824174,
       {0.1283153f, -0.128525048f, -0.131927326f, -0.135509536f, -0.14224419f, 0.11608915f, 0.120811827f,
        0.129422694f, 0.135977238f, 0.138438672f, -0.120847762f, -0.124250218f, -0.130620062f, -0.135266587f,
        -0.143546f, 0.119560614f, 0.130066082f, 0.0591102801f, -0.0903945416f, 0.119802199f, -0.185394123f,
        -0.081405513f, 0.107041344f, -0.166619092f, -0.0742663369f, 0.0951221213f, -0.150134861f, -0.0124568995f,
        0.0857136846f, -0.135183126f, 0.172257915f, 0.0762299821f}},
      {kModeWarm, true, 44100.0f, 60.0f, 859.85972349807685,
       {0.0f, -0.331536829f, -0.253419578f, -0.196065694f, 0.124884501f, 0.461977422f, 0.348215818f,
        0.304773271f, -0.0837085694f, -0.216770172f, -0.378686607f, -0.408088893f, -0.190714583f, 0.00648064353f,
        0.205791205f, 0.555591702f, 0.0f, -0.0608587787f, -0.233895972f, 0.377771199f, -0.11297898f,
        -0.178152934f, 0.381330967f, -0.19850257f, -0.0769866407f, 0.279459327f, -0.227242529f, 0.0123269632f,
        0.240002364f, -0.259607404f, 0.0997120887f, 0.156240433f}},
      {kModeTape, false, 48000.0f, 100.0f, 174.34739229296858,
       {0.00391431153f, -0.116798244f, -0.0956901833f, -0.166692674f, -0.0977659449f, 0.052523341f, 0.0609260127f,
        0.149076447f, 0.148284763f, 0.0587475039f, -0.0316507295f, -0.0940040275f, -0.162209302f, -0.139628291f,
        -0.0718704686f, 0.0921900272f, 0.00472603505f, 0.0494195633f, -0.110212073f, 0.143807009f, -0.208752617f,
        -0.0856020525f, 0.132211626f, -0.191260442f, -0.0595527478f, 0.115731604f, -0.167268157f, 0.000973886927f,
        0.10834226f, -0.146074265f, 0.157424092f, 0.0557831638f}},
      {kModeTriode, false, 2000.0f, 80.0f, 31.251810549922364,
       {0.0184718184f, -0.0633009225f, -0.0316319391f, -0.0959463641f, -0.0207854509f, 0.0168403871f, 0.00881350413f,
        0.0898218006f, 0.0757321119f, -0.00287921587f, 0.00435045548f, -0.0394788273f, -0.109627999f, -0.0529379174f,
        -0.0194574464f, 0.0501724444f, 0.0961433053f, 0.0143660717f, -0.0606450923f, 0.0736973584f, -0.0281596407f,
        -0.0379161723f, 0.0842707902f, -0.0398787968f, -0.021288434f, 0.0784051865f, -0.0523343757f, -0.00715815462f,
        0.0732570365f, -0.0550468713f, 0.0158743989f, 0.0320038274f}},
      {kModeDualTriode, false, 2000.0f, 100.0f, 2.1779334612503529,
       {0.00604865793f, 0.0118091945f, 0.0211225078f, -0.0115786893f, -0.00862195808f, -0.0184364747f, -0.0344695002f,
        -1.84963374e-05f, 0.0106036346f, 0.00865040347f, 0.0300865714f, 0.0230355654f, -0.00859565753f,
        -0.00901005976f, -0.0209048819f, -0.0148765258f, 0.0314826146f, 0.00553166727f, -0.00482778531f,
        0.00302805216f, -0.003824919f, -0.0027516305f, 0.00669992296f, -0.00287892856f, -0.00153480005f,
        0.0053025838f, -0.00243371585f, -0.00340325944f, 0.00588319311f, -0.000575474056f, -0.00121544453f,
        -0.00406360906f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << (c.over ? " oversampled" : ""));
    const PinnedRun r = RunPinned(c.mode, c.over, c.fs, c.mix);
    EXPECT_NEAR(r.energy, c.energy, 1e-6 * c.energy);
    ASSERT_EQ(r.picks.size(), c.picks.size());
    for (size_t i = 0; i < r.picks.size(); ++i) EXPECT_NEAR(r.picks[i], c.picks[i], 1e-6f) << i;
  }
}
