#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "EqualizerTestSupport.h"
#include "dsp/modules/EqualizerElement.h"

using namespace DSP;
using Shared::EqualizerFIR::EqualizerFIR;
using Shared::EqualizerIIR::EqualizerIIR;

namespace {

struct Module {
  explicit Module(float fs = 48000.0f, unsigned channels = 2)
      : host(8192), eq(&host, fs, ChannelConfigForChannelCount(channels), 8, &designs, nullptr) {}
  void band(unsigned b, unsigned shape, float f, float g, float q = 0.707f) {
    eq.SetEnumParam(kUIThread, eq.paramIndex(b, EqualizerCanopy::kShape), shape);
    eq.SetFloatParam(kUIThread, eq.paramIndex(b, EqualizerCanopy::kFrequency), f);
    eq.SetFloatParam(kUIThread, eq.paramIndex(b, EqualizerCanopy::kGain), g);
    eq.SetFloatParam(kUIThread, eq.paramIndex(b, EqualizerCanopy::kQ), q);
    eq.SetBoolParam(kUIThread, eq.paramIndex(b, EqualizerCanopy::kEnable), true);
  }
  std::vector<float> run(std::vector<float> in, unsigned block = 512) {
    for (size_t start = 0; start < in.size(); start += block) {
      float* c[1] = {in.data() + start};
      host.ProcessBlock(eq, unsigned(std::min<size_t>(block, in.size() - start)), c);
    }
    return in;
  }
  ModulesTest::TestHost host;
  IIRDesignSet designs;
  EqualizerCanopy eq;
};

std::vector<float> Noise(unsigned n) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> d(-0.5f, 0.5f);
  std::vector<float> v(n);
  for (float& x : v) x = d(rng);
  return v;
}

size_t PeakIndex(const std::vector<float>& v) {
  size_t p = 0;
  for (size_t i = 1; i < v.size(); ++i)
    if (std::fabs(v[i]) > std::fabs(v[p])) p = i;
  return p;
}

}  // namespace

// A new module sets its FIR engine up with one design of each side's filter
// for its settled settings, not one per setting; they are the designs of
// those settings.
TEST(EqualizerModule, IsMadeWithOneDesignOfEachSidesFilter) {
  for (float rate : {44100.0f, 192000.0f}) {
    SCOPED_TRACE(rate);
    Module m(rate);
    EqualizerFIR& fir = m.eq.fir();
    // The processing side: the engine's own first design and the one of the
    // settled settings; the UI side: the one of the settled settings.
    EXPECT_LE(fir.GetDesignCount(0), 2u);
    EXPECT_LE(fir.GetDesignCount(1), 1u);
    EXPECT_GT(fir.GetHeldDesigns(), 0u);
    std::vector<float> processing, ui;
    fir.designFilter(kDSPThread, processing, false);
    fir.designFilter(kUIThread, ui, false);
    EXPECT_EQ(processing, fir.getDesignDSP());
    EXPECT_EQ(ui, fir.getDesignUI());
    EXPECT_EQ(ui, processing);
  }
}

// Each element that wraps a new module seals itself with a change bracket
// over no change: the module stays with the one design of each side it was
// made with (the processing side's taken from the UI side's, both sides
// holding the same settings), and those are the designs of its settings.
TEST(EqualizerModule, WrappedStaysWithTheDesignsItWasMadeWith) {
  for (float rate : {44100.0f, 192000.0f}) {
    SCOPED_TRACE(rate);
    Module m(rate);
    EqualizerFIR& fir = m.eq.fir();
    const unsigned reused = fir.GetReusedUIDesigns();
    for (int wrapper = 0; wrapper < 3; ++wrapper) {
      m.eq.BeginParamChanges();
      m.eq.EndParamChanges();
    }
    // The processing side: only the engine's own first design.
    EXPECT_EQ(fir.GetDesignCount(0), 1u);
    EXPECT_EQ(fir.GetSharedDesigns(), 1u);
    EXPECT_EQ(fir.GetDesignCount(1), 1u);
    EXPECT_EQ(fir.GetReusedUIDesigns(), reused + 3);
    const std::vector<float> ui = fir.getDesignUI(), display = fir.getDisplayFilter();
    std::vector<std::vector<float>> bands;
    for (unsigned b = 0; b < 8; ++b) bands.push_back(fir.getBandDisplayTaps(b));
    std::vector<float> processing, fresh;
    fir.designFilter(kDSPThread, processing, false);
    fir.designFilter(kUIThread, fresh, false);
    EXPECT_EQ(processing, fir.getDesignDSP());
    EXPECT_EQ(fresh, ui);
    EXPECT_EQ(display, ui);
    for (unsigned b = 0; b < 8; ++b) EXPECT_EQ(fir.getBandDisplayTaps(b), bands[b]) << b;
  }
}

// The shapes a new module shows are the ones both engines run, on both
// sides; the FIR engine runs and shows mixed phase.
TEST(EqualizerModule, StartsInTheStateItsDefaultsDescribe) {
  Module m(1);
  const unsigned expected[8] = {1, 0, 0, 0, 0, 0, 0, 2};
  for (unsigned b = 0; b < 8; ++b) {
    EXPECT_EQ(m.eq.GetEnumParam(kUIThread, m.eq.paramIndex(b, EqualizerCanopy::kShape)), expected[b]);
    for (ElementThreadID t : {kDSPThread, kUIThread}) {
      EXPECT_EQ(m.eq.iir().GetEnumParam(t, m.eq.iir().paramIndex(b, EqualizerIIR::kShape)), expected[b]) << b;
      EXPECT_EQ(m.eq.fir().GetEnumParam(t, m.eq.fir().paramIndex(b, EqualizerFIR::kShape)), expected[b]) << b;
    }
  }
  for (ElementThreadID t : {kDSPThread, kUIThread}) {
    EXPECT_EQ(m.eq.fir().GetEnumParam(t, EqualizerFIR::kPhaseMode), unsigned(EqualizerFIR::kPhaseMixed));
    EXPECT_TRUE(m.eq.iir().IsActive(t));
    EXPECT_TRUE(m.eq.fir().IsActive(t));
  }
  // The IIR engine's low shelf block is designed as a low shelf.
  m.eq.SetFloatParam(kUIThread, m.eq.paramIndex(0, EqualizerCanopy::kGain), 6.0f);
  EXPECT_NEAR(EqualizerTest::ToDb(EqualizerTest::SectionsMagnitude(m.eq.iir().getBandCoefficients(0), 20.0, 48000.0)),
              12.0, 0.3);
}

TEST(EqualizerModule, ShapesMapToBothEngines) {
  Module m;
  m.eq.SetEnumParam(kUIThread, m.eq.paramIndex(2, EqualizerCanopy::kShape), 3);  // "Low-Pass"
  for (ElementThreadID t : {kDSPThread, kUIThread}) {
    EXPECT_EQ(m.eq.iir().GetEnumParam(t, m.eq.iir().paramIndex(2, EqualizerIIR::kShape)), 5u);
    EXPECT_EQ(m.eq.fir().GetEnumParam(t, m.eq.fir().paramIndex(2, EqualizerFIR::kShape)), 5u);
  }
  for (unsigned s = 0; s < EqualizerCanopy::kModuleShapeCount; ++s)
    EXPECT_EQ(EqualizerCanopy::moduleShape(EqualizerCanopy::engineShape(s)), s);
  EXPECT_EQ(EqualizerCanopy::engineShape(17), 0u);
  EXPECT_EQ(EqualizerCanopy::moduleShape(13), 0u);
  EXPECT_EQ(EqualizerCanopy::moduleShape(20), 0u);
  EXPECT_EQ(EqualizerCanopy::baseShape(16), 0u);
  EXPECT_EQ(EqualizerCanopy::baseShape(5), 3u);
  EXPECT_TRUE(EqualizerCanopy::isFlatPassShape(6));
  EXPECT_FLOAT_EQ(EqualizerCanopy::qToDisplay(5, 12.0f), 48.0f);
}

TEST(EqualizerModule, SoftSaturationCurve) {
  const float cases[][2] = {{0.5f, 0.5f}, {0.95f, 0.95f}, {0.975f, 0.97f}, {1.0f, 0.975f},
                            {1.5f, 0.975f}, {-1.5f, -0.975f}, {-0.3f, -0.3f}};
  for (const auto& c : cases) EXPECT_NEAR(EqualizerCanopy::softClip(c[0]), c[1], 1e-6) << c[0];
}

TEST(EqualizerModule, NeutralBandsAndBypassAreBitExact) {
  const std::vector<float> in = Noise(4096);
  Module m(48000.0f, 1);
  EXPECT_EQ(m.run(in), in);
  Module bypassed(48000.0f, 1);
  bypassed.band(2, 0, 1000.0f, 6.0f);
  bypassed.eq.SetBoolParam(kUIThread, EqualizerCanopy::kBypass, true);
  EXPECT_EQ(bypassed.run(in), in);
}

// Analog: no latency; Digital and matching: the FIR engine's, and an impulse
// comes out there.
TEST(EqualizerModule, LatencyFollowsTheEngineInTheSignalPath) {
  for (unsigned setup = 0; setup < 3; ++setup) {
    Module m(44100.0f, 1);
    m.band(1, 0, 2000.0f, 4.0f, 2.0f);
    if (setup == 1) m.eq.SetEnumParam(kUIThread, EqualizerCanopy::kEQMode, 1);
    if (setup == 2) m.eq.SetBoolParam(kUIThread, EqualizerCanopy::kMatching, true);
    const unsigned latency = m.eq.GetLatency(kDSPThread);
    EXPECT_EQ(latency, m.eq.GetLatency(kUIThread));
    EXPECT_EQ(latency, setup == 0 ? 0u : 1023u + 2047u) << setup;
    std::vector<float> impulse(latency + 8192, 0.0f);
    impulse[0] = 1.0f;
    EXPECT_EQ(PeakIndex(m.run(impulse)), size_t(latency)) << setup;
  }
}

TEST(EqualizerModule, ModeSwitchFadesOutHoldsAndFadesIn) {
  Module m(44100.0f, 1);
  const unsigned block = 441;
  std::vector<float> dc(block, 1.0f);
  m.run(dc, block);
  m.eq.SetEnumParam(kUIThread, EqualizerCanopy::kEQMode, 1);
  EXPECT_EQ(m.eq.modeState().engineInUse, 0u);
  std::vector<float> out = m.run(std::vector<float>(44100, 1.0f), block);
  EXPECT_EQ(m.eq.modeState().engineInUse, 1u);
  EXPECT_EQ(m.eq.GetLatency(kDSPThread), 1023u + 2047u);
  size_t i = 0, fadeOut = 0, silent = 0, fadeIn = 0;
  while (i < out.size() && out[i] == 1.0f) ++i;
  while (i < out.size() && out[i] > 0.0f && out[i] < 1.0f) ++fadeOut, ++i;
  while (i < out.size() && out[i] == 0.0f) ++silent, ++i;
  const size_t fadeInStart = i;
  while (i < out.size() && out[i] > 0.0f && out[i] < 0.99f) ++fadeIn, ++i;
  EXPECT_NEAR(double(fadeOut), 1323.0, 2.0);
  EXPECT_GE(silent, 8820u);
  EXPECT_LE(silent, 8820u + block);
  // The raised-cosine fade-in crosses 0.5 halfway and 0.99 near its end.
  ASSERT_LT(fadeInStart + 2300, out.size());
  EXPECT_NEAR(out[fadeInStart + 1102], 0.5f, 0.01f);
  EXPECT_NEAR(double(fadeIn), 2205.0 * std::acos(1.0 - 2 * 0.99) / EqualizerTest::kPi, 3.0);
  EXPECT_NEAR(out[fadeInStart + 2210], 1.0f, 1e-3);
  EXPECT_NEAR(out.back(), 1.0f, 1e-3);
  EXPECT_FALSE(m.host.notifications.empty());
}

// Blocks run on a processing thread while a UI thread moves bands, shapes,
// modes and globals: the processing thread never touches the heap.
TEST(EqualizerModule, NoAllocationOnTheProcessingThreadWhileTheUIEdits) {
  Module m(48000.0f, 2);
  for (unsigned b = 0; b < 8; ++b) m.band(b, 0, 100.0f * (b + 1), 3.0f, 1.0f);
  // Warm up both engines once in the path.
  ModulesTest::Buffers warm(2, 512);
  m.host.ProcessBlock(m.eq, 512, warm.get());
  m.host.notifications.reserve(4096);  // the test host's own record
  std::atomic<bool> done{false};
  std::atomic<unsigned> allocations{0};
  std::thread audio([&] {
    ModulesTest::Buffers b(2, 512);
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> d(-0.3f, 0.3f);
    unsigned block = 0;
    while (!done) {
      for (auto& c : b.data)
        for (float& x : c) x = d(rng);
      ModulesTest::HeapCounter::Begin();
      // Host automation on the processing side is designed there.
      if (++block % 4 == 0)
        m.eq.SetFloatParam(kDSPThread, m.eq.paramIndex(block / 4 % 8, EqualizerCanopy::kGain), float(block % 9) - 4.0f);
      m.host.ProcessBlock(m.eq, 512, b.get());
      allocations += ModulesTest::HeapCounter::End();
    }
  });
  // Every module shape once.
  for (int round = 0; round < int(EqualizerCanopy::kModuleShapeCount); ++round) {
    const unsigned b = unsigned(round % 8);
    m.eq.SetFloatParam(kUIThread, m.eq.paramIndex(b, EqualizerCanopy::kGain), float(round % 13) - 6.0f);
    m.eq.SetFloatParam(kUIThread, m.eq.paramIndex(b, EqualizerCanopy::kFrequency), 200.0f + 50.0f * round);
    m.eq.SetEnumParam(kUIThread, m.eq.paramIndex(b, EqualizerCanopy::kShape), unsigned(round));
    if (round % 6 == 2) m.eq.SetEnumParam(kUIThread, EqualizerCanopy::kEQMode, unsigned((round / 6 + 1) % 2));
    if (round % 5 == 3) m.eq.iir().SetFloatParam(kUIThread, EqualizerIIR::kBoostFlatten, 80.0f + round);
    m.eq.UpdateUI();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  done = true;
  audio.join();
  m.eq.UpdateUI();
  EXPECT_EQ(allocations.load(), 0u);
  EXPECT_EQ(m.host.heapFallbacks, 0);
}

// Host automation of a brickwall band's shape, frequency and gain arrives on
// the processing side, which designs the elliptic sections itself on storage
// prepared in advance; in "Digital" the idle IIR engine designs too.
TEST(EqualizerModule, BrickwallAutomationOnTheProcessingSideMakesNoHeapCalls) {
  for (unsigned mode : {0u, 1u}) {
    SCOPED_TRACE(mode ? "Digital" : "Analog");
    Module m(48000.0f, 2);
    const unsigned shape = m.eq.paramIndex(0, EqualizerCanopy::kShape);
    const unsigned frequency = m.eq.paramIndex(0, EqualizerCanopy::kFrequency);
    const unsigned gain = m.eq.paramIndex(0, EqualizerCanopy::kGain);
    m.band(0, 7, 2000.0f, 0.0f);
    m.eq.SetEnumParam(kUIThread, EqualizerCanopy::kEQMode, mode);
    ModulesTest::Buffers b(2, 512);
    for (int k = 0; k < 40; ++k) m.host.ProcessBlock(m.eq, 512, b.get());  // the engine switch settles
    m.eq.UpdateUI();
    unsigned calls = 0;
    auto automate = [&](const std::function<void()>& set) {
      ModulesTest::HeapCounter::Begin();
      set();
      m.host.ProcessBlock(m.eq, 512, b.get());
      calls += ModulesTest::HeapCounter::End();
    };
    for (unsigned step = 0; step < 8; ++step) {
      automate([&] { m.eq.SetEnumParam(kDSPThread, shape, 7 + step % 2); });
      automate([&] { m.eq.SetFloatParam(kDSPThread, frequency, 300.0f + 1700.0f * float(step)); });
      automate([&] { m.eq.SetFloatParam(kDSPThread, gain, -6.0f + 2.0f * float(step)); });
    }
    automate([&] { m.eq.SetEnumParam(kDSPThread, shape, 7); });
    automate([&] { m.eq.SetFloatParam(kDSPThread, frequency, 2000.0f); });
    EXPECT_EQ(calls, 0u);
    EXPECT_EQ(m.host.heapFallbacks, 0);
    // What is heard is the last design: a low-pass at 2 kHz.
    const auto gains = EqualizerTest::MeasureSines(m.host, m.eq, {500.0, 8000.0}, 48000.0);
    EXPECT_NEAR(EqualizerTest::ToDb(gains[0]), 0.0, 0.5);
    EXPECT_LT(EqualizerTest::ToDb(gains[1]), -60.0);
  }
}
