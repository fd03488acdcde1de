/*
 * Checks the tree list: its numbered nodes, filters, selection, row layout, row drawing and
 * connector lines. Nodes are added under the window of their parent node, and the scroll view then
 * holds the rows of the listed ones. The fixture builds one list, records each selection signal
 * and offers helpers to add nodes and read back names and row positions. Tests that look at row
 * positions or item visibility call relayout() or an operation that updates the rows first, while
 * the visible names can be read straight after a change. Expected pixels follow from a row height
 * of 18 and an indent of 16 per level.
 */
#include "ui/widgets/TreeList.h"

#include <string>
#include <vector>

#include "ui/core/ScrollView.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Point;
using UI::Rect;
using UI::TreeList;
using UI::TreeListItem;
using UI::TreeNode;

// Converts to standard strings so that the results can be compared with plain literal lists.
std::vector<std::string> strings(const std::vector<String>& v) {
  std::vector<std::string> out;
  for (const String& s : v) out.push_back(s.StdString());
  return out;
}

class TreeLists : public widget_test::WidgetFixture {
 protected:
  TreeLists() {
    useTestFonts();
    list = new TreeList(frame, root, "Tree");
    list->setBounds(0, 0, 300, 200);
    // Keeps the full list of ids from each signal, so a test can check the latest selection or
    // that nothing was emitted.
    list->selectionChanged.connect(list, [this](const std::vector<unsigned int>& ids) { emitted.push_back(ids); });
  }
  // A window for a node to stand for.
  UI::Window* window(const char* name) {
    UI::Window* w = new UI::Window(frame, root, name);
    w->setBounds(0, 0, 1, 1);
    return w;
  }
  // The parent is named by its window, not by its node, and a null parent makes a root node. Use
  // it only where the add must succeed, since it unwraps the id unchecked.
  unsigned add(const char* name, UI::Window* parent, UI::Window* w) {
    return list->addItem(String(name), false, parent, w).get();
  }
  std::vector<std::string> visible() { return strings(list->getVisibleNames()); }
  // Gives the position of a node's row inside the scroll view, or (-1, -1) when none of its
  // entries is that row.
  Point rowPosition(unsigned id) {
    for (const UI::ScrollView::Entry& e : list->getScrollView()->getEntries())
      if (e.window == list->findItem(id)) return e.position;
    return Point(-1, -1);
  }
  TreeList* list;
  std::vector<std::vector<unsigned int>> emitted;
};

TEST_F(TreeLists, IdsGrowAndNodesNestUnderTheirWindowsNodes) {
  UI::Window* a = window("A");
  UI::Window* b = window("B");
  EXPECT_EQ(add("A", nullptr, a), 1u);
  EXPECT_EQ(add("B", a, b), 2u);
  EXPECT_EQ(list->findNode("A")->depth, 1);
  EXPECT_EQ(list->findNode("B")->depth, 2);
  EXPECT_EQ(list->findItem(2)->getName(), String("Tree List Item 'B' (ID 2)"));
  EXPECT_EQ(list->findItem(2)->getWidth(), 600);
  // A parent window without a node makes the add fail, and no id is used up by it.
  EXPECT_FALSE(list->addItem("Orphan", false, window("Unknown"), nullptr).valid());
  list->removeItem(2);
  // Id 2 was just removed but is not given out again. Numbering also continues across clear(),
  // which is why the last node gets 4.
  EXPECT_EQ(add("C", a, window("C")), 3u);
  list->clear();
  EXPECT_FALSE(list->addItem("Again", false, a, nullptr).valid()) << "the old tree's windows have no nodes";
  EXPECT_EQ(add("D", nullptr, nullptr), 4u);
}

TEST_F(TreeLists, NewNodesAreCollapsedUntilToggled) {
  UI::Window* a = window("A");
  add("A", nullptr, a);
  const unsigned child = add("Child", a, window("Child"));
  list->relayout();
  EXPECT_EQ(visible(), std::vector<std::string>({"A"}));
  EXPECT_FALSE(list->findItem(child)->isVisible());
  list->onItemToggled(list->findNode("A"));
  EXPECT_EQ(visible(), std::vector<std::string>({"A", "Child"}));
  // The child is the second row, so it sits one row height down at y = 18, and two rows make a
  // content height of 36.
  EXPECT_EQ(rowPosition(child), Point(0, 18));
  EXPECT_EQ(list->getScrollView()->getContentSize().height, 36);
  EXPECT_EQ(list->getAllNames(), std::vector<String>({"A", "Child"}));
}

TEST_F(TreeLists, TheNameFilterListsMatchesTheirAncestorsAndWhatTheyExpand) {
  UI::Window* top = window("Top");
  UI::Window* match = window("xAbz");
  add("Top", nullptr, top);
  add("xAbz", top, match);
  add("Other", top, window("Other"));
  add("child of match", match, window("c"));
  list->findNode("Top")->collapsed = false;
  list->findNode("xAbz")->collapsed = false;
  // The filter is trimmed and put in lower case, and names are compared without regard to case, so
  // "ab" finds "xAbz". Top is listed as the ancestor of a match, and the match's child because the
  // match is expanded; Other is neither.
  list->setNameFilter("  AB ");
  EXPECT_EQ(list->getNameFilter(), String("ab"));
  EXPECT_EQ(visible(), std::vector<std::string>({"Top", "xAbz", "child of match"}));
  list->findNode("xAbz")->collapsed = true;
  EXPECT_EQ(visible(), std::vector<std::string>({"Top", "xAbz"}));
  list->setNameFilter("nothing");
  EXPECT_TRUE(visible().empty());
  // The connector overlay has to be emptied together with the rows, or lines would remain without
  // rows.
  EXPECT_TRUE(list->getLineOverlay()->getRows().empty());
}

TEST_F(TreeLists, LineageModeShowsTheSelectedPathOnceRevealed) {
  UI::Window* top = window("Top");
  UI::Window* mid = window("Mid");
  add("Top", nullptr, top);
  add("Sibling", nullptr, window("Sibling"));
  add("Mid", top, mid);
  const unsigned leaf = add("Leaf", mid, window("Leaf"));
  list->setSelection({leaf});
  // Setting the selection from code emits no signal; the signals recorded in the other tests come
  // from key and mouse operations.
  EXPECT_TRUE(emitted.empty());
  list->selectedLineageOnly = true;
  list->relayout();
  // Sibling is outside the selected path and drops out. Top is still collapsed, so the rest of the
  // path appears only after revealSelection().
  EXPECT_EQ(visible(), std::vector<std::string>({"Top"}));
  list->revealSelection();
  EXPECT_EQ(visible(), std::vector<std::string>({"Top", "Mid", "Leaf"}));
  EXPECT_TRUE(list->findItem(leaf)->isVisible());
}

TEST_F(TreeLists, ThePropertyFilterListsWindowsWithThePropertyAndExpandsThem) {
  UI::Window* top = window("Top");
  UI::Window* tagged = window("Tagged");
  tagged->setProperty<String>("ToolTip", String("tip"));
  add("Holder", nullptr, nullptr);
  add("Top", nullptr, top);
  add("Tagged", top, tagged);
  add("Plain", top, window("Plain"));
  list->setPropertyNameFilter("ToolTip");
  // Every window has "ToolTip": the windowless holder is the one left out.
  EXPECT_EQ(visible(), std::vector<std::string>({"Top", "Tagged", "Plain"}));
  EXPECT_FALSE(list->findNode("Top")->collapsed);
  // Adding a value narrows the list to Tagged, whose property holds "tip", and Top stays as its
  // ancestor.
  list->setPropertyValueFilter(true, "tip");
  EXPECT_EQ(visible(), std::vector<std::string>({"Top", "Tagged"}));
  EXPECT_EQ(list->findNode("Tagged")->getFilterPropertyValue().get(), String("tip"));
  EXPECT_FALSE(list->findNode("Holder")->getFilterPropertyValue().valid());
}

TEST_F(TreeLists, TheKeyboardMovesASingleSelectionAlongTheVisibleRows) {
  for (const char* n : {"One", "Two", "Three"}) add(n, nullptr, window(n));
  list->relayout();
  // With nothing selected, moving down starts at the first row, and moving up, further below,
  // starts at the last.
  list->selectNext();
  EXPECT_EQ(emitted.back(), std::vector<unsigned int>({1u}));
  list->selectNext();
  EXPECT_EQ(emitted.back(), std::vector<unsigned int>({2u}));
  list->selectNext();
  list->selectNext();
  EXPECT_EQ(emitted.back(), std::vector<unsigned int>({3u})) << "the last row stays selected";
  EXPECT_FALSE(list->findNode("Two")->selected);
  list->setSelection({});
  list->selectPrevious();
  EXPECT_EQ(emitted.back(), std::vector<unsigned int>({3u}));
  list->selectPrevious();
  EXPECT_EQ(emitted.back(), std::vector<unsigned int>({2u}));
}

TEST_F(TreeLists, PressesSelectAloneAddWithShiftAndToggleWithCommand) {
  UI::Window* a = window("A");
  add("A", nullptr, a);
  const unsigned hidden = add("Hidden", a, window("Hidden"));
  add("B", nullptr, window("B"));
  list->relayout();
  // Selects a node inside a collapsed parent. The plain press on A must deselect it although it
  // has no visible row.
  list->setSelection({hidden});
  list->onItemPressed(list->findNode("A"));
  EXPECT_EQ(emitted.back(), std::vector<unsigned int>({1u})) << "a plain press clears hidden nodes too";
  setModifierKeys(0x10);
  list->onItemPressed(list->findNode("B"));
  // Ids follow the order of adding: A is 1, Hidden is 2 and B is 3. Shift keeps A and adds B, then
  // Command takes A out again and leaves B.
  EXPECT_EQ(emitted.back(), std::vector<unsigned int>({1u, 3u}));
  setModifierKeys(0x20);
  list->onItemPressed(list->findNode("A"));
  EXPECT_EQ(emitted.back(), std::vector<unsigned int>({3u}));
}

TEST_F(TreeLists, RemovingARowMovesTheFollowingRowsUpWithoutARelayout) {
  for (const char* n : {"One", "Two", "Three", "Four"}) add(n, nullptr, window(n));
  list->relayout();
  // The fourth row starts at 3 * 18 = 54. Once the second is removed, it must move to 36 at once,
  // with no relayout() call in between.
  EXPECT_EQ(rowPosition(4), Point(0, 54));
  list->removeItem(2);
  EXPECT_EQ(list->findItem(2), nullptr);
  EXPECT_EQ(rowPosition(3), Point(0, 18));
  EXPECT_EQ(rowPosition(4), Point(0, 36));
  EXPECT_EQ(list->getLineOverlay()->getRows().size(), 3u);
  // An id without a node: the call only has to return.
  list->removeItem(99);
}

// Two children have no window and two share one, so a window does not identify a node here.
// Removal has to go through the nodes themselves, or some children would be left behind.
TEST_F(TreeLists, RemovalReachesEveryChildEvenWhenTheyShareAWindow) {
  UI::Window* top = window("Top");
  add("Top", nullptr, top);
  const unsigned first = add("No window 1", top, nullptr);
  const unsigned second = add("No window 2", top, nullptr);
  UI::Window* shared = window("Shared");
  const unsigned third = add("Shared 1", top, shared);
  const unsigned fourth = add("Shared 2", top, shared);
  list->removeItem(1);
  for (unsigned id : {first, second, third, fourth}) EXPECT_EQ(list->findItem(id), nullptr) << id;
  EXPECT_TRUE(list->getAllNodes().empty());
}

TEST_F(TreeLists, RowsDrawTheirBoxSignAndHighlight) {
  UI::Window* a = window("A");
  add("xxABCyy", nullptr, a);
  const unsigned leaf = add("Leaf", a, window("Leaf"));
  list->relayout();
  TreeListItem* parentRow = list->findItem(1);
  widget_test::RecordingDrawContext collapsed;
  parentRow->draw(collapsed);
  ASSERT_GE(collapsed.fills.size(), 2u);
  // The box reaches 4 pixels to each side of its centre (16, 9): 12..20 across and 5..13 down. The
  // second fill is its inside, one pixel smaller all round.
  EXPECT_EQ(collapsed.fills[0].rect, Rect(12, 20, 5, 13)) << "9 x 9 box at x = 16";
  EXPECT_EQ(collapsed.fills[0].color, 0xFF000000u);
  EXPECT_EQ(collapsed.fills[1].rect, Rect(13, 19, 6, 12));
  ASSERT_EQ(collapsed.lines.size(), 2u) << "a plus sign";
  EXPECT_EQ(collapsed.lines[0].from, Point(14, 9));
  // The horizontal stroke of the plus starts at (14, 9) and the vertical one at (16, 7). An
  // expanded row has only one stroke.
  EXPECT_EQ(collapsed.lines[1].from, Point(16, 7));

  list->setNameFilter("abc");
  widget_test::RecordingDrawContext highlighted;
  parentRow->draw(highlighted);
  UI::Font* font = canvas->getFont();
  const int textX = 26;
  // Finds where "A" begins after "xx" by measuring "xxA" and taking off "A", so the spacing
  // between the last x and the A is included.
  const int start = textX + font->getTextWidth("xxA") - font->getTextWidth("A");
  bool found = false;
  for (const auto& f : highlighted.fills)
    if (f.color == 0xFFFFFF00u) {
      found = true;
      // The highlight starts one pixel before the match and covers the full row height, 0..17.
      EXPECT_EQ(f.rect, Rect(start - 1, start + font->getTextWidth("ABC"), 0, 17));
      EXPECT_EQ(f.alpha, 136u);
    }
  EXPECT_TRUE(found);
  list->setNameFilter("");

  parentRow->onMouseLeftPress(Point(16, 9), 0);  // the box: toggles
  EXPECT_EQ(visible(), std::vector<std::string>({"xxABCyy", "Leaf"}));
  widget_test::RecordingDrawContext expanded;
  parentRow->draw(expanded);
  EXPECT_EQ(expanded.lines.size(), 1u) << "a minus sign";
  // The box's right edge is x = 20, so a press at 21 falls on the row and selects it instead of
  // toggling.
  parentRow->onMouseLeftPress(Point(21, 9), 0);  // one pixel outside: selects
  EXPECT_TRUE(list->findNode("xxABCyy")->selected);

  TreeListItem* leafRow = list->findItem(leaf);
  widget_test::RecordingDrawContext leafDc;
  leafRow->draw(leafDc);
  // A leaf one level deeper has its box 16 pixels further right, and the smaller box reaches 2
  // pixels to each side: 30..34 and 7..11.
  EXPECT_EQ(leafDc.fills[0].rect, Rect(30, 34, 7, 11)) << "a 5 x 5 box at x = 32";
  EXPECT_EQ(leafDc.fills[0].color, 0xFF888888u);
  EXPECT_TRUE(leafDc.lines.empty());
  leafRow->onMouseLeftPress(Point(32, 9), 0);
  EXPECT_TRUE(list->findNode("Leaf")->selected) << "a leaf's box selects";
}

TEST_F(TreeLists, TheNameIsRenderedOnceUntilFontNameOrColourChange) {
  add("Row", nullptr, window("Row"));
  TreeListItem* row = list->findItem(1);
  widget_test::RecordingDrawContext dc;
  row->draw(dc);
  row->draw(dc);
  // Two draws with nothing changed in between share one rendering of the name.
  EXPECT_EQ(row->getRenderCount(), 1);
  ASSERT_FALSE(dc.blits.empty());
  EXPECT_EQ(dc.blits[0].at, Point(26, 2));
  row->setProperty<unsigned int>("Color", 0xFF00FF00u);
  row->draw(dc);
  EXPECT_EQ(row->getRenderCount(), 2);
  // The name is written straight into the node without telling the row, so the row must notice the
  // difference when it next draws.
  list->findNode("Row")->name = String("Renamed");
  row->draw(dc);
  EXPECT_EQ(row->getRenderCount(), 3);
}

// One overlay test: the depth of each row from top to bottom, and the dotted lines expected for
// them in drawing order.
struct OverlayCase {
  std::vector<int> depths;
  std::vector<std::vector<int>> lines;  // vertical flag, position, from, to
};

TEST_F(TreeLists, ConnectorLinesJoinEachParentToItsChildren) {
  // A row's middle is 18 * row + 9 and a level's x is 16 * depth. For depths 1, 2, 2 the children
  // lie at y = 27 and 45, each with a horizontal line from 16 to 32, and one vertical line at x =
  // 16 runs from the parent's middle, 9, to the last child, 45. A line that enters a leaf at depth
  // 3 ends at 48. A single row needs no lines.
  const OverlayCase cases[] = {
      {{1, 2, 2}, {{0, 27, 16, 32}, {0, 45, 16, 32}, {1, 16, 9, 45}}},
      {{1, 2, 3, 1}, {{0, 27, 16, 32}, {1, 16, 9, 27}, {0, 45, 32, 48}, {1, 32, 27, 45}}},
      {{1}, {}},
  };
  for (const OverlayCase& c : cases) {
    std::vector<std::shared_ptr<TreeNode>> rows;
    // The nodes differ only in depth, so the lines have to come from the depths and the row order
    // alone.
    for (int d : c.depths) rows.push_back(std::make_shared<TreeNode>(String("n"), d, 0u, list, nullptr, nullptr));
    list->getLineOverlay()->setRows(rows);
    widget_test::RecordingDrawContext dc;
    list->getLineOverlay()->draw(dc);
    // Stops on a wrong count, since the loop below indexes the recorded lines by the expected
    // ones.
    ASSERT_EQ(dc.dotted.size(), c.lines.size());
    for (size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(dc.dotted[i].vertical, c.lines[i][0] == 1) << i;
      EXPECT_EQ(dc.dotted[i].position, c.lines[i][1]) << i;
      EXPECT_EQ(dc.dotted[i].from, c.lines[i][2]) << i;
      EXPECT_EQ(dc.dotted[i].to, c.lines[i][3]) << i;
    }
  }
}

}  // namespace
