/*
 * Checks the menu bar from several sides: what the menus list, which items are enabled, which
 * shortcuts they show and what choosing an item sets going. The tests drive the menu controller,
 * send commands or activate items, then read the native menus back as text, flags, tags or key
 * equivalents. Controller state carries over from step to step within a test, so the order of
 * calls matters. A refill caused by a recent-menu item's own activation shows only after turnLoop,
 * which is why those tests read the menu on both sides of that call.
 */
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/mainwindow/Commands.h"
#include "app/mainwindow/tests/MenuSupport.h"
#include "ui/cocoa/MainLoop.h"

namespace {

using main_window_test::describeMenu;
using main_window_test::findItem;
using main_window_test::stateItemsEnabled;
using menu_test::State;
using Strings = std::vector<std::string>;

class MenuBar : public menu_test::Fixture {
 protected:
  // These accessors dereference pointers owned by the menu view, so they must not be called once
  // menus has been reset.
  UI::Native::PopupMenu& file() { return *menus->getFileMenu(); }
  UI::Native::PopupMenu& recent() { return *menus->getRecentMenu(); }
  UI::Native::PopupMenu& edit() { return *menus->getEditMenu(); }

  // Replaces the controller's own list through a reference, then announces the change by hand,
  // because editing the vector tells nobody. The files need not exist to be listed.
  void setRecent(const Strings& paths) {
    std::vector<Util::FilePath>& list = menuController->getRecentProjectList().projects;
    list.clear();
    for (const std::string& p : paths) list.push_back(Util::FilePath(String(p.c_str())));
    menuController->recentProjectsChanged();
  }
  // Save, Save Project As, Save (.TVN) As and Export.
  std::vector<bool> stateItems() { return stateItemsEnabled(file()); }
  // The items of File and Edit other than those four not in that state.
  Strings othersNot(bool expected) { return main_window_test::othersNot(expected, {&file(), &edit()}); }
};

TEST_F(MenuBar, BuildsFileAndEditInOrderUnderTheHostWindowsMenuBar) {
  UI::Native::Menu* bar = host->getMenu();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->getMenuCount(), 2u);
  EXPECT_EQ(bar->getMenu(0)->getTitle(), String("File"));
  EXPECT_EQ(bar->getMenu(1)->getTitle(), String("Edit"));
  // Parentheses mark a disabled item and "-" a separator. The four items that depend on the
  // project start disabled, since no project has been made yet.
  EXPECT_EQ(describeMenu(file()),
            (Strings{"Create New Project", "Open Project...", "Open Recent Project", "-", "(Save)",
                     "(Save Project As...)", "-", "(Save (.TVN) As...)", "-", "Import Audio Files...",
                     "(Export Audio Files...)", "-", "Close Project"}));
  EXPECT_EQ(describeMenu(edit()), (Strings{"Undo", "Redo", "-", "Audio Devices", "-", "Preferences"}));
  EXPECT_EQ(file().getItems()[2].submenu, menus->getRecentMenu());
  // The tags name the commands; "Open Recent Project" and "Audio Devices" have none.
  const std::vector<int> fileTags = {0, 1, -1, -1, 3, 4, -1, 5, -1, 6, 7, -1, 8};
  // An index without a valid tag is mapped to -1 so that separators and submenus compare like the
  // rest. Tag 2 is absent here because it belongs to "Clear List" in the recent menu.
  for (unsigned i = 0; i < fileTags.size(); ++i) {
    const checked_value<unsigned> tag = file().getItemData(i);
    EXPECT_EQ(tag.valid() ? static_cast<int>(tag.get()) : -1, fileTags[i]) << i;
  }
  EXPECT_EQ(edit().getItemData(0).get(), 11u);
  EXPECT_EQ(edit().getItemData(1).get(), 12u);
  EXPECT_FALSE(edit().getItemData(3).valid());
  EXPECT_EQ(edit().getItemData(5).get(), 10u);
}

// Which of Save, Save Project As, Save (.TVN) As and Export the project's
// state and track count enable, and "Enable Menus" over them.
TEST_F(MenuBar, StateItemsFollowTheProjectAndEnableMenus) {
  // States 0 and 1 allow no saving, 2 allows the first two save items, and 3 and 4 also enable
  // Save (.TVN) As. Export depends on tracks alone: state 2 without tracks gives {true, true,
  // false, false}.
  const struct {
    unsigned state;
    bool canSave, hasBeenSaved;
  } states[] = {{0, false, false}, {1, false, false}, {2, true, false}, {3, true, true}, {4, true, true}};

  // othersNot returns the names of items that break the expectation, so an empty list means all of
  // them meet it, and a failure prints the culprits.
  EXPECT_EQ(othersNot(true), Strings{});
  EXPECT_EQ(stateItems(), (std::vector<bool>{false, false, false, false}));
  makeProject();
  for (bool tracks : {false, true}) {
    // The import happens only on the second pass, so the same five states are checked first
    // without tracks and then with one.
    if (tracks) importAndWait({source("a.wav")}, 1);
    menuController->tracksChanged();
    for (const auto& c : states) {
      SCOPED_TRACE(testing::Message() << "state " << c.state << " tracks " << tracks);
      menuController->projectStateChanged(c.state);
      const std::vector<bool> expected = {c.canSave, c.canSave, c.hasBeenSaved, tracks};
      EXPECT_EQ(stateItems(), expected);

      UI::EnableMenusCommand off(0);
      EXPECT_TRUE(commands().dispatchInvocation(off));
      // Zero disables the ordinary items, while the four state items keep what the project gives
      // them, whether that is on or off.
      EXPECT_EQ(othersNot(false), Strings{});
      EXPECT_EQ(stateItems(), expected);

      UI::EnableMenusCommand on(1);
      EXPECT_TRUE(commands().dispatchInvocation(on));
      EXPECT_EQ(othersNot(true), Strings{});
      EXPECT_EQ(stateItems(), expected);
    }
  }
  // Only an EnableMenusCommand is taken.
  Command::CommandInvocation plain{String(UI::kEnableMenusCommandId)};
  // The id is the same as that of the commands accepted above, so the refusal shows that a
  // matching id is not enough.
  EXPECT_FALSE(commands().dispatchInvocation(plain));
}

TEST_F(MenuBar, ARecentListChangeWhileDisabledReenablesTheFileMenuButTheStateItems) {
  menuController->projectStateChanged(2);
  UI::EnableMenusCommand off(0);
  commands().dispatchInvocation(off);
  setRecent({root + "/A.tvn"});
  // The fixture's othersNot covers File and Edit together, but here the two menus differ, so each
  // is checked by itself.
  EXPECT_EQ(main_window_test::othersNot(true, {&file()}), Strings{});
  // The rebuild has to reapply state 2 without tracks, rather than enable the new items wholesale.
  EXPECT_EQ(stateItems(), (std::vector<bool>{true, true, false, false}));
  // The Edit menu is not rebuilt: it stays disabled.
  EXPECT_EQ(main_window_test::othersNot(false, {&edit()}), Strings{});
}

TEST_F(MenuBar, RecentProjectsMenuListsTheProjectsThenClearList) {
  EXPECT_EQ(describeMenu(recent()), (Strings{"(No Recent Projects)", "-", "Clear List"}));
  setRecent({"/p/One.tvn", "/q/Two Words.tvn", "/r/Mix.v2.tvn"});
  EXPECT_EQ(describeMenu(recent()), (Strings{"One", "Two Words", "Mix.v2", "-", "Clear List"}));
  // Three projects take indexes 0 to 2 and the separator 3, which puts "Clear List" at 4. With a
  // single project it moves to 2, the index used further down.
  EXPECT_EQ(recent().getItemData(4).get(), 2u);
  for (unsigned i = 0; i < 3; ++i) EXPECT_FALSE(recent().getItemData(i).valid());

  // Run as a command, outside any item's activation, the clearing refills the menu at once, with
  // no turn of the loop.
  EXPECT_TRUE(invoke("File.ClearRecentProjects"));
  EXPECT_EQ(describeMenu(recent()), (Strings{"(No Recent Projects)", "-", "Clear List"}));
  EXPECT_TRUE(menuController->getRecentProjects().empty());

  // Chosen from its own item, the refill waits until the item has run.
  setRecent({"/p/One.tvn"});
  (*recent().getItems()[2].signal)();
  // The controller's list is emptied immediately; only the visible menu lags behind until the loop
  // turns.
  EXPECT_TRUE(menuController->getRecentProjects().empty());
  EXPECT_EQ(describeMenu(recent()), (Strings{"One", "-", "Clear List"}));
  turnLoop();
  EXPECT_EQ(describeMenu(recent()), (Strings{"(No Recent Projects)", "-", "Clear List"}));
}

// A missing project is reported, and the menu is rebuilt only after the
// item's activation has returned: the rebuild removes the very item whose
// signal is running.
TEST_F(MenuBar, AMissingRecentProjectIsReportedAndLeavesTheMenuAfterItsActivation) {
  const std::string missing = root + "/Gone/Gone.tvn";
  const std::string kept = root + "/Kept.tvn";
  // Kept.tvn only has to exist on disk. Its contents don't matter, as this test does not choose
  // it.
  project_test::writeWav(kept, 1, 44100, 10);
  setRecent({missing, kept});
  ASSERT_EQ(describeMenu(recent()), (Strings{"Gone", "Kept", "-", "Clear List"}));

  std::vector<Strings> menuDuringMessage;
  // The spy records the menu at the moment the message is sent and leaves the bool& alone, so the
  // message view still receives the command. It is declared after the vector it captures and
  // therefore disconnects before that vector is destroyed.
  ScopedConnection spy = commands().registerCommand(String(UI::UserMessageCommand::kCommandId), {}).connect(
      [&](const Command::CommandInvocation&, bool&) { menuDuringMessage.push_back(describeMenu(recent())); });

  // Emitted through the item's own signal, which a rebuild during the
  // activation would destroy while it runs.
  Signal<>* activation = recent().getItems()[0].signal.get();
  (*activation)();

  ASSERT_EQ(messages->getMessages().size(), 1u);
  const UI::UserMessage& m = messages->getMessages()[0];
  EXPECT_EQ(m.title, String("Can't Find .TVN"));
  EXPECT_EQ(m.text.StdString(),
            "Can't find project at location " + missing + ".  Removing from Recent Projects List.");
  EXPECT_EQ(m.buttons, 0u);
  EXPECT_EQ(m.style, 4);
  ASSERT_EQ(menuDuringMessage.size(), 1u);
  EXPECT_EQ(menuDuringMessage[0], (Strings{"Gone", "Kept", "-", "Clear List"}));
  EXPECT_TRUE(dialogs->getLaunches().empty());

  turnLoop();
  EXPECT_EQ(describeMenu(recent()), (Strings{"Kept", "-", "Clear List"}));
}

TEST_F(MenuBar, AnExistingRecentProjectIsAskedToOpen) {
  makeProject();
  const std::string path = project->getStateFilePath().GetPathString().StdString();
  setRecent({path});
  std::vector<std::string> requests;
  ScopedConnection spy = commands().registerCommand(String(UI::kOpenProjectDialogCommandId), {}).connect(
      [&](const Command::CommandInvocation& i, bool&) {
        if (auto* r = dynamic_cast<const UI::RequestOpenProjectCommand*>(&i)) requests.push_back(r->path.StdString());
      });
  // Goes through the host window's menu bar by item id, so the lookup from bar to nested recent
  // menu is covered as well as the item's action.
  host->getMenu()->invoke(recent().getItems()[0].id);
  EXPECT_EQ(requests, (Strings{path}));
  EXPECT_TRUE(messages->getMessages().empty());
}

// Key equivalents come from the keyboard handler's bindings, shown with the
// keys of this platform; items without a binding, and the open-recent menu,
// get none.
TEST_F(MenuBar, KeyEquivalentsFollowTheBindings) {
  const struct {
    UI::Native::PopupMenu* menu;
    const char* item;
    const char* text;
    uint16_t character;
    unsigned modifiers;
  } cases[] = {
      {&file(), "Create New Project", "Ctrl+N", 'n', 0x20},
      {&file(), "Open Project...", "Ctrl+O", 'o', 0x20},
      {&file(), "Save", "Ctrl+S", 's', 0x20},
      {&file(), "Save Project As...", "Shift+Ctrl+S", 's', 0x30},
      {&file(), "Save (.TVN) As...", "Shift+Alt+Ctrl+S", 's', 0x70},
      {&file(), "Import Audio Files...", "Ctrl+I", 'i', 0x20},
      {&file(), "Export Audio Files...", "Ctrl+E", 'e', 0x20},
      {&file(), "Close Project", "Ctrl+W", 'w', 0x20},
      {&edit(), "Preferences", "Ctrl+,", ',', 0x20},
      {&edit(), "Undo", "Ctrl+Z", 'z', 0x20},
      {&edit(), "Redo", "Shift+Ctrl+Z", 'z', 0x30},
      {&file(), "Open Recent Project", "", 0, 0},
      {&edit(), "Audio Devices", "", 0, 0},
      {&recent(), "Clear List", "", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    const int i = findItem(*c.menu, c.item);
    // findItem gives -1 for a missing item, so this must stop the test before the index is cast to
    // size_t.
    ASSERT_GE(i, 0);
    const auto& info = c.menu->getItems()[static_cast<size_t>(i)];
    EXPECT_EQ(info.shortcutText, String(c.text));
    unsigned modifiers = 0;
    // The character stays lower case even with Shift, which appears only in the modifiers:
    // Shift+Ctrl+S is 's' with 0x30, that is 0x20 for Ctrl plus 0x10 for Shift.
    EXPECT_EQ(c.menu->getKeyEquivalent(static_cast<unsigned>(i), modifiers), c.character);
    EXPECT_EQ(modifiers, c.modifiers);
  }
  // "File.ExitApplication" is a command only.
  EXPECT_EQ(findItem(file(), "Exit Application"), -1);
}

TEST_F(MenuBar, ShortcutTextNamesThisPlatformsKeys) {
  // The top hex digit holds the modifiers and the low byte the key. In 0x70000053, 7 combines
  // Shift, Alt and Ctrl and 0x53 is S. Without a nameable key the text is empty, even when a
  // modifier is set.
  const struct {
    uint32_t binding;
    const char* text;
  } cases[] = {
      {0x1000004E, "Ctrl+N"},         {0x70000053, "Shift+Alt+Ctrl+S"}, {0x80000041, "Super+A"},
      {0xF0000070, "Super+Shift+Alt+Ctrl+F1"}, {0x00000020, "Space"}, {0x100000BC, "Ctrl+,"},
      {0x10000000, ""},                // no key
      {0x100000FF, ""},                // a key without a name
  };
  for (const auto& c : cases)
    EXPECT_EQ(UI::MenuView::shortcutText(UI::MenuView::decodeKeyBinding(c.binding)), String(c.text))
        << std::hex << c.binding;
}

TEST_F(MenuBar, ItsConnectionsEndWithIt) {
  // Only the view goes; the controller, command manager and dialog views live on. The signals sent
  // next must find no receiver left over, and the commands must come back unhandled.
  menus.reset();
  menuController->projectStateChanged(3);
  menuController->recentProjectsChanged();
  UI::EnableMenusCommand on(1);
  EXPECT_FALSE(commands().dispatchInvocation(on));
  EXPECT_FALSE(invoke("File.NewProject"));
  EXPECT_TRUE(dialogs->getLaunches().empty());
}

}  // namespace
