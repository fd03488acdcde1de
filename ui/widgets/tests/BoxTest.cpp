/*
 * Checks what boxes, borders, click regions, rules and dialog frames draw and report, mostly by
 * passing a recording draw context to draw() and comparing the stored fills, lines and frames with
 * expected coordinates. The windows hang below the fixture's root window, and one test compares
 * rendered pixels with a golden image instead. Rectangles are written left, right, top, bottom
 * with both ends included, so Rect(5, 24, 7, 16) is 20 wide and 10 high. Recorded coordinates are
 * relative to the window being drawn, not to its parent.
 */
#include "ui/widgets/Box.h"

#include <vector>

#include "ui/core/Borders.h"
#include "ui/core/Cursor.h"
#include "ui/core/Dialog.h"
#include "ui/core/Frame.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Borders;
using UI::Box;
using UI::Point;
using UI::Rect;

class Boxes : public widget_test::WidgetFixture {
 protected:
  // A window that draws its border over a plain background.
  class Bordered : public UI::Window {
   public:
    // The border rectangle, 0..15 by 0..11, is in the window's own coordinates and covers exactly
    // the 16 by 12 pixels set in the body. If one changes, the other must follow, or the border
    // leaves the window's edge.
    Bordered(UI::Frame* frame, UI::Window* parent, Borders::BorderStyle style, unsigned color)
        : Window(frame, parent, "Bordered"), borders(this, style, color, Rect(0, 15, 0, 11)) {
      setBounds(0, 0, 16, 12);
    }
    void draw(UI::DrawContext& dc) override { borders.draw(dc); }
    Borders borders;
  };
};

TEST_F(Boxes, ABoxFillsOrOutlinesItsWholeArea) {
  Box* outline = new Box(frame, root, "Outline", true, UI::Window::LayoutCodeMadeNoGeometry);
  EXPECT_EQ(outline->getWidth(), 100);
  EXPECT_EQ(outline->getHeight(), 100);
  EXPECT_TRUE(outline->isEnabled());
  Box* filled = new Box(frame, root, "Filled", false, UI::Window::LayoutCodeMadeNoGeometry,
                        checked_value<unsigned int>(0x10336699u), checked_value<Rect>(Rect(5, 24, 7, 16)));
  EXPECT_EQ(filled->getRect(), Rect(5, 24, 7, 16));
  // The colour carries 0x10, or 16, in its alpha byte. Setting 200 makes the two differ, so the
  // alpha recorded below tells which one draw() uses.
  filled->setAlpha(200);
  widget_test::RecordingDrawContext dc;
  outline->draw(dc);
  filled->draw(dc);
  ASSERT_EQ(dc.fills.size(), 2u);
  // Style 0 marks an outline and 1 a solid fill. The filled box sits at 5, 7 in its parent but
  // records 0..19 by 0..9, because drawing starts from the window's own corner: 24 - 5 = 19 and 16
  // - 7 = 9.
  EXPECT_EQ(dc.fills[0].rect, Rect(0, 99, 0, 99));
  EXPECT_EQ(dc.fills[0].style, 0);
  EXPECT_EQ(dc.fills[1].rect, Rect(0, 19, 0, 9));
  EXPECT_EQ(dc.fills[1].style, 1);
  EXPECT_EQ(dc.fills[1].color, 0x10336699u);
  EXPECT_EQ(dc.fills[1].alpha, 200u) << "the colour's own alpha byte has no effect";
}

TEST_F(Boxes, APaletteEntryGivesColourAndOwnAlpha) {
  canvas->setPaletteColor("Swatch", 0x80FF0000u);
  Box* box = new Box(frame, root, "Box", false, UI::Window::LayoutCodeMadeNoGeometry, checked_value<unsigned int>(),
                     checked_value<Rect>(), checked_value<String>(String("Swatch")));
  // The own alpha comes from the top byte of the palette colour: 0x80 is 128.
  EXPECT_EQ(box->getColor(), 0x80FF0000u);
  EXPECT_EQ(box->getOwnAlpha(), 128);
  // A name the palette does not hold falls back to the colour passed beside it, whose top byte
  // 0xFF gives an own alpha of 255.
  Box* missing = new Box(frame, root, "Missing", false, UI::Window::LayoutCodeMadeNoGeometry,
                         checked_value<unsigned int>(0xFF00FF00u), checked_value<Rect>(),
                         checked_value<String>(String("Nothing")));
  EXPECT_EQ(missing->getColor(), 0xFF00FF00u);
  EXPECT_EQ(missing->getOwnAlpha(), 255);
}

struct WeightCase {
  unsigned colorAlpha, ownerAlpha, weight, drawn;
};

TEST_F(Boxes, BorderLineAlphasComeFromTheirWeights) {
  // The result is weight * colorAlpha / 255 * ownerAlpha / 255, rounded to the nearest number.
  // With 255, 128, 117 that is 58.7, drawn as 59, which cutting off the fraction would miss; 128,
  // 128, 56 gives 14.1, drawn as 14. A zero in either alpha gives 0 whatever the weight.
  const WeightCase cases[] = {
      {255, 255, 220, 220}, {255, 255, 29, 29}, {128, 255, 220, 110}, {255, 128, 255, 128},
      {255, 128, 117, 59},  {128, 128, 56, 14}, {0, 255, 255, 0},     {255, 0, 255, 0},
  };
  for (const WeightCase& c : cases)
    EXPECT_EQ(Borders::weightedAlpha(static_cast<unsigned char>(c.colorAlpha), static_cast<unsigned char>(c.ownerAlpha),
                                     c.weight),
              c.drawn)
        << c.colorAlpha << " " << c.ownerAlpha << " " << c.weight;
}

TEST_F(Boxes, ShadowFromTopDrawsItsTenWeightedLines) {
  UI::Window* owner = new UI::Window(frame, root, "Owner");
  Borders b(owner, Borders::ShadowFromTop, checked_value<unsigned int>(0xFF000000u),
            checked_value<Rect>(Rect(10, 49, 20, 39)));
  widget_test::RecordingDrawContext dc;
  b.draw(dc);
  struct Expected {
    Point from, to;
    unsigned alpha;
  };
  // The table holds four rows going down from the top edge, two going up from the bottom, two
  // columns in from the left and two in from the right. Order counts: the loop compares by index,
  // so drawing the same lines in another sequence fails too.
  const Expected expected[] = {
      {{10, 20}, {49, 20}, 220}, {{10, 21}, {49, 21}, 255}, {{10, 22}, {49, 22}, 117}, {{10, 23}, {49, 23}, 29},
      {{10, 39}, {49, 39}, 91},  {{10, 38}, {49, 38}, 26},  {{10, 20}, {10, 39}, 170}, {{11, 20}, {11, 39}, 56},
      {{49, 20}, {49, 39}, 170}, {{48, 20}, {48, 39}, 56},
  };
  ASSERT_EQ(dc.lines.size(), 10u);
  for (size_t i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(dc.lines[i].from, expected[i].from);
    EXPECT_EQ(dc.lines[i].to, expected[i].to);
    EXPECT_EQ(dc.lines[i].alpha, expected[i].alpha);
    EXPECT_FALSE(dc.lines[i].antialias);
  }
  // The colour's alpha weighs in: A = 128 draws the top row at 110.
  b.setColor(checked_value<unsigned int>(0x80000000u));
  // A second context keeps these lines apart from the ten already stored, so index 0 is again the
  // top row: 220 * 128 / 255 = 110.4, drawn as 110.
  widget_test::RecordingDrawContext half;
  b.draw(half);
  EXPECT_EQ(half.lines[0].alpha, 110u);
}

TEST_F(Boxes, ShadowFromTopLeftAndTheRoundedShadowPlaceTheirLines) {
  UI::Window* owner = new UI::Window(frame, root, "Owner");
  Borders topLeft(owner, Borders::ShadowFromTopLeft, checked_value<unsigned int>(0xFFFFFFFFu));
  widget_test::RecordingDrawContext dc;
  topLeft.draw(dc);
  ASSERT_EQ(dc.lines.size(), 8u);
  EXPECT_EQ(dc.lines[0].from, Point(1, 0));
  EXPECT_EQ(dc.lines[2].from, Point(3, 2));
  EXPECT_EQ(dc.lines[3].to, Point(98, 99));
  EXPECT_EQ(dc.lines[7].from, Point(99, 0));
  EXPECT_EQ(dc.lines[7].alpha, 21u);

  Borders rounded(owner, Borders::RoundedRectShadowBottomRight, checked_value<unsigned int>(0xFF808080u));
  widget_test::RecordingDrawContext r;
  rounded.draw(r);
  ASSERT_EQ(r.roundFrames.size(), 1u);
  // The frame ends at 97, which leaves rows and columns 98 and 99 for the shadow. Row 99 runs from
  // 4 to 95 at alpha 12 and row 98 from 3 to 96 at alpha 39, so the shadow fades outwards and gets
  // shorter.
  EXPECT_EQ(r.roundFrames[0].rect, Rect(0, 97, 0, 97));
  ASSERT_EQ(r.lines.size(), 5u);
  EXPECT_EQ(r.lines[0].from, Point(4, 99));
  EXPECT_EQ(r.lines[0].to, Point(95, 99));
  EXPECT_EQ(r.lines[0].alpha, 12u);
  EXPECT_EQ(r.lines[1].from, Point(3, 98));
  EXPECT_EQ(r.lines[1].to, Point(96, 98));
  EXPECT_EQ(r.lines[1].alpha, 39u);
  EXPECT_EQ(r.lines[2].from, Point(99, 4));
  EXPECT_EQ(r.lines[2].to, Point(99, 96));
  EXPECT_EQ(r.lines[3].from, Point(98, 3));
  EXPECT_EQ(r.lines[3].to, Point(98, 96));
  // A single pixel at 97, 97 fills the corner inside the shadow. Its colour is black with alpha
  // 0x27, or 39, although the border itself was given grey.
  EXPECT_EQ(r.lines[4].from, Point(97, 97));
  EXPECT_EQ(r.lines[4].to, Point(97, 97));
  EXPECT_EQ(r.lines[4].color, 0x27000000u);
}

TEST_F(Boxes, ABorderWithoutColourOrStyleDrawsNothing) {
  UI::Window* owner = new UI::Window(frame, root, "Owner");
  for (int style = 0; style <= 6; ++style) {
    Borders b(owner, static_cast<Borders::BorderStyle>(style));
    widget_test::RecordingDrawContext dc;
    b.draw(dc);
    EXPECT_TRUE(dc.fills.empty() && dc.lines.empty() && dc.roundFrames.empty()) << style;
  }
  Borders none(owner, Borders::None, checked_value<unsigned int>(0xFFFFFFFFu));
  Borders outline(owner, Borders::Outline, checked_value<unsigned int>(0xFFFFFFFFu));
  // Both borders draw into one context, so the single fill must come from Outline: None adds
  // nothing even when it has a colour.
  widget_test::RecordingDrawContext dc;
  none.draw(dc);
  outline.draw(dc);
  ASSERT_EQ(dc.fills.size(), 1u);
  EXPECT_EQ(dc.fills[0].rect, Rect(0, 99, 0, 99));
  EXPECT_EQ(dc.fills[0].style, 0);
  canvas->setPaletteColor("Frame", 0xFF00FF00u);
  Borders named(owner, Borders::Outline, checked_value<unsigned int>(), checked_value<Rect>(),
                checked_value<String>(String("Frame")));
  EXPECT_EQ(named.getColor().get(), 0xFF00FF00u);
  canvas->setPaletteColor("Frame", 0xFF0000FFu);
  // The border keeps the entry's name, so it can look up the new colour when told that the palette
  // changed.
  named.onPaletteChanged();
  EXPECT_EQ(named.getColor().get(), 0xFF0000FFu);
}

TEST_F(Boxes, TheBorderStylesLookAsDrawn) {
  // The four shaded and rounded styles side by side, white over blue.
  const Borders::BorderStyle styles[] = {Borders::ShadowFromTop, Borders::ShadowFromTopLeft, Borders::RoundedRect,
                                         Borders::RoundedRectShadowBottomRight};
  UI::Window* strip = new UI::Window(frame, root, "Strip");
  // Four windows 16 wide with one free column between them need 4 * 17 - 1 = 67 columns; they
  // start at 0, 17, 34 and 51.
  strip->setBounds(0, 0, 4 * 17 - 1, 12);
  for (int i = 0; i < 4; ++i) new Bordered(frame, strip, styles[i], 0xFFFFFFFFu);
  // Bordered places itself at 0, 0 when built, so a second pass moves the children to their
  // columns. The golden image relies on getChild() returning them in the order of the styles
  // array.
  for (int i = 0; i < 4; ++i) strip->getChild(i)->setBounds(17 * i, 0, 16, 12);
  EXPECT_TRUE(matchesGolden(render(strip, 0xFF4060A0u), "border-styles"));
}

TEST_F(Boxes, AClickRegionReportsEveryPress) {
  UI::ClickRegion* region = new UI::ClickRegion(frame, root, "Region", checked_value<Rect>(Rect(10, 29, 10, 19)), true);
  EXPECT_EQ(region->getWidth(), 20);
  EXPECT_EQ(region->getCursor().getKind(), static_cast<unsigned>(UI::Cursor::PointingHand));
  int clicks = 0;
  region->clicked.connect(region, [&clicks]() { ++clicks; });
  EXPECT_TRUE(mouse(UI::MouseLeftDown, 15, 15));
  EXPECT_FALSE(mouse(UI::MouseLeftUp, 15, 15));
  // A double click counts as a press of its own, so two quick clicks report twice. The release
  // before it returns false and adds nothing.
  EXPECT_TRUE(mouse(UI::MouseLeftDoubleClick, 15, 15));
  EXPECT_EQ(clicks, 2);
  EXPECT_FALSE(mouse(UI::MouseLeftDown, 35, 15));
  EXPECT_EQ(clicks, 2);
}

TEST_F(Boxes, ALineRunsCornerToCornerInItsColour) {
  UI::Line* line = new UI::Line(frame, root, "Rule", UI::Window::LayoutCodeMadeNoGeometry,
                                checked_value<Rect>(Rect(3, 52, 8, 8)), checked_value<unsigned int>(0xFF919191u));
  EXPECT_FALSE(line->isEnabled());
  widget_test::RecordingDrawContext dc;
  line->draw(dc);
  ASSERT_EQ(dc.lines.size(), 1u);
  // Rect(3, 52, 8, 8) is 50 wide and one row high, so in the line's own coordinates it runs from
  // 0, 0 to 49, 0.
  EXPECT_EQ(dc.lines[0].from, Point(0, 0));
  EXPECT_EQ(dc.lines[0].to, Point(49, 0));
  EXPECT_EQ(dc.lines[0].color, 0xFF919191u);
  // Asked through the window base: a line, like a slider, claims the arrow
  // keys where a plain window does not; and it tells that it is a rule.
  UI::Window* asWindow = line;
  UI::Window* plain = new Box(frame, root, "Plain", false, UI::Window::LayoutCodeMadeNoGeometry);
  EXPECT_TRUE(asWindow->usesArrowKeys());
  EXPECT_FALSE(plain->usesArrowKeys());
  EXPECT_TRUE(line->isRule());
}

// A dialog that only needs a tab order.
class PlainDialog : public UI::Dialog::Base {
 public:
  PlainDialog(UI::Frame* frame, UI::Window* parent) : Base(frame, parent, "Plain", "Options", 0) {}
  void collectTabOrder(std::vector<UI::Window*>&) override {}
};

TEST_F(Boxes, DialogsAreFramedByBoxesACaptionLabelAndARule) {
  useTestFonts();
  PlainDialog* d = new PlainDialog(frame, root);
  // The casts show which widget stands behind the dialog's getters, and they are checked for null
  // before their results are used.
  Box* border = dynamic_cast<Box*>(d->getBorderBox());
  Box* interior = dynamic_cast<Box*>(d->getInteriorBox());
  ASSERT_NE(border, nullptr);
  ASSERT_NE(dynamic_cast<Box*>(d->getTopBox()), nullptr);
  ASSERT_NE(interior, nullptr);
  EXPECT_FALSE(border->isFilled());
  EXPECT_TRUE(interior->isFilled());
  UI::Text* caption = dynamic_cast<UI::Text*>(d->getCaptionText());
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->getText(), String("Options"));
  EXPECT_TRUE(caption->isAutoSize());
  ASSERT_NE(dynamic_cast<UI::Line*>(d->getCaptionLine()), nullptr);
  EXPECT_EQ(d->getCaptionLine()->getHeight(), 1);
  // The bottom row is included in a rectangle, so bottom + 1 is the row directly below the
  // caption, without a gap.
  EXPECT_EQ(d->getCaptionLine()->getRect().top, caption->getRect().bottom + 1);
  EXPECT_TRUE(UI::Dialog::Base::isFadedControl(caption));
}

}  // namespace
