// The main window's preset managers over the real project, engine front
// (null device) and DSP holder: the history steps of preset loads and what a
// restored step does to the project and the readout.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>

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
#include "controller/Param.h"
#include "dsp/chain/TavroDSPSet.h"
#include "ui/panels/equalizer/tests/MemoryPreferences.h"
#include "ui/panels/history/TavroAppHistoryWindow.h"
#include "ui/panels/presets/PresetWindowBase.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/ListBox.h"
#include "ui/views/curves/EQCurve.h"
#include "ui/panels/main-window/TavroMainWindow.h"
#include "dsp/modules/FilterCurveController.h"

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

// The global preset manager opens at start only when the user asked for it:
// opening and closing it once leaves nothing behind that opens it at the
// next start.
TEST_F(MainWindowPresets, ThePresetManagerOpensAtStartOnlyWhenAsked) {
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    ASSERT_NE(nullptr, window->getGlobalPresetGroup());
    EXPECT_FALSE(window->getGlobalPresetGroup()->isPresetWindowVisible());
    window->getGlobalPresetGroup()->togglePresetWindow();
    turnLoop();
    ASSERT_TRUE(window->getGlobalPresetGroup()->isPresetWindowVisible());
    window->getGlobalPresetGroup()->togglePresetWindow();
    turnLoop();
    window.reset();
    turnLoop();
    buildWindow(&preferences);
    turnLoop();
  }
  window.reset();
  EXPECT_FALSE(preferences.GetBool(String("PresetShowAtStartup"), false));
  preferences.SetBool(String("PresetShowAtStartup"), true);
  buildWindow(&preferences);
  turnLoop();
  EXPECT_TRUE(window->getGlobalPresetGroup()->isPresetWindowVisible()) << "asked for";
}

// Loading a preset that changes the sound, by the arrows or by a click in
// the manager's list, leaves it unmodified: no "*" on the readout and none
// in the manager, however long the program runs on; moving a control then
// marks it.
TEST_F(MainWindowPresets, ALoadedPresetIsUnmodifiedUntilAControlMoves) {
  UI::PresetGroup* group = window->getGlobalPresetGroup();
  ASSERT_NE(nullptr, group);
  UI::Text* readout = window->getPresetReadout();
  ASSERT_NE(nullptr, readout);
  DSP::AutoDSPSet* set = dsp->getDSPSet().get();
  struct Setting {
    const char* element;
    const char* param;
    float value;
  } settings[] = {{"Maximizer", "Threshold", -6.0f},
                  {"Dynamics", "Band 1 Comp Threshold", -24.0f},
                  {"Dynamics", "Band 1 Comp Ratio", 4.0f},
                  {"Global", "Global Output Gain", -3.0f}};
  std::vector<Controller::FloatParam*> params;
  for (const Setting& x : settings) {
    DSP::Element* e = set->GetElementPointer(String(x.element));
    Controller::FloatParam* p = e ? e->GetFloatController(String(x.param)) : nullptr;
    if (!p) continue;
    params.push_back(p);
    p->setInOneGesture(x.value);
  }
  ASSERT_GE(params.size(), 2u);
  const std::string loud = global.Root() + "/Loud Master.xml";
  savePreset(dsp->getAppPresetHub(), loud);
  for (Controller::FloatParam* p : params) p->setInOneGesture(p->getDefault());
  pump();
  // A start that finds the new preset in the folder.
  window.reset();
  turnLoop();
  buildWindow(&preferences);
  group = window->getGlobalPresetGroup();
  ASSERT_NE(nullptr, group);
  readout = window->getPresetReadout();
  ASSERT_NE(nullptr, readout);

  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way == 0 ? "arrows" : "a click in the list");
    std::vector<bool> reported;
    ScopedConnection reports = group->modifiedChanged.connect([&](bool modified) { reported.push_back(modified); });
    if (way == 0) {
      for (int i = 0; i < 6 && group->getCurrentPresetName() != String("Loud Master"); ++i) {
        ASSERT_TRUE(canvas->getCommandManager()->invokeCommand(String("Presets.Next Preset"), nullptr));
        dsp->getAppPresetHub()->updatePendingPreset();
      }
    } else {
      group->togglePresetWindow();
      turnLoop();
      UI::PresetWindowBase* presets = group->getPresetWindow();
      ASSERT_NE(presets, nullptr);
      presets->onPresetFileSelected(S(loud), false);
      dsp->getAppPresetHub()->updatePendingPreset();
    }
    ASSERT_EQ("Loud Master", group->getCurrentPresetName().StdString());
    for (int i = 0; i < 10; ++i) {
      pump();
      turnLoop();
    }
    EXPECT_FLOAT_EQ(params[0]->get(), settings[0].value) << "the preset is in place";
    EXPECT_FALSE(group->isPresetModified());
    EXPECT_EQ("Loud Master", readout->getText().StdString());
    EXPECT_EQ(std::count(reported.begin(), reported.end(), true), 0);
    for (Controller::FloatParam* p : params) p->setInOneGesture(p->getDefault());
    pump();
    EXPECT_TRUE(group->isPresetModified()) << "a moved control marks it";
    EXPECT_EQ("*Loud Master", readout->getText().StdString());
  }
}

// An import is no edit of the loaded preset. The first file of a new project
// sets the rate: at the set's own rate the pages only follow it, at another
// one the set is rebuilt and the track's state put in place. Either way the
// manager never reports a change, the readout never shows "*" and the flag
// that marks the session edited stays; a real edit then marks both.
TEST_F(MainWindowPresets, AnImportLeavesTheLoadedPresetUnmodifiedAndAnEditMarksIt) {
  UI::PresetGroup* group = window->getGlobalPresetGroup();
  ASSERT_NE(nullptr, group);
  UI::Text* readout = window->getPresetReadout();
  ASSERT_NE(nullptr, readout);
  // A new track starts from the default preset: each case loads "Warm" first.
  const auto loadWarm = [&]() {
    for (int i = 0; i < 3 && group->getCurrentPresetName() != String("Warm"); ++i) {
      ASSERT_TRUE(canvas->getCommandManager()->invokeCommand(String("Presets.Next Preset"), nullptr));
      dsp->getAppPresetHub()->updatePendingPreset();
    }
    ASSERT_EQ(String("Warm"), group->getCurrentPresetName());
  };
  DSP::Element* global = dsp->getDSPSet()->GetElementPointer(String("Global"));
  ASSERT_NE(global, nullptr);
  Controller::FloatParam* dirty = global->GetFloatController(String("Global Dirty Flag"));
  ASSERT_NE(dirty, nullptr);

  const float own = dsp->getDSPSet()->GetSampleRate();
  const struct {
    const char* file;
    int rate;
  } cases[] = {{"own.wav", static_cast<int>(own)}, {"other.wav", own == 48000.0f ? 44100 : 48000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    project->newUntitledProject();
    // As at start-up: the first file sets the rate.
    engine->adoptNextFileRate = true;
    ASSERT_NO_FATAL_FAILURE(loadWarm());
    pump();
    ASSERT_FALSE(group->isPresetModified());
    ASSERT_EQ("Warm", readout->getText().StdString());
    unsigned rateChanges = 0;
    ScopedConnection rates = engine->sampleRateChanged.connect([&](float) { ++rateChanges; });
    std::vector<std::string> marked;
    ScopedConnection reports = group->modifiedChanged.connect([&](bool modified) {
      if (modified) marked.push_back(readout->getText().StdString());
    });
    unsigned dirtyMoves = 0;
    ScopedConnection flags = dirty->valueChanged.connect([&](const float&) { ++dirtyMoves; });

    importAndWait({source(c.file, 2, c.rate)}, 1);
    ASSERT_TRUE(pumpUntil([&] { return engine->getCurrentTrack() != nullptr; }));
    for (int i = 0; i < 10; ++i) {
      pump();
      turnLoop();
    }
    ASSERT_EQ(rateChanges, 1u);
    ASSERT_EQ(engine->getSampleRate().get(), static_cast<float>(c.rate));
    EXPECT_EQ(marked, std::vector<std::string>{});
    EXPECT_EQ(dirtyMoves, 0u);
    EXPECT_FALSE(group->isPresetModified());
    EXPECT_NE('*', readout->getText().StdString().front()) << readout->getText().StdString();
  }

  ASSERT_NO_FATAL_FAILURE(loadWarm());
  Controller::BoolParam* autoGain = global->GetBoolController(String("Global AutoGain Enable"));
  ASSERT_NE(autoGain, nullptr);
  autoGain->setInOneGesture(!autoGain->get());
  pump();
  EXPECT_TRUE(group->isPresetModified());
  EXPECT_EQ("*Warm", readout->getText().StdString());

  // A stored state is compared with the preset once it is wholly in place:
  // the preset's own values clear the mark, the edited ones set it again.
  const std::vector<uint8_t> edited = dsp->getDSPState();
  const std::vector<uint8_t> order = dsp->getElementOrder();
  autoGain->setInOneGesture(!autoGain->get());
  pump();
  const std::vector<uint8_t> plain = dsp->getDSPState();
  ASSERT_TRUE(group->isPresetModified());
  ASSERT_TRUE(dsp->setDSPState(plain, order));
  pump();
  EXPECT_FALSE(group->isPresetModified());
  EXPECT_EQ("Warm", readout->getText().StdString());
  ASSERT_TRUE(dsp->setDSPState(edited, order));
  pump();
  EXPECT_TRUE(group->isPresetModified());
  EXPECT_EQ("*Warm", readout->getText().StdString());
}

}  // namespace

namespace {

// The defaults a new project and an import into it put in place are no
// step of the user's: the history holds only what the user did, and a
// preset the user loads after them is one step.
TEST_F(MainWindowPresets, TheDefaultsANewProjectPutsInPlaceAreNoStep) {
  const std::vector<std::string> initial{"<Initial State>"};
  project->newUntitledProject();
  pump();
  EXPECT_EQ(initial, steps()) << "after a new project";
  importAndWait({source("a.wav")}, 1);
  pump();
  EXPECT_EQ(initial, steps()) << "after an import";
  ASSERT_TRUE(canvas->getCommandManager()->invokeCommand(String("Presets.Next Preset"), nullptr));
  dsp->getAppPresetHub()->updatePendingPreset();
  EXPECT_EQ((std::vector<std::string>{"<Initial State>", "Loaded Preset: Warm"}), steps());
}

}  // namespace

namespace {

// The window below `from` (itself included) of that name; null when none.
UI::Window* findBelow(UI::Window* from, const String& name) {
  if (!from) return nullptr;
  if (from->getName() == name) return from;
  for (UI::Window* child : from->getChildren())
    if (UI::Window* found = findBelow(child, name)) return found;
  return nullptr;
}

// The equalizer page's main curve at a frequency, in dB, as it would be
// drawn now (the composite curve's row in the nearest column).
float drawnGainAt(UI::EQCurve* curve, float hz) {
  curve->recomputeCurves();
  const std::vector<float>& columns = curve->columnFrequencies;
  const std::vector<float>& rows = curve->compositeCurve;
  if (columns.empty() || rows.size() != columns.size()) return std::nanf("");
  size_t nearest = 0;
  for (size_t k = 1; k < columns.size(); ++k)
    if (std::fabs(columns[k] - hz) < std::fabs(columns[nearest] - hz)) nearest = k;
  return curve->getGainForPixel(static_cast<int>(std::lround(rows[nearest])), false);
}

// A preset whose equalizer band 2 lifts 1 kHz by 3 dB, whole-chain or the
// equalizer's own: once it is loaded over a flat equalizer, the page's curve
// shows the lift the chain now processes, as the band's point does.
TEST_F(MainWindowPresets, TheEqualizerCurveShowsTheBandALoadedPresetPutsInPlace) {
  UI::TavroMainWindow* suite = window->getTavroMainWindow();
  ASSERT_NE(nullptr, suite);
  suite->setVisiblePanel(UI::TavroMainWindow::kEqualizerPanel);
  for (int i = 0; i < 5; ++i) turnLoop();
  auto* curve =
      dynamic_cast<UI::EQCurve*>(findBelow(suite->getPanel(UI::TavroMainWindow::kEqualizerPanel), String("EQ Curve Main")));
  ASSERT_NE(nullptr, curve) << "no equalizer curve";
  Controller::FilterCurveBandController* band = curve->getBandController(1);
  ASSERT_NE(nullptr, band);
  const auto settle = [this]() {
    for (int i = 0; i < 10; ++i) {
      pump();
      turnLoop();
    }
  };
  const struct {
    const char* what;
    Preset::PresetHubBase* hub;
    UI::TavroPresetGroup* group;
  } cases[] = {
      {"a whole-chain preset", dsp->getAppPresetHub(), window->getGlobalPresetGroup()},
      {"the equalizer's preset", dsp->getModulePresetHub(2), window->getModulePresetGroup(2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(nullptr, c.group);
    // The band as a user sets it on the page, kept in a preset, then flat.
    band->getEnableParam()->setInOneGesture(true);
    band->getFrequencyParam()->setInOneGesture(1000.0f);
    band->getGainParam()->setInOneGesture(3.0f);
    settle();
    ASSERT_NEAR(3.0f, drawnGainAt(curve, 1000.0f), 0.5f) << "the curve does not show an edit";
    const std::string lift = global.Root() + "/Lift " + std::to_string(&c - cases) + ".xml";
    savePreset(c.hub, lift);
    band->getGainParam()->setInOneGesture(0.0f);
    settle();
    ASSERT_NEAR(0.0f, drawnGainAt(curve, 1000.0f), 0.5f);

    if (!c.group->isPresetWindowVisible()) c.group->togglePresetWindow();
    turnLoop();
    UI::PresetWindowBase* presets = c.group->getPresetWindow();
    ASSERT_NE(presets, nullptr);
    presets->onPresetFileSelected(S(lift), false);
    c.hub->updatePendingPreset();
    settle();
    EXPECT_FLOAT_EQ(3.0f, band->getGainParam()->get()) << "the band's point";
    EXPECT_NEAR(3.0f, drawnGainAt(curve, 1000.0f), 0.5f) << "the curve stays as it was before the load";
    c.group->togglePresetWindow();
    turnLoop();
  }
}

}  // namespace
