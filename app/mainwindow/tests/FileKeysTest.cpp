#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/mainwindow/tests/MenuSupport.h"
#include "ui/core/Frame.h"

namespace {

using menu_test::State;

// The File keys as the user presses them: the platform's key event, the
// application's key handler, the menu bar's command handlers.
class FileKeys : public menu_test::Fixture {
 protected:
  void SetUp() override {
    menu_test::Fixture::SetUp();
    if (HasFatalFailure()) return;
    host->setKeyHandlers(keys.get(), nullptr);
    platform().setKeyView(host->getNativeView());
    platform().setModifiers(0);
  }
  void TearDown() override {
    host->setKeyHandlers(nullptr, nullptr);
    platform().setModifiers(0);
    menu_test::Fixture::TearDown();
  }
  void reach(State state) {
    if (state == State::Untitled || state == State::UntitledModified)
      project->newUntitledProject();
    else
      makeProject();
    if (state == State::UntitledModified || state == State::SavedModified) project->setState(state);
    ASSERT_EQ(project->getState(), state);
    menuController->projectStateChanged(static_cast<unsigned>(state));
  }
  void press(uint16_t character, unsigned modifiers) {
    for (auto kind : {UI::Native::ScriptedEvent::KeyDown, UI::Native::ScriptedEvent::KeyUp}) {
      UI::Native::ScriptedEvent e;
      e.kind = kind;
      e.target = host.get();
      e.key.hasCharacter = true;
      e.key.character = character;
      e.key.modifiers = modifiers;
      platform().deliver(e);
    }
  }
  // The handler's answer for a Command key without Option: true when a
  // command took it.
  bool commandKeyUsed(unsigned keyCode) {
    bool passOn = false;
    return keys->handleKeyMessage(0, UI::KeyDown, keyCode, 0, 0x20, false, passOn);
  }
  std::vector<unsigned> launchedSince(size_t before) const {
    const std::vector<unsigned> all = launched();
    return std::vector<unsigned>(all.begin() + static_cast<long>(before), all.end());
  }
  std::string stateFile() const { return project->getStateFilePath().GetPathString().StdString(); }
};

constexpr unsigned kCtrl = UI::Native::NativeCommand, kShift = UI::Native::NativeShift,
                   kAlt = UI::Native::NativeOption;

// Ctrl+S: nothing to save in a new unchanged project (not handled), the
// save-as dialog for a changed untitled one, a written project file for a
// saved one.
TEST_F(FileKeys, CtrlSFollowsTheProjectState) {
  const struct {
    State state;
    bool used;
    std::vector<unsigned> dialogs;
    bool written;
  } cases[] = {
      {State::Untitled, false, {}, false},
      {State::UntitledModified, true, {3}, false},
      {State::Saved, true, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << static_cast<unsigned>(c.state));
    reach(c.state);
    const std::string file = stateFile();
    if (!file.empty()) std::filesystem::remove(file);
    const size_t before = dialogs->getLaunches().size();
    press('s', kCtrl);
    EXPECT_EQ(launchedSince(before), c.dialogs);
    EXPECT_EQ(!file.empty() && project_test::exists(file), c.written) << file;
    // The handler's own answer for the same key.
    reach(c.state);
    EXPECT_EQ(commandKeyUsed('S'), c.used);
  }
}

// Ctrl+Shift+Alt+S saves the session only for a project that has been saved:
// an untitled one would save into its temporary folder.
TEST_F(FileKeys, CtrlShiftAltSOpensTheSessionDialogOnlyForASavedProject) {
  const struct {
    State state;
    std::vector<unsigned> dialogs;
  } cases[] = {{State::UntitledModified, {}}, {State::Saved, {4}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << static_cast<unsigned>(c.state));
    reach(c.state);
    const size_t before = dialogs->getLaunches().size();
    press('S', kCtrl | kShift | kAlt);
    EXPECT_EQ(launchedSince(before), c.dialogs);
  }
}

TEST_F(FileKeys, CtrlEWithoutTracksIsNotHandled) {
  reach(State::Saved);
  menuController->tracksChanged();
  const size_t before = dialogs->getLaunches().size();
  press('e', kCtrl);
  EXPECT_TRUE(launchedSince(before).empty());
  EXPECT_FALSE(commandKeyUsed('E'));
  importAndWait({source("a.wav")}, 1);
  menuController->tracksChanged();
  EXPECT_TRUE(commandKeyUsed('E'));
  EXPECT_EQ(launchedSince(before), std::vector<unsigned>{8});
}

}  // namespace
