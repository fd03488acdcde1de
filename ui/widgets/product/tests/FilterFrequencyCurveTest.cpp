/*
 * Tests how FilterFrequencyCurve turns response values into rows, a polyline, fill lines and
 * pixels, and how it works with its source. Values arrive either directly through setResponse or
 * from a FlatSource, whose signal makes the controller recompute before the curve takes the
 * result. Layout sets the number of points, so a curve needs its bounds before a change of the
 * source gives it rows. The expected numbers follow from the window height: value -16 lies on the
 * second row from the bottom and 10.5 on row 1.
 */
#include "ui/widgets/product/FilterFrequencyCurve.h"

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "ui/core/tests/ScratchResources.h"
#include "ui/widgets/product/FilterCurveController.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using Controller = UIControllers::FilterCurveController;

// A response source whose function fills every column with one value and
// counts its runs; `changed` is its trigger.
struct FlatSource {
  // Read when the function runs, so a new value reaches the curve only with the next emission of
  // changed.
  float value = 0.0f;
  int runs = 0;
  Signal<> changed;
  // The function captures this, so a FlatSource must stay where it was built. The controller is
  // declared after the signal it connects to and is destroyed before it.
  std::shared_ptr<Controller> controller = std::make_shared<Controller>(
      changed,
      [this](std::vector<float>& buffer) {
        ++runs;
        for (float& v : buffer) v = value;
      },
      0u);
};

class FilterFrequencyCurves : public widget_test::WidgetFixture {
 protected:
  // The default width of 102 gives 100 points, and the height of 100 makes 99 the bottom row. The
  // root window is the parent.
  UI::FilterFrequencyCurve* make(const std::shared_ptr<Controller>& controller, int w = 102, int h = 100) {
    auto* curve = new UI::FilterFrequencyCurve(frame, root, "Band 1 Filter Curve", controller);
    curve->setBounds(0, 0, w, h);
    return curve;
  }
  static unsigned pixel(const golden::Pixels& p, int x, int y) { return p.at(x, y); }
};

// At height 100 the 26.5 units from -16 to 10.5 span the 97 rows from 98 up to 1. Results are held
// between 1 and 99: -40 would give about row 186 and ends at 99. NaN also goes to the bottom row.
TEST_F(FilterFrequencyCurves, ValuesMapToRowsWithinTheWindow) {
  FlatSource source;
  UI::FilterFrequencyCurve* curve = make(source.controller);
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float value, row;
  };
  const Case cases[] = {
      {-16.0f, 98.0f}, {10.5f, 1.0f},  {-40.0f, 99.0f}, {1e9f, 1.0f},
      {-1e9f, 99.0f},  {inf, 1.0f},    {-inf, 99.0f},   {std::nanf(""), 99.0f},
  };
  for (const Case& c : cases) {
    curve->setResponse({c.value, -16.0f});
    ASSERT_EQ(curve->getRows().size(), 2u);
    EXPECT_FLOAT_EQ(curve->getRows()[0], c.row) << c.value;
    EXPECT_FLOAT_EQ(curve->getRows()[1], 98.0f);
  }
  curve->setResponse({});
  EXPECT_EQ(curve->getRows().size(), 2u) << "an empty response changes nothing";
  // The middle of the range lies between, in proportion.
  curve->setResponse({-2.75f});
  // -2.75 is halfway between -16 and 10.5, which gives row 49.5.
  EXPECT_NEAR(curve->getRows()[0], 98.0f - 97.0f * 0.5f, 1e-4f);
}

// Points sit at column centres, and the two end points are moved half a column outwards along
// their segments, so the count stays the same. For -16 and 10.5 the line rises 97 rows in one
// column, so each end moves 48.5 rows: y 100.5 becomes 149 at x 0, and 3.5 becomes -45 at x 2. A
// single value has no segment and stays at x 0.5.
TEST_F(FilterFrequencyCurves, ThePolylineReachesBothEdgesAndExtendsItsEnds) {
  FlatSource source;
  UI::FilterFrequencyCurve* curve = make(source.controller);
  struct Case {
    std::vector<float> values;
    std::vector<float> xs, ys;
  };
  // -16 is row 98, 10.5 row 1; the points sit 2.5 below their rows.
  const Case cases[] = {
      {{-16.0f}, {0.5f}, {100.5f}},
      {{-16.0f, 10.5f}, {0.0f, 2.0f}, {100.5f + 48.5f, 3.5f - 48.5f}},
      {{-16.0f, -16.0f, 10.5f}, {0.0f, 1.5f, 3.0f}, {100.5f, 100.5f, 3.5f - 48.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.values.size());
    curve->setResponse(c.values);
    const auto line = curve->getPolyline();
    ASSERT_EQ(line.first.size(), c.xs.size());
    for (size_t i = 0; i < c.xs.size(); ++i) {
      EXPECT_FLOAT_EQ(line.first[i], c.xs[i]) << i;
      EXPECT_FLOAT_EQ(line.second[i], c.ys[i]) << i;
    }
  }
}

TEST_F(FilterFrequencyCurves, TheLineTakesTheColoursRgbAndItsOwnAlpha) {
  FlatSource source;
  // The value lies 62 rows above row 98. Adding the offset of 2.5 puts the line's centre at 38.5,
  // the middle of pixel row 38.
  source.value = 62.0f / 97.0f * 26.5f - 16.0f;  // row 36: the line runs from 37.75 to 39.25
  UI::FilterFrequencyCurve* curve = make(source.controller);
  source.changed();  // now one value per column
  ASSERT_EQ(curve->getRows().size(), 100u);
  ASSERT_NEAR(curve->getRows()[0], 36.0f, 1e-4f);
  const int row = 38;  // fully covered
  curve->setProperty<unsigned>("CurveColor", 0x80FF0000u);
  EXPECT_EQ(pixel(render(curve, 0xFF000000u), 50, row), 0xFFFF0000u) << "the colour's own alpha is not used";
  struct Case {
    unsigned alphaProperty;
    uint8_t alpha;
  };
  // Only the low byte of the property counts: 256 becomes 0 and 0x1FF becomes 255.
  for (const Case& c : {Case{256u, 0}, Case{0x1FFu, 255}, Case{100u, 100}}) {
    curve->setProperty<unsigned>("CurveAlpha", c.alphaProperty);
    EXPECT_EQ(curve->getCurveAlpha(), c.alpha);
    const unsigned p = pixel(render(curve, 0xFF000000u), 50, row);
    // Pure red over opaque black leaves a red channel about equal to the alpha; the tolerance of 2
    // allows for rounding.
    EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFFu), c.alpha, 2) << c.alphaProperty;
    EXPECT_EQ(p & 0xFFFFu, 0u);
  }
  // 300 less 256 is 44.
  curve->setProperty<unsigned>("FillAlpha", 300u);
  EXPECT_EQ(curve->getFillAlpha(), 44u);
}

TEST_F(FilterFrequencyCurves, TheFillRunsFromBelowEachPointToTheBottom) {
  FlatSource source;
  UI::FilterFrequencyCurve* curve = make(source.controller, 102, 20);
  curve->setProperty<unsigned>("FillColor", 0xFF00FF00u);
  curve->setProperty<unsigned>("FillAlpha", 77u);
  curve->setResponse({10.5f, -40.0f, -16.0f});  // rows 1, 19 (the bottom) and 18
  widget_test::RecordingDrawContext off;
  curve->draw(off);
  EXPECT_TRUE(off.lines.empty()) << "off at first";
  curve->setFillEnabled(true);
  widget_test::RecordingDrawContext on;
  curve->draw(on);
  ASSERT_EQ(on.lines.size(), 2u) << "none for a point on the bottom row";
  // The fill starts three rows below the point's row, so row 1 gives 4 and row 18 gives 21. It
  // ends at the last row, 19, and x is the point's index.
  EXPECT_EQ(on.lines[0].from, UI::Point(0, 4));
  EXPECT_EQ(on.lines[0].to, UI::Point(0, 19));
  EXPECT_EQ(on.lines[1].from, UI::Point(2, 21));
  EXPECT_EQ(on.lines[1].color, 0xFF00FF00u);
  EXPECT_EQ(on.lines[1].alpha, 77u);
}

TEST_F(FilterFrequencyCurves, LayoutAsksForOneValuePerColumnLessTwo) {
  FlatSource source;
  source.value = -16.0f;
  UI::FilterFrequencyCurve* curve = make(source.controller, 202, 100);
  EXPECT_EQ(source.controller->GetNumPoints(), 200u);
  source.changed();
  EXPECT_EQ(curve->getRows().size(), 200u);
  // Width 1 less two would be negative; the count stops at 0 instead of wrapping round as an
  // unsigned number.
  curve->setBounds(0, 0, 1, 100);
  EXPECT_EQ(source.controller->GetNumPoints(), 0u);
  // The curve lets go of the source's signal when it goes.
  delete curve;
  source.value = 3.0f;
  source.changed();
  // Only the source's own pointer is left, so the deleted curve has released its share of the
  // controller.
  EXPECT_EQ(source.controller.use_count(), 1);
}

// The curve refuses a null source; a source still without its function
// gives an empty curve that draws nothing, not a throw.
TEST_F(FilterFrequencyCurves, ANullSourceIsRefusedAMissingFunctionDrawsNothing) {
  EXPECT_THROW(make(nullptr), std::invalid_argument);
  // The constructor's throw must leave no half-built child behind in the root window.
  EXPECT_EQ(root->getChildCount(), 0u);
  Signal<> changed;
  auto bare = std::make_shared<Controller>(changed, Controller::ComputeFunction(), 0u);
  UI::FilterFrequencyCurve* curve = nullptr;
  // Construction and the first layout both happen inside make, so neither may let the missing
  // function's exception out.
  ASSERT_NO_THROW(curve = make(bare));
  EXPECT_TRUE(curve->getRows().empty());
  const golden::Pixels drawn = render(curve, 0xFF000000u);
  for (unsigned p : drawn.argb) ASSERT_EQ(p, 0xFF000000u);
  // Once the function is there, the source's next change arrives.
  bare->computeFunction = [](std::vector<float>& b) { b.assign(b.size(), 10.5f); };
  changed();
  // The 100 points were already set by the layout in make, while the function was still missing.
  EXPECT_EQ(curve->getRows().size(), 100u);
}

// The style sheet's entries are the curve's values from the start.
TEST_F(FilterFrequencyCurves, StyleSheetDefaultsColourTheFirstPaint) {
  UITest::ScratchResources resources;
  resources.write("UI/StyleSheet.json", R"({"Classes": [{"ClassName": "FilterFrequencyCurve", "Properties": [
      {"PropertyName": "CurveColor", "PropertyType": "Color", "Value": "00FF00"},
      {"PropertyName": "FillColor", "PropertyType": "Color", "Value": "123456.80"},
      {"PropertyName": "CurveAlpha", "PropertyType": "UInt", "Value": "200"},
      {"PropertyName": "FillAlpha", "PropertyType": "UInt", "Value": "300"}]}]})");
  // Loaded before the curve is made, so that the curve starts with these entries.
  ASSERT_TRUE(canvas->loadStyleSheet());
  FlatSource source;
  UI::FilterFrequencyCurve* curve = make(source.controller);
  EXPECT_EQ(curve->getCurveColor(), 0xFF00FF00u);
  // The two digits after the dot are the alpha in hexadecimal: 123456.80 becomes 0x80123456. A
  // colour without them is opaque.
  EXPECT_EQ(curve->getFillColor(), 0x80123456u);
  EXPECT_EQ(curve->getCurveAlpha(), 200u);
  EXPECT_EQ(curve->getFillAlpha(), 44u);
  source.value = 62.0f / 97.0f * 26.5f - 16.0f;
  source.changed();
  // Raised from the sheet's 200 so that the pixel shows the unmixed colour.
  curve->setProperty<unsigned>("CurveAlpha", 255u);
  EXPECT_EQ(pixel(render(curve, 0xFF000000u), 50, 38), 0xFF00FF00u) << "the style sheet's green";
  curve->setProperty<unsigned>("CurveColor", 0x00FF0000u);
  EXPECT_EQ(pixel(render(curve, 0xFF000000u), 50, 38), 0xFFFF0000u) << "opaque red from alpha 255";
}

}  // namespace
