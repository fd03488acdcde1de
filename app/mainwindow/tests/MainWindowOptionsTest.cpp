// The options dialog the main window builds: its application page edits the
// main window's own play-head setting.
#include <gtest/gtest.h>

#include "app/dialogs/AppOption.h"
#include "app/dialogs/AppOptionTab.h"
#include "app/mainwindow/tests/MainWindowSupport.h"
#include "controller/ParamConfigFile.h"
#include "ui/core/Frame.h"
#include "ui/panels/main-window/TavroMainWindow.h"
#include "ui/views/meters/IOPanel.h"
#include "ui/widgets/controls/Menu.h"
#include "ui/widgets/product/TavroCheckBox.h"

namespace {

class MainWindowOptions : public main_window_test::Fixture {};

TEST_F(MainWindowOptions, TheApplicationPageEditsTheMainWindowsPlayheadSetting) {
  const unsigned unbound = UI::Dialog::OptionTab::AppTab::getUnboundPlayheadCount();
  // A new window builds its dialog again; its page must find the setting too.
  window.reset();
  window = std::make_unique<UI::MainWindow>(canvas.get(), host.get(), engine.get(), &taskMaster, dsp.get(),
                                            instantiator.get(), nullptr, project.get());
  UI::Dialog::AppOption* dialog = window->getOptionsDialog();
  ASSERT_NE(nullptr, dialog);
  UI::Dialog::OptionTab::AppTab* page = nullptr;
  for (auto* tab : dialog->tabs)
    if (auto* app = dynamic_cast<UI::Dialog::OptionTab::AppTab*>(tab)) page = app;
  ASSERT_NE(nullptr, page);
  EXPECT_EQ(page, dialog->tabs.back()) << "the last page";
  Controller::BoolParamConfigFile* follows = window->getPlayheadFollowsParam();
  ASSERT_NE(nullptr, follows);
  EXPECT_EQ(static_cast<Controller::BoolParam*>(follows), page->getPlayheadParam());
  EXPECT_EQ(static_cast<Controller::BoolParam*>(follows), page->playheadBox()->getParam());
  EXPECT_EQ(unbound, UI::Dialog::OptionTab::AppTab::getUnboundPlayheadCount());

  const bool before = follows->get();
  page->playheadBox()->toggle();
  EXPECT_NE(before, follows->get());
}

}  // namespace

namespace {

// A right click on the input/output panel opens the frame's shared context
// menu; its "I/O Options" opens the options window.
TEST_F(MainWindowOptions, TheSharedContextMenuServesTheWidgetsRightClicks) {
  UI::TavroMainWindow* main = window->getTavroMainWindow();
  ASSERT_NE(main, nullptr);
  UI::Window* io = main->ioPanel;
  ASSERT_NE(io, nullptr);
  UI::Frame* frame = window->getFrame();
  const UI::Rect r = io->getFrameRect();
  const UI::Point p((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  // The press opens the menu (its release would come at the menu's origin,
  // where the headless platform's pointer is not).
  frame->handleMouseEvent(UI::MouseRightDown, p, 0, 0);
  auto* menu = dynamic_cast<UI::Menu*>(frame->getActiveMenu());
  ASSERT_NE(menu, nullptr) << "the frame has no context menu for its widgets";
  EXPECT_TRUE(menu->isVisible());
  ASSERT_EQ(menu->getItemCount(), 1u);
  EXPECT_EQ(menu->getItemText(0)->getText(), String("I/O Options"));
  const UI::Rect item = menu->getItemRect(0);
  menu->onMouseLeftPress(UI::Point((item.left + item.right) / 2, (item.top + item.bottom) / 2), 0);
  ASSERT_NE(window->getOptionsHostWindow(), nullptr);
  EXPECT_TRUE(window->getOptionsHostWindow()->isVisible());
}

}  // namespace
