/*
 * Checks a list box made of several columns, each a ListBox of its own, addressed by column and
 * row number. The fixture connects the box's signals to vectors, so a test drives the box with the
 * mouse, with keys or through its methods and then compares what was reported. User clicks are
 * expected to emit signals, while operations from code change the selection silently. Methods
 * given a missing column must do nothing or answer 0, unset or null, and the tests rely on that
 * for columns past the end and for destroyed ones.
 */
#include "ui/widgets/saffron/SaffronMultiListBox.h"

#include <memory>
#include <utility>
#include <vector>

#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"
#include "ui/widgets/controls/ListBox.h"
#include "ui/widgets/saffron/SaffronProperListBox.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::ListBox;
using UI::ListBoxItem;
using UI::Point;
using UI::SaffronMultiListBox;
using Event = std::pair<unsigned, unsigned>;

class MultiListBoxes : public widget_test::WidgetFixture {
 protected:
  MultiListBoxes() { useTestFonts(); }
  // The box is a child of root and is not deleted by the tests. Its columns get no bounds here, so
  // a test that clicks must set them itself.
  SaffronMultiListBox* make(unsigned columns) {
    auto* box = new SaffronMultiListBox(frame, root, "Plugin MulitListBox", columns);
    wire(box);
    return box;
  }
  void wire(SaffronMultiListBox* box) {
    box->setBounds(0, 0, 400, 200);
    // The box is also passed as the tracked object, tying the connection to its lifetime. An unset
    // row goes to cleared, because calling get() on it would have no row to return.
    box->selectionChanged.connect(box, [this](unsigned c, const checked_value<unsigned>& r) {
      if (r.valid())
        selections.push_back({c, r.get()});
      else
        cleared.push_back(c);
    });
    box->itemDoubleClicked.connect(box, [this](unsigned c, unsigned r) { doubleClicks.push_back({c, r}); });
  }
  // Adds straight to the column, so the column must exist. The texts run from "Row 0" to "Row rows
  // - 1".
  static void fill(SaffronMultiListBox* box, unsigned column, int rows) {
    for (int i = 0; i < rows; ++i) box->getColumn(column)->addItem(String("Row %1").Arg(i));
  }
  // The centre of a row, in frame coordinates.
  static Point centreOf(SaffronMultiListBox* box, unsigned column, unsigned row) {
    // The row must exist, since getItem() answers null for a missing one. The result moves with
    // the column, so set the column's bounds before asking.
    const UI::Rect r = box->getItem(column, row)->getFrameRect();
    return Point((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // Makes an item outside any column, for tests of the box's own addItem(). The unset values leave
  // its optional settings at their defaults.
  std::shared_ptr<ListBoxItem> row(const char* text) {
    return std::make_shared<ListBoxItem>(frame, root, "Made", String(text), 0u, nullptr, 18, false,
                                         checked_value<unsigned int>(), checked_value<unsigned int>(),
                                         checked_value<unsigned int>(), checked_value<unsigned int>(),
                                         checked_value<unsigned int>(), checked_value<unsigned int>(), 0u);
  }
  std::vector<Event> selections, doubleClicks;
  std::vector<unsigned> cleared;  // columns that reported no row
};

TEST_F(MultiListBoxes, ColumnsAreNamedByTheirNumberUnlessNamed) {
  SaffronMultiListBox* none = make(0);
  EXPECT_EQ(none->getColumnCount(), 0u);
  EXPECT_EQ(none->getDynamicLayout(), UI::Window::LayoutFactoryMade);
  SaffronMultiListBox* three = make(3);
  ASSERT_EQ(three->getColumnCount(), 3u);
  for (unsigned i = 0; i < 3; ++i) {
    EXPECT_EQ(three->getColumn(i)->getName(), String("Column%1").Arg(i));
    EXPECT_EQ(three->getColumn(i)->getParent(), three);
  }
  none->AddColumn(String("Manufacturer Column"));
  none->AddColumn(String("Plugin Column"));
  ListBox* third = none->AddColumn(checked_value<String>());
  // An unnamed column takes its index as its number. Two columns are already there, so this one is
  // "Column2", even though the others have names of their own.
  EXPECT_EQ(third->getName(), String("Column2"));
  EXPECT_EQ(none->getColumn(1)->getName(), String("Plugin Column"));
}

TEST_F(MultiListBoxes, TheFactoryMakesTheColumns) {
  int made = 0;
  // The factory receives the name already chosen, which is why the second column is still called
  // "Column1". It runs inside the constructor, so made is 2 before the box is wired.
  auto* box = new SaffronMultiListBox(frame, root, "Box", 2, [&made](UI::Frame* f, UI::Window* parent, const String& name) {
    ++made;
    return new UI::SaffronProperListBox(f, parent, name, true, checked_value<unsigned int>(),
                                        checked_value<unsigned int>(), checked_value<unsigned int>(),
                                        checked_value<unsigned int>(), UI::SaffronProperListBox::Normal);
  });
  wire(box);
  EXPECT_EQ(made, 2);
  ASSERT_NE(dynamic_cast<UI::SaffronProperListBox*>(box->getColumn(1)), nullptr);
  EXPECT_EQ(box->getColumn(1)->getName(), String("Column1"));
  // Factory columns are wired like plain ones.
  box->getColumn(1)->setBounds(200, 0, 200, 200);
  // Column 1 now covers x 200 to 399 of the 400 wide box, so a click at a row's centre reaches it
  // and must be reported as column 1, row 2.
  fill(box, 1, 3);
  mouse(UI::MouseLeftDown, centreOf(box, 1, 2).x, centreOf(box, 1, 2).y);
  mouse(UI::MouseLeftUp, centreOf(box, 1, 2).x, centreOf(box, 1, 2).y);
  EXPECT_EQ(selections, std::vector<Event>({{1u, 2u}}));
}

TEST_F(MultiListBoxes, ClicksAndDoubleClicksReportTheirColumn) {
  SaffronMultiListBox* box = make(2);
  box->getColumn(0)->setBounds(0, 0, 200, 200);
  box->getColumn(1)->setBounds(200, 0, 200, 200);
  fill(box, 0, 5);
  fill(box, 1, 5);
  const Point c02 = centreOf(box, 0, 2);
  mouse(UI::MouseLeftDown, c02.x, c02.y);
  mouse(UI::MouseLeftUp, c02.x, c02.y);
  EXPECT_EQ(selections, std::vector<Event>({{0u, 2u}}));
  EXPECT_EQ(box->getSelectedIndex(0).get(), 2u);
  const Point c14 = centreOf(box, 1, 4);
  // The handler is called directly and takes a point relative to the column, so the column's
  // absolute position is subtracted from the frame coordinates.
  EXPECT_TRUE(box->getColumn(1)->onMouseLeftDoubleClick(c14 - box->getColumn(1)->getAbsolutePosition(), 0));
  EXPECT_EQ(doubleClicks, std::vector<Event>({{1u, 4u}}));
}

// A column that reports its selection gone is passed on without a row, not
// as row 0.
TEST_F(MultiListBoxes, AClearedColumnSelectionReportsNoRow) {
  SaffronMultiListBox* box = make(2);
  fill(box, 1, 3);
  // The column's signal is emitted by hand, first with row 0 and then unset, to show that the box
  // keeps the two apart.
  box->getColumn(1)->selectionChanged(checked_value<unsigned int>(0u));
  box->getColumn(1)->selectionChanged(checked_value<unsigned int>());
  EXPECT_EQ(selections, std::vector<Event>({{1u, 0u}}));
  EXPECT_EQ(cleared, std::vector<unsigned>{1u});
}

TEST_F(MultiListBoxes, LeftAndRightMoveTheFocusWithoutWrapping) {
  SaffronMultiListBox* box = make(3);
  for (unsigned c = 0; c < 3; ++c) fill(box, c, 3);
  ListBox* first = box->getColumn(0);
  ListBox* last = box->getColumn(2);
  frame->setFocus(first);
  // At the edge the key still counts as handled although the focus stays where it is.
  EXPECT_TRUE(first->onKeyDown(UI::KEY_LEFT, 0, false));
  EXPECT_EQ(frame->getFocusWindow(), first) << "no wrap to the last column";
  EXPECT_TRUE(first->onKeyDown(UI::KEY_RIGHT, 0, false));
  EXPECT_EQ(frame->getFocusWindow(), box->getColumn(1));
  EXPECT_TRUE(box->getColumn(1)->onKeyDown(UI::KEY_RIGHT, 0, false));
  EXPECT_EQ(frame->getFocusWindow(), last);
  EXPECT_TRUE(last->onKeyDown(UI::KEY_RIGHT, 0, false));
  EXPECT_EQ(frame->getFocusWindow(), last) << "no wrap to the first column";
  EXPECT_TRUE(last->onKeyDown(UI::KEY_LEFT, 0, false));
  EXPECT_EQ(frame->getFocusWindow(), box->getColumn(1));
  EXPECT_FALSE(first->getCurrentItem().valid()) << "the arrows moved no selection";
  // Up and Down still move the selection inside a column.
  box->selectItem(1, 0, false);
  EXPECT_TRUE(box->getColumn(1)->onKeyDown(UI::KEY_DOWN, 0, false));
  EXPECT_EQ(box->getSelectedIndex(1).get(), 1u);
  // Without a focused column the keys change nothing.
  frame->setFocus(nullptr);
  // The key is sent to the first column, but the move starts from the frame's focused window. With
  // none focused there is no starting column, and the key is still handled.
  EXPECT_TRUE(first->onKeyDown(UI::KEY_RIGHT, 0, false));
  EXPECT_EQ(frame->getFocusWindow(), nullptr);
}

TEST_F(MultiListBoxes, ItemOperationsByColumn) {
  SaffronMultiListBox* box = make(2);
  box->addItem(1, row("B"), checked_value<unsigned int>());
  box->addItem(1, row("Same"), checked_value<unsigned int>());
  // Given row 0, this goes in front, while the unset positions append. The column ends as A, B,
  // Same, Same, so the first "Same" is row 2.
  box->addItem(1, row("A"), checked_value<unsigned int>(0u));
  box->addItem(1, row("Same"), checked_value<unsigned int>());
  EXPECT_EQ(box->getItemCount(1), 4u);
  EXPECT_EQ(box->getItem(1, 0)->getText(), String("A"));
  EXPECT_EQ(box->findItem(1, "Same").get(), 2u) << "the first of two matches";
  EXPECT_FALSE(box->findItem(1, "None").valid());
  EXPECT_EQ(box->getItem(1, 4), nullptr);
  box->selectItem(1, 9, true);
  EXPECT_FALSE(box->getSelectedIndex(1).valid()) << "a row past the end selects nothing";
  box->selectItem(1, 2, true);
  EXPECT_TRUE(box->getItem(1, 2)->isSelected());
  // Taking A away leaves B, Same, Same, and the selected item slides from row 2 to row 1. Removing
  // row 1 next therefore hits the selection itself.
  box->removeItem(1, 0);
  EXPECT_EQ(box->getSelectedIndex(1).get(), 1u) << "removing a row above moves the selection up";
  box->removeItem(1, 1);
  EXPECT_FALSE(box->getSelectedIndex(1).valid()) << "removing the selected row clears it";
  box->selectItem(1, 0, false);
  box->clearSelection(1);
  EXPECT_FALSE(box->getSelectedIndex(1).valid());
  EXPECT_FALSE(box->getItem(1, 0)->isSelected());
  box->clearColumn(1);
  EXPECT_EQ(box->getItemCount(1), 0u);
  EXPECT_EQ(box->getItemCount(0), 0u);
  EXPECT_TRUE(selections.empty()) << "operations from code emit nothing";

  // Column 2 of a two-column box: nothing happens, queries answer 0, unset or null.
  box->addItem(0, row("Kept"), checked_value<unsigned int>());
  box->selectItem(0, 0, false);
  // The calls on column 2 must not fall through to a real column. Column 0 holds a selected item
  // so that the checks below would notice.
  box->addItem(2, row("Lost"), checked_value<unsigned int>());
  box->removeItem(2, 0);
  box->clearColumn(2);
  box->clearSelection(2);
  box->selectItem(2, 0, false);
  EXPECT_EQ(box->getItemCount(2), 0u);
  EXPECT_FALSE(box->getSelectedIndex(2).valid());
  EXPECT_FALSE(box->findItem(2, "Kept").valid());
  EXPECT_EQ(box->getItem(2, 0), nullptr);
  EXPECT_EQ(box->getItemCount(0), 1u);
  EXPECT_EQ(box->getSelectedIndex(0).get(), 0u);

  // A column destroyed on its own leaves a gap that answers like a missing column.
  delete box->getColumn(0);
  EXPECT_EQ(box->getColumn(0), nullptr);
  EXPECT_EQ(box->getItemCount(0), 0u);
  box->addItem(0, row("Gone"), checked_value<unsigned int>());
  EXPECT_EQ(box->getItem(0, 0), nullptr);
  box->addItem(1, row("Here"), checked_value<unsigned int>());
  frame->setFocus(box->getColumn(1));
  // The only neighbour to the left is the gap, so the focus has nowhere to go and stays on column
  // 1.
  EXPECT_TRUE(box->getColumn(1)->onKeyDown(UI::KEY_LEFT, 0, false));
  EXPECT_EQ(frame->getFocusWindow(), box->getColumn(1));
}

}  // namespace
