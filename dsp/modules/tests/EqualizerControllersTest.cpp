/*
 * Checks how band controllers translate between the raw Q and the value a band's shape shows, and
 * how their writes are announced and recorded as host gestures. Tests change the module directly
 * by parameter index or through a controller, then read the result from the other side. Raw Q runs
 * from 0.2 to 12, and what it shows depends on both shape and EQ mode, so the order of those
 * writes matters. The IIR engine's own controller set is checked too, with its different shape
 * numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ModulesTestSupport.h"
#include "dsp/modules/EqualizerControllers.h"
#include "dsp/modules/EqualizerElement.h"

using namespace DSP;
using Shared::EqualizerIIR::EqualizerIIR;

namespace {

// The constructor hands on the addresses of host, designs and eq, so the declaration order
// matters: each must be built before the member that takes it. The band() helper dereferences
// without a null check, so b must stay below 8.
struct ModuleSet {
  ModuleSet() : eq(&host, 48000.0f, kChannelConfigMono, 8, &designs, nullptr), set(&eq, false) {}
  Controller::EQCanopy::BandController& band(unsigned b) { return *set.getBandController(b); }
  void shape(unsigned b, unsigned s) { eq.SetEnumParam(kUIThread, eq.paramIndex(b, EqualizerCanopy::kShape), s); }
  void q(unsigned b, float v) { eq.SetFloatParam(kUIThread, eq.paramIndex(b, EqualizerCanopy::kQ), v); }
  float rawQ(unsigned b) const { return eq.GetFloatParam(kUIThread, eq.paramIndex(b, EqualizerCanopy::kQ)); }
  ModulesTest::TestHost host;
  IIRDesignSet designs;
  EqualizerCanopy eq;
  Controller::EQCanopy::ControllerSet set;
};

// The slot captures this, so a Counter has to stay at its address. Since connection is declared
// after count, it is destroyed first.
struct Counter {
  template <typename P>
  explicit Counter(P& p) {
    connection = p.valueChanged.connect([this](const typename P::ValueType&) { ++count; });
  }
  int count = 0;
  ScopedConnection connection;
};

}  // namespace

TEST(EqualizerControllers, QDisplayByShapeAndMode) {
  ModuleSet m;
  struct Case {
    unsigned shape, mode;
    float q, display;
  };
  // For shape 1, raw 3.15 lies at (3.15 - 0.2) / 11.8 = 0.25 of the range, so mode 0 shows 1 + 23
  // * 0.25 = 6.75. Mode 1 fits the square root of that fraction, 0.5, and shows 12.5.
  const Case cases[] = {{1, 0, 0.2f, 1},       {1, 0, 12, 24},    {1, 1, 0.2f, 1},      {1, 1, 12, 24},
                        {1, 0, 3.15f, 6.75f},  {1, 1, 3.15f, 12.5f}, {5, 0, 3, 24},     {5, 1, 3, 24},
                        {9, 0, 12, 1},         {13, 0, 12, 2.5f}, {0, 0, 3.3f, 3.3f},   {7, 1, 5, 5}};
  for (const Case& k : cases) {
    m.shape(1, k.shape);
    m.eq.SetEnumParam(kUIThread, EqualizerCanopy::kEQMode, k.mode);
    // Q goes last because a mode change can move it: entering mode 1 with shape 5 and raw 3 would
    // snap the Q before it is read.
    m.q(1, k.q);
    EXPECT_NEAR(m.band(1).getQController()->get(), k.display, 1e-4) << k.shape << " mode " << k.mode;
  }
  m.eq.SetEnumParam(kUIThread, EqualizerCanopy::kEQMode, 0);
  m.shape(1, 5);
  m.q(1, 3.0f);
  EXPECT_EQ(m.band(1).getSlopeController()->get(), 1u);
  EXPECT_TRUE(m.band(1).hasSlope());
  EXPECT_TRUE(m.band(1).isPassFilter());
  // Slope 48 is the top of the shown range and maps to raw 12; slope index 0 below maps to the
  // bottom, 0.2.
  m.band(1).getQController()->set(48.0f);
  EXPECT_FLOAT_EQ(m.rawQ(1), 12.0f);
  const value_range<float> r = m.band(1).getQController()->getRange();
  EXPECT_FLOAT_EQ(r.min, 12.0f);
  EXPECT_FLOAT_EQ(r.max, 48.0f);
  m.band(1).getSlopeController()->set(0);
  EXPECT_FLOAT_EQ(m.rawQ(1), 0.2f);
  EXPECT_TRUE(m.band(1).getSlopeController()->getItemName(3).IsEmpty());
  EXPECT_EQ(m.band(1).getSlopeController()->getItemName(2), String("48"));
  // A bell shows and writes the raw Q over the parameter's own range.
  m.shape(2, 0);
  m.band(2).getQController()->set(4.5f);
  EXPECT_FLOAT_EQ(m.rawQ(2), 4.5f);
  EXPECT_FLOAT_EQ(m.band(2).getQController()->getRange().max, 12.0f);
}

TEST(EqualizerControllers, ModeChangeSnapsAFlatPassQToASlope) {
  ModuleSet m;
  m.shape(3, 6);
  m.q(3, 3.0f);
  m.eq.SetEnumParam(kUIThread, EqualizerCanopy::kEQMode, 1);
  // Raw 3 is 2.8 / 11.8 = 0.237 of the range; the nearest third gives 0.2 + 11.8 / 3 = 4.1333. The
  // bell below has no slopes to snap to, so its 2.5 survives.
  EXPECT_NEAR(m.rawQ(3), 4.1333333f, 1e-4);
  m.shape(4, 0);
  m.q(4, 2.5f);
  m.eq.SetEnumParam(kUIThread, EqualizerCanopy::kEQMode, 0);
  EXPECT_FLOAT_EQ(m.rawQ(4), 2.5f);
}

TEST(EqualizerControllers, CompoundWritesAnnounceOnce) {
  ModuleSet m;
  Counter band1(m.band(1)), band0(m.band(0)), band2(m.band(2)), q1(*m.band(1).getQController());
  Controller::EQCanopy::BandParams p = m.band(1).get();
  // Nothing differs from what was read, yet the write still announces once.
  m.band(1).set(p);
  EXPECT_EQ(band1.count, 1);
  p.gain = 5.0f;
  m.band(1).set(p);
  EXPECT_EQ(band1.count, 2);
  EXPECT_FLOAT_EQ(m.band(1).get().gain, 5.0f);
  p.frequency = 300.0f, p.shape = 2, p.enabled = true;
  m.band(1).set(p);
  EXPECT_EQ(band1.count, 3);
  // q is written before the shape, so it is read back in the new shape's units.
  const Controller::EQCanopy::BandParams now = m.band(1).get();
  EXPECT_FLOAT_EQ(now.frequency, 300.0f);
  EXPECT_EQ(now.shape, 2u);
  EXPECT_TRUE(now.enabled);
  EXPECT_FLOAT_EQ(m.rawQ(1), 0.707f);
  // A direct change of one part: its band and Q controller emit once each.
  const int qBefore = q1.count;
  m.shape(1, 0);
  EXPECT_EQ(band1.count, 4);
  EXPECT_EQ(q1.count, qBefore + 1);
  EXPECT_EQ(band0.count, 0);
  EXPECT_EQ(band2.count, 0);
  Controller::EQCanopy::BandChange c;
  c.gain = -3.0f, c.gainChanged = true;
  c.frequency = 300.0f, c.q = m.band(1).getQController()->get(), c.shape = 0;
  m.band(1).applyChange(c);
  EXPECT_EQ(band1.count, 5);
  EXPECT_FLOAT_EQ(m.band(1).get().gain, -3.0f);
}

TEST(EqualizerControllers, WritesAreGesturesAndGrabsJoinThem) {
  ModuleSet m;
  m.host.gestures.clear();
  Controller::EQCanopy::BandParams p = m.band(0).get();
  p.gain = 2.0f;
  m.band(0).set(p);
  EXPECT_NE(std::find(m.host.gestures.begin(), m.host.gestures.end(), "begin Band 1 Gain"), m.host.gestures.end());
  EXPECT_NE(std::find(m.host.gestures.begin(), m.host.gestures.end(), "end Band 1 Gain"), m.host.gestures.end());
  m.host.gestures.clear();
  // Inside a grab both writes share one gesture, where the plain set above opened and closed its
  // own.
  m.band(0).beginGrab();
  p.gain = 3.0f;
  m.band(0).set(p);
  p.gain = 4.0f;
  m.band(0).set(p);
  m.band(0).endGrab();
  EXPECT_EQ(std::count(m.host.gestures.begin(), m.host.gestures.end(), "begin Band 1 Gain"), 1);
  EXPECT_EQ(std::count(m.host.gestures.begin(), m.host.gestures.end(), "end Band 1 Gain"), 1);
}

TEST(EqualizerControllers, SetsAndTheEngineSet) {
  ModuleSet m;
  EXPECT_EQ(m.set.getBandCount(), 8u);
  EXPECT_EQ(m.set.getBandController(8), nullptr);
  EXPECT_EQ(m.band(0).getFrequency(), m.set.getFloatController(String("Band 1 Frequency")));
  // The IIR engine's own set, made on first request and kept.
  EqualizerIIR& iir = m.eq.iir();
  auto* set = dynamic_cast<Controller::Equalizer::ControllerSet*>(iir.GetControllerSet());
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set, iir.GetControllerSet());
  ASSERT_EQ(set->getBandCount(), 8u);
  // These are the engine's shape numbers: 7 shows raw 3 as slope 24 and 5 shows it raw, while in
  // the module's numbers 5 is the slope and 7 is raw.
  iir.SetEnumParam(kUIThread, iir.paramIndex(0, EqualizerIIR::kShape), 7);
  iir.SetFloatParam(kUIThread, iir.paramIndex(0, EqualizerIIR::kQ), 3.0f);
  EXPECT_FLOAT_EQ(set->getBandController(0)->getQController()->get(), 24.0f);
  iir.SetEnumParam(kUIThread, iir.paramIndex(0, EqualizerIIR::kShape), 5);
  EXPECT_FLOAT_EQ(set->getBandController(0)->getQController()->get(), 3.0f);
  iir.SetEnumParam(kUIThread, iir.paramIndex(0, EqualizerIIR::kShape), 13);
  EXPECT_FLOAT_EQ(set->getBandController(0)->getQController()->get(), 3.0f);
  iir.SetEnumParam(kUIThread, iir.paramIndex(0, EqualizerIIR::kShape), 11);
  // Shape 11 shows the Q as a fraction of its range, here 2.8 / 11.8, about 0.237.
  EXPECT_NEAR(set->getBandController(0)->getQController()->get(), (3.0f - 0.2f) / 11.8f, 1e-6);
  Counter c(*set->getBandController(0));
  iir.SetFloatParam(kUIThread, EqualizerIIR::kBoostFlatten, 50.0f);
  EXPECT_EQ(c.count, 0);
}

// The Q controller given back the default it reports writes the default
// Q, and given back the value it shows keeps the Q (or, where the shape
// shows it as the default, takes the default), for every shape and mode,
// even where the display is coarser than the Q (a flat cut's slope).
TEST(EqualizerControllers, WritingTheShownOrDefaultQKeepsTheRawQ) {
  ModuleSet m;
  const float defaultQ = m.band(1).getRawQ()->getDefault();
  for (unsigned mode : {0u, 1u})
    for (unsigned shape = 0; shape < EqualizerCanopy::kModuleShapeCount; ++shape)
      for (float raw : {0.2f, 0.5f, 3.0f, 12.0f}) {
        SCOPED_TRACE(::testing::Message() << "shape " << shape << ", mode " << mode << ", raw " << raw);
        m.eq.SetEnumParam(kUIThread, EqualizerCanopy::kEQMode, mode);
        m.shape(1, shape);
        m.q(1, raw);
        Controller::FloatParam* q = m.band(1).getQController();
        const float shown = q->get();
        q->set(shown);
        // Several raw Qs can share one shown value, so writing a shown value equal to the default
        // selects the default Q; otherwise the raw Q must come back unmoved.
        EXPECT_FLOAT_EQ(m.rawQ(1), shown == q->getDefault() ? defaultQ : raw) << "the shown Q written back moved the Q";
        EXPECT_FLOAT_EQ(q->get(), shown);
        q->set(q->getDefault());
        EXPECT_FLOAT_EQ(m.rawQ(1), defaultQ) << "the default written is not the default";
      }
}
