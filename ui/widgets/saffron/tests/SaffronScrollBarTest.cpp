/*
 * Exercises the styled scroll bar's geometry, mouse handling, drawing and choice of colours,
 * mostly by recording what draw sends to the context. The bar is built from a 16 pixel arrow box
 * at either end, a gap of two pixels, and the track with its thumb in between; the expected
 * coordinates follow from that. Colours come from the palette, can be replaced by properties until
 * the next palette refresh, and can be overridden for longer by setters. The arrow images come
 * from an archive that the fixture loads, and a bar tints its own copy of them. The last test
 * compares rendered bars with stored reference images.
 */
#include <memory>
#include <vector>

#include "TsBase/Util/PropertyTypes.h"
#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "TsBase/Util/StyleSheet.h"
#include "ui/core/Palette.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/widgets/saffron/SaffronPalette.h"
#include "ui/widgets/saffron/SaffronProperScrollBar.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Point;
using UI::Rect;
using UI::SaffronProperScrollBar;

// One RGB value, 7FD4FF, at four opacities: 0x59 is 89, 0xE6 is 230, 0xBF is 191 and 0x40 is 64.
// The drawing tests expect these top bytes as the alpha of the recorded calls.
const unsigned kFill = 0x597FD4FFu, kOutline = 0xE67FD4FFu, kArrow = 0xBF7FD4FFu, kTrack = 0x407FD4FFu;

// Gives a canvas the four entries the bar looks up. It serves the second canvas of the arrow test,
// which doesn't get the fixture's palette.
void setScrollBarColors(UI::Canvas& canvas, unsigned fill, unsigned outline, unsigned arrow, unsigned track) {
  canvas.setPaletteColor("ScrollBarFillColor", fill);
  canvas.setPaletteColor("ScrollBarOutlineColor", outline);
  canvas.setPaletteColor("ScrollBarArrowColor", arrow);
  canvas.setPaletteColor("ScrollBarTrackColor", track);
}

class SaffronScrollBar : public widget_test::WidgetFixture {
 protected:
  SaffronScrollBar() {
    // The arrow masks are read from this archive, so it has to be loaded before a bar is made.
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    // The styled look's entries are kFill, kOutline, kArrow and kTrack.
    canvas->setPalette(new UI::SaffronPalette());
  }
  // Returns a bar the caller must delete. The 40 passed across the bar is deliberately not its
  // real size: the bar fixes that at 16 itself.
  SaffronProperScrollBar* make(UI::Orientation o, int length, value_range<int> range, int position, int page) {
    auto* bar = new SaffronProperScrollBar(frame, root, "Bar", o);
    if (o == UI::OrientationVertical)
      bar->setBounds(0, 0, 40, length);
    else
      bar->setBounds(0, 0, length, 40);
    bar->setRange(range, position, page);
    return bar;
  }
  // Builds a rectangle from positions along and across the bar, so that one expectation serves
  // both orientations. Ends are inclusive and the default 0 to 15 is the full cross size:
  // along(true, 18, 101) is Rect(0, 15, 18, 101), and along(false, 18, 101) is Rect(18, 101, 0,
  // 15).
  static Rect along(bool vertical, int from, int to, int across0 = 0, int across1 = 15) {
    return vertical ? Rect(across0, across1, from, to) : Rect(from, to, across0, across1);
  }
};

TEST_F(SaffronScrollBar, GeometryIsSixteenAcrossWithArrowBoxesAndATwoPixelGap) {
  for (const UI::Orientation o : {UI::OrientationVertical, UI::OrientationHorizontal}) {
    const bool v = o == UI::OrientationVertical;
    SCOPED_TRACE(v ? "vertical" : "horizontal");
    SaffronProperScrollBar* bar = make(o, 120, {0, 100}, 0, 10);
    EXPECT_EQ(v ? bar->getWidth() : bar->getHeight(), 16) << "the cross size is fixed";
    EXPECT_EQ(v ? bar->getHeight() : bar->getWidth(), 120);
    EXPECT_EQ(bar->getStartArrowRect(), Rect(0, 15, 0, 15));
    EXPECT_EQ(bar->getEndArrowRect(), along(v, 104, 119));
    // The track begins at 16 + 2 = 18 and ends at 120 - 16 - 2 - 1 = 101, which leaves 84 pixels.
    EXPECT_EQ(bar->getTrackRect(), along(v, 18, 101));
    EXPECT_EQ(bar->getMinimumThumbLength(), 9);
    // The page of 10 is a tenth of the range, and a tenth of 84 pixels is 8.4, which is below the
    // minimum of 9.
    EXPECT_EQ(bar->getThumbLengthPixels(), 9) << "a short page is clamped to the minimum";
    delete bar;
  }
}

// The presses are aimed by the geometry of a bar 120 long: arrows at 0 to 15 and 104 to 119, track
// at 18 to 101. Pixels 17 and 102 therefore fall into the gaps, and 100 lies on the track below
// the thumb.
TEST_F(SaffronScrollBar, ArrowsTrackAndGapTakeTheBasesPresses) {
  SaffronProperScrollBar* bar = make(UI::OrientationVertical, 120, {0, 1000}, 500, 100);
  struct Case {
    const char* what;
    Point at;
    int position;
  };
  const Case cases[] = {
      {"end arrow steps a tenth of a page", Point(8, 110), 510},
      {"start arrow steps back", Point(8, 3), 490},
      {"the gap before the track is neither arrow nor track", Point(8, 17), 500},
      {"the gap after the track likewise", Point(8, 102), 500},
      {"the track below the thumb pages", Point(8, 100), 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A press moves the bar, so the position is put back to 500 before the next case. From there
    // an arrow moves it by 100 / 10 = 10 and the track by the page of 100.
    bar->setRange({0, 1000}, 500, 100);
    ASSERT_EQ(bar->getPosition(), 500);
    bar->onMouseLeftPress(c.at, 0);
    bar->onMouseLeftRelease(c.at, 0);
    EXPECT_EQ(bar->getPosition(), c.position);
  }
  delete bar;
}

TEST_F(SaffronScrollBar, DrawsBoxesArrowsThumbTrackAndGripInOrder) {
  struct Case {
    const char* what;
    UI::Orientation orientation;
    value_range<int> range;
    int position, page;
  };
  const Case cases[] = {
      {"vertical, thumb in the middle", UI::OrientationVertical, {0, 100}, 50, 100},
      {"horizontal, thumb at the start", UI::OrientationHorizontal, {0, 100}, 0, 100},
      {"vertical, thumb at the end", UI::OrientationVertical, {0, 100}, 100, 100},
      {"vertical, minimum thumb", UI::OrientationVertical, {0, 100000}, 300, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool v = c.orientation == UI::OrientationVertical;
    SaffronProperScrollBar* bar = make(c.orientation, 136, c.range, c.position, c.page);
    // First pixel, length and last pixel of the thumb. The bar is 136 long, so the track runs from
    // 18 to 117, and adding 18 turns the offset within the track into a position on the bar.
    const int a = 18 + bar->getThumbOffset(), n = bar->getThumbLengthPixels(), b = a + n - 1;
    ASSERT_GT(n, 0);
    widget_test::RecordingDrawContext dc;
    bar->draw(dc);

    // Both arrow boxes and the thumb are drawn as an outline with style 0, followed by an inside
    // with style 1 that is one pixel smaller on each side. The alpha column is the colour's own
    // top byte, as the window is fully opaque here.
    std::vector<widget_test::RecordingDrawContext::Fill> expected = {
        {Rect(0, 15, 0, 15), 0, kOutline, 0xE6, {}},        {Rect(1, 14, 1, 14), 1, kFill, 0x59, {}},
        {along(v, 120, 135), 0, kOutline, 0xE6, {}},        {along(v, 121, 134, 1, 14), 1, kFill, 0x59, {}},
        {along(v, a, b), 0, kOutline, 0xE6, {}},            {along(v, a + 1, b - 1, 1, 14), 1, kFill, 0x59, {}},
    };
    // The track is filled only where the thumb leaves it free. A thumb at the start has no part
    // before it and one at the end no part after it, so those cases expect seven fills, and a
    // thumb in between expects eight.
    if (a > 18) expected.push_back({along(v, 18, a - 1), 1, kTrack, 0x40, {}});
    if (b < 117) expected.push_back({along(v, b + 1, 117), 1, kTrack, 0x40, {}});
    ASSERT_EQ(dc.fills.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(dc.fills[i].rect, expected[i].rect);
      EXPECT_EQ(dc.fills[i].style, expected[i].style);
      EXPECT_EQ(dc.fills[i].color, expected[i].color);
      EXPECT_EQ(dc.fills[i].alpha, expected[i].alpha);
    }

    ASSERT_EQ(dc.blits.size(), 2u);
    // The arrow images sit two pixels in across the bar and flush with their box along it: 0 for
    // the first and 136 - 16 = 120 for the second.
    EXPECT_EQ(dc.blits[0].at, v ? Point(2, 0) : Point(0, 2));
    EXPECT_EQ(dc.blits[1].at, v ? Point(2, 120) : Point(120, 2));
    EXPECT_EQ(dc.blits[0].alpha, 0xBFu);

    // The grip lines lie at mid - 2, mid and mid + 2. With the minimum thumb of 9, mid is a + 4,
    // so the lines fall on a + 2, a + 4 and a + 6.
    const int mid = a + n / 2;
    ASSERT_EQ(dc.lines.size(), 3u) << "all three grip lines fit even the minimum thumb";
    for (int i = 0; i < 3; ++i) {
      const int at = mid - 2 + 2 * i;
      EXPECT_EQ(dc.lines[i].from, v ? Point(3, at) : Point(at, 3));
      EXPECT_EQ(dc.lines[i].to, v ? Point(12, at) : Point(at, 12));
      EXPECT_EQ(dc.lines[i].color, kArrow);
      EXPECT_EQ(dc.lines[i].alpha, 0xBFu);
    }
    if (n == 9) { EXPECT_EQ(dc.lines[0].from.y - a, 2) << "3rd, 5th and 7th pixel"; }
    delete bar;
  }
}

TEST_F(SaffronScrollBar, NothingToScrollFillsTheWholeTrack) {
  // The range runs from 5 down to 3 and is therefore empty. The thumb's length becomes 0, and
  // neither thumb nor grip lines are drawn.
  SaffronProperScrollBar* bar = make(UI::OrientationVertical, 136, {5, 3}, 0, 10);
  ASSERT_EQ(bar->getThumbLengthPixels(), 0);
  widget_test::RecordingDrawContext dc;
  bar->draw(dc);
  // Each arrow box takes two fills, outline and inside, so the track is the fifth fill, at index
  // 4.
  ASSERT_EQ(dc.fills.size(), 5u) << "two boxes, then the track";
  EXPECT_EQ(dc.fills[4].rect, Rect(0, 15, 18, 117));
  EXPECT_EQ(dc.fills[4].style, 1);
  EXPECT_EQ(dc.fills[4].color, kTrack);
  EXPECT_TRUE(dc.lines.empty());
  EXPECT_EQ(dc.blits.size(), 2u) << "the arrows stay";
  delete bar;
}

TEST_F(SaffronScrollBar, OpacitiesScaleWithTheWindowAndMissingNamesAreTransparent) {
  SaffronProperScrollBar* bar = make(UI::OrientationVertical, 136, {0, 100}, 0, 50);
  root->setGroupAlpha(128);
  canvas->setPaletteColor("ScrollBarOutlineColor", 0xFF102030u);
  // Changing the palette entry isn't enough for the bar, which keeps the colours it has read; this
  // call makes it read them again.
  bar->onPaletteChanged();
  widget_test::RecordingDrawContext faded;
  bar->draw(faded);
  EXPECT_EQ(faded.fills[0].alpha, 128u) << "opaque outline at window alpha 128";
  // The scaled alpha is rounded, not cut off: 89 x 128 / 255 = 44.7 gives 45.
  EXPECT_EQ(faded.fills[1].alpha, 45u) << "0x59 * 128 / 255 = 44.7";
  EXPECT_EQ(faded.blits[0].alpha, 96u) << "0xBF * 128 / 255 = 95.9";
  // The window goes back to full opacity, so the zero alphas expected below can come only from the
  // missing palette entries.
  root->setGroupAlpha(255);

  // A plain palette doesn't have the scroll bar's names. The bar still issues its drawing calls,
  // but with alpha 0.
  canvas->setPalette(new UI::Palette());
  bar->onPaletteChanged();
  widget_test::RecordingDrawContext bare;
  bar->draw(bare);
  ASSERT_FALSE(bare.fills.empty());
  for (const auto& f : bare.fills) EXPECT_EQ(f.alpha, 0u);
  for (const auto& b : bare.blits) EXPECT_EQ(b.alpha, 0u);
  for (const auto& l : bare.lines) EXPECT_EQ(l.alpha, 0u);
  delete bar;
}

TEST_F(SaffronScrollBar, HandleAndTrackPropertiesAndOverridesChooseTheColours) {
  SaffronProperScrollBar* bar = make(UI::OrientationVertical, 136, {0, 100}, 50, 100);
  const auto colours = [bar]() {
    widget_test::RecordingDrawContext dc;
    bar->draw(dc);
    // Outline, thumb fill, track (before the thumb).
    return std::vector<unsigned>{dc.fills[4].color, dc.fills[5].color, dc.fills[6].color};
  };
  EXPECT_EQ(colours(), (std::vector<unsigned>{kOutline, kFill, kTrack}));

  bar->setProperty<unsigned>("Handle Color", 0xFF00FF00u);
  bar->setProperty<unsigned>("Track Color", 0xFF0000FFu);
  EXPECT_EQ(colours(), (std::vector<unsigned>{kOutline, 0xFF00FF00u, 0xFF0000FFu})) << "at once";
  // A refresh loads the palette's colours over those the properties had set. The property keeps
  // its value but no longer decides what is drawn.
  bar->notifyPaletteChanged(false);
  EXPECT_EQ(colours(), (std::vector<unsigned>{kOutline, kFill, kTrack})) << "the palette takes the colours back";
  EXPECT_EQ(bar->getProperty<unsigned>("Handle Color"), checked_value<unsigned>(0xFF00FF00u)) << "kept";

  // These setters rank above the palette, so the refresh that discards the properties' effect
  // leaves them in place.
  bar->setFillColor(0xFF111111u);
  bar->setOutlineColor(0xFF222222u);
  bar->setTrackColor(0xFF333333u);
  bar->notifyPaletteChanged(false);
  EXPECT_EQ(colours(), (std::vector<unsigned>{0xFF222222u, 0xFF111111u, 0xFF333333u})) << "overrides outlast it";
  // An empty value withdraws the override. The palette's colours show again at the next draw,
  // without another refresh.
  bar->setFillColor(checked_value<unsigned>());
  bar->setOutlineColor(checked_value<unsigned>());
  bar->setTrackColor(checked_value<unsigned>());
  EXPECT_EQ(colours(), (std::vector<unsigned>{kOutline, kFill, kTrack}));
  delete bar;
}

TEST_F(SaffronScrollBar, TheStyleSheetEntryOfTheClassReachesTheHandlers) {
  canvas->loadStyleSheet();
  ASSERT_TRUE(canvas->getStyleSheet());
  // The entry is filed under the class name and set before the bar is built, so the bar must pick
  // it up without an explicit refresh. It covers only the handle, which leaves the track to the
  // palette.
  canvas->getStyleSheet()->setProperty("SaffronProperScrollBar", "Handle Color", Util::PropertyTypeName::Color(),
                                       boost::any(0xFFABCDEFu));
  SaffronProperScrollBar* bar = make(UI::OrientationVertical, 136, {0, 100}, 50, 100);
  EXPECT_EQ(bar->getPaletteFillColor(), 0xFFABCDEFu);
  EXPECT_EQ(bar->getPaletteTrackColor(), kTrack) << "no entry: the palette colour";
  delete bar;
}

// Two canvases with different arrow colours: each bar keeps its own.
TEST_F(SaffronScrollBar, EachBarTintsItsOwnCopyOfTheArrowImages) {
  const String path("UI/png/SaffronProperScrollBar_Arrow_Up.png");
  // Holding the cached mask lets the test look at it again after both bars have tinted their
  // arrows. Tinting the shared image in place would change it here, and the bar made last would
  // recolour the other one.
  const std::shared_ptr<UI::DIBits> cached = UI::loadEmbeddedImage(path);
  ASSERT_TRUE(cached && !cached->isEmpty()) << "the arrow masks are in the archive";
  // A pixel inside the triangle.
  const int px = 6, py = 8;
  // The pixel has to be fully opaque. On a transparent or blended edge pixel the colours below
  // could not be compared exactly.
  ASSERT_EQ(cached->getPixel(px, py) >> 24, 0xFFu);

  canvas->setPaletteColor("ScrollBarArrowColor", 0xFFFF0000u);
  SaffronProperScrollBar* red = make(UI::OrientationVertical, 136, {0, 100}, 0, 10);

  UI::Canvas other("Other", 1, 1, "", "UI/Layout");
  other.setKeyWindowTracking(false);
  setScrollBarColors(other, kFill, kOutline, 0xFF00FF00u, kTrack);
  auto* otherFrame = new UI::Frame(&other, Point(0, 0), Rect(0, 199, 0, 199));
  auto* green = new SaffronProperScrollBar(otherFrame, nullptr, "Green", UI::OrientationVertical);
  green->notifyPaletteChanged(false);

  EXPECT_EQ(red->getStartArrowImage()->getPixel(px, py), 0xFFFF0000u);
  EXPECT_EQ(green->getStartArrowImage()->getPixel(px, py), 0xFF00FF00u);
  EXPECT_EQ(cached->getPixel(px, py) & 0x00FFFFFFu, 0x00FFFFFFu) << "the cached mask stays white";
  const golden::Pixels pixels = render(red);
  // The arrow image is drawn two pixels in from the left, so its pixel 6 appears at 2 + 6 = 8 in
  // the rendered bar.
  EXPECT_EQ(pixels.at(2 + px, py) & 0x00FFFFFFu, 0x00FF0000u) << "drawn in its own canvas's colour";
  // The bar goes before its frame, and both go before the local canvas they use is destroyed at
  // the end of the test.
  delete green;
  delete otherFrame;
  delete red;
}

}  // namespace

namespace {

// Covers the finished look, which the recorded calls can't show, such as blending and the shape of
// the arrows. The bars are 80 long, so the track is 18 to 61; the vertical thumb lies between the
// ends and the horizontal one at the end.
TEST_F(SaffronScrollBar, LooksLikeItsReference) {
  SaffronProperScrollBar* bar = make(UI::OrientationVertical, 80, {0, 100}, 30, 60);
  EXPECT_TRUE(matchesGolden(render(bar), "saffron-scroll-bar-vertical"));
  SaffronProperScrollBar* across = make(UI::OrientationHorizontal, 80, {0, 100}, 100, 30);
  EXPECT_TRUE(matchesGolden(render(across), "saffron-scroll-bar-horizontal"));
  delete across;
  delete bar;
}

}  // namespace
