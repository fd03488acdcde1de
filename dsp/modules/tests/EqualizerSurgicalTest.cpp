#include <gtest/gtest.h>

#include "controller/Param.h"
#include "dsp/blocks/IIRDesign.h"
#include "dsp/modules/EqualizerElement.h"
#include "tests/support/TestElementHost.h"

using DSP::EqualizerCanopy;

namespace {

// Module shape values.
enum : unsigned {
  Bell = 0, LowShelf, HighShelf, LowPass, HighPass, FlatLowPass, FlatHighPass, BrickwallLowPass,
  BrickwallHighPass, VintageLowShelf, VintageHighShelf, BaxandallBass, BaxandallTreble, ResonantLowShelf,
  ResonantHighShelf, ProportionalBell, Bandshelf
};

struct Band {
  unsigned shape;
  float hz, dB, q;
};

// One band before and after it is switched to surgical mode.
struct Case {
  Band before, after;
};

// Frequency 20-20000 Hz, gain -30-15 dB, Q 0.2-12. For the flat passes the
// Q maps onto 12-48 over that range: below 18 two, below 36 three, else four.
const Case kCases[] = {
    {{Bell, 1000, 6, 1.5f}, {Bell, 1000, 6, 1.5f}},
    {{LowShelf, 80, -4, 0.3f}, {LowShelf, 80, -4, 0.3f}},
    {{HighShelf, 9000, 2, 7}, {HighShelf, 9000, 2, 7}},
    {{LowPass, 15000, 0, 0.707f}, {LowPass, 15000, 0, 0.707f}},
    {{HighPass, 30, 0, 11}, {HighPass, 30, 0, 11}},
    {{FlatLowPass, 5000, 3, 2.1f}, {LowPass, 5000, 3, 2}},
    {{FlatLowPass, 5000, 3, 2.2f}, {LowPass, 5000, 3, 3}},
    {{FlatHighPass, 40, 0, 8.0f}, {HighPass, 40, 0, 3}},
    {{FlatHighPass, 40, 0, 8.1f}, {HighPass, 40, 0, 4}},
    {{FlatHighPass, 40, 0, 0.2f}, {HighPass, 40, 0, 2}},
    {{BrickwallLowPass, 12000, -2, 1}, {LowPass, 12000, -2, 12}},
    {{BrickwallHighPass, 25, 0, 0.5f}, {HighPass, 25, 0, 12}},
    {{VintageLowShelf, 100, 6, 1}, {LowShelf, 570, 3, 0.75f}},
    {{VintageLowShelf, 5000, 14, 9}, {LowShelf, 20000, 7, 0.75f}},
    {{VintageHighShelf, 5700, -12, 3}, {HighShelf, 1000, -6, 0.75f}},
    {{VintageHighShelf, 60, -30, 3}, {HighShelf, 20, -15, 0.75f}},
    {{BaxandallBass, 200, 5, 4}, {LowShelf, 200, 5, 0.75f}},
    {{BaxandallTreble, 8000, -5, 4}, {HighShelf, 8000, -5, 0.75f}},
    {{ResonantLowShelf, 150, 4, 6}, {LowShelf, 150, 4, 6}},
    {{ResonantHighShelf, 6000, -4, 2.5f}, {HighShelf, 6000, -4, 2.5f}},
    {{ProportionalBell, 700, -9, 3.3f}, {Bell, 700, -9, 3.3f}},
    {{Bandshelf, 2500, 8, 0.9f}, {Bell, 2500, 8, 0.9f}},
    // Out-of-range values come back inside the band's ranges.
    {{Bell, 30000, 20, 15}, {Bell, 20000, 15, 12}},
    {{LowShelf, 5, -40, 0.05f}, {LowShelf, 20, -30, 0.2f}},
    // Values past the last shape count as Bell.
    {{17, 440, 1, 2}, {Bell, 440, 1, 2}},
    {{1000, 50000, 1, 2}, {Bell, 20000, 1, 2}},
};

TEST(EqualizerSurgical, EveryShapeFoldsOntoABasicShapeWithItsValues) {
  for (const Case& c : kCases) {
    const Band& b = c.before;
    SCOPED_TRACE(::testing::Message() << "shape " << b.shape << " " << b.hz << " Hz " << b.dB << " dB Q " << b.q);
    EXPECT_EQ(EqualizerCanopy::toSurgicalShape(b.shape), c.after.shape);
    EXPECT_NEAR(EqualizerCanopy::toSurgicalFrequency(b.shape, b.hz), c.after.hz, c.after.hz * 1e-6f);
    EXPECT_FLOAT_EQ(EqualizerCanopy::toSurgicalGain(b.shape, b.dB), c.after.dB);
    EXPECT_FLOAT_EQ(EqualizerCanopy::toSurgicalQ(b.shape, b.q), c.after.q);
  }
  // Every shape of the menu is covered above, and each lands on a basic one.
  bool seen[EqualizerCanopy::kModuleShapeCount] = {};
  for (const Case& c : kCases)
    if (c.before.shape < EqualizerCanopy::kModuleShapeCount) seen[c.before.shape] = true;
  for (unsigned s = 0; s < EqualizerCanopy::kModuleShapeCount; ++s) {
    EXPECT_TRUE(seen[s]) << s;
    EXPECT_LE(EqualizerCanopy::toSurgicalShape(s), unsigned(HighPass)) << s;
  }
}

// The conversions clamp to what the element registers, so a band's value
// never leaves its parameter's range.
TEST(EqualizerSurgical, RangesAreTheBandParametersOwn) {
  TestSupport::TestElementHost host(String("Surgical Host"), 8192);
  DSP::IIRDesignSet designs;
  EqualizerCanopy eq(&host, 48000.0f, DSP::kChannelConfigStereo, 8, &designs, nullptr);
  const DSP::Shared::EqualizerIIR::Ranges r = EqualizerCanopy::bandRanges();
  for (unsigned b = 1; b <= 8; ++b) {
    EXPECT_EQ(eq.GetFloatController(String("Band %1 Frequency").Arg(b))->getRange(),
              value_range<float>(r.frequencyMin, r.frequencyMax));
    EXPECT_EQ(eq.GetFloatController(String("Band %1 Gain").Arg(b))->getRange(), value_range<float>(r.gainMin, r.gainMax));
    EXPECT_EQ(eq.GetFloatController(String("Band %1 Q").Arg(b))->getRange(), value_range<float>(r.qMin, r.qMax));
  }
}

}  // namespace
