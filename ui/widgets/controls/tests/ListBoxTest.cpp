/*
 * Exercises a list whose rows are stacked in a scroll view: inserting and removing, selecting by
 * mouse and keys, renaming, and drawing rows with their embedded controls. A click goes through
 * the frame at the centre of a row, reaches the list and comes back as a signal that the fixture
 * stores. The current item, the anchor and the selection are row indices, so insertions and
 * removals have to move them along. The expected pixels rest on rows 18 high in a list of 200 by
 * 250, with both edges of a rectangle counted as part of it.
 */
#include "ui/widgets/controls/ListBox.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "controller/ParamMemory.h"
#include "ui/core/KeyCodes.h"
#include "ui/core/ScrollView.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/CheckBox.h"
#include "ui/widgets/sliders/ScrubText.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::ListBox;
using UI::Point;

class ListBoxes : public widget_test::WidgetFixture {
 protected:
  ListBoxes() {
    useTestFonts();
    list = new ListBox(frame, root, "List", {}, {}, {}, {}, nullptr, nullptr, {}, {});
    list->selectionChanged.connect([this](const checked_value<unsigned int>& c) { changes.push_back(c); });
    list->keyboardStep.connect([this](int s) { steps.push_back(s); });
  }
  // Numbering starts at 0 on each call, so filling a list that already has rows repeats their
  // names.
  void fill(int n) {
    for (int i = 0; i < n; ++i) list->addItem(String("Row %1").Arg(i));
  }
  // A press and release at the centre of row i, with the modifier keys held.
  void click(unsigned i, unsigned held = 0) {
    setModifierKeys(held);
    const UI::Rect r = list->getItem(i)->getFrameRect();
    const Point at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    mouse(UI::MouseLeftDown, at.x, at.y);
    mouse(UI::MouseLeftUp, at.x, at.y);
    setModifierKeys(0);
  }
  std::vector<unsigned> selectedRows() const {
    std::vector<unsigned> out;
    list->getSelectedIndices(out);
    return out;
  }

  ListBox* list = nullptr;
  std::vector<checked_value<unsigned int>> changes;
  std::vector<int> steps;
};

TEST_F(ListBoxes, RowsStackInTheScrollViewAndInsertionsShiftTheCurrentItem) {
  EXPECT_EQ(list->getWidth(), 200);
  EXPECT_EQ(list->getHeight(), 250);
  fill(3);
  // A position past the end appends the row.
  list->addItem("Late", 99u);
  EXPECT_EQ(list->getItemTexts(), (std::vector<String>{"Row 0", "Row 1", "Row 2", "Late"}));
  // The current item follows its row: inserting at 0 moves it from 1 to 2 and removing row 0 moves
  // it back to 1. Removing the current row itself leaves no current item; no neighbour takes its
  // place.
  list->setSelectedIndex(1, false);
  list->addItem("First", 0u);
  EXPECT_EQ(list->getCurrentItem().get(), 2u);
  EXPECT_EQ(list->getItem(0)->getName(), "ListBoxItem 4") << "named by the count before the insertion";
  EXPECT_EQ(list->getItem(1)->getRect().top, 18);
  EXPECT_TRUE(changes.empty()) << "no signal from code";
  list->removeItem(0);
  EXPECT_EQ(list->getCurrentItem().get(), 1u);
  list->removeItem(1);
  EXPECT_FALSE(list->getCurrentItem().valid());
  // The fallback of 99 turns a failed search into an ordinary mismatch with 2.
  EXPECT_EQ(list->findItem("Late").value_or(99u), 2u);
  EXPECT_FALSE(list->findItem("late").valid());
}

TEST_F(ListBoxes, ARowMadeOutsideMovesIntoTheListAtItsPosition) {
  fill(2);
  list->setSelectedIndex(1, false);
  // The row starts as a child of root. Inserting it has to give it the scroll view as parent,
  // restack the rows below it and shift the current item, just as for a row the list makes itself.
  auto row = std::make_shared<UI::ListBoxItem>(frame, root, "Outside", "Made", 0u, nullptr, 18, false,
                                               checked_value<unsigned int>(), checked_value<unsigned int>(),
                                               checked_value<unsigned int>(), checked_value<unsigned int>(),
                                               checked_value<unsigned int>(), checked_value<unsigned int>(), 0u);
  list->insertItem(row, checked_value<unsigned int>(0u));
  EXPECT_EQ(list->getItemTexts(), (std::vector<String>{"Made", "Row 0", "Row 1"}));
  EXPECT_EQ(row->getParent(), list->getScrollView());
  EXPECT_EQ(list->getItem(1)->getRect().top, 18) << "stacked under the new row";
  EXPECT_EQ(list->getCurrentItem().get(), 2u);
  // An empty pointer is ignored and adds no row.
  list->insertItem(std::shared_ptr<UI::ListBoxItem>(), checked_value<unsigned int>());
  EXPECT_EQ(list->getItemCount(), 3u);
  // The test gives up its reference first, so that removing the row from the list does not leave
  // it alive here.
  row.reset();
  list->removeItem(0);
  EXPECT_EQ(list->getItemTexts(), (std::vector<String>{"Row 0", "Row 1"}));
}

TEST_F(ListBoxes, ClicksSelectAndReclicksNotifyOnlyWhenAsked) {
  fill(5);
  click(2);
  EXPECT_EQ(changes.size(), 1u);
  EXPECT_EQ(list->getCurrentItem().get(), 2u);
  click(2);
  EXPECT_EQ(changes.size(), 1u) << "the current row again: nothing";
  list->setReclickNotifies(true);
  click(2);
  EXPECT_EQ(changes.size(), 2u);
  // Five rows end at 5 * 18 = 90, so y = 240 is in the empty area. The press is consumed there and
  // leaves the selection alone.
  EXPECT_TRUE(mouse(UI::MouseLeftDown, 50, 240)) << "below the last row: handled";
  mouse(UI::MouseLeftUp, 50, 240);
  EXPECT_EQ(list->getCurrentItem().get(), 2u);
  list->clear();
  EXPECT_FALSE(list->onMouseLeftPress(Point(50, 5), 0)) << "no rows: not handled";
}

TEST_F(ListBoxes, CommandTogglesShiftSelectsFromTheAnchor) {
  fill(8);
  list->setMultipleSelection(true);
  click(1);
  // The toggle adds row 3 and also makes it the anchor. The Shift click that follows replaces the
  // selection with the range from 3 to 6, so row 1 drops out.
  click(3, 0x20);
  EXPECT_EQ(selectedRows(), (std::vector<unsigned>{1, 3}));
  click(6, 0x10);
  EXPECT_EQ(selectedRows(), (std::vector<unsigned>{3, 4, 5, 6})) << "from the anchor 3";
  click(0);
  EXPECT_EQ(selectedRows(), std::vector<unsigned>{0});
  // The anchor stays at row 0 while each step moves the other end, first to 1 and then to 2. Shift
  // is given both in the platform's state and in the call's flags.
  setModifierKeys(0x10);
  EXPECT_TRUE(list->onKeyDown(UI::KEY_DOWN, 0x10, false));
  EXPECT_TRUE(list->onKeyDown(UI::KEY_DOWN, 0x10, false));
  setModifierKeys(0);
  EXPECT_EQ(selectedRows(), (std::vector<unsigned>{0, 1, 2}));
}

TEST_F(ListBoxes, TheAnchorStaysInsideTheRows) {
  list->setMultipleSelection(true);
  // Every case starts with six rows and the anchor on the last, 5. Removing rows 5 and 4 leaves 0
  // to 3, so the anchor comes down to 3; removing two rows in front of it gives 5 - 2 = 3;
  // clearing sets it to 0.
  struct Case {
    const char* what;
    void (*change)(ListBox*);
    unsigned anchorAfter;
  } cases[] = {
      {"clear", [](ListBox* l) { l->clear(); }, 0},
      {"remove the anchor row", [](ListBox* l) { l->removeItem(5); l->removeItem(4); }, 3},
      {"remove rows before it", [](ListBox* l) { l->removeItem(0); l->removeItem(0); }, 3},
  };
  for (const Case& c : cases) {
    list->clear();
    fill(6);
    click(5, 0x20);
    ASSERT_EQ(list->getAnchor(), 5u);
    c.change(list);
    EXPECT_EQ(list->getAnchor(), c.anchorAfter) << c.what;
    // An empty list keeps its anchor at 0, so the limit must be at least 1.
    EXPECT_LT(list->getAnchor(), std::max(1u, list->getItemCount())) << c.what;
  }
  // Rows that come back do not inherit a range from a vanished anchor.
  list->clear();
  fill(6);
  click(5, 0x20);
  list->clear();
  fill(6);
  // From anchor 0 the range is rows 0 and 1; a leftover anchor of 5 would have selected 1 to 5.
  click(1, 0x10);
  EXPECT_EQ(selectedRows(), (std::vector<unsigned>{0, 1}));
}

TEST_F(ListBoxes, KeysStepClampAndReportTheStep) {
  fill(40);
  EXPECT_TRUE(list->onKeyDown(UI::KEY_END, 0, false));
  EXPECT_EQ(list->getCurrentItem().get(), 0u) << "without a current item every key selects row 0";
  // A page is the number of whole rows that fit: 250 / 18 is 13.9, cut to 13. keyboardStep reports
  // the same distance.
  EXPECT_TRUE(list->onKeyDown(UI::KEY_PAGEDOWN, 0, false));
  EXPECT_EQ(list->getCurrentItem().get(), 13u) << "250 / 18 rows";
  EXPECT_EQ(steps.back(), 13);
  EXPECT_TRUE(list->onKeyDown(UI::KEY_END, 0, false));
  EXPECT_EQ(list->getCurrentItem().get(), 39u);
  const size_t before = changes.size();
  EXPECT_TRUE(list->onKeyDown(UI::KEY_DOWN, 0, false));
  EXPECT_EQ(changes.size(), before) << "Down on the last row emits nothing";
  EXPECT_TRUE(list->onKeyDown(UI::KEY_LEFT, 0, false));
  EXPECT_EQ(list->getCurrentItem().get(), 38u) << "Left moves like Up";
  // From here on the Right key emits horizontalKey, with false because it is not Left.
  list->setLeftRightKeysSignal(true);
  std::vector<bool> horizontal;
  list->horizontalKey.connect([&horizontal](bool left) { horizontal.push_back(left); });
  EXPECT_TRUE(list->onKeyDown(UI::KEY_RIGHT, 0, false));
  EXPECT_EQ(horizontal, std::vector<bool>{false});
  EXPECT_FALSE(list->onKeyDown('A', 0, false));

  list->clearSelection();
  // With selection disabled the keys scroll: End moves away from the top, Home returns to it, and
  // no selection change is reported.
  list->setSelectionDisabled(true);
  changes.clear();
  EXPECT_TRUE(list->onKeyDown(UI::KEY_END, 0, false));
  EXPECT_GT(list->getScrollView()->getScrollPosition().y, 0);
  EXPECT_TRUE(list->onKeyDown(UI::KEY_HOME, 0, false));
  EXPECT_EQ(list->getScrollView()->getScrollPosition().y, 0);
  EXPECT_TRUE(changes.empty());
}

TEST_F(ListBoxes, IconColumnClicksAndDoubleClicks) {
  list->insertItem("With icon", UI::DIBits::create(UI::Size(10, 10), 0xFFFF0000u), checked_value<unsigned>());
  list->addItem("Plain");
  list->setProperty<bool>("Icon On Left", true);
  std::vector<unsigned> icons, doubles;
  list->iconClicked.connect([&icons](unsigned i) { icons.push_back(i); });
  list->itemDoubleClicked.connect([&doubles](unsigned i) { doubles.push_back(i); });
  // With the icon on the left, x = 5 falls into its column, and y = 9 is the middle of row 0. The
  // press goes to iconClicked in place of a selection. Further down, y = 27 is the middle of row
  // 1.
  mouse(UI::MouseLeftDown, 5, 9);
  mouse(UI::MouseLeftUp, 5, 9);
  EXPECT_EQ(icons, std::vector<unsigned>{0});
  EXPECT_FALSE(list->getCurrentItem().valid()) << "the icon click selects nothing";
  click(1);
  mouse(UI::MouseLeftDoubleClick, 100, 27);
  mouse(UI::MouseLeftUp, 100, 27);
  EXPECT_EQ(doubles, std::vector<unsigned>{1});
}

TEST_F(ListBoxes, TheControlShiftWheelReportsRowsButTheFirst) {
  fill(3);
  std::vector<std::pair<unsigned, float>> wheels;
  list->itemWheel.connect([&wheels](unsigned i, float d) { wheels.emplace_back(i, d); });
  EXPECT_FALSE(list->onMouseWheel(Point(50, 27), -120, 0x18)) << "off by default";
  list->setItemWheelEnabled(true);
  EXPECT_FALSE(list->onMouseWheel(Point(50, 27), -120, 0x10));
  // On row 0 the wheel is consumed but not reported, so two handled calls leave one entry. The
  // reported amount is the delta divided by 120, here -240 / 120 = -2. With 0x10 alone the list
  // had declined the event.
  EXPECT_TRUE(list->onMouseWheel(Point(50, 9), -120, 0x18));
  EXPECT_TRUE(list->onMouseWheel(Point(50, 27), -240, 0x18));
  ASSERT_EQ(wheels.size(), 1u);
  EXPECT_EQ(wheels[0].first, 1u);
  EXPECT_FLOAT_EQ(wheels[0].second, -2.0f);

  // Through the frame: the rows' scroll view leaves such a wheel to the list
  // and scrolls for any other.
  fill(40);
  EXPECT_TRUE(frame->handleMouseEvent(UI::MouseWheel, Point(50, 27), 0x18, -120));
  EXPECT_EQ(wheels.size(), 2u);
  EXPECT_EQ(list->getScrollView()->getScrollPosition().y, 0);
  EXPECT_TRUE(frame->handleMouseEvent(UI::MouseWheel, Point(50, 27), 0, -120));
  EXPECT_EQ(wheels.size(), 2u);
  EXPECT_GT(list->getScrollView()->getScrollPosition().y, 0);
}

TEST_F(ListBoxes, RowsShowValuesAndSwatchesInTheirText) {
  fill(3);
  // A value is appended in decimal and a swatch as six hex digits of red, green and blue. The
  // alpha is mentioned for 0x80 but not for 0xFF.
  list->setItemValue(0, 42u);
  list->setItemColorSwatch(1, 0xFF12AB3Cu);
  list->setItemColorSwatch(2, 0x80FFFFFFu);
  EXPECT_EQ(list->getItem(0)->getDisplayText(), "Row 0: 42");
  EXPECT_EQ(list->getItem(1)->getDisplayText(), "Row 1: 0x12AB3C");
  EXPECT_EQ(list->getItem(2)->getDisplayText(), "Row 2: 0xFFFFFF (alpha: 0x80)");
}

TEST_F(ListBoxes, ColoursCellHeightAndHiddenRows) {
  fill(3);
  // Six different colours are used so that a mixed-up pair cannot pass. Rows already present take
  // the first five; the sixth is kept by the list and reaches a row added afterwards, such as
  // "New".
  list->setItemColors(0xFF010101u, 0xFF020202u, 0xFF030303u, 0xFF040404u, 0xFF050505u, 0xFF060606u);
  EXPECT_FALSE(list->getItem(0)->getHighlightTextColor().valid()) << "existing rows lose it";
  const UI::ListBoxItem* row = list->getItem(0);
  EXPECT_EQ(row->getTextColor().value_or(0u), 0xFF010101u);
  EXPECT_EQ(row->getSelectedTextColor().value_or(0u), 0xFF020202u);
  EXPECT_EQ(row->getHighlightFillColor().value_or(0u), 0xFF030303u);
  EXPECT_EQ(row->getSelectedFillColor().value_or(0u), 0xFF040404u);
  EXPECT_EQ(row->getBackgroundFillColor().value_or(0u), 0xFF050505u);
  const std::vector<checked_value<unsigned int>> stored = {
      list->getItemTextColor(),         list->getItemSelectedTextColor(),   list->getItemHighlightFillColor(),
      list->getItemSelectedFillColor(), list->getItemBackgroundFillColor(), list->getItemHighlightTextColor()};
  // The colours were chosen to follow a formula: index 0 gives 0xFF010101 and index 5 gives
  // 0xFF060606.
  for (unsigned i = 0; i < stored.size(); ++i) EXPECT_EQ(stored[i].value_or(0u), 0xFF000000u + 0x010101u * (i + 1)) << i;
  list->addItem("New");
  EXPECT_EQ(list->getItem(3)->getHighlightTextColor().value_or(0u), 0xFF060606u);
  // The row is hidden before the height changes, so it has to take the new height while it is left
  // out of the stack.
  list->setItemVisible(1, false);
  list->setProperty<int>("Cell Height", 24);
  EXPECT_EQ(list->getItem(0)->getHeight(), 24);
  EXPECT_EQ(list->getItem(2)->getRect().top, 24) << "a hidden row takes no room";
  EXPECT_EQ(list->getItem(3)->getRect().top, 48);
  list->setItemVisible(1, true);
  EXPECT_EQ(list->getItem(1)->getHeight(), 24) << "shown again with the new height";
  EXPECT_EQ(list->getItem(3)->getRect().top, 72);
}

TEST_F(ListBoxes, AnAcceptedInlineEditRenamesTheRowAndReportsTheOldText) {
  // Overriding editInline keeps a real editor from opening. The override notes where the editor
  // would be centred and answers with a preset text, or leaves the text untouched when it refuses.
  struct Editing : ListBox {
    using ListBox::ListBox;
    String answer;
    bool accept = true;
    Point centre;
    bool editInline(const Point& c, int, String& text) override {
      centre = c;
      if (accept) text = answer;
      return accept;
    }
  };
  Editing* e = new Editing(frame, root, "Edit", {}, {}, {}, {}, nullptr, nullptr, {}, {});
  e->setBounds(10, 20, 200, 250);
  e->addItem("Old");
  e->addItem("Other");
  std::vector<std::pair<unsigned, String>> edits;
  e->itemTextEdited.connect([&edits](unsigned i, const String& t) { edits.emplace_back(i, t); });
  e->answer = "New";
  e->editItemText(1u);
  EXPECT_EQ(e->getItemText(1), "New");
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0].second, "Other");
  // The centre is not relative to the list: its top of 20 is added to row 1's top of 18 and half a
  // row.
  EXPECT_EQ(e->centre.y, 20 + 18 + 9);
  // The first call is refused while the answer is still "New"; the second is accepted but returns
  // the text the row already has. Neither counts as an edit.
  e->accept = false;
  e->editItemText(0u);
  e->answer = "Old";
  e->accept = true;
  e->editItemText(0u);
  EXPECT_EQ(edits.size(), 1u) << "cancelled or unchanged: nothing";
  e->editItemText(checked_value<unsigned>());
  EXPECT_EQ(edits.size(), 1u) << "no current item";
}

TEST_F(ListBoxes, ToolTipsForTextsTooWideAndDimmedRowsAfterTheSelection) {
  list->addItem("Short");
  list->addItem(String("A rather long preset name that no list of two hundred pixels can show whole"));
  EXPECT_EQ(list->getItem(0)->getToolTipText(), "");
  EXPECT_EQ(list->getItem(1)->getToolTipText(), list->getItemText(1));
  // An override takes over from the check of whether the text fits. Set to a string, it also
  // survives a later change of the row's text.
  list->getItem(0)->setToolTipOverride(checked_value<String>());
  EXPECT_EQ(list->getItem(0)->getToolTipText(), "Short") << "an unset override gives the text, even when it fits";
  list->getItem(0)->setToolTipOverride(String("Factory preset"));
  list->setItemText(0, "Renamed");
  EXPECT_EQ(list->getItem(0)->getToolTipText(), "Factory preset");

  fill(3);
  list->setDimItemsAfterSelection(true);
  list->setSelectedIndex(2, false);
  // Two rows from above and three new ones make five, so rows 3 and 4 come after the selected row
  // 2 and are dimmed.
  for (unsigned i = 0; i < list->getItemCount(); ++i)
    EXPECT_EQ(list->getItem(i)->getGroupAlpha(), i > 2 ? 125 : 255) << i;
}

TEST_F(ListBoxes, WithAnEllipsisModeLongTextsAreShortenedToTheRow) {
  const String longText("A rather long preset name that no list of two hundred pixels can show whole");
  ListBox* shortening = new ListBox(frame, root, "Short", {}, {}, {}, {}, nullptr, nullptr, {}, {}, UI::TRUNCATE_END);
  shortening->addItem(longText);
  list->addItem(longText);
  // The same text is drawn by a list with an ellipsis mode and by one without, so the difference
  // comes from the mode and not from the font or the width.
  widget_test::RecordingDrawContext plain, shortened;
  list->getItem(0)->draw(plain);
  shortening->getItem(0)->draw(shortened);
  ASSERT_EQ(plain.texts.size(), 1u);
  ASSERT_EQ(shortened.texts.size(), 1u);
  EXPECT_EQ(plain.texts[0].text, longText.StdString()) << "no mode: drawn whole";
  const std::string& s = shortened.texts[0].text;
  ASSERT_GE(s.size(), 3u);
  // These three bytes are the UTF-8 form of a single ellipsis character, hence the length check
  // before substr.
  EXPECT_EQ(s.substr(s.size() - 3), "\xE2\x80\xA6");
  UI::Font* font = canvas->getFont(0u);
  const int w = shortening->getItem(0)->getWidth();
  EXPECT_LT(font->getTextWidth(String(s)), w - 2 * 4) << "narrower than the row less twice the text's x";
}

TEST_F(ListBoxes, RowsEmbedOneScrubTextOrCheckBoxThatOutlivesNoParameter) {
  fill(3);
  auto alpha = std::make_shared<Controller::FloatParamMemory>(String(""), 128.0f, value_range<float>(0.0f, 255.0f));
  auto flag = std::make_shared<Controller::BoolParamMemory>(true);
  UI::ListBoxItem* a = list->getItem(0);
  a->attachScrubText(alpha);
  UI::ScrubText* scrub = a->getScrubText();
  ASSERT_NE(scrub, nullptr);
  EXPECT_EQ(scrub->getName(), "Scrub Text");
  EXPECT_EQ(scrub->getRect(), UI::Rect(4, 28, 2, 15)) << "x = spacing, y = (18 - 13) / 2, 25 x 14";
  EXPECT_EQ(scrub->getDecimals(), 0);
  EXPECT_TRUE(scrub->dottedUnderline);
  // A second call keeps the control that is already there, even though it brings another
  // parameter.
  a->attachScrubText(std::make_shared<Controller::FloatParamMemory>(String(""), 1.0f, value_range<float>(0.0f, 2.0f)));
  EXPECT_EQ(a->getScrubText(), scrub) << "made once";
  UI::ListBoxItem* b = list->getItem(1);
  b->attachCheckBox(flag);
  ASSERT_NE(b->getCheckBox(), nullptr);
  // The check box starts at the same x and y as the scrub text but is 14 by 14.
  EXPECT_EQ(b->getCheckBox()->getRect(), UI::Rect(4, 17, 2, 15));
  EXPECT_TRUE(b->getCheckBox()->isChecked());
  widget_test::RecordingDrawContext dc;
  a->draw(dc);
  ASSERT_FALSE(dc.texts.empty());
  EXPECT_EQ(dc.texts[0].at.x, 35) << "the text moves past the control";

  // The rows hold the only references: rows and controls go without a trace.
  alpha.reset();
  flag.reset();
  list->removeItem(0);
  list->clear();
}

}  // namespace
