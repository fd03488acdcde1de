// The options dialog the main window builds: its application page edits the
// main window's own play-head setting.
#include <gtest/gtest.h>

#include <cstdio>
#include <variant>

#include "app/dialogs/AppOption.h"
#include "app/dialogs/AppOptionTab.h"
#include "app/engine/TavroDSP.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/element/ElementStateBlock.h"
#include "TsBase/Util/ConfigFile.h"
#include "ui/panels/dialogs/IOOptionTab.h"
#include "ui/widgets/controls/PushButton.h"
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

namespace {

// The meter settings the options window's I/O page leaves in place are in
// the preferences file once the window is accepted, with no project saved:
// a new store of the same domain (the next start) reads them.
TEST_F(MainWindowOptions, AcceptedOptionsAreWrittenWithoutASave) {
  const String domain("MainWindowOptionsKept");
  std::remove(Util::ConfigFile::FileFor(domain).CStr());
  Util::ConfigFile preferences(domain);
  window.reset();
  dsp->setConfigFile(&preferences);
  buildWindow(&preferences);
  UI::Dialog::AppOption* dialog = window->getOptionsDialog();
  ASSERT_NE(dialog, nullptr);
  UI::Dialog::OptionTab::IOTab* io = nullptr;
  for (auto* tab : dialog->getTabs())
    if (auto* page = dynamic_cast<UI::Dialog::OptionTab::IOTab*>(tab)) io = page;
  ASSERT_NE(io, nullptr);
  // Display Type and Detect Intersample Peaks, moved off their defaults.
  const std::vector<UI::Dialog::OptionTab::ParamRef> params = io->getParams();
  ASSERT_EQ(params.size(), 9u);
  auto* peaks = std::get<Controller::BoolParam*>(params[2]);
  auto* type = std::get<Controller::EnumParam*>(params[3]);
  ASSERT_TRUE(peaks && type);
  const bool peaksChosen = !peaks->get();
  const unsigned typeChosen = type->get() == 6 ? 5 : 6;

  ASSERT_TRUE(TestSupport::PickFromContextMenu(window->getFrame(), window->getTavroMainWindow()->ioPanel, "I/O Options"));
  peaks->set(peaksChosen);
  type->set(typeChosen);
  ASSERT_NE(dialog->getOkButton(), nullptr);
  dialog->getOkButton()->clicked();

  const std::shared_ptr<DSP::Element> meter = dsp->getDSPSet()->GetElement(String("Level Meter Input"));
  ASSERT_TRUE(meter);
  Util::ConfigFile next(domain);
  EXPECT_EQ(next.GetInt(DSP::MakeConfigParamKey(meter->GetName(), String("Display Type"), String("Enum")), -1),
            int(typeChosen));
  EXPECT_EQ(next.GetBool(DSP::MakeConfigParamKey(meter->GetName(), String("Detect Intersample Peaks"), String("Bool")),
                         !peaksChosen),
            peaksChosen);
  window.reset();
  dsp->setConfigFile(nullptr);
  std::remove(Util::ConfigFile::FileFor(domain).CStr());
}

}  // namespace
