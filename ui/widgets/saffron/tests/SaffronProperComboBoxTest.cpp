/*
 * Checks the styled combo box and its drop-down list: layout, widths, mouse gestures, parameter
 * writes, colours and drawing. The fixture sets fonts and a palette and installs a creator hook,
 * so that boxes get the styled list, plain framework boxes included. Tests send presses, moves and
 * releases straight to a box in its own coordinates, and user picks are gathered in one vector for
 * comparison. Drawing is checked through recorded calls, in order, and once through rendered
 * pixels. Where a list is opened again, the earlier one is closed and pending events are run
 * first.
 */
#include "ui/widgets/saffron/SaffronProperComboBox.h"

#include <string>
#include <vector>

#include "controller/ParamMemory.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/core/CreationHooks.h"
#include "ui/core/Frame.h"
#include "ui/core/ScrollBar.h"
#include "ui/core/ScrollView.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/saffron/tests/SaffronTestSupport.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Point;
using UI::Rect;
using UI::SaffronProperComboBox;
using UI::SaffronProperComboBoxPopup;
using saffron_test::AlignedTextRecorder;
using saffron_test::texts;

// An enum parameter that counts how many gestures are begun on it. The override does not forward
// to the base, so grabbed changes only where a test sets it.
class CountingEnum : public Controller::EnumParamMemory {
 public:
  using EnumParamMemory::EnumParamMemory;
  void beginGrab() override { ++grabs; }
  int grabs = 0;
};

class SaffronComboBoxes : public widget_test::HostedFixture {
 protected:
  // The palette and the hook are in place before a test makes its first box. The hook belongs to
  // the canvas, so it also serves a plain UI::ComboBox made on it.
  SaffronComboBoxes() {
    useTestFonts();
    saffron_test::setComboPalette(*canvas);
    canvas->getCreationHooks()->setComboBoxPopupCreator(
        [](UI::Native::HostWindow* host, UI::ComboBox* owner) { return new SaffronProperComboBoxPopup(host, owner); });
  }
  SaffronProperComboBox* make(Controller::EnumParam* param = nullptr, const char* label = "") {
    auto* b = new SaffronProperComboBox(frame, root, "Box", String(label), param);
    b->setBounds(100, 50, 100, 20);
    // Only picks by the user arrive here; setSelection adds nothing, so a test can prepare a
    // selection and still expect picks to be empty.
    b->userSelectedIndex.connect(b, [this](unsigned i) { picks.push_back(static_cast<int>(i)); });
    return b;
  }
  static std::vector<String> numbered(int n) {
    std::vector<String> items;
    for (int i = 0; i < n; ++i) items.push_back(String("Item %1").Arg(i));
    return items;
  }
  // Measures in the canvas's default font, the one a box uses until it is given a font index.
  int textWidth(const String& s) { return canvas->getFont()->getTextWidth(s); }
  // Shared by all boxes of a test, so tests that loop over cases clear it before each gesture.
  std::vector<int> picks;
};

TEST_F(SaffronComboBoxes, TheLayoutPlacesTheButtonAreaAndTheStepButtonsAtTheRightEnd) {
  SaffronProperComboBox* b = make(nullptr, "Mode");
  EXPECT_EQ(b->getWidth(), 100);
  // Horizontally everything hangs on the right end: the button area starts at w - 11 and the step
  // buttons at w - 26. Going from 100 to 60 wide therefore moves each by 40, 89 to 49 and 74 to
  // 34. The hit areas are taller than the drawn step buttons but just as wide.
  struct Case {
    int w, h;
    Rect button, up, down, upHit, downHit;
  } cases[] = {
      {100, 20, Rect(89, 98, 1, 16), Rect(74, 85, 2, 8), Rect(74, 85, 11, 17), Rect(74, 85, 0, 9), Rect(74, 85, 11, 19)},
      {60, 15, Rect(49, 58, 1, 13), Rect(34, 45, 2, 8), Rect(34, 45, 6, 12), Rect(34, 45, 0, 9), Rect(34, 45, 6, 14)},
  };
  for (const Case& c : cases) {
    b->setBounds(100, 50, c.w, c.h);
    EXPECT_EQ(b->getButtonArea(), c.button) << c.w;
    EXPECT_EQ(b->getStepUpRect(), c.up) << c.w;
    EXPECT_EQ(b->getStepDownRect(), c.down) << c.w;
    EXPECT_EQ(b->getStepUpHitArea(), c.upHit) << c.w;
    EXPECT_EQ(b->getStepDownHitArea(), c.downHit) << c.w;
  }
  // The label sits 13 pixels left of the box.
  b->setBounds(100, 50, 100, 20);
  // Right edges are inclusive, hence the extra 1: the label's last column is 86 and columns 87 to
  // 99 form the gap.
  EXPECT_EQ(b->getLabel()->getRect().right, 100 - 13 - 1);
  EXPECT_EQ(b->getAccessibilityText(), String("Mode"));
  // The text ends one pixel before whatever stands to its right: 88 before the button area at 89,
  // and 73 before the step buttons at 74 once they are on.
  EXPECT_EQ(b->getTextRect(), Rect(0, 88, 0, 19));
  b->setStepButtons(true, false);
  EXPECT_EQ(b->getTextRect(), Rect(0, 73, 0, 19));
}

TEST_F(SaffronComboBoxes, WidthsLeaveRoomForTheButtonTheScrollBarAndTheStepButtons) {
  SaffronProperComboBox* b = make();
  EXPECT_EQ(b->getPreferredPopupWidth(), 100) << "no items";
  // Without items or a selection there is no text to measure, so the preferred width falls back to
  // the box's current width.
  EXPECT_EQ(b->getPreferredWidth(), 100);
  // The margin is 16 for the button, plus 12 for step buttons, plus 10 when the list has to
  // scroll. Rows are 23 high: six take 138 and fit the 150-pixel limit, seven take 161 and do not.
  // Seven items with step buttons thus need 16 + 10 + 12 = 38.
  struct Case {
    int items;
    bool steps;
    int margin;
  } cases[] = {{6, false, 16}, {6, true, 28}, {7, false, 26}, {7, true, 38}};
  for (const Case& c : cases) {
    b->setItems(numbered(c.items));
    b->setStepButtons(c.steps, false);
    int widest = 0;
    for (const String& item : b->getItems()) widest = std::max(widest, textWidth(item));
    EXPECT_EQ(b->getPreferredPopupWidth(), widest + c.margin) << c.items << " items, steps " << c.steps;
    // setItems has dropped the selection of the previous case, so the width is the fallback again.
    EXPECT_EQ(b->getPreferredWidth(), 100) << "nothing selected";
    b->setSelection(checked_value<unsigned int>(0u));
    EXPECT_EQ(b->getPreferredWidth(), textWidth(String("Item 0")) + c.margin);
  }
  // A taller list limit makes seven rows fit again.
  b->setMaxPopupHeight(161);
  b->setStepButtons(false, false);
  EXPECT_EQ(b->getPreferredWidth(), textWidth(String("Item 0")) + 16);
}

// A font index given to the box sizes its field and its list by that font.
TEST_F(SaffronComboBoxes, WidthsFollowTheFontOfTheIndexGiven) {
  SaffronProperComboBox* b = make();
  b->setItems(numbered(6));
  b->setSelection(checked_value<unsigned int>(5u));
  UI::Font* small = canvas->getFont(1u, true);
  ASSERT_NE(small, nullptr);
  const String item("Item 5");
  // If both fonts measured the text alike, the checks below would pass without the index having
  // any effect.
  ASSERT_NE(small->getTextWidth(item), textWidth(item));
  int widest = 0;
  for (const String& i : b->getItems()) widest = std::max(widest, small->getTextWidth(i));
  b->setFont(1u);
  EXPECT_EQ(b->getPreferredWidth(), small->getTextWidth(item) + 16);
  EXPECT_EQ(b->getPreferredPopupWidth(), widest + 16);
  // An empty index returns the box to the canvas's default font.
  b->setFont(checked_value<unsigned int>());
  EXPECT_EQ(b->getPreferredWidth(), textWidth(item) + 16);
}

TEST_F(SaffronComboBoxes, SevenItemsOpenA161PixelListInA150PixelView) {
  SaffronProperComboBox* b = make();
  ASSERT_NE(dynamic_cast<SaffronProperComboBoxPopup*>(b->getPopup()), nullptr);
  b->setItems(numbered(7));
  b->showPopup(Point(5, 5), false);
  // The list keeps its full height of 7 x 23 and the view around it is cut to 150, so the last 11
  // pixels are reached by scrolling.
  EXPECT_EQ(b->getPopup()->getHeight(), 161);
  EXPECT_EQ(b->getPopupScrollView()->getHeight(), 150);
  // The list is never narrower than its box, here 100, and grows beyond it when the items need
  // more.
  EXPECT_EQ(b->getPopup()->getWidth(), std::max(100, b->getPreferredPopupWidth()));
  // The list opens one pixel below the box.
  EXPECT_EQ(b->getPopupHost()->getFrameRect().top, 200 + 50 + 21);
  EXPECT_TRUE(b->getPopupScrollBarWidth().valid());
  b->getPopup()->closePopup();

  // Six rows stay under the limit, so list and view have the same height of 138.
  b->setItems(numbered(6));
  b->showPopup(Point(5, 5), false);
  EXPECT_EQ(b->getPopup()->getHeight(), 138);
  EXPECT_EQ(b->getPopupScrollView()->getHeight(), 138);
  b->getPopup()->closePopup();
}

TEST_F(SaffronComboBoxes, WithoutACreatorTheBoxMakesItsOwnStyledList) {
  // An empty creator switches the fixture's hook off. It is cleared before the box is made, so the
  // list can only come from the box itself.
  canvas->getCreationHooks()->setComboBoxPopupCreator(UI::CreationHooks::ComboBoxPopupCreator());
  SaffronProperComboBox* b = make();
  ASSERT_NE(dynamic_cast<SaffronProperComboBoxPopup*>(b->getPopup()), nullptr);
  EXPECT_EQ(b->getPopup()->getName(), String("Box Popup"));
}

TEST_F(SaffronComboBoxes, StepButtonsMoveFromItemToItemAndStopAtTheEnds) {
  // Presses at the middle of the step-up (y 4) and step-down (y 15) buttons.
  struct Case {
    bool reversed;
    unsigned start;
    int y;
    unsigned expected;
  } cases[] = {
      {false, 0, 15, 0}, {false, 0, 4, 1}, {false, 2, 4, 2}, {false, 2, 15, 1},
      {true, 0, 15, 1},  {true, 0, 4, 0},  {true, 2, 15, 2}, {true, 2, 4, 1},
  };
  SaffronProperComboBox* b = make();
  b->setItems(texts({"A", "B", "C"}));
  for (const Case& c : cases) {
    b->setStepButtons(true, c.reversed);
    b->setSelection(checked_value<unsigned int>(c.start));
    picks.clear();
    // x 80 lies within the step buttons' columns 74 to 85, so y alone decides which one is hit.
    EXPECT_TRUE(b->onMouseLeftPress(Point(80, c.y), 0));
    EXPECT_FALSE(b->getPopup()->isShown()) << "a step press does not open the list";
    EXPECT_TRUE(c.y < 10 ? b->isStepUpPressed() : b->isStepDownPressed());
    EXPECT_EQ(frame->getFocusWindow(), b);
    // The step is taken on the release. The press only marks the button, takes the focus and
    // leaves the list closed.
    EXPECT_TRUE(b->onMouseLeftRelease(Point(80, c.y), 0));
    EXPECT_EQ(b->getSelection().get(), c.expected) << "reversed " << c.reversed << " from " << c.start << " y " << c.y;
    EXPECT_EQ(picks, std::vector<int>({static_cast<int>(c.expected)})) << "a user pick, also at an end";
    EXPECT_FALSE(b->isStepUpPressed() || b->isStepDownPressed());
    EXPECT_EQ(frame->getCaptureWindow(), nullptr);
  }
}

TEST_F(SaffronComboBoxes, AStepPressReleasedElsewhereSelectsNothing) {
  SaffronProperComboBox* b = make();
  b->setItems(texts({"A", "B", "C"}));
  b->setStepButtons(true, false);
  b->setSelection(checked_value<unsigned int>(1u));
  b->onMouseLeftPress(Point(80, 4), 0);
  // (30, 10) is in the text field, outside both hit areas, so the release drops the press and its
  // capture without a step.
  b->onMouseLeftRelease(Point(30, 10), 0);
  EXPECT_EQ(b->getSelection().get(), 1u);
  EXPECT_TRUE(picks.empty());
  EXPECT_FALSE(b->isStepUpPressed());
  EXPECT_EQ(frame->getCaptureWindow(), nullptr);
  // Without a selection a press on a step button opens the list.
  b->setSelection(checked_value<unsigned int>());
  // With nothing selected there is no index to step from, so the same point now acts like a press
  // on the field.
  b->onMouseLeftPress(Point(80, 4), 0);
  EXPECT_FALSE(b->isStepUpPressed());
  EXPECT_TRUE(b->getPopup()->isShown());
  b->getPopup()->closePopup();
}

TEST_F(SaffronComboBoxes, PressesAndReleasesOfTheFieldAndTheList) {
  SaffronProperComboBox* empty = make();
  int presses = 0, rightPresses = 0, focus = 0;
  empty->mousePressed.connect(empty, [&presses]() { ++presses; });
  // The press is still reported as handled, although it opens nothing, sends no signal and takes
  // no capture.
  EXPECT_TRUE(empty->onMouseLeftPress(Point(5, 5), 0));
  EXPECT_FALSE(empty->getPopup()->isShown());
  EXPECT_EQ(presses, 0) << "a box without items ignores the press";
  EXPECT_EQ(frame->getCaptureWindow(), nullptr);

  SaffronProperComboBox* b = make();
  b->mousePressed.connect(b, [&presses]() { ++presses; });
  b->rightMousePressed.connect(b, [&rightPresses]() { ++rightPresses; });
  b->focusGained.connect(b, [&focus]() { ++focus; });
  b->setItems(texts({"Zero", "One", "Two"}));
  EXPECT_FALSE(b->onMouseRightPress(Point(5, 5), 0)) << "the right press goes on";
  EXPECT_EQ(rightPresses, 1);
  // (92, 8) lies in the button area. The count of 1 below also shows that the earlier press on the
  // empty box was not signalled.
  EXPECT_TRUE(b->onMouseLeftPress(Point(92, 8), 0));
  EXPECT_EQ(presses, 1);
  EXPECT_TRUE(b->isButtonPressed());
  EXPECT_TRUE(b->getPopup()->isShown());
  EXPECT_EQ(focus, 1) << "the base's press gives the box the focus";
  // A release at the box keeps the list open and clears the press look.
  EXPECT_TRUE(b->onMouseLeftPress(Point(5, 5), 0));  // closes the open list
  // The press above closed the list. Pending events are run before the next one, which has to find
  // it closed and open it again.
  UI::Native::processPendingEvents();
  ASSERT_TRUE(b->onMouseLeftPress(Point(92, 8), 0));
  EXPECT_TRUE(b->isButtonPressed());
  b->onMouseLeftRelease(Point(5, 5), 0);
  EXPECT_FALSE(b->isButtonPressed());
  EXPECT_TRUE(b->getPopup()->isShown());
  b->getPopup()->closePopup();
  // Pressed on the box, released over row 2 of the list: row 2 is chosen.
  UI::Native::processPendingEvents();
  ASSERT_TRUE(b->onMouseLeftPress(Point(5, 5), 0));
  ASSERT_TRUE(b->getPopup()->isShown());
  // In the box's coordinates the list starts at y 21, so row 2 spans 67 to 89 and this point, at y
  // 77, falls inside it. The release goes to the box, which holds the capture, and not to the
  // list.
  const Point overRow2(10, 21 + 2 * 23 + 10);
  EXPECT_TRUE(b->onMouseLeftRelease(overRow2, 0));
  EXPECT_EQ(b->getSelection().get(), 2u);
  EXPECT_FALSE(b->getPopup()->isShown());
  EXPECT_EQ(frame->getCaptureWindow(), nullptr);
}

// Pressed on the box, dragged into a scrolling list of twelve rows and released:
// only a release over a row that the list shows chooses it.
TEST_F(SaffronComboBoxes, AReleaseAfterADragChoosesOnlyARowTheListShows) {
  SaffronProperComboBox* b = make();
  b->setItems(numbered(12));
  const int listTop = 21;  // in the box's coordinates
  // Twelve rows make 276 pixels behind a 150-pixel view. In the last case the point is 160 down
  // the list, which would be row 6 (138 to 160) by row height alone, but it lies below the view
  // and must not count.
  const struct {
    const char* where;
    bool onScrollBar;
    int y;
    int chosen;  // -1: nothing
  } cases[] = {
      {"over row 2", false, listTop + 2 * 23 + 10, 2},
      {"on the scroll bar beside row 2", true, listTop + 2 * 23 + 10, -1},
      {"10 pixels below the 150-pixel view, over hidden row 6", false, listTop + 150 + 10, -1},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so that a selection found afterwards can only come from this release.
    b->setSelection(checked_value<unsigned int>());
    picks.clear();
    UI::Native::processPendingEvents();
    ASSERT_TRUE(b->onMouseLeftPress(Point(5, 5), 0));
    ASSERT_TRUE(b->getPopup()->isShown());
    const checked_value<int> bar = b->getPopupScrollBarWidth();
    ASSERT_TRUE(bar.valid());
    // Aims at the middle of the scroll bar at the list's right edge: with a list 100 wide and a
    // bar of 10, x is 100 - 5 - 1 = 94.
    const int x = c.onScrollBar ? b->getPopup()->getWidth() - bar.get() / 2 - 1 : 10;
    // The first move enters the list and makes the gesture a drag. Such a drag closes the list on
    // release even when no row is chosen, whereas a plain click leaves it open.
    b->onMouseMove(Point(10, listTop + 20), 0);
    b->onMouseMove(Point(x, c.y), 0);
    b->onMouseLeftRelease(Point(x, c.y), 0);
    EXPECT_EQ(frame->getCaptureWindow(), nullptr) << c.where;
    if (c.chosen >= 0) {
      EXPECT_EQ(picks, std::vector<int>({c.chosen})) << c.where;
      EXPECT_FALSE(b->getPopup()->isShown()) << c.where;
    } else {
      EXPECT_TRUE(picks.empty()) << c.where;
      EXPECT_FALSE(b->getSelection().valid()) << c.where;
    }
    EXPECT_FALSE(b->getPopup()->isShown()) << c.where << ": the drag ends with the list";
  }
}

// The styled box ends a press on the list as the plain box does: the same
// gestures on both leave the list in the same state and the press ended.
TEST_F(SaffronComboBoxes, AReleaseEndsThePressAsThePlainBoxDoes) {
  SaffronProperComboBox* styled = make();
  // Same bounds and same signal handler as the styled box, so each point means the same for both
  // and their picks can be compared directly.
  auto* plain = new UI::ComboBox(frame, root, "Plain", String(""), nullptr);
  plain->setBounds(100, 50, 100, 20);
  plain->userSelectedIndex.connect(plain, [this](unsigned i) { picks.push_back(static_cast<int>(i)); });
  const int listTop = 21;  // in the box's coordinates
  const struct {
    const char* gesture;
    std::vector<Point> moves;
    Point release;
    // The state after the release. A click leaves the list open for a second click; once the
    // pointer has been in the list, releasing closes it, with a pick only over a row.
    bool listOpen;
    int chosen;  // -1: nothing
  } cases[] = {
      {"a click on the box", {}, Point(5, 5), true, -1},
      {"a drag into the list and back onto the box", {Point(10, listTop + 20), Point(10, 10)}, Point(10, 10), false,
       -1},
      {"a drag into the list onto row 2", {Point(10, listTop + 20), Point(10, listTop + 2 * 23 + 10)},
       Point(10, listTop + 2 * 23 + 10), false, 2},
  };
  // The cast gives both list elements the common type UI::ComboBox*, which the braced list needs
  // to deduce one type.
  for (UI::ComboBox* b : {static_cast<UI::ComboBox*>(styled), plain}) {
    b->setItems(numbered(5));
    for (const auto& c : cases) {
      const std::string where = b->getName().StdString() + ", " + c.gesture;
      b->setSelection(checked_value<unsigned int>());
      picks.clear();
      UI::Native::processPendingEvents();
      ASSERT_TRUE(b->onMouseLeftPress(Point(5, 5), 0)) << where;
      ASSERT_TRUE(b->getPopup()->isShown()) << where;
      // The flag lasts from the press that opened the list to its release, also when the list
      // itself stays open.
      ASSERT_TRUE(b->isOpenedByPress()) << where;
      for (const Point& m : c.moves) b->onMouseMove(m, 0);
      EXPECT_TRUE(b->onMouseLeftRelease(c.release, 0)) << where;
      EXPECT_EQ(b->getPopup()->isShown(), c.listOpen) << where;
      EXPECT_FALSE(b->isOpenedByPress()) << where;
      EXPECT_EQ(frame->getCaptureWindow(), nullptr) << where;
      if (c.chosen >= 0)
        EXPECT_EQ(picks, std::vector<int>({c.chosen})) << where;
      else
        EXPECT_TRUE(picks.empty()) << where;
      // The click case leaves the list open. It has to be closed here, or the next press would
      // close it instead of opening it.
      if (b->getPopup()->isShown()) b->getPopup()->closePopup();
    }
  }
}

TEST_F(SaffronComboBoxes, EveryUserPickSetsTheBoundParameterAsOneGesture) {
  // The range starts at 2, so a value is the item's index plus 2: index 3 writes 5 and index 1
  // writes 3.
  CountingEnum param(3, value_range<unsigned int>(2, 5), texts({"Two", "Three", "Four", "Five"}));
  SaffronProperComboBox* b = make(&param);
  b->selectByUser(3);
  EXPECT_EQ(param.get(), 5u);
  // The first pick may begin more than one gesture, since base and styled box can both write.
  // Later checks therefore compare with this count instead of a fixed number.
  const int afterFirst = param.grabs;
  EXPECT_GE(afterFirst, 1);
  EXPECT_FALSE(param.grabbed);
  b->selectByUser(3);  // the same item: the base writes nothing, the pick still sets it
  EXPECT_EQ(param.grabs, afterFirst + 1);
  // Within an open gesture only the value is set.
  param.grabbed = true;
  b->selectByUser(1);
  EXPECT_EQ(param.get(), 3u);
  EXPECT_EQ(param.grabs, afterFirst + 1);
  param.grabbed = false;
}

TEST_F(SaffronComboBoxes, StylePropertiesOverrideTheTextAndMarkingColours) {
  SaffronProperComboBox* b = make(nullptr, "Mode");
  EXPECT_EQ(b->getTextColor(), 0xFF101010u);
  EXPECT_EQ(b->getButtonMarkingColor(), 0xFF00FF00u);
  EXPECT_EQ(b->getLabel()->getProperty<unsigned int>("Color").get(), 0xFF202020u);
  // The override for the disabled state has no effect until the box is disabled. An empty value,
  // set further down, removes it and the palette's text colour returns even though the box is
  // still disabled.
  b->setProperty("Text color disabled", checked_value<unsigned int>(0xFFAA0000u));
  EXPECT_EQ(b->getTextColor(), 0xFF101010u) << "enabled: the disabled colour waits";
  b->setEnabled(false);
  EXPECT_EQ(b->getTextColor(), 0xFFAA0000u);
  EXPECT_EQ(b->getGroupAlpha(), 135);
  EXPECT_EQ(b->getLabel()->getGroupAlpha(), 135) << "the label dims with the box";
  b->setProperty("Text color disabled", checked_value<unsigned int>());
  EXPECT_EQ(b->getTextColor(), 0xFF101010u);
  b->setEnabled(true);
  EXPECT_EQ(b->getGroupAlpha(), 255);
  b->setProperty("Button marking color enabled", checked_value<unsigned int>(0xFF0000FFu));
  EXPECT_EQ(b->getButtonMarkingColor(), 0xFF0000FFu);
  ASSERT_NE(b->getButtonArrowImage(), nullptr);
  // The arrow is tinted again as soon as the property changes. Only the colour bytes are compared,
  // because the alpha belongs to the mask.
  EXPECT_EQ(b->getButtonArrowImage()->getPixel(3, 3) & 0x00FFFFFFu, 0x0000FFu);
}

TEST_F(SaffronComboBoxes, EachBoxTintsItsOwnCopyOfTheSharedImages) {
  SaffronProperComboBox* blue = make();
  blue->setProperty("Button marking color enabled", checked_value<unsigned int>(0xFF0000FFu));
  SaffronProperComboBox* red = make();
  red->setProperty("Button marking color enabled", checked_value<unsigned int>(0xFFFF0000u));
  // Reads the middle of the arrow's top row, where the mask has colour to show.
  const auto colourOf = [](UI::DIBits* image) { return image->getPixel(3, 0) & 0x00FFFFFFu; };
  EXPECT_EQ(colourOf(blue->getButtonArrowImage()), 0x0000FFu);
  EXPECT_EQ(colourOf(red->getButtonArrowImage()), 0xFF0000u);
  EXPECT_NE(blue->getStepUpImage(), red->getStepUpImage());
  // Loaded after both boxes have tinted their arrows, so a tint applied to the shared image would
  // be seen here.
  const std::shared_ptr<UI::DIBits> cached = UI::loadEmbeddedImage("UI/png/SaffronProperComboBox_Button_Arrow.png");
  EXPECT_EQ(colourOf(cached.get()), 0xFFFFFFu) << "the cache keeps the white mask";
}

TEST_F(SaffronComboBoxes, FramedModeSwitchesOnOnce) {
  SaffronProperComboBox* b = make();
  b->setFramed(true);
  EXPECT_TRUE(b->isFramed());
  EXPECT_EQ(b->getTextColor(), 0xFF777777u) << "framed text is the label text colour";
  EXPECT_EQ(b->getButtonFillColor(), 0xFF888888u);
  EXPECT_EQ(b->getButtonPressedAlpha(), 50);
  EXPECT_EQ(b->getButtonArrowImage()->getPixel(3, 0) & 0x00FFFFFFu, 0x123456u) << "tinted with the button text";
  // Framed mode is one-way: switching it off again is ignored, and the refresh below still follows
  // the framed rules. Text takes the new LabelTextColor while the field's fill stays as it was.
  b->setFramed(false);
  EXPECT_TRUE(b->isFramed());
  canvas->setPaletteColor("LabelTextColor", 0xFF999999u);
  b->notifyPaletteChanged(false);
  EXPECT_EQ(b->getTextColor(), 0xFF999999u);
  EXPECT_EQ(b->getFillColor(), 0xFF404040u) << "framed refresh keeps the field colours";
  // Framed, the field has no outline of its own: the first call is its fill.
  AlignedTextRecorder dc;
  b->draw(dc);
  ASSERT_FALSE(dc.fills.empty());
  // The same rectangle as the inner fill of an unframed box, whose outline at 0 to 85 would
  // otherwise come first.
  EXPECT_EQ(dc.fills[0].rect, Rect(1, 84, 1, 18));
  EXPECT_EQ(dc.fills[0].style, 1);
}

TEST_F(SaffronComboBoxes, TheRenderedArrowShowsTheMarkingColour) {
  // A transparent button fill and a full pressed alpha leave the arrow's colour unmixed, so the
  // pixel can be compared exactly and not within a tolerance.
  canvas->setPaletteColor("ComboBoxButtonFillColor", 0x00000000u);
  canvas->setPaletteAlpha("ComboBoxButtonPressedAlpha", 255);
  SaffronProperComboBox* b = make();
  b->setItems(texts({"A"}));
  b->setProperty("Button marking color enabled", checked_value<unsigned int>(0xFFFF0000u));
  const golden::Pixels pixels = saffron_test::render(b, 0xFF000000u);
  // The 7 x 4 arrow's top row spans x 91..97 at y 8 (its middle column is 94).
  const uint32_t tip = pixels.at(94, 8);
  EXPECT_EQ(tip & 0x00FFFFFFu, 0xFF0000u) << std::hex << tip;
  EXPECT_EQ(pixels.at(94, 12) & 0x00FFFFFFu, 0x000000u) << "below the arrow: the background";
}

// The drawing calls of a 100 x 20 box with step buttons, enabled and disabled.
TEST_F(SaffronComboBoxes, TheBoxDrawsItsFieldButtonsArrowAndClippedText) {
  SaffronProperComboBox* b = make();
  b->setItems(texts({"Alpha", "Beta"}));
  b->setSelection(checked_value<unsigned int>(1u));
  b->setStepButtons(true, false);
  // Without this the disabled case would draw no text, and the loop expects one text call in both
  // states.
  b->setHideTextWhenDisabled(false);
  struct Case {
    bool enabled;
    // Alphas of the drawing calls. Disabled, each is scaled by 135 / 255: 128 gives 67.8, so 68;
    // 100 gives 52.9, so 53; and 75 gives 39.7, so 40. The colours are passed unchanged.
    unsigned outline, fill, step, button;
  } cases[] = {{true, 128, 255, 100, 75}, {false, 68, 135, 53, 40}};
  for (const Case& c : cases) {
    b->setEnabled(c.enabled);
    ASSERT_EQ(b->getEffectiveAlpha(), c.enabled ? 255 : 135);
    AlignedTextRecorder dc;
    b->draw(dc);
    const Point o = b->getAbsolutePosition();
    const auto at = [](const Rect& r) { return r; };  // drawn in the box's coordinates
    ASSERT_EQ(dc.fills.size(), 9u);
    // The order is part of the check, as later calls paint over earlier ones: field outline and
    // fill, the outline around the button area, both step buttons, then the button itself.
    const struct {
      Rect rect;
      int style;
      unsigned color, alpha;
    } expected[] = {
        {Rect(0, 85, 0, 19), 0, 0x80303030u, c.outline},  {Rect(1, 84, 1, 18), 1, 0xFF404040u, c.fill},
        {Rect(88, 99, 0, 17), 0, 0x80303030u, c.outline}, {Rect(74, 85, 2, 8), 0, 0xFF505050u, c.step},
        {Rect(74, 85, 2, 8), 1, 0xC0606060u, c.step},     {Rect(74, 85, 11, 17), 0, 0xFF505050u, c.step},
        {Rect(74, 85, 11, 17), 1, 0xC0606060u, c.step},   {Rect(89, 98, 1, 16), 1, 0xC0606060u, c.button},
        {Rect(89, 98, 1, 16), 0, 0xFF505050u, c.button},
    };
    for (size_t i = 0; i < 9; ++i) {
      EXPECT_EQ(dc.fills[i].rect, at(expected[i].rect)) << i;
      EXPECT_EQ(dc.fills[i].style, expected[i].style) << i;
      EXPECT_EQ(dc.fills[i].color, expected[i].color) << i;
      EXPECT_EQ(dc.fills[i].alpha, expected[i].alpha) << i << " enabled " << c.enabled;
    }
    // One image for each step button, then the arrow. Unlike the step images, the arrow keeps
    // alpha 200 in the disabled case and is not scaled by 135.
    ASSERT_EQ(dc.blits.size(), 3u);
    EXPECT_EQ(dc.blits[0].at, Point(74, 2));
    EXPECT_EQ(dc.blits[1].at, Point(74, 11));
    EXPECT_EQ(dc.blits[1].source, Rect(0, 11, 0, 6));
    EXPECT_EQ(dc.blits[0].alpha, c.step);
    EXPECT_EQ(dc.blits[2].at, Point(91, 8)) << "the arrow centred in the button area";
    EXPECT_EQ(dc.blits[2].alpha, 200u) << "at the pressed alpha itself";
    ASSERT_EQ(dc.aligned.size(), 1u);
    EXPECT_EQ(dc.aligned[0].text, "Beta");
    EXPECT_EQ(dc.aligned[0].at, Point(8, 0));
    // The text is aligned within the whole box, and only the clip keeps it off the buttons. The
    // clip is in absolute coordinates, hence the box's own x is added to the text area's right
    // edge of 73.
    EXPECT_EQ(dc.aligned[0].box, at(Rect(0, 99, 0, 19)));
    EXPECT_EQ(dc.aligned[0].clip.right, o.x + 73) << "clipped left of the step buttons";
    EXPECT_EQ(dc.aligned[0].hAlign, 0);
    EXPECT_EQ(dc.aligned[0].vAlign, 1);
    EXPECT_EQ(dc.aligned[0].alpha, c.fill);
  }
  // Hidden when disabled with the base's option on.
  b->setHideTextWhenDisabled(true);
  // The box is still disabled from the last case, which is what makes the option take effect here.
  AlignedTextRecorder hidden;
  b->draw(hidden);
  EXPECT_TRUE(hidden.aligned.empty());
}

// ---- The list ----------------------------------------------------------------------------

TEST_F(SaffronComboBoxes, TheListDrawsFrameHighlightTextsAndDottedSeparators) {
  SaffronProperComboBox* b = make();
  b->setItems(texts({"Zero", "One", "Two"}));
  b->setSelection(checked_value<unsigned int>(1u));
  b->showPopup(Point(5, 5), false);
  auto* list = static_cast<SaffronProperComboBoxPopup*>(b->getPopup());
  const int Wp = list->getWidth();
  // Rows are 23 high, so row 2 covers y 46 to 68; at the sides it stays 3 pixels inside the list.
  EXPECT_EQ(list->getRowRect(2), Rect(3, Wp - 4, 46, 68));
  AlignedTextRecorder dc;
  list->draw(dc);
  ASSERT_EQ(dc.fills.size(), 3u) << "frame, background, one highlight";
  EXPECT_EQ(dc.fills[0].rect, Rect(0, Wp - 1, 0, 68));
  EXPECT_EQ(dc.fills[0].color, 0xFFA00000u);
  EXPECT_EQ(dc.fills[1].rect, Rect(1, Wp - 2, 1, 67));
  // Row 1 spans y 23 to 45. Its highlight is drawn a little smaller, 26 to 43, which leaves the
  // separators at 23 and 46 uncovered.
  EXPECT_EQ(dc.fills[2].rect, Rect(3, Wp - 4, 26, 43));
  EXPECT_EQ(dc.fills[2].color, 0x80D00000u);
  EXPECT_EQ(dc.fills[2].alpha, 0x80u);
  ASSERT_EQ(dc.texts.size(), 3u);
  // Centres a line of text in a row and moves it down by one. With a line height of 13 that is (23
  // - 13) / 2 + 1 = 6, so row 1's text would start at y 29.
  const int y0 = (23 - canvas->getFont()->getLineHeight()) / 2 + 1;
  EXPECT_EQ(dc.texts[1].at, Point(8, 23 + y0));
  EXPECT_EQ(dc.texts[0].color, 0xFFB00000u);
  EXPECT_EQ(dc.texts[1].color, 0xFFC00000u) << "the highlighted row's text";
  EXPECT_EQ(dc.texts[1].alpha, 255u);
  // Separators stand at the top of each row but the first, so three rows give two and a single row
  // would give none.
  ASSERT_EQ(dc.dotted.size(), 2u);
  EXPECT_EQ(dc.dotted[0].position, 23);
  EXPECT_EQ(dc.dotted[1].position, 46);
  EXPECT_EQ(dc.dotted[0].from, 0);
  EXPECT_EQ(dc.dotted[0].to, Wp - 1);
  b->getPopup()->closePopup();
}

// The list lives in a frame of its own; the refresh of the box's window tree
// reaches it, closed or open, in both looks.
TEST_F(SaffronComboBoxes, APaletteRefreshOfTheBoxsTreeRecoloursItsList) {
  // Each case has colours of its own, so values left from the case before cannot satisfy the
  // checks.
  const struct {
    bool framed, open;
    unsigned highlight, text;
  } cases[] = {{false, false, 0x80112233u, 0xFF010203u},
               {false, true, 0x80445566u, 0xFF040506u},
               {true, false, 0x80778899u, 0xFF070809u},
               {true, true, 0x80AABBCCu, 0xFF0A0B0Cu}};
  // One unframed and one framed box, each used first with its list closed and then with it open.
  SaffronProperComboBox* boxes[] = {make(), make()};
  boxes[1]->setFramed(true);
  for (const auto& c : cases) {
    SaffronProperComboBox* b = boxes[c.framed ? 1 : 0];
    b->setItems(texts({"Zero", "One"}));
    b->setSelection(checked_value<unsigned int>(0u));
    if (c.open) b->showPopup(Point(5, 5), false);
    canvas->setPaletteColor("ComboBoxPopupSelectedColor", c.highlight);
    canvas->setPaletteColor("ComboBoxPopupTextColor", c.text);
    // The refresh starts at the root and not at the box, so it has to travel down the tree and
    // from the box into its list.
    root->notifyPaletteChanged(true);
    auto* list = static_cast<SaffronProperComboBoxPopup*>(b->getPopup());
    EXPECT_EQ(list->selectedColor, c.highlight) << "framed " << c.framed << " open " << c.open;
    EXPECT_EQ(list->textColor, c.text) << "framed " << c.framed << " open " << c.open;
    // A closed list is checked by its fields alone; the open one is drawn as well, to show that
    // the new colours reach the screen calls.
    if (!c.open) continue;
    AlignedTextRecorder dc;
    list->draw(dc);
    ASSERT_EQ(dc.fills.size(), 3u);
    EXPECT_EQ(dc.fills[2].color, c.highlight) << "the open list draws its highlight in the new colour";
    ASSERT_EQ(dc.texts.size(), 2u);
    // Row 0 is the highlighted one, so row 1 shows the ordinary text colour.
    EXPECT_EQ(dc.texts[1].color, c.text);
    list->closePopup();
    UI::Native::processPendingEvents();
  }
}

// The plug-ins pair the styled list with the framework's plain box, which has
// no palette hook: the list reads the palette again as it opens.
TEST_F(SaffronComboBoxes, TheListOfAPlainBoxTakesARefreshedPaletteWhenItOpens) {
  auto* plain = new UI::ComboBox(frame, root, "Plain", String(""), static_cast<Controller::EnumParam*>(nullptr));
  plain->setBounds(10, 10, 100, 20);
  plain->setItems(texts({"Zero", "One"}));
  // Fetched before the palette changes, so the checks below concern this same list object and not
  // one built later with the new colours.
  auto* list = dynamic_cast<SaffronProperComboBoxPopup*>(plain->getPopup());
  ASSERT_NE(list, nullptr);
  canvas->setPaletteColor("ComboBoxPopupSelectedColor", 0x80123456u);
  canvas->setPaletteColor("ComboBoxPopupFrameColor", 0xFF654321u);
  root->notifyPaletteChanged(true);
  plain->showPopup(Point(5, 5), false);
  EXPECT_EQ(list->selectedColor, 0x80123456u);
  EXPECT_EQ(list->frameColor, 0xFF654321u);
  list->closePopup();
}

TEST_F(SaffronComboBoxes, TheListCanOpenScrolledToItsHighlight) {
  SaffronProperComboBox* b = make();
  b->setItems(numbered(12));
  b->setSelection(checked_value<unsigned int>(5u));
  b->showPopup(Point(5, 5), false);
  EXPECT_EQ(b->getPopupScrollView()->getScrollPosition().y, 0) << "off by default";
  b->getPopup()->closePopup();
  UI::Native::processPendingEvents();
  b->setScrollToHighlightOnOpen(true);
  b->showPopup(Point(5, 5), false);
  // Row 5 starts at 115. That leaves 161 of the list's 276 pixels, more than the 150-pixel view,
  // so the row can stand at the very top.
  EXPECT_EQ(b->getPopupScrollView()->getScrollPosition().y, 5 * 23);
  b->scrollPopupTo(checked_value<unsigned int>(2u));
  EXPECT_EQ(b->getPopupScrollView()->getScrollPosition().y, 2 * 23);
  // An empty index stands for no row and sends the list back to its start.
  b->scrollPopupTo(checked_value<unsigned int>());
  EXPECT_EQ(b->getPopupScrollView()->getScrollPosition().y, 0);
  b->getPopup()->closePopup();

  // The list of a plain box never scrolls on opening.
  auto* plain = new UI::ComboBox(frame, root, "Plain", String(""), static_cast<Controller::EnumParam*>(nullptr));
  plain->setBounds(10, 10, 100, 20);
  ASSERT_NE(dynamic_cast<SaffronProperComboBoxPopup*>(plain->getPopup()), nullptr);
  plain->setItems(numbered(12));
  plain->setSelection(checked_value<unsigned int>(5u));
  plain->showPopup(Point(5, 5), false);
  EXPECT_EQ(plain->getPopupScrollView()->getScrollPosition().y, 0);
  // The list of the plain box also keeps its full height of 276, with row 5 selected but the view
  // left at the top.
  EXPECT_EQ(plain->getPopup()->getHeight(), 12 * 23);
  plain->getPopup()->closePopup();
}

TEST_F(SaffronComboBoxes, TheHighlightFollowsThePointerWhileTheWheelScrolls) {
  SaffronProperComboBox* b = make();
  b->setItems(numbered(12));
  b->setSelection(checked_value<unsigned int>(0u));
  b->showPopup(Point(5, 5), false);
  auto* list = static_cast<SaffronProperComboBoxPopup*>(b->getPopup());
  // The pointer rests 30 pixels down the list; the view scrolls by 46.
  const UI::Rect hostRect = b->getPopupHost()->getFrameRect();
  // The pointer is placed in screen coordinates, taken from the popup window's frame, and does not
  // move again in this test.
  platform().setMouseScreenPosition(Point(hostRect.left + 10, hostRect.top + 30));
  b->getPopupScrollView()->setScrollPosition(Point(0, 46));
  // The test reports the scroll itself and sends no mouse move, so the list has to work out the
  // hovered row from the resting pointer: 30 + 46 = 76, which lies in row 3 (69 to 91).
  b->getPopupScrollView()->scrolled(Point(0, 46));
  EXPECT_EQ(list->getHoverIndex().get(), 3u) << "row of y 76";
  list->closePopup();
}

}  // namespace
