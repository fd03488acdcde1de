// The pixel zoom over a target frame whose back buffer holds a known pattern.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/Pasteboard.h"
#include "controller/ParamConfigFile.h"
#include "ui/cocoa/Menu.h"
#include "ui/core/RunLoop.h"
#include "ui/core/Screenshots.h"
#include "ui/design/mode/Design.h"
#include "ui/design/PixelZoom.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Point;
using UI::Rect;

// The colour of source pixel (x, y) in the target's buffer.
uint32_t pattern(int x, int y) {
  // Red carries x, green carries y and blue mixes both, so a wrong row or column shows as a wrong
  // colour. For (60, 45) blue is (420 + 135) & 0xFF = 43, giving 0x3C2D2B. Pixels 256 apart in x
  // or y look alike, so checked coordinates should stay below 256.
  return 0xFF000000u | (static_cast<uint32_t>(x & 0xFF) << 16) | (static_cast<uint32_t>(y & 0xFF) << 8) |
         static_cast<uint32_t>((x * 7 + y * 3) & 0xFF);
}

// The target is the frame of a shown headless host window (400 x 300); the
// pixel zoom lives in a frame of its own.
class PixelZoomTest : public widget_test::HostedFixture {
 protected:
  PixelZoomTest() {
    configHome = testing::TempDir() + "pixel-zoom-prefs";
    // Set before the zoom is built, so a config lookup through this variable from here on lands in
    // the test's temp directory. The base fixture has already been constructed by then.
    setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
    useTestFonts();
    target = frame;
    targetContext = dynamic_cast<UI::MemoryDrawContext*>(target->getDrawContext());
    fillTarget();
    // Rect takes left, right, top, bottom with inclusive edges, so this frame is 400 x 400.
    zoomFrame = new UI::Frame(canvas.get(), Point(0, 0), Rect(0, 399, 0, 399));
    zoomFrame->attachNativeView(&zoomView, nullptr);
    zoom = new UI::PixelZoom(zoomFrame, canvas->getPreferences());
    zoom->setBounds(0, 0, 200, 300);
    // These values are set explicitly because the expected rectangles depend on them; cellOf also
    // has the factor 8 built in.
    zoom->zoomFactorParam().setInOneGesture(8.0f);
    zoom->rulerSizeParam().setInOneGesture(10.0f);
    zoom->showGridParam().setInOneGesture(false);
    zoom->showRulerParam().setInOneGesture(false);
    zoom->setTargetFrame(target);
  }
  // The zoom goes before the frame it was built on, and the frame lets go of zoomView before it is
  // deleted. zoomView is a member and outlives this body.
  ~PixelZoomTest() override {
    delete zoom;
    zoomFrame->attachNativeView(nullptr, nullptr);
    delete zoomFrame;
  }
  void fillTarget() {
    // A fatal assertion leaves only this function, not the constructor that calls it; GoogleTest
    // then skips the test body.
    ASSERT_NE(targetContext, nullptr);
    // The buffer as the frame's first paint sizes it.
    if (!targetContext->getDIBSection()) targetContext->setSize(target->getSize(), 1.0f);
    std::shared_ptr<UI::Native::DIBSection> buffer = targetContext->getDIBSection();
    ASSERT_TRUE(buffer);
    uint32_t* pixels = buffer->getPixels();
    // Rows lie a stride apart, which may be more than the width, so the index must not use the
    // width.
    for (int y = 0; y < buffer->getHeight(); ++y)
      for (int x = 0; x < buffer->getWidth(); ++x)
        pixels[static_cast<size_t>(y) * buffer->getStride() + x] = pattern(x, y);
  }
  // The target frame's mouse at a frame point.
  void pointAt(int x, int y) {
    // The platform takes screen coordinates, so the frame's origin is added. The assertion
    // confirms that the frame reads the same point back, also for points outside it such as (-5,
    // 3).
    const Point o = target->getScreenOrigin();
    platform().setMouseScreenPosition(Point(o.x + x, o.y + y));
    ASSERT_EQ(target->getMousePosition(), Point(x, y));
  }
  // Paints into a recording context and returns the plain texts followed by the aligned ones.
  // Painting also brings the source area, zoom area and swatch colour up to date, so tests call
  // this after moving the mouse even when they ignore the texts.
  std::vector<std::string> paintTexts() {
    widget_test::RecordingDrawContext dc;
    zoom->draw(dc);
    std::vector<std::string> texts;
    for (const auto& t : dc.texts) texts.push_back(t.text);
    for (const auto& t : dc.alignedTexts) texts.push_back(t.text);
    return texts;
  }
  static bool contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  // Every type except MouseLeftUp carries the button flag, so a move sent after the release looks
  // the same as one during a drag.
  bool mouse(unsigned type, Point p, int extra = 0) {
    return zoomFrame->handleMouseEvent(type, p, type == UI::MouseLeftUp ? 0u : unsigned(UI::EventFlagButton), extra);
  }
  // The zoom view's point in the middle of source pixel (x, y).
  Point cellOf(int x, int y) const {
    // Uses the areas of the last paint, so paint first and keep the factor at 8. With a source
    // starting at (0, 0) and a picture at (4, 4), pixel (10, 10) gives 4 + 80 + 4 = 88 on both
    // axes.
    const Rect& s = zoom->getSourceRect();
    const Rect& z = zoom->getZoomRect();
    return Point(z.left + (x - s.left) * 8 + 4, z.top + (y - s.top) * 8 + 4);
  }

  std::string configHome;
  // Belongs to the target frame; null when that frame draws through another kind of context, which
  // fillTarget reports.
  UI::MemoryDrawContext* targetContext = nullptr;
  UI::Frame* target = nullptr;
  UI::Frame* zoomFrame = nullptr;
  UI::Native::NativeView zoomView{nullptr};
  UI::PixelZoom* zoom = nullptr;
};

TEST_F(PixelZoomTest, FactorEightInTwoHundredByThreeHundredShowsExactSquares) {
  pointAt(60, 45);
  const golden::Pixels pixels = widget_test::renderAlone(zoom);
  // colsFit (200 - 8) / 8 = 24, rowsFit (300 - 119) / 8 = 22: 192 x 176 at (4, 4).
  EXPECT_EQ(zoom->getSourceRect(), Rect(48, 71, 34, 55));
  EXPECT_EQ(zoom->getZoomRect(), Rect(4, 195, 4, 179));
  // Every cell is its source pixel, corners included (the selection frame
  // lies on the centre cell only).
  int wrong = 0;
  for (int j = 0; j < 22; ++j)
    for (int i = 0; i < 24; ++i) {
      // Leaves out the centre cell and its eight neighbours, because the selection frame may reach
      // over the cell's edge.
      if (std::abs(i - 12) <= 1 && std::abs(j - 11) <= 1) continue;
      const uint32_t expected = pattern(48 + i, 34 + j);
      // Offsets 0 and 7 are the outermost pixels of an 8-pixel cell, where a scaling error of one
      // pixel would show first.
      for (int dy : {0, 7})
        for (int dx : {0, 7})
          if (pixels.at(4 + i * 8 + dx, 4 + j * 8 + dy) != expected) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
  // Columns 3 and 196 lie directly outside the picture, which spans 4 to 195.
  EXPECT_EQ(pixels.at(3, 100), 0xFFEEEEEEu);
  EXPECT_EQ(pixels.at(196, 100), 0xFFEEEEEEu);
  // The read-outs describe the pixel under the mouse.
  EXPECT_EQ(zoom->getSwatchColor(), pattern(60, 45));
}

TEST_F(PixelZoomTest, NearTheEdgeTheAreaStopsAndTheMousePixelMovesOffCentre) {
  pointAt(-5, 3);
  paintTexts();
  // Centring would start at -5 - 12, so the area is held at 0 while keeping its 24 x 22 size. The
  // pixel read out is the nearest one inside, (0, 3).
  EXPECT_EQ(zoom->getSourceRect(), Rect(0, 23, 0, 21));
  EXPECT_EQ(zoom->getSwatchColor(), pattern(0, 3));
}

TEST_F(PixelZoomTest, FrozenADragMeasuresAndTheClickedPixelIsReadOut) {
  // Centred here, the area starts at exactly (0, 0), so the pixels used below are all visible.
  pointAt(12, 11);
  paintTexts();
  zoom->toggleFreeze();
  ASSERT_TRUE(zoom->isFrozen());
  pointAt(100, 80);  // the mouse in the target no longer counts
  ASSERT_TRUE(mouse(UI::MouseLeftDown, cellOf(10, 10)));
  ASSERT_TRUE(mouse(UI::MouseMove, cellOf(14, 12)));
  std::vector<std::string> texts = paintTexts();
  // Both ends count: 14 - 10 + 1 = 5 and 12 - 10 + 1 = 3.
  EXPECT_TRUE(contains(texts, "5 x 3"));
  EXPECT_TRUE(contains(texts, "Pos in frame: (10, 10)"));
  char hex[32];
  std::snprintf(hex, sizeof hex, "0x%02X 0x%02X 0x%02X", 10, 10, (10 * 7 + 10 * 3) & 0xFF);
  EXPECT_TRUE(contains(texts, hex));

  // Dragging back past the start still gives a positive size, 10 - 8 + 1 = 3 by 10 - 9 + 1 = 2,
  // and the position becomes the top left corner instead of the clicked pixel.
  mouse(UI::MouseMove, cellOf(8, 9));
  texts = paintTexts();
  EXPECT_TRUE(contains(texts, "3 x 2"));
  EXPECT_TRUE(contains(texts, "Pos in frame: (8, 9)"));

  // Released and moved: back to the clicked pixel, no label.
  mouse(UI::MouseLeftUp, cellOf(8, 9));
  // This move carries the button flag too, so the end of the drag has to be known from the
  // release.
  mouse(UI::MouseMove, cellOf(3, 3));
  texts = paintTexts();
  EXPECT_FALSE(contains(texts, "3 x 2"));
  EXPECT_TRUE(contains(texts, "Pos in frame: (10, 10)"));
}

TEST_F(PixelZoomTest, AFrozenMeasurementWithGridAndRulersLooksRight) {
  zoom->showGridParam().setInOneGesture(true);
  zoom->showRulerParam().setInOneGesture(true);
  zoom->rulerSizeParam().setInOneGesture(5.0f);
  pointAt(12, 11);
  paintTexts();
  zoom->toggleFreeze();
  mouse(UI::MouseLeftDown, cellOf(10, 10));
  // The button stays down, because the size label is shown only during the drag.
  mouse(UI::MouseMove, cellOf(14, 12));
  const golden::Pixels all = widget_test::renderAlone(zoom);
  // The selection of 5 x 3 cells, its size label and the lines around it.
  golden::Pixels crop;
  // Only this cut-out is compared, so changes elsewhere in the view don't affect the reference
  // picture.
  crop.width = 91;
  crop.height = 71;
  for (int y = 60; y < 60 + crop.height; ++y)
    for (int x = 60; x < 60 + crop.width; ++x) crop.argb.push_back(all.at(x, y));
  EXPECT_TRUE(golden::matchesGolden(std::string(TAVRO_TEST_DATA_DIR) + "/golden/pixel_zoom_frozen_5x3.png",
                                    TAVRO_GOLDEN_OUTPUT_DIR, crop, 2));
}

TEST_F(PixelZoomTest, ZoomingInWhileFrozenKeepsTheSideOfTheSelection) {
  pointAt(60, 45);
  paintTexts();
  ASSERT_EQ(zoom->getSourceRect(), Rect(48, 71, 34, 55));
  zoom->toggleFreeze();
  mouse(UI::MouseLeftDown, cellOf(66, 45));  // right of the centre, on its row
  mouse(UI::MouseLeftUp, cellOf(66, 45));
  // Now (200 - 8) / 10 = 19 columns and (300 - 119) / 10 = 18 rows fit. Five columns go on the
  // left, away from the selection, and two rows go at the top and two at the bottom. cellOf is no
  // longer valid from here on.
  zoom->zoomFactorParam().setInOneGesture(10.0f);
  paintTexts();
  // 19 x 18 cells of 10: the right edge stays, the rows stay centred.
  EXPECT_EQ(zoom->getSourceRect(), Rect(53, 71, 36, 53));
}

TEST_F(PixelZoomTest, TheWheelOverTheViewChangesTheFactorByThreeANotch) {
  pointAt(60, 45);
  paintTexts();
  // The picture ends at row 179, so the second point is still within the view but below the
  // picture.
  const Point inside(100, 100), outside(100, 250);
  const struct {
    float from;
    int delta;
    // The last two cases start at the limits 32 and 4: the factor stays there, yet the wheel event
    // still counts as handled.
    float to;
  } cases[] = {{8, 120, 11}, {8, -120, 5}, {32, 120, 32}, {4, -120, 4}};
  for (const auto& c : cases) {
    zoom->zoomFactorParam().setInOneGesture(c.from);
    EXPECT_TRUE(mouse(UI::MouseWheel, inside, c.delta)) << c.from;
    EXPECT_FLOAT_EQ(zoom->getZoomFactor(), c.to) << c.from << " " << c.delta;
  }
  zoom->zoomFactorParam().setInOneGesture(8);
  mouse(UI::MouseWheel, outside, 120);
  EXPECT_FLOAT_EQ(zoom->getZoomFactor(), 8);
}

TEST_F(PixelZoomTest, ATooSmallWindowShowsTheMessageUntilOneCellFits) {
  pointAt(60, 45);
  const struct {
    int width;
    bool message;
  } cases[] = {{8 + 8 - 1, true}, {8 + 8, false}};
  // The margins take 8 pixels: a width of 15 leaves 7, too little for a cell of 8, while 16 leaves
  // exactly one.
  for (const auto& c : cases) {
    zoom->setBounds(0, 0, c.width, 300);
    const std::vector<std::string> texts = paintTexts();
    EXPECT_EQ(contains(texts, "Make this window larger to"), c.message) << c.width;
    EXPECT_EQ(contains(texts, "use the Pixel Zoom tool."), c.message) << c.width;
    if (!c.message) { EXPECT_EQ(zoom->getSourceRect().width(), 1); }
  }
}

TEST_F(PixelZoomTest, TargetsFollowTheFreezeAndANullTargetClearsEverything) {
  UI::MemoryDrawContext otherContext("Other");
  otherContext.setSize(UI::Size(10, 10), 1.0f);
  UI::Frame* other = new UI::Frame(canvas.get(), Point(0, 0), Rect(0, 9, 0, 9));
  zoom->toggleFreeze();
  // While frozen, a new target only waits as the pending frame; the unfreeze below takes it over
  // and empties the pending slot.
  zoom->setTargetFrame(other);
  EXPECT_EQ(zoom->getTargetFrame(), target);
  EXPECT_EQ(zoom->getPendingFrame(), other);
  zoom->toggleFreeze();
  EXPECT_EQ(zoom->getTargetFrame(), other);
  EXPECT_EQ(zoom->getPendingFrame(), nullptr);

  zoom->setTargetFrame(target);
  zoom->toggleFreeze();
  zoom->setTargetFrame(other);
  zoom->setTargetFrame(nullptr);  // the target frame goes while frozen
  // Null is not held back by the freeze: it drops the target and the pending frame at once. That
  // has to come before other is deleted, or the zoom would keep a pointer to a dead frame.
  EXPECT_EQ(zoom->getTargetFrame(), nullptr);
  EXPECT_EQ(zoom->getPendingFrame(), nullptr);
  delete other;
  widget_test::RecordingDrawContext dc;
  zoom->draw(dc);
  ASSERT_EQ(dc.fills.size(), 1u);  // background only
  EXPECT_TRUE(dc.texts.empty());
}

TEST_F(PixelZoomTest, ColourTextsUseUpperCaseHexAndPlainDecimals) {
  const std::vector<String> texts = UI::PixelZoom::colorTexts(0xFF000A05u);
  // Alpha is dropped, hex bytes keep their leading zeros and decimals do not. The order matters as
  // well, since the swatch menu lists the same five forms.
  const char* expected[] = {"000A05", "0x00, 0x0A, 0x05", "0, 10, 5", "MakePixel(0x00, 0x0A, 0x05)",
                            "MakePixel(0, 10, 5)"};
  ASSERT_EQ(texts.size(), 5u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(texts[i].StdString(), expected[i]);
}

TEST_F(PixelZoomTest, ARightClickInTheCornerSwitchesToDiscsAndIsNotHandled) {
  pointAt(60, 45);
  paintTexts();
  // Column 197 is right of the picture, which ends at 195. The press toggles the mode but still
  // answers false, and the next press toggles it back.
  EXPECT_FALSE(mouse(UI::MouseRightDown, Point(197, 2)));
  EXPECT_TRUE(zoom->isCircleMode());
  mouse(UI::MouseRightUp, Point(197, 2));
  EXPECT_FALSE(mouse(UI::MouseRightDown, Point(197, 2)));
  EXPECT_FALSE(zoom->isCircleMode());
}

TEST_F(PixelZoomTest, TheRefreshTimerRepaintsTheWholeViewOnlyWhileItShows) {
  UI::MemoryDrawContext zoomContext("Zoom");
  zoomFrame->attachNativeView(&zoomView, &zoomContext);
  zoomFrame->setDrawEnabled(true);
  UI::RunLoop& loop = *UI::RunLoop::current();
  // Timers run against made-up times counted from here, one second further at each step, so the
  // test never waits.
  const auto t0 = UI::RunLoop::Clock::now();
  // Painting empties the dirty list; whatever is dirty after the timers run was therefore added by
  // them.
  zoomFrame->paint(true);
  ASSERT_TRUE(zoomFrame->getDirtyRects().empty()) << ::testing::PrintToString(zoomFrame->getDirtyRects());
  loop.runDueTimers(t0 + std::chrono::seconds(1));
  EXPECT_EQ(zoomFrame->getDirtyRects(), std::vector<Rect>{zoom->getFrameRect()});
  zoom->hide();
  // Clears anything that hiding marked dirty, so that the check below sees the timer alone.
  zoomFrame->paint(true);
  ASSERT_TRUE(zoomFrame->getDirtyRects().empty()) << ::testing::PrintToString(zoomFrame->getDirtyRects());
  loop.runDueTimers(t0 + std::chrono::seconds(2));
  EXPECT_TRUE(zoomFrame->getDirtyRects().empty()) << ::testing::PrintToString(zoomFrame->getDirtyRects());
  zoom->show();
  zoomFrame->paint(true);
  loop.runDueTimers(t0 + std::chrono::seconds(3));
  EXPECT_EQ(zoomFrame->getDirtyRects(), std::vector<Rect>{zoom->getFrameRect()});
  // zoomContext is a local and dies before the fixture's destructor runs, so the frame must let go
  // of it here.
  zoomFrame->attachNativeView(&zoomView, nullptr);
}

// The context menus pop up over a shown host window: a zoom of its own lives
// in the hosted frame and looks at that frame.
class PixelZoomMenuTest : public PixelZoomTest {
 protected:
  PixelZoomMenuTest() {
    hostedZoom = new UI::PixelZoom(frame, canvas->getPreferences());
    hostedZoom->setBounds(200, 0, 200, 300);  // clear of the pixels it reads
    frame->setDrawEnabled(false);             // the pattern stays in the buffer
    hostedZoom->zoomFactorParam().setInOneGesture(8.0f);
    hostedZoom->setTargetFrame(frame);
  }
  // Runs before the base destructor, while the hosted frame still exists.
  ~PixelZoomMenuTest() override { delete hostedZoom; }
  // A right press at p in the hosted frame; the menu that it opens gets a
  // click on the entry of that text (or is closed when it has none).
  void chooseAt(Point p, const char* text) {
    shownItems.clear();
    // Queued before the press, because the modal menu keeps handleMouseEvent from returning until
    // it closes. The text pointer is kept, not copied, so the caller's string must live until
    // then.
    platform().queueRun([this, text] {
      UI::Native::PopupMenu* menu = UI::Native::getShowingMenu();
      UI::Frame* f = UI::Native::getShowingMenuFrame();
      ASSERT_NE(menu, nullptr) << "no menu is showing";
      const auto& items = menu->getItems();
      for (const auto& item : items) shownItems.push_back(item.text.StdString());
      unsigned index = 0;
      while (index < items.size() && items[index].text != String(text)) ++index;
      if (index == items.size()) {
        ADD_FAILURE() << "no entry " << text;
        UI::Native::ScriptedEvent escape;  // never leave the modal menu open
        escape.kind = UI::Native::ScriptedEvent::KeyDown;
        escape.target = f->getHostWindow();
        escape.key.hasCharacter = true;
        escape.key.character = 27;
        platform().deliver(escape);
        return;
      }
      // The click needs a press and a release, both in the middle of the entry.
      const Rect r = UI::Native::getShowingMenuItemRect(index);
      UI::Native::ScriptedEvent e;
      e.target = f->getHostWindow();
      e.mouse.x = (r.left + r.right) / 2;
      e.mouse.y = (r.top + r.bottom) / 2;
      for (auto k : {UI::Native::ScriptedEvent::LeftDown, UI::Native::ScriptedEvent::LeftUp}) {
        e.kind = k;
        platform().deliver(e);
      }
    });
    EXPECT_TRUE(frame->handleMouseEvent(UI::MouseRightDown, p, UI::EventFlagButton, 0));
    frame->handleMouseEvent(UI::MouseRightUp, p, 0, 0);
    EXPECT_EQ(UI::Native::getShowingMenu(), nullptr);
  }
  void paintHostedZoom() {
    widget_test::RecordingDrawContext dc;
    hostedZoom->draw(dc);
  }
  UI::PixelZoom* hostedZoom = nullptr;
  // Refilled by each chooseAt call, so it describes the last menu opened.
  std::vector<std::string> shownItems;
};

TEST_F(PixelZoomMenuTest, TheSwatchMenuCopiesTheColourInFiveForms) {
  pointAt(60, 45);  // pattern 0x3C2D2B
  paintHostedZoom();
  const char* copied[] = {"3C2D2B", "0x3C, 0x2D, 0x2B", "60, 45, 43", "MakePixel(0x3C, 0x2D, 0x2B)",
                          "MakePixel(60, 45, 43)"};
  for (const char* c : copied) {
    const std::string item = std::string("Copy '") + c + "'";
    // The view's left edge is at 200, so this frame point is (50, 200) within it.
    chooseAt(Point(250, 200), item.c_str());
    EXPECT_EQ(Util::GetPasteboardString(nullptr, 1000).StdString(), c);
  }
  std::vector<std::string> expected;
  for (const char* c : copied) expected.push_back(std::string("Copy '") + c + "'");
  EXPECT_EQ(shownItems, expected);
}

TEST_F(PixelZoomMenuTest, TheZoomAreaMenuCopiesThatAreaAsAPicture) {
  pointAt(60, 45);
  paintHostedZoom();
  const Rect area = hostedZoom->getZoomRect();
  ASSERT_FALSE(area.right < area.left);
  // Puts a known text on the pasteboard first, so that a picture left by an earlier copy isn't
  // mistaken for this one.
  Util::SetPasteboardData(nullptr, checked_value<unsigned int>(), {}, String("before"));
  // The zoom area is relative to the view, which starts at x = 200 in the frame; the click and the
  // capture rectangle use frame coordinates.
  const Rect inFrame = area.offset(Point(200, 0));
  chooseAt(Point((inFrame.left + inFrame.right) / 2, (inFrame.top + inFrame.bottom) / 2),
           "Copy zoom area to clipboard");
  EXPECT_EQ(shownItems, (std::vector<std::string>{"Copy zoom area to clipboard", "Save zoom area as a PNG"}));
  EXPECT_EQ(frame->getDesign()->getCaptureRect(), inFrame);
  std::vector<uint8_t> png;
  Util::GetPasteboardData(nullptr, UI::screenshotPasteboardType(), png, 1u << 24);
  // A PNG has 8 signature bytes, then the IHDR length and type with 4 bytes each, so width starts
  // at 16 and height at 20. Reading both needs 24 bytes.
  ASSERT_GE(png.size(), 24u);
  auto be32 = [&png](size_t at) {
    return (uint32_t(png[at]) << 24) | (uint32_t(png[at + 1]) << 16) | (uint32_t(png[at + 2]) << 8) | png[at + 3];
  };
  // The edges are inclusive, hence the + 1: an area from 4 to 195 is 192 wide.
  EXPECT_EQ(be32(16), uint32_t(area.right - area.left + 1));  // IHDR width
  EXPECT_EQ(be32(20), uint32_t(area.bottom - area.top + 1));  // and height
}

}  // namespace
