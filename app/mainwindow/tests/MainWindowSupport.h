#pragma once

// The application's canvas and main host window over the real project,
// engine front (null device), task master and DSP holder, and the main window
// on them; the menu helpers the window and menu bar tests share.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app-frame/CommandManager.h"
#include "app/dialogs/DialogViews.h"
#include "app/mainwindow/MainWindow.h"
#include "app/project/tests/ProjectTestSupport.h"
#include "tests/support/HeadlessHost.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/HostWindowStyle.h"
#include "ui/cocoa/MainLoop.h"
#include "ui/cocoa/Menu.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/cocoa/headless/HeadlessPlatform.h"
#include "ui/core/Canvas.h"
#include "ui/panels/chain/FilterGraphView.h"
#include "ui/panels/main-window/TavroMainWindow.h"

namespace main_window_test {

using State = TavroApp::TavroProject::State;

// The item of a menu with that text (marks removed); -1 when none.
inline int findItem(const UI::Native::PopupMenu& menu, const char* text) {
  const auto& items = menu.getItems();
  for (size_t i = 0; i < items.size(); ++i)
    if (!items[i].separator && items[i].text == String(text)) return static_cast<int>(i);
  return -1;
}

// Whether the item with that text is enabled; a missing item fails the test.
inline bool itemEnabled(const UI::Native::PopupMenu& menu, const char* text) {
  const int i = findItem(menu, text);
  EXPECT_GE(i, 0) << "no item " << text;
  return i >= 0 && menu.getItems()[static_cast<size_t>(i)].enabled;
}

// The menu as "text" entries, "-" for a separator, "(text)" when disabled.
inline std::vector<std::string> describeMenu(const UI::Native::PopupMenu& menu) {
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

// The File menu's four items that follow the project.
const char* const kStateItems[] = {"Save", "Save Project As...", "Save (.TVN) As...", "Export Audio Files..."};

// Whether each of the four is enabled.
inline std::vector<bool> stateItemsEnabled(const UI::Native::PopupMenu& file) {
  std::vector<bool> out;
  for (const char* s : kStateItems) out.push_back(itemEnabled(file, s));
  return out;
}

// The items of the menus, other than the four, that are not in the expected
// enabled state.
inline std::vector<std::string> othersNot(bool expected, std::initializer_list<const UI::Native::PopupMenu*> menus) {
  std::vector<std::string> out;
  for (const UI::Native::PopupMenu* menu : menus)
    for (const auto& item : menu->getItems()) {
      const std::string t = item.text.StdString();
      if (item.separator || item.enabled == expected) continue;
      bool stateItem = false;
      for (const char* s : kStateItems) stateItem = stateItem || t == s;
      if (!stateItem) out.push_back(t);
    }
  return out;
}

// The indexes of the dialogs that reached the presenter, shown or answered at
// once, from the launch numbered before on.
inline std::vector<unsigned> launchedSince(const UI::DialogViews& dialogs, size_t before = 0) {
  std::vector<unsigned> out;
  const auto& all = dialogs.getLaunches();
  for (size_t i = before; i < all.size(); ++i) out.push_back(all[i].index);
  return out;
}

// The canvas and its main host window, not yet open; $TMPDIR, where untitled
// projects go, is a folder of the test's own. A test may build the main
// window over them.
class HostFixture : public project_test::Fixture {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tavro-mainwindow-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    temporary = pattern;
    if (const char* previous = std::getenv("TMPDIR")) previousTemporary = previous;
    setenv("TMPDIR", temporary.c_str(), 1);
    project_test::Fixture::SetUp();
    canvas = std::make_unique<UI::Canvas>(String("Tavro7App"), 7000, 5, String("Tavro/Shared/resources"),
                                          String("UI/Layout"));
    host.reset(UI::Native::createHostWindow(canvas.get(), String("Main")));
  }
  void TearDown() override {
    window.reset();
    UI::Native::processPendingEvents();
    host.reset();
    canvas.reset();
    UI::Native::processPendingEvents();
    project_test::Fixture::TearDown();
    if (previousTemporary.empty())
      unsetenv("TMPDIR");
    else
      setenv("TMPDIR", previousTemporary.c_str(), 1);
    if (!temporary.empty()) project_test::removeTree(temporary);
  }

  void openHost(const UI::Rect& frame = UI::Rect(100, 899, 100, 699)) {
    host->open(nullptr, nullptr, String("Main"), frame, false, true, UI::Native::HostWindowStyle(), false);
  }
  // The main window over the project (the fixture's unless another is given).
  void buildWindow(Util::ConfigFile* preferences = nullptr, TavroApp::TavroProject* over = nullptr) {
    window = std::make_unique<UI::MainWindow>(canvas.get(), host.get(), engine.get(), &taskMaster, dsp.get(),
                                              instantiator.get(), preferences, over ? over : project.get());
  }

  Command::CommandManager& commands() { return *canvas->getCommandManager(); }
  bool invoke(const char* id) { return commands().invokeCommand(String(id), nullptr); }
  static UI::Native::HeadlessPlatformSupport& platform() { return UI::Native::getHeadlessPlatform(); }
  static void turnLoop() {
    for (int i = 0; i < 3; ++i) UI::Native::getPlatformSupport().getMainLoop().turn(false);
  }
  std::string stateFile() const { return project->getStateFilePath().GetPathString().StdString(); }
  // The lane's tiles at rest, so that two pictures of it compare. They slide
  // to their places over the slides' interval of time, not of loop turns: a
  // fast build turns the loop through it.
  void settleLane() {
    UI::TavroMainWindow* suite = window ? window->getTavroMainWindow() : nullptr;
    const UI::FilterGraphView* lane = suite ? suite->lane : nullptr;
    EXPECT_TRUE(pumpUntil(
        [&] {
          turnLoop();
          return !lane || lane->getRunningSlides().empty();
        },
        20000))
        << "the lane's tiles are still sliding";
  }

  // Puts the project in a state as the project itself would get there.
  void reach(State state) {
    if (state == State::Untitled || state == State::UntitledModified)
      project->newUntitledProject();
    else
      makeProject();
    if (state == State::UntitledModified || state == State::SavedModified) project->setState(state);
    ASSERT_EQ(project->getState(), state);
  }

  // A key pressed and let go on the host window, through the platform.
  void press(uint16_t character, unsigned modifiers) { headless_test::pressKey(host.get(), character, modifiers); }

  std::string temporary;
  std::string previousTemporary;
  std::unique_ptr<UI::Canvas> canvas;
  std::unique_ptr<UI::Native::HostWindow> host;
  std::unique_ptr<UI::MainWindow> window;
};

// The main window over the fixture's project on the open host window.
class Fixture : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    if (HasFatalFailure()) return;
    openHost();
    buildWindow();
  }
};

}  // namespace main_window_test
