// A whole-chain preset over a chain that hosts a plug-in, saved and loaded
// through the main window's preset manager as the user does: the plug-in's
// settings travel in the preset and come back in another project; a preset
// whose plug-in is not installed says which.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "PluginCore/Preset/AppPresetHub.h"
#include "TsBase/Util/Base64.h"
#include "TsBase/Util/tests/ScratchFolder.h"
#include "Vodove/Hosting/LV2Plugin.h"
#include "Vodove/Hosting/PluginManager.h"
#include "app/dialogs/PresetGroup.h"
#include "app/dialogs/UserMessage.h"
#include "app/mainwindow/tests/MainWindowSupport.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/PresetDSPInterface.h"
#include "dsp/chain/SerialChainController.h"
#include "dsp/chain/TavroElementChainManager.h"
#include "dsp/chain/TavroPluginHost.h"
#include "tests/support/ScopedEnv.h"
#include "ui/cocoa/MessageBox.h"
#include "ui/cocoa/headless/HeadlessPlatform.h"
#include "ui/panels/equalizer/tests/MemoryPreferences.h"
#include "ui/panels/plugins/AddModulePanel.h"
#include "ui/panels/plugins/AddModulePluginList.h"
#include "ui/panels/plugins/PluginCommands.h"
#include "ui/panels/presets/PresetWindowBase.h"

namespace {

String S(const std::string& text) { return String(text.c_str()); }

std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Ports of the test plug-in with controls.
constexpr uint32_t kLevel = 0, kFrequency = 1, kMode = 3, kSteps = 4;

class MainWindowHostedPreset : public main_window_test::HostFixture {
 protected:
  const Vodove::PluginID kControlsID = Vodove::PluginID::makeLV2(String("urn:tavro:test:lv2-controls"));
  const String kName = String("Tavro Test Controls");

  void SetUp() override {
    HostFixture::SetUp();
    if (HasFatalFailure()) return;
    makeProject();
    preferences.SetString(String("PresetFolder"), S(global.Root() + "/"));
    lv2Path = std::make_unique<TestSupport::ScopedEnv>("LV2_PATH", TAVRO_TEST_LV2_EDITOR_FOLDER);
    // The messages the window raises, through every start (one canvas).
    Command::CommandManager::connectCommandImpl(
        commands().registerCommand(String(UI::UserMessageCommand::kCommandId), {}), nullptr,
        std::function<bool(const Command::CommandInvocation&)>([this](const Command::CommandInvocation& i) {
          if (auto* m = dynamic_cast<const UI::UserMessageCommand*>(&i)) messages.push_back(m->message);
          return true;
        }));
    ASSERT_NO_FATAL_FAILURE(start());
  }
  // As the application starts: the preset hubs know the plug-ins, the main
  // window stands and the scan has found the pinned folder's plug-ins.
  void start() {
    dsp->setPluginManager(instantiator->GetPluginManager(), true);
    buildWindow(&preferences);
    Vodove::PluginManager* manager = instantiator->GetPluginManager();
    manager->setOutOfProcess(false);
    manager->setLV2Folders({Util::FolderPath(S(lv2Folder))});
    std::shared_ptr<Tasks::TaskImpl> scan = manager->ScanPlugins(Vodove::PluginManager::FullRescan);
    ASSERT_TRUE(scan);
    if (lv2Folder != TAVRO_TEST_LV2_EDITOR_FOLDER) {
      pumpUntil([&] { return scan->getState() == Tasks::State::Finished; });
      return;
    }
    pumpUntil([&] { return manager->getPluginInfo(kControlsID).isUsable(); });
    ASSERT_EQ(manager->getPluginInfo(kControlsID).text, kName) << "the scan did not find the plug-in";
  }
  // The program quit and started again: a new set, engine, plug-in host,
  // project and main window, with no project open.
  void restart() {
    removeHosted();
    window.reset();
    turnLoop();
    project.reset();
    pump();
    instantiator.reset();
    engine.reset();
    dsp.reset();
    dsp.reset(new TavroApp::TavroDSP(String("DSP/DSPSet.xml"), DSP::kChannelConfigStereo,
                                     TavroApp::TavroDSP::DSPSetFactory(), TavroApp::TavroDSP::HubFactory(),
                                     44100.0f));
    engine.reset(new AudioEngine::AudioEngine(dsp->getElementHost(), dsp->getDSPSet().get(), &taskMaster,
                                              DSP::kChannelConfigStereo, boost::function<void()>()));
    instantiator.reset(new TavroPluginInstantiator(dsp->getDSPSet().get(), dsp->getElementHost().get(), nullptr,
                                                   &taskMaster));
    project.reset(new TavroApp::TavroProject(*engine, *dsp, taskMaster, *instantiator, analytics,
                                             std::unique_ptr<TavroApp::LegacyProjectHandler>(
                                                 new TavroApp::LegacyProjectHandler(dsp.get(), instantiator->GetPluginManager()))));
    ASSERT_NO_FATAL_FAILURE(start());
  }
  // Hosted elements go before the plug-in host that made them.
  void removeHosted() {
    if (!dsp || !dsp->getDSPSet()) return;
    DSP::AutoDSPSet* set = dsp->getDSPSet().get();
    for (const String& n : set->GetSerialChainController()->getOrderedElements(DSP::kUIThread)) {
      auto* composite = dynamic_cast<DSP::CompositeElement*>(set->GetElementPointer(n));
      if (!composite || !composite->IsPluginElement()) continue;
      set->GetSerialChainController()->removeElement(DSP::kUIThread, n);
      set->ForgetElement(DSP::kUIThread, n);
    }
    if (Preset::OstrelPresetDSPSetInterface* presets = set->GetPresetDSPInterface()) presets->RefreshElementTable();
  }
  void TearDown() override {
    removeHosted();
    lv2Path.reset();
    HostFixture::TearDown();
  }
  void settle() {
    for (int i = 0; i < 5; ++i) {
      pump();
      turnLoop();
    }
  }

  UI::TavroMainWindow* panel() const { return window->getTavroMainWindow(); }

  // The plug-in added through the Add Module page's list, as the user adds it.
  void addHostedControls() {
    ASSERT_NE(panel(), nullptr);
    DSP::AutoDSPSet* set = dsp->getDSPSet().get();
    Command::registerInstantiatePluginCommand(commands(), *instantiator, set);
    ASSERT_NE(panel()->addModulePanel, nullptr);
    ASSERT_NE(panel()->addModulePanel->pluginList, nullptr);
    panel()->addModulePanel->pluginList->pluginChosen()(kControlsID);
    turnLoop();
    commands().unregisterCommand(String(Command::InstantiatePluginCommand::kId));
    ASSERT_TRUE(inChain(kName));
    ASSERT_NE(hostedPlugin(), nullptr);
  }
  bool inChain(const String& element) {
    const std::vector<String> names =
        dsp->getDSPSet()->GetSerialChainController()->getOrderedElements(DSP::kUIThread);
    return std::find(names.begin(), names.end(), element) != names.end();
  }
  Tavro::TavroPluginHost* hostOf(const String& name) {
    auto* composite = dynamic_cast<DSP::CompositeElement*>(dsp->getDSPSet()->GetElementPointer(name));
    if (!composite) return nullptr;
    auto member = composite->GetChildren().find(name);
    if (member == composite->GetChildren().end()) return nullptr;
    return dynamic_cast<Tavro::TavroPluginHost*>(member->second.element.get());
  }
  Vodove::LV2Plugin* hostedPlugin() {
    Tavro::TavroPluginHost* host = hostOf(kName);
    return host ? dynamic_cast<Vodove::LV2Plugin*>(host->getPlugin()) : nullptr;
  }
  // What the hosted plug-in makes of a block of 0.5 on both channels.
  float rendered() {
    Tavro::TavroPluginHost* host = hostOf(kName);
    if (!host) return std::nanf("");
    std::vector<float> left(64, 0.5f), right(64, 0.5f);
    float* channels[] = {left.data(), right.data()};
    for (int block = 0; block < 4; ++block) {
      std::fill(left.begin(), left.end(), 0.5f);
      std::fill(right.begin(), right.end(), 0.5f);
      host->Process(64, channels);
    }
    return right[40];
  }

  UI::PresetWindowBase* presetWindow() {
    UI::PresetGroup* group = window->getGlobalPresetGroup();
    if (!group) return nullptr;
    if (!group->isPresetWindowVisible()) group->togglePresetWindow();
    turnLoop();
    return group->getPresetWindow();
  }
  void load(const std::string& path) {
    UI::PresetWindowBase* presets = presetWindow();
    ASSERT_NE(presets, nullptr);
    presets->onPresetFileSelected(S(path), false);
    dsp->getAppPresetHub()->updatePendingPreset();
    for (int i = 0; i < 5; ++i) {
      pump();
      turnLoop();
    }
  }

  // The manager's Add, its new preset's name taken as offered (Return in
  // the name field it opens).
  void addPreset(UI::PresetWindowBase& presets) {
    UI::Native::HostWindow* target = presets.getFrame() ? presets.getFrame()->getHostWindow() : nullptr;
    ASSERT_NE(target, nullptr);
    for (auto kind : {UI::Native::ScriptedEvent::KeyDown, UI::Native::ScriptedEvent::KeyUp}) {
      UI::Native::ScriptedEvent e;
      e.kind = kind;
      e.target = target;
      e.key.hasCharacter = true;
      e.key.character = 13;
      platform().queue(std::move(e));
    }
    presets.onAddClicked();
    turnLoop();
  }

  eq_panel_test::MemoryPreferences preferences{"com.tessaly.mainwindow-hosted-preset-test"};
  ScratchTest::ScratchFolder global;
  std::unique_ptr<TestSupport::ScopedEnv> lv2Path;
  std::string lv2Folder = TAVRO_TEST_LV2_EDITOR_FOLDER;
  std::vector<UI::UserMessage> messages;
};

// The plug-in's moved controls, saved with the preset manager's Add, come
// back in a new project with the preset: in the plug-in and in what it
// plays. So they do when the plug-in was added on the Add Module page, and
// when it came with a project opened at the next start.
TEST_F(MainWindowHostedPreset, APluginsSettingsTravelInTheGlobalPresetAndComeBackInANewProject) {
  importAndWait({source("song.wav", 2, 48000)}, 1);
  settle();
  ASSERT_NO_FATAL_FAILURE(addHostedControls());
  const float atRest = rendered();
  EXPECT_NEAR(atRest, 0.5f, 1e-6f) << "the plug-in starts at 0 dB";
  const struct {
    uint32_t port;
    float value;
  } moved[] = {{kLevel, -7.5f}, {kFrequency, 3150.0f}, {kMode, 2.0f}, {kSteps, 5.0f}};
  for (const auto& m : moved) hostedPlugin()->setPortValue(m.port, m.value);
  const float expected = 0.5f * std::pow(10.0f, -7.5f / 20.0f);
  ASSERT_NEAR(rendered(), expected, 1e-5f);
  ASSERT_TRUE(project->saveProject());
  const Util::FilePath saved = project->getStateFilePath();

  for (const char* way : {"added on the Add Module page", "from the project opened at the next start"}) {
    SCOPED_TRACE(way);
    if (std::string(way) != "added on the Add Module page") {
      ASSERT_NO_FATAL_FAILURE(restart());
      project->openProject(saved);
      ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 1 && allReady(); }));
      settle();
      ASSERT_TRUE(inChain(kName)) << "the project did not bring the plug-in";
      ASSERT_NEAR(rendered(), expected, 1e-5f) << "the project's plug-in";
    }
    const std::string path = global.Root() + "/New Preset.xml";
    std::remove(path.c_str());
    UI::PresetWindowBase* presets = presetWindow();
    ASSERT_NE(presets, nullptr);
    ASSERT_NO_FATAL_FAILURE(addPreset(*presets));
    const std::string text = readText(path);
    ASSERT_FALSE(text.empty()) << "no preset was saved";
    const size_t plugin = text.find("<Plugin ");
    ASSERT_NE(plugin, std::string::npos) << text;
    EXPECT_NE(text.find("<ExtraBytes ElementID=\"Tavro Test Controls\"", plugin), std::string::npos)
        << "the plug-in's state is not in the preset:\n"
        << text;

    project->newUntitledProject();
    settle();
    ASSERT_FALSE(inChain(kName)) << "the new project starts without the plug-in";
    ASSERT_NO_FATAL_FAILURE(load(path));
    ASSERT_TRUE(inChain(kName)) << "the preset did not bring the plug-in back";
    ASSERT_NE(hostedPlugin(), nullptr);
    for (const auto& m : moved) EXPECT_FLOAT_EQ(hostedPlugin()->getPortValue(m.port), m.value) << "port " << m.port;
    EXPECT_NEAR(rendered(), expected, 1e-5f) << "the plug-in plays at its default level";
  }
}

// A preset whose plug-in is not installed where it is loaded says which,
// and why; the preset's other settings are in place.
TEST_F(MainWindowHostedPreset, APresetWhosePluginIsNotInstalledSaysWhich) {
  ASSERT_NO_FATAL_FAILURE(addHostedControls());
  hostedPlugin()->setPortValue(kLevel, -7.5f);
  Controller::FloatParam* threshold =
      dsp->getDSPSet()->GetElementPointer(String("Maximizer"))->GetFloatController(String("Threshold"));
  ASSERT_NE(threshold, nullptr);
  threshold->setInOneGesture(-6.0f);
  UI::PresetWindowBase* presets = presetWindow();
  ASSERT_NE(presets, nullptr);
  ASSERT_NO_FATAL_FAILURE(addPreset(*presets));
  const std::string path = global.Root() + "/New Preset.xml";
  ASSERT_FALSE(readText(path).empty());
  EXPECT_TRUE(messages.empty());

  // Started again where no plug-in is installed.
  ScratchTest::ScratchFolder none;
  lv2Folder = none.Root();
  lv2Path = std::make_unique<TestSupport::ScopedEnv>("LV2_PATH", lv2Folder);
  ASSERT_NO_FATAL_FAILURE(restart());
  makeProject();
  settle();
  messages.clear();
  ASSERT_NO_FATAL_FAILURE(load(path));
  Controller::FloatParam* loaded =
      dsp->getDSPSet()->GetElementPointer(String("Maximizer"))->GetFloatController(String("Threshold"));
  EXPECT_FLOAT_EQ(loaded->get(), -6.0f) << "the preset's other settings";
  ASSERT_EQ(messages.size(), 1u) << (messages.empty() ? std::string() : messages.back().text.StdString());
  EXPECT_EQ(messages[0].title.StdString(), "Preset Plug-ins Missing");
  EXPECT_EQ(messages[0].text.StdString(),
            "The preset \"New Preset\" uses a plug-in that could not be loaded here:\n\"Tavro Test Controls\" "
            "(LV2: urn:tavro:test:lv2-controls): no installed bundle describes it.\nIts box stays in the chain "
            "until it is installed or removed; the preset's other settings are in place.");
}

}  // namespace
