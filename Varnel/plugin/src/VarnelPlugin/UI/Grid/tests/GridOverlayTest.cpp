/*
 * Drives a GridOverlay with synthetic mouse events and checks both the pixels it renders and the
 * zooms it asks for. The horizontal axis is mostly a fake ruler that hands out chosen ticks and
 * records zooms, while the vertical axis is a real MagScale, so a zoom there shows in the scale's
 * range. The fixture's make sizes that scale before it builds the widgets that use it. The last
 * test wires real frequency and time rulers by hand instead.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Grid/GridOverlay.h"

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Varnel/plugin/src/VarnelPlugin/UI/VarnelPalette.h"
#include "ui/views/audio-canvas/AudioCanvas.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/TimeRuler.h"
#include "ui/views/audio-canvas/TimeScale.h"
#include "ui/widgets/saffron/SaffronFreqRuler.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Point;

// A horizontal axis whose labelled ticks a test sets; it records its zooms.
struct FakeRuler {
  const std::vector<int>& getLabelledTicks() const { return ticks; }
  void zoomToPixels(int low, int high) { zooms.emplace_back(low, high); }
  std::vector<int> ticks;
  std::vector<std::pair<int, int>> zooms;
};
// Has no members, so the overlay code instantiated here can do little more with its scale than
// hold a pointer to it.
struct FakeScale {};

using Overlay = UI::GridOverlay<FakeRuler, FakeScale>;

constexpr uint32_t kBlack = 0xFF000000u;

uint32_t rgb(uint32_t argb) { return argb & 0x00FFFFFFu; }

// A colour blended over black at an opacity, as the draw contexts blend.
uint32_t overBlack(uint32_t color, unsigned a) {
  uint32_t out = 0;
  // The shift binds tighter than the mask, so a channel is cut out first, then scaled and rounded:
  // 0xFF at 128 gives (255 * 128 + 128) / 256 = 128, which is 0x80.
  for (int shift : {16, 8, 0}) out |= (((color >> shift & 0xFFu) * a + 128u) / 256u) << shift;
  return out;
}

class GridOverlayTest : public widget_test::WidgetFixture {
 protected:
  GridOverlayTest() {
    useTestFonts();
    magScale.setRange(value_range<float>(-130.0f, 0.0f), true, false);
  }
  // The overlay goes first, while the ruler and scales it was given still exist; the scales are
  // members and die after this body. Both pointers stay null in a test that never calls make, and
  // deleting null does nothing.
  ~GridOverlayTest() override {
    delete overlay;
    delete magRuler;
  }

  // An overlay of w x h at the root's origin, with a magnitude ruler of the
  // same height beside it when asked.
  Overlay* make(int w, int h, bool withMagRuler) {
    // The length must match the overlay's height, or the decibel rows and the pixels would not
    // agree.
    magScale.setLength(h);
    if (withMagRuler) {
      magRuler = new UI::MagRuler(&audio, frame, root, "Mag Ruler", &magScale, false, 28, false, false, false, false,
                                  checked_value<unsigned int>(0u), checked_value<unsigned int>(), false);
      magRuler->setBounds(w, 0, 28, h);
    }
    overlay = new Overlay(frame, root, "Overlay", &ruler, &fakeScale, magRuler, &magScale);
    overlay->setBounds(0, 0, w, h);
    overlay->showZeroLine = false;
    return overlay;
  }
  void press(Point p) { mouse(UI::MouseLeftDown, p.x, p.y, UI::EventFlagButton); }
  void move(Point p) { mouse(UI::MouseMove, p.x, p.y, UI::EventFlagButton); }
  void release(Point p) { mouse(UI::MouseLeftUp, p.x, p.y, 0); }
  void drag(Point from, Point to) {
    press(from);
    move(to);
    release(to);
  }

  UI::AudioCanvas audio{48000.0f};
  UI::MagScale magScale{"Mag"};
  FakeRuler ruler;
  FakeScale fakeScale;
  UI::MagRuler* magRuler = nullptr;
  Overlay* overlay = nullptr;
};

TEST_F(GridOverlayTest, DottedLinesLightEachCrossingOnceAndSkipTheEdges) {
  make(61, 200, true);
  const int Ew = 60, Eh = 199;
  // Unsorted, repeated, and at both ends of the axis.
  ruler.ticks = {33, 7, 33, 0, Ew, 20};
  const std::vector<int> rows = magRuler->getLabelledTicks();
  ASSERT_GE(rows.size(), 3u);
  // Half opacity: a pixel lit twice would read brighter than one lit once.
  overlay->dottedLineColor = 0x80FFFFFFu;
  const golden::Pixels px = widget_test::renderAlone(overlay, kBlack);

  // What should remain of the ticks: 0 and 60 lie on the edges, and the second 33 adds nothing.
  const std::set<int> columns = {7, 20, 33};
  std::set<int> rowSet;
  for (int y : rows)
    if (0 < y && y < Eh) rowSet.insert(y);
  const uint32_t once = overBlack(0xFFFFFFu, 128);
  int lit = 0;
  for (int y = 0; y <= Eh; ++y)
    for (int x = 0; x <= Ew; ++x) {
      // A row lights x + y odd from x = 1; a column lights x + y even from y = 0.
      const bool byRow = rowSet.count(y) && x >= 1 && (x + y) % 2 == 1;
      // The parities are opposite, so a crossing is lit by one line alone: (7, 50) has an odd sum
      // and would belong to a row, (7, 51) has an even one and belongs to the column.
      const bool byColumn = columns.count(x) && (x + y) % 2 == 0;
      const uint32_t expected = byRow || byColumn ? once : 0u;
      ASSERT_EQ(rgb(px.at(x, y)), expected) << "x " << x << " y " << y;
      lit += expected != 0;
    }
  // Three columns light 100 of their 200 pixels each, 300 in all, so a larger count shows that
  // rows were drawn too.
  EXPECT_GT(lit, 300);
}

TEST_F(GridOverlayTest, RowsAndColumnsAtTheExtentDrawNothing) {
  // The drawing itself, for the rows the magnitude ruler never labels.
  struct Case {
    std::vector<int> rows, columns;
    int litPixels;
  };
  const int Ew = 10, Eh = 8;
  // The first case puts lines on both edges and beyond them, and none may light a pixel. In the
  // last, row 1 lights x = 2 to 10 and column 1 lights y = 1 to 7, with no pixel shared.
  const Case cases[] = {
      {{0, Eh, -3, 20}, {0, Ew, -1, 11}, 0},
      {{1}, {}, 5},      // x = 2, 4, 6, 8, 10
      {{2}, {}, 5},      // x = 1, 3, 5, 7, 9
      {{}, {1}, 4},      // y = 1, 3, 5, 7
      {{}, {2}, 5},      // y = 0, 2, 4, 6, 8
      {{1}, {1}, 5 + 4},  // (1, 1) belongs to the column only: x + y even
  };
  for (const Case& c : cases) {
    UI::MemoryDrawContext dc("Grid");
    dc.setSize(UI::Size(Ew + 1, Eh + 1), 1.0f);
    dc.setOrigin(Point(0, 0));
    dc.setClip(UI::Rect(0, Ew, 0, Eh));
    dc.fillRect(UI::Rect(0, Ew, 0, Eh), 1, kBlack, 255);
    UI::grid_overlay::drawDottedGrid(dc, c.rows, c.columns, Ew, Eh, 0xFFFFFFFFu, 255);
    const std::shared_ptr<UI::Native::DIBSection> b = dc.getDIBSection();
    const golden::Pixels px =
        golden::copyPixels(b->getPixels(), b->getWidth(), b->getHeight(), static_cast<int>(b->getStride()));
    int lit = 0;
    for (uint32_t v : px.argb) lit += rgb(v) != 0;
    EXPECT_EQ(lit, c.litPixels) << c.rows.size() << " rows, " << c.columns.size() << " columns";
  }
}

TEST_F(GridOverlayTest, ColoursComeFromThePaletteAndTheDotsFollowTheOverlayOpacity) {
  // The colour's alpha byte is scaled by the overlay's opacity: 0x26 is 38, and 38 * 128 / 255 is
  // 19.07, so 19. A colour without alpha stays invisible even at full opacity.
  EXPECT_EQ(UI::grid_overlay::dottedAlpha(255, 0x26E5FF80u), 38);
  EXPECT_EQ(UI::grid_overlay::dottedAlpha(128, 0x26E5FF80u), 19);
  EXPECT_EQ(UI::grid_overlay::dottedAlpha(255, 0x00E5FF80u), 0);

  // Without a palette both colours read 0: nothing of the grid shows.
  make(61, 100, true);
  ruler.ticks = {10, 30};
  EXPECT_EQ(overlay->zeroLineColor, 0u);
  EXPECT_EQ(overlay->dottedLineColor, 0u);
  overlay->showZeroLine = true;
  // Looping over the data member argb keeps the returned temporary alive to the end of the loop,
  // so the result needs no name of its own.
  for (uint32_t v : widget_test::renderAlone(overlay, kBlack).argb) ASSERT_EQ(rgb(v), 0u);

  canvas->setPalette(new UI::VarnelPalette());
  overlay->onPaletteChanged();
  EXPECT_EQ(overlay->zeroLineColor, 0x80E5FF80u);
  EXPECT_EQ(overlay->dottedLineColor, 0x26E5FF80u);
  overlay->showZeroLine = false;
  // Row 0 holds no grid row; column 10 lights (10, 0): 38 of 255 of the colour over black.
  struct Case {
    unsigned char ownAlpha;
    unsigned dotAlpha;
  };
  for (const Case& c : {Case{255, 38}, Case{128, 19}}) {
    overlay->setAlpha(c.ownAlpha);
    const golden::Pixels px = widget_test::renderAlone(overlay, kBlack);
    // At 38 the channels E5, FF and 80 become 34, 38 and 19.
    EXPECT_EQ(rgb(px.at(10, 0)), overBlack(0xE5FF80u, c.dotAlpha)) << int(c.ownAlpha);
  }
}

TEST_F(GridOverlayTest, TheZeroLineLiesOnTheRowOfZeroDecibels) {
  make(40, 41, false);
  magScale.setRange(value_range<float>(-20.0f, 20.0f), true, false);
  // 41 rows numbered 0 to 40 cover 40 dB, one row per dB, so 0 dB falls on row 20.
  const int zeroRow = int(std::ceil(magScale.getPixelForMag(false, 0.0)));
  ASSERT_EQ(zeroRow, 20);
  // Set by hand, since without a palette the colour reads 0 and no line would show.
  overlay->zeroLineColor = 0xFFFFFFFFu;
  for (bool shown : {true, false}) {
    overlay->showZeroLine = shown;
    const golden::Pixels px = widget_test::renderAlone(overlay, kBlack);
    // From the middle of the first column to the middle of the last.
    EXPECT_EQ(rgb(px.at(0, zeroRow)), shown ? 0x808080u : 0u);
    // A half-covered pixel of white over black gives 0x80 per channel.
    EXPECT_EQ(rgb(px.at(39, zeroRow)), shown ? 0x808080u : 0u);
    for (int x = 0; x < 40; ++x) {
      if (x > 0 && x < 39) {
        ASSERT_EQ(rgb(px.at(x, zeroRow)), shown ? 0xFFFFFFu : 0u) << x;
      }
      ASSERT_EQ(rgb(px.at(x, zeroRow - 1)), 0u) << x;
      ASSERT_EQ(rgb(px.at(x, zeroRow + 1)), 0u) << x;
    }
  }
}

// Distance is taken per axis and must exceed 50 on one of them; the horizontal zoom then happens
// in any case. The decibel range still stays put when the drag has no height, which is why
// magChanges is kept apart from zooms.
TEST_F(GridOverlayTest, ADragOfMoreThanFiftyPixelsAlongEitherAxisZoomsBothAxes) {
  make(300, 200, false);
  int presses = 0;
  overlay->pressed.connect([&presses]() { ++presses; });
  struct Case {
    Point from, to;
    bool zooms;
    bool magChanges;
  };
  // 130 dB over 200 rows is about 0.65 dB per row, so 3 rows span nearly 2 dB and pass the 1 dB
  // limit, while a flat drag spans 0.
  const Case cases[] = {
      {{20, 30}, {71, 33}, true, true},     // 51 right, 3 down
      {{71, 33}, {20, 30}, true, true},     // the same rectangle from its other corner
      {{20, 30}, {70, 80}, false, false},   // exactly 50 along both
      {{20, 30}, {22, 120}, true, true},    // 90 down, 2 right
      {{20, 30}, {150, 30}, true, false},   // no height: narrower than 1 dB
  };
  int expectedPresses = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y);
    magScale.setRange(value_range<float>(-130.0f, 0.0f), true, false);
    ruler.zooms.clear();
    // Levels fall as y grows, so the larger y gives the low end. Both are read before the drag,
    // because the zoom changes the mapping.
    const float low = float(magScale.getMagAtPixel(true, std::max(c.from.y, c.to.y)));
    const float high = float(magScale.getMagAtPixel(true, std::min(c.from.y, c.to.y)));
    press(c.from);
    EXPECT_EQ(presses, ++expectedPresses);
    EXPECT_EQ(frame->getCaptureWindow(), overlay);
    EXPECT_TRUE(overlay->isDragging);
    move(c.to);
    EXPECT_EQ(overlay->dragEnd, c.to);
    release(c.to);
    // The drag state is cleared on release whether or not the drag was long enough to zoom.
    EXPECT_EQ(frame->getCaptureWindow(), nullptr);
    EXPECT_FALSE(overlay->isDragging);
    EXPECT_FALSE(overlay->hasDragEnd);
    EXPECT_EQ(overlay->dragStart, Point(0, 0));
    if (c.zooms) {
      ASSERT_EQ(ruler.zooms.size(), 1u);
      EXPECT_EQ(ruler.zooms[0], std::make_pair(std::min(c.from.x, c.to.x), std::max(c.from.x, c.to.x)));
    } else {
      EXPECT_TRUE(ruler.zooms.empty());
    }
    const value_range<float> r = magScale.getRange();
    if (c.magChanges) {
      EXPECT_FLOAT_EQ(r.min, low);
      EXPECT_FLOAT_EQ(r.max, high);
      EXPECT_LT(r.max - r.min, 130.0f);
    } else {
      EXPECT_EQ(r.min, -130.0f);
      EXPECT_EQ(r.max, 0.0f);
    }
  }
}

TEST_F(GridOverlayTest, TheSelectionShowsWhileDraggingAndTheZoomUsesTheReleasePoint) {
  make(300, 200, false);
  press(Point(100, 50));
  move(Point(140, 90));
  // Rendered in mid-drag. No ticks are set and the zero line is off, so the selection is alone in
  // the picture; both corner pixels belong to it.
  const golden::Pixels px = widget_test::renderAlone(overlay, kBlack);
  // 0xAA is 170, and (170 * 86 + 128) / 256 is 57, so the grey is 0x393939.
  const uint32_t grey = overBlack(0xAAAAAAu, 86);
  EXPECT_EQ(rgb(px.at(100, 50)), grey);
  EXPECT_EQ(rgb(px.at(140, 90)), grey);
  EXPECT_EQ(rgb(px.at(141, 90)), 0u);
  EXPECT_EQ(rgb(px.at(100, 49)), 0u);
  // The last move stays 40 pixels away; the release point decides.
  release(Point(160, 60));
  ASSERT_EQ(ruler.zooms.size(), 1u);
  EXPECT_EQ(ruler.zooms[0], std::make_pair(100, 160));
  for (uint32_t v : widget_test::renderAlone(overlay, kBlack).argb) ASSERT_EQ(rgb(v), 0u);

  // A release without a press, and a press outside the overlay's own area, do nothing.
  EXPECT_FALSE(overlay->onMouseLeftRelease(Point(10, 10), 0));
  int presses = 0;
  overlay->pressed.connect([&presses]() { ++presses; });
  EXPECT_FALSE(overlay->onMouseLeftPress(Point(300, 10), 0));
  EXPECT_FALSE(overlay->onMouseLeftPress(Point(-1, 10), 0));
  EXPECT_EQ(presses, 0);
  EXPECT_FALSE(overlay->isDragging);
  EXPECT_EQ(ruler.zooms.size(), 1u);
}

// The two axes of the views, with their real rulers.
TEST_F(GridOverlayTest, TheFrequencyAndTimeInstancesZoomTheirScales) {
  magScale.setLength(200);
  UI::FreqScale freqScale("Freq", false);
  freqScale.laneCount = 1;
  freqScale.setLimits(value_range<float>(20.0f, 20000.0f));
  freqScale.setRange(value_range<float>(20.0f, 20000.0f), true);
  freqScale.setScaleType(UI::FreqScaleType::Log);
  auto* freqRuler = new UI::SaffronFreqRuler(&audio, frame, root, "Freq Ruler", false, &freqScale, 19, false, false);
  freqRuler->setBounds(0, 200, 300, 19);
  auto* freqOverlay = new UI::GridOverlay<UI::SaffronFreqRuler, UI::FreqScale>(frame, root, "Freq Overlay", freqRuler,
                                                                               &freqScale, nullptr, &magScale);
  freqOverlay->setBounds(0, 0, 300, 200);
  const float f0 = float(freqScale.getFreqAtPixel(0, true, 40)), f1 = float(freqScale.getFreqAtPixel(0, true, 240));
  EXPECT_FALSE(freqRuler->getLabelledTicks().empty());
  drag(Point(240, 20), Point(40, 10));
  EXPECT_FLOAT_EQ(freqScale.getRange().min, f0);
  EXPECT_FLOAT_EQ(freqScale.getRange().max, f1);
  // Removed before the time overlay takes the same place, and ahead of the ruler it was given.
  delete freqOverlay;
  delete freqRuler;

  UI::TimeScale timeScale("Time", -1, -1, false);
  timeScale.setPixelLength(300);
  timeScale.setLength(480000);
  timeScale.setViewRange(value_range<uint64_t>(0, 479999), true);
  auto* timeRuler = new UI::TimeRuler(&audio, frame, root, "Time Ruler", &timeScale, UI::TimeRuler::Seconds,
                                      checked_value<unsigned int>(0u));
  timeRuler->setBounds(0, 200, 300, 19);
  auto* timeOverlay = new UI::GridOverlay<UI::TimeRuler, UI::TimeScale>(frame, root, "Time Overlay", timeRuler,
                                                                        &timeScale, nullptr, &magScale);
  timeOverlay->setBounds(0, 0, 300, 200);
  const uint64_t s0 = uint64_t(timeScale.getExactSampleAtPixel(false, true, 30));
  const uint64_t s1 = uint64_t(timeScale.getExactSampleAtPixel(false, true, 150));
  // 480000 samples over 300 pixels are 1600 each, so pixel 30 lies near sample 48000; one pixel of
  // tolerance allows for the scale's rounding.
  ASSERT_NEAR(double(s0), 30 * 1600.0, 1600.0);
  drag(Point(150, 100), Point(30, 100));
  EXPECT_EQ(timeScale.view.min, s0);
  EXPECT_EQ(timeScale.view.max, s1);
  delete timeOverlay;
  delete timeRuler;
}

}  // namespace
