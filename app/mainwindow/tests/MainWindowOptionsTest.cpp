// The options dialog the main window builds: its application page edits the
// main window's own play-head setting.
#include <gtest/gtest.h>

#include "app/dialogs/AppOption.h"
#include "app/dialogs/AppOptionTab.h"
#include "app/mainwindow/tests/MainWindowSupport.h"
#include "controller/ParamConfigFile.h"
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
