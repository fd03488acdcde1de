/*
 * Drives the FIR equalizer through its parameter calls and checks what comes out in three places:
 * the designed taps, the display taps that leave out the module amount, and the audio leaving a
 * test host. Parameter writes on the UI thread lead to designs there and also travel to the
 * processing side, so tests read both sides. Several tests bring two engines to the same final
 * settings by different routes and demand exactly equal results, while checks against decibel
 * targets use tolerances. Holds and change brackets delay designs, which appear only after the
 * matching release or end call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <memory>
#include <vector>

#include "EqualizerTestSupport.h"
#include "dsp/modules/FIREqualizer.h"

using namespace DSP;
namespace EqualizerIIR = DSP::Shared::EqualizerIIR;
namespace FirEq = DSP::Shared::EqualizerFIR;
using DSP::Shared::EqualizerFIR::EqualizerFIR;
using EqualizerTest::ToDb;

namespace {

// Pairs a test host with one equalizer and shortens the calls the tests repeat. The bypass is
// cleared on construction unless active is false, since a new equalizer starts bypassed and would
// pass audio unchanged.
struct FirEngine {
  explicit FirEngine(float fs = 48000.0f, unsigned bands = 8, unsigned channels = 2, bool active = true)
      : host(8192), eq(&host, fs, ChannelConfigForChannelCount(channels), bands, nullptr) {
    if (active) eq.SetBoolParam(kUIThread, EqualizerFIR::kBypass, false);
  }
  // Writes the enable flag last, so a band that was off starts to act only when its shape,
  // frequency, gain and Q are in place. These are five separate writes; outside a bracket or hold
  // each may ask for its own design.
  void band(unsigned b, unsigned shape, float f, float g, float q = 0.707f) {
    eq.SetEnumParam(kUIThread, eq.paramIndex(b, EqualizerFIR::kShape), shape);
    eq.SetFloatParam(kUIThread, eq.paramIndex(b, EqualizerFIR::kFrequency), f);
    eq.SetFloatParam(kUIThread, eq.paramIndex(b, EqualizerFIR::kGain), g);
    eq.SetFloatParam(kUIThread, eq.paramIndex(b, EqualizerFIR::kQ), q);
    eq.SetBoolParam(kUIThread, eq.paramIndex(b, EqualizerFIR::kEnable), true);
  }
  // Takes the signal by value and filters that copy in place, in blocks of at most 512 samples:
  // 700 samples go as 512 and 188. One channel pointer is passed, so the engine must be built for
  // one channel. Nothing resets the engine between calls, so earlier audio can still ring into the
  // next run.
  std::vector<float> run(std::vector<float> in) {
    float* p = in.data();
    for (size_t start = 0; start < in.size(); start += 512) {
      float* c[1] = {p + start};
      host.ProcessBlock(eq, unsigned(std::min<size_t>(512, in.size() - start)), c);
    }
    return in;
  }
  // Declared before eq because eq is built with a pointer to it; members are destroyed in reverse
  // order, so the host also outlives the equalizer.
  ModulesTest::TestHost host;
  EqualizerFIR eq;
};

size_t PeakIndex(const std::vector<float>& v) {
  size_t p = 0;
  for (size_t i = 1; i < v.size(); ++i)
    if (std::fabs(v[i]) > std::fabs(v[p])) p = i;
  return p;
}

// |DFT| of taps at f.
double TapsMagnitude(const std::vector<float>& taps, double f, double fs) {
  // Sums the taps directly rather than through an FFT, so f need not fall on a bin. The result is
  // a linear gain, which callers pass to ToDb.
  std::complex<double> h;
  for (size_t n = 0; n < taps.size(); ++n) h += double(taps[n]) * std::polar(1.0, -2 * EqualizerTest::kPi * f * n / fs);
  return std::abs(h);
}

}  // namespace

// Bypassed, the engine must return its input bit for bit with no delay, although its FFT sizes are
// already set. The sizes depend on the sample rate: index 4 gives 16384 at 44.1 kHz and 32768 at
// 96 kHz.
TEST(FIREqualizerEngine, NewEngineIsBypassedAndSized) {
  FirEngine e(44100.0f, 8, 1, false);
  EXPECT_FALSE(e.eq.IsActive(kDSPThread));
  EXPECT_EQ(e.eq.GetLatency(kDSPThread), 0u);
  EXPECT_TRUE(e.eq.getDisplayFilter().empty());
  std::vector<float> in(700);
  for (size_t i = 0; i < in.size(); ++i) in[i] = float(std::sin(0.01 * double(i)));
  EXPECT_EQ(e.run(in), in);
  EXPECT_EQ(e.eq.fftSize(0), 1024u);
  EXPECT_EQ(e.eq.fftSize(4), 16384u);
  EXPECT_EQ(e.eq.GetMaxLatency(), 16383u);
  FirEngine hi(96000.0f, 1, 1, false);
  EXPECT_EQ(hi.eq.fftSize(4), 32768u);
  FirEngine mid(48000.0f, 1, 1, false);
  EXPECT_EQ(mid.eq.GetMaxLatency(), 16383u);
}

// Reported latency equals where an impulse comes out, for every phase mode
// and a few sub-block sizes.
TEST(FIREqualizerEngine, LatencyIsTheDelayAnImpulseSees) {
  struct Case {
    unsigned phase, buffer, resolution;
  };
  const Case cases[] = {{EqualizerFIR::kPhaseMinimum, 3, 2}, {EqualizerFIR::kPhaseLinear, 3, 2},
                        {EqualizerFIR::kPhaseMixed, 3, 2},   {EqualizerFIR::kPhaseLinear, 0, 0},
                        {EqualizerFIR::kPhaseMixed, 1, 0},   {EqualizerFIR::kPhaseMinimum, 6, 0}};
  for (const Case& k : cases) {
    FirEngine e(44100.0f, 8, 1);
    e.eq.SetEnumParam(kUIThread, EqualizerFIR::kPhaseMode, k.phase);
    e.eq.SetEnumParam(kUIThread, EqualizerFIR::kBufferSize, k.buffer);
    e.eq.SetEnumParam(kUIThread, EqualizerFIR::kResolution, k.resolution);
    e.band(0, EqualizerIIR::kBell, 3000.0f, 3.0f, 2.0f);
    const unsigned latency = e.eq.GetLatency(kDSPThread);
    EXPECT_EQ(latency, e.eq.GetLatency(kUIThread));
    const unsigned S = 128u << k.buffer, N = e.eq.fftSize(k.resolution);
    // Collecting a sub-block costs S - 1 samples, and the linear and mixed designs add the
    // position of their centre tap, N / 2 - 1. With buffer 0 and resolution 0, S is 128 and N is
    // 1024: 127 + 511 = 638 samples. Minimum phase adds nothing.
    EXPECT_EQ(latency, S - 1 + (k.phase == EqualizerFIR::kPhaseMinimum ? 0 : N / 2 - 1));
    std::vector<float> impulse(latency + N + 2 * S, 0.0f);
    impulse[0] = 1.0f;
    EXPECT_EQ(PeakIndex(e.run(impulse)), size_t(latency)) << "phase " << k.phase << " buffer " << S;
  }
}

TEST(FIREqualizerDesign, FlatLinearDesignIsAPureDelay) {
  FirEngine e(48000.0f, 8, 1);
  std::vector<float> taps;
  e.eq.designFilter(kUIThread, taps, false);
  const unsigned N = e.eq.fftSize(2);
  ASSERT_EQ(taps.size(), N);
  // An even number of taps has no exact middle, so the single unit tap sits at N / 2 - 1, the same
  // offset that linear phase adds to the latency.
  for (unsigned i = 0; i < N; ++i) EXPECT_NEAR(taps[i], i == N / 2 - 1 ? 1.0f : 0.0f, 1e-5) << i;
}

TEST(FIREqualizerDesign, BandsReachTheirGains) {
  struct Case {
    unsigned mode, shape;
    double at, dB;
  };
  // Each row gives the frequency to probe and the gain expected there, for a band at 1000 Hz with
  // a gain setting of 6. A bell reaches 6 dB, but a shelf reaches twice its setting, 12 dB. The
  // last row is an upper limit, so more than 60 dB of attenuation also passes.
  const Case cases[] = {{EqualizerFIR::kModeAnalog, EqualizerIIR::kBell, 1000, 6},
                        {EqualizerFIR::kModeSurgical, EqualizerIIR::kBell, 1000, 6},
                        {EqualizerFIR::kModeSurgical, EqualizerIIR::kLowShelf, 100, 12},
                        {EqualizerFIR::kModeAnalog, EqualizerIIR::kLowShelf, 30, 12},
                        {EqualizerFIR::kModeAnalog, EqualizerIIR::kBrickwallLowPass, 500, 0},
                        {EqualizerFIR::kModeAnalog, EqualizerIIR::kBrickwallLowPass, 3000, -60}};
  for (const Case& k : cases) {
    FirEngine e(48000.0f, 9, 1);
    e.eq.SetEnumParam(kUIThread, EqualizerFIR::kEQMode, k.mode);
    e.band(0, k.shape, 1000.0f, 6.0f, 2.0f);
    const double got = ToDb(TapsMagnitude(e.eq.getDesignUI(), k.at, 48000.0));
    if (k.dB < -50)
      EXPECT_LT(got, k.dB) << k.shape;
    else
      EXPECT_NEAR(got, k.dB, 0.3) << "mode " << k.mode << " shape " << k.shape << " at " << k.at;
    // A ninth band never reaches the filter.
    const std::vector<float> before = e.eq.getDesignUI();
    // Nine bands were built, so index 8 can be written to; the design must still come out
    // identical because only the first eight are used.
    e.band(8, EqualizerIIR::kBell, 2000.0f, 12.0f);
    EXPECT_EQ(e.eq.getDesignUI(), before);
  }
}

TEST(FIREqualizerDesign, MixedWithZeroPhaseKeepsTheLinearMagnitude) {
  FirEngine lin(48000.0f, 8, 1), mix(48000.0f, 8, 1);
  mix.eq.SetEnumParam(kUIThread, EqualizerFIR::kPhaseMode, EqualizerFIR::kPhaseMixed);
  for (FirEngine* e : {&lin, &mix}) {
    e->band(0, EqualizerIIR::kBell, 500.0f, -6.0f, 1.0f);
    e->band(1, EqualizerIIR::kHighShelf, 6000.0f, 3.0f, 1.0f);
  }
  for (double f : {100.0, 500.0, 2000.0, 12000.0})
    EXPECT_NEAR(ToDb(TapsMagnitude(mix.eq.getDesignUI(), f, 48000.0)),
                ToDb(TapsMagnitude(lin.eq.getDesignUI(), f, 48000.0)), 0.2)
        << f;
}

// The module amount is part of what is heard whichever command carries the
// design, and the display shows the design without it.
TEST(FIREqualizerDesign, ModuleAmountIsHeardAfterEveryKindOfChange) {
  FirEngine e(48000.0f, 8, 1);
  e.eq.SetFloatParam(kUIThread, EqualizerFIR::kAmountPercent, 50.0f);
  e.band(0, EqualizerIIR::kBell, 1000.0f, 12.0f, 1.0f);
  // Measures a played sine, not the taps, so the design must have reached the processing side. At
  // 50 % the 12 dB bell is heard as 6 dB.
  auto heard = [&] {
    return ToDb(EqualizerTest::MeasureSines(e.host, e.eq, {1000.0}, 48000.0, 0.2, 0.1)[0]);
  };
  EXPECT_NEAR(heard(), 6.0, 0.2);
  // This write leads to a new design by another route; the amount must be neither lost nor applied
  // twice, which would give 12 or 3 dB.
  e.eq.SetFloatParam(kUIThread, EqualizerFIR::kNarrowWiden, 80.0f);
  EXPECT_NEAR(heard(), 6.0, 0.2);
  EXPECT_NEAR(ToDb(TapsMagnitude(e.eq.getDisplayFilter(), 1000.0, 48000.0)), 12.0, 0.2);
  // A processing-side redesign agrees.
  e.eq.SetFloatParam(kDSPThread, e.eq.paramIndex(0, EqualizerFIR::kQ), 1.01f);
  EXPECT_NEAR(heard(), 6.0, 0.2);
}

// The display and the bands' display taps are the design without the module
// amount, whether designed apart or copied where the amount changes nothing:
// after a series of writes they equal a design from scratch.
TEST(FIREqualizerDesign, DisplayEqualsTheDesignWithoutTheAmount) {
  struct Case {
    const char* what;
    unsigned mode, phase, config;
    float percent;
  };
  const Case cases[] = {{"analog, full amount", EqualizerFIR::kModeAnalog, EqualizerFIR::kPhaseMixed, 0, 100},
                        {"analog, half amount", EqualizerFIR::kModeAnalog, EqualizerFIR::kPhaseMixed, 0, 50},
                        {"surgical, full amount", EqualizerFIR::kModeSurgical, EqualizerFIR::kPhaseLinear, 0, 100},
                        {"surgical, double amount", EqualizerFIR::kModeSurgical, EqualizerFIR::kPhaseLinear, 0, 200},
                        {"smoothing amount", EqualizerFIR::kModeAnalog, EqualizerFIR::kPhaseMinimum, 1, 100}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    FirEngine e(48000.0f, 8, 1);
    e.eq.SetEnumParam(kUIThread, EqualizerFIR::kEQMode, k.mode);
    e.eq.SetEnumParam(kUIThread, EqualizerFIR::kPhaseMode, k.phase);
    e.eq.SetEnumParam(kUIThread, EqualizerFIR::kAmountConfig, k.config);
    e.eq.SetFloatParam(kUIThread, EqualizerFIR::kAmountPercent, k.percent);
    e.band(0, EqualizerIIR::kBell, 1000.0f, 6.0f, 2.0f);
    e.band(1, EqualizerIIR::kBrickwallLowPass, 9000.0f, 0.0f);
    e.band(2, EqualizerIIR::kLowShelf, 120.0f, -4.0f, 1.0f);
    e.band(3, EqualizerIIR::kHighPass, 40.0f, 0.0f, 0.9f);
    e.eq.SetFloatParam(kUIThread, e.eq.paramIndex(0, EqualizerFIR::kFrequency), 1500.0f);
    e.eq.SetFloatParam(kUIThread, e.eq.paramIndex(2, EqualizerFIR::kGain), 3.0f);
    e.eq.SetBoolParam(kUIThread, e.eq.paramIndex(3, EqualizerFIR::kEnable), false);
    // Copies are taken before designFilter runs, because that design may rewrite the band taps,
    // which the loop below reads again for comparison.
    const std::vector<float> display = e.eq.getDisplayFilter(), design = e.eq.getDesignUI();
    std::vector<std::vector<float>> bands;
    for (unsigned b = 0; b < 4; ++b) bands.push_back(e.eq.getBandDisplayTaps(b));

    std::vector<float> withAmount, withoutAmount;
    e.eq.designFilter(kUIThread, withAmount, false);
    e.eq.designFilter(kUIThread, withoutAmount, true);
    EXPECT_EQ(design, withAmount);
    EXPECT_EQ(display, withoutAmount);
    for (unsigned b = 0; b < 4; ++b) EXPECT_EQ(bands[b], e.eq.getBandDisplayTaps(b)) << "band " << b;
    if (k.percent != 100) { EXPECT_NE(display, design); }
  }
}

// Writes inside a change bracket reach the processing side's values, and
// what is heard after the bracket is the design of the last values.
TEST(FIREqualizerEngine, BracketedWritesReachTheProcessingSide) {
  FirEngine bracketed(48000.0f, 8, 1), direct(48000.0f, 8, 1);
  for (FirEngine* e : {&bracketed, &direct}) e->band(0, EqualizerIIR::kBell, 1000.0f, 3.0f, 1.0f);
  const unsigned f = bracketed.eq.paramIndex(0, EqualizerFIR::kFrequency);
  const unsigned g = bracketed.eq.paramIndex(0, EqualizerFIR::kGain);
  // The third step ends at 1300 Hz and 6 dB, the values that the other engine gets in two plain
  // writes. Values from steps 1 and 2 must leave no trace in the taps or the audio.
  for (int step = 1; step <= 3; ++step) {
    bracketed.eq.BeginParamChanges();
    bracketed.eq.SetFloatParam(kUIThread, f, 1000.0f + 100.0f * float(step));
    bracketed.eq.SetFloatParam(kUIThread, g, 3.0f + float(step));
    bracketed.eq.EndParamChanges();
  }
  direct.eq.SetFloatParam(kUIThread, f, 1300.0f);
  direct.eq.SetFloatParam(kUIThread, g, 6.0f);
  EXPECT_EQ(bracketed.eq.GetFloatParam(kDSPThread, f), 1300.0f);
  EXPECT_EQ(bracketed.eq.GetFloatParam(kDSPThread, g), 6.0f);
  EXPECT_EQ(bracketed.eq.getDesignUI(), direct.eq.getDesignUI());
  std::vector<float> impulse(8192, 0.0f);
  impulse[0] = 1.0f;
  EXPECT_EQ(bracketed.run(impulse), direct.run(impulse));
  // A processing-side redesign from those values agrees.
  bracketed.eq.reloadFilterDSP();
  EXPECT_EQ(bracketed.eq.getDesignDSP(), direct.eq.getDesignUI());
}

TEST(FIREqualizerDesign, ModuleAmountEffectiveValues) {
  struct Case {
    unsigned config, shape;
    float percent, f, g, q;
    float ef, eg, eq;
  };
  // Config 0 scales what a band does. At 0 % a bell's gain falls to 0 dB, while a high pass moves
  // down to 20 Hz instead; at 200 % a shelf gain of 10 would become 20 but stops at 15. Config 1
  // leaves frequency and gain alone and raises the Q to 12 at 0 %. In the 100 % rows neither
  // changes a value.
  const Case cases[] = {{0, EqualizerIIR::kBell, 100, 1000, 6, 2, 1000, 6, 2},
                        {1, EqualizerIIR::kBell, 100, 1000, 6, 2, 1000, 6, 2},
                        {0, EqualizerIIR::kHighPass, 0, 1000, 6, 2, 20, 6, 2},
                        {0, EqualizerIIR::kBell, 0, 1000, 6, 2, 1000, 0, 2},
                        {0, EqualizerIIR::kLowShelf, 200, 1000, 10, 2, 1000, 15, 2},
                        {1, EqualizerIIR::kBell, 0, 1000, 6, 2, 1000, 6, 12}};
  for (const Case& k : cases) {
    FirEngine e(44100.0f, 1, 1);
    e.eq.SetEnumParam(kUIThread, EqualizerFIR::kAmountConfig, k.config);
    e.eq.SetFloatParam(kUIThread, EqualizerFIR::kAmountPercent, k.percent);
    e.band(0, k.shape, k.f, k.g, k.q);
    EXPECT_NEAR(e.eq.effectiveFrequency(kUIThread, 0), k.ef, k.ef * 1e-4);
    EXPECT_NEAR(e.eq.effectiveGain(kUIThread, 0), k.eg, 1e-4);
    EXPECT_NEAR(e.eq.effectiveQ(kUIThread, 0), k.eq, 1e-4);
  }
}

TEST(FIRBandShape, ConversionsAndClassification) {
  // Q from 0.2 to 12 maps linearly to slopes from 12 to 48. For slope 24 that gives 0.2 + 11.8 *
  // (24 - 12) / 36 = 4.1333, as the third check expects.
  EXPECT_FLOAT_EQ(EqualizerFIR::qToSlope(0.2f), 12.0f);
  EXPECT_FLOAT_EQ(EqualizerFIR::qToSlope(12.0f), 48.0f);
  EXPECT_NEAR(EqualizerFIR::slopeToQ(24.0f), 4.1333333f, 1e-5);
  EXPECT_FLOAT_EQ(EqualizerFIR::qToShelfControl(0.2f), 1.0f);
  EXPECT_FLOAT_EQ(EqualizerFIR::qToShelfControl(12.0f), 24.0f);
  EXPECT_FLOAT_EQ(EqualizerFIR::shelfControlToQ(24.0f), 12.0f);
  EXPECT_NEAR(EqualizerFIR::shelfControlToQ(EqualizerFIR::qToShelfControl(3.0f)), 3.0f, 1e-4);
  EXPECT_FLOAT_EQ(EqualizerFIR::convertFrequencyForShape(EqualizerIIR::kVintageLowShelf, 5000.0f), 20000.0f);
  EXPECT_NEAR(EqualizerFIR::convertFrequencyForShape(EqualizerIIR::kVintageHighShelf, 5700.0f), 1000.0f, 0.01f);
  EXPECT_FLOAT_EQ(EqualizerFIR::convertGainForShape(EqualizerIIR::kVintageLowShelf, 12.0f), 6.0f);
  EXPECT_FLOAT_EQ(EqualizerFIR::convertGainForShape(EqualizerIIR::kBell, -40.0f), -30.0f);
  const struct {
    unsigned shape;
    float q, expected;
  } defaults[] = {{EqualizerIIR::kBrickwallLowPass, 1, 12}, {EqualizerIIR::kVintageLowShelf, 5, 0.75f},
                  {EqualizerIIR::kFlatHighPass, 0.2f, 2},   {EqualizerIIR::kFlatHighPass, 12, 4},
                  {EqualizerIIR::kFlatLowPass, 4.2f, 3},    {EqualizerIIR::kBell, 30, 12}};
  for (const auto& d : defaults) EXPECT_FLOAT_EQ(EqualizerFIR::defaultQForShape(d.shape, d.q), d.expected) << d.shape;
  const unsigned bases[][2] = {{5, 3}, {10, 4}, {14, 1}, {17, 2}, {19, 0}, {13, 0}, {2, 2}, {25, 25}};
  for (const auto& b : bases) EXPECT_EQ(EqualizerFIR::baseShape(b[0]), b[1]);
  // The control is a slope for a flat low pass, where 48 means Q 12, but is the Q itself for a
  // bell.
  EXPECT_FLOAT_EQ(EqualizerFIR::controlToQ(EqualizerIIR::kFlatLowPass, 48.0f), 12.0f);
  EXPECT_FLOAT_EQ(EqualizerFIR::controlToQ(EqualizerIIR::kBell, 3.0f), 3.0f);
  FirEngine e(48000.0f, 2, 1);
  // A vintage bell at 0 dB still counts as shaping the sound and a plain bell does not, so
  // neutrality depends on the shape as well as the gain.
  e.band(0, EqualizerIIR::kVintageBell, 1000.0f, 0.0f);
  e.band(1, EqualizerIIR::kBell, 1000.0f, 0.0f);
  EXPECT_FALSE(e.eq.isBandNeutral(kUIThread, 0));
  EXPECT_TRUE(e.eq.isBandNeutral(kUIThread, 1));
  // Index 2 lies past the two bands that were built and must read as neutral.
  EXPECT_TRUE(e.eq.isBandNeutral(kDSPThread, 2));
}

TEST(SpectrumMatching, CurveCases) {
  using FirEq::MatchingInput;
  using FirEq::MatchingState;
  const float fs = 48000.0f;
  const unsigned N = 1024;
  std::vector<float> freqs;
  for (int i = 0; i <= 200; ++i) freqs.push_back(10.0f * std::pow(2400.0f, float(i) / 200.0f));
  std::vector<float> flat(freqs.size(), 0.0f), bump(flat);
  for (size_t i = 0; i < freqs.size(); ++i)
    if (freqs[i] > 2000 && freqs[i] < 4000) bump[i] = 12.0f;
  // One state serves the calls below in turn, so each must overwrite the curve left by the one
  // before. v[0] holds the curve in dB, one value per bin from 0 to N / 2, and v[3] the smoothing
  // coefficients.
  MatchingState st;
  // Equal spectra: 0 dB everywhere.
  EqualizerFIR::computeMatchingCurve(EqualizerFIR::makeMatchingInput(freqs, flat, freqs, flat), st, N, fs, 0.5f);
  ASSERT_EQ(st.v[0].size(), N / 2 + 1);
  for (float c : st.v[0]) EXPECT_NEAR(c, 0.0f, 1e-3);
  // No input: a zero curve.
  EqualizerFIR::computeMatchingCurve(MatchingInput(), st, N, fs, 0.5f);
  for (float c : st.v[0]) EXPECT_EQ(c, 0.0f);
  // A reference 12 dB up in one region: positive there, slightly negative
  // elsewhere, within +-30 dB.
  EqualizerFIR::computeMatchingCurve(EqualizerFIR::makeMatchingInput(freqs, flat, freqs, bump), st, N, fs, 0.0f);
  // Rounds down to bins: 3000 Hz gives 64 and 500 Hz gives 10, so one lies inside the raised
  // region and the other well below it. makeMatchingInput takes the source first and the reference
  // second.
  const unsigned in = unsigned(3000.0f * N / fs), out = unsigned(500.0f * N / fs);
  EXPECT_GT(st.v[0][in], 8.0f);
  EXPECT_LT(st.v[0][out], 0.0f);
  EXPECT_GT(st.v[0][out], -6.0f);
  for (float c : st.v[0]) EXPECT_LE(std::fabs(c), 30.0f);
  // Energy where the source has none: the +30 dB ceiling.
  std::vector<float> silent(flat);
  for (size_t i = 0; i < freqs.size(); ++i)
    if (freqs[i] > 2000 && freqs[i] < 4000) silent[i] = -500.0f;
  EqualizerFIR::computeMatchingCurve(EqualizerFIR::makeMatchingInput(freqs, silent, freqs, flat), st, N, fs, 0.0f);
  EXPECT_FLOAT_EQ(st.v[0][in], 30.0f);
  // Smoothing coefficients: none at 0, capped at 0.99 at 1.
  EqualizerFIR::computeMatchingCurve(EqualizerFIR::makeMatchingInput(freqs, flat, freqs, bump), st, N, fs, 1.0f);
  for (unsigned l = 0; l <= N / 2; ++l) EXPECT_LE(st.v[3][l], 0.99f);
  EXPECT_GT(st.v[3][N / 2], st.v[3][2]);
  // Band averages: RMS of covered points, interpolation between two.
  EXPECT_FLOAT_EQ(EqualizerFIR::bandAverage({}, {}, 0, 1), 1.0f);
  // The expected value is the RMS of 1, 1 and 3, the points at 100, 200 and 300: sqrt((1 + 1 + 9)
  // / 3). In the next check no point lies between 140 and 160, so the value is interpolated at 150
  // and gives 2.
  EXPECT_NEAR(EqualizerFIR::bandAverage({100, 200, 300, 400}, {1, 1, 3, 3}, 150, 350), std::sqrt(11.0f / 3.0f), 1e-5);
  EXPECT_NEAR(EqualizerFIR::bandAverage({100, 200}, {1, 3}, 140, 160), 2.0f, 1e-5);
}

// The matching curve moves the source's long-term spectrum towards the
// reference: with an amount of 50 % half of the difference remains.
TEST(SpectrumMatching, OutputMovesTowardsTheReferenceByTheAmount) {
  std::vector<float> freqs, source, reference;
  for (int i = 0; i <= 300; ++i) {
    const float f = 10.0f * std::pow(2400.0f, float(i) / 300.0f);
    freqs.push_back(f);
    source.push_back(-20.0f);
    // The ramp of 6 dB per octave joins -20 to -14 without a jump, as log2(3000 / 1500) is 1.
    reference.push_back(f > 3000.0f ? -14.0f : (f < 1500.0f ? -20.0f : -20.0f + 6.0f * std::log2(f / 1500.0f)));
  }
  for (float amount : {50.0f, 100.0f}) {
    FirEngine e(48000.0f, 8, 2);
    e.eq.SetFloatParam(kUIThread, EqualizerFIR::kSmoothing, 0.0f);
    e.eq.SetFloatParam(kUIThread, EqualizerFIR::kMatchingAmount, amount);
    // The reference comes first here, the opposite of makeMatchingInput; swapping the pairs would
    // turn the correction upside down. Smoothing was set to 0 above, so the step between the two
    // regions is not flattened.
    e.eq.setMatching(freqs, reference, freqs, source);
    e.eq.SetBoolParam(kUIThread, EqualizerFIR::kMatching, true);
    const std::vector<double> probe = {200.0, 10000.0};
    const std::vector<double> g = EqualizerTest::MeasureSines(e.host, e.eq, probe, 48000.0, 0.2, 0.1);
    // Tilt between the two regions, before and after.
    const double before = 6.0;
    // Only the difference between the two gains counts, so an overall level shift in the curve
    // cancels. An amount of 50 should leave 6 * (1 - 0.5) = 3 dB of tilt, and 100 should leave
    // none.
    const double after = before - (ToDb(g[1]) - ToDb(g[0]));
    EXPECT_NEAR(after, before * (1.0 - amount / 100.0), 0.5) << amount;
  }
}

// Spectra given while matching is off leave the designs alone; switching
// matching on afterwards designs what giving them with matching on does,
// on the UI side and in what is heard.
TEST(SpectrumMatching, SpectraGivenWhileOffAreMatchedOnceSwitchedOn) {
  std::vector<float> freqs, source, first, last;
  for (int i = 0; i <= 200; ++i) {
    const float f = 20.0f * std::pow(1000.0f, float(i) / 200.0f);
    freqs.push_back(f);
    source.push_back(-20.0f);
    first.push_back(f > 2000.0f ? -26.0f : -20.0f);
    last.push_back(f < 300.0f ? -12.0f : -20.0f);
  }
  auto prepare = [](FirEngine& e) {
    e.band(0, EqualizerIIR::kBell, 800.0f, 4.0f, 1.2f);
    e.band(1, EqualizerIIR::kHighShelf, 6000.0f, -3.0f);
    e.eq.SetFloatParam(kUIThread, EqualizerFIR::kMatchingAmount, 70.0f);
  };
  FirEngine eager(48000.0f, 8, 1), deferred(48000.0f, 8, 1);
  prepare(eager);
  prepare(deferred);
  // The eager engine switches matching on first and gets just the final spectra; the deferred one
  // gets both sets while off, so a trace of the first set would make the two differ.
  eager.eq.SetBoolParam(kUIThread, EqualizerFIR::kMatching, true);
  eager.eq.setMatching(freqs, last, freqs, source);

  const std::vector<float> before = deferred.eq.getDesignUI(), display = deferred.eq.getDisplayFilter();
  deferred.eq.setMatching(freqs, first, freqs, source);
  deferred.eq.setMatching(freqs, last, freqs, source);
  EXPECT_EQ(deferred.eq.getDesignUI(), before);
  EXPECT_EQ(deferred.eq.getDisplayFilter(), display);
  EXPECT_EQ(deferred.eq.getMatchingStateUI().v[0], eager.eq.getMatchingStateUI().v[0]) << "the curve is kept";
  deferred.eq.SetBoolParam(kUIThread, EqualizerFIR::kMatching, true);

  // Without this check the equalities below could pass with matching having no effect at all.
  EXPECT_NE(eager.eq.getDesignUI(), before);
  EXPECT_EQ(deferred.eq.getDesignUI(), eager.eq.getDesignUI());
  EXPECT_EQ(deferred.eq.getDisplayFilter(), eager.eq.getDisplayFilter());
  EXPECT_EQ(deferred.eq.getMatchingStateDSP().v[0], eager.eq.getMatchingStateDSP().v[0]);
  std::vector<float> impulse(8192, 0.0f);
  impulse[0] = 1.0f;
  EXPECT_EQ(deferred.run(impulse), eager.run(impulse));
}

// Inside a change bracket the UI side designs nothing; closing the bracket
// designs once and that design is what is heard.
// Held, the designs that the changes ask for are left out; the release
// designs the settled values once, so that what is designed, shown and heard
// equals an engine that designed after every change, and later changes
// design at once again.
TEST(FIREqualizerEngine, HeldDesignsEndAsTheDesignsOfEveryChange) {
  FirEngine held(48000.0f, 8, 1), direct(48000.0f, 8, 1);
  held.eq.HoldDesigns();
  for (FirEngine* e : {&held, &direct}) {
    e->eq.SetEnumParam(kUIThread, EqualizerFIR::kPhaseMode, EqualizerFIR::kPhaseMixed);
    // Changes come from both threads, so designs are held back on each side and the release must
    // bring both up to date.
    e->eq.SetEnumParam(kDSPThread, EqualizerFIR::kPhaseMode, EqualizerFIR::kPhaseMixed);
    e->band(0, EqualizerIIR::kBell, 1000.0f, 6.0f, 1.0f);
    e->band(2, EqualizerIIR::kLowShelf, 150.0f, -4.0f, 1.0f);
    e->eq.SetFloatParam(kDSPThread, e->eq.paramIndex(0, EqualizerFIR::kGain), 5.0f);
  }
  // Shows that the hold took effect; otherwise two engines that both design at once would agree
  // trivially.
  EXPECT_GT(held.eq.GetHeldDesigns(), 4u);
  held.eq.ReleaseDesigns();
  auto expectSame = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(held.eq.getDesignUI(), direct.eq.getDesignUI());
    EXPECT_EQ(held.eq.getDesignDSP(), direct.eq.getDesignDSP());
    EXPECT_EQ(held.eq.getDisplayFilter(), direct.eq.getDisplayFilter());
    for (unsigned b = 0; b < 3; ++b) EXPECT_EQ(held.eq.getBandDisplayTaps(b), direct.eq.getBandDisplayTaps(b)) << b;
    std::vector<float> impulse(8192, 0.0f);
    impulse[0] = 1.0f;
    EXPECT_EQ(held.run(impulse), direct.run(impulse));
  };
  expectSame("after the release");
  // Guards against both engines agreeing on an unchanged filter. The limit of 4.5 dB lies below
  // the two gains written for this bell, 6 and 5 dB.
  EXPECT_GT(ToDb(TapsMagnitude(held.eq.getDesignUI(), 1000.0, 48000.0)), 4.5);
  const unsigned heldBefore = held.eq.GetHeldDesigns();
  for (FirEngine* e : {&held, &direct}) e->band(1, EqualizerIIR::kBell, 4000.0f, -8.0f, 2.0f);
  EXPECT_EQ(heldBefore, held.eq.GetHeldDesigns());
  expectSame("after a later change");
  EXPECT_LT(ToDb(TapsMagnitude(held.eq.getDesignUI(), 4000.0, 48000.0)), -6.5);
}

// A change made inside a bracket is designed when the bracket closes, a
// bracket over no change designs nothing: what is shown and heard is each
// time what an engine that designed after every change shows and hears.
TEST(FIREqualizerEngine, ABracketDesignsOnlyTheChangesMadeInIt) {
  struct Case {
    const char* name;
    std::function<void(FirEngine&)> change;
  };
  const Case cases[] = {
      {"no change", [](FirEngine&) {}},
      {"a band's gain", [](FirEngine& e) { e.eq.SetFloatParam(kUIThread, e.eq.paramIndex(1, EqualizerFIR::kGain), -7.0f); }},
      {"a band's shape", [](FirEngine& e) { e.eq.SetEnumParam(kUIThread, e.eq.paramIndex(0, EqualizerFIR::kShape), EqualizerIIR::kHighShelf); }},
      {"a band switched off", [](FirEngine& e) { e.eq.SetBoolParam(kUIThread, e.eq.paramIndex(0, EqualizerFIR::kEnable), false); }},
      {"the module amount", [](FirEngine& e) { e.eq.SetFloatParam(kUIThread, EqualizerFIR::kAmountPercent, 40.0f); }},
      {"the phase mode", [](FirEngine& e) { e.eq.SetEnumParam(kUIThread, EqualizerFIR::kPhaseMode, EqualizerFIR::kPhaseLinear); }},
      {"surgical mode", [](FirEngine& e) { e.eq.SetEnumParam(kUIThread, EqualizerFIR::kEQMode, EqualizerFIR::kModeSurgical); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    FirEngine bracketed(48000.0f, 8, 1), eager(48000.0f, 8, 1);
    for (FirEngine* e : {&bracketed, &eager}) {
      e->eq.SetEnumParam(kUIThread, EqualizerFIR::kPhaseMode, EqualizerFIR::kPhaseMixed);
      e->band(0, EqualizerIIR::kBell, 1000.0f, 6.0f, 1.0f);
      e->band(1, EqualizerIIR::kLowShelf, 150.0f, 3.0f, 1.0f);
    }
    // Read after the set-up writes, whose designs would otherwise count as the bracket's.
    const unsigned designsBefore = bracketed.eq.GetDesignCount(1);
    bracketed.eq.BeginParamChanges();
    k.change(bracketed);
    bracketed.eq.EndParamChanges();
    k.change(eager);
    // Compares the text through std::string; name is a plain pointer, and == between two pointers
    // would compare addresses.
    if (std::string(k.name) == "no change") {
      EXPECT_EQ(bracketed.eq.GetDesignCount(1), designsBefore);
      EXPECT_EQ(bracketed.eq.GetReusedUIDesigns(), 1u);
    } else {
      EXPECT_GT(bracketed.eq.GetDesignCount(1), designsBefore);
    }
    EXPECT_EQ(bracketed.eq.getDesignUI(), eager.eq.getDesignUI());
    EXPECT_EQ(bracketed.eq.getDisplayFilter(), eager.eq.getDisplayFilter());
    for (unsigned b = 0; b < 2; ++b) {
      EXPECT_EQ(bracketed.eq.getBandTaps(b, false), eager.eq.getBandTaps(b, false)) << b;
      EXPECT_EQ(bracketed.eq.getBandTaps(b, true), eager.eq.getBandTaps(b, true)) << b;
    }
    std::vector<float> impulse(8192, 0.0f);
    impulse[0] = 1.0f;
    EXPECT_EQ(bracketed.run(impulse), eager.run(impulse));
  }
}

// An engine dropped with its changes still queued (one made aside and never
// idled while the host processes) finishes them while it is whole.
TEST(FIREqualizerEngine, AnEngineDroppedWithQueuedChangesFinishesThem) {
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "designs held" : "designs made");
    // Declared before eq, so the host is still alive when the equalizer is destroyed on any way
    // out of the loop body.
    ModulesTest::TestHost host(8192);
    // Makes the host count as processing, so UI writes wait in the queue for a block that never
    // comes.
    host.forceProcessing = true;
    auto eq = std::make_unique<EqualizerFIR>(&host, 48000.0f, kChannelConfigMono, 8u, nullptr);
    if (held) eq->HoldDesigns();
    eq->SetBoolParam(kUIThread, EqualizerFIR::kBypass, false);
    eq->SetFloatParam(kUIThread, eq->paramIndex(0, EqualizerFIR::kGain), 4.0f);
    if (held) eq->ReleaseDesigns();
    ASSERT_GT(eq->GetProcessFIFO().GetCount(), 1u) << "nothing was queued: the case shows nothing";
    // Nothing is checked after this: the case passes if the equalizer's destruction gets through
    // the queued changes without crashing.
    eq.reset();
  }
}

TEST(FIREqualizerEngine, ChangeBracketDefersTheDesign) {
  FirEngine e(48000.0f, 8, 1);
  e.eq.BeginParamChanges();
  e.band(0, EqualizerIIR::kBell, 1000.0f, 9.0f, 1.0f);
  // Still flat inside the bracket, although the band's values are already written.
  EXPECT_NEAR(ToDb(TapsMagnitude(e.eq.getDesignUI(), 1000.0, 48000.0)), 0.0, 0.05);
  e.eq.EndParamChanges();
  EXPECT_NEAR(ToDb(TapsMagnitude(e.eq.getDesignUI(), 1000.0, 48000.0)), 9.0, 0.2);
  EXPECT_NEAR(ToDb(EqualizerTest::MeasureSines(e.host, e.eq, {1000.0}, 48000.0, 0.2, 0.1)[0]), 9.0, 0.2);
}

TEST(SpectrumMatching, SpectraArrivingOnTheProcessingSide) {
  FirEngine e(48000.0f, 8, 1);
  e.eq.SetBoolParam(kUIThread, EqualizerFIR::kMatching, true);
  std::vector<float> rf, rdb, sf, sdb;
  for (int i = 0; i <= 100; ++i) {
    const float f = 20.0f * std::pow(1000.0f, float(i) / 100.0f);
    rf.push_back(f), sf.push_back(f);
    rdb.push_back(f > 5000.0f ? -10.0f : -20.0f);
    sdb.push_back(-20.0f);
  }
  // Gives the spectra directly to the processing side, reference first as in setMatching. The
  // reference is 10 dB higher above 5000 Hz, so the curve must be more than 5 dB higher at 10000
  // Hz than at 500 Hz.
  e.eq.setMatchingSpectrumDSP(rf, rdb, sf, sdb);
  const std::vector<float>& curve = e.eq.getMatchingStateDSP().v[0];
  ASSERT_EQ(curve.size(), e.eq.fftSize(2) / 2 + 1);
  EXPECT_GT(curve[unsigned(10000.0f * e.eq.fftSize(2) / 48000.0f)], curve[unsigned(500.0f * e.eq.fftSize(2) / 48000.0f)] + 5.0f);
  // The circulating spectrum command brings the spectra to the UI side.
  EXPECT_TRUE(e.eq.getMatchingInputUI().v[1].empty());
  // Each trip processes a block and then lets the UI side collect; the spectra are expected there
  // after two such rounds.
  for (int trip = 0; trip < 2; ++trip) {
    e.run(std::vector<float>(512, 0.0f));
    e.eq.UpdateUI();
  }
  ASSERT_EQ(e.eq.getMatchingInputUI().v[1].size(), 101u);
  // v[3] holds the reference as linear amplitude: its last point of -10 dB becomes 10 ^ (-10 / 20)
  // = 0.316. Mixing it up with the source at -20 dB would give 0.1.
  EXPECT_NEAR(e.eq.getMatchingInputUI().v[3].back(), std::pow(10.0f, -0.5f), 1e-4);
}
