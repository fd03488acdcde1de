/*
 * Checks a scroll bar without arrows: where its track and thumb lie, what it records when drawn,
 * and how presses move its position. The bounds together with the size and margin properties give
 * the track; range, position and page then place the thumb on it. Changing a property later must
 * bring both up to date. Rectangles include both ends, so a bar 100 long runs from 0 to 99.
 */
#include <string>

#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "ui/widgets/product/TavroPalette.h"
#include "ui/widgets/product/TavroScrollBar.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Point;
using UI::Rect;
using UI::TavroScrollBar;

// The two colours differ only in alpha, so comparing them whole still tells thumb from track.
// Being translucent, they would also reveal a colour's alpha passed on to the drawing call.
const unsigned kFill = 0x597FD4FFu, kTrack = 0x407FD4FFu;

class TavroScrollBarTest : public widget_test::WidgetFixture {
 protected:
  TavroScrollBarTest() {
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    canvas->setPaletteColor("ScrollBarFillColor", kFill);
    canvas->setPaletteColor("ScrollBarTrackColor", kTrack);
    canvas->setPaletteColor("ScrollBarOutlineColor", 0xFFFFFFFFu);
    canvas->setPaletteColor("ScrollBarArrowColor", 0xFFFFFFFFu);
  }
  // The bar is 16 pixels across in either orientation, and the expected track positions across it
  // follow from that number.
  TavroScrollBar* make(UI::Orientation o, int length, value_range<int> range, int position, int page) {
    auto* bar = new TavroScrollBar(frame, root, "Bar", o);
    if (o == UI::OrientationVertical)
      bar->setBounds(0, 0, 16, length);
    else
      bar->setBounds(0, 0, length, 16);
    bar->setRange(range, position, page);
    return bar;
  }
  static Rect thumbOf(TavroScrollBar* bar) {
    // The thumb's offset counts from the start of the track, not of the bar, and its far edge is
    // start + length - 1. On a track starting at 10, a thumb of 40 at offset 40 covers 50 to 89.
    const Rect T = bar->getTrackRect();
    const int o = bar->getThumbOffset(), n = bar->getThumbLengthPixels();
    return bar->getOrientation() == UI::OrientationVertical ? Rect(T.left, T.right, T.top + o, T.top + o + n - 1)
                                                              : Rect(T.left + o, T.left + o + n - 1, T.top, T.bottom);
  }
};

TEST_F(TavroScrollBarTest, ATrackOfSizeAcrossAndMarginAlongWithoutArrows) {
  struct Case {
    const char* what;
    UI::Orientation orientation;
    unsigned size, margin;
    Rect track;
  };
  // Across the bar the track starts at (16 - size) / 2, rounded down: size 8 gives 4 to 11, size 5
  // gives 5.5 and so 5 to 9, size 19 gives -1.5 and so -2 to 16. Rounding toward zero would start
  // the last at -1. A margin of 3 is taken off both ends, leaving 3 to 96.
  const Case cases[] = {
      {"vertical, defaults", UI::OrientationVertical, 8, 0, Rect(4, 11, 0, 99)},
      {"horizontal, defaults", UI::OrientationHorizontal, 8, 0, Rect(0, 99, 4, 11)},
      {"vertical, margin 3", UI::OrientationVertical, 8, 3, Rect(4, 11, 3, 96)},
      {"vertical, size 5 rounds the half down", UI::OrientationVertical, 5, 0, Rect(5, 9, 0, 99)},
      {"vertical, wider than the bar", UI::OrientationVertical, 19, 0, Rect(-2, 16, 0, 99)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TavroScrollBar* bar = make(c.orientation, 100, {0, 100}, 0, 10);
    EXPECT_EQ(bar->getSize(), 8u);
    EXPECT_EQ(bar->getMargin(), 0u);
    // Default values are not written, so those rows test what the bar starts with and not what the
    // setter stores.
    if (c.size != 8) bar->setProperty<unsigned>("Size", c.size);
    if (c.margin != 0) bar->setProperty<unsigned>("Margin", c.margin);
    EXPECT_EQ(bar->getTrackRect(), c.track);
    EXPECT_TRUE(bar->getStartArrowRect().isEmpty());
    EXPECT_TRUE(bar->getEndArrowRect().isEmpty());
    EXPECT_EQ(bar->getMinimumThumbLength(), 9);
    EXPECT_EQ(bar->getDynamicLayout(), UI::Window::LayoutFactoryMade);
    delete bar;
  }
}

TEST_F(TavroScrollBarTest, DrawsARoundedTrackAndThumbOpaqueOrNothing) {
  TavroScrollBar* bar = make(UI::OrientationVertical, 100, {0, 100}, 50, 100);
  root->setGroupAlpha(60);
  widget_test::RecordingDrawContext dc;
  bar->draw(dc);
  ASSERT_EQ(dc.roundRects.size(), 2u);
  EXPECT_EQ(dc.roundRects[0].rect, Rect(4, 11, 0, 99));
  EXPECT_EQ(dc.roundRects[0].color, kTrack);
  EXPECT_EQ(dc.roundRects[1].rect, thumbOf(bar));
  EXPECT_EQ(dc.roundRects[1].color, kFill);
  for (const auto& r : dc.roundRects) {
    EXPECT_EQ(r.style, 1);
    EXPECT_EQ(r.alpha, 255u) << "neither the window's nor the colour's alpha";
  }
  EXPECT_TRUE(dc.fills.empty());
  EXPECT_TRUE(dc.lines.empty());
  EXPECT_TRUE(dc.blits.empty());

  // The low end, 5, lies above the high end, 3, so the range holds no position at all.
  bar->setRange({5, 3}, 0, 10);
  widget_test::RecordingDrawContext empty;
  bar->draw(empty);
  EXPECT_TRUE(empty.roundRects.empty()) << "not even the track";
  delete bar;
}

TEST_F(TavroScrollBarTest, HandleColorHoldsThroughPaletteChangesAndOverridesShowNothing) {
  TavroScrollBar* bar = make(UI::OrientationHorizontal, 100, {0, 100}, 0, 100);
  const auto thumbColour = [bar]() {
    widget_test::RecordingDrawContext dc;
    bar->draw(dc);
    // The track is drawn first, which makes the thumb the second rounded rectangle. If nothing was
    // drawn, at() throws instead of reading past the end.
    return dc.roundRects.at(1).color;
  };
  bar->setProperty<unsigned>("Handle Color", 0xFF00FF00u);
  EXPECT_EQ(thumbColour(), 0xFF00FF00u);
  canvas->setPaletteColor("ScrollBarFillColor", 0xFF123456u);
  bar->notifyPaletteChanged(false);
  EXPECT_EQ(thumbColour(), 0xFF00FF00u);
  // "Handle Color" outranks the fill setter as well as the palette, so neither of the two later
  // colours may appear.
  bar->setFillColor(0xFFFF0000u);
  EXPECT_EQ(thumbColour(), 0xFF00FF00u);
  delete bar;
}

TEST_F(TavroScrollBarTest, PressesAtTheEndsLieOnTheTrackAndTheMarginIgnoresThem) {
  TavroScrollBar* bar = make(UI::OrientationVertical, 100, {0, 1000}, 0, 100);
  // Row 0 is the first row of both track and thumb, and column 8 lies within the track's 4 to 11.
  bar->onMouseLeftPress(Point(8, 0), 0);
  EXPECT_EQ(bar->getPressed(), UI::ScrollBar::PressedThumb) << "the thumb lies at the top";
  bar->onMouseLeftRelease(Point(8, 0), 0);
  // Row 99 is the last row of the track and lies past the thumb, so the press moves the position
  // on by one page, from 0 to 100.
  bar->onMouseLeftPress(Point(8, 99), 0);
  EXPECT_EQ(bar->getPosition(), 100) << "the bottom row pages";
  bar->onMouseLeftRelease(Point(8, 99), 0);

  bar->setProperty<unsigned>("Margin", 3u);
  // With a margin of 3 the track ends at row 96, so row 98 is inside the bar but hits nothing.
  bar->onMouseLeftPress(Point(8, 98), 0);
  EXPECT_EQ(bar->getPressed(), UI::ScrollBar::PressedNone);
  EXPECT_EQ(bar->getPosition(), 100);
  bar->onMouseLeftRelease(Point(8, 98), 0);
  delete bar;
}

// "Size" and "Margin" are unsigned properties that layouts and the style
// sheet may set to any value; past the int range the geometry overflowed.
TEST_F(TavroScrollBarTest, HugeSizesAndMarginsStayOutsideTheBar) {
  struct Case {
    const char* what;
    UI::Orientation orientation;
    const char* property;
    unsigned value;
  };
  // Each property is tried with the first value an int cannot hold, 0x80000000, and with
  // 0xFFFFFFFF, which becomes -1 when converted to int.
  const Case cases[] = {
      {"vertical, size past the int range", UI::OrientationVertical, "Size", 0x80000000u},
      {"horizontal, the largest size", UI::OrientationHorizontal, "Size", 0xFFFFFFFFu},
      {"vertical, margin past the int range", UI::OrientationVertical, "Margin", 0x80000000u},
      {"horizontal, the largest margin", UI::OrientationHorizontal, "Margin", 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool v = c.orientation == UI::OrientationVertical;
    TavroScrollBar* bar = make(c.orientation, 100, {0, 1000}, 500, 100);
    bar->setProperty<unsigned>(c.property, c.value);
    const Rect T = bar->getTrackRect();
    // The exact width is left open for a huge size: the track only has to reach both edges of the
    // 16 pixels, while its length must stay as it was.
    if (std::string(c.property) == "Size") {
      EXPECT_LE(v ? T.left : T.top, 0) << "the track covers the bar across";
      EXPECT_GE(v ? T.right : T.bottom, 15);
      EXPECT_EQ(v ? T.top : T.left, 0);
      EXPECT_EQ(v ? T.bottom : T.right, 99);
    } else {
      EXPECT_GT(v ? T.top : T.left, v ? T.bottom : T.right) << "no track between the margins";
    }
    // No result is compared from here on; drawing, rendering and pressing only have to complete
    // with such a track.
    widget_test::RecordingDrawContext dc;
    bar->draw(dc);
    render(bar);
    bar->onMouseLeftPress(Point(8, 8), 0);
    bar->onMouseLeftRelease(Point(8, 8), 0);
    delete bar;
  }
}

// The thumb follows a margin set after the range: it stays inside the
// shortened track.
TEST_F(TavroScrollBarTest, ANewMarginPlacesTheThumbAgain) {
  TavroScrollBar* bar = make(UI::OrientationVertical, 100, {0, 100}, 100, 100);
  ASSERT_EQ(thumbOf(bar).bottom, 99);
  bar->setProperty<unsigned>("Margin", 10u);
  // The range has 101 positions, and a page of 100 makes 201. Margins of 10 leave 80 pixels, and
  // 80 x 100 / 201 = 39.8 gives a thumb of 40. At the last position it ends with the track,
  // covering 50 to 89.
  const Rect thumb = thumbOf(bar);
  EXPECT_EQ(thumb.bottom, 89);
  EXPECT_EQ(bar->getThumbLengthPixels(), 40) << "100 of 201 on an 80-pixel track";
  delete bar;
}

}  // namespace

namespace {

// Under the product's palette, which the product installs with its bars.
TEST_F(TavroScrollBarTest, LooksLikeItsReference) {
  // This replaces the fixture's test colours, so the picture is compared in the product's own.
  // Position 30 of 100 keeps the thumb off both ends, with track visible on either side.
  canvas->setPalette(new UI::TavroPalette());
  TavroScrollBar* bar = make(UI::OrientationVertical, 60, {0, 100}, 30, 60);
  EXPECT_TRUE(matchesGolden(render(bar), "tavro-scroll-bar-vertical"));
  delete bar;
}

}  // namespace
