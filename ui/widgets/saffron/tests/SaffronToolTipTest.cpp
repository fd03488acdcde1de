/*
 * Checks the size, position, colours and font of SaffronToolTip by setting a text and recording
 * its draw. The box is always computed from the lines: the widest one plus 8 pixels, by 2 plus the
 * line height and 2 more for each line. The tips live on the stack without a parent, and
 * FontRecorder adds the font to what the base recorder keeps.
 */
#include <vector>

#include "ui/graphics/Font.h"
#include "ui/widgets/saffron/SaffronToolTip.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Point;
using UI::Rect;

// Also records the font of every text.
class FontRecorder : public widget_test::RecordingDrawContext {
 public:
  // Notes the font, then lets the base record the rest, so fonts[i] belongs to texts[i].
  void drawText(UI::Font* font, const Point& at, const String& text, unsigned int color, unsigned char alpha) override {
    fonts.push_back(font);
    RecordingDrawContext::drawText(font, at, text, color, alpha);
  }
  std::vector<UI::Font*> fonts;
};

class SaffronToolTipTest : public widget_test::WidgetFixture {
 protected:
  SaffronToolTipTest() { useTestFonts(); }
  UI::Font* font(unsigned index) { return canvas->getFont(checked_value<unsigned int>(index), true); }
};

TEST_F(SaffronToolTipTest, SizedAndDrawnByLinesInTheFixedColours) {
  // The look's colours play no part.
  canvas->setPaletteColor("TextColor", 0xFF00FF00u);
  UI::SaffronToolTip tip(frame);
  EXPECT_EQ(tip.getParent(), nullptr);
  tip.setText("Attack\nin milliseconds");
  const int h = font(0)->getLineHeight();
  ASSERT_EQ(tip.getLineCount(), 2u);
  EXPECT_EQ(tip.getHeight(), 2 + 2 * (h + 2));
  // The second line is the longer one and sets the width, with 4 pixels left free on either side;
  // the texts below start at x = 4.
  EXPECT_EQ(tip.getWidth(), font(0)->measureText(String("in milliseconds"), 1.0f) + 8);
  tip.setBounds(0, 0, 500, 500);
  EXPECT_EQ(tip.getSize(), UI::Size(tip.getMaxLineWidth() + 8, 2 + 2 * (h + 2))) << "the size is fixed";

  tip.setAlpha(200);
  FontRecorder dc;
  tip.draw(dc);
  const Rect r = tip.getLocalRect();
  ASSERT_EQ(dc.fills.size(), 2u);
  EXPECT_EQ(dc.fills[0].rect, r);
  EXPECT_EQ(dc.fills[0].style, 0);
  EXPECT_EQ(dc.fills[0].color, 0xFF000000u);
  EXPECT_EQ(dc.fills[0].alpha, 200u);
  // The fill lies one pixel inside the outline drawn before it, so it leaves the black frame
  // visible.
  EXPECT_EQ(dc.fills[1].rect, Rect(1, r.right - 1, 1, r.bottom - 1));
  EXPECT_EQ(dc.fills[1].style, 1);
  EXPECT_EQ(dc.fills[1].color, 0xFFFFFFE0u);
  ASSERT_EQ(dc.texts.size(), 2u);
  EXPECT_EQ(dc.texts[0].at, Point(4, 2));
  EXPECT_EQ(dc.texts[1].at, Point(4, 2 + h + 2));
  EXPECT_EQ(dc.texts[1].text, "in milliseconds");
  for (const auto& t : dc.texts) {
    EXPECT_EQ(t.color, 0xFF202020u);
    EXPECT_EQ(t.alpha, 200u);
  }
  EXPECT_EQ(dc.fonts, (std::vector<UI::Font*>{font(0), font(0)}));
}

// With a font of its own the tip must not measure in one font and draw in
// another: the box would not fit the text.
TEST_F(SaffronToolTipTest, MeasuresSizesAndDrawsInOneFont) {
  // Both fonts must differ in height, or the checks below would pass whichever one the tip used.
  ASSERT_NE(font(0)->getLineHeight(), font(1)->getLineHeight());
  UI::SaffronToolTip tip(frame);
  // Chosen before the text, so the text is measured with this font from the start.
  tip.fontIndex = 1u;
  tip.setText("Release\nin milliseconds");
  const int h = font(1)->getLineHeight();
  EXPECT_EQ(tip.getWidth(), font(1)->measureText(String("in milliseconds"), 1.0f) + 8);
  EXPECT_EQ(tip.getHeight(), 2 + 2 * (h + 2));
  FontRecorder dc;
  tip.draw(dc);
  EXPECT_EQ(dc.fonts, (std::vector<UI::Font*>{font(1), font(1)}));
  ASSERT_EQ(dc.texts.size(), 2u);
  EXPECT_EQ(dc.texts[1].at, Point(4, 2 + h + 2));
}

TEST_F(SaffronToolTipTest, AnEmptyTextDrawsAnEmptyFramedBox) {
  UI::SaffronToolTip tip(frame);
  // A real text comes first, so the box has to shrink again: no lines leave 0 + 8 by 2 + 0 pixels.
  tip.setText("Gain");
  tip.setText("");
  EXPECT_EQ(tip.getSize(), UI::Size(8, 2));
  FontRecorder dc;
  tip.draw(dc);
  EXPECT_EQ(dc.fills.size(), 2u);
  EXPECT_TRUE(dc.texts.empty());
}

}  // namespace
