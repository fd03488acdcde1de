#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ModulesTestSupport.h"
#include "dsp/blocks/IIRDesign.h"
#include "dsp/blocks/IIRFilter.h"
#include "dsp/modules/Dynamics.h"
#include "dsp/modules/Excitation.h"
#include "dsp/modules/SidechainFilter.h"

using DSP::Dynamics::Dynamics;
using DSP::Dynamics::Excitation;
using DSP::Dynamics::ExcitationLookupTable;
using DSP::Dynamics::SidechainFilter;
using ModulesTest::Buffers;
using ModulesTest::TestHost;

namespace {
const double kPi = 3.14159265358979323846;
const float kRate = 48000.0f;

std::vector<float> Sine(double f, double amplitude, size_t n, float fs = kRate) {
  std::vector<float> x(n);
  for (size_t i = 0; i < n; ++i) x[i] = float(amplitude * std::sin(2 * kPi * f * double(i) / fs));
  return x;
}

double Peak(const std::vector<float>& x, size_t from) {
  double p = 0.0;
  for (size_t i = from; i < x.size(); ++i) p = std::max(p, std::fabs(double(x[i])));
  return p;
}

double Db(double a) { return 20.0 * std::log10(a); }

double Rms(const std::vector<float>& x, size_t from) {
  double sum = 0.0;
  for (size_t i = from; i < x.size(); ++i) sum += double(x[i]) * x[i];
  return std::sqrt(sum / double(x.size() - from));
}

// Gain in dB of the running filter (one channel) for a sine of f Hz, after the
// transient has gone, over whole periods.
double RunGainDb(SidechainFilter& filter, double f) {
  std::vector<float> x = Sine(f, 0.5, 48000), y(x.size());
  const float* in[1] = {x.data()};
  float* out[1] = {y.data()};
  filter.Reset();
  for (size_t pos = 0; pos < x.size(); pos += 500) {
    const float* i1[1] = {in[0] + pos};
    float* o1[1] = {out[0] + pos};
    filter.Process(500, i1, o1);
  }
  return Db(Rms(y, 24000) / Rms(x, 24000));
}

double CurveDb(const std::vector<double>& c, double f) {
  return Db(DSP::CascadeMagnitude(c.data(), 2, unsigned(c.size() / 6), float(2 * kPi * f / kRate)));
}

struct ModeCase {
  int mode, slope;
  unsigned sections;
};
}  // namespace

// Every mode and slope: the section count, and the running filter follows the
// response of the sections it designed.
TEST(DynamicsSidechainFilter, RunningResponseFollowsDesignedSections) {
  const ModeCase cases[] = {{SidechainFilter::kHighpass, 3, 1},     {SidechainFilter::kHighpassFlat, 0, 1},
                            {SidechainFilter::kHighpassFlat, 1, 1}, {SidechainFilter::kHighpassFlat, 2, 2},
                            {SidechainFilter::kHighpassFlat, 3, 4}, {SidechainFilter::kLowpass, 0, 1},
                            {SidechainFilter::kLowpassFlat, 2, 2},  {SidechainFilter::kLowpassFlat, 3, 4},
                            {SidechainFilter::kHighpassLowpass, 1, 2}, {SidechainFilter::kTilt, 1, 2}};
  SidechainFilter filter(1, nullptr, kRate);
  EXPECT_EQ(8u, SidechainFilter::MaxSections());
  for (const ModeCase& c : cases) {
    filter.SetMode(c.mode);
    filter.SetSlope(c.slope);
    filter.SetHighpass(500.0f, 1.0f);
    filter.SetLowpass(4000.0f, 0.9f);
    filter.SetThrust(50.0f);
    ASSERT_EQ(c.sections, SidechainFilter::SectionCount(c.mode, c.slope));
    const std::vector<double> coefficients = filter.GetCoefficients();
    ASSERT_EQ(c.sections * 6u, coefficients.size()) << c.mode << " " << c.slope;
    for (double f : {60.0, 250.0, 500.0, 1000.0, 4000.0, 9000.0}) {
      const double expected = CurveDb(coefficients, f);
      if (expected < -70.0) continue;  // below what a float peak measures well
      EXPECT_NEAR(expected, RunGainDb(filter, f), 0.02) << c.mode << " " << c.slope << " " << f;
    }
  }
}

// The designs are those of the designer for the mode's frequency, Q, order and
// shelves.
TEST(DynamicsSidechainFilter, DesignsOfTheModes) {
  auto handle = SidechainFilter::AcquireDesign(5, nullptr, kRate);
  ASSERT_TRUE(handle->design);
  std::vector<double> c;
  // One Q-controlled section each; the pair forms a band-pass.
  EXPECT_EQ(6u, SidechainFilter::Design(c, *handle, SidechainFilter::kHighpass, 2, 100, 0.707, 5000, 0.707, 0));
  DSP::BiquadCoeffs k;
  handle->design->DesignHighPass(k, 100, 0.707);
  const double hp[6] = {k.b0, k.b1, k.b2, k.a0, k.a1, k.a2};
  for (unsigned i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(hp[i], c[i]);
  EXPECT_EQ(12u, SidechainFilter::Design(c, *handle, SidechainFilter::kHighpassLowpass, 0, 100, 0.707, 5000, 0.707, 0));
  for (unsigned i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(hp[i], c[i]);
  EXPECT_NEAR(-3.0, CurveDb(c, 100), 0.6);
  EXPECT_NEAR(-3.0, CurveDb(c, 5000), 0.6);
  EXPECT_NEAR(0.0, CurveDb(c, 700), 0.3);
  EXPECT_LT(CurveDb(c, 25), -20.0);
  EXPECT_LT(CurveDb(c, 20000), -20.0);
  // Butterworth of order 1, 2, 4, 8: -3 dB at the corner, 10 log10(1 + 2^2n)
  // down an octave away.
  const unsigned orders[4] = {1, 2, 4, 8};
  for (int slope = 0; slope < 4; ++slope) {
    const double octave = 10.0 * std::log10(1.0 + std::pow(2.0, 2.0 * orders[slope]));
    SidechainFilter::Design(c, *handle, SidechainFilter::kHighpassFlat, slope, 1000, 3, 18000, 3, 0);
    EXPECT_NEAR(-3.01, CurveDb(c, 1000), 0.5) << slope;
    EXPECT_NEAR(-octave, CurveDb(c, 500), 1.0) << slope;
    SidechainFilter::Design(c, *handle, SidechainFilter::kLowpassFlat, slope, 50, 3, 2000, 3, 0);
    EXPECT_NEAR(-3.01, CurveDb(c, 2000), 0.5) << slope;
    EXPECT_NEAR(-octave, CurveDb(c, 4000), 1.5) << slope;
  }
  // Tilt: -12 dB at the low corner and +12 dB at the high corner, which the
  // thrust moves from 20 Hz / 20 kHz to 200 Hz / 12 kHz.
  SidechainFilter::Design(c, *handle, SidechainFilter::kTilt, 1, 50, 0.7, 18000, 0.7, 100);
  EXPECT_NEAR(-12.0, CurveDb(c, 200), 1.0);
  EXPECT_NEAR(12.0, CurveDb(c, 12000), 1.0);
  EXPECT_LT(CurveDb(c, 20), -18.0);
  SidechainFilter::Design(c, *handle, SidechainFilter::kTilt, 1, 50, 0.7, 18000, 0.7, 0);
  EXPECT_NEAR(-12.0, CurveDb(c, 20), 1.0);
  EXPECT_NEAR(0.0, CurveDb(c, 1000), 0.5);
  EXPECT_EQ(0u, SidechainFilter::Design(c, *handle, SidechainFilter::kNone, 1, 50, 0.7, 18000, 0.7, 0));
  EXPECT_TRUE(c.empty());
}

TEST(DynamicsSidechainFilter, DesignHandlesAndCaches) {
  auto set = std::make_shared<DSP::IIRDesignSet>();
  auto first = SidechainFilter::AcquireDesign(0, set, kRate);
  auto second = SidechainFilter::AcquireDesign(1, set, kRate);
  auto own = SidechainFilter::AcquireDesign(2, set, kRate);
  EXPECT_EQ(set->GetDesign(kRate).get(), first->design);
  EXPECT_EQ(set->GetSecondaryDesign(kRate).get(), second->design);
  EXPECT_NE(first->design, second->design);
  EXPECT_NE(own->design, first->design);
  EXPECT_NE(own->design, second->design);
}

// "None" passes audio; a mode or slope change starts the next cascade from
// silence; copied coefficients take exactly the sections in use.
TEST(DynamicsSidechainFilter, PassThroughStateAndCopies) {
  SidechainFilter filter(2, nullptr, kRate);
  std::vector<float> a = Sine(300, 0.5, 256), b = Sine(700, 0.25, 256), o0(256), o1(256);
  const std::vector<float> a0 = a, b0 = b;
  float* inPlace[2] = {a.data(), b.data()};
  filter.Process(256, inPlace, inPlace);
  EXPECT_EQ(a0, a);
  EXPECT_EQ(b0, b);
  const float* in[2] = {a.data(), b.data()};
  float* out[2] = {o0.data(), o1.data()};
  filter.Process(256, in, out);
  EXPECT_EQ(a0, o0);
  EXPECT_EQ(b0, o1);
  EXPECT_TRUE(filter.GetCoefficients().empty());

  // Run a 48 dB high-pass, leave it for a one-section mode and come back: the
  // four-section cascades start cleared, like a fresh filter's.
  SidechainFilter fresh(2, nullptr, kRate);
  for (SidechainFilter* f : {&filter, &fresh}) {
    f->SetSlope(3);
    f->SetHighpass(200.0f, SidechainFilter::Optional());
  }
  filter.SetMode(SidechainFilter::kHighpassFlat);
  filter.Process(256, in, out);
  filter.SetMode(SidechainFilter::kHighpass);
  filter.Process(256, in, out);
  filter.SetMode(SidechainFilter::kHighpassFlat);
  filter.Process(256, in, out);
  std::vector<float> r0(256), r1(256);
  float* ref[2] = {r0.data(), r1.data()};
  fresh.SetMode(SidechainFilter::kHighpassFlat);
  fresh.Process(256, in, ref);
  EXPECT_EQ(r0, o0);
  EXPECT_EQ(r1, o1);

  // A longer array from elsewhere: only sections x 6 values are taken.
  std::vector<double> source(48, 0.0);
  for (unsigned s = 0; s < 8; ++s) {
    source[6 * s] = 0.5 + s;
    source[6 * s + 3] = 1.0;
  }
  SidechainFilter copy(1, nullptr, kRate);
  copy.SetMode(SidechainFilter::kHighpassLowpass, SidechainFilter::Coefficients(source));
  ASSERT_EQ(12u, copy.GetCoefficients().size());
  EXPECT_TRUE(std::equal(source.begin(), source.begin() + 12, copy.GetCoefficients().begin()));
  std::vector<float> one(8, 1.0f), got(8);
  const float* i1[1] = {one.data()};
  float* g1[1] = {got.data()};
  copy.Process(8, i1, g1);
  EXPECT_FLOAT_EQ(0.5f * 1.5f, got[7]);  // the two gain-only sections
}

// The element's side chain: "Solo Sidechain" hears the filtered detector
// signal, and the curve read on the user-interface side has its sections.
TEST(DynamicsSidechainFilter, ElementFiltersTheDetectorSignal) {
  TestHost host(512);
  Dynamics d(&host, DSP::kChannelConfigStereo, kRate, std::make_shared<DSP::IIRDesignSet>(), nullptr,
             Dynamics::Config());
  host.Reserve(d.GetPoolMemorySize());
  d.SetEnumParam(DSP::kUIThread, Dynamics::kSidechainFilterMode, SidechainFilter::kHighpassLowpass);
  d.SetFloatParam(DSP::kUIThread, Dynamics::kSidechainHPF, 2000.0f);
  d.SetFloatParam(DSP::kUIThread, Dynamics::kSidechainLPF, 5000.0f);
  const std::vector<double> curve = d.getSidechainFilterCurve();
  ASSERT_EQ(12u, curve.size());
  EXPECT_EQ(curve, d.getSidechainFilterCoefficients());
  EXPECT_NEAR(-3.0, CurveDb(curve, 2000), 0.6);
  d.SetBoolParam(DSP::kUIThread, Dynamics::kSoloSidechain, true);
  struct Tone {
    double f, lo, hi;
  };
  for (const Tone& t : {Tone{100, -80, -40}, Tone{3200, -3, 1}}) {
    const std::vector<float> x = Sine(t.f, 0.5, 24000);
    std::vector<float> y;
    y.reserve(x.size());
    Buffers b(2, 512);
    ModulesTest::HeapCounter::Begin();
    for (size_t pos = 0; pos + 512 <= x.size(); pos += 512) {
      for (unsigned c = 0; c < 2; ++c) std::copy(x.begin() + pos, x.begin() + pos + 512, b.data[c].begin());
      host.ProcessBlock(d, 512, b.get());
      y.insert(y.end(), b.data[0].begin(), b.data[0].end());
    }
    EXPECT_EQ(0u, ModulesTest::HeapCounter::End());
    const double gain = Db(Peak(y, 12000) / 0.5);
    EXPECT_GT(gain, t.lo) << t.f;
    EXPECT_LT(gain, t.hi) << t.f;
  }
  // Parameter moves on the processing side design and load without allocating.
  ModulesTest::HeapCounter::Begin();
  for (unsigned mode = 0; mode <= 6; ++mode)
    for (unsigned slope = 0; slope < 4; ++slope) {
      d.SetEnumParam(DSP::kDSPThread, Dynamics::kSidechainFilterMode, mode);
      d.SetEnumParam(DSP::kDSPThread, Dynamics::kSidechainSlope, slope);
      d.SetFloatParam(DSP::kDSPThread, Dynamics::kSidechainThrust, 10.0f * slope);
    }
  EXPECT_EQ(0u, ModulesTest::HeapCounter::End());
  EXPECT_EQ(0, host.heapFallbacks);
}

// The element's setters reach every detector's filter of every record, with a
// fresh design or with the section list given.
TEST(DynamicsSidechainFilter, ElementSettersReachEveryFilter) {
  TestHost host(512);
  Dynamics::Config config;
  config.hasGate = true;
  Dynamics d(&host, DSP::kChannelConfigStereo, kRate, nullptr, nullptr, config);
  d.SetEnumParam(DSP::kDSPThread, Dynamics::kSidechainFilterMode, SidechainFilter::kHighpassLowpass);
  d.setSidechainHighpass(1000.0f, 2.0f);
  d.setSidechainLowpass(6000.0f, SidechainFilter::Optional());
  auto handle = SidechainFilter::AcquireDesign(2, nullptr, kRate);
  std::vector<double> expected;
  SidechainFilter::Design(expected, *handle, SidechainFilter::kHighpassLowpass, 1, 1000, 2, 6000, 0.707f, 0);
  auto each = [&d](const std::function<void(const SidechainFilter&)>& check) {
    for (unsigned r = 0; r < d.GetNumRecords(); ++r)
      for (const auto* det : {&d.getBand(r).comp, &d.getBand(r).lim, &d.getBand(r).gate}) {
        ASSERT_TRUE(det->filter);
        check(*det->filter);
      }
  };
  each([&](const SidechainFilter& f) { EXPECT_EQ(expected, f.GetCoefficients()); });
  std::vector<double> given(12, 0.0);
  given[0] = given[3] = given[6] = given[9] = 1.0;
  given[0] = 0.25;
  d.setSidechainThrust(40.0f, SidechainFilter::Coefficients(given));
  each([&](const SidechainFilter& f) { EXPECT_EQ(given, f.GetCoefficients()); });
}

TEST(DynamicsExcitation, CurvesAndTable) {
  struct Point {
    float x, first, second;
  };
  // (0.25 x + 0.5)^2 - 0.25, times 4, into sin(0.2 pi u) / (0.2 pi); x / (1 + |x|).
  const Point points[] = {{0.0f, 0.0f, 0.0f},          {1.0f, 1.1253954f, 0.5f},     {-1.0f, -0.7225483f, -0.5f},
                          {-4.0f, 0.0f, -0.8f},        {3.0f, -0.2489732f, 0.75f},   {0.4f, 0.4344165f, 0.2857143f},
                          {-0.2f, -0.1895491f, -1.0f / 6.0f}};
  for (const Point& p : points) {
    const auto v = ExcitationLookupTable::CurveAt(p.x);
    EXPECT_NEAR(p.first, v.first, 1e-6) << p.x;
    EXPECT_NEAR(p.second, v.second, 1e-6) << p.x;
  }
  ExcitationLookupTable table;
  const auto& t = table.GetData();
  EXPECT_EQ(4096u, t.entries.size());
  EXPECT_FLOAT_EQ(256.0f, t.scale);
  EXPECT_FLOAT_EQ(2048.0f, t.offset);
  EXPECT_EQ(4094, t.lastIndex);
  EXPECT_FLOAT_EQ(ExcitationLookupTable::CurveAt(-8.0f).first, t.entries[0].first);
  // On the grid, between points, and past both ends (end segments run on).
  for (const Point& p : points) {
    EXPECT_NEAR(p.first, table.Lookup(p.x).first, 2e-5) << p.x;
    EXPECT_NEAR(p.second, table.Lookup(p.x).second, 2e-5) << p.x;
  }
  const auto& e = t.entries;
  EXPECT_NEAR(e[4094].second + (e[4095].second - e[4094].second) * 514.0f, table.Lookup(10.0f).second, 1e-4);
  EXPECT_NEAR(e[0].first + (e[1].first - e[0].first) * -512.0f, table.Lookup(-10.0f).first, 1e-4);
}

// Hand-computed outputs of the first samples of a new stage (envelope 0) at
// 44.1 kHz: the first sample always keeps its magnitude (g = |x| / |y|).
TEST(DynamicsExcitation, ShapesAndRestoresTheLevel) {
  struct Case {
    int mode;
    float expected[3];
  };
  const Case cases[] = {{1, {0.5f, -0.2462883f, 0.7494268f}}, {2, {0.5f, -0.2364774f, 0.7569967f}}};
  for (const Case& c : cases) {
    Excitation x(1, nullptr, 44100.0f);
    EXPECT_NEAR(0.0476, x.Envelope(0).coefficient, 1e-4);
    x.SetMode(c.mode);
    std::vector<float> s = {0.5f, -0.25f, 0.75f};
    float* ch[1] = {s.data()};
    x.Process(3, ch);
    for (unsigned i = 0; i < 3; ++i) EXPECT_NEAR(c.expected[i], s[i], 2e-5) << c.mode << " " << i;
  }
  // Off: untouched; silence stays silent; a reset settles the smoothers.
  auto table = std::make_shared<ExcitationLookupTable>();
  Excitation x(2, table, kRate);
  EXPECT_EQ(table, x.Table());
  std::vector<float> a = Sine(100, 1.0, 96000 * 3), b(a.size(), 0.0f);
  const std::vector<float> original = a;
  float* ch[2] = {a.data(), b.data()};
  x.Process(unsigned(a.size()), ch);
  EXPECT_EQ(original, a);
  x.SetMode(2);
  EXPECT_EQ(2, x.GetMode());
  ModulesTest::HeapCounter::Begin();
  x.Process(unsigned(a.size()), ch);
  EXPECT_EQ(0u, ModulesTest::HeapCounter::End());
  for (float v : b) ASSERT_EQ(0.0f, v);
  // After the half-second smoothers settle: the input's mean square, distorted.
  double in = 0.0, out = 0.0, error = 0.0;
  for (size_t i = a.size() - 48000; i < a.size(); ++i) {
    in += double(original[i]) * original[i];
    out += double(a[i]) * a[i];
  }
  const double scale = std::sqrt(out / in);
  for (size_t i = a.size() - 48000; i < a.size(); ++i) error += std::pow(a[i] - scale * original[i], 2.0);
  EXPECT_NEAR(1.0, scale, 0.03);
  EXPECT_GT(std::sqrt(error / in), 0.05);
  x.SetMode(0);
  EXPECT_FLOAT_EQ(1.0f, x.Envelope(0).value);
  EXPECT_FLOAT_EQ(0.0f, x.InputMeanSquare(1).value);
  EXPECT_FLOAT_EQ(0.0f, x.OutputMeanSquare(0).value);
}

// In "Vintage" the band's output runs through its colouring stage after the
// gain: the element's output equals the uncoloured output shaped by a
// stand-alone stage of the same mode.
TEST(DynamicsExcitation, ElementColoursVintageOutput) {
  for (unsigned vintage : {1u, 2u}) {
    auto render = [vintage](bool colour) {
      TestHost host(512);
      Dynamics d(&host, DSP::kChannelConfigStereo, kRate, nullptr, std::make_shared<ExcitationLookupTable>(),
                 Dynamics::Config());
      host.Reserve(d.GetPoolMemorySize());
      d.SetEnumParam(DSP::kDSPThread, Dynamics::kMode, Dynamics::kVintage);
      d.SetEnumParam(DSP::kDSPThread, Dynamics::kVintageMode, vintage);
      for (unsigned r = 0; r < d.GetNumRecords(); ++r) {
        EXPECT_EQ(int(vintage), d.getBand(r).excitation->GetMode());
        if (!colour) d.getBand(r).excitation->SetMode(0);
      }
      const std::vector<float> x = Sine(200, 0.3, 16384);
      std::vector<float> y;
      y.reserve(x.size());
      Buffers b(2, 512);
      ModulesTest::HeapCounter::Begin();
      for (size_t pos = 0; pos < x.size(); pos += 512) {
        for (unsigned c = 0; c < 2; ++c) std::copy(x.begin() + pos, x.begin() + pos + 512, b.data[c].begin());
        host.ProcessBlock(d, 512, b.get());
        y.insert(y.end(), b.data[0].begin(), b.data[0].end());
      }
      EXPECT_EQ(0u, ModulesTest::HeapCounter::End());
      return y;
    };
    std::vector<float> plain = render(false);
    const std::vector<float> coloured = render(true);
    Excitation stage(1, nullptr, kRate);
    stage.SetMode(int(vintage));
    stage.Reset();  // as the element's reset does
    float* ch[1] = {plain.data()};
    stage.Process(unsigned(plain.size()), ch);
    double largest = 0.0;
    for (size_t i = 0; i < plain.size(); ++i) {
      const double tolerance = 1e-5 * std::fabs(coloured[i]) + 1e-7;
      EXPECT_NEAR(plain[i], coloured[i], tolerance) << vintage << " " << i;
      largest = std::max(largest, std::fabs(double(coloured[i])));
      if (std::fabs(plain[i] - coloured[i]) > tolerance) break;
    }
    EXPECT_GT(largest, 0.1) << vintage;
  }
}

// Changes made on the user-interface side are designed there: the processing
// side loads the handed-over coefficients into every detector's filter
// without allocating, and the parameters stay pending until it has.
TEST(DynamicsSidechainFilter, UserInterfaceDesignsAreLoadedWithoutAllocating) {
  TestHost host(256);
  Dynamics::Config config;
  config.hasGate = true;
  Dynamics d(&host, DSP::kChannelConfigStereo, kRate, std::make_shared<DSP::IIRDesignSet>(), nullptr, config);
  host.Reserve(d.GetPoolMemorySize());
  Buffers audio(2, 256);
  host.ProcessBlock(d, 256, audio.get());  // from here on commands wait for the next block

  struct Change {
    unsigned index;
    bool isFloat;
    float value;
  } changes[] = {{Dynamics::kSidechainFilterMode, false, float(SidechainFilter::kHighpassLowpass)},
                 {Dynamics::kSidechainSlope, false, 3.0f},
                 {Dynamics::kSidechainHPF, true, 900.0f},
                 {Dynamics::kSidechainLPFQ, true, 2.0f},
                 {Dynamics::kSidechainFilterMode, false, float(SidechainFilter::kTilt)},
                 {Dynamics::kSidechainThrust, true, 60.0f}};
  for (const Change& c : changes) {
    if (c.isFloat)
      d.SetFloatParam(DSP::kUIThread, c.index, c.value);
    else
      d.SetEnumParam(DSP::kUIThread, c.index, unsigned(c.value));
    EXPECT_TRUE(d.HasPendingCommands(c.index)) << c.index;
    ModulesTest::HeapCounter::Begin();
    host.ProcessBlock(d, 256, audio.get());
    EXPECT_EQ(0u, ModulesTest::HeapCounter::End()) << c.index;
    d.UpdateUI();
    EXPECT_FALSE(d.HasPendingCommands(c.index)) << c.index;

    const std::vector<double> expected = d.getSidechainFilterCurve();
    ASSERT_FALSE(expected.empty());
    for (unsigned r = 0; r < d.GetNumRecords(); ++r)
      for (const auto* det : {&d.getBand(r).comp, &d.getBand(r).lim, &d.getBand(r).gate})
        ASSERT_EQ(expected, det->filter->GetCoefficients()) << c.index << " record " << r;
  }
}

TEST(DynamicsSidechainFilter, TooShortADesignIsNotRead) {
  SidechainFilter handed(1, nullptr, kRate), own(1, nullptr, kRate);
  own.SetSlope(3);
  own.SetMode(SidechainFilter::kHighpassFlat);
  handed.SetSlope(3);
  const std::vector<double> oneSection = {1.0, 0.0, 0.0, 1.0, 0.0, 0.0};
  handed.SetMode(SidechainFilter::kHighpassFlat, SidechainFilter::Coefficients(oneSection));
  EXPECT_EQ(own.GetCoefficients(), handed.GetCoefficients()) << "four sections designed instead";
}
