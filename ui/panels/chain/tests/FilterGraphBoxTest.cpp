/*
 * Checks the signal chain's box widget and its optional power button: construction, layout, mouse
 * reach, signals, drawing and palette changes. Boxes are built under the fixture's root window and
 * driven through its synthesised mouse events or by direct calls. Drawing is observed by passing a
 * recording context to draw() and reading back the blits, fills and rounded rectangles. Repaint
 * checks need paintFrame() first, because it clears what construction and layout made dirty;
 * whatever is dirty afterwards comes from the call under test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "controller/ParamMemory.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/panels/chain/FilterGraphBox.h"
#include "ui/panels/chain/tests/ChainTestSupport.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/MouseProxyWindow.h"

namespace {

using UI::FilterGraphBox;
using UI::FilterGraphPowerButton;
using UI::Rect;

class FilterGraphBoxTest : public chain_test::ChainFixture {
 protected:
  // Places the box at (20, 40) in the root, away from the origin, so that a mix-up between box and
  // frame coordinates shows up in the mouse tests. With power false the box has no button and
  // powerButton stays null.
  FilterGraphBox* make(bool power, int width = 100, int height = 30) {
    auto* box = new FilterGraphBox(frame, root, "Chain Box", "Equalizer", power);
    box->setBounds(20, 40, width, height);
    return box;
  }
};

TEST_F(FilterGraphBoxTest, ConstructionBuildsTheLabelAndPowerButtonAsStated) {
  // Both kinds go through the same label checks; the round without a button leaves by the continue
  // below, so everything after it may dereference powerButton.
  for (bool power : {false, true}) {
    FilterGraphBox* box = make(power);
    EXPECT_EQ(box->getDynamicLayout(), UI::Window::LayoutCodeMadeNoGeometry);
    EXPECT_FALSE(box->hovered);
    EXPECT_FALSE(box->selected);
    ASSERT_NE(box->label, nullptr);
    EXPECT_EQ(box->findChild("Label Text"), box->label);
    EXPECT_EQ(box->getLabelText(), String("Equalizer"));
    EXPECT_EQ(box->label->getProperty<unsigned int>("Color").get(), 0xffd6d6d6u);
    EXPECT_EQ(box->label->getDynamicLayout(), UI::Window::LayoutCodeMadeNoGeometry);
    EXPECT_EQ(box->getProperty<unsigned int>("Color").get(), box->getPaletteColor("TouchscreenPrimaryColor").get());
    box->label->setText("Dynamics");
    EXPECT_EQ(box->getLabelText(), String("Dynamics")) << "the label's current text";
    // Rect takes left, right, top, bottom with inclusive edges: 20 + 100 - 1 = 119 and 40 + 30 - 1
    // = 69.
    EXPECT_EQ(box->getBounds(), Rect(20, 119, 40, 69));
    if (!power) {
      EXPECT_EQ(box->powerButton, nullptr);
      // With inclusive edges a right of -1 beside a left of 0 means width 0, so this is the empty
      // rectangle and not one pixel at the origin.
      EXPECT_EQ(box->getPowerButtonBounds(), Rect(0, -1, 0, -1));
      continue;
    }
    FilterGraphPowerButton* b = box->powerButton;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getName(), String("Power Button"));
    EXPECT_EQ(b->getParent(), box);
    EXPECT_FALSE(b->takeFocusOnClick);
    EXPECT_EQ(b->getDynamicLayout(), UI::Window::LayoutCodeMadeNoGeometry);
    // Stops the test here when a picture is absent, since the size check below dereferences
    // onImage.
    ASSERT_TRUE(b->onImage && b->offImage);
    EXPECT_EQ(b->onImage, UI::loadEmbeddedImage("UI/png/FilterGraphPowerButton_On.png"));
    EXPECT_EQ(b->offImage, UI::loadEmbeddedImage("UI/png/FilterGraphPowerButton_Off.png"));
    EXPECT_EQ(b->getSize(), UI::Size(b->onImage->getWidth(), b->onImage->getHeight()));
    ASSERT_NE(b->mouseProxy, nullptr);
    EXPECT_EQ(b->mouseProxy->getName(), String("Power Button MouseProxyWindow"));
    EXPECT_EQ(b->mouseProxy->getParent(), box);
    EXPECT_EQ(b->mouseProxy->getTarget(), b);
    // The proxy covers the button and a margin around it, so it has to come later in the child
    // order to receive the press before the button does.
    EXPECT_GT(box->indexOfChild(b->mouseProxy).get(), box->indexOfChild(b).get()) << "raised above the button";
    EXPECT_EQ(box->getPowerButtonBounds(), b->getRect());
  }
}

// The odd height of 31 exercises the rounding: box and child heights are halved separately, so a
// label 13 high would get top 15 - 6 = 9.
TEST_F(FilterGraphBoxTest, LayoutPlacesLabelAndButtonAndWidensTheButtonsClickArea) {
  FilterGraphBox* box = make(true, 100, 31);
  FilterGraphPowerButton* b = box->powerButton;
  const int bh = b->getHeight(), bw = b->getWidth(), lh = box->label->getHeight();
  EXPECT_EQ(box->label->getRect().left, 25);
  EXPECT_EQ(box->label->getRect().top, 31 / 2 - lh / 2);
  EXPECT_EQ(b->getRect().left, 5);
  EXPECT_EQ(b->getRect().top, 31 / 2 - bh / 2);
  const Rect proxy = b->mouseProxy->getFrameRect(), button = b->getFrameRect();
  EXPECT_EQ(proxy, Rect(button.left - 4, button.right + 4, button.top - 4, button.bottom + 4));
  // The offset turns a point in the proxy into one in the button: the proxy's corner (0, 0) is
  // (-4, -4) for the button, just outside its picture.
  EXPECT_EQ(b->mouseProxy->offset, UI::Point(-4, -4));
  // The hit rectangle is in the button's own coordinates. Its last column is bw - 1, and 4 more
  // gives bw + 3; the same holds for the height.
  EXPECT_EQ(b->getHitRect(), Rect(-4, bw + 3, -4, bh + 3));
  // The box moves: button and proxy keep their places in it.
  box->setBounds(200, 10, 100, 31);
  EXPECT_EQ(b->mouseProxy->getFrameRect().left, b->getFrameRect().left - 4);
  EXPECT_EQ(b->mouseProxy->getFrameRect().top, b->getFrameRect().top - 4);
}

// Presses around the power button's image: up to 4 pixels outside count,
// 5 do not; each press that counts toggles it and reports the new state.
TEST_F(FilterGraphBoxTest, PressesUpToFourPixelsOutsideThePowerButtonReachIt) {
  FilterGraphBox* box = make(true);
  FilterGraphPowerButton* b = box->powerButton;
  std::vector<bool> reported;
  box->powerToggled.connect([&](bool on) { reported.push_back(on); });
  const Rect r = b->getFrameRect();
  struct Case {
    int x, y;
    bool reaches;
  };
  // The box starts at x 20 and the button 5 further, at 25, so the press at r.left - 5 = 20 still
  // lands in the box. It tests the edge of the click area, not that of the box.
  const Case cases[] = {{r.left - 4, r.top - 4, true},        {r.right + 4, r.bottom + 4, true},
                        {r.left - 5, r.top, false},           {r.right + 5, r.bottom, false},
                        {r.left, r.top - 5, false},           {r.left + 1, r.bottom + 5, false},
                        {(r.left + r.right) / 2, r.top, true}};
  bool checked = false;
  for (const Case& c : cases) {
    mouse(UI::MouseLeftDown, c.x, c.y);
    mouse(UI::MouseLeftUp, c.x, c.y);
    // The expected state carries over from case to case, so a press that wrongly counts also
    // upsets the cases after it. Three of the seven presses reach the button, giving on, off, on.
    if (c.reaches) checked = !checked;
    EXPECT_EQ(b->isChecked(), checked) << c.x << "," << c.y;
  }
  EXPECT_EQ(reported, (std::vector<bool>{true, false, true}));
}

TEST_F(FilterGraphBoxTest, AUserToggleReportsPowerFirstThenTheCheckBoxsUndoStep) {
  FilterGraphBox* box = make(true);
  box->powerButton->setProperty<String>("UndoPrefix", "EQ Power");
  std::vector<String> events;
  box->powerToggled.connect([&](bool on) { events.push_back(on ? "power on" : "power off"); });
  box->powerButton->userToggled.connect([&]() { events.push_back("user toggled"); });
  box->powerButton->getUndoStepSignal().connect([&](const String& s) { events.push_back(s); });
  // toggle() takes the same path as a user's click, so it sends the signals;
  // setPowerButtonChecked() does not. The handlers append to one shared list, which is what makes
  // their order testable.
  box->powerButton->toggle();
  EXPECT_EQ(events, (std::vector<String>{"power on", "user toggled", "EQ Power: On"}));

  // Option-click resets to the default and is reported as its own signal.
  int alt = 0;
  box->powerAltClicked.connect([&]() { ++alt; });
  // The modifier is fixture state that the following mouse events carry, so it is held over both
  // press and release and cleared afterwards.
  setModifierKeys(0x40);
  const Rect r = box->powerButton->getFrameRect();
  mouse(UI::MouseLeftDown, r.left + 2, r.top + 2);
  mouse(UI::MouseLeftUp, r.left + 2, r.top + 2);
  setModifierKeys(0);
  EXPECT_EQ(alt, 1);
  // The toggle() above left the button checked, so being unchecked here shows that the reset
  // happened. A plain click would uncheck it too; the count in alt tells the two apart.
  EXPECT_FALSE(box->powerButton->isChecked());
}

TEST_F(FilterGraphBoxTest, PowerOperationsActOnTheButtonAndWithoutOneDoNothing) {
  FilterGraphBox* plain = make(false);
  paintFrame();
  plain->setPowerButtonChecked(true);
  plain->setPowerButtonEnabled(false);
  plain->setPowerButtonVisible(false);
  EXPECT_FALSE(repaintPending(plain));
  EXPECT_EQ(plain->getChildCount(), 1u) << "only the label";

  FilterGraphBox* box = make(true);
  // Moved clear of the first box, which covers x 20 to 119 and y 40 to 69, so that dirty areas of
  // one cannot count for the other.
  box->setBounds(200, 100, 100, 30);
  FilterGraphPowerButton* b = box->powerButton;
  std::vector<bool> reported;
  box->powerToggled.connect([&](bool on) { reported.push_back(on); });
  box->setPowerButtonChecked(true);
  EXPECT_TRUE(b->isChecked());
  EXPECT_TRUE(reported.empty()) << "only user toggles are reported";
  box->setPowerButtonEnabled(false);
  EXPECT_FALSE(b->isEnabled());
  // Checking and disabling the button may have left dirty areas, so the frame is painted again
  // before hiding it is tested by itself.
  paintFrame();
  box->setPowerButtonVisible(false);
  EXPECT_FALSE(b->isVisible());
  // The probe is the box's centre, ((200 + 299) / 2, (100 + 129) / 2) = (249, 114), which is 44
  // pixels right of the button's left edge at 205.
  EXPECT_TRUE(repaintPending(box));
}

TEST_F(FilterGraphBoxTest, ThePowerButtonShowsItsOnImageOnlyWhileCheckedAndEnabled) {
  FilterGraphBox* box = make(true);
  FilterGraphPowerButton* b = box->powerButton;
  struct Case {
    bool checked, enabled, on;
  };
  for (const Case& c :
       {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}, Case{false, false, false}}) {
    box->setPowerButtonChecked(c.checked);
    box->setPowerButtonEnabled(c.enabled);
    chain_test::BitmapRecorder dc;
    b->draw(dc);
    ASSERT_EQ(dc.drawn.size(), 1u);
    EXPECT_EQ(dc.drawn[0], (c.on ? b->onImage : b->offImage).get()) << c.checked << c.enabled;
    EXPECT_EQ(dc.blits[0].at, UI::Point(0, 0));
    // The on picture's rectangle is expected for the off picture too, so the two pictures must
    // keep the same size.
    EXPECT_EQ(dc.blits[0].source, b->onImage->getRect());
    EXPECT_TRUE(dc.fills.empty() && dc.roundRects.empty()) << "the check box's own look is not drawn";
  }
}

// The fill colour follows the selection, its alpha is the palette colour's
// alpha weighted by the window's; the grip shows only while hovered.
TEST_F(FilterGraphBoxTest, DrawingFollowsSelectionHoverAndOpacity) {
  // The two colours differ in both their RGB part and their alpha (0x80 = 128, 0x33 = 51), so a
  // swapped colour or a wrongly weighted alpha is noticed.
  auto* palette = new UI::TavroPalette();
  palette->setColor("ButtonOnFillColor", 0x80102030u);
  palette->setColor("ButtonOffFillColor", 0x33405060u);
  canvas->setPalette(palette);
  FilterGraphBox* box = make(false, 100, 30);
  struct Case {
    bool selected, hovered;
    unsigned char alpha;
    unsigned color, expectedAlpha;
  };
  const Case cases[] = {{true, false, 255, 0x80102030u, 128},
                        {false, false, 255, 0x33405060u, 0x33},
                        {true, true, 128, 0x80102030u, 64},    // 128/255 x 128 = 64.25
                        {false, true, 200, 0x33405060u, 40}};  // 200/255 x 51 = 40
  for (const Case& c : cases) {
    box->setSelected(c.selected);
    box->hovered = c.hovered;
    box->setAlpha(c.alpha);
    widget_test::RecordingDrawContext dc;
    box->draw(dc);
    ASSERT_EQ(dc.roundRects.size(), 1u);
    EXPECT_EQ(dc.roundRects[0].rect, Rect(0, 99, 0, 29));
    EXPECT_EQ(dc.roundRects[0].color & 0xFFFFFFu, c.color & 0xFFFFFFu);
    EXPECT_EQ(dc.roundRects[0].alpha, c.expectedAlpha) << c.selected << int(c.alpha);
    ASSERT_GE(dc.fills.size(), 1u);
    // The body is inset by 3 pixels on each side of the 100 x 30 outline: 0 + 3, 99 - 3 and 29 -
    // 3. It is expected as the first fill, before the grip.
    EXPECT_EQ(dc.fills[0].rect, Rect(3, 96, 3, 26));
    EXPECT_EQ(dc.fills[0].alpha, c.expectedAlpha);
    std::vector<Rect> dots;
    // Starts after the body fill and picks the grip's dots by colour, so fills of other colours do
    // not disturb the comparison.
    for (size_t i = 1; i < dc.fills.size(); ++i) {
      if ((dc.fills[i].color & 0xFFFFFFu) != 0x242422u) continue;
      dots.push_back(dc.fills[i].rect);
      EXPECT_EQ(dc.fills[i].alpha, c.alpha) << "the window's alpha alone";
    }
    if (!c.hovered) {
      EXPECT_TRUE(dots.empty());
      continue;
    }
    // The grip is two columns of seven dots, each 2 x 2 pixels and 3 apart. The last column covers
    // x 95 to 96 and so ends at the body's right edge. The comparison also fixes the drawing
    // order, column by column from the top.
    std::vector<Rect> expected;
    for (int x : {92, 95})
      for (int y : {3, 6, 9, 12, 15, 18, 21}) expected.push_back(Rect(x, x + 1, y, y + 1));
    EXPECT_EQ(dots, expected);
  }
}

TEST_F(FilterGraphBoxTest, SetSelectedOnlyStoresTheFlag) {
  FilterGraphBox* box = make(false);
  paintFrame();
  box->setSelected(false);
  box->setSelected(true);
  EXPECT_TRUE(box->selected);
  EXPECT_FALSE(repaintPending(box)) << "repainting is the caller's";
  box->setSelected(true);
  EXPECT_TRUE(box->selected);
}

TEST_F(FilterGraphBoxTest, APaletteChangeSetsTheBoxColour) {
  FilterGraphBox* box = make(false);
  auto* palette = new UI::TavroPalette();
  palette->setColor("TouchscreenPrimaryColor", 0xFF123456u);
  canvas->setPalette(palette);
  // The box keeps the colour in its own property, so the notice, started at its parent, has to
  // reach it and make it read the new palette.
  root->notifyPaletteChanged(true);
  EXPECT_EQ(box->getProperty<unsigned int>("Color").get(), 0xFF123456u);
}

TEST_F(FilterGraphBoxTest, HoveredSelectedBoxWithPowerButtonGolden) {
  // Chosen before the box is made, so that the label is built and measured with the test fonts and
  // the stored picture can be matched.
  useTestFonts();
  FilterGraphBox* box = make(true, 120, 28);
  box->setBounds(0, 0, 120, 28);  // rendered alone at its own position
  box->setSelected(true);
  box->hovered = true;
  box->setPowerButtonChecked(true);
  EXPECT_TRUE(matchesGolden(render(box), "filter_graph_box_hovered_selected"));
}

}  // namespace
