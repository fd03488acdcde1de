/*
 * Extends the host fixture with the controllers and views that menu tests need, wired together by
 * raw pointers. SetUp therefore builds what is pointed to before what points to it, and TearDown
 * releases the views ahead of the controllers and the host. Tests act on the controllers or
 * commands and read the results from the menus, dialogs and messages.
 */
#pragma once

// A main host window with the menu bar, the dialog views and the user
// message view over the real project, for the menu and command tests.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/controllers/DialogController.h"
#include "app/controllers/MenuController.h"
#include "app/dialogs/DialogViews.h"
#include "app/dialogs/UserMessage.h"
#include "app/mainwindow/MenuBar.h"
#include "app/mainwindow/tests/MainWindowSupport.h"
#include "app/session/TavroAppKeyboardHandler.h"
#include "ui/panels/equalizer/tests/MemoryPreferences.h"

namespace menu_test {

using main_window_test::State;

class Fixture : public main_window_test::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the code below would build on a half-made fixture.
    if (HasFatalFailure()) return;
    preferences = std::make_unique<eq_panel_test::MemoryPreferences>();
    openHost();
    menuController = std::make_unique<UIControllers::MenuController>(project.get(), preferences.get());
    dialogController =
        std::make_unique<UIControllers::DialogController>(engine.get(), project.get(), &taskMaster, preferences.get());
    keys = std::make_unique<Command::TavroAppKeyboardHandler>(host.get(), nullptr);
    menus = std::make_unique<UI::MenuView>(host.get(), menuController.get(), keys.get());
    dialogs = std::make_unique<UI::DialogViews>(host.get(), dialogController.get(), nullptr, nullptr,
                                                menuController.get());
    messages = std::make_unique<UI::UserMessageView>(host.get());
  }
  // Runs in reverse order of creation. The resets can't be left to the destructor, because
  // HostFixture::TearDown would then run while these objects still point at the host and project.
  // After an early return from SetUp the pointers are null and reset does nothing.
  void TearDown() override {
    messages.reset();
    dialogs.reset();
    menus.reset();
    keys.reset();
    dialogController.reset();
    menuController.reset();
    HostFixture::TearDown();
  }

  std::vector<unsigned> launched() const { return main_window_test::launchedSince(*dialogs); }
  std::vector<unsigned> launchedSince(size_t before) const { return main_window_test::launchedSince(*dialogs, before); }

  // Puts the project in a state as the project itself would get there, and
  // tells the menus.
  void reach(State state) {
    // The project moves first, so it is already in the new state when the menus are told.
    HostFixture::reach(state);
    menuController->projectStateChanged(static_cast<unsigned>(state));
  }

  // Not reset in TearDown: both controllers hold its address, and being declared first it is
  // destroyed after them.
  std::unique_ptr<eq_panel_test::MemoryPreferences> preferences;
  std::unique_ptr<UIControllers::MenuController> menuController;
  std::unique_ptr<UIControllers::DialogController> dialogController;
  std::unique_ptr<Command::TavroAppKeyboardHandler> keys;
  std::unique_ptr<UI::MenuView> menus;
  std::unique_ptr<UI::DialogViews> dialogs;
  std::unique_ptr<UI::UserMessageView> messages;
};

}  // namespace menu_test
