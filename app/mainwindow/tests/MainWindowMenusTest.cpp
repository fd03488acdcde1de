// The menu bar, its commands and their keys as the main window builds them:
// the project's own signals drive the menus, the window's keyboard handler
// runs the commands, the window's dialog and message views answer them.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app-frame/CommandManager.h"
#include "app/controllers/MenuController.h"
#include "app/dialogs/DialogViews.h"
#include "app/dialogs/UserMessage.h"
#include "app/mainwindow/Commands.h"
#include "app/mainwindow/MenuBar.h"
#include "app/mainwindow/tests/MainWindowSupport.h"
#include "app/session/TavroAppKeyboardHandler.h"
#include "app-frame/application/Application.h"
#include "tests/support/ScopedEnv.h"
#include "ui/cocoa/KeyboardMessageHandler.h"
#include "ui/cocoa/MainLoop.h"
#include "ui/cocoa/Menu.h"
#include "ui/cocoa/headless/HeadlessPlatform.h"

namespace {

using main_window_test::describeMenu;
using main_window_test::findItem;
using main_window_test::stateItemsEnabled;
using main_window_test::State;
using Strings = std::vector<std::string>;

// Passes the keys on to the window's handler and keeps whether one was taken.
class KeyRecorder : public UI::KeyboardMessageHandler {
 public:
  explicit KeyRecorder(UI::KeyboardMessageHandler* next) : m_pNext(next) {}
  bool handleKeyMessage(int nStage, unsigned uKind, unsigned uKeyCode, signed char cCharacter, unsigned uModifiers,
                        bool bRepeat, bool& bSwallow) override {
    const bool handled = m_pNext->handleKeyMessage(nStage, uKind, uKeyCode, cCharacter, uModifiers, bRepeat, bSwallow);
    if (uKind == 0 && handled) taken = true;
    return handled;
  }
  bool taken = false;

 private:
  UI::KeyboardMessageHandler* m_pNext;
};

class MainWindowMenus : public main_window_test::Fixture {
 protected:
  UI::MenuView& menus() { return *window->getMenuView(); }
  UI::Native::PopupMenu& file() { return *menus().getFileMenu(); }
  UI::Native::PopupMenu& recent() { return *menus().getRecentMenu(); }
  UI::Native::PopupMenu& edit() { return *menus().getEditMenu(); }

  std::vector<bool> stateItems() { return stateItemsEnabled(file()); }
  // The File and Edit items other than the four state items that are not
  // in the expected enabled state.
  Strings othersNot(bool expected) { return main_window_test::othersNot(expected, {&file(), &edit()}); }
  bool enableMenus(int flag) {
    UI::EnableMenusCommand command(flag);
    return canvas->getCommandManager()->dispatchInvocation(command);
  }
  std::vector<unsigned> launchedSince(size_t before) {
    return main_window_test::launchedSince(*window->getDialogViews(), before);
  }
};

// Save, Save Project As, Save (.TVN) As and Export over the project states
// and with or without tracks, as the project itself signals them; "Enable
// Menus" 0 turns every other item off, 1 on, and the four keep their flags.
TEST_F(MainWindowMenus, StateItemsFollowTheProjectAndEnableMenusThroughTheWindow) {
  EXPECT_EQ(stateItems(), (std::vector<bool>{false, false, false, false}));
  EXPECT_EQ(othersNot(true), Strings{});
  makeProject();
  for (bool tracks : {false, true}) {
    if (tracks) importAndWait({source("a.wav")}, 1);
    for (unsigned state = 0; state <= 4; ++state) {
      SCOPED_TRACE(testing::Message() << "state " << state << " tracks " << tracks);
      project->setState(static_cast<State>(state));
      const bool canSave = state >= 2, saved = state >= 3;
      const std::vector<bool> expected = {canSave, canSave, saved, tracks};
      EXPECT_EQ(stateItems(), expected);
      EXPECT_TRUE(enableMenus(0));
      EXPECT_EQ(othersNot(false), Strings{});
      EXPECT_EQ(stateItems(), expected);
      EXPECT_TRUE(enableMenus(1));
      EXPECT_EQ(othersNot(true), Strings{});
      EXPECT_EQ(stateItems(), expected);
    }
  }
}

// The window's File menu holds the open-recent menu; empty, it shows a
// disabled "No Recent Projects", a separator and "&Clear List".
TEST_F(MainWindowMenus, AnEmptyRecentListShowsNoRecentProjectsThenClearList) {
  const int item = findItem(file(), "Open Recent Project");
  ASSERT_GE(item, 0);
  EXPECT_EQ(file().getItems()[static_cast<size_t>(item)].submenu, menus().getRecentMenu());
  EXPECT_EQ(describeMenu(recent()), (Strings{"(No Recent Projects)", "-", "Clear List"}));
  EXPECT_EQ(recent().getItemData(2).get(), 2u);
}

// A recent project deleted after it entered the list: choosing it from the
// window's menu bar shows "Can't Find .TVN" in the window's message view,
// opens nothing, and the list and menu lose it once the item has returned.
TEST_F(MainWindowMenus, ADeletedRecentProjectIsReportedAndLeavesTheList) {
  makeProject();
  const std::string kept = project->getStateFilePath().GetPathString().StdString();
  const std::string gone = root + "/Gone/Gone.tvn";
  std::filesystem::create_directories(root + "/Gone");
  project_test::writeWav(gone, 1, 44100, 10);
  UIControllers::MenuController* controller = window->getMenuController();
  controller->getRecentProjectList().addProject(Util::FilePath(String(kept.c_str())));
  controller->getRecentProjectList().addProject(Util::FilePath(String(gone.c_str())));
  controller->recentProjectsChanged();
  ASSERT_EQ(describeMenu(recent()), (Strings{"Gone", "Mix", "-", "Clear List"}));
  std::filesystem::remove(gone);

  const size_t launches = window->getDialogViews()->getLaunches().size();
  host->getMenu()->invoke(recent().getItems()[0].id);
  const auto& shown = window->getUserMessageView()->getMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, String("Can't Find .TVN"));
  EXPECT_EQ(shown[0].text.StdString(),
            "Can't find project at location " + gone + ".  Removing from Recent Projects List.");
  EXPECT_EQ(launchedSince(launches), std::vector<unsigned>{});
  turnLoop();
  EXPECT_EQ(describeMenu(recent()), (Strings{"Mix", "-", "Clear List"}));
  ASSERT_EQ(controller->getRecentProjects().size(), 1u);
  EXPECT_EQ(controller->getRecentProjects()[0].GetPathString().StdString(), kept);
}

// The window's keys: Ctrl+S by state (nothing, Save Project As, a written
// project file), Ctrl+Shift+Alt+S only for a saved project, Ctrl+E not
// without tracks. A key whose command ran is taken, also where the command
// found nothing to do: passed on, it would run the command again.
TEST_F(MainWindowMenus, KeysRunTheFileCommandsByState) {
  KeyRecorder recorder(window->getKeyboardHandler());
  host->setKeyHandlers(&recorder, &recorder);
  const unsigned kCtrl = UI::Native::NativeCommand, kShift = UI::Native::NativeShift,
                 kAlt = UI::Native::NativeOption;
  const struct {
    State state;
    uint16_t character;
    unsigned modifiers;
    bool taken;
    std::vector<unsigned> dialogs;
    bool writes;
  } cases[] = {
      {State::Untitled, 's', kCtrl, true, {}, false},
      {State::UntitledModified, 's', kCtrl, true, {3}, false},
      {State::Saved, 's', kCtrl, true, {}, true},
      {State::Saved, 'S', kCtrl | kShift | kAlt, true, {4}, false},
      {State::UntitledModified, 'S', kCtrl | kShift | kAlt, true, {}, false},
      {State::Saved, 'e', kCtrl, true, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.character << " in state " << static_cast<unsigned>(c.state));
    reach(c.state);
    ASSERT_EQ(project->getTrackCount(), 0u);
    const std::string written = stateFile();
    std::filesystem::remove(written);
    const size_t before = window->getDialogViews()->getLaunches().size();
    recorder.taken = false;
    press(c.character, c.modifiers);
    EXPECT_EQ(recorder.taken, c.taken);
    EXPECT_EQ(launchedSince(before), c.dialogs);
    EXPECT_EQ(std::filesystem::exists(written), c.writes);
  }
  host->setKeyHandlers(window->getKeyboardHandler(), window->getKeyboardHandler());
}

// Ctrl+Q with unsaved changes asks once whether to save them, and the
// question's Cancel (a headless showing reads as cancelled) keeps the
// program running and the changes in place: the quit's command answers
// false, and no second handler or menu key equivalent asks again.
TEST_F(MainWindowMenus, CtrlQWithUnsavedChangesAsksOnceAndCancelKeepsTheProgram) {
  const TestSupport::ScopedEnv config("XDG_CONFIG_HOME", temporary);
  Application app(String("Tessaly"), String("Quit Key Test"), String("com.tessaly.quit-key-test"));
  window.reset();
  turnLoop();
  buildWindow();
  for (const State state : {State::SavedModified, State::UntitledModified}) {
    SCOPED_TRACE(testing::Message() << "state " << static_cast<unsigned>(state));
    reach(state);
    const size_t before = window->getDialogViews()->getLaunches().size();
    press('q', UI::Native::NativeCommand);
    EXPECT_EQ(launchedSince(before), std::vector<unsigned>{6}) << "the save question, once";
    EXPECT_TRUE(app.quitCancelled);
    EXPECT_FALSE(UI::Native::getPlatformSupport().getMainLoop().isStopRequested()) << "the program ends";
    EXPECT_EQ(project->getState(), state);
  }
  // The window keeps the application's preferences: it goes first.
  window.reset();
  turnLoop();
}

}  // namespace
