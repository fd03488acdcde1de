/*
 * Lays out a legend with two items and checks where labels and swatches land, what is painted,
 * which item a press hits and which parameter holds an item's flag. The fixture gives the labels
 * fixed widths, so the expected pixels do not depend on the font. Painting goes to a recording
 * context whose fills are compared in the order they were drawn, and both fills and presses are
 * measured against the swatch rectangles that the items report.
 */
#include "ui/widgets/controls/Legend.h"

#include <memory>
#include <vector>

#include "ui/widgets/Text.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Legend;
using UI::Rect;

class Legends : public widget_test::WidgetFixture {
 protected:
  Legends() { useTestFonts(); }
  // Two items whose labels are 30 and 50 pixels wide, in a legend 200 wide.
  Legend* make(bool rightAligned = true) {
    auto* l = new Legend(frame, root, "Colours");
    l->setBounds(0, 0, 200, 30);
    l->setRightAligned(rightAligned);
    l->addItem(0xFFFF0000u, "Hidden");
    l->addItem(0xFF00FF00u, "Disabled", checked_value<unsigned>(0xFF123456u));
    const int widths[2] = {30, 50};
    for (unsigned i = 0; i < 2; ++i) {
      UI::Text* label = l->getItem(i).label;
      label->setAutoSize(false);
      label->setFixedSize(widths[i], label->getHeight());
    }
    // The widths were changed after the items were added, so the row is laid out again before a
    // test reads positions.
    l->layout();
    return l;
  }
  std::vector<widget_test::RecordingDrawContext::Fill> drawn(Legend* l) {
    widget_test::RecordingDrawContext dc;
    l->draw(dc);
    return dc.fills;
  }
};

TEST_F(Legends, TheRowIsLaidOutFromTheRightOrTheLeft) {
  struct Case {
    bool rightAligned, textOnLeft;
    int firstLabel;
    Rect firstSwatch;
  };
  // An item is its label, 8 pixels and a swatch of 15, so 53 and 73 here; with 13 between them the
  // row is 139 wide. Aligned right it ends 14 before the edge, so it starts at 200 - 14 - 139 =
  // 47. The zeros in the rectangles are not compared.
  const Case cases[] = {
      {true, true, 47, Rect(47 + 30 + 8, 47 + 30 + 8 + 14, 0, 0)},
      {false, true, 14, Rect(14 + 30 + 8, 14 + 30 + 8 + 14, 0, 0)},
      {false, false, 14 + 15 + 8, Rect(14, 14 + 14, 0, 0)},
  };
  for (const Case& c : cases) {
    Legend* l = make(c.rightAligned);
    l->setProperty<bool>("Place Text on Left", c.textOnLeft);
    EXPECT_EQ(139, l->getContentWidth());
    EXPECT_EQ(c.firstLabel, l->getItem(0).label->getRect().left);
    const int h = l->getHeight();
    EXPECT_EQ(c.firstSwatch.left, l->getItem(0).swatch.left);
    EXPECT_EQ(c.firstSwatch.right, l->getItem(0).swatch.right);
    EXPECT_EQ((h - 4) / 2, l->getItem(0).swatch.top);
    EXPECT_EQ((h - 4) / 2 + 3, l->getItem(0).swatch.bottom);
    delete l;
  }
}

TEST_F(Legends, SwatchesShowTheFlagFractionAndColours) {
  Legend* l = make();
  const Rect s0 = l->getItem(0).swatch, s1 = l->getItem(1).swatch;
  l->setItemActive(1, false);
  l->setItemFillFraction(0, 0.5f);
  std::vector<widget_test::RecordingDrawContext::Fill> fills = drawn(l);
  ASSERT_EQ(4u, fills.size());  // background, outline and fill of 0, outline of 1
  // An active item gets an outline one pixel larger than its swatch and then its fill, while an
  // inactive one gets only an outline on the swatch itself.
  EXPECT_EQ(Rect(s0.left - 1, s0.right + 1, s0.top - 1, s0.bottom + 1), fills[1].rect);
  EXPECT_EQ(0xFF000000u, fills[1].color);
  EXPECT_EQ(Rect(s0.left, s0.left + 8 - 1, s0.top, s0.bottom), fills[2].rect) << "7.5 pixels round to 8";
  EXPECT_EQ(s1, fills[3].rect);
  EXPECT_EQ(0xFFFFFFFFu, fills[3].color);

  l->setItemFillFraction(0, checked_value<float>());
  l->setItemColors(0, {0xFF0000FFu, 0xFFFFFF00u});
  fills = drawn(l);
  ASSERT_EQ(5u, fills.size());
  // Two colours split the 15 pixels into 7 and 8, with the odd pixel going to the right one.
  EXPECT_EQ(Rect(s0.left, s0.left + 6, s0.top, s0.bottom), fills[2].rect);
  EXPECT_EQ(Rect(s0.left + 7, s0.right, s0.top, s0.bottom), fills[3].rect);

  // 138 is one less than the content width of 139.
  l->setBounds(0, 0, 138, 30);
  fills = drawn(l);
  EXPECT_EQ(1u, fills.size()) << "too narrow: the background only";
  EXPECT_EQ(0xFFAAAAAAu, l->getItem(0).label->getColor());
  EXPECT_EQ(0xFF123456u, l->getItem(1).label->getColor());
}

TEST_F(Legends, PressesFindTheItemByItsRightEdge) {
  Legend* l = make();
  std::vector<unsigned> clicked;
  l->itemClicked.connect(l, [&clicked](unsigned i) { clicked.push_back(i); });
  const int r0 = l->getItem(0).swatch.right, r1 = l->getItem(1).swatch.right;
  // An item's zone reaches 7 pixels past its swatch, so one pixel further on belongs to the next
  // item, or to none after the last. Only x counts: y = 50 is below a legend 30 high and still
  // hits.
  EXPECT_TRUE(l->onMouseLeftPress(UI::Point(r0 + 7, 50), 0));
  EXPECT_TRUE(l->onMouseLeftPress(UI::Point(r0 + 8, 0), 0));
  EXPECT_FALSE(l->onMouseLeftPress(UI::Point(r1 + 8, 0), 0));
  EXPECT_EQ((std::vector<unsigned>{0u, 1u}), clicked);
  l->setBounds(0, 0, 100, 30);
  EXPECT_TRUE(l->onMouseLeftPress(UI::Point(r0, 0), 0));
  EXPECT_EQ(2u, clicked.size()) << "too narrow: swallowed";
}

TEST_F(Legends, FlagsOutliveClearsAndOutsideParametersMayGoFirst) {
  Legend* l = make();
  l->setItemActive(0, false);
  const Controller::BoolParam* own = l->getItem(0).param;
  l->clear();
  EXPECT_EQ(0u, l->getItemCount());
  EXPECT_EQ(0, l->getContentWidth());
  l->addItem(0xFFFF0000u, "Again");
  // The legend keeps its own parameter for a place through clear(), so a new item there gets the
  // same object back.
  EXPECT_EQ(own, l->getItem(0).param);
  EXPECT_TRUE(own->get()) << "set true again";

  auto outside = std::make_unique<Controller::BoolParamMemory>(false);
  l->setItemParam(outside.get(), 0);
  EXPECT_EQ(outside.get(), l->getItem(0).param);
  l->setItemActive(0, true);
  EXPECT_TRUE(outside->get());
  // The parameter is destroyed while still attached. The legend has to let go of it at once, or
  // the drawing and the setItemActive call below would reach a dead object.
  outside.reset();
  EXPECT_EQ(own, l->getItem(0).param);
  drawn(l);
  l->setItemActive(0, false);
  EXPECT_FALSE(own->get());
}

}  // namespace
