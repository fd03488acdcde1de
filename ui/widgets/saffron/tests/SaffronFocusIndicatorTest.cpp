/*
 * Checks where the focus indicator places itself around a focused control, which lines it draws
 * for the style that control reports, and which pixels reach the frame. The fixture builds a
 * second frame whose creation hook supplies the indicator and whose drawing goes to memory. A test
 * focuses a control, then either has the indicator draw into a recording context and compares
 * lines in window coordinates, or paints the frame and reads pixels in frame coordinates.
 * Rectangles are written left, right, top, bottom with inclusive edges.
 */
#include <memory>
#include <vector>

#include "ui/core/CreationHooks.h"
#include "ui/core/Palette.h"
#include "ui/core/WindowAnimator.h"
#include "ui/widgets/saffron/SaffronProperFocusIndicator.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Point;
using UI::Rect;
using UI::SaffronProperFocusIndicator;

// Draws nothing itself, so a painted pixel that differs from the background does not come from the
// control.
class Control : public UI::Window {
 public:
  Control(UI::Frame* frame, UI::Window* parent, int style) : Window(frame, parent, "Control"), m_style(style) {}
  int getFocusIndicatorStyle() override { return m_style; }
  void draw(UI::DrawContext&) override {}

 private:
  int m_style;
};

// A frame of its own whose focus indicator comes from the styled hook, drawn
// into a memory context.
class SaffronFocusIndicator : public widget_test::WidgetFixture {
 protected:
  SaffronFocusIndicator() {
    // Set before the frame exists, so the hook is in place whenever the frame creates its
    // indicator.
    canvas->getCreationHooks()->setFocusIndicatorCreator(
        [](UI::Frame* f, UI::Window* parent) -> UI::FocusIndicator* {
          return new SaffronProperFocusIndicator(f, parent);
        });
    styled = new UI::Frame(canvas.get(), Point(0, 0), Rect(0, 299, 0, 199));
    dc.setSize(UI::Size(300, 200), 1.0f);
    styled->attachNativeView(&styledView, &dc);
    styled->setDrawEnabled(true);
    styled->setBackgroundColor(0xFF000000u);
    styled->setFocusIndicatorTimeout(checked_value<int>());
    // With ring motion off, the tests can read the indicator's final rectangle right after
    // setFocus().
    styled->getAnimator()->setFocusRingMotionEnabled(false);
    indicator = dynamic_cast<SaffronProperFocusIndicator*>(styled->getFocusIndicatorWindow());
  }
  // Controls go first, while their frame still exists. The view and dc are members and outlive
  // this body, so the frame is detached from them and deleted before they are destroyed.
  ~SaffronFocusIndicator() override {
    for (Control* c : controls) delete c;
    styled->attachNativeView(nullptr, nullptr);
    delete styled;
  }
  // The fixture deletes the control in its destructor, so callers must not. Bounds are set before
  // the focus, so the indicator is placed from the final rectangle.
  Control* focus(int style, int x, int y, int w, int h) {
    controls.push_back(new Control(styled, nullptr, style));
    controls.back()->setBounds(x, y, w, h);
    styled->setFocus(controls.back());
    return controls.back();
  }
  golden::Pixels paint() {
    // Only what was invalidated since the last paint.
    styled->paintNow(true);
    const auto buffer = dc.getDIBSection();
    return golden::copyPixels(buffer->getPixels(), buffer->getWidth(), buffer->getHeight(),
                              static_cast<int>(buffer->getStride()));
  }

  UI::Frame* styled = nullptr;
  UI::Native::NativeView styledView{nullptr};
  UI::MemoryDrawContext dc{"Focus"};
  SaffronProperFocusIndicator* indicator = nullptr;
  std::vector<Control*> controls;
};

TEST_F(SaffronFocusIndicator, BracketsTwoPixelsOutsideTheControl) {
  ASSERT_NE(indicator, nullptr);
  focus(0, 100, 50, 40, 20);
  ASSERT_TRUE(indicator->isVisible());
  // Two pixels on each side: left 100 - 2 = 98, right 139 + 2 = 141, top 50 - 2 = 48, bottom 69 +
  // 2 = 71.
  EXPECT_EQ(indicator->getRect(), Rect(98, 141, 48, 71)) << "44 x 24 at (98, 48)";
  EXPECT_EQ(indicator->getMarkerRect(), Rect(0, 43, 0, 23));

  widget_test::RecordingDrawContext rec;
  indicator->draw(rec);
  // Two full-height verticals, then four stubs reaching 5 pixels in from the corners. Order and
  // direction are compared too.
  const std::vector<std::pair<Point, Point>> expected = {
      {Point(0, 0), Point(0, 23)},  {Point(43, 0), Point(43, 23)},  {Point(0, 0), Point(5, 0)},
      {Point(0, 23), Point(5, 23)}, {Point(38, 0), Point(43, 0)},   {Point(38, 23), Point(43, 23)},
  };
  ASSERT_EQ(rec.lines.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rec.lines[i].from, expected[i].first);
    EXPECT_EQ(rec.lines[i].to, expected[i].second);
    EXPECT_EQ(rec.lines[i].color, 0xFFFFFFFFu) << "opaque white without a palette entry";
    EXPECT_EQ(rec.lines[i].alpha, 255u);
  }
}

TEST_F(SaffronFocusIndicator, TheColourComesFromThePaletteWithItsOwnAlpha) {
  focus(0, 100, 50, 40, 20);
  struct Case {
    const char* what;
    unsigned color;
    unsigned alpha;
  };
  const Case cases[] = {
      {"half transparent", 0x80FF8000u, 0x80},
      {"alpha 0: invisible", 0x0000FF00u, 0},
  };
  // Differs from the alpha of both cases, so a draw that used the window's alpha instead would
  // show.
  indicator->setAlpha(100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    canvas->setPaletteColor("FocusIndicatorColor", c.color);
    widget_test::RecordingDrawContext rec;
    indicator->draw(rec);
    ASSERT_EQ(rec.lines.size(), 6u);
    EXPECT_EQ(rec.lines[0].color, c.color);
    EXPECT_EQ(rec.lines[0].alpha, c.alpha) << "the window's alpha is not applied";
  }
  focus(0, 10, 10, 20, 20);
  EXPECT_EQ(indicator->getRect(), Rect(8, 31, 8, 31)) << "an invisible marker still follows the focus";
}

TEST_F(SaffronFocusIndicator, ArrowsPointAtTheControlFromOutsideTheMarker) {
  focus(1, 100, 50, 40, 20);
  const Rect m = indicator->getMarkerRect();
  EXPECT_EQ(m.right - m.left + 1, 44);
  EXPECT_EQ(m.bottom - m.top + 1, 24);
  const Rect r = indicator->getRect();
  EXPECT_EQ(Point(r.left + m.left, r.top + m.top), Point(98, 48)) << "the marker itself is where style 0 puts it";

  widget_test::RecordingDrawContext rec;
  indicator->draw(rec);
  // Half the marker height, 24 / 2. The expected points are relative to the marker's corner and o
  // shifts them into the window. The arrow tips lie 3 pixels beyond the marker's columns 0 and 43,
  // at -3 and 46.
  const int c = 12;
  const Point o(m.left, m.top);
  const std::vector<std::pair<Point, Point>> expected = {
      {Point(-13, c), Point(-3, c)},    {Point(-8, c - 5), Point(-3, c)}, {Point(-8, c + 5), Point(-3, c)},
      {Point(46, c), Point(56, c)},     {Point(51, c - 5), Point(46, c)}, {Point(51, c + 5), Point(46, c)},
  };
  ASSERT_EQ(rec.lines.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rec.lines[i].from, expected[i].first + o);
    EXPECT_EQ(rec.lines[i].to, expected[i].second + o);
  }

  widget_test::RecordingDrawContext none;
  indicator->setStyle(2);
  indicator->draw(none);
  EXPECT_TRUE(none.lines.empty()) << "other styles draw nothing";
}

// The frame clips a top-level window to its rectangle: the arrows must lie
// inside the indicator's window to be seen, and be wiped when it moves.
TEST_F(SaffronFocusIndicator, TheFramePaintsTheArrowsAndWipesThemWhenTheFocusMoves) {
  focus(1, 100, 50, 40, 20);
  // Marker (98, 48) 44 x 24: c = 12, the left tip at x 95, the right at 144.
  const int y = 48 + 12;
  struct Pixel {
    const char* what;
    int x, y;
  };
  // The marker's left edge 98 plus the line ends gives the columns: 98 - 13 = 85, 98 - 3 = 95, 98
  // + 46 = 144, 98 + 56 = 154. The head pixels are 5 columns behind a tip and 5 rows off the
  // shaft.
  const Pixel arrowPixels[] = {
      {"left shaft end", 85, y}, {"left tip", 95, y}, {"left head", 90, y - 5},
      {"right tip", 144, y},     {"right shaft end", 154, y}, {"right head", 149, y + 5},
  };
  golden::Pixels shown = paint();
  for (const Pixel& p : arrowPixels) {
    SCOPED_TRACE(p.what);
    EXPECT_EQ(shown.at(p.x, p.y), 0xFFFFFFFFu);
  }
  EXPECT_EQ(shown.at(98, 48), 0xFF000000u) << "no brackets in style 1";

  focus(0, 200, 150, 20, 20);
  // Because paint() redraws only invalidated areas, black at the old pixels shows that the move
  // invalidated the old place as well as the new one.
  golden::Pixels moved = paint();
  for (const Pixel& p : arrowPixels) {
    SCOPED_TRACE(p.what);
    EXPECT_EQ(moved.at(p.x, p.y), 0xFF000000u);
  }
  EXPECT_EQ(moved.at(198, 148), 0xFFFFFFFFu) << "the brackets at the new control";
}

}  // namespace
