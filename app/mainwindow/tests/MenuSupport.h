#pragma once

// A main host window with the menu bar, the dialog views and the user
// message view over the real project, for the menu and command tests.
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app-frame/CommandManager.h"
#include "app/controllers/DialogController.h"
#include "app/controllers/MenuController.h"
#include "app/dialogs/DialogViews.h"
#include "app/dialogs/UserMessage.h"
#include "app/mainwindow/MenuBar.h"
#include "app/project/tests/ProjectTestSupport.h"
#include "app/session/TavroAppKeyboardHandler.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/HostWindowStyle.h"
#include "ui/cocoa/Menu.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/cocoa/headless/HeadlessPlatform.h"
#include "ui/core/Canvas.h"
#include "ui/panels/equalizer/tests/MemoryPreferences.h"

namespace menu_test {

using State = TavroApp::TavroProject::State;

class Fixture : public project_test::Fixture {
 protected:
  void SetUp() override {
    // Untitled projects go to $TMPDIR: a folder of this test's own.
    char pattern[] = "/tmp/tavro-menus-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    temporary = pattern;
    const char* previous = std::getenv("TMPDIR");
    if (previous) previousTemporary = previous;
    setenv("TMPDIR", temporary.c_str(), 1);
    project_test::Fixture::SetUp();
    preferences = std::make_unique<eq_panel_test::MemoryPreferences>();
    canvas = std::make_unique<UI::Canvas>(String("Tavro7App"), 7000, 5, String("Tavro/Shared/resources"),
                                          String("UI/Layout"));
    host.reset(UI::Native::createHostWindow(canvas.get(), String("Main")));
    host->open(nullptr, nullptr, String("Main"), UI::Rect(100, 899, 100, 699), false, true,
               UI::Native::HostWindowStyle(), false);
    menuController = std::make_unique<UIControllers::MenuController>(project.get(), preferences.get());
    dialogController =
        std::make_unique<UIControllers::DialogController>(engine.get(), project.get(), &taskMaster, preferences.get());
    keys = std::make_unique<Command::TavroAppKeyboardHandler>(host.get(), nullptr);
    menus = std::make_unique<UI::MenuView>(host.get(), menuController.get(), keys.get());
    dialogs = std::make_unique<UI::DialogViews>(host.get(), dialogController.get(), nullptr, nullptr,
                                                menuController.get());
    messages = std::make_unique<UI::UserMessageView>(host.get());
  }
  void TearDown() override {
    messages.reset();
    dialogs.reset();
    menus.reset();
    keys.reset();
    dialogController.reset();
    menuController.reset();
    host.reset();
    canvas.reset();
    UI::Native::processPendingEvents();
    project_test::Fixture::TearDown();
    if (previousTemporary.empty())
      unsetenv("TMPDIR");
    else
      setenv("TMPDIR", previousTemporary.c_str(), 1);
    project_test::removeTree(temporary);
  }

  Command::CommandManager& commands() { return *canvas->getCommandManager(); }
  bool invoke(const char* id) { return commands().invokeCommand(String(id), nullptr); }
  static UI::Native::HeadlessPlatformSupport& platform() { return UI::Native::getHeadlessPlatform(); }

  // The item of a menu with that text (marks removed); -1 when none.
  static int find(const UI::Native::PopupMenu& menu, const char* text) {
    const auto& items = menu.getItems();
    for (size_t i = 0; i < items.size(); ++i)
      if (!items[i].separator && items[i].text == String(text)) return static_cast<int>(i);
    return -1;
  }
  static bool enabled(const UI::Native::PopupMenu& menu, const char* text) {
    const int i = find(menu, text);
    EXPECT_GE(i, 0) << "no item " << text;
    return i >= 0 && menu.getItems()[static_cast<size_t>(i)].enabled;
  }
  // The menu as "text" entries, "-" for a separator, "(text)" when disabled.
  static std::vector<std::string> describe(const UI::Native::PopupMenu& menu) {
    std::vector<std::string> out;
    for (const auto& item : menu.getItems()) {
      if (item.separator)
        out.push_back("-");
      else if (item.enabled)
        out.push_back(item.text.StdString());
      else
        out.push_back("(" + item.text.StdString() + ")");
    }
    return out;
  }
  // The dialog indexes that reached the presenter, shown or answered at once.
  std::vector<unsigned> launched() const {
    std::vector<unsigned> out;
    for (const auto& l : dialogs->getLaunches()) out.push_back(l.index);
    return out;
  }

  std::string temporary;
  std::string previousTemporary;
  std::unique_ptr<eq_panel_test::MemoryPreferences> preferences;
  std::unique_ptr<UI::Canvas> canvas;
  std::unique_ptr<UI::Native::HostWindow> host;
  std::unique_ptr<UIControllers::MenuController> menuController;
  std::unique_ptr<UIControllers::DialogController> dialogController;
  std::unique_ptr<Command::TavroAppKeyboardHandler> keys;
  std::unique_ptr<UI::MenuView> menus;
  std::unique_ptr<UI::DialogViews> dialogs;
  std::unique_ptr<UI::UserMessageView> messages;
};

}  // namespace menu_test
