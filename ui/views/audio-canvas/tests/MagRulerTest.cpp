#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "TsBase/Util/CheckedMath.h"
#include "ui/views/audio-canvas/AudioCanvas.h"
#include "ui/views/audio-canvas/MagRuler.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Point;

std::vector<std::string> texts(const UI::MagRuler& ruler) {
  std::vector<std::string> out;
  for (const auto& l : ruler.getLabels()) out.push_back(l.text.StdString());
  return out;
}

class MagRulers : public widget_test::WidgetFixture {
 protected:
  MagRulers() {
    useTestFonts();
    String::SetDecimalSeparatorForTesting('.');
    scale.setScaleType(UI::MagScaleType::Decibel);
    scale.setParamRange({-400, 50});
    scale.setDefaults({-60, 0});
  }
  ~MagRulers() override { String::SetDecimalSeparatorForTesting(0); }
  std::unique_ptr<UI::MagRuler> make(int rows, value_range<float> range, bool translucent = false) {
    scale.setLength(rows);
    scale.setRange(range, true, false);
    auto ruler = std::make_unique<UI::MagRuler>(&audio, frame, root, "Mag Ruler", &scale, false, 30, false, false,
                                                translucent, false, checked_value<unsigned int>(0u),
                                                checked_value<unsigned int>(), true);
    ruler->setBounds(0, 0, 30, rows);
    ruler->updateLayout();
    return ruler;
  }
  UI::AudioCanvas audio{44100};
  UI::MagScale scale{"Mag"};
};

TEST_F(MagRulers, StepsAndDecimalsFollowTheDecibelsPerPixel) {
  struct Case {
    const char* what;
    int rows;
    value_range<float> range;
    int maxDecimals;
    std::vector<std::string> first;
    int decimals;
    size_t minorPerStep;
  };
  const Case cases[] = {
      // 0.35 dB a pixel, m = 7: steps of 10 with four minor ticks. The label
      // of 0 dB on the top row does not fit and is dropped.
      {"m = 7", 200, {-70, 0}, 4, {"10", "20", "30"}, 0, 4},
      // m = 0.3: steps of 0.5 with one decimal, trailing zeros kept.
      {"m = 0.3", 200, {-3, 0}, 4, {"0.5", "1.0", "1.5"}, 1, 4},
      // m = 0.15: steps of 0.2 and one minor tick halfway. The label of
      // 0.2 dB would touch the caption's shadow and is dropped.
      {"m = 0.15", 200, {-1.5f, 0}, 4, {"0.4", "0.6", "0.8"}, 1, 1},
      // m = 0.03: steps of 0.05, two decimals capped at one.
      {"m = 0.03, one decimal at most", 200, {-0.3f, 0}, 1, {}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scale.setLength(c.rows);
    scale.setRange(c.range, true, false);
    UI::MagRuler ruler(&audio, frame, root, "Mag Ruler", &scale, false, 30, false, false, false, false,
                       checked_value<unsigned int>(0u), checked_value<unsigned int>(), true);
    ruler.maxDecimals = c.maxDecimals;
    ruler.setBounds(0, 0, 30, c.rows);
    ruler.updateLayout();
    const std::vector<std::string> t = texts(ruler);
    ASSERT_GE(t.size(), c.first.size());
    for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(t[i], c.first[i]);
    for (const std::string& text : t) {
      const size_t point = text.find('.');
      EXPECT_EQ(point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1), c.decimals) << text;
    }
    if (c.minorPerStep == 0) continue;
    const size_t steps = ruler.getMajorTicks().size();
    EXPECT_NEAR(static_cast<double>(ruler.getMinorTicks().size()), static_cast<double>(steps * c.minorPerStep),
                static_cast<double>(c.minorPerStep));
  }
}

// The last value of a "+ Inf." law reaching below -300 dB stands for zero
// gain: its tick sits on that pixel (the bottom edge), no minor tick lies below
// it, and the bottom label reads "-Inf." inside the rows, also with absolute
// values, clear of the crowded labels above it.
TEST_F(MagRulers, TheInfiniteLawsEndAtZeroGain) {
  scale.setScaleType(UI::MagScaleType::Db120PlusInf);
  for (int rows : {200, 400, 800}) {
    for (bool absolute : {true, false}) {
      SCOPED_TRACE(rows);
      SCOPED_TRACE(absolute);
      auto ruler = make(rows, {-400, 0});
      ruler->setProperty<bool>("Use Absolute Value", absolute);
      ASSERT_FALSE(ruler->getMajorTicks().empty());
      const float zero = static_cast<float>(scale.getPixelForGain(false, 0.0));
      EXPECT_FLOAT_EQ(ruler->getMajorTicks().back(), zero);
      for (float p : ruler->getMinorTicks()) EXPECT_LE(p, zero);
      const auto& labels = ruler->getLabels();
      ASSERT_GE(labels.size(), 2u);
      EXPECT_EQ(labels.back().text.StdString(), "-Inf.");
      const UI::Rect r = labels.back().label->getRect();
      EXPECT_LE(r.bottom + 1, rows - 1);
      EXPECT_TRUE(labels.back().label->isVisible());
      const UI::Rect above = labels[labels.size() - 2].label->getRect();
      EXPECT_LT(above.bottom, r.top);
      for (const auto& l : labels) EXPECT_NE(l.text.StdString(), absolute ? "400" : "-400");
    }
  }
}

// A framed ruler over -40..0 dB on 120 rows, with its caption, labels and
// ticks, drawn.
TEST_F(MagRulers, ADrawnRulerMatchesItsReferencePicture) {
  auto ruler = make(120, {-40, 0});
  EXPECT_TRUE(matchesGolden(widget_test::renderAlone(ruler.get()), "mag_ruler_framed"));
}

TEST_F(MagRulers, LabelsKeepTheirDistanceAndTheOffsetMovesOnlyTheLabels) {
  auto ruler = make(200, {-70, 0});
  const auto& labels = ruler->getLabels();
  ASSERT_GE(labels.size(), 2u);
  for (size_t i = 1; i < labels.size(); ++i)
    EXPECT_GE(labels[i].row - labels[i - 1].row, labels[i].label->getHeight());
  const std::vector<float> ticks = ruler->getMajorTicks();
  const int top = labels[1].label->getRect().top;
  ruler->setProperty<int>("Label Y Offset", 5);
  EXPECT_EQ(ruler->getLabels()[1].label->getRect().top, top + 5);
  EXPECT_EQ(ruler->getMajorTicks(), ticks);
  // "Use Absolute Value" off: the numbers keep their sign.
  ruler->setProperty<bool>("Use Absolute Value", false);
  EXPECT_EQ(ruler->getLabels()[0].text.StdString(), "-10");
}

// The caption and the labels as drawn, shadows included, lie apart for any
// height of the ruler, and laying the ruler out again keeps the same labels.
TEST_F(MagRulers, NoLabelIsKeptUnderTheCaption) {
  for (value_range<float> range : {value_range<float>{-20, 0}, value_range<float>{-40, 0}, value_range<float>{-70, 6}})
    for (int rows = 100; rows <= 260; rows += 3) {
      SCOPED_TRACE(std::to_string(rows) + " rows over " + std::to_string(range.min) + ".." + std::to_string(range.max));
      auto ruler = make(rows, range);
      const UI::Rect caption = ruler->getCaption()->getRect();
      ASSERT_FALSE(ruler->getLabels().empty());
      for (const auto& l : ruler->getLabels()) {
        const UI::Rect r = l.label->getRect();
        EXPECT_TRUE(r.top > caption.bottom || r.bottom < caption.top)
            << l.text.StdString() << " at rows " << r.top << ".." << r.bottom << ", the caption at " << caption.top
            << ".." << caption.bottom;
      }
      const std::vector<std::string> first = texts(*ruler);
      ruler->setProperty<int>("Label Y Offset", 1);
      ruler->setProperty<int>("Label Y Offset", 0);
      EXPECT_EQ(texts(*ruler), first) << "laid out afresh";
    }
}

TEST_F(MagRulers, ATickColourAloneDoesNotRebuildTheLabels) {
  auto ruler = make(200, {-70, 0});
  int layouts = 0;
  ruler->layoutChanged.connect([&]() { ++layouts; });
  const UI::Text* first = ruler->getLabels().front().label.get();
  ruler->setProperty<checked_value<unsigned int>>("Tick Color", checked_value<unsigned int>(0xFF00FF00u));
  EXPECT_EQ(layouts, 0);
  EXPECT_EQ(ruler->getLabels().front().label.get(), first);
  widget_test::RecordingDrawContext dc;
  ruler->draw(dc);
  bool green = false;
  for (const auto& l : dc.lines) green = green || l.color == 0xFF00FF00u;
  EXPECT_TRUE(green) << "the next repaint takes it";
}

TEST_F(MagRulers, ATranslucentRulerTakesTheLabelColoursAlphaOnlyFromTheProperty) {
  auto ruler = make(200, {-70, 0}, true);
  EXPECT_EQ(ruler->labelColor, 0x5AE0E0E0u);
  EXPECT_EQ(ruler->shadowColor, 0x5A000000u);
  EXPECT_EQ(ruler->getLabels().front().label->getColor(), 0x5AE0E0E0u);
  ruler->setProperty<checked_value<unsigned int>>("Label Color", checked_value<unsigned int>(0xFF102030u));
  EXPECT_EQ(ruler->labelColor, 0xFF102030u);
  EXPECT_EQ(ruler->getCaption()->getColor(), 0xFF102030u);
}

TEST_F(MagRulers, WheelDragAndResetMoveTheScale) {
  auto ruler = make(200, {-70, 0});
  // Five notches out about the pointer: a span 1.1^5 as wide, in whole rows.
  ruler->onMouseWheel(Point(10, 100), -600, 0);
  const value_range<float> r = scale.getRange();
  EXPECT_NEAR((r.max - r.min) / 70.0f, std::pow(1.1f, 5.0f), 0.02);
  ruler->onMouseLeftDoubleClick(Point(10, 10), 0);
  EXPECT_EQ(scale.getRange(), value_range<float>(-60, 0));
  const float rowsPerDb = 199.9998f / 60;
  ruler->onMouseLeftPress(Point(10, 50), 0);
  ruler->onMouseMove(Point(10, 60), 0);
  EXPECT_NEAR(scale.getRange().max, 10 / rowsPerDb, 0.05) << "the content follows the pointer down";
  ruler->onMouseLeftRelease(Point(10, 60), 0);
  ruler->setTopFixed(true);
  ruler->onMouseLeftPress(Point(10, 50), 0);
  const value_range<float> held = scale.getRange();
  ruler->onMouseMove(Point(10, 80), 0);
  EXPECT_EQ(scale.getRange(), held) << "no scrolling while the top is fixed";
  ruler->onMouseLeftRelease(Point(10, 80), 0);
  ruler->onMouseWheel(Point(10, 150), 120, 0);
  EXPECT_EQ(scale.getRange().max, held.max) << "the top stays";
  int clicks = 0;
  ruler->rightClick.connect([&]() { ++clicks; });
  ruler->onMouseRightRelease(Point(1, 1), 0);
  EXPECT_EQ(clicks, 1);
}

// With the centre fixed the wheel ignores the pointer: both ends move by the
// same decibels, the middle stays, the span shrinks by 1.1 a notch, and
// dragging does not scroll. Fixing the top afterwards lets the centre go.
TEST_F(MagRulers, ACentreFixedZoomMovesBothEndsAlike) {
  // On 201 rows the truncated new ends lie 91 and 90 rows from the middle:
  // only the moving of both ends alike keeps it.
  for (int row : {20, 100, 180}) {
    SCOPED_TRACE(row);
    auto ruler = make(201, {-60, 0});
    ruler->setCenterFixed(true);
    EXPECT_TRUE(scale.panLocked);
    ruler->onMouseWheel(Point(10, row), 120, 0);
    const value_range<float> r = scale.getRange();
    EXPECT_NEAR(r.min + r.max, -60.0f, 1e-4f) << "the middle stays at -30 dB";
    EXPECT_NEAR(60.0f / (r.max - r.min), 1.1f, 0.02f);
    ruler->onMouseLeftPress(Point(10, 50), 0);
    ruler->onMouseMove(Point(10, 90), 0);
    ruler->onMouseLeftRelease(Point(10, 90), 0);
    EXPECT_EQ(scale.getRange(), r) << "no scrolling while the centre is fixed";
    ruler->setTopFixed(true);
    EXPECT_TRUE(scale.panLocked);
    ruler->onMouseWheel(Point(10, row), 120, 0);
    EXPECT_EQ(scale.getRange().max, r.max) << "the top stays and the centre no longer holds";
    EXPECT_GT(scale.getRange().min + scale.getRange().max, -60.0f + 1e-3f);
    ruler->setTopFixed(false);
    EXPECT_FALSE(scale.panLocked);
  }
}

}  // namespace

namespace {

TEST_F(MagRulers, LabelledTicksAreTheRowsOfTheLabels) {
  auto ruler = make(200, {-60, 0});
  std::vector<int> rows;
  for (const auto& l : ruler->getLabels()) rows.push_back(l.row);
  ASSERT_GT(rows.size(), 3u);
  EXPECT_EQ(ruler->getLabelledTicks(), rows);
  scale.setRange({-30, 0}, false, true);
  rows.clear();
  for (const auto& l : ruler->getLabels()) rows.push_back(l.row);
  EXPECT_EQ(ruler->getLabelledTicks(), rows) << "rebuilt with the labels";
}

// Across zero the labels read as the values do: "0" with no sign, no sign
// above it (a plus with "Plus Sign") and a minus below; with absolute values
// no sign at all, "Plus Sign" or not.
TEST_F(MagRulers, TheZeroLabelHasNoSign) {
  const struct {
    bool absolute, plus;
    std::vector<std::string> labels;
  } cases[] = {{false, false, {"2", "0", "-2", "-4", "-6", "-8"}},
               {true, false, {"2", "0", "2", "4", "6", "8"}},
               {false, true, {"+2", "0", "-2", "-4", "-6", "-8"}},
               {true, true, {"2", "0", "2", "4", "6", "8"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.absolute ? "absolute values" : "signed values") + (c.plus ? ", plus sign" : ""));
    auto ruler = make(240, {-9, 5});
    ruler->setProperty<bool>("Use Absolute Value", c.absolute);
    ruler->setProperty<bool>("Plus Sign", c.plus);
    ruler->updateLayout();
    EXPECT_EQ(texts(*ruler), c.labels);
  }
}

// With ticks on the right and "Labels Beside Ticks" each label, whatever
// its width, ends three empty columns left of its tick; without the property
// the labels start at the left edge. The Y offset from a style at the ends
// of int is bounded before it becomes a pixel.
TEST_F(MagRulers, LabelsBesideRightTicksEndShortOfThem) {
  scale.setLength(200);
  scale.setRange({-9, 12}, true, false);
  UI::MagRuler ruler(&audio, frame, root, "Mag Ruler", &scale, false, 40, true, false, false, false,
                     checked_value<unsigned int>(0u), checked_value<unsigned int>(), false);
  ruler.setBounds(0, 0, 40, 200);
  ruler.setProperty<bool>("Use Absolute Value", false);
  ruler.setProperty<bool>("Plus Sign", true);
  ruler.updateLayout();
  ASSERT_GE(ruler.getLabels().size(), 3u);
  for (const auto& l : ruler.getLabels()) EXPECT_EQ(l.label->getRect().left, 1) << l.text.StdString();
  const std::vector<float> ticks = ruler.getMajorTicks();
  ruler.setProperty<bool>("Labels Beside Ticks", true);
  std::set<int> widths;
  for (const auto& l : ruler.getLabels()) {
    // The ticks run from column 35 to 38.
    EXPECT_EQ(l.label->getRect().right, 31) << l.text.StdString();
    widths.insert(l.label->getWidth());
  }
  EXPECT_GE(widths.size(), 2u) << "labels of different widths";
  EXPECT_EQ(ruler.getMajorTicks(), ticks);
  for (int offset : {std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
    SCOPED_TRACE(offset);
    ruler.setProperty<int>("Label Y Offset", offset);
    for (const auto& l : ruler.getLabels()) EXPECT_LE(std::abs(l.label->getRect().top), 2 * Util::kMaxGeometry);
  }
}

}  // namespace
