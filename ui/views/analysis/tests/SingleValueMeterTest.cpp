/*
 * Drives a small meter widget through its setters, its properties and a fake result stream, then
 * reads back the pixel bounds, alpha, colour and text of the boxes it is made of. A value reaches
 * the picture in two ways: setValue called directly, or a batch delivered through the stream. The
 * fixture supplies the frame, root window and canvas, and wraps each test in a check on a shared
 * scale-law counter. Many setters only store their argument, so the expected rectangles depend on
 * whether a layout or a new value came after the setter. The tests delete the meters they create
 * themselves.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/FakeMeterDelegates.h"
#include "ui/core/WindowFactory.h"
#include "ui/views/analysis/SingleValueMeter.h"
#include "ui/widgets/Box.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/sliders/ScaleLaws.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using DSP::Meter::SingleValueResult;
using UI::SingleValueMeter;
using Stream = TestSupport::FakeMeterDelegate<SingleValueResult>;

// Position plus size, unlike UI::Rect, which is built from edges. That makes an empty fill easy to
// write down: {51, 1, 0, 7} is a box at column 51 with no width.
struct Bounds {
  int x, y, w, h;
  bool operator==(const Bounds& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

// GoogleTest finds this operator through the argument's namespace and uses it to print both
// rectangles when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Bounds& b) {
  return os << "(" << b.x << ", " << b.y << ", " << b.w << ", " << b.h << ")";
}

// The position is the window's own getRect, which is relative to its parent, so a meter's child
// boxes are measured from the meter's corner.
Bounds boundsOf(const UI::Window* w) {
  return Bounds{w->getRect().left, w->getRect().top, w->getWidth(), w->getHeight()};
}

// Keeps the order given, so the last argument is the newest result of the batch.
std::vector<SingleValueResult> values(std::initializer_list<float> vs) {
  std::vector<SingleValueResult> out;
  for (float v : vs) {
    SingleValueResult r;
    r.value = v;
    out.push_back(r);
  }
  return out;
}

// Two fixed decimals behind a prefix: 0.5 becomes "v=0.50". The prefix shows that a readout text
// really came through this function.
String formatValue(float v) { return String("v=").Arg(double(v), 2, checked_value<char>('f')); }

class SingleValueMeterTest : public widget_test::WidgetFixture {
 protected:
  // The counter is reached without an object, so anything left from an earlier test would be
  // charged to this one unless it is cleared first.
  SingleValueMeterTest() { UI::ScaleLaws::resetGuardCount(); }
  ~SingleValueMeterTest() override {
    // Runs after every test body, so even a test that only looks at colours fails if a scale law
    // was called with bad arguments. It has to be an EXPECT, because the ASSERT macros return from
    // the function and do not compile in a destructor.
    EXPECT_EQ(0u, UI::ScaleLaws::guardCount()) << "the meter handed a scale law arguments out of its domain";
  }

  // A meter of the given size and range, bar or tick, at (x, y) in the root.
  SingleValueMeter* meter(bool vertical, int w, int h, value_range<float> range, bool bar = true,
                          SingleValueMeter::Formatter f = SingleValueMeter::Formatter(), UI::Window* parent = nullptr,
                          Stream* stream = nullptr) {
    // A null parent means root here, so a meter with no parent at all must be constructed
    // directly. The caller owns the returned pointer.
    auto* m = new SingleValueMeter(frame, parent ? parent : root, "Meter", stream ? stream->get() : nullptr, f);
    m->setVertical(vertical);
    m->setBarMode(bar);
    m->setRange(range);
    // Comes last because orientation and bar mode do not move the fill until the next layout or
    // value; setting the bounds earlier would leave the boxes laid out for the old settings.
    m->setBounds(0, 0, w, h);
    return m;
  }
};

TEST_F(SingleValueMeterTest, FillAndTickRectanglesFollowTheValueAxis) {
  struct Case {
    const char* label;
    bool vertical;
    int w, h;
    value_range<float> range;
    bool bar;
    float value;
    Bounds fill;
  };
  const Case cases[] = {
      {"horizontal bar +0.5", false, 101, 9, {-1, 1}, true, 0.5f, {50, 1, 25, 7}},
      {"horizontal bar -0.5", false, 101, 9, {-1, 1}, true, -0.5f, {26, 1, 25, 7}},
      {"horizontal bar 0", false, 101, 9, {-1, 1}, true, 0.0f, {51, 1, 0, 7}},
      {"horizontal bar +2 clamps", false, 101, 9, {-1, 1}, true, 2.0f, {50, 1, 50, 7}},
      {"horizontal bar -2 clamps", false, 101, 9, {-1, 1}, true, -2.0f, {1, 1, 50, 7}},
      {"horizontal tick +0.5", false, 101, 9, {-1, 1}, false, 0.5f, {74, 1, 3, 7}},
      {"horizontal tick 0", false, 101, 9, {-1, 1}, false, 0.0f, {49, 1, 3, 7}},
      {"vertical bar +0.5", true, 9, 81, {-1, 1}, true, 0.5f, {1, 21, 7, 20}},
      {"vertical bar -0.5", true, 9, 81, {-1, 1}, true, -0.5f, {1, 40, 7, 20}},
      // Negative values take the positive side's scale: -2 is as long as -1.
      {"lopsided -2", false, 90, 9, {-2, 1}, true, -2.0f, {31, 1, 30, 7}},
      {"lopsided -1", false, 90, 9, {-2, 1}, true, -1.0f, {31, 1, 30, 7}},
      {"default range", true, 9, 81, {0, 1}, true, 0.25f, {1, 62, 7, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SingleValueMeter* m = meter(c.vertical, c.w, c.h, c.range, c.bar);
    m->setValue(c.value);
    EXPECT_TRUE(m->valueFill->isVisible());
    EXPECT_EQ(c.fill, boundsOf(m->valueFill));
    // The track takes the full area, while the fill is inset by the border across the value axis:
    // 9 pixels less 1 on either side leaves 7.
    EXPECT_EQ(Bounds({0, 0, c.w, c.h}), boundsOf(m->track));
    delete m;
  }
}

TEST_F(SingleValueMeterTest, CenterLineOnlyWhenZeroLiesStrictlyInsideTheRange) {
  struct Case {
    const char* label;
    bool vertical;
    value_range<float> range;
    bool shown;
    Bounds line;
  };
  // An end of the range that equals zero does not count as inside. Rows that expect no line leave
  // its bounds empty, and the loop does not compare them.
  const Case cases[] = {
      {"horizontal", false, {-1, 1}, true, {50, 0, 1, 9}},
      {"vertical", true, {-1, 1}, true, {0, 40, 9, 1}},
      {"zero at the bottom", true, {0, 1}, false, {}},
      {"zero at the top", true, {-1, 0}, false, {}},
      {"all positive", false, {1, 2}, false, {}},
      {"all negative", false, {-2, -1}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The odd lengths give zero a middle pixel of its own: column 50 of 101, row 40 of 81.
    SingleValueMeter* m = c.vertical ? meter(true, 9, 81, c.range) : meter(false, 101, 9, c.range);
    EXPECT_EQ(c.shown, m->centerLine->isVisible());
    if (c.shown) {
      EXPECT_EQ(c.line, boundsOf(m->centerLine));
    }
    delete m;
  }

  // A range change moves the line at once, and hides it again.
  SingleValueMeter* m = meter(false, 101, 9, {0, 1});
  // Zero now lies three quarters of the way from -3 to 1, which puts the line in column 75 without
  // a new layout or value.
  m->setRange(value_range<float>(-3, 1));
  EXPECT_TRUE(m->centerLine->isVisible());
  EXPECT_EQ(Bounds({75, 0, 1, 9}), boundsOf(m->centerLine));
  m->setRange(value_range<float>(0, 5));
  EXPECT_FALSE(m->centerLine->isVisible());
  delete m;
}

TEST_F(SingleValueMeterTest, DefaultMeterShowsNoCenterLineBox) {
  // The line box starts at 100 x 100; with the default range (0, 1) it must
  // not cover the meter in white.
  auto* m = new SingleValueMeter(frame, root, "Meter", nullptr, SingleValueMeter::Formatter());
  // No range is set before this, so the meter still has its default one. The shared helper would
  // have called setRange.
  m->setBounds(0, 0, 12, 40);
  m->setValue(0.5f);
  const golden::Pixels pixels = render(m, 0xFF000000u);
  int white = 0;
  // The mask drops alpha, so only the colour counts, and each comparison adds 0 or 1. The center
  // line is white by default, so a line box left showing would be counted here.
  for (uint32_t p : pixels.argb) white += (p & 0xFFFFFFu) == 0xFFFFFFu;
  EXPECT_EQ(0, white);
  EXPECT_FALSE(m->centerLine->isVisible());
  delete m;
}

TEST_F(SingleValueMeterTest, EmptyRangeDrawsNoFillAndRecovers) {
  // Equal ends and an inverted pair are both treated as empty, whether or not zero is one of the
  // ends.
  const value_range<float> empties[] = {{1, 1}, {0, 0}, {2, 1}};
  for (const value_range<float>& r : empties) {
    SCOPED_TRACE(r.min);
    SingleValueMeter* m = meter(false, 101, 9, r);
    m->setValue(0.5f);
    EXPECT_FALSE(m->valueFill->isVisible());
    // Tick mode is tried as well, since a tick has a fixed width and could be shown even where a
    // bar would have no length.
    m->setBarMode(false);
    m->setValue(-0.5f);
    EXPECT_FALSE(m->valueFill->isVisible());
    // Recovery needs no new meter: a sound range followed by a value brings the fill back. Tick
    // mode is still on, hence the three pixels around column 75.
    m->setRange(value_range<float>(-1, 1));
    m->setValue(0.5f);
    EXPECT_TRUE(m->valueFill->isVisible());
    EXPECT_EQ(Bounds({74, 1, 3, 7}), boundsOf(m->valueFill));
    delete m;
  }
}

TEST_F(SingleValueMeterTest, ResultsShowTheNewestValueAndEmptyBatchesChangeNothing) {
  Stream stream("Correlation");
  SingleValueMeter* m = meter(false, 101, 9, {-1, 1}, true, &formatValue, nullptr, &stream);
  EXPECT_EQ(1, stream.subscribers());
  std::vector<SingleValueResult> batch = values({-0.9f, 0.1f, 0.5f});
  stream.deliver(batch);
  // Only the last of the three results is kept; the earlier ones leave no trace in the value, the
  // fill or the text.
  EXPECT_EQ(0.5f, m->value);
  EXPECT_EQ(Bounds({50, 1, 25, 7}), boundsOf(m->valueFill));
  ASSERT_NE(nullptr, m->readout);
  EXPECT_EQ(String("v=0.50"), m->readout->getText());

  stream.deliver(std::vector<SingleValueResult*>());
  EXPECT_EQ(0.5f, m->value);
  EXPECT_EQ(Bounds({50, 1, 25, 7}), boundsOf(m->valueFill));
  EXPECT_EQ(String("v=0.50"), m->readout->getText());

  // Reset behaves like a new value of 0: the fill shrinks to no width and the text goes through
  // the formatter again.
  m->reset();
  EXPECT_EQ(0.0f, m->value);
  EXPECT_EQ(Bounds({51, 1, 0, 7}), boundsOf(m->valueFill));
  EXPECT_EQ(String("v=0.00"), m->readout->getText());
  // The meter goes while the stream still exists, so the subscriber count can show that its
  // destructor unsubscribed.
  delete m;
  EXPECT_EQ(0, stream.subscribers());
}

TEST_F(SingleValueMeterTest, WithoutFormatterTheReadoutKeepsItsText) {
  SingleValueMeter* m = meter(false, 101, 9, {-1, 1});
  m->setReadoutText(String("Balance"));
  // With an empty formatter a new value moves the fill but does not touch the text, so a fixed
  // caption survives.
  m->setValue(0.25f);
  EXPECT_EQ(String("Balance"), m->readout->getText());
  delete m;
}

TEST_F(SingleValueMeterTest, OrientationAndModeWaitForTheNextLayoutOrValue) {
  SingleValueMeter* m = meter(false, 101, 9, {-1, 1});
  m->setValue(0.5f);
  m->setVertical(true);
  m->setBarMode(false);
  EXPECT_EQ(Bounds({50, 1, 25, 7}), boundsOf(m->valueFill)) << "unchanged until laid out";
  // The layout reuses the stored value; setValue is not called again. On 81 rows 0.5 lies at row
  // 20, so the tick covers rows 19 to 21.
  m->setBounds(0, 0, 9, 81);
  EXPECT_EQ(Bounds({1, 19, 7, 3}), boundsOf(m->valueFill));
  EXPECT_EQ(Bounds({0, 40, 9, 1}), boundsOf(m->centerLine));
  delete m;
}

TEST_F(SingleValueMeterTest, EnabledLookSelectsTheTrackAndFillOpacity) {
  SingleValueMeter* m = meter(false, 101, 9, {-1, 1});
  // Values above 255 are clamped, so 300 is stored as 255. The center line's alpha follows a
  // different rule, shown in the colour test.
  m->setProperty<unsigned int>("Track Alpha", 300u);
  EXPECT_EQ(255u, m->trackAlpha);
  EXPECT_EQ(255, m->track->getOwnAlpha());
  m->setProperty<unsigned int>("Track Alpha", 200u);
  m->setProperty<unsigned int>("Track Alpha Disabled", 60u);
  EXPECT_EQ(200, m->track->getOwnAlpha()) << "enabled look";

  m->setMeterEnabled(false);
  EXPECT_FALSE(m->isMeterEnabled());
  EXPECT_EQ(60, m->track->getOwnAlpha());
  EXPECT_EQ(255, m->valueFill->getOwnAlpha()) << "no tick alpha given yet";
  // A new enabled alpha must not bring the enabled look back.
  m->setProperty<unsigned int>("Track Alpha", 180u);
  EXPECT_EQ(60, m->track->getOwnAlpha());
  m->setProperty<unsigned int>("Tick Alpha Disabled", 90u);
  EXPECT_EQ(90, m->valueFill->getOwnAlpha());

  m->setMeterEnabled(true);
  EXPECT_EQ(180, m->track->getOwnAlpha());
  EXPECT_EQ(255, m->valueFill->getOwnAlpha());
  delete m;
}

TEST_F(SingleValueMeterTest, ColourPropertiesReachTheirBoxes) {
  // The entry has to be in the canvas palette before the property names it, because the colour is
  // expected right after the property is set.
  canvas->setPaletteColor(String("MeterTrack"), 0xFF123456u);
  SingleValueMeter* m = meter(false, 101, 9, {-1, 1});
  EXPECT_EQ(0xFFFFAA00u, m->track->getColor());
  EXPECT_EQ(0xFFFFAA00u, m->valueFill->getColor());
  EXPECT_EQ(0xFFFFFFFFu, m->centerLine->getColor());
  EXPECT_EQ(0xFFFFFFFFu, m->readout->getColor());

  m->setProperty<String>("Track Color Palette ID", String("MeterTrack"));
  EXPECT_EQ(0xFF123456u, m->track->getColor());
  // An unknown palette name yields colour 0, which is fully transparent, and does not keep the
  // previous colour. A colour set directly afterwards takes over again.
  m->setProperty<String>("Tick Color Palette ID", String("No Such Entry"));
  EXPECT_EQ(0u, m->tickColor);
  EXPECT_EQ(0u, m->valueFill->getColor());
  m->setProperty<unsigned int>("Tick Color", 0xFF00FF00u);
  EXPECT_EQ(0xFF00FF00u, m->valueFill->getColor());
  m->setProperty<unsigned int>("Center Line Color", 0xFF0000FFu);
  EXPECT_EQ(0xFF0000FFu, m->centerLine->getColor());
  // Only the low byte is kept: 0x180 becomes 0x80, where clamping would have given 255.
  m->setProperty<unsigned int>("Center Line Alpha", 0x180u);
  EXPECT_EQ(0x80, m->centerLine->getOwnAlpha());
  m->setReadoutColor(0xFFFF0000u);
  EXPECT_EQ(0xFFFF0000u, m->readout->getColor());

  m->setProperty<bool>("Draw Track", false);
  EXPECT_FALSE(m->track->isVisible());
  m->setProperty<bool>("Draw Track", true);
  EXPECT_TRUE(m->track->isVisible());
  delete m;
}

TEST_F(SingleValueMeterTest, ScaleAndBorderApplyAtTheNextValue) {
  SingleValueMeter* m = meter(false, 101, 9, {-1, 1});
  m->setValue(0.25f);
  EXPECT_EQ(Bounds({50, 1, 13, 7}), boundsOf(m->valueFill));  // 12.5 rounds away from zero
  m->setProperty<UI::SliderScaleType>("Meter Scale", UI::ScaleSquareRoot);
  m->setProperty<unsigned int>("Track Border Thickness", 3u);
  EXPECT_EQ(Bounds({50, 1, 13, 7}), boundsOf(m->valueFill));
  // The same value as before, yet the fill is computed again, so setValue must not return early
  // for an unchanged value. The border of 3 leaves 9 - 6 = 3 pixels across.
  m->setValue(0.25f);
  EXPECT_EQ(Bounds({50, 3, 25, 3}), boundsOf(m->valueFill)) << "sqrt(0.25) of 50 pixels";

  // The field alone: the property keeps its value.
  m->setMeterScale(UI::ScaleLinear);
  // Back on the linear scale: 13 pixels again, although the property still reports the square
  // root.
  m->setValue(0.25f);
  EXPECT_EQ(13, m->valueFill->getWidth());
  EXPECT_EQ(UI::ScaleSquareRoot, m->getProperty<UI::SliderScaleType>("Meter Scale").get());

  // A border wider than half the meter leaves no fill across, not a negative one.
  m->setProperty<unsigned int>("Track Border Thickness", 6u);
  // 9 - 2 * 6 would be -3; the height stops at 0.
  m->setValue(0.25f);
  EXPECT_EQ(0, m->valueFill->getHeight());
  delete m;
}

TEST_F(SingleValueMeterTest, ReadoutSitsBelowTheMeterInItsParent) {
  auto* panel = new UI::Window(frame, root, "Panel");
  panel->setBounds(100, 50, 200, 200);
  auto* m = new SingleValueMeter(frame, panel, "Balance Meter", nullptr, &formatValue);
  ASSERT_NE(nullptr, m->readout);
  EXPECT_EQ(panel, m->readout->getParent()) << "moved into the meter's parent";
  EXPECT_EQ(String("Balance Meter Readout Text"), m->readout->getName());
  m->setBounds(30, 40, 10, 50);
  EXPECT_EQ(30, m->readout->getRect().left);
  // The readout's top is the meter's top plus its height, 40 + 50, in the panel's coordinates; the
  // panel's own position does not enter.
  EXPECT_EQ(90, m->readout->getRect().top);

  m->setReadoutXOffset(-4);
  m->setReadoutYOffset(2);
  EXPECT_EQ(26, m->readout->getRect().left);
  EXPECT_EQ(92, m->readout->getRect().top);

  // Layout metrics 0 and 1 are the offsets; others change nothing.
  m->onMetricChanged(0, 5);
  m->onMetricChanged(1, -1);
  m->onMetricChanged(2, 77);
  EXPECT_EQ(5, m->getProperty<int>("Readout X Offset").get());
  EXPECT_EQ(-1, m->getProperty<int>("Readout Y Offset").get());
  EXPECT_EQ(35, m->readout->getRect().left);
  EXPECT_EQ(89, m->readout->getRect().top);

  m->setReadoutVisible(false);
  EXPECT_FALSE(m->readout->isVisible());

  // The parent owns the readout; once it is gone the meter leaves it alone.
  delete m->readout;
  EXPECT_EQ(nullptr, m->readout);
  // Value, text and layout would each touch the readout, so each must cope with the null pointer.
  m->setValue(0.5f);
  m->setReadoutText(String("x"));
  m->setBounds(0, 0, 10, 50);
  delete m;
  delete panel;
}

TEST_F(SingleValueMeterTest, ChildrenNamesOrderAndLayoutModes) {
  // Built directly because the fixture's helper would put the meter into root, and the readout
  // would then move out of the child list checked here.
  auto* m = new SingleValueMeter(frame, nullptr, "Solo", nullptr, SingleValueMeter::Formatter());
  EXPECT_EQ(UI::Window::LayoutFactoryMade, m->getDynamicLayout());
  std::vector<std::string> names;
  for (UI::Window* c : m->getChildren()) {
    names.push_back(c->getName().CStr());
    EXPECT_EQ(UI::Window::LayoutCodeMadeNoGeometry, c->getDynamicLayout()) << c->getName().CStr();
  }
  // Without a parent the readout stays with the meter; the boxes draw track
  // first, center line last.
  EXPECT_EQ((std::vector<std::string>{"Solo Readout Text", "Solo Track", "Solo Value Fill", "Solo Center Line"}),
            names);
  EXPECT_TRUE(m->findProperty("Single Value Result Delegate") != nullptr);
  delete m;
}

// Covers creation by type name, the way back from an object to its type name, and the property
// deserializer that a layout needs for the meter scale.
TEST_F(SingleValueMeterTest, LayoutTypeMakesAMeterWithoutDelegate) {
  UI::WindowFactory factory;
  UI::registerSimpleWindowTypes(factory);
  ASSERT_TRUE(factory.isRegistered("Single Value Meter"));
  UI::Window* w = factory.create("Single Value Meter", frame, root, "Layout Meter");
  auto* m = dynamic_cast<SingleValueMeter*>(w);
  ASSERT_NE(nullptr, m);
  // A meter made by the factory has no stream and no formatter, so it shows values only through
  // direct calls.
  EXPECT_EQ(nullptr, m->getResultDelegate());
  EXPECT_TRUE(m->formatter.empty());
  EXPECT_EQ(String("Single Value Meter"), factory.getTypeName(m).get());
  EXPECT_TRUE(canvas->getPropertySerializer().hasDeserializer(String("Meter Scale")));

  // A name taken earlier keeps its creator.
  UI::WindowFactory taken;
  taken.registerType<UI::Window>("Single Value Meter");
  // Registering over an existing name must not replace it, so the type still creates a plain
  // window and the cast gives null.
  UI::registerSimpleWindowTypes(taken);
  UI::Window* plain = taken.create("Single Value Meter", frame, root, "Plain");
  EXPECT_EQ(nullptr, dynamic_cast<SingleValueMeter*>(plain));
  delete plain;
  delete w;
}

TEST_F(SingleValueMeterTest, HorizontalBalanceMeterPicture) {
  SingleValueMeter* m = meter(false, 41, 9, {-1, 1});
  m->setProperty<unsigned int>("Track Color", 0xFF303840u);
  m->setProperty<unsigned int>("Tick Color", 0xFFFFAA00u);
  // On 41 columns zero is column 20 and each side is 20 long, so the bar is 12 wide and covers
  // columns 9 to 20.
  m->setValue(-0.6f);
  EXPECT_TRUE(matchesGolden(render(m), "single_value_meter_bar"));
  delete m;
}

}  // namespace
