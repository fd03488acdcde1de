/*
 * Checks how four boundary columns become crop and fade areas, which columns a change repaints,
 * and how the painted shades react to the overlay colour. The tests share a window 40 columns wide
 * and 10 rows high, placed at (10, 20) in the frame. Areas and rendered pixels are therefore read
 * in the window's own columns 0 to 39, while dirty rectangles are in frame coordinates.
 */
#include "app/session/TrimFadeWaveformTinting.h"

#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using Area = UI::TrimFadeWaveformTinting::Area;

Area A(int x0, int x1, int y0, int y1) {
  Area a;
  a.x0 = x0;
  a.x1 = x1;
  a.y0 = y0;
  a.y1 = y1;
  return a;
}

::testing::AssertionResult Same(const Area& expected, const Area& actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << actual.x0 << ".." << actual.x1 << ", " << actual.y0 << ".."
                                       << actual.y1 << ") wanted (" << expected.x0 << ".." << expected.x1 << ", "
                                       << expected.y0 << ".." << expected.y1 << ")";
}

class Tintings : public widget_test::WidgetFixture {
 protected:
  Tintings() {
    tinting = new UI::TrimFadeWaveformTinting(frame, root, String("Trim & Fade Waveform Tinting"));
    tinting->setBounds(10, 20, 40, 10);
  }
  ~Tintings() override {
    delete root;
    root = nullptr;
  }
  UI::TrimFadeWaveformTinting* tinting;
};

TEST_F(Tintings, BoundariesGiveTheFourAreasWithOneColumnBeyondEachEdge) {
  struct Case {
    const char* name;
    int ts, fi, fo, te;
    Area before, after, in, out;
  };
  // Columns are listed as trim start, fade-in end, fade-out start, trim end. In the last case -7
  // and -3 lie left of the window, so both left areas stop at -1, and 45 and 50 make both right
  // areas start at 40. The lower column always comes first.
  const Case cases[] = {
      {"whole track, no fades", 0, 0, 40, 40, A(-1, 0, 0, 9), A(40, 40, 0, 9), A(0, 0, 0, 9), A(40, 40, 0, 9)},
      {"trims and fades inside", 5, 10, 30, 35, A(-1, 5, 0, 9), A(35, 40, 0, 9), A(5, 10, 0, 9), A(30, 35, 0, 9)},
      {"no fades inside", 5, 5, 35, 35, A(-1, 5, 0, 9), A(35, 40, 0, 9), A(5, 5, 0, 9), A(35, 35, 0, 9)},
      {"beyond both edges", -7, -3, 45, 50, A(-7, -1, 0, 9), A(40, 50, 0, 9), A(-3, -1, 0, 9), A(40, 45, 0, 9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tinting->setBoundaries(c.ts, c.fi, c.fo, c.te);
    EXPECT_TRUE(Same(c.before, tinting->getCropBeforeArea()));
    EXPECT_TRUE(Same(c.after, tinting->getCropAfterArea()));
    EXPECT_TRUE(Same(c.in, tinting->getFadeInArea()));
    EXPECT_TRUE(Same(c.out, tinting->getFadeOutArea()));
  }
}

TEST_F(Tintings, OnlyChangedAreasAreRepainted) {
  widget_test::RecordingDrawContext dc;
  frame->attachNativeView(nullptr, nullptr);
  frame->attachNativeView(&view, &dc);
  frame->setDrawEnabled(true);
  tinting->setBoundaries(5, 10, 30, 35);
  frame->paint(true);
  ASSERT_TRUE(frame->getDirtyRects().empty());
  // The paint above emptied the dirty list, so setting the same four values again must leave it
  // empty.
  tinting->setBoundaries(5, 10, 30, 35);
  EXPECT_TRUE(frame->getDirtyRects().empty());
  // The fade-out moves: its old and new columns, nothing on the left.
  tinting->setBoundaries(5, 10, 25, 35);
  const std::vector<UI::Rect> dirty = frame->getDirtyRects();
  ASSERT_FALSE(dirty.empty());
  // The window starts at frame column 10 and the fade-out now starts at column 25, so nothing left
  // of 35 may be dirty.
  for (const UI::Rect& r : dirty) EXPECT_GE(r.left, 10 + 25) << r.left;
  // The context is a local, so the frame lets go of it before it is destroyed.
  frame->attachNativeView(nullptr, nullptr);
}

TEST_F(Tintings, CropsKeepTheirShadeAndFadesFollowTheOverlayColour) {
  tinting->setBoundaries(5, 15, 25, 35);
  const golden::Pixels plain = render(tinting, 0xFFC8D0E0u);
  EXPECT_TRUE(matchesGolden(plain, "tinting_40x10"));
  // Cropped columns are darkened, the kept audio between the fades is not.
  EXPECT_NE(0xFFC8D0E0u, plain.at(2, 5));
  EXPECT_EQ(0xFFC8D0E0u, plain.at(20, 5));
  EXPECT_NE(plain.at(6, 5), plain.at(14, 5)) << "the fade-in's gradient";

  tinting->setProperty<unsigned int>(String("Cropped Audio Overlay Color"), 0xD0FF0000u);
  const golden::Pixels red = render(tinting, 0xFFC8D0E0u);
  // Columns 5 and 35 are left out because crop and fade meet there.
  for (int x : {0, 2, 4, 36, 39}) EXPECT_EQ(plain.at(x, 5), red.at(x, 5)) << "crop column " << x;
  EXPECT_NE(plain.at(6, 5), red.at(6, 5)) << "the fade follows the property";
}

}  // namespace
