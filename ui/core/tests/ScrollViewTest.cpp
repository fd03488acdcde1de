/*
 * Scrolls, arranges and clips child windows inside a 100 x 100 view, and checks the positions, bar
 * states and rectangles that result. Content size and bar policies decide which bars show, the
 * bars take room from the viewport, and the viewport limits the scroll position. Free views place
 * each entry at a given point, while a vertical stack derives positions and content size from its
 * entries. Splitters, the wheel and the bars all act on the view through that shared layout, so
 * most tests change one input and read the others back.
 */
#include "ui/core/ScrollView.h"

#include <gtest/gtest.h>

#include "ui/core/CreationHooks.h"
#include "ui/core/ScrollBar.h"
#include "ui/core/Splitter.h"
#include "ui/core/tests/WindowTestSupport.h"

namespace {

using UI::Point;
using UI::Rect;
using UI::ScrollView;
using UI::Size;
using UI::Window;

class ScrollViews : public window_test::WindowFixture {
 protected:
  // Both bars default to the automatic policy; tests that want the full 100 x 100 viewport pass
  // Never for both.
  ScrollView* make(int arrangement, int hPolicy = ScrollView::Automatic, int vPolicy = ScrollView::Automatic) {
    ScrollView* v = new ScrollView(frame, nullptr, "View", arrangement, hPolicy, vPolicy);
    v->setBounds(0, 0, 100, 100);
    return v;
  }
  // The window is a child of the view but not yet one of its entries; it takes part in the layout
  // only after an insertChild call.
  Window* entry(ScrollView* view, int w, int h) {
    Window* win = new Window(frame, view, "Entry");
    win->setBounds(0, 0, w, h);
    return win;
  }
};

TEST_F(ScrollViews, ContentThatFitsNeitherShowsBarsNorScrolls) {
  ScrollView* v = make(ScrollView::Free);
  v->setContentSize(Size(50, 50));
  ASSERT_NE(v->getHorizontalScrollBar(), nullptr);
  EXPECT_FALSE(v->getHorizontalScrollBar()->isVisible());
  EXPECT_FALSE(v->getVerticalScrollBar()->isVisible());
  v->setScrollPosition(Point(20, 20));
  // Content of 50 in a viewport of 100 leaves 0 as the only valid position, so the request for
  // (20, 20) has no effect. The extent of 1 per axis goes with that single position.
  EXPECT_EQ(v->getScrollPosition(), Point(0, 0));
  EXPECT_EQ(v->getScrollExtent(), Size(1, 1));
}

TEST_F(ScrollViews, ScrollPositionIsClampedToTheContent) {
  ScrollView* v = make(ScrollView::Free);
  v->setContentSize(Size(300, 500));
  UI::ScrollBar* vbar = v->getVerticalScrollBar();
  ASSERT_TRUE(vbar->isVisible());
  ASSERT_TRUE(v->getHorizontalScrollBar()->isVisible());
  // Viewport 85 x 85 beside bars 15 thick.
  EXPECT_EQ(vbar->getRect(), Rect(85, 99, 0, 84));
  v->setScrollPosition(Point(-5, 100000));
  // The lower limit is 0, and the upper one is content minus viewport: 500 - 85 = 415. The bar
  // must carry the same position and range.
  EXPECT_EQ(v->getScrollPosition(), Point(0, 415));
  EXPECT_EQ(vbar->getPosition(), 415);
  EXPECT_EQ(vbar->getRange(), value_range<int>(0, 415));
  v->scrollBy(1000, -15);
  // Each axis is clamped on its own: x stops at 300 - 85 = 215, while y moves freely from 415 to
  // 400.
  EXPECT_EQ(v->getScrollPosition(), Point(215, 400));
}

TEST_F(ScrollViews, EntriesOutsideTheViewportAreHidden) {
  ScrollView* v = make(ScrollView::Free, ScrollView::Never, ScrollView::Never);
  v->setContentSize(Size(1000, 1000));
  Window* edge = entry(v, 10, 10);
  Window* far = entry(v, 10, 10);
  Window* off = entry(v, 10, 10);
  v->insertChild(0, edge, Point(99, 99));
  v->insertChild(5, far, Point(200, 200));  // past the end: ignored
  EXPECT_FALSE(v->indexOfChild(far).valid());
  // An index equal to the number of entries appends; only larger ones are refused.
  v->insertChild(1, far, Point(200, 200));
  // The last argument makes the entry hidden in its own right, so it stays invisible although (0,
  // 0) lies inside the viewport.
  v->insertChild(2, off, Point(0, 0), false);
  // One pixel of overlap is enough: the entry covers 99 to 108 and the viewport ends at 99.
  EXPECT_TRUE(edge->isVisible());
  EXPECT_EQ(edge->getRect(), Rect(99, 108, 99, 108));
  EXPECT_FALSE(far->isVisible());
  EXPECT_FALSE(off->isVisible());

  v->setScrollPosition(Point(150, 195));
  EXPECT_FALSE(edge->isVisible());
  EXPECT_TRUE(far->isVisible());
  // Entries are placed at their content point minus the scroll position: 200 - 150 = 50 and 200 -
  // 195 = 5. The edge entry would sit at -51 to -42 across, so it is hidden.
  EXPECT_EQ(far->getRect(), Rect(50, 59, 5, 14));

  delete far;  // a removed window takes its entry with it
  EXPECT_EQ(v->getEntries().size(), 2u);
  // The entry behind the deleted one moves up, from index 2 to index 1.
  EXPECT_EQ(v->indexOfChild(off).get(), 1u);
}

TEST_F(ScrollViews, VerticalStackFollowsItsEntriesAndSplittersResize) {
  ScrollView* v = make(ScrollView::VerticalStack);
  Window* top = entry(v, 10, 30);
  UI::Splitter* splitter = new UI::Splitter(frame, v, "Splitter", UI::OrientationVertical, true);
  Window* bottom = entry(v, 10, 40);
  // The two optional values are the lower and upper limit of the entry's height; an empty
  // checked_value means no limit. Here only a maximum of 35 is set.
  v->insertChildWithLimits(0, top, checked_value<int>(), checked_value<int>(35));
  v->insertChildWithLimits(1, splitter, checked_value<int>(), checked_value<int>());
  v->insertChildWithLimits(2, bottom, checked_value<int>(), checked_value<int>());
  v->setContentSize(Size(500, 500));  // ignored when arranged
  // The height is the sum 30 + 3 + 40 = 73, with the splitter 3 pixels thick. The width is that of
  // the viewport, to which each entry is stretched.
  EXPECT_EQ(v->getContentSize(), Size(100, 73));
  EXPECT_EQ(top->getRect(), Rect(0, 99, 0, 29));
  EXPECT_EQ(splitter->getRect(), Rect(0, 99, 30, 32));
  EXPECT_EQ(bottom->getRect(), Rect(0, 99, 33, 72));

  // Dragged far up: the entry above shrinks to 1 pixel.
  splitter->onMouseLeftPress(Point(5, 1), 0);
  // Mouse points are relative to the splitter, so this asks for a top edge of 30 - 200 - 1 = -171.
  // The entry above is held at a height of 1, and the splitter follows it to row 1.
  splitter->onMouseMove(Point(5, -200), 0);
  EXPECT_EQ(top->getHeight(), 1);
  EXPECT_EQ(splitter->getRect().top, 1);
  // Dragged down: stopped by the maximum.
  splitter->onMouseMove(Point(5, 100), 0);
  // The splitter now starts at row 1, so the request is 1 + 100 - 1 = 100. The maximum of 35 wins,
  // and the bottom entry begins at 35 + 3 = 38.
  EXPECT_EQ(top->getHeight(), 35);
  EXPECT_EQ(bottom->getRect().top, 38);
  splitter->onMouseLeftRelease(Point(5, 100), 0);

  // A splitter that is the first entry does nothing.
  UI::Splitter* first = new UI::Splitter(frame, v, "First", UI::OrientationVertical, true);
  v->insertChildWithLimits(0, first, checked_value<int>(), checked_value<int>());
  // The call is made directly, because a splitter at index 0 has no entry above it to resize. The
  // layout must stay as it was.
  v->onSplitterMoved(first, 50);
  EXPECT_EQ(first->getRect().top, 0);
  EXPECT_EQ(top->getHeight(), 35);
}

TEST_F(ScrollViews, EnsureVisibleScrollsTheLeast) {
  // Every case starts from position 100, so rows 100 to 199 are showing. Aligning a bottom edge
  // means hi - 99: row 269 gives 170 and row 149 gives 50.
  struct Case {
    int lo, hi, expected;
  } cases[] = {
      {120, 150, 100},  // inside: stays
      {60, 149, 60},    // starts above, shorter than the viewport: its top
      {0, 149, 50},     // taller, starts above and ends inside: its bottom at the viewport's bottom
      {300, 449, 300},  // below and taller: its top
      {250, 269, 170},  // below and shorter: its bottom at the viewport's bottom
      {50, 250, 100},   // covers the viewport: stays
  };
  ScrollView* v = make(ScrollView::Free, ScrollView::Never, ScrollView::Never);
  v->setContentSize(Size(100, 1000));
  for (const Case& c : cases) {
    // The position is reset each time, since the least movement depends on where the view stands.
    v->setScrollPosition(Point(0, 100));
    v->ensureVisible(value_range<int>(0, 0), value_range<int>(c.lo, c.hi));
    EXPECT_EQ(v->getScrollPosition().y, c.expected) << c.lo << ".." << c.hi;
  }
  Window* tall = entry(v, 50, 150);
  v->insertChild(0, tall, Point(0, 0));
  v->setScrollPosition(Point(0, 100));
  v->ensureChildVisible(tall);
  // The window covers rows 0 to 149, the same range as the third case, so the child version must
  // agree with the range version: 149 - 99 = 50.
  EXPECT_EQ(v->getScrollPosition().y, 50);
}

TEST_F(ScrollViews, PoliciesDecideTheBars) {
  ScrollView* v = make(ScrollView::Free, ScrollView::Always, ScrollView::Automatic);
  v->setContentSize(Size(50, 90));  // fits 100 but not the 85 left above the bar
  EXPECT_TRUE(v->getHorizontalScrollBar()->isVisible());
  EXPECT_TRUE(v->getVerticalScrollBar()->isVisible());
  v->setHorizontalScrollBarPolicy(ScrollView::Never);
  EXPECT_FALSE(v->getHorizontalScrollBar()->isVisible());
  // Removing the horizontal bar gives its 15 pixels back. The content height of 90 then fits into
  // 100, so the automatic vertical bar goes too, without a new content size.
  EXPECT_FALSE(v->getVerticalScrollBar()->isVisible());
}

TEST_F(ScrollViews, WheelGoesThroughTheVerticalBar) {
  ScrollView* v = make(ScrollView::Free);
  v->setContentSize(Size(50, 500));
  int emitted = 0;
  v->scrolled.connect([&emitted](const Point&) { ++emitted; });
  // One notch down: the bar's wheel step of 40.
  EXPECT_TRUE(v->onMouseWheel(Point(10, 10), -120, 0));
  EXPECT_EQ(v->getScrollPosition(), Point(0, 40));
  EXPECT_EQ(emitted, 1);

  v->setVerticalScrollBarPolicy(ScrollView::Never);
  // Without a visible vertical bar the wheel event is reported as not handled, and the signal
  // stays silent.
  EXPECT_FALSE(v->onMouseWheel(Point(10, 10), -120, 0));
  EXPECT_EQ(emitted, 1);
}

TEST_F(ScrollViews, BorderInsetComesOnlyFromTheSetters) {
  ScrollView* v = new ScrollView(frame, nullptr, "Bordered", ScrollView::Free, ScrollView::Never, ScrollView::Never,
                                 nullptr, nullptr, UI::Borders::ShadowFromTop);
  // A border style passed to the constructor leaves the inset at 0; only the setter call below
  // applies the 2 pixels.
  EXPECT_EQ(v->getInset(), 0);
  v->setBorderStyle(UI::Borders::ShadowFromTop);
  EXPECT_EQ(v->getInset(), 2);
  // The inset counts on both sides: 100 - 2 * 2 = 96.
  EXPECT_EQ(v->getViewportWidth(false), 96);
  v->setBorderType(UI::Borders::Outline);
  EXPECT_EQ(v->getInset(), 0);

  // An outline is drawn around the children, which are clipped to the inside,
  // in the border's colour.
  v->setBorderColor(0xFF112233u);
  v->setBorderStyle(UI::Borders::Outline);
  window_test::RecordingDrawContext dc;
  dc.setClip(Rect(0, 1999, 0, 999));
  v->draw(dc);
  ASSERT_EQ(dc.fills.size(), 1u);
  EXPECT_EQ(dc.fills[0].rect, Rect(0, 99, 0, 99));
  EXPECT_EQ(dc.fills[0].style, 0);
  EXPECT_EQ(dc.fills[0].color, 0xFF112233u);
}

TEST_F(ScrollViews, MissingBarsAreNeverUsed) {
  // An empty creator makes no bars. It has to be installed before the view is constructed, because
  // the view asks for its bars then.
  canvas->getCreationHooks()->setScrollBarCreator(UI::CreationHooks::ScrollBarCreator());
  ScrollView* v = make(ScrollView::VerticalStack);
  EXPECT_EQ(v->getHorizontalScrollBar(), nullptr);
  EXPECT_EQ(v->getVerticalScrollBar(), nullptr);
  Window* tall = entry(v, 10, 500);
  v->insertChildWithLimits(0, tall, checked_value<int>(), checked_value<int>());
  v->setScrollPosition(Point(0, 50));
  // Scrolling works from the content and viewport sizes alone, so 50 is accepted for a 500 pixel
  // high entry even with no bar to hold the position.
  EXPECT_EQ(v->getScrollPosition(), Point(0, 50));
  EXPECT_FALSE(v->onMouseWheel(Point(1, 1), -3, 0));
  // Enabling and resizing normally reach the bars as well, so both must cope with null ones. The
  // entry's new width of 80 shows that the layout still ran.
  v->setEnabled(false);
  v->setBounds(0, 0, 80, 80);
  EXPECT_EQ(tall->getWidth(), 80);

  // A bar destroyed later is forgotten as well.
  canvas->getCreationHooks()->copyScrollBarCreator(UI::getDefaultCreationHooks());
  ScrollView* w = make(ScrollView::Free);
  delete w->getVerticalScrollBar();
  EXPECT_EQ(w->getVerticalScrollBar(), nullptr);
  // This content would need both bars, so the layout runs into the deleted one; the getter above
  // must already give null by then.
  w->setContentSize(Size(500, 500));
  EXPECT_FALSE(w->onMouseWheel(Point(1, 1), -3, 0));
}

}  // namespace
