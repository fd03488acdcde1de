/*
 * Exercises a combo box, the list it pops up and its editable form by calling their event handlers
 * directly with points and key codes. The fixture writes the box's signals into one list of
 * strings, so the tests can compare their order as well as their number. The box opens the list in
 * a host window of its own but keeps the mouse during a drag and translates points into the list's
 * coordinates. That host window closes with a delay, which decides when a press may open the list
 * again. The editable tests add a hook that answers inline edits at once.
 */
#include "ui/widgets/ComboBox.h"

#include <string>
#include <vector>

#include "controller/ParamMemory.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"
#include "ui/core/ScrollBar.h"
#include "ui/core/ScrollView.h"
#include "ui/widgets/InlineEdit.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::ComboBox;
using UI::ComboBoxPopup;
using UI::Point;
using UI::Rect;

std::vector<String> texts(std::initializer_list<const char*> list) {
  std::vector<String> out;
  for (const char* t : list) out.push_back(String(t));
  return out;
}

// Counts how often a gesture begins on the parameter, which tells a write by the box from a mere
// read.
class CountingEnum : public Controller::EnumParamMemory {
 public:
  using EnumParamMemory::EnumParamMemory;
  void beginGrab() override { ++grabs; }
  int grabs = 0;
};

class ComboBoxes : public widget_test::HostedFixture {
 protected:
  ComboBoxes() { useTestFonts(); }
  // The box's four signals go into the same events list, so one comparison covers which were sent,
  // how often and in what order. Without a parameter the box holds no items until the test sets
  // them.
  ComboBox* make(Controller::EnumParam* param = nullptr, const char* label = "") {
    ComboBox* b = new ComboBox(frame, root, "Box", String(label), param);
    b->setBounds(100, 50, 100, 20);
    b->userSelected.connect(b, [this]() { events.push_back("selected"); });
    b->userSelectedIndex.connect(b, [this](unsigned i) { events.push_back("index " + std::to_string(i)); });
    b->userChanged.connect(b, [this]() { events.push_back("changed"); });
    b->getUndoStepSignal().connect(b, [this](const String& s) { events.push_back("undo " + s.StdString()); });
    return b;
  }
  std::vector<std::string> events;
};

TEST_F(ComboBoxes, ABoundBoxListsTheParameterAndSetsItAsOneGesture) {
  // Value 3 in a range of 2 to 5: an item's index is the value minus 2, so the box starts on item
  // 1, and choosing item 3 writes 5.
  CountingEnum param(3, value_range<unsigned int>(2, 5), texts({"Two", "Three", "Four", "Five"}));
  ComboBox* b = make(&param);
  // The undo step's text is this prefix, a colon and the text of the chosen item.
  b->setProperty<String>("UndoPrefix", String("Mode"));
  EXPECT_EQ(b->getItemCount(), 4u);
  EXPECT_EQ(b->getSelection().get(), 1u);
  EXPECT_EQ(b->getSelectedText(), String("Three"));
  EXPECT_EQ(param.grabs, 0) << "reading the parameter does not write it";
  b->selectByUser(3);
  EXPECT_EQ(param.get(), 5u);
  EXPECT_EQ(param.grabs, 1);
  EXPECT_FALSE(param.grabbed);
  EXPECT_EQ(events, std::vector<std::string>({"selected", "index 3", "changed", "undo Mode: Five"}));
  events.clear();
  b->selectByUser(3);  // the same item again: the signals and the step again
  EXPECT_EQ(events, std::vector<std::string>({"selected", "index 3", "changed", "undo Mode: Five"}));
  // A change made on the parameter itself reaches the box: value 2 is item 0.
  param.set(2);
  EXPECT_EQ(b->getSelection().get(), 0u);
  // Option-click selects the default's item as a user choice.
  events.clear();
  platform().setModifiers(0x40);
  EXPECT_TRUE(b->onMouseLeftPress(Point(5, 5), 0));
  // The parameter stood at 2, so the 3 it was constructed with is the default that comes back.
  EXPECT_EQ(param.get(), 3u);
  EXPECT_EQ(b->getSelection().get(), 1u);
  EXPECT_EQ(events.front(), "selected");
  // Unsetting the selection leaves the parameter alone.
  b->setSelection(checked_value<unsigned int>());
  EXPECT_FALSE(b->getSelection().valid());
  EXPECT_EQ(param.get(), 3u);
}

TEST_F(ComboBoxes, ArrowKeysWrapAndEnterOpensTheList) {
  ComboBox* b = make();
  EXPECT_TRUE(b->onKeyDown(UI::KEY_DOWN, 0, false));  // no items: consumed, nothing else
  EXPECT_TRUE(events.empty());
  b->setItems(texts({"A", "B", "C"}));
  // Up would step backwards from a selected item, yet with nothing selected it goes to the first
  // item, not the last.
  b->onKeyDown(UI::KEY_UP, 0, false);
  EXPECT_EQ(b->getSelection().get(), 0u) << "without a selection any arrow selects item 0";
  b->onKeyDown(UI::KEY_LEFT, 0, false);
  EXPECT_EQ(b->getSelection().get(), 2u);
  b->onKeyDown(UI::KEY_RIGHT, 0, false);
  EXPECT_EQ(b->getSelection().get(), 0u);
  // The closed box leaves Return unhandled for others; only Enter on the number pad opens the
  // list.
  EXPECT_FALSE(b->onKeyDown(UI::KEY_RETURN, 0, false));
  EXPECT_FALSE(b->onKeyDown('A', 0, false));
  EXPECT_TRUE(b->onKeyDown(UI::KEY_NUMPAD_ENTER, 0, false));
  EXPECT_TRUE(b->getPopup()->isShown());
  b->getPopup()->closePopup();

  ComboBox* single = make();
  single->setItems(texts({"Only"}));
  single->setSelection(checked_value<unsigned int>(0u));
  events.clear();
  // With one item the wrap lands on the item already selected. The key is consumed, but no signal
  // goes out, unlike selectByUser, which reports a repeated choice.
  EXPECT_TRUE(single->onKeyDown(UI::KEY_DOWN, 0, false));
  EXPECT_TRUE(events.empty());
}

TEST_F(ComboBoxes, ItemEditsKeepTheSelectedItem) {
  ComboBox* b = make();
  b->setItems(texts({"A", "B", "C"}));
  b->setSelection(checked_value<unsigned int>(1u));
  // The selection follows the item, not the index. B moves from 1 to 2 when New goes in before it,
  // back to 1 when A is removed, and the selection is unset when B itself goes.
  b->insertItem(1, "New");
  EXPECT_EQ(b->getSelectedText(), String("B"));
  EXPECT_EQ(b->getSelection().get(), 2u);
  b->removeItem(0);
  EXPECT_EQ(b->getSelection().get(), 1u);
  b->removeItem(1);
  EXPECT_FALSE(b->getSelection().valid());
  // An index beyond the end is ignored, not clamped: New and C remain.
  b->insertItem(9, "Too far");
  EXPECT_EQ(b->getItemCount(), 2u);
  // With no item selected the free text stands in as the selected text.
  b->setFreeText("Custom");
  EXPECT_EQ(b->getSelectedText(), String("Custom"));
  b->setItemColors({0xFFFF0000u, 0xFF00FF00u});
  b->clearItems();
  EXPECT_EQ(b->getItemColors().size(), 2u) << "clearing the items keeps the colours";
  // Clearing the items also empties the free text.
  EXPECT_EQ(b->getFreeText(), String(""));
  b->setItems(texts({"A", "B", "C"}));
  // One colour for three items does not fit, so the two colours set earlier stay.
  b->setItemColors({0xFFFF0000u});
  EXPECT_EQ(b->getItemColors().size(), 2u) << "a list of another length is ignored";
  // The search ignores case: "b" finds B.
  EXPECT_TRUE(b->selectItemContaining("b"));
  EXPECT_EQ(b->getSelection().get(), 1u);
  EXPECT_FALSE(b->selectItemContaining("z"));
}

TEST_F(ComboBoxes, TheLabelSitsLeftOrAbove) {
  ComboBox* b = make(nullptr, "Rate");
  UI::Text* label = b->getLabel();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->getName(), String("Box Label Text"));
  EXPECT_EQ(label->getToolTipOwner(), b);
  const int lw = label->getWidth(), lh = label->getHeight();
  b->layoutChildren();
  // The label is placed in the same coordinates as the box, not inside it. Its last column is 96,
  // which leaves columns 97 to 99 free before the box at 100.
  EXPECT_EQ(label->getRect().left, 100 - 3 - lw);
  EXPECT_EQ(label->getRect().top, 50 + (21 - lh) / 2);
  // labelAbove is a plain field, so it has no effect until the children are laid out again.
  b->labelAbove = true;
  b->layoutChildren();
  EXPECT_EQ(label->getRect().left, 100);
  EXPECT_EQ(label->getRect().bottom, 50 - 4) << "three rows free above the box";
  EXPECT_EQ(b->getLabelText(), String("Rate"));
  // As the label lies outside the box's rectangle, hiding the box has to hide it too.
  b->hide();
  EXPECT_FALSE(label->isVisible());
}

TEST_F(ComboBoxes, TheBoxDrawsItsBorderAndText) {
  ComboBox* b = make();
  b->setItems(texts({"44100", "48000"}));
  b->setSelection(checked_value<unsigned int>(1u));
  widget_test::RecordingDrawContext dc;
  b->draw(dc);
  ASSERT_EQ(dc.fills.size(), 1u);
  // Drawing uses the box's own coordinates with both ends included, so 100 x 20 pixels run from 0
  // to 99 and 0 to 19.
  EXPECT_EQ(dc.fills[0].rect, Rect(0, 99, 0, 19));
  EXPECT_EQ(dc.fills[0].style, 0);
  EXPECT_EQ(dc.fills[0].color, 0xFF888888u);
  ASSERT_EQ(dc.texts.size(), 1u);
  EXPECT_EQ(dc.texts[0].text, "48000");
  EXPECT_EQ(dc.texts[0].at.x, 4);
  EXPECT_EQ(dc.texts[0].color, 0xFFFFFFFFu);
}

// ---- The pop-up list ------------------------------------------------------------------

// Given a font index, the box and its list measure their items in that font
// of the canvas; unset, in the default one.
TEST_F(ComboBoxes, ItemsAreMeasuredInTheFontOfTheIndexGiven) {
  ComboBox* b = make();
  b->setBounds(100, 50, 10, 20);  // narrower than its list
  b->setItems(texts({"Short", "A rather longer item"}));
  UI::Font* plain = canvas->getFont();
  UI::Font* small = canvas->getFont(1u, true);
  ASSERT_TRUE(plain && small);
  const String longest("A rather longer item");
  // If both fonts gave the same width, the checks below could not tell which one was used.
  ASSERT_NE(plain->getTextWidth(longest), small->getTextWidth(longest));
  const struct {
    // The small font comes first so that the unset index has to bring the default font back; index
    // 0 gives the default font too.
    checked_value<unsigned int> index;
    UI::Font* font;
  } cases[] = {{1u, small}, {checked_value<unsigned int>(), plain}, {0u, plain}};
  // What the list adds to the item width is taken once, in the default font, and has to stay the
  // same in the other one.
  const int listExtra = b->getPopup()->getPreferredSize().width - b->getItemsWidth();
  for (const auto& c : cases) {
    b->setFont(c.index);
    EXPECT_EQ(b->getTextFont(), c.font);
    // The widest item counts, with one text margin on each side.
    EXPECT_EQ(b->getItemsWidth(), c.font->getTextWidth(longest) + 2 * b->textMargin);
    EXPECT_EQ(b->getPopup()->getPreferredSize().width, b->getItemsWidth() + listExtra);
  }
}

TEST_F(ComboBoxes, TenRowsScrollInAViewOfAtMost150Pixels) {
  ComboBox* b = make();
  std::vector<String> items;
  for (int i = 0; i < 10; ++i) items.push_back(String("Item %1").Arg(i));
  b->setItems(items);
  ASSERT_NE(b->getPopup(), nullptr) << "the framework's list creator is installed";
  b->showPopup(Point(5, 5), false);
  // The list keeps its full height of 10 x 20 pixels; only the view round it stops at 150, so the
  // rest is reached by scrolling.
  EXPECT_EQ(b->getPopup()->getHeight(), 200);
  EXPECT_EQ(b->getPopupScrollView()->getHeight(), 150);
  ASSERT_NE(b->getPopupScrollView()->getVerticalScrollBar(), nullptr);
  EXPECT_TRUE(b->getPopupScrollView()->getVerticalScrollBar()->isVisible());
  EXPECT_TRUE(b->getPopupScrollBarWidth().valid());
  // The list opens on the second row below the box.
  const Rect r = b->getPopupHost()->getFrameRect();
  EXPECT_EQ(r.left, 100 + 100);
  // The frame's origin is at (100, 200) on the screen. The box covers rows 250 to 269, and the
  // list starts at 271.
  EXPECT_EQ(r.top, 200 + 50 + 21);
  EXPECT_EQ(r.height(), 150);
}

// The list's frame takes the box frame's design mode each time it opens.
TEST_F(ComboBoxes, TheListTakesTheDesignModeOfTheBoxesFrame) {
  ComboBox* b = make();
  b->setItems(texts({"1", "2"}));
  // The value goes back and forth so that the flag must be cleared as well as set on a list that
  // has been open before.
  for (bool blocked : {true, false, true}) {
    frame->setDesignModeBlocked(blocked);
    b->showPopup(Point(5, 5), false);
    ASSERT_TRUE(b->getPopup()->isShown());
    EXPECT_EQ(b->getPopupHost()->getFrame()->isDesignModeBlocked(), blocked);
    b->getPopup()->closePopup();
  }
}

TEST_F(ComboBoxes, AListThatWouldLeaveTheDisplayOpensAboveTheBox) {
  ComboBox* b = make();
  b->setItems(texts({"1", "2", "3", "4", "5"}));
  // Below the box the five rows would cover 921 to 1020, past the display's last row. Above it the
  // 100 pixels end on screen row 900, the first row of the box, and so begin at 801.
  b->setBounds(100, 700, 100, 20);  // screen row 900; the display ends at 999
  b->showPopup(Point(5, 5), false);
  const Rect r = b->getPopupHost()->getFrameRect();
  EXPECT_EQ(r.top, 801);
  EXPECT_EQ(r.bottom, 900);
}

TEST_F(ComboBoxes, PressDragAndReleaseChooseTheRowUnderThePointer) {
  ComboBox* b = make();
  b->setItems(texts({"Zero", "One", "Two", "Three"}));
  ASSERT_TRUE(b->onMouseLeftPress(Point(5, 5), 0));
  ComboBoxPopup* list = b->getPopup();
  ASSERT_TRUE(list->isShown());
  // Since the box holds the capture, moves over the list arrive at the box, which converts them
  // with boxToPopup.
  EXPECT_EQ(frame->getCaptureWindow(), b) << "the press keeps the mouse";
  // Row 2 of the list lies at box y 21 + 2 x 20 + 10.
  const Point overRow2(10, 21 + 50);
  // 71 - 21 = 50 in the list, and 50 / 20 gives row 2.
  EXPECT_EQ(b->boxToPopup(overRow2), Point(10, 50));
  EXPECT_TRUE(b->onMouseMove(overRow2, 0));
  EXPECT_TRUE(b->onMouseLeftRelease(overRow2, 0));
  EXPECT_EQ(b->getSelection().get(), 2u);
  EXPECT_EQ(events.front(), "selected");
  EXPECT_FALSE(list->isShown());
  // The list counts as closed at once, while its host window is still waiting to close.
  EXPECT_TRUE(b->getPopupHost()->isClosePending());
  EXPECT_EQ(frame->getFocusWindow(), b);
  EXPECT_EQ(frame->getCaptureWindow(), nullptr);
}

// Pressed on the box, dragged into a list of twelve 20-pixel rows (240 pixels
// in a 150-pixel view) and released: only a row the list shows at the release
// point is chosen; a release anywhere else closes the list without a choice.
TEST_F(ComboBoxes, AReleaseAfterADragChoosesOnlyARowTheListShows) {
  ComboBox* b = make();
  std::vector<String> items;
  for (int i = 0; i < 12; ++i) items.push_back(String("Item %1").Arg(i));
  b->setItems(items);
  const int listTop = 21;  // in the box's coordinates
  // The columns are symbolic because the widths of the view and its scroll bar are only known once
  // the list is open.
  enum { Left, OnScrollBar, RightOfTheList };
  // Rows follow from (y - 21 + scroll) / 20. The fourth case gives 160 / 20 = 8, a row below the
  // view; the fifth (10 + 80) / 20 = 4; the last (10 - 21 + 80) / 20 = 3, a row scrolled out above
  // the view. A hidden row must not be chosen although the sum finds one.
  const struct {
    const char* where;
    int scroll, column, y;
    int chosen;  // -1: nothing
  } cases[] = {
      {"over row 2", 0, Left, listTop + 2 * 20 + 10, 2},
      {"on the scroll bar beside row 2", 0, OnScrollBar, listTop + 2 * 20 + 10, -1},
      {"right of the list beside row 2", 0, RightOfTheList, listTop + 2 * 20 + 10, -1},
      {"10 pixels below the view, over hidden row 8", 0, Left, listTop + 150 + 10, -1},
      {"scrolled by 4 rows, over the view's first row", 80, Left, listTop + 10, 4},
      {"scrolled by 4 rows, back on the box over hidden row 3", 80, Left, 10, -1},
  };
  for (const auto& c : cases) {
    b->setSelection(checked_value<unsigned int>());
    events.clear();
    // Lets the close left over from the round before finish. While it is pending a press does not
    // open the list, and the next assertion would fail.
    UI::Native::processPendingEvents();
    ASSERT_TRUE(b->onMouseLeftPress(Point(5, 5), 0)) << c.where;
    ASSERT_TRUE(b->getPopup()->isShown()) << c.where;
    // Scrolling has to wait until the press has opened the list.
    b->getPopupScrollView()->setScrollPosition(Point(0, c.scroll));
    const checked_value<int> bar = b->getPopupScrollBarWidth();
    ASSERT_TRUE(bar.valid());
    const int viewWidth = b->getPopupScrollView()->getWidth();
    // Aims at the middle of the scroll bar: in a view 100 wide with a bar of 15, x is 100 - 7 - 1
    // = 92, inside the columns 85 to 99.
    const int x = c.column == Left ? 10 : c.column == OnScrollBar ? viewWidth - bar.get() / 2 - 1 : viewWidth + 5;
    // A first move onto row 1 makes this a drag into the list, so the cases differ only in where
    // it ends.
    EXPECT_TRUE(b->onMouseMove(Point(10, listTop + 20), 0));
    b->onMouseMove(Point(x, c.y), 0);
    EXPECT_TRUE(b->onMouseLeftRelease(Point(x, c.y), 0)) << c.where;
    if (c.chosen >= 0) {
      // value_or turns a missing selection into 99, which matches no row and so shows as an
      // ordinary mismatch.
      EXPECT_EQ(b->getSelection().value_or(99u), static_cast<unsigned int>(c.chosen)) << c.where;
    } else {
      EXPECT_TRUE(events.empty()) << c.where;
      EXPECT_FALSE(b->getSelection().valid()) << c.where;
    }
    EXPECT_FALSE(b->getPopup()->isShown()) << c.where << ": the drag ends with the list";
    EXPECT_EQ(frame->getCaptureWindow(), nullptr) << c.where;
  }
}

TEST_F(ComboBoxes, APressWithoutDragLeavesTheListOpenAndTheHighlightWaitsForAMove) {
  ComboBox* b = make();
  b->setItems(texts({"Zero", "One", "Two"}));
  b->setSelection(checked_value<unsigned int>(0u));
  b->onMouseLeftPress(Point(5, 5), 0);
  // Released where it was pressed, without a move into the list, so the list stays open for a
  // separate click.
  b->onMouseLeftRelease(Point(5, 5), 0);
  ComboBoxPopup* list = b->getPopup();
  EXPECT_TRUE(list->isShown());
  EXPECT_EQ(list->getHoverIndex().get(), 0u) << "the highlight starts on the selected item";
  // The pointer rests where the list opened: no highlight change.
  platform().setMouseScreenPosition(Point(100 + 100 + 5, 200 + 50 + 5));
  // The point passed lies on row 1, but the pointer's screen position is still that of the press,
  // so the move is not counted. Once the screen position differs, the same point moves the
  // highlight.
  list->onMouseMove(Point(10, 30), 0);
  EXPECT_EQ(list->getHoverIndex().get(), 0u);
  platform().setMouseScreenPosition(Point(100 + 100 + 5, 200 + 50 + 40));
  list->onMouseMove(Point(10, 30), 0);
  EXPECT_EQ(list->getHoverIndex().get(), 1u);
  EXPECT_TRUE(events.empty());
  // 45 / 20 is row 2. A press in the list chooses the row under it, whatever row is highlighted.
  list->onMouseLeftPress(Point(10, 45), 0);
  EXPECT_EQ(b->getSelection().get(), 2u);
  EXPECT_FALSE(list->isShown());
}

TEST_F(ComboBoxes, TheKeyboardMovesTheHighlightAndReturnChooses) {
  ComboBox* b = make();
  b->setItems(texts({"Zero", "One", "Two"}));
  b->setSelection(checked_value<unsigned int>(0u));
  b->onKeyDown(UI::KEY_NUMPAD_ENTER, 0, false);
  ComboBoxPopup* list = b->getPopup();
  int moves = 0;
  list->hoverMovedByKey.connect(list, [&moves]() { ++moves; });
  EXPECT_TRUE(list->onKeyDown(UI::KEY_UP, 0, false));
  EXPECT_EQ(list->getHoverIndex().get(), 2u) << "up on the first row highlights the last";
  EXPECT_TRUE(list->onKeyDown(UI::KEY_DOWN, 0, false));
  EXPECT_TRUE(list->onKeyDown(UI::KEY_DOWN, 0, false));
  // Up from row 0 to 2, down to 0 and down to 1: each step is reported, the wrapping ones too.
  EXPECT_EQ(moves, 3);
  EXPECT_TRUE(events.empty()) << "arrows only move the highlight";
  EXPECT_TRUE(list->onKeyDown(UI::KEY_RETURN, 0, false));
  EXPECT_EQ(b->getSelection().get(), 1u);
  EXPECT_FALSE(list->isShown());
  EXPECT_FALSE(list->onKeyDown('A', 0, false));

  b->onKeyDown(UI::KEY_NUMPAD_ENTER, 0, false);
  // Moves the highlight away from the selected item, so that the last check shows Escape leaving
  // the selection at 1.
  list->onKeyDown(UI::KEY_DOWN, 0, false);
  events.clear();
  EXPECT_TRUE(list->onKeyDown(UI::KEY_ESCAPE, 0, false));
  EXPECT_FALSE(list->isShown());
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(b->getSelection().get(), 1u);
}

TEST_F(ComboBoxes, AClickOnTheBoxClosesTheListAndDoesNotReopenIt) {
  ComboBox* b = make();
  b->setItems(texts({"Zero", "One"}));
  b->onKeyDown(UI::KEY_NUMPAD_ENTER, 0, false);
  ASSERT_TRUE(b->getPopup()->isShown());
  // The press is consumed even though it only closes the list; otherwise it could be passed on to
  // another window.
  EXPECT_TRUE(b->onMouseLeftPress(Point(5, 5), 0));
  EXPECT_FALSE(b->getPopup()->isShown());
  // While the host window's close is pending a press does not reopen it.
  ASSERT_TRUE(b->getPopupHost()->isClosePending());
  EXPECT_TRUE(b->onMouseLeftPress(Point(5, 5), 0));
  EXPECT_FALSE(b->getPopup()->isShown());
  ComboBox* empty = make();
  // A box without items has a list object but does not open it; the press is consumed all the
  // same.
  EXPECT_TRUE(empty->onMouseLeftPress(Point(5, 5), 0));
  EXPECT_FALSE(empty->getPopup()->isShown());
}

TEST_F(ComboBoxes, RowsAreFoundByHeightAndReportedAtAFixedPitch) {
  ComboBox* b = make();
  b->setItems(texts({"Zero", "One", "Two"}));
  ComboBoxPopup* list = b->getPopup();
  // Row 0 starts below y = 0, so that line belongs to no row. Only the height counts: x = 500 is
  // far outside the list and still gives row 1. Three rows of 20 end before y = 60.
  EXPECT_FALSE(list->getRowAt(Point(5, 0)).valid());
  EXPECT_EQ(list->getRowAt(Point(500, 20)).get(), 1u);
  EXPECT_FALSE(list->getRowAt(Point(5, 60)).valid());
  b->showPopup(Point(0, 0), false);
  const int w = list->getWidth();
  // The reported rectangle is 17 pixels high and starts at 1 + 2 x 17 = 35, whereas getRowAt looks
  // for row 2 from y = 40 on. The two must not be mixed.
  EXPECT_EQ(list->getRowRect(2), Rect(1, w - 2, 35, 51));
}

TEST_F(ComboBoxes, RowsShowTheirSwatchesAndTheHighlight) {
  ComboBox* b = make();
  b->setItems(texts({"Red", "Green"}));
  b->setItemColors({0xFFFF0000u, 0xFF00FF00u});
  b->showPopup(Point(0, 0), false);
  ComboBoxPopup* list = b->getPopup();
  list->setHoverIndex(checked_value<unsigned int>(1u));
  widget_test::RecordingDrawContext dc;
  list->draw(dc);
  // The indices below depend on the drawing order: two fills, the highlight, then two fills for
  // each of the two swatches, which makes seven.
  ASSERT_GE(dc.fills.size(), 7u);
  EXPECT_EQ(dc.fills[2].rect, Rect(0, list->getWidth() - 1, 20, 39)) << "the highlighted row";
  EXPECT_EQ(dc.fills[3].rect, Rect(3, 16, 3, 16)) << "a swatch of 20 - 6 pixels";
  EXPECT_EQ(dc.fills[3].color, 0xFFFF0000u);
  // The black square is one pixel larger on each side than the coloured one, 16 pixels against 14,
  // and so forms its border.
  EXPECT_EQ(dc.fills[4].rect, Rect(2, 17, 2, 17));
  EXPECT_EQ(dc.fills[4].color, 0xFF000000u);
  ASSERT_EQ(dc.texts.size(), 2u);
  // The text moves right by one row height of 20 to make room for the swatch.
  EXPECT_EQ(dc.texts[0].at.x, 4 + 20);
}

// ---- Editable entry ----------------------------------------------------------------------

// An editable box whose whole area starts editing.
class EditableBox : public ComboBox {
 public:
  using ComboBox::ComboBox;
  // With the whole box as edit area, the press at (5, 5) starts an edit where a plain box would
  // open its list.
  UI::Rect getEditArea() override { return getLocalRect(); }
};

// Adds a hook that records each edit request and answers it from typed. It captures this fixture,
// so the destructor has to put the former hook back.
class EditableBoxes : public ComboBoxes {
 protected:
  EditableBoxes() {
    previous = UI::setInlineEditor([this](UI::InlineEdit& edit) {
      // The copy is taken before the text is replaced, so edits shows what each edit started from.
      edits.push_back(edit);
      // False stands for a cancelled edit, which tests reach by leaving typed empty.
      if (typed.empty()) return false;
      edit.text = String(typed.c_str());
      return true;
    });
  }
  ~EditableBoxes() override { UI::setInlineEditor(previous); }
  EditableBox* makeEditable() {
    EditableBox* b = new EditableBox(frame, root, "Rate", String(""), nullptr);
    b->setBounds(100, 50, 100, 20);
    b->setEditable(true);
    b->userSelected.connect(b, [this]() { events.push_back("selected"); });
    b->userChanged.connect(b, [this]() { events.push_back("changed"); });
    b->textEntered.connect(b, [this](const String& t) { events.push_back("entered " + t.StdString()); });
    return b;
  }
  // The hook runs inside the press, so the outcome can be checked as soon as this returns.
  void type(ComboBox* b, const char* text) {
    typed = text;
    b->onMouseLeftPress(Point(5, 5), 0);
  }
  UI::InlineEditor previous;
  std::vector<UI::InlineEdit> edits;
  std::string typed;
};

TEST_F(EditableBoxes, TypedNumbersSelectMatchingItemsOrBecomeFreeText) {
  EditableBox* b = makeEditable();
  b->valueRange = value_range<float>(1000.0f, 1000000.0f);
  b->decimals = 0;
  b->setItems(texts({"44100", "48000"}));
  type(b, "48000");
  EXPECT_EQ(b->getSelection().get(), 1u);
  // Typing reports the raw text first and then the change; the signal for a choice from the list
  // is not sent.
  EXPECT_EQ(events, std::vector<std::string>({"entered 48000", "changed"}));
  ASSERT_EQ(edits.size(), 1u);
  // The centre is given in the frame's coordinates: the box at (100, 50) is 100 x 20, so its
  // middle is (150, 60).
  EXPECT_EQ(edits[0].centre, Point(100 + 50, 50 + 10));
  EXPECT_EQ(edits[0].width.get(), 100);
  EXPECT_EQ(edits[0].text, String("")) << "starts from the (empty) free text";
  events.clear();
  // 50 lies below the lower limit of 1000. The limit is then written with 0 decimals, while a
  // number in range keeps the digits the user typed, such as the .0 further down.
  type(b, "50");
  EXPECT_FALSE(b->getSelection().valid());
  EXPECT_EQ(b->getFreeText(), String("1000")) << "clamped and written with the decimals";
  type(b, "96000.0");
  EXPECT_EQ(b->getFreeText(), String("96000.0")) << "a number in range stays as typed";
  events.clear();
  // Text that is no number is still reported as entered, but it changes neither the free text nor
  // the selection, so no change signal follows.
  type(b, "fast");
  EXPECT_EQ(b->getFreeText(), String("96000.0"));
  EXPECT_EQ(events, std::vector<std::string>({"entered fast"}));
  events.clear();
  typed.clear();
  b->onMouseLeftPress(Point(5, 5), 0);  // cancelled
  EXPECT_TRUE(events.empty());
}

// No value range is set here, so entries are handled as plain text. Matching an item selects it
// without the change signal that a typed number sends.
TEST_F(EditableBoxes, TypedTextSelectsAnItemSilentlyOrBecomesFreeText) {
  EditableBox* b = makeEditable();
  b->setItems(texts({"Left", "Right"}));
  type(b, "Right");
  EXPECT_EQ(b->getSelection().get(), 1u);
  EXPECT_EQ(events, std::vector<std::string>({"entered Right"}));
  type(b, "Centre");
  EXPECT_FALSE(b->getSelection().valid());
  EXPECT_EQ(b->getFreeText(), String("Centre"));
  // The second edit began while Right was selected, so it offers that item's text and not the free
  // text.
  EXPECT_EQ(edits.back().text, String("Right")) << "starts from the selected item's text";
}

TEST_F(EditableBoxes, ItemNumbersAndTheCursorTimer) {
  EditableBox* b = makeEditable();
  EXPECT_TRUE(b->getCursorTimer().valid());
  // The id is kept because the box forgets it when editing is switched off, and the frame still
  // has to be asked whether that timer is gone.
  const unsigned first = b->getCursorTimer().get();
  b->setEditable(false);
  EXPECT_FALSE(b->getCursorTimer().valid());
  EXPECT_FALSE(frame->hasTimer(first));
  b->setEditable(true);
  // Switching editing on twice must leave the box with a timer that the frame still knows.
  b->setEditable(true);
  EXPECT_TRUE(b->getCursorTimer().valid());
  EXPECT_TRUE(frame->hasTimer(b->getCursorTimer().get()));

  // Item 0 carries its number separately from its text, item 1 has none and is read from its text,
  // 2.5. Selecting by value has to find both kinds.
  b->addItem("x", checked_value<float>(7.0f));
  b->addItem("2.5");
  b->selectByValue(2.5f);
  EXPECT_EQ(b->getSelection().get(), 1u);
  EXPECT_FLOAT_EQ(b->getSelectedValue().get(), 2.5f);
  b->selectByValue(7.0f);
  EXPECT_EQ(b->getSelection().get(), 0u);
  EXPECT_FLOAT_EQ(b->getSelectedValue().get(), 7.0f);
  b->setSelection(checked_value<unsigned int>());
  EXPECT_FALSE(b->getSelectedValue().valid());
}

}  // namespace
