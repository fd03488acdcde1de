/*
 * Checks the one-dimensional strip and the two-dimensional field of a colour picker, from mouse
 * point to marker, from marker to reported value and from value to drawn colour. Marker positions
 * count upwards from the bottom, so the top row stands for the value 1. The strip can take the
 * field's values as part of its colour, and the field takes the missing third channel as a number
 * of its own. Drawing is checked through recorded lines, through single pixels in a memory buffer
 * and through a stored image.
 */
#include "ui/widgets/ColorPickerGradients.h"

#include <utility>
#include <vector>

#include "ui/core/Frame.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/MemoryDrawContext.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::ColorPickerGradient1D;
using UI::ColorPickerGradient2D;
using UI::Point;

// Reports are appended to vectors shared by every strip or field made in the same test, so a test
// looks at the last entry or clears the list before it counts.
class Gradients : public widget_test::WidgetFixture {
 protected:
  ColorPickerGradient1D* strip(int h) {
    ColorPickerGradient1D* s = new ColorPickerGradient1D(frame, root, "Strip");
    s->setBounds(0, 0, 15, h);
    s->valueChanged.connect(s, [this](double v, bool c) { stripValues.emplace_back(v, c); });
    return s;
  }
  ColorPickerGradient2D* field(int w, int h) {
    ColorPickerGradient2D* f = new ColorPickerGradient2D(frame, root, "Field");
    f->setBounds(20, 0, w, h);
    // The flag is stored as 1.0 or 0.0, so that a report fits into one row of doubles.
    f->valuesChanged.connect(f, [this](double x, double y, bool c) { fieldValues.push_back({x, y, c ? 1.0 : 0.0}); });
    return f;
  }
  std::vector<std::pair<double, bool>> stripValues;
  std::vector<std::vector<double>> fieldValues;
};

TEST_F(Gradients, TheHueStripNeverJumpsBetweenItsEnds) {
  // A height of 101 gives the markers 0 to 100, so a marker divided by 100 is the value. Row 50
  // gives marker 50 and 0.5.
  ColorPickerGradient1D* s = strip(101);
  // Marker 0 to 100 would be a jump between the two ends of the hue circle, which are the same
  // red. The press is consumed, but the marker stays and nothing is reported; going by way of the
  // middle works.
  EXPECT_TRUE(s->onMouseLeftPress(Point(5, 0), 0));  // the top row, from the bottom row
  EXPECT_EQ(s->getMarkerPosition(), 0);
  EXPECT_TRUE(stripValues.empty());
  s->onMouseLeftPress(Point(5, 50), 0);
  ASSERT_EQ(stripValues.size(), 1u);
  EXPECT_DOUBLE_EQ(stripValues[0].first, 0.5);
  EXPECT_TRUE(stripValues[0].second);
  s->onMouseLeftPress(Point(5, 0), 0);
  EXPECT_EQ(s->getMarkerPosition(), 100);
  EXPECT_DOUBLE_EQ(stripValues.back().first, 1.0);
  s->onMouseLeftPress(Point(5, 100), 0);  // straight to the bottom: refused
  EXPECT_EQ(s->getMarkerPosition(), 100);
  // Other channels may go from end to end; presses outside are clamped.
  s->setMode(1);
  // Row 500 is clamped to the bottom row and becomes marker 0; row -30 is clamped to the top and
  // becomes 100. In mode 1 the step from one end to the other is allowed.
  s->onMouseMove(Point(5, 500), 0);
  EXPECT_EQ(s->getMarkerPosition(), 0);
  s->onMouseMove(Point(5, -30), 0);
  EXPECT_EQ(s->getMarkerPosition(), 100);
  const size_t before = stripValues.size();
  s->setMarkerPosition(100, false);
  EXPECT_EQ(stripValues.size(), before + 1) << "an unchanged marker still reports";
  // The flag given to setMarkerPosition is handed on unchanged in the report, whereas presses
  // report true.
  EXPECT_FALSE(stripValues.back().second);
  EXPECT_TRUE(s->onMouseLeftRelease(Point(0, 0), 0));
  EXPECT_EQ(frame->getCaptureWindow(), nullptr);
  EXPECT_EQ(stripValues.size(), before + 1) << "the release reports nothing";
}

TEST_F(Gradients, FieldMarkersAreRoundedAndClamped) {
  ColorPickerGradient2D* f = field(101, 51);
  f->setValues(0.5, 0.5);
  // The positions run to width - 1 and height - 1: 0.5 * 100 = 50 and 0.5 * 50 = 25.
  EXPECT_EQ(f->getMarkerPoint(), Point(50, 25));
  ColorPickerGradient2D* square = field(100, 100);
  square->setValues(0.5, 0.5);
  EXPECT_EQ(square->getMarkerPoint(), Point(50, 50)) << "49.5 rounds up";
  fieldValues.clear();
  square->onMouseLeftPress(Point(-10, 0), 0);
  // x -10 is clamped to 0. Row 0 is the top, so the upward count gives 99, reported as 99 / 99 =
  // 1.
  EXPECT_EQ(square->getMarkerPoint(), Point(0, 99));
  ASSERT_EQ(fieldValues.size(), 1u);
  EXPECT_DOUBLE_EQ(fieldValues[0][0], 0.0);
  EXPECT_DOUBLE_EQ(fieldValues[0][1], 1.0);
  EXPECT_DOUBLE_EQ(fieldValues[0][2], 1.0);
  // One column leaves width - 1 = 0 to divide by, so the horizontal value must be a plain 0 and
  // not the result of a division by zero.
  ColorPickerGradient2D* thin = field(1, 40);
  thin->onMouseLeftPress(Point(0, 10), 0);
  EXPECT_DOUBLE_EQ(fieldValues.back()[0], 0.0);
}

TEST_F(Gradients, StripRowsAreTruncatedColoursWithAMargin) {
  ColorPickerGradient1D* s = strip(101);
  widget_test::RecordingDrawContext dc;
  s->draw(dc);
  ASSERT_EQ(dc.lines.size(), 102u);
  // Both ends of the hue strip: red at half brightness, 127.5 truncated.
  EXPECT_EQ(dc.lines[0].color, 0xFF7F0000u);
  EXPECT_EQ(dc.lines[100].color, 0xFF7F0000u);
  // A margin of 3 on either side of the 15 columns leaves 3 to 11; the marker line, in contrast,
  // starts at column 0.
  EXPECT_EQ(dc.lines[0].from, Point(3, 100));
  EXPECT_EQ(dc.lines[0].to, Point(11, 100));
  EXPECT_TRUE(dc.lines[0].antialias);
  EXPECT_EQ(dc.lines[101].from, Point(0, 100));
  EXPECT_EQ(dc.lines[101].color, 0xFFFFFFFFu);
  // In value mode the rows run from black to the colour of the field's values.
  s->setMode(2);
  // Passes on the field's pair, hue 0 and saturation 1 in this mode, so the top row is pure red.
  s->onGradient2DChanged(0.0, 1.0, false);
  widget_test::RecordingDrawContext value;
  s->draw(value);
  EXPECT_EQ(value.lines[0].color, 0xFF000000u);
  EXPECT_EQ(value.lines[100].color, 0xFFFF0000u);
}

TEST_F(Gradients, TheFieldWritesItsPixelsStraightIntoTheBuffer) {
  ColorPickerGradient2D* f = field(24, 16);
  f->setThirdValue(0.6);
  // The clamped marker is at 23,15, the top-right corner. Its cross-hair stays within the 7 by 7
  // pixels skipped below, which leaves 384 - 49 = 335 pixels to compare.
  f->setMarkerPosition(Point(30, 30), false);  // clamped into the corner, off the probes
  UI::MemoryDrawContext dc("Field");
  dc.setSize(UI::Size(40, 20), 1.0f);
  dc.fillRect(UI::Rect(0, 39, 0, 19), 1, 0x80123456u, 255);
  // The field must add this origin when it writes to the buffer: its pixel 0,0 belongs at 5,2.
  dc.setOrigin(Point(5, 2));
  dc.setClip(UI::Rect(0, 39, 0, 19));
  f->draw(dc);
  const std::shared_ptr<UI::Native::DIBSection> buffer = dc.getDIBSection();
  const auto at = [&](int x, int y) { return buffer->row(y)[x]; };
  // Every pixel but those of the cross-hair in the top-right corner.
  int compared = 0;
  for (int row = 0; row < 16; ++row)
    for (int column = 0; column < 24; ++column) {
      if (column >= 17 && row <= 6) continue;
      EXPECT_EQ(at(5 + column, 2 + row), f->pixelColor(column, row)) << column << "," << row;
      ++compared;
    }
  EXPECT_GT(compared, 300);
  // The field covers the columns 5 to 28, so 4 and 29 are its direct neighbours. They must keep
  // the background, or a row was written too far.
  EXPECT_EQ(at(4, 5), 0xFF123456u) << "left of the field";
  EXPECT_EQ(at(5 + 24, 12), 0xFF123456u) << "right of the field";
  EXPECT_EQ(f->pixelColor(0, 15), 0xFF000000u) << "value 0 at the bottom";
  EXPECT_EQ(f->pixelColor(0, 0), 0xFFFFFFFFu) << "saturation 0, value 1";
  // Mode 1: hue across, value up.
  f->setMode(1);
  // In this mode the third value is the saturation. At 1.0 and full value the first column is hue
  // 0 and the last is hue 23 / 23 = 1.
  f->setThirdValue(1.0);
  EXPECT_EQ(f->pixelColor(0, 0), 0xFFFF0000u);
  EXPECT_EQ(f->pixelColor(23, 0), 0xFFFF0000u) << "hue 1 is red again";
}

TEST_F(Gradients, StripAndFieldLookAsComputed) {
  UI::Window* panel = new UI::Window(frame, root, "Panel");
  panel->setBounds(0, 0, 44, 24);
  ColorPickerGradient2D* f = new ColorPickerGradient2D(frame, panel, "Field");
  f->setBounds(0, 0, 24, 24);
  f->setThirdValue(0.58);
  f->setValues(0.7, 0.4);
  ColorPickerGradient1D* s = new ColorPickerGradient1D(frame, panel, "Strip");
  s->setBounds(28, 0, 12, 24);
  s->setValue(0.58);
  // The field writes through the frame's buffer; render through a memory context.
  UI::MemoryDrawContext dc("Panel");
  dc.setSize(UI::Size(44, 24), 1.0f);
  dc.fillRect(UI::Rect(0, 43, 0, 23), 1, 0xFF202020u, 255);
  dc.setOrigin(Point(0, 0));
  dc.setClip(UI::Rect(0, 43, 0, 23));
  f->draw(dc);
  // The panel does not draw its children here, so the strip's offset of 28 is set by hand before
  // it is drawn.
  dc.setOrigin(Point(28, 0));
  s->draw(dc);
  const std::shared_ptr<UI::Native::DIBSection> buffer = dc.getDIBSection();
  // The copy is given the buffer's own stride, so it steps from row to row by that and does not
  // assume rows of exactly 44 pixels.
  EXPECT_TRUE(matchesGolden(golden::copyPixels(buffer->getPixels(), 44, 24, static_cast<int>(buffer->getStride())),
                            "color-gradients"));
}

}  // namespace
