#pragma once

// The application's real DSP set and preset hubs in a widget test's frame,
// and the global and module preset groups over them. The default preset
// folders live under the user's documents: $HOME is a folder of the test's
// own.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "PluginCore/Preset/AppPresetHub.h"
#include "PluginCore/Preset/SuitePresetHubs.h"
#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/tests/ScratchFolder.h"
#include "app/dialogs/PresetGroup.h"
#include "app/dialogs/TavroAppModulePresetGroup.h"
#include "app/engine/TavroDSP.h"
#include "dsp/chain/AutoDSPSet.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/panels/equalizer/tests/MemoryPreferences.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace app_preset_test {

class Fixture : public widget_test::WidgetFixture {
 protected:
  Fixture() {
    home.SetEnv("HOME", home.Root().c_str());
    Util::ResourceManager& resources = Util::ResourceManager::GetInstance();
    if (!resources.IsLoaded()) resources.LoadArchive(Util::FolderPath("/nonexistent"));
    dsp.reset(new TavroApp::TavroDSP(String("DSP/DSPSet.xml"), DSP::kChannelConfigStereo,
                                     TavroApp::TavroDSP::DSPSetFactory(), TavroApp::TavroDSP::HubFactory(),
                                     44100.0f));
    dsp->setPluginManager(nullptr, true);
  }
  ~Fixture() override {
    UI::Native::processPendingEvents();
    dsp.reset();
  }

  std::unique_ptr<UI::PresetGroup> makeGlobalGroup() {
    return std::make_unique<UI::PresetGroup>(frame, String("Tavro 7 Preset Manager"), dsp->getDSPSet().get(), &prefs,
                                             dsp->getAppPresetHub());
  }
  std::unique_ptr<UI::TavroAppModulePresetGroup> makeModuleGroup(unsigned module) {
    return std::make_unique<UI::TavroAppModulePresetGroup>(
        frame, String("Tavro 7 Module Preset Manager"), dsp->getDSPSet().get(), &prefs,
        dsp->getModulePresetHub(module), static_cast<int>(module), String("UI/png/Dialog/Preset/Labels/eq_label.png"));
  }

  // Goes last of these: $HOME is put back and the folder removed after the set.
  ScratchTest::ScratchFolder home;
  eq_panel_test::MemoryPreferences prefs{"com.tessaly.app-presets-test"};
  std::unique_ptr<TavroApp::TavroDSP> dsp;
};

}  // namespace app_preset_test
