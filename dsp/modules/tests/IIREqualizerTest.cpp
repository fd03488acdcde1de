#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "EqualizerTestSupport.h"
#include "dsp/kernels/BiquadCoeffs.h"
#include "dsp/modules/IIRBandDesign.h"
#include "dsp/modules/IIREqualizer.h"

using namespace DSP;
using namespace DSP::Shared::EqualizerIIR;
using EqualizerTest::ToDb;

namespace {

struct Engine {
  explicit Engine(float fs = 48000.0f, unsigned bands = 1, ChannelConfig config = kChannelConfigStereo)
      : eq(&host, config, bands, nullptr, fs) {
    eq.SetBoolParam(kUIThread, EqualizerIIR::kBypass, false);
  }
  // A band set from the UI side, as a panel does.
  void band(unsigned b, unsigned shape, float f, float g, float q = 0.707f, bool on = true) {
    eq.SetEnumParam(kUIThread, eq.paramIndex(b, EqualizerIIR::kShape), shape);
    eq.SetFloatParam(kUIThread, eq.paramIndex(b, EqualizerIIR::kFrequency), f);
    eq.SetFloatParam(kUIThread, eq.paramIndex(b, EqualizerIIR::kGain), g);
    eq.SetFloatParam(kUIThread, eq.paramIndex(b, EqualizerIIR::kQ), q);
    eq.SetBoolParam(kUIThread, eq.paramIndex(b, EqualizerIIR::kEnable), on);
  }
  std::vector<float> run(const std::vector<float>& in) {
    ModulesTest::Buffers b(eq.GetNumChannels(), unsigned(in.size()));
    for (auto& c : b.data) c = in;
    host.ProcessBlock(eq, unsigned(in.size()), b.get());
    return b.data[0];
  }
  ModulesTest::TestHost host;
  EqualizerIIR eq;
};

std::vector<float> Noise(unsigned n, unsigned seed = 7) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(-0.5f, 0.5f);
  std::vector<float> v(n);
  for (float& x : v) x = d(rng);
  return v;
}

}  // namespace

// Every shape at 1 kHz, +6 dB, measured with sines through the element's
// processing, follows the response of its designed sections.
TEST(IIREqualizerResponse, SinesMatchDesignedSectionsAtEveryRate) {
  const std::vector<double> freqs = EqualizerTest::LogFrequencies(20.0, 20000.0, 16);
  for (float fs : {44100.0f, 48000.0f, 96000.0f}) {
    for (unsigned shape = 0; shape < kShapeCount; ++shape) {
      SCOPED_TRACE(testing::Message() << kShapeNames[shape] << " at " << fs);
      Engine e(fs, 1, ChannelConfigForChannelCount(unsigned(freqs.size())));
      e.band(0, shape, 1000.0f, 6.0f, 1.0f);
      e.eq.Reset();
      const std::vector<double> measured = EqualizerTest::MeasureSines(e.host, e.eq, freqs, fs, 0.15, 0.15);
      const std::vector<double>& c = e.eq.getBandCoefficients(0);
      ASSERT_EQ(c.size(), 6u * EqualizerIIR::shapeSectionCount(shape));
      for (size_t i = 0; i < freqs.size(); ++i) {
        const double expected = ToDb(EqualizerTest::SectionsMagnitude(c, freqs[i], fs));
        const double got = ToDb(measured[i]);
        if (expected > -60.0)
          EXPECT_NEAR(got, expected, 0.05) << freqs[i] << " Hz";
        else
          EXPECT_LT(got, -55.0) << freqs[i] << " Hz";
      }
    }
  }
}

// The gain parameter is met where each shape defines it: a bell at its
// centre, a shelf at its corner with twice the gain on its plateau.
TEST(IIREqualizerResponse, AskedGainAtCentreOrCornerAndShelfPlateau) {
  struct Case {
    unsigned shape;
    float q;
    double at, dB;
  };
  // Shelves at their steepest so that the plateau is reached in the band.
  const Case cases[] = {
      {kBell, 1, 1000, 6},           {kProportionalBell, 1, 1000, 6}, {kVintageBell, 1, 1000, 6},
      {kLowShelf, 0.707f, 1000, 6},  {kLowShelf, 12, 20, 12},         {kHighShelf, 0.707f, 1000, 6},
      {kHighShelf, 12, 18000, 12},   {kResonantLowShelf, 1, 20, 12},  {kResonantHighShelf, 1, 18000, 12},
  };
  for (float fs : {44100.0f, 48000.0f, 96000.0f})
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << kShapeNames[k.shape] << " at " << k.at << " Hz, " << fs);
      Engine e(fs);
      e.band(0, k.shape, 1000.0f, 6.0f, k.q);
      const double got = ToDb(EqualizerTest::SectionsMagnitude(e.eq.getBandCoefficients(0), k.at, fs));
      EXPECT_NEAR(got, k.dB, 0.15);
    }
}

// The sections follow the analog prototypes up to high frequencies; a
// bilinear design would pull a bell near Nyquist to 0 dB there.
TEST(IIREqualizerResponse, SectionsFollowAnalogPrototypes) {
  const double fs = 44100.0;
  struct Case {
    unsigned shape;
    float f, g, q;
  };
  const Case cases[] = {{kBell, 1000, 6, 1},      {kBell, 12000, 6, 1},      {kLowShelf, 1000, 6, 0.707f},
                        {kHighShelf, 1000, 6, 0.707f}, {kHighShelf, 8000, -6, 0.707f}, {kProportionalBell, 3000, -9, 2},
                        {kResonantLowShelf, 300, 4, 3}, {kBandShelf, 2000, 5, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << kShapeNames[k.shape] << " " << k.f << " Hz");
    Engine e{float(fs)};
    e.band(0, k.shape, k.f, k.g, k.q);
    const std::vector<double>& c = e.eq.getBandCoefficients(0);
    const Ranges r;
    const float t = (k.q - r.qMin) / (r.qMax - r.qMin);
    AnalogBiquadCoeffs a[2];
    unsigned count = 1;
    switch (k.shape) {
      case kBell:
        AnalogPeaking(a[0], k.f, k.g, k.q);
        break;
      case kProportionalBell:
        AnalogPeaking(a[0], k.f, k.g, EqualizerSections::proportionalQ(k.q, k.g));
        break;
      case kLowShelf:
        AnalogLowShelf(a[0], k.f, k.g, 0.1 + 0.9 * t);
        break;
      case kHighShelf:
        AnalogHighShelf(a[0], k.f, k.g, 0.1 + 0.9 * t);
        break;
      case kResonantLowShelf:
        EqualizerSections::resonantLowShelf(a[0], k.f, k.g, 0.2 + 2.3 * t);
        break;
      default:
        EqualizerSections::bandShelf(a, k.f, k.g, 0.7071067811865476, EqualizerSections::bandwidthFromQ(k.q));
        count = 2;
        break;
    }
    for (double f : EqualizerTest::LogFrequencies(20.0, 20000.0, 40))
      EXPECT_NEAR(ToDb(EqualizerTest::SectionsMagnitude(c, f, fs)),
                  ToDb(EqualizerSections::cascadeMagnitude(a, count, f)), 0.3)
          << f << " Hz";
  }
}

TEST(IIREqualizerProcessing, AllBandsOffAndBypassAreBitExact) {
  const std::vector<float> in = Noise(3000);
  Engine off(48000.0f, 8);
  EXPECT_EQ(off.run(in), in);
  Engine bypassed(48000.0f, 8);
  for (unsigned b = 0; b < 8; ++b) bypassed.band(b, kBell, 500.0f * (b + 1), 6.0f);
  bypassed.eq.SetBoolParam(kUIThread, EqualizerIIR::kBypass, true);
  EXPECT_EQ(bypassed.run(in), in);
  EXPECT_EQ(bypassed.eq.GetLatency(kDSPThread), 0u);
}

TEST(IIREqualizerProcessing, ImpulseIsNotDelayedAsReported) {
  Engine e(48000.0f, 2);
  e.band(0, kBell, 2000.0f, 6.0f);
  e.band(1, kLowShelf, 200.0f, -3.0f);
  std::vector<float> impulse(256, 0.0f);
  impulse[0] = 1.0f;
  const std::vector<float> out = e.run(impulse);
  size_t peak = 0;
  for (size_t i = 1; i < out.size(); ++i)
    if (std::fabs(out[i]) > std::fabs(out[peak])) peak = i;
  EXPECT_EQ(peak, size_t(e.eq.GetLatency(kDSPThread)));
  EXPECT_EQ(e.eq.GetLatency(kUIThread), 0u);
}

// Eight bands (bells and a two-section shape) on a stereo programme, one
// band moved from the UI side halfway: the output does not depend on how the
// programme is cut into blocks, whether a block runs settled bands side by
// side or fading ones band by band.
TEST(IIREqualizerProcessing, EightBandsGiveTheSameBitsInAnyBlocks) {
  const unsigned frames = 48000, change = 24000;
  std::vector<std::vector<float>> in = {Noise(frames, 11), Noise(frames, 12)};
  const auto play = [&](const std::vector<unsigned>& lengths) {
    Engine e(48000.0f, 8);
    const float f[8] = {60, 150, 400, 1000, 2500, 5000, 9000, 14000};
    for (unsigned b = 0; b < 8; ++b) e.band(b, b == 5 ? kBandShelf : kBell, f[b], b % 2 ? -3.0f : 2.5f, 1.0f);
    std::vector<std::vector<float>> out = in;
    unsigned at = 0;
    size_t k = 0;
    const auto until = [&](unsigned end) {
      while (at < end) {
        const unsigned n = std::min(lengths[k++ % lengths.size()], end - at);
        float* rows[2] = {out[0].data() + at, out[1].data() + at};
        e.host.ProcessBlock(e.eq, n, rows);
        at += n;
      }
    };
    until(change);
    e.eq.SetFloatParam(kUIThread, e.eq.paramIndex(3, EqualizerIIR::kGain), 6.0f);
    until(frames);
    return out;
  };
  const auto even = play({512}), odd = play({1, 37, 700, 5, 256, 1023, 2});
  for (unsigned c = 0; c < 2; ++c) {
    unsigned differ = 0;
    for (unsigned i = 0; i < frames; ++i) differ += std::memcmp(&even[c][i], &odd[c][i], sizeof(float)) != 0;
    EXPECT_EQ(differ, 0u) << "channel " << c;
    EXPECT_NE(even[c], in[c]);
  }
}

// Going Bell -> Band Shelf -> Bell on the processing side must not reuse the
// one-section bank's stale history: from then on the band sounds like a
// fresh one.
TEST(IIREqualizerProcessing, ReturningToASectionCountStartsFromClearedFilters) {
  const std::vector<float> in = Noise(4096, 3);
  Engine a(48000.0f);
  a.band(0, kBell, 800.0f, 9.0f, 4.0f);
  a.run(in);
  const unsigned shapeIndex = a.eq.paramIndex(0, EqualizerIIR::kShape);
  a.eq.SetEnumParam(kDSPThread, shapeIndex, kBandShelf);
  a.run(in);
  EXPECT_EQ(a.eq.getBandSectionCount(0), 2u);
  a.eq.SetEnumParam(kDSPThread, shapeIndex, kBell);
  Engine fresh(48000.0f);
  fresh.band(0, kBell, 800.0f, 9.0f, 4.0f);
  EXPECT_EQ(a.run(in), fresh.run(in));
}

TEST(IIREqualizerProcessing, DisabledBandRestartsFromClearedFilters) {
  const std::vector<float> in = Noise(2048, 5);
  Engine a(48000.0f);
  a.band(0, kBell, 300.0f, -8.0f, 2.0f);
  a.run(in);
  a.eq.SetBoolParam(kUIThread, a.eq.paramIndex(0, EqualizerIIR::kEnable), false);
  EXPECT_EQ(a.run(in), in);
  a.eq.SetBoolParam(kUIThread, a.eq.paramIndex(0, EqualizerIIR::kEnable), true);
  Engine fresh(48000.0f);
  fresh.band(0, kBell, 300.0f, -8.0f, 2.0f);
  EXPECT_EQ(a.run(in), fresh.run(in));
}

// A command designed for a one-section shape that arrives after the
// processing side switched the band to four sections is designed there.
TEST(IIREqualizerCommands, MismatchedBlockIsRedesignedOnTheProcessingSide) {
  Engine e(48000.0f);
  e.band(0, kBell, 1000.0f, 3.0f);
  BandParamsChange change;
  change.gain.set(-4.0f);
  auto* command = new SetBandParamsCommand(&e.eq, 0, change);
  EXPECT_EQ(command->block().size(), 6u);
  EXPECT_TRUE(e.eq.HasPendingCommands(e.eq.paramIndex(0, EqualizerIIR::kGain)));
  e.eq.SetEnumParam(kDSPThread, e.eq.paramIndex(0, EqualizerIIR::kShape), kFlatLowPass);
  command->ExecuteDSP();
  EXPECT_FALSE(e.eq.HasPendingCommands(e.eq.paramIndex(0, EqualizerIIR::kGain)));
  EXPECT_EQ(e.eq.getBandSectionCount(0), 4u);
  EXPECT_FLOAT_EQ(e.eq.snapshotBand(kDSPThread, 0).gain, -4.0f);
  delete command;
  // The processing side now runs a flat low-pass: 10 kHz is cut.
  const std::vector<double> f = {100.0, 10000.0};
  Engine probe(48000.0f, 1, ChannelConfigForChannelCount(2));
  probe.band(0, kFlatLowPass, 1000.0f, 0.0f);
  const std::vector<double> g = EqualizerTest::MeasureSines(probe.host, probe.eq, f, 48000.0, 0.1, 0.1);
  EXPECT_NEAR(ToDb(g[0]), 0.0, 0.1);
  EXPECT_LT(ToDb(g[1]), -30.0);
}

TEST(IIREqualizerCommands, UIChangesKeepScaledAndDisplayBlocks) {
  Engine e(48000.0f, 2);
  e.band(0, kBell, 1000.0f, 10.0f);
  e.eq.SetFloatParam(kUIThread, EqualizerIIR::kBoostFlatten, 50.0f);
  const double scaled = ToDb(EqualizerTest::SectionsMagnitude(e.eq.getBandCoefficients(0), 1000.0, 48000.0));
  const double shown = ToDb(EqualizerTest::SectionsMagnitude(e.eq.getBandDisplayCoefficients(0), 1000.0, 48000.0));
  EXPECT_NEAR(scaled, 5.0, 0.1);
  EXPECT_NEAR(shown, 10.0, 0.1);
  EXPECT_FLOAT_EQ(e.eq.getEffectiveGain(kDSPThread, 0), 5.0f);
  // Out-of-range bands answer band 0's blocks.
  EXPECT_EQ(&e.eq.getBandCoefficients(9), &e.eq.getBandCoefficients(0));
}

TEST(IIREqualizerQueries, NeutralBandsAndSnapshots) {
  struct Case {
    unsigned shape;
    float gain;
    bool enabled, neutral;
  };
  const Case cases[] = {{kBell, 0, true, true},         {kBell, 1, true, false},
                        {kVintageBell, 0, true, false}, {kBaxandallBass, 0, true, false},
                        {kBaxandallTreble, 0, true, false}, {kHighPass, 0, true, false},
                        {kHighPass, 5, false, true},    {kBandShelf, 0, true, true}};
  for (const Case& k : cases) {
    Engine e(48000.0f, 2);
    e.band(1, k.shape, 1000.0f, k.gain, 0.707f, k.enabled);
    EXPECT_EQ(e.eq.isBandNeutral(kUIThread, 1), k.neutral) << kShapeNames[k.shape];
    EXPECT_EQ(e.eq.isBandNeutral(kDSPThread, 1), k.neutral) << kShapeNames[k.shape];
  }
  Engine e(48000.0f, 2);
  EXPECT_TRUE(e.eq.isBandNeutral(kUIThread, 2));
  EXPECT_FALSE(e.eq.snapshotBand(kUIThread, 5).enabled);
  const BandState s = e.eq.snapshotBand(kDSPThread, 0);
  EXPECT_EQ(s.shape, 0u);
  EXPECT_FLOAT_EQ(s.frequency, 1000.0f);
  EXPECT_FLOAT_EQ(s.q, 0.707f);
  EXPECT_FALSE(s.enabled);
}

TEST(IIRBandDesign, SectionLayoutsOfPassShapes) {
  IIRDesign d(48000.0f);
  std::vector<double> out;
  auto design = [&](unsigned shape, float q) {
    BandState s;
    s.enabled = true, s.shape = shape, s.frequency = 1000.0f, s.q = q;
    EqualizerIIR::designBand(out, s, Percentages(), d);
  };
  auto passThrough = [&](unsigned i) {
    return out[6 * i] == 1 && out[6 * i + 1] == 0 && out[6 * i + 2] == 0 && out[6 * i + 3] == 1 &&
           out[6 * i + 4] == 0 && out[6 * i + 5] == 0;
  };
  const struct {
    float q;
    unsigned designed;
  } flat[] = {{0.2f, 1}, {4.1333f, 2}, {12.0f, 4}};
  for (const auto& k : flat) {
    design(kFlatLowPass, k.q);
    ASSERT_EQ(out.size(), 24u);
    for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(passThrough(i), i >= k.designed) << k.q << " section " << i;
  }
  design(kLowPass24, 0.5f);
  ASSERT_EQ(out.size(), 12u);
  for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(out[i], out[6 + i]);
  BiquadCoeffs single;
  d.DesignLowPass(single, 1000.0, std::sqrt(double(0.5f)));
  EXPECT_DOUBLE_EQ(out[1] / out[3], single.b1 / single.a0);
  design(kBrickwallLowPass, 1.0f);
  ASSERT_EQ(out.size(), 36u);
  EXPECT_NEAR(ToDb(EqualizerTest::SectionsMagnitude(out, 900.0, 48000.0)), 0.0, 0.03);
  EXPECT_LT(ToDb(EqualizerTest::SectionsMagnitude(out, 1000.0 / EqualizerIIR::brickwallSelectivity() + 20, 48000.0)),
            -85.0);
  EXPECT_NEAR(EqualizerIIR::brickwallSelectivity(), 0.8797, 0.001);
  BandState unknown;
  unknown.shape = 25;
  out.assign(3, 7.0);
  EqualizerIIR::designBand(out, unknown, Percentages(), d);
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[0], 7.0);
}

TEST(IIRBandDesign, QAdjustedBellsUseTheirOwnQ) {
  IIRDesign d(48000.0f);
  struct Case {
    unsigned shape;
    float g, q;
    double designedQ;
  };
  const Case cases[] = {{kVintageBell, -9, 1, 3},
                        {kVintageBell, 9, 1, 1},
                        {kProportionalBell, 12, 1, std::pow(10.0, 0.3)},
                        {kProportionalBell, -12, 1, std::pow(10.0, 0.3)}};
  for (const Case& k : cases) {
    BandState s;
    s.shape = k.shape, s.frequency = 1000.0f, s.gain = k.g, s.q = k.q;
    std::vector<double> out;
    EqualizerIIR::designBand(out, s, Percentages(), d);
    BiquadCoeffs ref;
    d.DesignPeak(ref, 1000.0, k.g, k.designedQ);
    const std::vector<double> r = {ref.b0, ref.b1, ref.b2, ref.a0, ref.a1, ref.a2};
    for (double f : {300.0, 700.0, 1400.0, 4000.0})
      EXPECT_NEAR(EqualizerTest::SectionsMagnitude(out, f, 48000.0), EqualizerTest::SectionsMagnitude(r, f, 48000.0),
                  1e-4)
          << kShapeNames[k.shape] << " " << k.g;
  }
}

TEST(IIRBandDesign, GlobalPercentages) {
  struct Case {
    unsigned shape;
    float f, g, q, p, r;
    float ef, eg, eq;
  };
  const Case cases[] = {
      {kBell, 1000, 6, 1, 100, 100, 1000, 6, 1},         {kBell, 1000, 6, 1, 0, 100, 1000, 0, 1},
      {kHighPass, 1000, 6, 1, 0, 100, 20, 6, 1},         {kLowPass, 1000, 6, 1, 0, 100, 20000, 6, 1},
      {kBell, 1000, 10, 1, 200, 100, 1000, 15, 1},       {kLowShelf, 1000, -20, 1, 200, 100, 1000, -30, 1},
      {kFlatHighPass, 1000, 0, 1, 200, 100, 1000, 0, 1}, {kBell, 1000, 0, 0.5f, 100, 0, 1000, 0, 12},
      {kBell, 1000, 0, 40, 100, 100, 1000, 0, 40},
  };
  for (const Case& k : cases) {
    EXPECT_NEAR(EqualizerIIR::effectiveFrequency(k.shape, k.f, k.p), k.ef, k.ef * 1e-4) << k.shape << " " << k.p;
    EXPECT_NEAR(EqualizerIIR::effectiveGain(k.shape, k.g, k.p), k.eg, 1e-4) << k.shape << " " << k.p;
    EXPECT_NEAR(EqualizerIIR::effectiveQ(k.q, k.r), k.eq, 1e-4) << k.q << " " << k.r;
  }
  // Halfway flattening of a high-pass sits on the geometric mean.
  EXPECT_NEAR(EqualizerIIR::effectiveFrequency(kHighPass, 2000.0f, 50.0f), 200.0f, 0.05f);
  // Widening at 200 per cent: q' e^P = q^2.
  const float P = std::log(12.0f) + 1.5f;
  EXPECT_NEAR(EqualizerIIR::effectiveQ(1.0f, 200.0f), std::max(0.2f, std::exp(-P)), 1e-6);
}

TEST(IIRBandDesign, QConversions) {
  EXPECT_FLOAT_EQ(EqualizerIIR::qToSlope(0.2f), 12.0f);
  EXPECT_FLOAT_EQ(EqualizerIIR::qToSlope(12.0f), 48.0f);
  EXPECT_FLOAT_EQ(EqualizerIIR::qToSlope(EqualizerIIR::slopeToQ(24.0f)), 24.0f);
  EXPECT_NEAR(EqualizerIIR::slopeToQ(24.0f), 4.1333333f, 1e-5);
  EXPECT_FLOAT_EQ(EqualizerIIR::qToShelfControl(0.2f), 1.0f);
  EXPECT_FLOAT_EQ(EqualizerIIR::qToShelfControl(12.0f), 24.0f);
  EXPECT_FLOAT_EQ(EqualizerIIR::shelfControlToQ(24.0f), 12.0f);
  EXPECT_FLOAT_EQ(EqualizerIIR::vintageControlToQ(EqualizerIIR::qToVintageControl(3.0f)), 3.0f);
  EXPECT_DOUBLE_EQ(EqualizerIIR::qToVintageControl(12.0), 1.0);
  EXPECT_NEAR(EqualizerIIR::resonanceToQ(EqualizerIIR::qToResonance(5.0f)), 5.0f, 1e-5);
  EXPECT_FLOAT_EQ(EqualizerIIR::qToDisplay(kVintageBell, 3.5f), 3.5f);
  EXPECT_FLOAT_EQ(EqualizerIIR::qToDisplay(kFlatHighPass, 12.0f), 48.0f);
  EXPECT_FLOAT_EQ(EqualizerIIR::qToDisplay(kResonantLowShelf, 12.0f), 2.5f);
  const float slopes[][3] = {{12, 24, 48}, {24, 48, 12}, {48, 12, 24}, {30, 12, 24}};
  for (const auto& s : slopes) {
    EXPECT_FLOAT_EQ(EqualizerIIR::nextSlope(s[0]), s[1]);
    EXPECT_FLOAT_EQ(EqualizerIIR::previousSlope(s[0]), s[2]);
  }
  EXPECT_EQ(EqualizerIIR::qToButterworthSections(0.2f), 1u);
  EXPECT_EQ(EqualizerIIR::qToButterworthSections(12.0f), 4u);
  Ranges empty;
  empty.qMin = empty.qMax = 1.0f;
  EXPECT_FLOAT_EQ(EqualizerIIR::qToShelfControl(5.0f, empty), 1.0f);
}

// An engine dropped with its band changes still queued (never processed)
// gives their pending marks back while it is whole.
TEST(IIREqualizerProcessing, AnEngineDroppedWithQueuedBandChangesGoesWhole) {
  for (unsigned bands : {1u, 4u}) {
    SCOPED_TRACE(bands);
    ModulesTest::TestHost host(8192);
    host.forceProcessing = true;
    auto eq = std::make_unique<EqualizerIIR>(&host, kChannelConfigStereo, bands, nullptr, 48000.0f);
    eq->SetBoolParam(kUIThread, EqualizerIIR::kBypass, false);
    for (unsigned b = 0; b < bands; ++b) {
      eq->SetFloatParam(kUIThread, eq->paramIndex(b, EqualizerIIR::kFrequency), 500.0f + 100.0f * float(b));
      eq->SetFloatParam(kUIThread, eq->paramIndex(b, EqualizerIIR::kGain), 4.0f);
    }
    ASSERT_GT(eq->GetProcessFIFO().GetCount(), 1u) << "nothing was queued: the case shows nothing";
    eq.reset();
  }
}
