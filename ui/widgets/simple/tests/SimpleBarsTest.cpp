/*
 * Checks the plain scroll bar, tool tip and creation hooks through their geometry and the calls
 * they make while drawing. A recording draw context stores fills, rounded rectangles, blits and
 * texts, so order, place, colour and alpha can be compared exactly, and golden images cover the
 * image bar as a whole. Expected sizes come from the loaded images and font where they depend on
 * them, and rectangles have inclusive edges.
 */
#include <string>
#include <vector>

#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "ui/core/Canvas.h"
#include "ui/core/CreationHooks.h"
#include "ui/core/Splitter.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/simple/SimpleScrollBar.h"
#include "ui/widgets/simple/SimpleToolTip.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Point;
using UI::Rect;
using UI::SimpleScrollBar;

class SimpleBars : public widget_test::WidgetFixture {
 protected:
  SimpleBars() {
    // The skin's images come from the archive linked into this program.
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
  }
  // Sets the bounds before the range. The size passed in is a request: styles 0 and 1 replace the
  // thickness with their own.
  SimpleScrollBar* make(UI::Orientation o, int style, int w, int h, value_range<int> range, int position, int page) {
    auto* bar = new SimpleScrollBar(frame, root, "Bar", o, style);
    bar->setBounds(0, 0, w, h);
    bar->setRange(range, position, page);
    return bar;
  }
};

TEST_F(SimpleBars, TheFlatBarIsTwelveThickWithoutArrowsAndDrawsTrackAndThumb) {
  struct Case {
    const char* what;
    UI::Orientation orientation;
    Rect track;
    value_range<int> range;
    int position, page;
  };
  // 100 x 12 horizontal, 12 x 100 vertical.
  const Case cases[] = {
      {"vertical, short page: the thumb keeps its minimum", UI::OrientationVertical, Rect(3, 8, 2, 97), {0, 900}, 900,
       1},
      {"horizontal, half a page", UI::OrientationHorizontal, Rect(2, 97, 3, 8), {0, 100}, 50, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool vertical = c.orientation == UI::OrientationVertical;
    // Asks for 100 in both directions, so the 12 checked next comes from the bar and not from the
    // bounds.
    SimpleScrollBar* bar = make(c.orientation, 1, 100, 100, c.range, c.position, c.page);
    EXPECT_EQ(vertical ? bar->getWidth() : bar->getHeight(), 12);
    EXPECT_TRUE(bar->getStartArrowRect().isEmpty());
    EXPECT_TRUE(bar->getEndArrowRect().isEmpty());
    // The track keeps 3 pixels free on each long side and 2 at each end: across 12 pixels that
    // leaves 3 to 8, along 100 it leaves 2 to 97.
    EXPECT_EQ(bar->getTrackRect(), c.track);
    EXPECT_EQ(bar->getMinimumThumbLength(), 12);
    const int p = bar->getThumbOffset(), n = bar->getThumbLengthPixels();
    EXPECT_GE(n, 12);
    widget_test::RecordingDrawContext dc;
    bar->draw(dc);
    ASSERT_EQ(dc.roundRects.size(), 2u);
    EXPECT_EQ(dc.roundRects[0].rect, c.track);
    EXPECT_EQ(dc.roundRects[0].style, 1);
    EXPECT_EQ(dc.roundRects[0].color, 0xFFD5D5D5u);
    // Thumb offsets count from the track's start at pixel 2 and edges are inclusive: offset 84
    // with length 12 covers 86 to 97, the track's last pixel.
    EXPECT_EQ(dc.roundRects[1].rect, vertical ? Rect(3, 8, p + 2, p + n + 1) : Rect(p + 2, p + n + 1, 3, 8));
    EXPECT_EQ(dc.roundRects[1].color, 0xFF7F7F7Fu);
    delete bar;
  }
}

TEST_F(SimpleBars, TheFlatBarTakesThePaletteAtEveryPaintAndHasNoThumbWithNothingToScroll) {
  SimpleScrollBar* bar = make(UI::OrientationVertical, 1, 12, 100, {0, 100}, 0, 50);
  root->setGroupAlpha(128);
  // The colours change after the bar was made, so the checks hold if they are looked up while
  // drawing and not stored in the constructor.
  canvas->setPaletteColor("SliderColor", 0xFF102030u);
  canvas->setPaletteColor("SliderHandleColor", 0xFF405060u);
  widget_test::RecordingDrawContext themed;
  bar->draw(themed);
  ASSERT_EQ(themed.roundRects.size(), 2u);
  EXPECT_EQ(themed.roundRects[0].color, 0xFF102030u);
  EXPECT_EQ(themed.roundRects[0].alpha, 128u);
  EXPECT_EQ(themed.roundRects[1].color, 0xFF405060u);
  EXPECT_EQ(themed.roundRects[1].alpha, 128u);

  // A maximum below the minimum leaves nothing to scroll, so the thumb's rounded rectangle is
  // missing and one remains.
  bar->setRange({5, 3}, 0, 50);
  widget_test::RecordingDrawContext empty;
  bar->draw(empty);
  ASSERT_EQ(empty.roundRects.size(), 1u) << "the track only";
}

TEST_F(SimpleBars, TheImageBarIsAsThickAsItsArrowsAndStampsItsPieces) {
  const auto arrow = UI::loadEmbeddedImage(String("UI/png/ScrollBar_ArrowUp.png"));
  const auto thumbTop = UI::loadEmbeddedImage(String("UI/png/ScrollBar_ThumbTop.png"));
  const auto trackTop = UI::loadEmbeddedImage(String("UI/png/ScrollBar_TrackTop.png"));
  ASSERT_TRUE(arrow && thumbTop && trackTop) << "the skin's images are in the archive";
  // Read from the images themselves, so the expectations follow their sizes and no piece size is
  // written out here.
  const int a = arrow->getHeight(), T = trackTop->getHeight(), t = thumbTop->getHeight();

  SimpleScrollBar* bar = make(UI::OrientationVertical, 0, 40, 200, {0, 100}, 100, 100);
  EXPECT_EQ(bar->getWidth(), arrow->getWidth());
  const int W = bar->getWidth() - 1, H = 199;
  EXPECT_EQ(bar->getStartArrowRect(), Rect(0, W, 0, a - 1));
  EXPECT_EQ(bar->getEndArrowRect(), Rect(0, W, H - a + 1, H));
  // The arrow ends at row a - 1 and the track starts at a + 4, which leaves four rows between them
  // at either end.
  const Rect track(0, W, a + 4, H - a - 4);
  EXPECT_EQ(bar->getTrackRect(), track);
  EXPECT_EQ(bar->getMinimumThumbLength(), 2 * t);

  widget_test::RecordingDrawContext dc;
  bar->draw(dc);
  const int p = bar->getThumbOffset(), n = bar->getThumbLengthPixels();
  // Makes sure at least one fill lies between the thumb's ends, as blits[thumb + 1] is expected to
  // be one.
  ASSERT_GT(n, 2 * t);
  // Arrows, track start, one fill per row between the track's ends (the
  // track reaches 3 pixels under each arrow), track end, then the thumb.
  const int trackFills = (track.bottom + 3 - T) - (track.top - 3 + T) + 1;
  const int thumbFills = n - 2 * t;
  // Two arrows, the track's two ends and the thumb's two ends, plus the fills. For example, T = 5
  // and a track from 20 to 179 put track fills at 22 to 177, 156 of them.
  ASSERT_EQ(dc.blits.size(), static_cast<size_t>(2 + 2 + trackFills + 2 + thumbFills));
  EXPECT_EQ(dc.blits[0].at, Point(0, 0));
  EXPECT_EQ(dc.blits[1].at, Point(0, H + 1 - a));
  EXPECT_EQ(dc.blits[2].at, Point(0, track.top - 3));
  EXPECT_EQ(dc.blits[3].at, Point(0, track.top - 3 + T));
  EXPECT_EQ(dc.blits[2 + trackFills].at, Point(0, track.bottom + 3 - T));
  const size_t thumb = 4 + static_cast<size_t>(trackFills);
  EXPECT_EQ(dc.blits[thumb - 1].at, Point(0, track.bottom + 3 - T + 1)) << "the track's end piece";
  EXPECT_EQ(dc.blits[thumb].at, Point(2, track.top + p));
  EXPECT_EQ(dc.blits[thumb + 1].at, Point(2, track.top + p + t));
  EXPECT_EQ(dc.blits.back().at, Point(2, track.top + p + n - t));
  EXPECT_EQ(dc.blits[0].alpha, 255u);
  EXPECT_EQ(dc.blits.back().alpha, 255u) << "thumb alpha + 30 is capped";
  EXPECT_TRUE(matchesGolden(render(bar), "simple-scroll-bar-vertical"));

  // Below the cap the thumb's extra 30 shows: 100 for the arrows, 130 for the thumb.
  root->setGroupAlpha(100);
  widget_test::RecordingDrawContext faded;
  bar->draw(faded);
  EXPECT_EQ(faded.blits[0].alpha, 100u);
  EXPECT_EQ(faded.blits.back().alpha, 130u);
  // Back to opaque before the horizontal bar is rendered, or its golden image would be compared
  // with a faded one.
  root->setGroupAlpha(255);

  SimpleScrollBar* across = make(UI::OrientationHorizontal, 0, 120, 40, {0, 300}, 0, 100);
  EXPECT_EQ(across->getHeight(), UI::loadEmbeddedImage(String("UI/png/ScrollBar_ArrowLeft.png"))->getHeight());
  EXPECT_TRUE(matchesGolden(render(across), "simple-scroll-bar-horizontal"));
}

TEST_F(SimpleBars, OtherStylesNeitherDrawNorHaveGeometry) {
  SimpleScrollBar* bar = make(UI::OrientationVertical, 7, 20, 100, {0, 100}, 0, 10);
  // An unknown style keeps the requested 20 by 100, with no thickness of its own forced on it.
  EXPECT_EQ(bar->getSize(), UI::Size(20, 100));
  EXPECT_TRUE(bar->getTrackRect().isEmpty());
  EXPECT_EQ(bar->getMinimumThumbLength(), 0);
  widget_test::RecordingDrawContext dc;
  bar->draw(dc);
  EXPECT_TRUE(dc.roundRects.empty());
  EXPECT_TRUE(dc.blits.empty());
}

TEST_F(SimpleBars, TheToolTipIsSizedAndDrawnByLinesOfTheFirstFont) {
  useTestFonts();
  UI::Font* font = canvas->getFont(checked_value<unsigned int>(0u));
  ASSERT_NE(font, nullptr);
  const int step = font->getLineHeight() + 2;
  UI::SimpleToolTip tip(frame);
  EXPECT_EQ(tip.getParent(), nullptr);
  tip.setText("Gain\nin decibels\nper band");
  // The size checked next follows from setText alone; the test does not call fitToText itself.
  ASSERT_EQ(tip.getLineCount(), 3u);
  EXPECT_EQ(tip.getHeight(), 3 * step + 2);
  EXPECT_EQ(tip.getWidth(), tip.getMaxLineWidth() + 8);
  tip.setAlpha(200);
  widget_test::RecordingDrawContext dc;
  tip.draw(dc);
  const Rect r(0, tip.getWidth() - 1, 0, tip.getHeight() - 1);
  ASSERT_EQ(dc.fills.size(), 2u);
  EXPECT_EQ(dc.fills[0].rect, r);
  EXPECT_EQ(dc.fills[0].style, 0);
  EXPECT_EQ(dc.fills[0].color, 0xFF000000u);
  EXPECT_EQ(dc.fills[1].rect, Rect(1, r.right - 1, 1, r.bottom - 1));
  EXPECT_EQ(dc.fills[1].style, 1);
  EXPECT_EQ(dc.fills[1].color, 0xFFFFFFE0u);
  // An ASSERT, because the loop below indexes texts by line and must not run when one is missing.
  ASSERT_EQ(dc.texts.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(dc.texts[i].at, Point(4, 2 + i * step));
    EXPECT_EQ(dc.texts[i].color, 0xFF202020u);
    EXPECT_EQ(dc.texts[i].alpha, 200u);
  }
  EXPECT_EQ(dc.texts[2].text, "per band");

  tip.setText("");
  widget_test::RecordingDrawContext blank;
  tip.draw(blank);
  EXPECT_TRUE(blank.texts.empty());
  // No lines leave just the 2 extra pixels of the height formula.
  EXPECT_EQ(tip.getHeight(), 2);
}

TEST_F(SimpleBars, TheHooksMakeThePlainBarToolTipAndSplitter) {
  UI::CreationHooks* hooks = canvas->getCreationHooks();
  UI::ScrollBar* bar = hooks->createScrollBar(frame, root, "Bar", UI::OrientationVertical);
  ASSERT_NE(dynamic_cast<SimpleScrollBar*>(bar), nullptr);
  EXPECT_EQ(static_cast<SimpleScrollBar*>(bar)->getStyle(), 1);
  EXPECT_EQ(bar->getParent(), root);
  EXPECT_EQ(bar->getName(), String("Bar"));
  UI::ToolTip* tip = hooks->createToolTip(frame, root);
  ASSERT_NE(dynamic_cast<UI::SimpleToolTip*>(tip), nullptr);
  EXPECT_EQ(tip->getParent(), nullptr) << "the parent argument is not used";
  // The tool tip has no parent that could delete it, so the test does.
  delete tip;
  UI::Splitter* splitter = hooks->createSplitter(frame, root, "Split", UI::OrientationHorizontal, true);
  EXPECT_NE(dynamic_cast<UI::SimpleSplitter*>(splitter), nullptr);
}

}  // namespace
