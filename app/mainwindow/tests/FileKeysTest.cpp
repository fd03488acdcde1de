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
  // The handler's answer for a Command key without Option: true when a
  // command took it.
  bool commandKeyUsed(unsigned keyCode) {
    bool passOn = false;
    return keys->handleKeyMessage(0, UI::KeyDown, keyCode, 0, 0x20, false, passOn);
  }
};

constexpr unsigned kCtrl = UI::Native::NativeCommand, kShift = UI::Native::NativeShift,
                   kAlt = UI::Native::NativeOption;

// Ctrl+S: nothing to save in a new unchanged project (the key is still
// taken: its command ran), the
// save-as dialog for a changed untitled one, a written project file for a
// saved one, changed or not.
TEST_F(FileKeys, CtrlSFollowsTheProjectState) {
  const struct {
    State state;
    bool used;
    std::vector<unsigned> dialogs;
    bool written;
  } cases[] = {
      {State::Untitled, true, {}, false},
      {State::UntitledModified, true, {3}, false},
      {State::Saved, true, {}, true},
      {State::SavedModified, true, {}, true},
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
    const std::string file = stateFile();
    std::filesystem::remove(file);
    const size_t before = dialogs->getLaunches().size();
    press('S', kCtrl | kShift | kAlt);
    EXPECT_EQ(launchedSince(before), c.dialogs);
    EXPECT_FALSE(project_test::exists(file)) << "the key saved the project itself";
  }
}

TEST_F(FileKeys, CtrlEWithoutTracksIsNotHandled) {
  reach(State::Saved);
  menuController->tracksChanged();
  std::filesystem::remove(stateFile());
  const size_t before = dialogs->getLaunches().size();
  press('e', kCtrl);
  EXPECT_TRUE(launchedSince(before).empty());
  EXPECT_FALSE(project_test::exists(stateFile()));
  EXPECT_TRUE(commandKeyUsed('E')) << "the command ran: the key is taken";
  EXPECT_TRUE(launchedSince(before).empty());
  importAndWait({source("a.wav")}, 1);
  menuController->tracksChanged();
  EXPECT_TRUE(commandKeyUsed('E'));
  EXPECT_EQ(launchedSince(before), std::vector<unsigned>{8});
}

}  // namespace
