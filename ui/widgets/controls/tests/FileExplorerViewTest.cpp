#include "ui/widgets/controls/FileExplorerView.h"

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/ConfigFile.h"
#include "ui/core/KeyCodes.h"
#include "ui/core/ScrollBar.h"
#include "ui/graphics/DIBits.h"
#include "ui/widgets/controls/tests/FileExplorerTestSupport.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::FileExplorerView;
using UI::Point;
using file_explorer_test::ScratchFolder;
using file_explorer_test::ScriptedView;

class Browsers : public widget_test::WidgetFixture {
 protected:
  Browsers() {
    useTestFonts();
    view = new ScriptedView(frame, root);
    view->setBounds(0, 0, 200, 190);
    view->fileMoved.connect([this](const String& a, const String& b) { moves.emplace_back(a, b); });
    view->fileSelected.connect([this](const String& p, bool) { selected.push_back(p); });
    view->folderSelected.connect([this](const String& p, bool) { selected.push_back(p); });
    view->selectionChanged.connect([this]() { ++changes; });
  }
  // Left press and release on a row slot (view coordinates = frame coordinates).
  void click(int slot, unsigned flags = 0, int x = 100) {
    mouse(UI::MouseLeftDown, x, slot * 19 + 9, flags);
    mouse(UI::MouseLeftUp, x, slot * 19 + 9, flags);
  }
  bool key(unsigned code) { return view->onKeyDown(code, 0, false); }
  std::vector<std::string> rowNames() const {
    std::vector<std::string> out;
    for (const auto& r : view->getRows()) out.push_back(r.name.StdString());
    return out;
  }
  static std::vector<String> paths(const ScratchFolder& d, std::initializer_list<const char*> list) {
    std::vector<String> out;
    for (const char* p : list) out.push_back(d.path(p));
    return out;
  }

  ScratchFolder disk;
  ScriptedView* view = nullptr;
  std::vector<std::pair<String, String>> moves;
  std::vector<String> selected;
  int changes = 0;
};

TEST_F(Browsers, VisibleRowsPagesAndTheScrollBarFollowTheHeight) {
  for (int i = 0; i < 8; ++i) disk.file("f" + std::to_string(i) + ".xml");
  view->setRootPath(disk.path());
  ASSERT_EQ(view->getRows().size(), 8u);
  EXPECT_EQ(view->getVisibleRowCount(), 10);
  EXPECT_FALSE(view->getScrollBar()->isVisible());
  disk.file("f8.xml");
  disk.file("f9.xml");
  view->reload();
  EXPECT_TRUE(view->getScrollBar()->isVisible()) << "exactly ten rows fill 190 pixels";
  EXPECT_EQ(view->getScrollBar()->getRange(), value_range<int>(0, 0));
  view->setBounds(0, 0, 200, 200);
  EXPECT_EQ(view->getVisibleRowCount(), 11);
  for (int i = 10; i < 30; ++i) disk.file("g" + std::to_string(i) + ".xml");
  view->reload();
  EXPECT_TRUE(key(UI::KEY_DOWN));
  EXPECT_TRUE(key(UI::KEY_PAGEDOWN));
  ASSERT_TRUE(view->getCurrentRow().valid());
  EXPECT_EQ(view->getCurrentRow().get(), 10u) << "a page is 200 / 19 = 10 rows";
  EXPECT_TRUE(key(UI::KEY_PAGEDOWN));
  EXPECT_EQ(view->getCurrentRow().get(), 20u);
  EXPECT_EQ(view->getFirstVisibleRow(), 11u) << "scrolled to keep the current row among the 10 whole rows";
  EXPECT_TRUE(view->onMouseWheel(Point(5, 5), -120, 0));
  EXPECT_EQ(view->getScrollBar()->getPosition(), 11 * 19 + 40);
  EXPECT_EQ(view->getFirstVisibleRow(), 14u) << "ceil(249 / 19)";
}

TEST_F(Browsers, KeysSelectClampAndLeaveFoldersAlone) {
  disk.file("Kits/one.xml");
  disk.file("two.xml");
  view->setRootPath(disk.path());
  EXPECT_FALSE(FileExplorerView(frame, root, "Empty", nullptr, "", "", ScriptedView::icons(), false)
                   .onKeyDown(UI::KEY_DOWN, 0, false))
      << "no rows: not handled";
  EXPECT_TRUE(key(UI::KEY_DOWN));
  EXPECT_EQ(selected, std::vector<String>{disk.path("Kits")}) << "row 0 with nothing selected";
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(key(UI::KEY_HOME));
  EXPECT_EQ(changes, 1) << "Home on the current row 0 changes nothing";
  EXPECT_TRUE(key(UI::KEY_LEFT));
  EXPECT_FALSE(view->getRows()[0].isOpen) << "Left on a closed folder is consumed without a change";
  EXPECT_FALSE(key(UI::KEY_NUMPAD_ENTER)) << "Enter on a folder without the property";
  EXPECT_FALSE(key('Q'));
  EXPECT_TRUE(key(UI::KEY_RIGHT));
  EXPECT_EQ(rowNames(), (std::vector<std::string>{"Kits", "one", "two"}));
  EXPECT_TRUE(key(UI::KEY_END));
  EXPECT_EQ(selected.back(), disk.path("two.xml"));
  EXPECT_TRUE(key(UI::KEY_DOWN));
  EXPECT_EQ(selected.size(), 2u) << "clamped to the last row";
}

TEST_F(Browsers, ShiftPressesExtendOverFileRowsAndMultipleSelectionCanBeOff) {
  for (int i = 0; i < 9; ++i) disk.file("p" + std::to_string(i) + ".xml");
  view->setRootPath(disk.path());
  click(3, 0x10);
  click(7, 0x10);
  EXPECT_EQ(view->getSelectedFiles().size(), 5u);
  view->setMultipleSelection(false);
  click(2, 0x10);
  EXPECT_EQ(view->getSelectedFiles(), paths(disk, {"p2.xml"}));
}

// The last selected file and folder follow presses, Shift-presses and
// removals, and are unset while their list is empty.
TEST_F(Browsers, TheLastSelectedFileAndFolderFollowTheSelection) {
  disk.file("Kits/k.xml");
  for (const char* f : {"a.xml", "b.xml"}) disk.file(f);
  view->addPinnedEntry(0, "Default", nullptr, nullptr);
  view->setRootPath(disk.path());
  ASSERT_EQ(rowNames(), (std::vector<std::string>{"Default", "Kits", "a", "b"}));
  auto text = [](const checked_value<String>& v) { return v.valid() ? v.get().StdString() : std::string("(unset)"); };
  EXPECT_EQ(text(view->getLastSelectedFile()), "(unset)");
  EXPECT_EQ(text(view->getLastSelectedFolder()), "(unset)");
  click(3);
  click(2, 0x10);
  EXPECT_EQ(text(view->getLastSelectedFile()), disk.path("a.xml").StdString());
  EXPECT_EQ(text(view->getLastSelectedFolder()), "(unset)");
  click(1, 0x10);
  EXPECT_EQ(text(view->getLastSelectedFolder()), disk.path("Kits").StdString());
  EXPECT_EQ(text(view->getLastSelectedFile()), disk.path("a.xml").StdString()) << "a folder leaves the files";
  view->deselectFile(disk.path("a.xml"));
  EXPECT_EQ(text(view->getLastSelectedFile()), disk.path("b.xml").StdString());
  click(0);
  EXPECT_EQ(text(view->getLastSelectedFile()), "Default") << "a pinned entry by its key";
  EXPECT_EQ(text(view->getLastSelectedFolder()), "(unset)") << "a pinned row is selected alone";
  view->clearFileSelection();
  EXPECT_EQ(text(view->getLastSelectedFile()), "(unset)");
}

TEST_F(Browsers, AnOptionPressOnAnArrowOpensTheWholeSubtree) {
  disk.folder("A/B/C");
  view->setRootPath(disk.path());
  setModifierKeys(0x40);
  mouse(UI::MouseLeftDown, 3, 9);
  mouse(UI::MouseLeftUp, 3, 9);
  setModifierKeys(0);
  EXPECT_EQ(rowNames(), (std::vector<std::string>{"A", "B", "C"}));
  ASSERT_EQ(view->toggled.size(), 3u);
  EXPECT_EQ(view->toggled[0], std::make_pair(disk.path("A"), true)) << "parent first";
  EXPECT_EQ(view->getOpenFolders(), paths(disk, {"A", "A/B", "A/B/C"}));
  EXPECT_TRUE(view->getSelectedFolders().empty()) << "an arrow press selects nothing";

  // A double-click on an arrow toggles once per click.
  mouse(UI::MouseLeftDown, 3, 9);
  mouse(UI::MouseLeftUp, 3, 9);
  mouse(UI::MouseLeftDoubleClick, 3, 9);
  mouse(UI::MouseLeftUp, 3, 9);
  EXPECT_EQ(rowNames(), (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(Browsers, APressKeepsAMultipleSelectionThatTheReleaseNarrowsOrADragMoves) {
  disk.folder("Dest");
  for (const char* f : {"a.xml", "b.xml", "c.xml"}) disk.file(f);
  view->setRootPath(disk.path());
  click(1);
  click(2, 0x10);
  click(3, 0x10);
  ASSERT_EQ(view->getSelectedFiles().size(), 3u);
  mouse(UI::MouseLeftDown, 100, 2 * 19 + 9);
  EXPECT_EQ(view->getSelectedFiles().size(), 3u);
  mouse(UI::MouseLeftUp, 100, 2 * 19 + 9);
  EXPECT_EQ(view->getSelectedFiles(), paths(disk, {"b.xml"}));

  click(1);
  click(3, 0x10);
  mouse(UI::MouseLeftDown, 100, 2 * 19 + 9);
  mouse(UI::MouseMove, 100, 0 * 19 + 9);
  mouse(UI::MouseLeftUp, 100, 0 * 19 + 9);
  EXPECT_EQ(moves.size(), 3u);
  for (const char* f : {"Dest/a.xml", "Dest/b.xml", "Dest/c.xml"}) EXPECT_TRUE(disk.exists(f)) << f;
  EXPECT_EQ(view->getSelectedFiles(), paths(disk, {"Dest/a.xml", "Dest/c.xml", "Dest/b.xml"}))
      << "in the order of selection: the Shift-press adds b after c";

  // Without editing, the release neither narrows nor moves.
  view->setEditing(false);
  view->addOpenFolder(disk.path("Dest"));
  view->reload();
  click(1);
  click(3, 0x10);
  mouse(UI::MouseLeftDown, 100, 2 * 19 + 9);
  mouse(UI::MouseMove, 100, 0 * 19 + 9);
  mouse(UI::MouseLeftUp, 100, 0 * 19 + 9);
  EXPECT_EQ(view->getSelectedFiles().size(), 3u);
  EXPECT_EQ(moves.size(), 3u);
}

TEST_F(Browsers, APinnedRowIsSelectedAloneAndADropOnItMovesIntoTheRoot) {
  disk.file("Sub/x.xml");
  view->addPinnedEntry(0, "Default", nullptr, nullptr);
  view->addOpenFolder(disk.path("Sub"));
  view->setRootPath(disk.path());
  view->applyOpenFolders();
  view->refreshRows();
  ASSERT_EQ(rowNames(), (std::vector<std::string>{"Default", "Sub", "x"}));
  bool pinned = false;
  view->fileSelected.connect([&pinned](const String&, bool p) { pinned = p; });
  click(2);
  click(0);
  EXPECT_TRUE(pinned);
  EXPECT_EQ(view->getSelectedFiles(), std::vector<String>{"Default"});
  EXPECT_FALSE(view->hasDeletableSelection());
  EXPECT_EQ(view->getTargetFolder().GetPathString(), disk.path() + String("/"));

  click(2);
  mouse(UI::MouseLeftDown, 100, 2 * 19 + 9);
  mouse(UI::MouseMove, 100, 9);
  mouse(UI::MouseLeftUp, 100, 9);
  EXPECT_TRUE(disk.exists("x.xml"));
  EXPECT_FALSE(disk.exists("Sub/x.xml"));
}

TEST_F(Browsers, SelectNextAndPreviousWalkThroughFoldersAndWrap) {
  disk.file("A/a1.xml");
  disk.file("A/a2.xml");
  disk.file("z.xml");
  view->setRootPath(disk.path());
  view->selectNext();
  EXPECT_EQ(view->getSelectedFiles(), paths(disk, {"A/a1.xml"})) << "the closed folder is opened and entered";
  view->selectNext();
  view->selectNext();
  EXPECT_EQ(view->getSelectedFiles(), paths(disk, {"z.xml"}));
  view->selectNext();
  EXPECT_EQ(view->getSelectedFiles(), paths(disk, {"A/a1.xml"})) << "wraps to the first file";

  view->getModel().setOpen(disk.path("A"), false);
  view->refreshRows();
  view->clearFileSelection();
  view->selectFile(disk.path("z.xml"));
  view->selectPrevious();
  EXPECT_EQ(view->getSelectedFiles(), paths(disk, {"A/a2.xml"})) << "a closed folder is entered from its end";

  // A tree of empty folders has no file to reach: the walk still ends.
  ScratchFolder empty;
  empty.folder("E1");
  empty.folder("E2");
  view->setRootPath(empty.path());
  view->selectNext();
  view->selectPrevious();
  EXPECT_TRUE(view->getSelectedFiles().empty());
}

TEST_F(Browsers, DrawnRowsShowTheModifiedMarkAndAlternateStripes) {
  for (const char* f : {"a.xml", "b.xml", "c.xml"}) disk.file(f);
  view->setRootPath(disk.path());
  view->modifiedPath = disk.path("b.xml");
  view->setProperty<bool>("Use Alternate Row Background Colors", true);
  view->setProperty<unsigned int>("Alternate Row Background Color", 0xFF123456u);
  widget_test::RecordingDrawContext dc;
  view->draw(dc);
  ASSERT_EQ(dc.texts.size(), 3u);
  EXPECT_EQ(dc.texts[0].text, "a");
  EXPECT_EQ(dc.texts[1].text, "*b");
  int stripes = 0;
  for (const auto& f : dc.fills)
    if (f.color == 0xFF123456u) ++stripes;
  EXPECT_EQ(stripes, 2) << "rows 0 and 2";
}

TEST_F(Browsers, RowsAreIndentedByDepthWithArrowFolderIconAndSelectionFill) {
  disk.file("Kits/Deep/k.xml");
  view->setRootPath(disk.path());
  view->getModel().setOpen(disk.path("Kits"), true);
  view->refreshRows();
  view->selectFolder(disk.path("Kits/Deep"));
  widget_test::RecordingDrawContext dc;
  view->draw(dc);
  // Icons are 9 x 9: the arrow cell is 9 wide, one level indents by 11.
  ASSERT_EQ(dc.texts.size(), 2u);
  EXPECT_EQ(dc.texts[0].at.x, 9 + 1 + 9 + 6) << "after the arrow cell and the folder icon";
  EXPECT_EQ(dc.texts[1].at.x, 11 + 9 + 1 + 9 + 6);
  ASSERT_GE(dc.blits.size(), 4u);
  EXPECT_EQ(dc.blits[0].at, Point(4, (19 - 9) / 2)) << "the arrow";
  EXPECT_EQ(dc.blits[1].at, Point(9 + 5, 5)) << "the folder icon";
  EXPECT_EQ(dc.blits[2].at, Point(11 + 4, 19 + 5));
  bool filled = false;
  for (const auto& f : dc.fills)
    if (f.rect == UI::Rect(0, 199, 19, 37) && f.style == 1) {
      filled = true;
      EXPECT_EQ(f.alpha, 255u - 130u) << "the view's alpha less the selection alpha";
      EXPECT_EQ(f.color, 0xFF00FF00u);
    }
  EXPECT_TRUE(filled) << "the selected folder's row";
  EXPECT_EQ(dc.fills.back().rect, UI::Rect(0, 199, 0, 189)) << "the outline last";
  EXPECT_EQ(dc.fills.back().style, 0);
}

TEST_F(Browsers, AScrollBarOutsideStandsRightOfTheViewAndGoesWithIt) {
  for (int i = 0; i < 30; ++i) disk.file("f" + std::to_string(i) + ".xml");
  UI::Window* panel = new UI::Window(frame, root, "Panel");
  panel->setBounds(20, 10, 300, 250);
  FileExplorerView* outside =
      new FileExplorerView(frame, panel, "Outside", nullptr, "", "", ScriptedView::icons(), true);
  outside->setBounds(5, 5, 150, 190);
  outside->setRootPath(disk.path());
  UI::ScrollBar* bar = outside->getScrollBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->getParent(), panel);
  EXPECT_EQ(bar->getFrameRect().left, 20 + 5 + 150 + 3);
  EXPECT_EQ(bar->getFrameRect().top, 10 + 5);
  EXPECT_EQ(bar->getHeight(), 190);
  EXPECT_TRUE(bar->isVisible());
  const unsigned before = panel->getChildCount();
  delete outside;
  EXPECT_EQ(panel->getChildCount(), before - 2) << "the view takes its bar along";

  // Deleting the parent with the view and its bar in it.
  FileExplorerView* again = new FileExplorerView(frame, panel, "Again", nullptr, "", "", ScriptedView::icons(), true);
  again->setBounds(5, 5, 150, 190);
  delete panel;
}

}  // namespace
