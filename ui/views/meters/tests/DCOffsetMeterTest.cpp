/*
 * Checks the DC offset meter against a real DC offset element: its size and labels, the mapping
 * from sample value to pixel row, the reset by mouse press and the drawn picture. Constant signals
 * run through the test host into the element, which keeps a current value and a low and high range
 * per channel; the meter draws these and clears the ranges on a left press. No layout or settings
 * call is needed, as the meter is ready once constructed.
 */
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/DSPSetDescription.h"
#include "dsp/modules/DCOffsetElement.h"
#include "tests/support/TestElementHost.h"
#include "ui/core/Palette.h"
#include "ui/views/meters/DCOffsetMeter.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::DCOffsetMeter;

class DCOffsetMeterTest : public widget_test::WidgetFixture {
 protected:
  DCOffsetMeterTest() {
    auto* palette = new UI::Palette();
    palette->setAlpha(String("ButtonUnpressedAlpha"), 255);
    palette->setColor(String("PanelDivLineColor"), 0x80405060u);
    palette->setAlpha(String("PanelDivLineAlpha"), 255);
    canvas->setPalette(palette);
  }

  // Passes no global element; the test that needs one builds its meter itself.
  std::unique_ptr<DCOffsetMeter> make(DSP::DCOffset::DCOffset* element) {
    return std::make_unique<DCOffsetMeter>(frame, root, String("DC Offset Meter"), nullptr, element);
  }

  // Runs the element over a constant offset per channel for about a second.
  void play(DSP::DCOffset::DCOffset& element, float left, float right) {
    std::vector<float> l(4096), r(4096);
    float* channels[] = {l.data(), r.data()};
    // Twelve blocks of 4096 samples are 49152 samples, about 1.02 s at 48 kHz. Refilling both
    // buffers each time keeps the input constant even if the element writes to them.
    for (int block = 0; block < 12; ++block) {
      std::fill(l.begin(), l.end(), left);
      std::fill(r.begin(), r.end(), right);
      host.ProcessBlock(element, 4096, channels);
    }
  }

  TestSupport::TestElementHost host{String("DC Host"), 4096};
  DSP::DCOffset::DCOffset stereo{&host, DSP::kChannelConfigStereo, 48000.0f};
};

TEST_F(DCOffsetMeterTest, SizesItselfMakesItsLabelsAndAttachesToTheElement) {
  EXPECT_FALSE(stereo.IsMeterWatched());
  auto meter = make(&stereo);
  EXPECT_TRUE(stereo.IsMeterWatched());
  EXPECT_EQ(meter->getWidth(), 35);
  EXPECT_EQ(meter->getHeight(), 210);
  EXPECT_EQ(meter->getMeterArea(), UI::Rect(3, 39, 15, 194));
  // The labels are looked up through the root window, not through the meter.
  UI::Window* left = root->findChild(String("BitMeter L"));
  UI::Window* right = root->findChild(String("BitMeter R"));
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  // The cast is unchecked and relies on the label being a Text window.
  EXPECT_EQ(static_cast<UI::Text*>(left)->getText(), String("L"));
  EXPECT_EQ(static_cast<UI::Text*>(right)->getText(), String("R"));
  EXPECT_EQ(left->getOwnAlpha(), 135);
  EXPECT_EQ(left->getProperty<unsigned int>("Color").value_or(0), 0x80405060u);
  meter->setProperty<unsigned int>("Channel Height", 100u);
  EXPECT_EQ(meter->getHeight(), 210) << "later changes never resize";
}

// H = 180, -60..0 dB unless the case says otherwise.
TEST_F(DCOffsetMeterTest, ValuesMapToPixelsFromTheCentreLine) {
  auto meter = make(&stereo);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The centre is at half the height and each half spans the dB range. 0.1 is -20 dB, 40 of 60 dB
  // above the floor, so it lies 60 of 90 rows from the centre: 30, or 150 when negative. 4.0 is
  // above 0 dB and stops at the top. Values at or below the floor and NaN stay at the centre, and
  // so does everything when both limits are equal.
  struct Case {
    float value;
    int offset;
    unsigned height;
    float lo, hi;
  } cases[] = {
      {0.0f, 90, 180, -60, 0},   {nan, 90, 180, -60, 0},    {-nan, 90, 180, -60, 0},  {0.001f, 90, 180, -60, 0},
      {-0.001f, 90, 180, -60, 0}, {1.0f, 0, 180, -60, 0},   {-1.0f, 180, 180, -60, 0}, {4.0f, 0, 180, -60, 0},
      {0.1f, 30, 180, -60, 0},   {-0.1f, 150, 180, -60, 0}, {0.5f, 90, 181, -20, -20}, {-0.5f, 91, 181, -20, -20},
      {nan, 90, 181, -20, -20},  {0.01f, 45, 181, -80, 0},  {1e-37f, 90, 180, -60, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " H " << c.height << " " << c.lo << ".." << c.hi);
    // All three properties are set in each round because the cases share one meter. The mapping
    // follows a new height at once, although the window keeps its size.
    meter->setProperty<unsigned int>("Channel Height", c.height);
    meter->setProperty<float>("Minimum Meter DB", c.lo);
    meter->setProperty<float>("Maximum Meter DB", c.hi);
    EXPECT_EQ(meter->valueToOffset(c.value), c.offset);
  }
}

// The reset covers every channel of the DC-offset element, with or
// without a global element, and whatever the global element's layout.
TEST_F(DCOffsetMeterTest, AResetClearsTheRangesOfTheElementsOwnChannels) {
  DSP::ElementDescription description;
  description.Name = String("Global");
  auto monoGlobal = std::make_unique<DSP::CompositeElement>(
      std::make_shared<DSP::DCOffset::DCOffset>(&host, DSP::kChannelConfigMono, 48000.0f), description);
  // One channel fewer than the stereo element: a reset that counted the global element's channels
  // would leave channel 1 uncleared.
  ASSERT_EQ(monoGlobal->GetNumChannels(), 1u);
  for (DSP::CompositeElement* global : {static_cast<DSP::CompositeElement*>(nullptr), monoGlobal.get()}) {
    SCOPED_TRACE(global ? "a mono global element" : "no global element");
    auto meter = std::make_unique<DCOffsetMeter>(frame, root, String("DC Offset Meter"), global, &stereo);
    // Played in each round, since the press in the previous one cleared the ranges. The positive
    // left offset raises the high end, the negative right one lowers the low end.
    play(stereo, 0.01f, -0.02f);
    float current, lo, hi;
    stereo.GetDCValues(0, current, lo, hi);
    ASSERT_GT(hi, 0.001f);
    stereo.GetDCValues(1, current, lo, hi);
    ASSERT_LT(lo, -0.001f);
    EXPECT_TRUE(meter->onMouseLeftPress(UI::Point(5, 5), 0));
    for (unsigned c = 0; c < 2; ++c) {
      stereo.GetDCValues(c, current, lo, hi);
      EXPECT_EQ(lo, 0.0f) << c;
      EXPECT_EQ(hi, 0.0f) << c;
      EXPECT_NE(current, 0.0f) << "the current value stays";
    }
    int clicks = 0;
    meter->rightClicked().connect(root, [&clicks]() { ++clicks; });
    EXPECT_TRUE(meter->onMouseRightPress(UI::Point(5, 5), 0));
    EXPECT_EQ(clicks, 1);
  }
}

TEST_F(DCOffsetMeterTest, GoldenStereoRangesAndCurrentLines) {
  auto meter = make(&stereo);
  play(stereo, 0.01f, -0.05f);
  // The weaker second signal moves the current lines back towards the centre while the ranges
  // still reach out to the first one. Even 0.002, about -54 dB, is above the -60 dB floor.
  play(stereo, 0.002f, -0.01f);
  EXPECT_TRUE(matchesGolden(render(meter.get()), "dc_offset_meter_stereo"));
}

// A mono element: the right meter repeats the left one.
TEST_F(DCOffsetMeterTest, AMonoElementShowsOnBothMeters) {
  DSP::DCOffset::DCOffset mono(&host, DSP::kChannelConfigMono, 48000.0f);
  auto meter = make(&mono);
  std::vector<float> samples(4096, 0.05f);
  float* channels[] = {samples.data()};
  for (int i = 0; i < 12; ++i) host.ProcessBlock(mono, 4096, channels);
  const golden::Pixels p = render(meter.get());
  // Columns 8 and 26 lie at the same place within the two meters, 18 pixels apart.
  for (int y = 15; y <= 195; ++y) EXPECT_EQ(p.at(3 + 5, y), p.at(3 + 12 + 6 + 5, y)) << y;
  const unsigned range = 0xFFF24724u;
  int rangeRows = 0;
  for (int y = 15; y <= 195; ++y) rangeRows += p.at(8, y) == range;
  // Guards against two columns that match only because both are empty. 0.05 is about -26 dB, some
  // 51 of the 90 rows above the centre, so ten is easily passed.
  EXPECT_GT(rangeRows, 10);
}

}  // namespace
