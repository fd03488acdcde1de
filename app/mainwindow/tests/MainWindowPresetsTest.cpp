// The main window's preset managers over the real project, engine front
// (null device) and DSP holder: the history steps of preset loads and what a
// restored step does to the project and the readout.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PluginCore/Preset/AppPresetHub.h"
#include "PluginCore/Preset/PresetDSPOperations.h"
#include "PluginCore/Preset/SuitePresetHubs.h"
#include "TsBase/Util/tests/ScratchFolder.h"
#include "app-frame/CommandManager.h"
#include "app/dialogs/PresetGroup.h"
#include "app/dialogs/TavroAppModulePresetGroup.h"
#include "app/mainwindow/tests/MainWindowSupport.h"
#include "ui/panels/equalizer/tests/MemoryPreferences.h"
#include "ui/panels/history/TavroAppHistoryWindow.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/ListBox.h"

namespace {

using main_window_test::State;

String S(const std::string& text) { return String(text.c_str()); }

// A saved project "Mix", one preset in the global folder and one in the
// dynamics folder, and the main window over them.
class MainWindowPresets : public main_window_test::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    if (HasFatalFailure()) return;
    makeProject();
    // The preset hubs, as the application's start-up makes them.
    dsp->setPluginManager(instantiator->GetPluginManager(), true);
    preferences.SetString(String("PresetFolder"), S(global.Root() + "/"));
    preferences.SetString(String("DynamicsPresetFolder"), S(dynamics.Root() + "/"));
    savePreset(dsp->getAppPresetHub(), global.Root() + "/Warm.xml");
    savePreset(dsp->getModulePresetHub(0), dynamics.Root() + "/Punch.xml");
    buildWindow(&preferences);
  }

  static void savePreset(Preset::PresetHubBase* hub, const std::string& path) {
    ASSERT_NE(nullptr, hub);
    auto file = hub->getFactory()->createPresetFile();
    file->saveAs(Util::FilePath(S(path)), Preset::capturePresetData(*hub->getDSPInterface()), false);
  }
  std::vector<std::string> steps() const {
    std::vector<std::string> texts;
    if (UI::ListBox* list = window->getHistoryWindow()->getListBox())
      for (const String& text : list->getItemTexts()) texts.push_back(text.StdString());
    return texts;
  }
  std::string lastStep() const {
    const std::vector<std::string> all = steps();
    return all.empty() ? std::string() : all.back();
  }

  eq_panel_test::MemoryPreferences preferences{"com.tessaly.mainwindow-presets-test"};
  ScratchTest::ScratchFolder global;
  ScratchTest::ScratchFolder dynamics;
};

// Each load adds one step named by its manager and preset; picking an
// earlier step marks the saved project modified and refreshes the readout.
TEST_F(MainWindowPresets, LoadsAddNamedStepsAndARestoredStepMarksTheProjectAndRefreshesTheReadout) {
  ASSERT_NE(nullptr, window->getHistoryWindow());
  ASSERT_NE(nullptr, window->getGlobalPresetGroup());
  ASSERT_EQ(11u, window->getModulePresetCount());
  UI::Text* readout = window->getPresetReadout();
  ASSERT_NE(nullptr, readout);
  EXPECT_EQ("Click an arrow to load a preset", readout->getText().StdString());

  const size_t before = steps().size();
  ASSERT_TRUE(canvas->getCommandManager()->invokeCommand(String("Presets.Next Preset"), nullptr));
  dsp->getAppPresetHub()->updatePendingPreset();
  ASSERT_EQ(String("Warm"), window->getGlobalPresetGroup()->getCurrentPresetName());
  EXPECT_EQ("Loaded Preset: Warm", lastStep());
  EXPECT_EQ(before + 1, steps().size());
  EXPECT_EQ("Warm", readout->getText().StdString());

  window->getModulePresetGroup(0)->selectNextPreset();
  ASSERT_EQ(String("Punch"), window->getModulePresetGroup(0)->getCurrentPresetName());
  EXPECT_EQ("Loaded Dynamics Preset: Punch", lastStep());
  EXPECT_EQ(before + 2, steps().size());

  // The loads marked the project modified; save it, then pick the step in
  // effect (its restore changes no parameter) and then the first one.
  ASSERT_TRUE(project->saveProject());
  ASSERT_EQ(project->getState(), State::Saved);
  readout->setText(String("stale"));
  window->getHistoryWindow()->onSelectionChanged(checked_value<unsigned int>(static_cast<unsigned>(before + 1)));
  EXPECT_EQ(project->getState(), State::SavedModified);
  EXPECT_EQ("Warm", readout->getText().StdString()) << "the readout was not refreshed";
  ASSERT_TRUE(project->saveProject());
  window->getHistoryWindow()->onSelectionChanged(checked_value<unsigned int>(0u));
  EXPECT_EQ(project->getState(), State::SavedModified);
  const std::string shown = readout->getText().StdString();
  EXPECT_TRUE(shown == "Warm" || shown == "*Warm") << shown;
}

}  // namespace
