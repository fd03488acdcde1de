#include "app/dialogs/AppOption.h"

#include <memory>

#include <gtest/gtest.h>

#include "app-frame/CommandManager.h"
#include "app/project/tests/ProjectTestSupport.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/panels/equalizer/tests/MemoryPreferences.h"

namespace {

class AppOptionTest : public project_test::Fixture {
 protected:
  void SetUp() override {
    project_test::Fixture::SetUp();
    canvas = std::make_unique<UI::Canvas>(String("Tavro7App"), 7000, 5, String(""), String("UI/Layout"));
    host.reset(UI::Native::createHostWindow(canvas.get(), String("Tavro Options Host Window")));
  }
  void TearDown() override {
    delete dialog;
    host.reset();
    canvas.reset();
    UI::Native::processPendingEvents();
    project_test::Fixture::TearDown();
  }
  std::unique_ptr<UI::Canvas> canvas;
  std::unique_ptr<UI::Native::HostWindow> host;
  eq_panel_test::MemoryPreferences prefs;
  UI::Dialog::AppOption* dialog = nullptr;
};

// Help in any tab runs the application's "File.Help", whatever the topic.
TEST_F(AppOptionTest, HelpRunsTheApplicationsHelpCommand) {
  dialog = new UI::Dialog::AppOption(host->getFrame(), nullptr, dsp->getDSPSet().get(), &prefs, String("7.0"),
                                     nullptr, 0);
  dialog->init();
  EXPECT_EQ(dialog->getPreferences(), &prefs);
  int helps = 0;
  Command::CommandManager& commands = *canvas->getCommandManager();
  commands.connectCommand(String("File.Help"), String("Help"), nullptr, [&] {
    ++helps;
    return true;
  });
  dialog->helpRequested(3);
  dialog->helpRequested(0);
  EXPECT_EQ(helps, 2);
  EXPECT_EQ(dialog->getHelpCount(), 2u);
}

}  // namespace
