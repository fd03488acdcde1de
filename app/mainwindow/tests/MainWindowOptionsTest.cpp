// The options dialog the main window builds: its application page edits the
// main window's own play-head setting.
#include <gtest/gtest.h>

#include "app/dialogs/AppOption.h"
#include "app/dialogs/AppOptionTab.h"
#include "app/mainwindow/tests/MainWindowSupport.h"
#include "controller/ParamConfigFile.h"
#include "tests/support/ContextMenuClick.h"
#include "ui/core/Frame.h"
#include "ui/panels/main-window/TavroMainWindow.h"
#include "ui/views/meters/IOPanel.h"
#include "ui/widgets/controls/Menu.h"
#include "ui/widgets/Text.h"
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
  for (auto* tab : dialog->getTabs())
    if (auto* app = dynamic_cast<UI::Dialog::OptionTab::AppTab*>(tab)) page = app;
  ASSERT_NE(nullptr, page);
  EXPECT_EQ(page, dialog->getTabs().back()) << "the last page";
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
  ASSERT_TRUE(TestSupport::PickFromContextMenu(window->getFrame(), io, "I/O Options"));
  ASSERT_NE(window->getOptionsHostWindow(), nullptr);
  EXPECT_TRUE(window->getOptionsHostWindow()->isVisible());
}

}  // namespace

namespace {

// The dialog's version label draws one line: it shows every line of the
// window's version text, none run into the next.
TEST_F(MainWindowOptions, TheVersionLabelShowsEachLineOfTheVersionText) {
  UI::Dialog::AppOption* dialog = window->getOptionsDialog();
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(dialog->getVersionTextWindow(), nullptr);
  const std::string shown = dialog->getVersionTextWindow()->getText().StdString();
  EXPECT_EQ(shown.find('\n'), std::string::npos) << shown;
  const std::vector<String> lines = window->getVersionString().Split('\n');
  size_t nonEmpty = 0;
  for (const String& line : lines) {
    if (line.IsEmpty()) continue;
    ++nonEmpty;
    EXPECT_NE(shown.find(line.StdString()), std::string::npos) << line.StdString() << " in " << shown;
  }
  EXPECT_EQ(nonEmpty, 3u);
  EXPECT_NE(shown.find("Tavro Advanced 7.0b1299, Tavro7App 7.0 b1299, "), std::string::npos) << shown;
}

}  // namespace
