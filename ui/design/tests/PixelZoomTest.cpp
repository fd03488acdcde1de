// The pixel zoom over a target frame whose back buffer holds a known pattern.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/ConfigFile.h"
#include "controller/ParamConfigFile.h"
#include "ui/design/PixelZoom.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Point;
using UI::Rect;

// The colour of source pixel (x, y) in the target's buffer.
uint32_t pattern(int x, int y) {
  return 0xFF000000u | (static_cast<uint32_t>(x & 0xFF) << 16) | (static_cast<uint32_t>(y & 0xFF) << 8) |
         static_cast<uint32_t>((x * 7 + y * 3) & 0xFF);
}

// The target is the frame of a shown headless host window (400 x 300); the
// pixel zoom lives in a frame of its own.
class PixelZoomTest : public widget_test::HostedFixture {
 protected:
  PixelZoomTest() {
    configHome = testing::TempDir() + "pixel-zoom-prefs";
    setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
    useTestFonts();
    target = frame;
    targetContext = dynamic_cast<UI::MemoryDrawContext*>(target->getDrawContext());
    fillTarget();
    zoomFrame = new UI::Frame(canvas.get(), Point(0, 0), Rect(0, 399, 0, 399));
    zoomFrame->attachNativeView(&zoomView, nullptr);
    zoom = new UI::PixelZoom(zoomFrame, canvas->getPreferences());
    zoom->setBounds(0, 0, 200, 300);
    zoom->zoomFactorParam().setInOneGesture(8.0f);
    zoom->rulerSizeParam().setInOneGesture(10.0f);
    zoom->showGridParam().setInOneGesture(false);
    zoom->showRulerParam().setInOneGesture(false);
    zoom->setTargetFrame(target);
  }
  ~PixelZoomTest() override {
    delete zoom;
    zoomFrame->attachNativeView(nullptr, nullptr);
    delete zoomFrame;
  }
  void fillTarget() {
    ASSERT_NE(targetContext, nullptr);
    // The buffer as the frame's first paint sizes it.
    if (!targetContext->getDIBSection()) targetContext->setSize(target->getSize(), 1.0f);
    std::shared_ptr<UI::Native::DIBSection> buffer = targetContext->getDIBSection();
    ASSERT_TRUE(buffer);
    uint32_t* pixels = buffer->getPixels();
    for (int y = 0; y < buffer->getHeight(); ++y)
      for (int x = 0; x < buffer->getWidth(); ++x)
        pixels[static_cast<size_t>(y) * buffer->getStride() + x] = pattern(x, y);
  }
  // The target frame's mouse at a frame point.
  void pointAt(int x, int y) {
    const Point o = target->getScreenOrigin();
    platform().setMouseScreenPosition(Point(o.x + x, o.y + y));
    ASSERT_EQ(target->getMousePosition(), Point(x, y));
  }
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
  bool mouse(unsigned type, Point p, int extra = 0) {
    return zoomFrame->handleMouseEvent(type, p, type == UI::MouseLeftUp ? 0 : UI::EventFlagButton, extra);
  }
  // The zoom view's point in the middle of source pixel (x, y).
  Point cellOf(int x, int y) const {
    const Rect& s = zoom->getSourceRect();
    const Rect& z = zoom->getZoomRect();
    return Point(z.left + (x - s.left) * 8 + 4, z.top + (y - s.top) * 8 + 4);
  }

  std::string configHome;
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
      if (std::abs(i - 12) <= 1 && std::abs(j - 11) <= 1) continue;
      const uint32_t expected = pattern(48 + i, 34 + j);
      for (int dy : {0, 7})
        for (int dx : {0, 7})
          if (pixels.at(4 + i * 8 + dx, 4 + j * 8 + dy) != expected) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(pixels.at(3, 100), 0xFFEEEEEEu);
  EXPECT_EQ(pixels.at(196, 100), 0xFFEEEEEEu);
  // The read-outs describe the pixel under the mouse.
  EXPECT_EQ(zoom->getSwatchColor(), pattern(60, 45));
}

TEST_F(PixelZoomTest, NearTheEdgeTheAreaStopsAndTheMousePixelMovesOffCentre) {
  pointAt(-5, 3);
  paintTexts();
  EXPECT_EQ(zoom->getSourceRect(), Rect(0, 23, 0, 21));
  EXPECT_EQ(zoom->getSwatchColor(), pattern(0, 3));
}

TEST_F(PixelZoomTest, FrozenADragMeasuresAndTheClickedPixelIsReadOut) {
  pointAt(12, 11);
  paintTexts();
  zoom->toggleFreeze();
  ASSERT_TRUE(zoom->isFrozen());
  pointAt(100, 80);  // the mouse in the target no longer counts
  ASSERT_TRUE(mouse(UI::MouseLeftDown, cellOf(10, 10)));
  ASSERT_TRUE(mouse(UI::MouseMove, cellOf(14, 12)));
  std::vector<std::string> texts = paintTexts();
  EXPECT_TRUE(contains(texts, "5 x 3"));
  EXPECT_TRUE(contains(texts, "Pos in frame: (10, 10)"));
  char hex[32];
  std::snprintf(hex, sizeof hex, "0x%02X 0x%02X 0x%02X", 10, 10, (10 * 7 + 10 * 3) & 0xFF);
  EXPECT_TRUE(contains(texts, hex));

  mouse(UI::MouseMove, cellOf(8, 9));
  texts = paintTexts();
  EXPECT_TRUE(contains(texts, "3 x 2"));
  EXPECT_TRUE(contains(texts, "Pos in frame: (8, 9)"));

  // Released and moved: back to the clicked pixel, no label.
  mouse(UI::MouseLeftUp, cellOf(8, 9));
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
  mouse(UI::MouseMove, cellOf(14, 12));
  const golden::Pixels all = widget_test::renderAlone(zoom);
  // The selection of 5 x 3 cells, its size label and the lines around it.
  golden::Pixels crop;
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
  zoom->zoomFactorParam().setInOneGesture(10.0f);
  paintTexts();
  // 19 x 18 cells of 10: the right edge stays, the rows stay centred.
  EXPECT_EQ(zoom->getSourceRect(), Rect(53, 71, 36, 53));
}

TEST_F(PixelZoomTest, TheWheelOverTheViewChangesTheFactorByThreeANotch) {
  pointAt(60, 45);
  paintTexts();
  const Point inside(100, 100), outside(100, 250);
  const struct {
    float from;
    int delta;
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
  for (const auto& c : cases) {
    zoom->setBounds(0, 0, c.width, 300);
    const std::vector<std::string> texts = paintTexts();
    EXPECT_EQ(contains(texts, "Make this window larger to"), c.message) << c.width;
    EXPECT_EQ(contains(texts, "use the Pixel Zoom tool."), c.message) << c.width;
    if (!c.message) EXPECT_EQ(zoom->getSourceRect().width(), 1);
  }
}

TEST_F(PixelZoomTest, TargetsFollowTheFreezeAndANullTargetClearsEverything) {
  UI::MemoryDrawContext otherContext("Other");
  otherContext.setSize(UI::Size(10, 10), 1.0f);
  UI::Frame* other = new UI::Frame(canvas.get(), Point(0, 0), Rect(0, 9, 0, 9));
  zoom->toggleFreeze();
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
  const char* expected[] = {"000A05", "0x00, 0x0A, 0x05", "0, 10, 5", "MakePixel(0x00, 0x0A, 0x05)",
                            "MakePixel(0, 10, 5)"};
  ASSERT_EQ(texts.size(), 5u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(texts[i].StdString(), expected[i]);
}

TEST_F(PixelZoomTest, ARightClickInTheCornerSwitchesToDiscsAndIsNotHandled) {
  pointAt(60, 45);
  paintTexts();
  EXPECT_FALSE(mouse(UI::MouseRightDown, Point(197, 2)));
  EXPECT_TRUE(zoom->isCircleMode());
  mouse(UI::MouseRightUp, Point(197, 2));
  EXPECT_FALSE(mouse(UI::MouseRightDown, Point(197, 2)));
  EXPECT_FALSE(zoom->isCircleMode());
}

}  // namespace
