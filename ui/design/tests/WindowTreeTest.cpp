/*
 * Checks the window tree tool against a small live frame: its layout, row order and colours,
 * selection in both directions, its filters, and its reaction to windows that go away. The fixture
 * builds the windows first and a test calls make() once its starting state is ready, so earlier
 * changes are covered by the first build and later ones by the tree's own updates. Selection is
 * driven through the aid, through design mode or by a click, and read back from the list's nodes
 * and visible names.
 */
#include "ui/design/WindowTree.h"

#include <string>
#include <vector>

#include "controller/ParamConfigFile.h"
#include "ui/design/mode/Design.h"
#include "ui/design/tests/DesignToolTestSupport.h"
#include "ui/widgets/CheckBox.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/TreeList.h"
#include "ui/widgets/controls/Legend.h"
#include "ui/widgets/simple/SimpleEdit.h"

namespace {

using UI::Window;

std::vector<std::string> strings(const std::vector<String>& v) {
  std::vector<std::string> out;
  for (const String& s : v) out.push_back(s.StdString());
  return out;
}

// A holds A1 and A2, A1 holds A1a, and B stands beside A. Root comes before them and
// FocusIndicator after, which gives the 7 rows the tests count.
class WindowTreeTest : public design_test::ToolFixture {
 protected:
  WindowTreeTest() {
    // A preference left at true would start the tree in lineage mode with its search disabled.
    canvas->getPreferences()->SetBool("WindowTreeShowSelectionOnly", false);
    a = window(nullptr, "A");
    a1 = window(a, "A1");
    a1a = window(a1, "A1a");
    a2 = window(a, "A2");
    b = window(nullptr, "B");
  }
  ~WindowTreeTest() override {
    // As a member the tree would otherwise be destroyed after this body, when the windows its rows
    // stand for are already deleted. Deleting a also frees A1, A1a and A2.
    tree.reset();
    delete b;
    delete a;
  }
  UI::WindowTree& make() {
    tree.reset(new UI::WindowTree(makeToolFrame(650, 400), *aid));
    return *tree;
  }
  UI::TreeList& list() { return *tree->getTreeList(); }
  std::vector<std::string> visible() { return strings(list().getVisibleNames()); }
  // Goes from window to row id to list item. A window without a row has id 0, and a missing item
  // yields an invalid value instead of a null dereference.
  checked_value<unsigned int> rowColor(Window* w) {
    UI::TreeListItem* item = list().findItem(tree->getRowForWindow(w));
    return item ? item->getProperty<unsigned int>("Color") : checked_value<unsigned int>();
  }

  Window *a, *a1, *a1a, *a2, *b;
  std::unique_ptr<UI::WindowTree> tree;
};

TEST_F(WindowTreeTest, BuildsItsControlsAtTheirPlaces) {
  UI::WindowTree& t = make();
  EXPECT_EQ(toolFrame->getRootWindow(), &t);
  EXPECT_TRUE(toolFrame->isDesignSuppressed());
  EXPECT_EQ(t.getSize(), UI::Size(650, 400));
  // Rect takes left, right, top, bottom with inclusive edges: 10 to 639 is 630 columns, the
  // legend's width too, which leaves 10 free on either side of 650.
  EXPECT_EQ(list().getRect(), UI::Rect(10, 639, 10, 329));
  // The legend keeps the height of its own layout.
  EXPECT_EQ(t.getLegend()->getRect().left, 10);
  EXPECT_EQ(t.getLegend()->getRect().top, 336);
  EXPECT_EQ(t.getLegend()->getWidth(), 630);
  EXPECT_EQ(t.getSearchEdit()->getRect(), UI::Rect(144, 309, 356, 373));
  const Window* propertyLabel = t.getChildrenByName().at("Property Label");
  EXPECT_EQ(propertyLabel->getRect().left, 349);
  EXPECT_EQ(t.getPropertyEdit()->getRect().left, propertyLabel->getRect().right + 5);
  EXPECT_EQ(t.getLineageCheckBox()->getRect(), UI::Rect(10, 23, 376, 389));
  EXPECT_EQ(t.getValueFilterCheckBox()->getRect(), UI::Rect(349, 362, 376, 389));
  EXPECT_EQ(t.getValueEdit()->getRect(), UI::Rect(522, 687, 376, 393));
  const char* labels[] = {"Hidden", "Disabled", "Created dynamically", "Has Layout"};
  const unsigned colors[] = {0xFF777777, 0xFFBB0000, 0xFF0000BB, 0xFF00BB00};
  ASSERT_EQ(t.getLegend()->getItemCount(), 4u);
  for (unsigned i = 0; i < 4; ++i) {
    EXPECT_EQ(t.getLegend()->getItem(i).colors.at(0), colors[i]);
    EXPECT_EQ(t.getLegend()->getItem(i).label->getText(), String(labels[i]));
  }
}

TEST_F(WindowTreeTest, RowsFollowThePreOrderOfTheLiveFrameAndTheirState) {
  // Set before make(), so the first build has to read these states. A2 and A1a carry two states
  // each to show which one wins: layout beats hidden, disabled beats factory-made.
  a2->setVisible(false);
  a2->setLayoutName("A2 Layout");
  a1a->setEnabled(false);
  a1a->setCreatedByFactory(true);
  a1->setVisible(false);
  b->setCreatedByFactory(true);
  make();
  EXPECT_EQ(strings(list().getAllNames()), (std::vector<std::string>{"Root", "A", "A1", "A1a", "A2", "B", "FocusIndicator"}));
  EXPECT_EQ(tree->getRowCount(), 7u);
  EXPECT_EQ(visible(), (std::vector<std::string>{"Root", "A", "B", "FocusIndicator"})) << "new rows start closed";
  const struct {
    Window* window;
    checked_value<unsigned int> color;
  } cases[] = {
      {a2, checked_value<unsigned int>(0xFF00BB00u)},   // hidden, but has a layout
      {a1a, checked_value<unsigned int>(0xFFBB0000u)},  // disabled and made by the factory
      {a1, checked_value<unsigned int>(0xFF777777u)},
      {b, checked_value<unsigned int>(0xFF0000BBu)},
  };
  for (const auto& c : cases) EXPECT_EQ(rowColor(c.window), c.color) << c.window->getName().StdString();
  EXPECT_EQ(rowColor(a), rowColor(frame->getTopLevelWindow(0))) << "a plain window keeps the default colour";
  for (Window* w : {a, a1, a1a, a2, b}) EXPECT_EQ(tree->getWindowForRow(tree->getRowForWindow(w)), w);
}

TEST_F(WindowTreeTest, WithoutALiveFrameTheTreeIsEmptyAndItsCommandsActOnNothing) {
  aid->setLiveFrame(nullptr);
  make();
  EXPECT_EQ(tree->getRowCount(), 0u);
  EXPECT_TRUE(list().getAllNames().empty());
  // No expectation follows these three calls; they pass by returning with no row to act on.
  tree->selectNextWindow();
  tree->selectPreviousWindow();
  tree->showSelectedChildren(true);
  aid->setLiveFrame(frame);
  EXPECT_EQ(tree->getRowCount(), 7u) << "a new live frame rebuilds";
}

TEST_F(WindowTreeTest, ADesignSelectionOpensItsAncestorsAndSelectsItsRow) {
  make();
  // Only A1a is named, yet A and A1 have to open for its row to show, and opening A brings A2 into
  // view as well. The ancestors are opened but not selected.
  aid->setSelection({a1a});
  EXPECT_EQ(visible(), (std::vector<std::string>{"Root", "A", "A1", "A1a", "A2", "B", "FocusIndicator"}));
  const std::shared_ptr<UI::TreeNode> node = list().findNode("A1a");
  ASSERT_TRUE(node);
  EXPECT_TRUE(node->selected);
  EXPECT_FALSE(list().findNode("A")->selected);
  aid->setSelection({b, a2});
  EXPECT_FALSE(list().findNode("A1a")->selected);
  EXPECT_TRUE(list().findNode("B")->selected);
  EXPECT_TRUE(list().findNode("A2")->selected);
}

TEST_F(WindowTreeTest, ClickingARowSelectsItsWindowInDesignMode) {
  switchDesignOn();
  make();
  UI::TreeListItem* item = list().findItem(tree->getRowForWindow(b));
  ASSERT_TRUE(item && item->isVisible());
  UI::Point p = centre(item);
  clickTool(p.x + 60, p.y);
  EXPECT_EQ(frame->getDesign()->getSelection(), std::vector<Window*>{b});
  EXPECT_EQ(aid->getSelection(), std::vector<Window*>{b}) << "design mode reports it to the aid";
  EXPECT_TRUE(list().findNode("B")->selected);
}

TEST_F(WindowTreeTest, NextAndPreviousMoveOverVisibleRows) {
  switchDesignOn();
  make();
  // Design mode adds top-level windows of its own, so the last row is asked for, not assumed to be
  // FocusIndicator.
  Window* last = frame->getTopLevelWindows().back();
  tree->selectNextWindow();
  EXPECT_EQ(frame->getDesign()->getSelection(), std::vector<Window*>{frame->getTopLevelWindow(0)})
      << "next with no selection takes the first row";
  aid->setSelection({});
  list().setSelection({});
  tree->selectPreviousWindow();
  EXPECT_EQ(frame->getDesign()->getSelection(), std::vector<Window*>{last}) << "previous with none takes the last";
  tree->selectNextWindow();
  EXPECT_EQ(frame->getDesign()->getSelection(), std::vector<Window*>{last}) << "the last row stays selected";
  tree->selectPreviousWindow();
  // The rows are still closed, so visible rows and top-level windows match one to one and the row
  // before the last is at size() - 2.
  EXPECT_EQ(frame->getDesign()->getSelection(),
            std::vector<Window*>{frame->getTopLevelWindows()[frame->getTopLevelWindows().size() - 2]});
  frame->getDesign()->setSelection({a});
  // Design mode's own top-level windows follow B.
  std::vector<std::string> after;
  for (std::size_t i = frame->getTopLevelIndex(b).get() + 1; i < frame->getTopLevelWindows().size(); ++i)
    after.push_back(frame->getTopLevelWindows()[i]->getName().StdString());
  const auto with = [&after](std::vector<std::string> rows) {
    rows.insert(rows.end(), after.begin(), after.end());
    return rows;
  };
  // Only A itself opens: A1 shows, but stays closed over A1a.
  tree->showSelectedChildren(true);
  EXPECT_EQ(visible(), with({"Root", "A", "A1", "A2", "B"}));
  tree->showSelectedChildren(false);
  EXPECT_EQ(visible(), with({"Root", "A", "B"}));
}

TEST_F(WindowTreeTest, SearchIgnoresAsciiCaseAndShowsTheLineageAndEverythingBelow) {
  Window* deep = window(a1a, "Gain Knob");
  Window* inner = window(deep, "Inner");
  make();
  aid->setSelection({inner});  // opens the rows on the way
  aid->setSelection({});
  // Gain Knob is the one match. A, A1 and A1a stay as its lineage and Inner as its child, while
  // Root, A2, B and FocusIndicator drop out.
  tree->getSearchEdit()->setText("GAIN");
  EXPECT_EQ(visible(), (std::vector<std::string>{"A", "A1", "A1a", "Gain Knob", "Inner"}));
  tree->getSearchEdit()->setText("");
  EXPECT_EQ(visible(), (std::vector<std::string>{"Root", "A", "A1", "A1a", "Gain Knob", "Inner", "A2", "B", "FocusIndicator"}))
      << "rows opened by the search stay open";
}

TEST_F(WindowTreeTest, LineageEmptiesAndDisablesTheSearchAndIsRemembered) {
  make();
  // Gives the checkbox a filter to clear; without text here the empty-search checks below would
  // prove nothing.
  tree->getSearchEdit()->setText("a");
  aid->setSelection({a1a});
  ASSERT_TRUE(clickToolAt(tree->getLineageCheckBox()));
  EXPECT_TRUE(tree->getLineageSetting()->get());
  EXPECT_FALSE(tree->getSearchEdit()->isEnabled());
  EXPECT_EQ(tree->getSearchEdit()->getText(), String(""));
  EXPECT_EQ(list().getNameFilter(), String(""));
  EXPECT_EQ(visible(), (std::vector<std::string>{"A", "A1", "A1a"}));

  // The tree is the tool frame's root window, so it goes first; the frame is then detached from
  // its native view and deleted before make() asks for another.
  tree.reset();
  EXPECT_TRUE(canvas->getPreferences()->GetBool("WindowTreeShowSelectionOnly", false));
  toolFrame->attachNativeView(nullptr, nullptr);
  delete toolFrame;
  make();
  EXPECT_TRUE(tree->getLineageCheckBox()->isChecked()) << "read back from the preferences";
  EXPECT_FALSE(tree->getSearchEdit()->isEnabled());
  ASSERT_TRUE(clickToolAt(tree->getLineageCheckBox()));
  EXPECT_TRUE(tree->getSearchEdit()->isEnabled());
  EXPECT_EQ(tree->getSearchEdit()->getText(), String(""));
}

TEST_F(WindowTreeTest, PropertyFilterAndItsValueFilter) {
  a1a->addProperty<String>("Tag", "String", String("x"));
  b->addProperty<String>("Tag", "String", String("y"));
  make();
  // The value is typed while its checkbox is off, so the first check must find both Tag owners,
  // A1a with x and B with y. Ticking the box then drops B.
  tree->getValueEdit()->setText("x");
  tree->getPropertyEdit()->setText("Tag");
  EXPECT_EQ(visible(), (std::vector<std::string>{"A", "A1", "A1a", "B"})) << "the value counts only when checked";
  ASSERT_TRUE(clickToolAt(tree->getValueFilterCheckBox()));
  EXPECT_EQ(visible(), (std::vector<std::string>{"A", "A1", "A1a"}));
  tree->getPropertyEdit()->setText("Nothing Has This");
  EXPECT_TRUE(visible().empty());
  tree->getPropertyEdit()->setText("");
  EXPECT_EQ(visible().front(), "Root") << "without a property name the value filter does nothing";
}

TEST_F(WindowTreeTest, RemovedWindowsLeaveNoRowsBehind) {
  make();
  aid->setSelection({a1a});
  // 7 rows less A1 and A1a leaves 5. The fixture still deletes A later, which relies on A1 having
  // left its parent here.
  delete a1;  // takes A1a with it
  EXPECT_EQ(tree->getRowForWindow(a1), 0u);
  EXPECT_EQ(tree->getRowForWindow(a1a), 0u);
  EXPECT_EQ(tree->getRowCount(), 5u);
  EXPECT_EQ(strings(list().getAllNames()), (std::vector<std::string>{"Root", "A", "A2", "B", "FocusIndicator"}));
  // A1a was the selected window when it was deleted, so neither stepping on nor rebuilding may
  // bring its row back.
  tree->selectNextWindow();
  tree->rebuild();
  EXPECT_EQ(tree->getRowCount(), 5u);
}

TEST_F(WindowTreeTest, TheAidOpensTheTreeInItsOwnPanel) {
  // make() is not called, so the fixture's own tree stays null and the reset() in its destructor
  // does nothing.
  aid->showWindowTree();
  UI::WindowTree* shown = aid->getWindowTree();
  ASSERT_TRUE(shown);
  ASSERT_TRUE(aid->getWindowTreeHost());
  EXPECT_EQ(aid->getWindowTreeHost()->getFrame()->getRootWindow(), shown);
  EXPECT_EQ(shown->getRowCount(), 7u);
  EXPECT_EQ(shown->getSize(), UI::Size(650, 400)) << "the panel's first content size";
  aid->showWindowTree();
  EXPECT_EQ(aid->getWindowTree(), shown) << "made once";
}

}  // namespace
