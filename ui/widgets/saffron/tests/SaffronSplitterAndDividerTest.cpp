/*
 * Checks the colour and alpha that two thin line widgets hand to the draw context. Each test
 * installs a palette, builds the widget on the stack under root, draws it into a recorder and
 * compares the recorded line or fill. Both widgets take their alpha from the colour or the palette
 * and ignore the group alpha of their parent, which two of the tests lower during the draw to show
 * it.
 */
#include "ui/core/Palette.h"
#include "ui/widgets/saffron/SaffronDivider.h"
#include "ui/widgets/saffron/SaffronPalette.h"
#include "ui/widgets/saffron/SaffronSplitter.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Point;
using UI::Rect;

class SaffronLines : public widget_test::WidgetFixture {};

TEST_F(SaffronLines, TheSplitterIsOnePixelHighAndDrawsOneLineAtTheColoursAlpha) {
  struct Case {
    const char* what;
    UI::Orientation orientation;
    bool styledLook;
    unsigned expectedColour, expectedAlpha;
  };
  const Case cases[] = {
      {"vertical, the styled look's faint separator", UI::OrientationVertical, true, 0x1A7FD4FFu, 0x1A},
      {"horizontal, no palette entry: opaque white", UI::OrientationHorizontal, false, 0xFFFFFFFFu, 0xFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    canvas->setPalette(c.styledLook ? new UI::SaffronPalette() : new UI::Palette());
    UI::SaffronSplitter splitter(frame, root, "Splitter", c.orientation, true);
    // The asked height of 30 gives way to 1 in both cases; the horizontal splitter also drops its
    // width from 200 to 3, so its line ends at (2, 0).
    splitter.setBounds(10, 20, 200, 30);
    EXPECT_EQ(splitter.getHeight(), 1);
    if (c.orientation == UI::OrientationHorizontal) { EXPECT_EQ(splitter.getWidth(), 3) << "the base's thickness"; }
    root->setGroupAlpha(100);
    widget_test::RecordingDrawContext dc;
    splitter.draw(dc);
    root->setGroupAlpha(255);
    ASSERT_EQ(dc.lines.size(), 1u);
    EXPECT_TRUE(dc.fills.empty());
    EXPECT_EQ(dc.lines[0].from, Point(0, 0));
    EXPECT_EQ(dc.lines[0].to, Point(splitter.getWidth() - 1, 0));
    EXPECT_EQ(dc.lines[0].color, c.expectedColour);
    EXPECT_EQ(dc.lines[0].alpha, c.expectedAlpha) << "the window's alpha is not applied";
    EXPECT_FALSE(dc.lines[0].antialias);
  }
}

TEST_F(SaffronLines, TheDividerFillsWithItsColourOrThePanelDividerEntries) {
  canvas->setPalette(new UI::SaffronPalette());
  struct Case {
    const char* what;
    bool setColour;
    unsigned colour;
    unsigned expectedColour, expectedAlpha;
  };
  // Colour 0 means that none was set and the palette's pair is used. 0x00FF0000 is not 0, so it
  // counts as a set colour and still records a fill, with alpha 0 from its top byte; 0x80 gives
  // 128.
  const Case cases[] = {
      {"Color 0: the palette's divider", false, 0, 0xFFFFFFFFu, 45},
      {"half-transparent red", true, 0x80FF0000u, 0x80FF0000u, 128},
      {"alpha byte 0 draws nothing visible", true, 0x00FF0000u, 0x00FF0000u, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UI::SaffronDivider divider(frame, root, "Divider");
    EXPECT_EQ(divider.getRect(), Rect(0, 0, 0, 9)) << "1 x 10";
    if (c.setColour) divider.setProperty<unsigned>("Color", c.colour);
    root->setGroupAlpha(90);
    widget_test::RecordingDrawContext dc;
    divider.draw(dc);
    root->setGroupAlpha(255);
    ASSERT_EQ(dc.fills.size(), 1u);
    EXPECT_EQ(dc.fills[0].rect, Rect(0, 0, 0, 9));
    EXPECT_EQ(dc.fills[0].style, 1);
    EXPECT_EQ(dc.fills[0].color, c.expectedColour);
    EXPECT_EQ(dc.fills[0].alpha, c.expectedAlpha);
  }

  UI::SaffronDivider missingAlpha(frame, root, "Divider");
  // The palette is swapped after construction, so an alpha of 0 also shows that the divider does
  // not hold on to the 45 of the earlier palette.
  canvas->setPalette(new UI::Palette());
  widget_test::RecordingDrawContext bare;
  missingAlpha.draw(bare);
  EXPECT_EQ(bare.fills.at(0).alpha, 0u) << "a missing entry counts as 0";
}

TEST_F(SaffronLines, ColorIdCopiesANamedPaletteColourOnce) {
  canvas->setPalette(new UI::SaffronPalette());
  UI::SaffronDivider divider(frame, root, "Divider");
  divider.setBounds(5, 6, 1, 40);
  // The name is looked up when the property is set, so the palette has to be installed first.
  divider.setProperty<String>("Color ID", String("RadioButtonColor"));
  EXPECT_EQ(divider.getColor(), 0xD97FD4FFu);
  widget_test::RecordingDrawContext dc;
  divider.draw(dc);
  EXPECT_EQ(dc.fills.at(0).alpha, 0xD9u);

  divider.setProperty<String>("Color ID", String("NoSuchColor"));
  EXPECT_EQ(divider.getColor(), 0xD97FD4FFu) << "an unknown name changes nothing";
  canvas->setPaletteColor("RadioButtonColor", 0xFF000000u);
  divider.notifyPaletteChanged(false);
  EXPECT_EQ(divider.getColor(), 0xD97FD4FFu) << "the copy does not follow the palette";
}

}  // namespace
