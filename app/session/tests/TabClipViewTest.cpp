/*
 * Drives a real tab strip with synthetic mouse and key events and checks what its tabs show, where
 * they stand and which signals leave the strip. The fixture builds one strip 300 wide on a frame
 * and records the arguments of its signals, so a test adds tabs, acts on them and compares the
 * records. Tabs are looked up by position from left to right for each check, because a drag, a
 * removal or a rebuild changes which window stands there. Layout runs through the strip's width,
 * the tab count and two width limits. The last test compares rendered pixels with a stored image.
 */
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/session/TabClipView.h"
#include "app/views/TavroResizableTab.h"
#include "ui/core/KeyCodes.h"
#include "ui/core/Palette.h"
#include "ui/core/WindowAnimator.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/saffron/SaffronProperMenu.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Point;
using UI::TabClipView;
using UI::TavroResizableTab;
using UI::Window;

// Two opaque colours that differ, so a caption's colour alone tells a selected tab from the
// others.
constexpr unsigned kBlue = 0xFF1E90FFu;
constexpr unsigned kPlain = 0xFFC0C0C0u;

class TabClipViewTest : public widget_test::WidgetFixture {
 protected:
  // The palette is on the canvas before the strip exists, so the strip and its tabs can find the
  // two named colours from the start. The recorders are connected before any tab is added, so they
  // see the first change too.
  TabClipViewTest() {
    auto* palette = new UI::Palette();
    palette->setColor("TavroBlue", kBlue);
    palette->setColor("TrackNameDefaultColor", kPlain);
    canvas->setPalette(palette);
    strip = new TabClipView(frame, root);
    strip->setBounds(0, 0, 300, 40);
    strip->tabSelected.connect([this](unsigned p) { selected.push_back(p); });
    strip->sizeChanged.connect([this]() { ++sizeChanges; });
    strip->tabFocused.connect([this](int left) { focused.push_back(left); });
  }

  // The tab at a position (left to right).
  TavroResizableTab* at(unsigned position) const {
    // The position must be below GetEntryCount(). The cast gives null for an entry that is not a
    // resizable tab, and the callers use the result unchecked.
    return dynamic_cast<TavroResizableTab*>(strip->GetEntry(position).window);
  }
  std::vector<std::string> numbers() const {
    std::vector<std::string> out;
    for (unsigned p = 0; p < strip->GetEntryCount(); ++p) out.push_back(at(p)->getNumberText()->getText().StdString());
    return out;
  }
  std::vector<std::string> captions() const {
    std::vector<std::string> out;
    for (unsigned p = 0; p < strip->GetEntryCount(); ++p) out.push_back(at(p)->getCaption().StdString());
    return out;
  }
  // The caption keeps the number a tab was added with, so after a drag or a removal it still tells
  // which tab is which. Keys start at 0 on each call, so a second call suits an emptied strip.
  void addTracks(unsigned n) {
    for (unsigned i = 0; i < n; ++i) strip->AddTab(String(("Track " + std::to_string(i)).c_str()), i);
  }
  bool click(unsigned position, unsigned type = UI::MouseLeftDown) {
    // The rectangle is read before the press because a handler of the press may delete this tab.
    // The release then uses the kept coordinates and does not look the tab up again.
    const UI::Rect r = at(position)->getFrameRect();
    const bool handled = mouse(type, r.left + 5, r.top + 5);
    mouse(type == UI::MouseLeftDown ? UI::MouseLeftUp : UI::MouseRightUp, r.left + 5, r.top + 5);
    // This is the answer to the press; the result of the release is dropped.
    return handled;
  }

  TabClipView* strip = nullptr;
  std::vector<unsigned> selected;
  std::vector<int> focused;
  int sizeChanges = 0;
};

// With the defaults and a 300 strip the tabs share it until they reach the
// minimum; from then on each new tab widens the strip by 50.
TEST_F(TabClipViewTest, TabsShareTheStripBetweenTheWidthLimits) {
  // Three tabs share 300 as 100 each, and six as 50. One tab would get 300 and two 150, but both
  // stop at 114, one below the upper limit. Seven would get 42, so they take the minimum of 50 and
  // the strip grows to 7 * 50 = 350.
  const unsigned widths[] = {114, 114, 100, 75, 60, 50, 50, 50};
  const int stripWidths[] = {300, 300, 300, 300, 300, 300, 350, 400};
  for (unsigned n = 1; n <= 8; ++n) {
    SCOPED_TRACE(n);
    strip->AddTab(String("T"), n - 1);
    EXPECT_EQ(widths[n - 1], strip->getTabWidth());
    for (unsigned p = 0; p < n; ++p) EXPECT_EQ(static_cast<int>(widths[n - 1]), at(p)->getWidth());
    EXPECT_EQ(stripWidths[n - 1], strip->getWidth());
    // Each added tab reports one size change, even the second, which leaves the tab width at 114.
    EXPECT_EQ(static_cast<int>(n), sizeChanges);
    EXPECT_EQ(40, at(n - 1)->getHeight());
  }
  // Side by side.
  EXPECT_EQ(0, at(0)->getRect().left);
  EXPECT_EQ(350, at(7)->getRect().left);
  EXPECT_EQ(400, strip->GetStripWidth());
}

// Limits that meet or cross leave no range: the tabs take the minimum.
TEST_F(TabClipViewTest, WidthLimitsThatMeetOrCrossGiveTheMinimum) {
  // Three tabs on 300 want 100 each, and the upper limit itself is excluded. With 10..60 the width
  // is 59, with 50..51 it is 50, and with 50..115 the wanted 100 fits. With 90..80 the limits
  // cross and the minimum of 90 wins.
  addTracks(3);
  struct Case {
    unsigned min, max, width;
  } cases[] = {{80, 80, 80}, {90, 80, 90}, {50, 0, 50}, {50, 51, 50}, {50, 115, 100}, {10, 60, 59}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max);
    // The limits are set one after the other, so a pair may cross for a moment on the way to the
    // next case. The width is read once both are in place.
    strip->setProperty<unsigned int>("Min Tab Width", c.min);
    strip->setProperty<unsigned int>("Max Tab Width", c.max);
    EXPECT_EQ(c.width, strip->getTabWidth());
    EXPECT_EQ(static_cast<int>(c.width), at(2)->getWidth());
  }
}

// The tabs are added with keys 2, 0 and 1, so order of arrival and order of keys differ.
TEST_F(TabClipViewTest, TabsStandInKeyOrderAndReadOneTwoThree) {
  strip->AddTab(String("C"), 2);
  strip->AddTab(String("A"), 0);
  strip->AddTab(String("B"), 1);
  EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), captions());
  EXPECT_EQ((std::vector<std::string>{"1", "2", "3"}), numbers());
  EXPECT_EQ((std::vector<int>{0, 100, 200}),
            (std::vector<int>{at(0)->getRect().left, at(1)->getRect().left, at(2)->getRect().left}));
  EXPECT_EQ("A Tab", at(0)->getName().StdString());
  std::vector<Window*> tabs;
  strip->GetTabs(tabs);
  EXPECT_EQ((std::vector<Window*>{at(0), at(1), at(2)}), tabs);
  // The two lookups differ by one for the same tab: the index counts from 1, like the number
  // shown, and the position from 0. The fallback 9 matches no expected value, so a missing result
  // fails the check.
  EXPECT_EQ(2u, strip->FindTabIndex(at(1)).value_or(9u));
  EXPECT_EQ(1u, strip->FindTabPosition(at(1)).value_or(9u));
  EXPECT_FALSE(strip->FindTabPosition(strip).valid());
}

// Keys 0 to 2 leave the request for 3 waiting; adding key 3 fulfils and clears it.
TEST_F(TabClipViewTest, APendingSelectionIsMadeWhenItsTabArrives) {
  strip->SelectTab(3);
  EXPECT_EQ(3u, strip->getPendingSelection().value_or(9u));
  addTracks(3);
  EXPECT_FALSE(strip->GetSelectedTab().valid());
  strip->AddTab(String("Track 3"), 3);
  EXPECT_EQ(3u, strip->GetSelectedTab().value_or(9u));
  EXPECT_EQ(at(3), frame->getFocusWindow());
  EXPECT_FALSE(strip->getPendingSelection().valid());
  // A selection made by code moves the focus but does not fire tabSelected, which is kept for the
  // user's actions.
  EXPECT_TRUE(selected.empty());
  // The reported edge is 3 * 75 = 225, so the layout for four tabs was done before the focus was
  // reported.
  EXPECT_EQ(std::vector<int>{225}, focused);  // 4 tabs of 75
}

TEST_F(TabClipViewTest, ClickingATabSelectsItAndColoursTheCaptions) {
  addTracks(3);
  // The tab declines the press; the strip takes it (a drag may follow).
  EXPECT_TRUE(click(2));
  EXPECT_EQ(std::vector<unsigned>{2}, selected);
  EXPECT_EQ(2u, strip->GetSelectedTab().value_or(9u));
  // The caption colour follows the selection, while the number stays blue on all tabs.
  for (unsigned p = 0; p < 3; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(p == 2 ? kBlue : kPlain, at(p)->getCaptionText()->getColor());
    EXPECT_EQ(kBlue, at(p)->getNumberText()->getColor());
    EXPECT_EQ(p == 2, at(p)->isSelected());
  }
  // A right press selects too, and opens the tab's menu.
  click(0, UI::MouseRightDown);
  EXPECT_EQ((std::vector<unsigned>{2, 0}), selected);
  EXPECT_TRUE(at(0)->getContextMenu()->isVisible());
  // Close the menu so that the fixture is not torn down with it open.
  at(0)->getContextMenu()->close();
}

TEST_F(TabClipViewTest, DraggingATabRenumbersFromLeftToRight) {
  addTracks(3);
  std::vector<std::pair<unsigned, unsigned>> moves;
  strip->windowMoved.connect([&moves](unsigned a, unsigned b) { moves.emplace_back(a, b); });
  // Without animation the tabs are in their final places as soon as the release returns, so the
  // checks need not wait.
  frame->getWindowAnimator()->setEnabled(false);
  TavroResizableTab* first = at(0);
  // The tabs are 100 wide. A drag from 10 to 90 shifts the first by 80, enough to change places
  // with its neighbour but not with the third tab.
  mouse(UI::MouseLeftDown, 10, 10);
  mouse(UI::MouseMove, 90, 10);
  mouse(UI::MouseLeftUp, 90, 10);
  EXPECT_EQ((std::vector<std::pair<unsigned, unsigned>>{{0, 1}}), moves);
  // The same window object has moved to position 1; the strip did not make a new one.
  EXPECT_EQ(first, at(1));
  // Numbers belong to the position and are rewritten after the move, while captions travel with
  // their tabs.
  EXPECT_EQ((std::vector<std::string>{"1", "2", "3"}), numbers());
  EXPECT_EQ((std::vector<std::string>{"Track 1", "Track 0", "Track 2"}), captions());
  // The press selected the dragged tab too.
  EXPECT_EQ(std::vector<unsigned>{0}, selected);
}

// Two tabs are 114 wide, which gives the second edge. Focusing the tab that has the focus already
// adds no report, but SelectTab moves the focus back and so reports 0 again.
TEST_F(TabClipViewTest, AFocusedTabReportsItsLeftEdgeOnce) {
  addTracks(2);
  frame->setFocus(at(0));
  frame->setFocus(at(1));
  frame->setFocus(at(1));
  EXPECT_EQ((std::vector<int>{0, 114}), focused);
  strip->SelectTab(0);
  EXPECT_EQ((std::vector<int>{0, 114, 0}), focused);
  EXPECT_TRUE(selected.empty());
}

TEST_F(TabClipViewTest, KeypadEnterSelectsTheFocusedTab) {
  addTracks(3);
  frame->setFocus(at(1));
  EXPECT_TRUE(strip->onKeyDown(UI::KEY_NUMPAD_ENTER, 0, false));
  EXPECT_EQ(std::vector<unsigned>{1}, selected);
  EXPECT_EQ(1u, strip->GetSelectedTab().value_or(9u));
  // Selecting moves the tab to the end of the strip's children. Child order therefore differs from
  // the order on screen, and positions must come from the entries.
  EXPECT_EQ(at(1), strip->getChildren().back());
  EXPECT_FALSE(strip->onKeyDown('A', 0, false));
  // Focus elsewhere: declined, and the first tab is left marked.
  frame->setFocus(nullptr);
  EXPECT_FALSE(strip->onKeyDown(UI::KEY_NUMPAD_ENTER, 0, false));
  EXPECT_EQ(0u, strip->GetSelectedTab().value_or(9u));
  // Marking the first tab sent no tabSelected, so the record still holds the one selection made by
  // the key.
  EXPECT_EQ(std::vector<unsigned>{1}, selected);
}

// Handlers of tabSelected and windowMoved may rebuild the strip (the
// session view rebuilds it whenever the clips change, a move among them),
// deleting the tab that reported the selection or the move too.
TEST_F(TabClipViewTest, HandlersMayRebuildTheStrip) {
  addTracks(3);
  // SelectTab fires no tabSelected, so a rebuild run from that signal does not call itself again.
  const auto rebuild = [this](unsigned position) {
    strip->RemoveAllTabs();
    addTracks(3);
    strip->SelectTab(position);
  };
  strip->tabSelected.connect(rebuild);
  click(2);
  EXPECT_EQ(2u, strip->GetSelectedTab().value_or(9u));
  // The click has replaced all tabs, so the tab is looked up again; a pointer kept from before
  // would dangle.
  frame->setFocus(at(1));
  EXPECT_TRUE(strip->onKeyDown(UI::KEY_NUMPAD_ENTER, 0, false));
  EXPECT_EQ(1u, strip->GetSelectedTab().value_or(9u));
  EXPECT_EQ((std::vector<unsigned>{2, 1}), selected);

  // The lambda refers to the local rebuild, so windowMoved must not fire after this test body
  // ends.
  strip->windowMoved.connect([&rebuild](unsigned, unsigned to) { rebuild(to); });
  frame->getWindowAnimator()->setEnabled(false);
  // Two rebuilds happen in this drag. The press selects position 0 and rebuilds under the mouse,
  // then the move from 0 to 1 rebuilds again and selects 1. The drag must survive the loss of the
  // tab it began on.
  mouse(UI::MouseLeftDown, 10, 10);
  mouse(UI::MouseMove, 90, 10);
  mouse(UI::MouseLeftUp, 90, 10);
  EXPECT_EQ(3u, strip->GetEntryCount());
  EXPECT_EQ(1u, strip->GetSelectedTab().value_or(9u));
  EXPECT_EQ(at(1), frame->getFocusWindow());
  EXPECT_EQ((std::vector<int>{0, 100, 200}),
            (std::vector<int>{at(0)->getRect().left, at(1)->getRect().left, at(2)->getRect().left}));
}

TEST_F(TabClipViewTest, OffsetsAndImagesReachEveryTab) {
  // Static, so the image still exists after this test for whatever goes on using the cached name.
  static std::shared_ptr<UI::DIBits> image =
      UI::DIBits::create(UI::Size(4, 4), checked_value<unsigned>(0xFFFF0000u));
  UI::cacheEmbeddedImage(String("striptest/left"), image, 0.0f);
  addTracks(2);
  // Two tabs exist when the properties are set and a third comes later, so both ways a value can
  // reach a tab are checked.
  strip->setProperty<int>("Caption Y Offset", 17);
  strip->setProperty<int>("Number X Offset", 3);
  strip->setProperty<String>("Left Active Image", String("striptest/left"));
  strip->AddTab(String("Later"), 2);
  for (unsigned p = 0; p < 3; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(17, at(p)->getCaptionText()->getRect().top);
    EXPECT_EQ(3, at(p)->getNumberText()->getRect().left);
    EXPECT_EQ(image, at(p)->getLeftImage(true));
  }
  strip->setProperty<String>("Left Active Image", String(""));
  EXPECT_EQ(image, at(0)->getLeftImage(true));
}

// Removing the selected tab selects its neighbour; the clicks of the tabs
// that stay still select the tab clicked.
TEST_F(TabClipViewTest, RemovingATabKeepsTheOthersClickable) {
  addTracks(3);
  strip->SelectTab(0);
  strip->RemoveTab(0);
  EXPECT_EQ(2u, strip->getTabList().size());
  EXPECT_EQ(2u, strip->GetEntryCount());
  EXPECT_EQ(0u, strip->GetSelectedTab().value_or(9u));
  EXPECT_EQ("Track 1", at(0)->getCaption().StdString());
  // No tab has position 5, so the call changes nothing.
  strip->RemoveTab(5);
  EXPECT_EQ(2u, strip->GetEntryCount());
  // Drop whatever the removal reported, so that the record holds the click alone.
  selected.clear();
  strip->LayoutTabs();
  click(1);
  // This tab was added with key 2 but reports 1: a click carries the tab's current position.
  EXPECT_EQ(std::vector<unsigned>{1}, selected);
  EXPECT_EQ("Track 2", at(1)->getCaption().StdString());
  EXPECT_TRUE(at(1)->isSelected());
  EXPECT_FALSE(at(0)->isSelected());

  strip->RemoveAllTabs();
  EXPECT_EQ(0u, strip->GetEntryCount());
  EXPECT_TRUE(strip->getTabList().empty());
  EXPECT_EQ(nullptr, strip->findChild("Track 1 Tab"));
}

}  // namespace

namespace {

// A gradient image of one column pattern, kept for the whole run.
String stripImage(const char* name, int width, unsigned top, unsigned bottom) {
  static std::vector<std::shared_ptr<UI::DIBits>> kept;
  auto bits = UI::DIBits::create(UI::Size(width, 24), checked_value<unsigned>(0u));
  // Rows 0 to 11 take the top colour and rows 12 to 23 the bottom one, which makes a vertical
  // shift or stretch visible.
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < width; ++x) bits->setPixel(x, y, y < 12 ? top : bottom);
  kept.push_back(bits);
  UI::cacheEmbeddedImage(String(name), bits, 0.0f);
  // Returned so that a call can stand directly as a property value.
  return String(name);
}

// Three tabs, the second selected: active and inactive images, shortened
// captions, numbers in the palette's blue.
TEST_F(TabClipViewTest, StripPixels) {
  // Use the test fonts, since the comparison covers the pixels of the text.
  useTestFonts();
  strip->setBounds(0, 0, 180, 24);
  strip->setMinimumStripWidth(180);
  strip->setProperty<String>("Left Active Image", stripImage("striptest/gla", 3, 0xFF3060A0u, 0xFF204070u));
  strip->setProperty<String>("Mid Active Image", stripImage("striptest/gma", 2, 0xFF4070B0u, 0xFF305080u));
  strip->setProperty<String>("Right Active Image", stripImage("striptest/gra", 3, 0xFF3060A0u, 0xFF204070u));
  strip->setProperty<String>("Left Inactive Image", stripImage("striptest/gli", 3, 0xFF505050u, 0xFF404040u));
  strip->setProperty<String>("Mid Inactive Image", stripImage("striptest/gmi", 2, 0xFF606060u, 0xFF484848u));
  strip->setProperty<String>("Right Inactive Image", stripImage("striptest/gri", 3, 0xFF505050u, 0xFF404040u));
  strip->setProperty<int>("Caption Y Offset", 6);
  strip->setProperty<int>("Caption X Offset", 11);
  strip->setProperty<int>("Number X Offset", 2);
  strip->setProperty<int>("Number Y Offset", 6);
  strip->AddTab(String("Intro"), 0);
  strip->AddTab(String("A very long track name"), 1);
  strip->AddTab(String("Coda"), 2);
  strip->SelectTab(1);
  // 180 / 3 = 60 lies between the limits. Checking it first tells a layout error from a drawing
  // error.
  EXPECT_EQ(60u, strip->getTabWidth());
  EXPECT_TRUE(matchesGolden(widget_test::renderAlone(strip), "tab-strip"));
}

}  // namespace
