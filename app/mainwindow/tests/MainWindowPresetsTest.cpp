// The main window's preset managers over the real project, engine front
// (null device) and DSP holder: the history steps of preset loads and what a
// restored step does to the project and the readout.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PluginCore/Preset/AppPresetHub.h"
#include "PluginCore/Preset/PresetDSPOperations.h"
#include "PluginCore/Preset/SuitePresetHubs.h"
#include "app-frame/CommandManager.h"
#include "app/dialogs/PresetGroup.h"
#include "app/dialogs/TavroAppModulePresetGroup.h"
#include "app/mainwindow/MainWindow.h"
#include "app/project/tests/ProjectTestSupport.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Canvas.h"
#include "ui/panels/equalizer/tests/MemoryPreferences.h"
#include "ui/panels/history/TavroAppHistoryWindow.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/ListBox.h"

namespace {

using State = TavroApp::TavroProject::State;

String S(const std::string& text) { return String(text.c_str()); }

struct TempFolder {
  std::string path;
  TempFolder() {
    char pattern[] = "/tmp/tavro-mainwindow-presets-XXXXXX";
    if (::mkdtemp(pattern)) path = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

// A saved project "Mix", one preset in the global folder and one in the
// dynamics folder, and the main window over them.
class MainWindowPresets : public project_test::Fixture {
 protected:
  void SetUp() override {
    project_test::Fixture::SetUp();
    project->newProject(checked_value<float>(44100.0f), Util::FolderPath(String(root.c_str())), String("Mix"), false);
    ASSERT_EQ(project->getState(), State::Saved);
    // The preset hubs, as the application's start-up makes them.
    dsp->setPluginManager(instantiator->GetPluginManager(), true);
    preferences.SetString(String("PresetFolder"), S(global.path + "/"));
    preferences.SetString(String("DynamicsPresetFolder"), S(dynamics.path + "/"));
    savePreset(dsp->getAppPresetHub(), global.path + "/Warm.xml");
    savePreset(dsp->getModulePresetHub(0), dynamics.path + "/Punch.xml");
    canvas = std::make_unique<UI::Canvas>(String("Tavro7App"), 7000, 5, String("Tavro/Shared/resources"),
                                          String("UI/Layout"));
    host.reset(UI::Native::createHostWindow(canvas.get(), String("Main")));
    window = std::make_unique<UI::MainWindow>(canvas.get(), host.get(), engine.get(), &taskMaster, dsp.get(),
                                              instantiator.get(), &preferences, project.get());
  }
  void TearDown() override {
    window.reset();
    UI::Native::processPendingEvents();
    host.reset();
    canvas.reset();
    project_test::Fixture::TearDown();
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
  TempFolder global;
  TempFolder dynamics;
  std::unique_ptr<UI::Canvas> canvas;
  std::unique_ptr<UI::Native::HostWindow> host;
  std::unique_ptr<UI::MainWindow> window;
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
