/*
 * Lays real panels out on a headless frame and checks their shown flag, geometry, buttons and
 * drawing. Most tests build a panel through makePanel(), give it bounds, switch it between normal
 * and maximised, and compare the rectangles of its child windows. Rectangles are written left,
 * right, top, bottom with both edges included, so Rect(6, 113, 17, 73) is 108 wide and 57 high.
 * Clicks go through the frame's dispatch in frame coordinates, and one test compares the rendered
 * panel with a reference image.
 */
#include <gtest/gtest.h>

#include "Varnel/plugin/src/VarnelPlugin/UI/Panel.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/VarnelPalette.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/tests/FrameTestSupport.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/PixmapButton.h"

namespace {

using varnel_test::FrameFixture;

// Records the shown-flag hooks.
class HookPanel : public UI::PartitionPanel {
 public:
  using PartitionPanel::PartitionPanel;
  void onShownInPartition() override { ++shownHooks; }
  void onHiddenInPartition() override { ++hiddenHooks; }
  int shownHooks = 0;
  int hiddenHooks = 0;
};

// A panel whose footer has room while maximised.
class FooterPanel : public UI::Panel {
 public:
  using Panel::Panel;
  // The plain panel keeps its footer hidden even when maximised, so the footer layout can only be
  // tested through this override.
  bool showsFooterWhenMaximized() override { return true; }
};

using PartitionPanels = FrameFixture;

// A panel starts out shown, so setShown(true) changes nothing and neither signals nor calls a
// hook. Of the three calls after it, the repeated false is silent, which leaves one hide and one
// show.
TEST_F(PartitionPanels, AnnounceEachChangeOfTheShownFlagOnce) {
  auto* p = new HookPanel(frame, root, "Panel");
  std::vector<bool> signalled;
  p->shownChanged.connect([&](bool b) { signalled.push_back(b); });
  EXPECT_TRUE(p->isShown());
  EXPECT_FALSE(p->getMinimumWidth().valid());
  EXPECT_FALSE(p->getMinimumHeight().valid());
  p->setShown(true);
  EXPECT_TRUE(signalled.empty());
  EXPECT_EQ(p->shownHooks + p->hiddenHooks, 0);
  p->setShown(false);
  p->setShown(false);
  p->setShown(true);
  EXPECT_EQ(signalled, (std::vector<bool>{false, true}));
  EXPECT_EQ(p->hiddenHooks, 1);
  EXPECT_EQ(p->shownHooks, 1);
}

class MeterPanels : public FrameFixture {
 protected:
  MeterPanels() { canvas->setPalette(new UI::VarnelPalette()); }

  // A maximum left without a value sets no limit in that direction. `content` names the window of
  // the latest panel only. The minimums of 150 x 100 are reported but not enforced by setBounds,
  // so tests may use smaller panels.
  UI::Panel* makePanel(checked_value<int> maxWidth = checked_value<int>(),
                       checked_value<int> maxHeight = checked_value<int>()) {
    content = new UI::Window(frame, root, "Content");
    return new UI::Panel(frame, root, "Panel", "Level", content, nullptr, 150, 100, maxWidth, maxHeight);
  }

  UI::Window* content = nullptr;
};

TEST_F(MeterPanels, StartNormalWithTheirButtonsInTheTopEdge) {
  UI::Panel* p = makePanel();
  EXPECT_EQ(content->getParent(), p);
  EXPECT_EQ(p->getSize(), UI::Size(200, 200));
  EXPECT_EQ(p->getMinimumWidth().get(), 150);
  EXPECT_EQ(p->getMinimumHeight().get(), 100);
  p->setBounds(0, 0, 120, 80);
  // The normal frame takes 6 pixels at the left, right and bottom and 17 at the top: 120 - 6 - 1 =
  // 113 and 80 - 6 - 1 = 73.
  EXPECT_EQ(content->getRect(), UI::Rect(6, 113, 17, 73));
  UI::PixmapButton* maximize = p->getMaximizeButton();
  UI::PixmapButton* minimize = p->getMinimizeButton();
  EXPECT_EQ(maximize, p->findChild("Maximize Button"));
  EXPECT_EQ(minimize, p->findChild("Minimize Button"));
  EXPECT_EQ(maximize->getSize(), UI::Size(11, 11));
  EXPECT_EQ(maximize->getRect().left, 120 - 11 - 6);
  EXPECT_EQ(minimize->getRect().left, 120 - 8 - 11 - 11);
  EXPECT_EQ(maximize->getRect().top, 1);
  EXPECT_EQ(maximize->getToolTipText(), String("Maximizes the meter"));
  EXPECT_EQ(minimize->getToolTipText(), String("Minimizes the meter"));
  UI::Text* title = p->getTitleText();
  ASSERT_EQ(title, p->findChild("Label Text"));
  EXPECT_EQ(title->getText(), String("Level"));
  EXPECT_EQ(title->getRect().left, 10);
  EXPECT_EQ(title->getRect().top, 1);
  EXPECT_EQ(title->getOwnAlpha(), 178);
  EXPECT_EQ(title->getColor(), 0xFFBFFF80u);
  EXPECT_EQ(title->getDynamicLayout(), UI::Window::LayoutCodeMadeNoGeometry);
}

// Height follows the same rounding as width. In the last case 57 rows are 7 too many for 50, so
// ceil(3.5) = 4 go from each side and rows 21 to 69 remain, 49 in all.
TEST_F(MeterPanels, ShrinkTheirContentCentredToTheMaximumSize) {
  const struct {
    int panelWidth, panelHeight;
    checked_value<int> maxWidth, maxHeight;
    UI::Rect content;
  } cases[] = {
      // 108 wide, 8 too wide: 4 off each side.
      {120, 80, 100, checked_value<int>(), UI::Rect(10, 109, 17, 73)},
      // 111 wide, 11 too wide: ceil(5.5) = 6 off each side, one pixel short.
      {123, 80, 100, checked_value<int>(), UI::Rect(12, 110, 17, 73)},
      // Not larger than the maximum: unchanged.
      {112, 80, 100, 57, UI::Rect(6, 105, 17, 73)},
      {120, 80, checked_value<int>(), 50, UI::Rect(6, 113, 21, 69)},
  };
  for (const auto& c : cases) {
    UI::Panel* p = makePanel(c.maxWidth, c.maxHeight);
    p->setBounds(0, 0, c.panelWidth, c.panelHeight);
    EXPECT_EQ(content->getRect(), c.content) << c.panelWidth;
    delete p;
  }
}

TEST_F(MeterPanels, ShowHeaderAndFooterOnlyWhileMaximized) {
  content = new UI::Window(frame, root, "Content");
  // Made without content, because the footer and header need the panel as their parent before
  // setContent() can take all three.
  auto* p = new FooterPanel(frame, root, "Panel", "Spectrum", nullptr, nullptr, 150, 100, checked_value<int>(),
                            checked_value<int>());
  auto* footer = new UI::Window(frame, p, "Footer");
  footer->setBounds(0, 0, 50, 10);
  auto* header = new UI::Window(frame, p, "Header");
  header->setBounds(0, 0, 40, 22);
  // Handing over the windows also hides the footer and header, since the panel is not maximised
  // yet.
  p->setContent(content, footer, header);
  EXPECT_FALSE(footer->isVisible());
  EXPECT_FALSE(header->isVisible());
  p->setBounds(0, 0, 300, 400);

  p->setMaximized(true);
  EXPECT_TRUE(footer->isVisible());
  EXPECT_TRUE(header->isVisible());
  // Below the header's 30 and above the footer's 129 pixels.
  EXPECT_EQ(content->getRect(), UI::Rect(5, 294, 46, 400 - 6 - 129));
  // The footer's rectangle, centred: 290 wide.
  EXPECT_EQ(footer->getSize(), UI::Size(290, 129));
  // The 50 x 10 given to the footer is replaced. It starts at row 266, directly below the
  // content's last row, 265.
  EXPECT_EQ(footer->getRect().left, 150 - 145);
  EXPECT_EQ(footer->getRect().top, 400 - 5 - 129);
  // The header keeps its height of 22 (rows 16 to 37) but is widened from 40 to 290, from column
  // 10 to the panel's last column, 299.
  EXPECT_EQ(header->getRect(), UI::Rect(10, 299, 16, 37));
  EXPECT_FALSE(p->getMaximizeButton()->isEnabled());
  EXPECT_TRUE(p->getMaximizeButton()->isVisible());
  EXPECT_TRUE(p->getMinimizeButton()->isEnabled());

  p->setMaximized(false);
  EXPECT_FALSE(footer->isVisible());
  EXPECT_FALSE(header->isVisible());
  EXPECT_TRUE(p->getMaximizeButton()->isEnabled());
  // Back to the normal frame, which is one pixel thicker than the maximised one: the content
  // starts at column 6 instead of 5 and at row 17 instead of 16.
  EXPECT_EQ(content->getRect(), UI::Rect(6, 293, 17, 393));
}

// With no header and a footer that stays hidden, no room is set aside for either. A 200 x 150
// panel gives its content columns 5 to 194 and rows 16 to 144, and the footer rectangle comes back
// empty.
TEST_F(MeterPanels, MaximizedWithoutHeaderOrShownFooterTheContentTakesTheInterior) {
  auto* footer = new UI::Window(frame, root, "Footer");
  UI::Panel* p = makePanel();
  footer->setParent(p);
  p->setContent(content, footer, nullptr);
  p->setBounds(0, 0, 200, 150);
  p->setMaximized(true);
  EXPECT_EQ(content->getRect(), UI::Rect(5, 194, 16, 144));
  EXPECT_FALSE(footer->isVisible());
  UI::Rect contentRect, footerRect;
  p->getMaximizedRects(contentRect, footerRect);
  EXPECT_TRUE(footerRect.isEmpty());
}

TEST_F(MeterPanels, ReportClicksOnTheirButtons) {
  UI::Panel* p = makePanel();
  p->setBounds(100, 50, 200, 120);
  int maximize = 0, minimize = 0;
  p->maximizeRequested.connect([&]() { ++maximize; });
  p->minimizeRequested.connect([&]() { ++minimize; });
  // The panel sits at (100, 50), so the button's position must be taken in frame coordinates.
  // Adding (5, 5) hits the middle of the 11 x 11 button: 100 + 183 + 5 = 288 across and 50 + 1 + 5
  // = 56 down.
  const UI::Point maxAt = p->getMaximizeButton()->getAbsolutePosition() + UI::Point(5, 5);
  const UI::Point minAt = p->getMinimizeButton()->getAbsolutePosition() + UI::Point(5, 5);
  mouse(UI::MouseLeftDown, maxAt.x, maxAt.y);
  mouse(UI::MouseLeftUp, maxAt.x, maxAt.y);
  mouse(UI::MouseLeftDown, minAt.x, minAt.y);
  mouse(UI::MouseLeftUp, minAt.x, minAt.y);
  EXPECT_EQ(maximize, 1);
  EXPECT_EQ(minimize, 1);
  // While maximised the disabled maximise button takes no click.
  p->setMaximized(true);
  mouse(UI::MouseLeftDown, maxAt.x, maxAt.y);
  mouse(UI::MouseLeftUp, maxAt.x, maxAt.y);
  EXPECT_EQ(maximize, 1);
}

TEST_F(MeterPanels, DrawTheirFrameTitleAndButtons) {
  UI::Panel* p = makePanel();
  p->setBounds(0, 0, 90, 60);
  // The fonts must exist on the canvas before the title selects one by its number.
  widget_test::createTestFonts(*canvas);
  p->getTitleText()->setFont(1u);
  EXPECT_TRUE(matchesGolden(widget_test::renderAlone(p, 0xFF303030u), "varnel-panel-90x60"));
}

}  // namespace
