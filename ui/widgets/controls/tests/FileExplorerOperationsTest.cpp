/*
 * Runs the file browser's create, rename, move, delete and open-folder operations on real files in
 * a scratch folder. The scripted view takes its name editor texts from `typed` and its
 * confirmations from `answers`, and records what happened in `asked`, `failures` and `editedFrom`.
 * Tests compare those records, the selection and the signals with what is then on the disk. Rows
 * are built from the disk when a root is opened or the view reloaded, so most tests make their
 * files first. Tests that change the environment or the working directory put it back at the end.
 */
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
#include "ui/graphics/DIBits.h"
#include "ui/widgets/controls/FileExplorerView.h"
#include "ui/widgets/controls/tests/FileExplorerTestSupport.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::FileExplorerView;
using file_explorer_test::ScratchFolder;
using file_explorer_test::ScriptedView;

// The scripted browser with Enter renaming, as these tests use it.
ScriptedView* makeView(UI::Frame* frame, UI::Window* parent, Util::ConfigFile* config = nullptr) {
  auto* view = new ScriptedView(frame, parent, config);
  view->setProperty<bool>("Allow Enter Functionality", true);
  return view;
}

class BrowserOperations : public widget_test::WidgetFixture {
 protected:
  BrowserOperations() {
    useTestFonts();
    view = makeView(frame, root);
    // A height of 190 leaves room for ten rows of 19 pixels, the row height by which the
    // double-click test finds its spot.
    view->setBounds(0, 0, 200, 190);
    // Both signals give the old path first and the new one second. Files and folders are recorded
    // apart, so an empty list shows that no change of that kind was announced.
    view->fileMoved.connect([this](const String& a, const String& b) { moves.emplace_back(a, b); });
    view->folderRenamed.connect([this](const String& a, const String& b) { folderRenames.emplace_back(a, b); });
  }
  // The parameter hides the fixture's window of the same name. The path is relative to the scratch
  // folder, and tests pass an empty one to browse the scratch folder itself.
  void open(const std::string& root) {
    view->setRootPath(disk.path(root));
    view->refreshRows();
  }
  // Looks the row up at each call, because a rename or a reload can shift the rows. A missing path
  // is recorded as a failure, but the test goes on with row 0.
  unsigned row(const std::string& relative) {
    const checked_value<unsigned> r = view->findRow(disk.path(relative));
    EXPECT_TRUE(r.valid()) << relative;
    return r.value_or(0u);
  }
  std::vector<String> paths(std::initializer_list<const char*> list) const {
    std::vector<String> out;
    for (const char* p : list) out.push_back(disk.path(p));
    return out;
  }
  // A file that cannot be opened reads as an empty string, so comparing with a text that is not
  // empty also proves that the file exists.
  static std::string read(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  ScratchFolder disk;
  ScriptedView* view = nullptr;
  std::vector<std::pair<String, String>> moves, folderRenames;
};

TEST_F(BrowserOperations, ANewFolderTakesTheFirstFreeNumberAndOpensItsNameEditor) {
  disk.folder("Lib/New Folder");
  disk.folder("Lib/New Folder 2");
  disk.file("Lib/Sub/p.xml");
  open("Lib");
  view->selectFile(disk.path("Lib/Sub/p.xml"));
  view->createNewFolder();
  EXPECT_TRUE(disk.exists("Lib/Sub/New Folder")) << "in the selected file's folder";
  // Lib/Sub has no such folder yet, so the plain name is free there. The numbered ones in Lib do
  // not count.
  EXPECT_EQ(view->editedFrom, std::vector<String>{"New Folder"});

  view->clearFileSelection();
  view->createNewFolder();
  // The plain name stands for the first and numbering starts at 2. With both of those taken in
  // Lib, the next free one is 3.
  EXPECT_TRUE(disk.exists("Lib/New Folder 3"));
  EXPECT_EQ(view->editedFrom.back(), "New Folder 3") << "the editor opens on the new row at once";
  EXPECT_TRUE(view->failures.empty());

  // A folder that cannot be made is reported, and no editor opens.
  disk.file("Lib/plain.xml");
  view->clearFileSelection();
  // A plain file is selected as if it were a folder, so the new folder would have to be made below
  // a file, which the disk refuses.
  view->selectFolder(disk.path("Lib/plain.xml"));
  const size_t edits = view->editedFrom.size();
  view->createNewFolder();
  EXPECT_EQ(view->failures.size(), 1u);
  EXPECT_EQ(view->editedFrom.size(), edits);
}

TEST_F(BrowserOperations, RenamingAPresetKeepsItsExtensionAndReplacesTheSelectedPath) {
  disk.file("Bass Lead.xml");
  open("");
  view->selectFile(disk.path("Bass Lead.xml"));
  view->typed = {"Lead"};
  // Only the stem is typed: "Lead" becomes Lead.xml. The return value is the path the item has
  // afterwards, so a rename that did nothing returns the old path.
  EXPECT_EQ(view->renameRow(row("Bass Lead.xml"), true), disk.path("Lead.xml"));
  EXPECT_TRUE(disk.exists("Lead.xml"));
  EXPECT_FALSE(disk.exists("Bass Lead.xml"));
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0], std::make_pair(disk.path("Bass Lead.xml"), disk.path("Lead.xml")));
  EXPECT_EQ(view->getSelectedFiles(), paths({"Lead.xml"})) << "the old path does not stay selected";

  // Unchanged, empty or cancelled: nothing happens.
  for (const char* text : {"Lead", ""}) {
    view->typed = {text};
    EXPECT_EQ(view->renameRow(row("Lead.xml"), true), disk.path("Lead.xml"));
  }
  // No typed text is left by now, which stands for a cancelled editor.
  EXPECT_EQ(view->renameRow(row("Lead.xml"), true), disk.path("Lead.xml"));
  // There is no row 99, so there is no path to give back and the result is empty.
  EXPECT_TRUE(view->renameRow(99, true).IsEmpty());
  view->typed = {"Lead.xml"};
  // The extension is added to whatever was typed and is not looked for in the text, so "Lead.xml"
  // gives Lead.xml.xml.
  EXPECT_EQ(view->renameRow(row("Lead.xml"), true), disk.path("Lead.xml.xml"));
  // The first rename and the last one. The four calls between them announced nothing.
  EXPECT_EQ(moves.size(), 2u);
}

TEST_F(BrowserOperations, NoRenameReplacesAnExistingFileOrFolderUnasked) {
  disk.file("Bass.xml", "bass");
  disk.file("Keys.xml", "keys");
  disk.folder("Drums/Kicks");
  disk.folder("Perc");
  open("");
  // Made after the rows were built: the disk decides, not the rows.
  disk.file("Lead.xml", "lead");

  // Without `ask`, an existing target is a failure and no question is put. With it, a file brings
  // one question, and the user's Cancel is not a failure. Folders are refused without a question
  // either way.
  struct Case {
    const char* from;
    const char* typed;
    bool ask;
    std::deque<bool> answers;
    size_t questions, failures;
  } cases[] = {
      {"Bass.xml", "Lead", false, {}, 0, 1},       // Enter: refused, both kept
      {"Bass.xml", "Lead", true, {false}, 1, 0},   // double-click, Cancel
      {"Drums", "Perc", true, {}, 0, 1},           // a folder onto a folder: refused
      {"Drums", "Perc", false, {}, 0, 1},
  };
  for (const Case& c : cases) {
    view->typed = {c.typed};
    view->answers = c.answers;
    view->asked.clear();
    view->failures.clear();
    EXPECT_EQ(view->renameRow(row(c.from), c.ask), disk.path(c.from)) << c.from << " -> " << c.typed;
    EXPECT_EQ(view->asked.size(), c.questions) << c.from;
    EXPECT_EQ(view->failures.size(), c.failures) << c.from;
  }
  EXPECT_EQ(read(disk.root() / "Lead.xml"), "lead");
  EXPECT_EQ(read(disk.root() / "Bass.xml"), "bass");
  EXPECT_TRUE(disk.exists("Drums/Kicks"));
  EXPECT_TRUE(moves.empty());
  EXPECT_TRUE(folderRenames.empty());

  // Answered OK, the user's choice replaces.
  view->typed = {"Lead"};
  view->answers = {true};
  EXPECT_EQ(view->renameRow(row("Keys.xml"), true), disk.path("Lead.xml"));
  EXPECT_EQ(read(disk.root() / "Lead.xml"), "keys");
}

TEST_F(BrowserOperations, ARenameOntoAnotherNameOfTheSameFileIsRefused) {
  disk.file("Lead.xml", "lead");
  // The link's target is relative, so it is resolved from the link's own folder and not from the
  // working directory.
  std::filesystem::create_symlink("Lead.xml", disk.root() / "Bass Lead.xml");
  std::filesystem::create_hard_link(disk.root() / "Lead.xml", disk.root() / "Twin.xml");
  open("");

  struct Case {
    const char* from;
    bool ask;
  } cases[] = {
      {"Bass Lead.xml", false},  // a link onto its own target
      {"Bass Lead.xml", true},
      {"Twin.xml", false},  // a hard link onto the other name: the rename would do nothing
      {"Twin.xml", true},
  };
  for (const Case& c : cases) {
    view->typed = {"Lead"};
    // A question would be answered with yes, so the refusal cannot come from the answer.
    view->answers = {true};
    view->failures.clear();
    EXPECT_EQ(view->renameRow(row(c.from), c.ask), disk.path(c.from)) << c.from << " ask " << c.ask;
    EXPECT_EQ(view->failures.size(), 1u) << c.from << " ask " << c.ask;
    // symlink_status looks at the entry itself and does not follow it. Had the link replaced
    // Lead.xml, the entry would now be a link naming itself, and this check would see it.
    EXPECT_EQ(std::filesystem::symlink_status(disk.root() / "Lead.xml").type(), std::filesystem::file_type::regular)
        << c.from << " ask " << c.ask;
  }
  EXPECT_EQ(read(disk.root() / "Lead.xml"), "lead");
  EXPECT_TRUE(std::filesystem::is_symlink(disk.root() / "Bass Lead.xml"));
  EXPECT_EQ(read(disk.root() / "Twin.xml"), "lead");
  EXPECT_TRUE(moves.empty());
}

TEST_F(BrowserOperations, ATypedNameNeverLeavesTheHoldingFolder) {
  disk.file("Lib/Sub/Bass.xml", "bass");
  disk.folder("Lib/Sub/Pads");
  open("Lib");
  // Rows below Sub exist only while Sub is open, and the loop needs the rows of Bass.xml and Pads.
  view->addOpenFolder(disk.path("Lib/Sub"));
  view->reload();
  for (const char* from : {"Lib/Sub/Bass.xml", "Lib/Sub/Pads"}) {
    // From Lib/Sub, "../../Escaped" would land beside Lib, outside the browsed root, and "../Up"
    // in Lib. "Deeper/Name" would go down a level, and the last three are no names for a new entry
    // at all.
    for (const char* typed : {"../../Escaped", "../Up", "Deeper/Name", "/", ".", ".."}) {
      view->typed = {typed};
      view->answers = {true};
      view->failures.clear();
      EXPECT_EQ(view->renameRow(row(from), true), disk.path(from)) << from << " -> " << typed;
      EXPECT_EQ(view->failures.size(), 1u) << from << " -> " << typed;
    }
  }
  EXPECT_EQ(read(disk.root() / "Lib/Sub/Bass.xml"), "bass");
  EXPECT_TRUE(disk.exists("Lib/Sub/Pads"));
  size_t entries = 0;
  // A directory adds 0 and anything else 1, so the sum counts the files: Bass.xml alone.
  for (const auto& e : std::filesystem::recursive_directory_iterator(disk.root())) entries += !e.is_directory();
  EXPECT_EQ(entries, 1u) << "nothing was made or moved anywhere";
  EXPECT_TRUE(moves.empty());
  EXPECT_TRUE(folderRenames.empty());
}

TEST_F(BrowserOperations, ARenamedFolderStaysOpenWithItsOpenSubFolders) {
  disk.file("Drums/Kicks/k.xml");
  open("");
  view->addOpenFolder(disk.path("Drums"));
  view->addOpenFolder(disk.path("Drums/Kicks"));
  view->reload();
  view->selectFolder(disk.path("Drums/Kicks"));
  view->typed = {"Perc"};
  EXPECT_EQ(view->renameRow(row("Drums"), true), disk.path("Perc"));
  // The open list holds full paths, so the entry below the renamed folder must change as well:
  // Drums/Kicks becomes Perc/Kicks. Left as it was, it would name a folder that is gone, and Kicks
  // would show closed.
  EXPECT_EQ(view->getOpenFolders(), paths({"Perc", "Perc/Kicks"}));
  // One signal for the renamed folder, none for the open folder below it.
  EXPECT_EQ(folderRenames.size(), 1u);
  EXPECT_TRUE(view->findRow(disk.path("Perc/Kicks/k.xml")).valid());
  EXPECT_EQ(view->getSelectedFolders(), paths({"Perc/Kicks"})) << "selected paths below follow the rename";

  // A sibling whose name starts with the renamed folder's keeps its entry.
  disk.file("Percsticks/s.xml");
  view->addOpenFolder(disk.path("Percsticks"));
  view->reload();
  view->typed = {"Drums"};
  EXPECT_EQ(view->renameRow(row("Perc"), true), disk.path("Drums"));
  // Compared as bare text, Percsticks also starts with Perc and would have turned into
  // Drumssticks. Only the folder itself and paths below it may change.
  EXPECT_EQ(view->getOpenFolders(), paths({"Drums", "Drums/Kicks", "Percsticks"}));
  EXPECT_TRUE(view->findRow(disk.path("Percsticks/s.xml")).valid());
}

TEST_F(BrowserOperations, AFolderOpenedOrClosedAnyWayStaysSoAfterAReload) {
  disk.file("Other/o.xml");
  disk.file("Pads/Warm.xml");
  open("");
  enum class Gesture { Left, Right, Enter, DoubleClick };
  // Both selections are cleared first, so that Pads is the only thing the gesture can act on.
  const auto act = [&](Gesture g) {
    view->clearFileSelection();
    view->clearFolderSelection();
    view->selectFolder(disk.path("Pads"));
    // Rows are 19 high and the click goes 9 below the top, near the middle. With Pads in row 1 the
    // top is 19 and the click lands at y 28.
    const int rowTop = static_cast<int>(row("Pads")) * 19;
    switch (g) {
      case Gesture::Left: EXPECT_TRUE(view->onKeyDown(UI::KEY_LEFT, 0, false)); break;
      case Gesture::Right: EXPECT_TRUE(view->onKeyDown(UI::KEY_RIGHT, 0, false)); break;
      case Gesture::Enter: EXPECT_TRUE(view->onKeyDown(UI::KEY_NUMPAD_ENTER, 0, false)); break;
      case Gesture::DoubleClick: EXPECT_TRUE(view->onMouseLeftDoubleClick(UI::Point(150, rowTop + 9), 0)); break;
    }
  };
  struct Case {
    Gesture opening, closing;
    const char* name;
  } cases[] = {
      {Gesture::Right, Gesture::Left, "Right, Left"},
      {Gesture::Enter, Gesture::Enter, "Enter"},
      {Gesture::DoubleClick, Gesture::DoubleClick, "double-click"},
  };
  for (const Case& c : cases) {
    act(c.opening);
    // The reload builds the rows anew, so the file's row can be there afterwards only if the
    // gesture also entered Pads in the open list.
    view->reload();
    EXPECT_TRUE(view->findRow(disk.path("Pads/Warm.xml")).valid()) << c.name;
    EXPECT_EQ(view->getOpenFolders(), paths({"Pads"})) << c.name;
    act(c.closing);
    view->reload();
    EXPECT_FALSE(view->findRow(disk.path("Pads/Warm.xml")).valid()) << c.name;
    EXPECT_TRUE(view->getOpenFolders().empty()) << c.name;
  }

  // The walks to the next and the previous file open the folders they enter.
  view->clearFolderSelection();
  // With nothing selected the walk starts at the first file, which lies in a folder that is still
  // closed.
  view->selectNext();
  ASSERT_EQ(view->getSelectedFiles(), paths({"Other/o.xml"}));
  // Without this the walk back would start from Other/o.xml. With no selection it starts at the
  // end and finds the last file.
  view->clearFileSelection();
  view->selectPrevious();
  ASSERT_EQ(view->getSelectedFiles(), paths({"Pads/Warm.xml"}));
  view->reload();
  EXPECT_TRUE(view->findRow(disk.path("Other/o.xml")).valid());
  EXPECT_TRUE(view->findRow(disk.path("Pads/Warm.xml")).valid());
  EXPECT_EQ(view->getOpenFolders(), paths({"Other", "Pads"}));
}

TEST_F(BrowserOperations, AFailedRenameIsShownAndChangesNothing) {
  disk.file("Gone.xml");
  disk.folder("Vanished");
  open("");
  // Removed behind the view's back: the rows still list them, the disk refuses.
  for (const char* from : {"Gone.xml", "Vanished"}) {
    // The row number is taken before the removal and nothing is reloaded in between, so the rename
    // starts from a row whose item is gone.
    const unsigned r = row(from);
    std::filesystem::remove(disk.root() / from);
    view->typed = {"Renamed"};
    view->failures.clear();
    EXPECT_EQ(view->renameRow(r, true), disk.path(from)) << from;
    EXPECT_EQ(view->failures.size(), 1u) << from;
  }
  EXPECT_FALSE(disk.exists("Renamed.xml"));
  EXPECT_FALSE(disk.exists("Renamed"));
  EXPECT_TRUE(moves.empty());
  EXPECT_TRUE(folderRenames.empty());
}

TEST_F(BrowserOperations, MovingOntoAnExistingFileAnsweredNoKeepsTheOldOne) {
  disk.file("a.xml", "new a");
  disk.file("b.xml", "new b");
  disk.file("Dest/b.xml", "old b");
  open("");
  view->selectFile(disk.path("a.xml"));
  view->selectFile(disk.path("b.xml"));
  // One answer is enough: a.xml has no namesake in Dest and moves without a question, so only
  // b.xml asks.
  view->answers = {false};
  view->moveSelectionTo(disk.path("Dest"));
  EXPECT_EQ(view->asked, std::vector<ScriptedView::Question>{ScriptedView::Question::ReplaceFile});
  // A moved file stays selected under its new path and the refused one under its old path.
  EXPECT_EQ(view->getSelectedFiles(), paths({"Dest/a.xml", "b.xml"})) << "the new a and the old b";
  EXPECT_EQ(moves.size(), 1u);
  EXPECT_EQ(read(disk.root() / "Dest/b.xml"), "old b");
  EXPECT_TRUE(disk.exists("b.xml"));

  // Into the folder that holds them already: nothing moves, nothing is asked.
  view->asked.clear();
  view->clearFileSelection();
  view->selectFile(disk.path("Dest/a.xml"));
  // The slash at the end must not make this a different folder. Otherwise the file would seem to
  // move onto itself.
  view->moveSelectionTo(disk.path("Dest") + String("/"));
  EXPECT_TRUE(view->asked.empty());
  EXPECT_EQ(view->getSelectedFiles(), paths({"Dest/a.xml"}));
  EXPECT_EQ(moves.size(), 1u);
}

TEST_F(BrowserOperations, MovingAnotherNameOfAFileOntoItIsRefused) {
  disk.file("Dest/a.xml", "a");
  std::filesystem::create_symlink("Dest/a.xml", disk.root() / "a.xml");
  disk.file("Dest/b.xml", "b");
  disk.folder("Twins");
  // Twins/b.xml and Dest/b.xml are two names of one file, so replacing one with the other could
  // gain nothing and might lose a name.
  std::filesystem::create_hard_link(disk.root() / "Dest/b.xml", disk.root() / "Twins/b.xml");
  open("");
  for (const char* from : {"a.xml", "Twins/b.xml"}) {
    view->clearFileSelection();
    view->selectFile(disk.path(from));
    view->answers = {true};
    view->failures.clear();
    view->moveSelectionTo(disk.path("Dest"));
    EXPECT_EQ(view->failures.size(), 1u) << from;
    // Asks about the entry itself. A plain exists() would follow the link and so report on
    // Dest/a.xml instead.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(disk.root() / from))) << from << " kept";
  }
  EXPECT_FALSE(std::filesystem::is_symlink(disk.root() / "Dest/a.xml"));
  EXPECT_EQ(read(disk.root() / "Dest/a.xml"), "a");
  EXPECT_EQ(read(disk.root() / "Dest/b.xml"), "b");
  EXPECT_TRUE(moves.empty());
}

TEST_F(BrowserOperations, AFolderIsNeverMovedIntoItselfOrBelowItself) {
  // Each destination already holds a folder named A: without the guard the
  // move would ask to replace it before the disk refused.
  disk.folder("A/A");
  disk.folder("A/B/A");
  disk.folder("C");
  open("");
  for (const char* dest : {"A", "A/B"}) {
    view->clearFolderSelection();
    view->selectFolder(disk.path("A"));
    view->failures.clear();
    view->asked.clear();
    view->answers = {true};
    view->moveSelectionTo(disk.path(dest));
    EXPECT_EQ(view->failures.size(), 1u) << dest;
    EXPECT_TRUE(view->asked.empty()) << dest << ": refused before anything is asked or tried";
    EXPECT_TRUE(disk.exists("A/B/A")) << dest;
    EXPECT_EQ(view->getSelectedFolders(), paths({"A"}));
  }
  // A sibling whose name starts with the folder's is no child of it.
  disk.folder("AB");
  // A is still selected from the last round of the loop. The path of AB starts with that of A as
  // text, but the next character is no separator, so the move is allowed.
  view->moveSelectionTo(disk.path("AB"));
  EXPECT_TRUE(disk.exists("AB/A/B"));
  EXPECT_EQ(view->getSelectedFolders(), paths({"AB/A"}));
}

TEST_F(BrowserOperations, DeletingMovesTheSelectionToTheTrashWithItsInfo) {
  ScratchFolder data;
  const char* previous = std::getenv("XDG_DATA_HOME");
  // Copied at once, because a later setenv may invalidate the pointer from getenv. After that
  // `previous` only tells whether the variable was set.
  const std::string saved = previous ? previous : "";
  ::setenv("XDG_DATA_HOME", data.path().CStr(), 1);

  disk.file("Lead.xml", "lead");
  disk.file("Pads/Warm.xml");
  view->addPinnedEntry(0, "Default", nullptr, nullptr);
  open("");
  view->selectFile(disk.path("Lead.xml"));
  // A pinned entry is selected by its key in the same list as file paths, so deletion meets a
  // string that is no path.
  view->selectFile(String("Default"));
  view->selectFolder(disk.path("Pads"));
  ASSERT_TRUE(view->hasDeletableSelection());

  view->answers = {false};
  view->deleteSelection();
  EXPECT_TRUE(disk.exists("Lead.xml")) << "No deletes nothing";

  view->answers = {true};
  view->deleteSelection();
  EXPECT_FALSE(disk.exists("Lead.xml"));
  EXPECT_FALSE(disk.exists("Pads"));
  const std::filesystem::path trash = data.root() / "Trash";
  EXPECT_EQ(read(trash / "files" / "Lead.xml"), "lead");
  EXPECT_TRUE(std::filesystem::exists(trash / "files" / "Pads" / "Warm.xml"));
  for (const char* name : {"Lead.xml", "Pads"}) {
    const std::string info = read(trash / "info" / (std::string(name) + ".trashinfo"));
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // text begins with the header and the path line.
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u) << info;
    EXPECT_NE(info.find("\nDeletionDate="), std::string::npos) << info;
  }
  EXPECT_FALSE(std::filesystem::exists(trash / "files" / "Default")) << "a pinned key names nothing on disk";
  EXPECT_EQ(view->getSelectedFiles(), std::vector<String>{"Default"}) << "only what still exists stays selected";
  EXPECT_TRUE(view->getSelectedFolders().empty());
  EXPECT_TRUE(view->failures.empty());
  // The pinned entry's row is the one that is left.
  EXPECT_EQ(view->getRows().size(), 1u);

  // A trash that cannot take the item: reported, and the item stays.
  disk.file("Keep.xml", "keep");
  // A plain file is used as the data folder, so no trash folder can be made below it.
  disk.file("blocker", "");
  ::setenv("XDG_DATA_HOME", disk.path("blocker").CStr(), 1);
  view->reload();
  view->clearFileSelection();
  view->selectFile(disk.path("Keep.xml"));
  view->answers = {true};
  view->deleteSelection();
  EXPECT_EQ(view->failures.size(), 1u);
  EXPECT_EQ(read(disk.root() / "Keep.xml"), "keep");
  EXPECT_EQ(view->getSelectedFiles(), paths({"Keep.xml"}));

  // A variable that was unset must be unset again, since an empty value is not the same as none.
  if (previous)
    ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
}

TEST_F(BrowserOperations, TheOpenFoldersRoundTripThroughThePreferences) {
  ScratchFolder config;
  const char* previous = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = previous ? previous : "";
  ::setenv("XDG_CONFIG_HOME", config.path().CStr(), 1);
  {
    // The variable is set before the preferences are made, so that they are kept in the scratch
    // folder. The block ends their life before the variable is put back.
    Util::ConfigFile prefs("Tavro Browser Test");
    ScriptedView* a = makeView(frame, root, &prefs);
    for (const char* p : {"/A", "/A/B", "/C"}) a->addOpenFolder(p);
    a->saveOpenFolders();
    EXPECT_EQ(prefs.GetString("Browser/Open", ""), "/A|/A/B|/C");
    // The second view starts with no open folders, so whatever it lists must have come through the
    // preferences.
    ScriptedView* b = makeView(frame, root, &prefs);
    b->loadOpenFolders();
    EXPECT_EQ(b->getOpenFolders(), (std::vector<String>{"/A", "/A/B", "/C"}));
    // Both views were given a pointer to the preferences, so they are deleted while those still
    // exist.
    delete a;
    delete b;
  }
  ScriptedView* none = makeView(frame, root);
  none->addOpenFolder("/X");
  none->saveOpenFolders();
  // Loading without preferences must also leave the list alone: /X is still open because it was
  // never cleared.
  none->loadOpenFolders();
  EXPECT_EQ(none->getOpenFolders(), std::vector<String>{"/X"}) << "without preferences nothing is loaded";
  delete none;
  if (previous)
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(BrowserOperations, WithoutARootNothingIsMadeOrMovedInTheWorkingDirectory) {
  const std::filesystem::path previous = std::filesystem::current_path();
  disk.folder("work");
  // The working directory becomes an empty folder inside the scratch folder. No root was opened,
  // so a path built from an empty folder name would land here and be found by the checks below.
  std::filesystem::current_path(disk.root() / "work");
  disk.file("a.xml");
  view->selectFile(disk.path("a.xml"));
  view->moveSelectionTo("");
  view->clearFileSelection();
  view->createNewFolder();
  // Put back before the checks, so that the process no longer stands in the scratch folder when
  // that is removed.
  std::filesystem::current_path(previous);
  EXPECT_FALSE(disk.exists("work/New Folder"));
  EXPECT_TRUE(disk.exists("a.xml"));
  EXPECT_FALSE(disk.exists("work/a.xml"));
  // The move and the new folder together report a single failure.
  EXPECT_EQ(view->failures.size(), 1u);
  EXPECT_TRUE(moves.empty());
}

TEST_F(BrowserOperations, EnterRenamesTheCurrentFileWithoutAsking) {
  disk.file("One.xml");
  open("");
  view->selectFile(disk.path("One.xml"));
  view->typed = {"Two"};
  // Enter gets no row number and takes the selected file as the one to rename.
  EXPECT_TRUE(view->onKeyDown(UI::KEY_NUMPAD_ENTER, 0, false));
  EXPECT_TRUE(disk.exists("Two.xml"));
  EXPECT_TRUE(view->asked.empty());
}

}  // namespace
