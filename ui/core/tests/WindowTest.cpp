/*
 * Checks the base window class on a real canvas and frame whose host only records the rectangles
 * to redraw. Most tests build a small tree, change one window and then read back tree order,
 * absolute positions, recorded rectangles or the hook counters of ProbeWindow. Rectangles are
 * written left, right, top, bottom with inclusive edges, so a window 100 wide at 0 spans 0 to 99.
 * Building a tree can itself record rectangles, so tests clear the list just before the step they
 * measure. Later tests cover drawing, default handlers, properties, palettes, layout files and
 * moves between frames.
 */
#include "ui/core/Window.h"

#include <cstdio>
#include <fstream>
#include <map>

#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app-frame/CommandManager.h"
#include "devtools/automation/TestAutomation.h"
#include "ui/core/Palette.h"
#include "ui/core/tests/WindowTestSupport.h"

namespace {

using UI::Point;
using UI::Rect;
using UI::Window;
using window_test::ProbeWindow;
using window_test::RecordingDrawContext;

class WindowTree : public window_test::WindowFixture {
 protected:
  WindowTree() { canvas->setKeyWindowTracking(false); }
  // A null parent makes a top-level window of the fixture's frame. The raw pointer is not the
  // caller's to delete unless the window was set not to go with its parent; the tree or the frame
  // cleans up the rest.
  ProbeWindow* make(Window* parent, const char* name, int x, int y, int w, int h) {
    ProbeWindow* win = new ProbeWindow(frame, parent, name);
    win->setBounds(x, y, w, h);
    return win;
  }
};

// ---- Tree -------------------------------------------------------------------

TEST_F(WindowTree, DuplicateNamesKeepTheFirstInTheIndex) {
  ProbeWindow* root = make(nullptr, "Root", 0, 0, 100, 100);
  Window* a1 = new Window(frame, root, "A");
  Window* a2 = new Window(frame, root, "A");
  // The hook runs on the parent, which is fully built, so ProbeWindow's override counts even
  // children that are plain windows.
  EXPECT_EQ(root->childrenAdded, 2);
  EXPECT_EQ(root->findChild("A"), a1);
  EXPECT_EQ(root->getChildCount(), 2u);
  delete a2;
  // The index by name holds a1, so deleting its namesake a2 must not drop the entry "A".
  EXPECT_EQ(root->findChild("A"), a1);
  EXPECT_EQ(root->childrenRemoved, 1);
  delete a1;
  EXPECT_EQ(root->findChild("A"), nullptr);
  EXPECT_EQ(root->getChild(0), nullptr);
  EXPECT_FALSE(root->indexOfChild(a1).valid());
}

TEST_F(WindowTree, RaiseAndLowerReorderSiblings) {
  Window* root = make(nullptr, "Root", 0, 0, 100, 100);
  Window* a = new Window(frame, root, "a");
  Window* b = new Window(frame, root, "b");
  Window* c = new Window(frame, root, "c");
  const auto order = [root]() {
    String s;
    for (Window* w : root->getChildren()) s += w->getName();
    return s.StdString();
  };
  // With no argument, raise moves a window to the end of the child list, which is the top: abc
  // becomes bca.
  a->raise();
  EXPECT_EQ(order(), "bca");
  // With a sibling as argument the window lands directly beneath it, not at the bottom: a goes
  // just before c, so bca becomes bac.
  a->lower(c);
  EXPECT_EQ(order(), "bac");
  c->lower();
  EXPECT_EQ(order(), "cba");
  // Likewise, raise with a sibling puts c directly after b and not on top: cba becomes bca.
  c->raise(b);
  EXPECT_EQ(order(), "bca");
  EXPECT_EQ(a->getIndexInParent(), 2u);
  EXPECT_TRUE(root->isAncestorOf(a));
  EXPECT_FALSE(a->isAncestorOf(a));
  EXPECT_TRUE(a->isAncestorOf(a, true));
  EXPECT_FALSE(root->isAncestorOf(nullptr, true));
}

TEST_F(WindowTree, DestroyingAParentDeletesOwnedChildrenAndDetachesTheOthers) {
  Window* root = make(nullptr, "Root", 10, 10, 100, 100);
  Window* owned = new Window(frame, root, "Owned");
  Window* kept = make(root, "Kept", 5, 5, 10, 10);
  // Such a child outlives its parent: it is detached and becomes a top-level window of the same
  // frame, so this test has to delete it itself.
  kept->setDeleteWithParent(false);
  bool ownedGone = false;
  owned->getDestroyingSignal().connect([&ownedGone]() { ownedGone = true; });
  delete root;
  EXPECT_TRUE(ownedGone);
  EXPECT_EQ(kept->getParent(), nullptr);
  EXPECT_TRUE(frame->getTopLevelIndex(kept).valid());
  delete kept;
}

TEST_F(WindowTree, SetParentMovesTheSubtreeAndRefusesImpossibleMoves) {
  Window* first = make(nullptr, "First", 100, 100, 50, 50);
  ProbeWindow* second = make(nullptr, "Second", 300, 300, 50, 50);
  Window* child = make(first, "Child", 10, 10, 10, 10);
  Window* grandChild = make(child, "GrandChild", 1, 2, 3, 3);
  second->setGroupAlpha(100);

  child->setParent(second);
  EXPECT_EQ(child->getParent(), second);
  EXPECT_EQ(first->findChild("Child"), nullptr);
  // The sum of the new chain: 300 + 10 + 1 = 311 and 300 + 10 + 2 = 312. Moving the child has to
  // refresh cached values in its whole subtree, the alpha below included.
  EXPECT_EQ(grandChild->getAbsolutePosition(), Point(311, 312));
  EXPECT_EQ(grandChild->getSubtreeAlpha(), 100);

  // The three moves that follow must change nothing, so the counter of added children is compared
  // with its value from here. Accepting the last one would make a cycle in the tree.
  const int added = second->childrenAdded;
  child->setParent(second);  // already there
  child->setParent(child);   // itself
  child->setParent(grandChild);  // its own subtree
  EXPECT_EQ(second->childrenAdded, added);
  EXPECT_EQ(child->getParent(), second);
}

// ---- Geometry ---------------------------------------------------------------

TEST_F(WindowTree, SetBoundsInvalidatesExactlyTheOldAndNewAreas) {
  ProbeWindow* win = make(nullptr, "W", 0, 0, 100, 50);
  // Taken after make(), whose own setBounds call can already have run a layout.
  const int layouts = win->layouts;
  invalidated().clear();
  win->setBounds(0, 0, 100, 50);
  EXPECT_TRUE(invalidated().empty());
  EXPECT_EQ(win->layouts, layouts);

  win->setBounds(10, 0, 100, 50);  // overlapping: one union
  ASSERT_EQ(invalidated().size(), 1u);
  // The old area spans x 0 to 99 and the new one 10 to 109, so their union is 0 to 109.
  EXPECT_EQ(invalidated()[0], Rect(0, 109, 0, 49));

  invalidated().clear();
  win->setBounds(1010, 0, 100, 50);  // disjoint: old, then new
  ASSERT_EQ(invalidated().size(), 2u);
  EXPECT_EQ(invalidated()[0], Rect(10, 109, 0, 49));
  EXPECT_EQ(invalidated()[1], Rect(1010, 1109, 0, 49));
  // Both calls changed only the position, yet each ran layoutChildren once. Unchanged bounds, as
  // in the first call, run none.
  EXPECT_EQ(win->layouts, layouts + 2);

  invalidated().clear();
  win->hide();
  // Hiding invalidates the old area itself, so the list is cleared again before the move under
  // test.
  invalidated().clear();
  win->setBounds(0, 0, 10, 10);
  EXPECT_TRUE(invalidated().empty());
  EXPECT_EQ(win->layouts, layouts + 3);  // laid out also while hidden
}

TEST_F(WindowTree, MovesUpdateAbsolutePositionsOfTheSubtree) {
  Window* root = make(nullptr, "Root", 100, 200, 500, 500);
  Window* child = make(root, "Child", 10, 20, 100, 100);
  Window* grandChild = make(child, "GrandChild", 1, 2, 10, 10);
  EXPECT_EQ(grandChild->getAbsolutePosition(), Point(111, 222));
  root->setBounds(0, 0, 500, 500);
  EXPECT_EQ(grandChild->getAbsolutePosition(), Point(11, 22));
  // The absolute position (11, 22) with a size of 10 by 10 gives 11 to 20 and 22 to 31, both ends
  // included.
  EXPECT_EQ(grandChild->getFrameRect(), Rect(11, 20, 22, 31));
  // Takes frame coordinates and stores parent-relative ones: the child now stands at (10, 20), so
  // (50, 60) becomes (40, 40).
  grandChild->setFrameBounds(50, 60, 10, 10);
  EXPECT_EQ(grandChild->getRect(), Rect(40, 49, 40, 49));
  // Cut by the child's area (10..109, 20..119).
  grandChild->setBounds(95, 95, 30, 30);
  // Uncut, the window would cover 105 to 134 and 115 to 144 in the frame.
  EXPECT_EQ(grandChild->getVisibleFrameRect(), Rect(105, 109, 115, 119));
}

TEST_F(WindowTree, FixedSizesKeepTheLockedDimension) {
  Window* win = make(nullptr, "W", 0, 0, 120, 10);
  win->setFixedWidth(120);
  EXPECT_TRUE(win->isFixedWidth());
  // The locked width wins over the 300 asked for, while the free height follows to 20.
  win->setBounds(0, 0, 300, 20);
  EXPECT_EQ(win->getSize(), UI::Size(120, 20));
  win->setFixedHeight(7);  // differs: resized, then locked
  EXPECT_EQ(win->getSize(), UI::Size(120, 7));
  win->setBounds(0, 0, 1, 1);
  EXPECT_EQ(win->getSize(), UI::Size(120, 7));
  // Setting a fixed size replaces earlier locks, so 120 by 7 can still become 30 by 40.
  win->setFixedSize(30, 40);
  EXPECT_EQ(win->getSize(), UI::Size(30, 40));
}

TEST_F(WindowTree, SetPositionPlacesTheAnchor) {
  struct Case {
    int anchor;
    Point topLeft;
  } cases[] = {{0, Point(100, 100)}, {1, Point(79, 100)}, {2, Point(100, 90)},
               {3, Point(79, 90)},   {4, Point(90, 95)},   {9, Point(100, 100)}};
  // The odd width shows the rounding: for anchor 4, the centre, 21 / 2 gives 10, so the left edge
  // is 100 - 10 = 90. Anchor 1 subtracts the full width (79), 2 the full height (90) and 3 both.
  // The unknown anchor 9 acts like 0, the top left.
  Window* win = make(nullptr, "W", 0, 0, 21, 10);
  for (const Case& c : cases) {
    win->setPosition(100, 100, c.anchor);
    EXPECT_EQ(Point(win->getRect().left, win->getRect().top), c.topLeft) << c.anchor;
    EXPECT_EQ(win->getSize(), UI::Size(21, 10));
  }
}

// ---- Visibility, focus and opacity ------------------------------------------------

TEST_F(WindowTree, AlphasCombineSubtractively) {
  // Each level subtracts what is missing from 255, and the result stops at 0. With groups 100 and
  // 200 the subtree gets 100 + 200 - 255 = 45. With subtree 128 and own alpha 128 the effective
  // value is 1, where multiplying would give about 64. A window's own alpha does not enter its
  // subtree value.
  struct Case {
    unsigned char parentGroup, childGroup, childOwn, subtree, effective;
  } cases[] = {
      {255, 255, 128, 255, 128}, {128, 255, 128, 128, 1}, {100, 255, 100, 100, 0},
      {100, 100, 255, 0, 0},     {100, 200, 255, 45, 45},
  };
  for (const Case& c : cases) {
    Window* parent = make(nullptr, "P", 0, 0, 10, 10);
    Window* child = make(parent, "C", 0, 0, 10, 10);
    parent->setGroupAlpha(c.parentGroup);
    child->setGroupAlpha(c.childGroup);
    child->setAlpha(c.childOwn);
    EXPECT_EQ(child->getSubtreeAlpha(), c.subtree);
    EXPECT_EQ(child->getEffectiveAlpha(), c.effective);
    delete parent;
  }
  // A child made under a faded parent starts faded.
  Window* parent = make(nullptr, "P", 0, 0, 10, 10);
  parent->setGroupAlpha(150);
  Window* late = new Window(frame, parent, "Late");
  EXPECT_EQ(late->getEffectiveAlpha(), 150);
}

TEST_F(WindowTree, SetAlphaOnAHiddenWindowNotifiesButDoesNotInvalidate) {
  ProbeWindow* win = make(nullptr, "W", 0, 0, 10, 10);
  win->hide();
  invalidated().clear();
  win->setAlpha(40);
  // Setting the same value again must not notify, so the counter stays at 1.
  win->setAlpha(40);
  EXPECT_EQ(win->alphaChanges, 1);
  EXPECT_EQ(win->getEffectiveAlpha(), 40);
  EXPECT_TRUE(invalidated().empty());
}

TEST_F(WindowTree, HidingMovesFocusOutAndStillInvalidatesTheOldArea) {
  Window* root = make(nullptr, "Root", 0, 0, 100, 100);
  Window* panel = make(root, "Panel", 10, 10, 50, 50);
  Window* field = make(panel, "Field", 5, 5, 10, 10);
  field->setFocus();
  ASSERT_EQ(frame->getFocusWindow(), field);
  EXPECT_TRUE(panel->containsFocus());

  panel->setEnabled(false);  // only the focused window itself loses focus
  EXPECT_EQ(frame->getFocusWindow(), field);

  bool shown = true;
  panel->getVisibilityChangedSignal().connect([&shown](bool v) { shown = v; });
  invalidated().clear();
  panel->hide();
  EXPECT_FALSE(shown);
  // The focused field is inside the panel, and hiding any ancestor has to take the focus away from
  // it. No other window receives it here.
  EXPECT_EQ(frame->getFocusWindow(), nullptr);
  EXPECT_FALSE(field->isFocused());
  ASSERT_FALSE(invalidated().empty());
  // The area must be recorded although the panel already counts as hidden, or its old pixels would
  // stay on screen.
  EXPECT_EQ(invalidated().back(), Rect(10, 59, 10, 59));

  // A window inside a hidden parent invalidates nothing when hidden.
  invalidated().clear();
  field->hide();
  EXPECT_TRUE(invalidated().empty());
  EXPECT_FALSE(field->isShowing());
  EXPECT_TRUE(field->isShowing(panel) == false);
  field->show();
  // The check stops at the given ancestor and leaves that one out: the panel is still hidden, but
  // the field's own flag is set again.
  EXPECT_TRUE(field->isShowing(panel));
  EXPECT_FALSE(field->isShowing());
}

TEST_F(WindowTree, InvalidateCutsWindowRelativeRectanglesOnly) {
  Window* win = make(nullptr, "W", 100, 100, 50, 50);
  invalidated().clear();
  // In the frame this is 90 to 170 by 140 to 160, which is then cut to the window's 100 to 149 on
  // both axes.
  win->invalidate(Rect(-10, 70, 40, 60));
  // The true flag marks frame coordinates, which are passed on uncut even where they reach beyond
  // the window.
  win->invalidate(Rect(90, 170, 140, 160), true);
  ASSERT_EQ(invalidated().size(), 2u);
  EXPECT_EQ(invalidated()[0], Rect(100, 149, 140, 149));
  EXPECT_EQ(invalidated()[1], Rect(90, 170, 140, 160));
  win->hide();
  invalidated().clear();
  win->invalidate();
  EXPECT_TRUE(invalidated().empty());
  // The last flag forces the request through although the window is hidden; the plain call before
  // it recorded nothing.
  win->invalidate(checked_value<Rect>(), false, true);
  EXPECT_EQ(invalidated().size(), 1u);
}

// ---- Drawing --------------------------------------------------------------------

TEST_F(WindowTree, DrawVisitsDrawableChildrenInOrderWithOwnOriginAndClip) {
  Window* root = new Window(frame, nullptr, "Root");  // draws nothing of its own
  root->setBounds(100, 100, 100, 100);
  make(root, "Bottom", 10, 10, 20, 20);
  make(root, "Clipped", 90, 90, 40, 40);       // sticks out of the root
  // Of the five children only Bottom and Clipped may draw. Zero alpha, an empty area and the
  // hidden flag each make the parent skip a child before its draw is called.
  ProbeWindow* faded = make(root, "Faded", 0, 0, 10, 10);
  faded->setAlpha(0);
  make(root, "Thin", 50, 50, 0, 10);           // 0 pixels wide
  ProbeWindow* hidden = make(root, "Hidden", 0, 0, 10, 10);
  hidden->hide();

  RecordingDrawContext dc;
  dc.setClip(Rect(0, 1999, 0, 999));
  root->draw(dc);
  ASSERT_EQ(dc.fills.size(), 2u);
  EXPECT_EQ(dc.fills[0].rect, Rect(110, 129, 110, 129));
  EXPECT_EQ(dc.fills[0].clip, Rect(110, 129, 110, 129));
  EXPECT_EQ(dc.fills[1].rect, Rect(190, 229, 190, 229));
  // The fill keeps its full rectangle, and only the clip is cut to the root's right and bottom
  // edge at 199.
  EXPECT_EQ(dc.fills[1].clip, Rect(190, 199, 190, 199));
  // Clip and origin are restored.
  EXPECT_EQ(dc.getClip(), Rect(0, 1999, 0, 999));
  EXPECT_EQ(dc.getOrigin(), Point(0, 0));
  EXPECT_TRUE(canvas->getPaintingStack().empty());

  // A clip that misses a child skips it.
  dc.fills.clear();
  // This clip lies inside the root but ends at 105, short of Bottom, which starts at 110. Faded
  // and Hidden do overlap it and must still be skipped.
  dc.setClip(Rect(100, 105, 100, 105));
  root->draw(dc);
  EXPECT_TRUE(dc.fills.empty());
}

// ---- Virtual operations -----------------------------------------------------------

class CommandCatcher : public Window {
 public:
  using Window::Window;
  using Window::executeCommand;
  // Overriding this overload would hide the base's other ones, hence the using declaration above.
  // The overload that takes a name builds the invocation and ends up here.
  bool executeCommand(const Command::CommandInvocation& invocation) override {
    caught = invocation.id;
    return true;
  }
  String caught;
};

TEST_F(WindowTree, DefaultOperationsForwardAndAnswer) {
  ProbeWindow* win = make(nullptr, "W", 30, 40, 21, 11);
  // ProbeWindow overrides only the press handler, so a count of 1 shows that the default double
  // click forwards to it.
  EXPECT_TRUE(win->onMouseLeftDoubleClick(Point(1, 1), 0));
  EXPECT_EQ(win->presses, 1);

  CommandCatcher* catcher = new CommandCatcher(frame, nullptr, "Catcher");
  EXPECT_TRUE(catcher->executeCommand("X", nullptr));
  EXPECT_STREQ(catcher->caught.CStr(), "X");

  TestAutomation::Response result;
  TestAutomation::Request args;
  // Request names are case-sensitive, and an unknown one leaves the response empty.
  EXPECT_FALSE(win->handleAutomationRequest("info", args, result));
  EXPECT_TRUE(result.getValues().empty());
  ASSERT_TRUE(win->handleAutomationRequest("Info", args, result));
  EXPECT_EQ(result.getInt("screen-x"), 30);
  EXPECT_EQ(result.getInt("screen-y"), 40);
  EXPECT_EQ(result.getInt("width"), 21);
  EXPECT_EQ(result.getInt("height"), 11);
  EXPECT_TRUE(result.getBool("visible"));
  EXPECT_TRUE(result.getBool("enabled"));
  EXPECT_FALSE(result.getBool("focused", true));
  ASSERT_TRUE(win->handleAutomationRequest("GetScreenPos", args, result));
  EXPECT_EQ(result.getInt("x"), 30);
  EXPECT_EQ(result.getInt("y"), 40);

  UI::Native::DragInfo copyDrag({String("text")}, 1), moveDrag({String("text")}, 2);
  EXPECT_TRUE(win->onDragEnter(Point(), copyDrag));
  EXPECT_FALSE(win->onDragOver(Point(), moveDrag));
  // The default drop handler takes nothing, even for a drag that onDragEnter accepted, so a drop
  // target has to override it.
  EXPECT_FALSE(win->onDrop(Point(), copyDrag));
}

TEST_F(WindowTree, ColorChangesAreDetectedAgainstTheCachedValue) {
  ProbeWindow* win = make(nullptr, "W", 0, 0, 10, 10);
  const unsigned initial = win->getColor();
  // Writing the value that the window already holds must not count as a change. The new value
  // below gives one hook call and one invalidation.
  win->setProperty<unsigned>("Color", initial);
  EXPECT_EQ(win->colorChanges, 0);
  invalidated().clear();
  win->setProperty<unsigned>("Color", 0xFF123456u);
  EXPECT_EQ(win->colorChanges, 1);
  EXPECT_EQ(win->getColor(), 0xFF123456u);
  EXPECT_EQ(invalidated().size(), 1u);
}

TEST_F(WindowTree, MetricsGrowWithZeros) {
  Window* win = make(nullptr, "W", 0, 0, 10, 10);
  // Setting index 3 in an empty list grows it to 4 entries. Index 4 is then one past the end and
  // gives an invalid result, not a zero.
  win->setMetric(3, 7, true);
  ASSERT_EQ(win->getMetrics().size(), 4u);
  EXPECT_EQ(win->getMetrics()[0], 0);
  EXPECT_EQ(win->getMetric(3).get(), 7);
  EXPECT_FALSE(win->getMetric(4).valid());
}

TEST_F(WindowTree, ToolTipsComeFromTheOwner) {
  Window* owner = make(nullptr, "Owner", 0, 0, 10, 10);
  Window* inner = make(owner, "Inner", 0, 0, 5, 5);
  EXPECT_FALSE(inner->hasToolTip());
  owner->setProperty<String>("ToolTip", String("Gain"));
  inner->setToolTipOwner(owner);
  EXPECT_STREQ(inner->getToolTipText().CStr(), "Gain");
  EXPECT_TRUE(inner->hasToolTip());
  owner->setProperty<String>("ToolTip", String(""));
  EXPECT_FALSE(inner->hasToolTip());
  // A dynamic tooltip counts as present even while its text is empty.
  owner->setDynamicToolTip(true);
  EXPECT_TRUE(inner->hasToolTip());
}

TEST_F(WindowTree, PaletteLookupsGoThroughTheCanvas) {
  ProbeWindow* win = make(nullptr, "W", 0, 0, 10, 10);
  EXPECT_FALSE(win->getPaletteColor("FillColor").valid());
  UI::Palette* palette = new UI::Palette;
  palette->setColor("FillColor", 0xFF00FF00u);
  palette->setInt("SizeInt", 4);
  canvas->setPalette(palette);
  EXPECT_EQ(win->getPaletteColor("FillColor").get(), 0xFF00FF00u);
  EXPECT_EQ(win->getPaletteInt("SizeInt").get(), 4);
  // Palette entries are looked up by kind, so a name set as a colour is not found as an alpha.
  EXPECT_FALSE(win->getPaletteAlpha("FillColor").valid());

  Window* child = new ProbeWindow(frame, win, "Child");
  (void)child;
  // The argument true passes the notice on to the children. The count of 1 also shows that
  // setPalette alone did not call the window's hook.
  win->notifyPaletteChanged(true);
  EXPECT_EQ(win->paletteChanges, 1);
  EXPECT_EQ(static_cast<ProbeWindow*>(child)->paletteChanges, 1);
}

}  // namespace

namespace {

// Counts the calls of OnLayoutLoaded, which must come only after a load that succeeded.
class LayoutProbe : public UI::Window {
 public:
  using Window::Window;
  void OnLayoutLoaded() override { ++loaded; }
  int loaded = 0;
};

TEST_F(WindowTree, OwnLayoutFileIsLoadedByPathAndNamesTheWindow) {
  // mkdtemp writes the final name into this buffer, so it has to be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/TsWindowLayoutXXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string path = std::string(pattern) + "/Panel.layout";
  std::ofstream(path) << "<?xml version=\"1.0\" standalone=\"yes\" ?>\n<TsCanvasLayout-1>"
                         "<Child Name=\"A\" X=\"5\" Y=\"6\" Width=\"7\" Height=\"8\"/></TsCanvasLayout-1>\n";
  LayoutProbe* panel = new LayoutProbe(frame, nullptr, "Panel");
  Window* a = new Window(frame, panel, "A");

  EXPECT_FALSE(panel->loadLayoutNamed(""));
  EXPECT_FALSE(panel->loadLayoutFromPath(""));
  EXPECT_FALSE(panel->loadLayout());  // no name yet
  EXPECT_FALSE(panel->saveLayout(true));
  EXPECT_EQ(panel->loaded, 0);

  ASSERT_TRUE(panel->loadLayoutFromPath(path.c_str()));
  // The layout name is the file name without directory and extension, and a successful load from a
  // path sets it.
  EXPECT_STREQ(panel->getLayoutName().CStr(), "Panel");
  EXPECT_EQ(panel->loaded, 1);
  // X 5 with width 7 spans 5 to 11, and Y 6 with height 8 spans 6 to 13. The same rectangle is
  // remembered as the layout rectangle, from which restoreLayoutSize takes 7 by 8 after the window
  // was shrunk.
  EXPECT_EQ(a->getRect(), Rect(5, 11, 6, 13));
  EXPECT_EQ(a->getLayoutRect(), Rect(5, 11, 6, 13));
  a->setBounds(0, 0, 1, 1);
  a->restoreLayoutSize();
  EXPECT_EQ(a->getSize(), UI::Size(7, 8));
  // The file has to go first, because rmdir removes only an empty directory.
  std::remove(path.c_str());
  rmdir(pattern);
}

TEST_F(WindowTree, MovingToAnotherFrameLeavesTheOldTabOrder) {
  Window* root = make(nullptr, "Root", 0, 0, 100, 100);
  Window* panel = make(root, "Panel", 0, 0, 50, 50);
  Window* field = make(panel, "Field", 0, 0, 10, 10);
  Window* other = make(root, "Other", 60, 60, 10, 10);
  frame->setTabOrder({field, other, panel});
  UI::Frame* second = new UI::Frame(canvas.get(), Point(0, 0), Rect(0, 99, 0, 99));
  // With a null parent the panel becomes top-level in the given frame. Its whole subtree changes
  // frame, so both panel and field leave the old tab order and only other remains.
  panel->setParent(nullptr, second);
  EXPECT_EQ(frame->getTabOrder(), std::vector<Window*>{other});
  EXPECT_EQ(field->getFrame(), second);
  EXPECT_EQ(panel->getParent(), nullptr);
  EXPECT_TRUE(second->getTopLevelIndex(panel).valid());
  EXPECT_FALSE(frame->getTopLevelIndex(panel).valid());
  // The fixture's host deletes only its own frame, so the test deletes this one while the canvas
  // still exists.
  delete second;
}

TEST_F(WindowTree, DeleteOrDetachChildrenKeepsTheUnownedOnes) {
  Window* root = make(nullptr, "Root", 0, 0, 100, 100);
  new Window(frame, root, "Owned");
  Window* kept = make(root, "Kept", 0, 0, 10, 10);
  kept->setDeleteWithParent(false);
  root->deleteOrDetachChildren();
  EXPECT_EQ(root->getChildCount(), 0u);
  EXPECT_EQ(kept->getParent(), nullptr);
  EXPECT_TRUE(frame->getTopLevelIndex(kept).valid());
  delete kept;  // the frame deletes only the top-level windows it owns
}

}  // namespace
