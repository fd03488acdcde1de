#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

#include "PluginCore/Preset/AppPresetHub.h"
#include "PluginCore/Preset/PresetFolders.h"
#include "TavroShared/Preset/tests/PresetTestSupport.h"
#include "TsBase/Util/ConfigFile.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/DSPRegistry.h"
#include "dsp/chain/PresetState.h"
#include "dsp/element/tests/ElementTestSupport.h"

using namespace PresetTest;

namespace {

String S(const char* t) { return String(t); }

// Points the user's folders into a temporary home for the test's lifetime.
class TempHome {
 public:
  TempHome() {
    for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
      const char* old = std::getenv(v);
      saved_.emplace_back(v, old ? std::string(old) : std::string("\x01"));
    }
    setenv("HOME", dir.Path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
  }
  ~TempHome() {
    for (const auto& s : saved_) {
      if (s.second == "\x01")
        unsetenv(s.first.c_str());
      else
        setenv(s.first.c_str(), s.second.c_str(), 1);
    }
  }
  std::string MakeFolder(const std::string& name) {
    const std::string p = dir.File(name);
    mkdir(p.c_str(), 0755);
    return p;
  }
  TempFolder dir;

 private:
  std::vector<std::pair<std::string, std::string>> saved_;
};

class TestFactory : public Preset::PresetFileFactoryBase {
 public:
  std::shared_ptr<Preset::PresetFileBase> createPresetFile() override { return std::make_shared<TestPresetFile>(); }
};

class SwitchableHost : public ElementTest::TestHost {
 public:
  bool IsProcessing() override { return processing; }
  bool processing = false;
};

class Passive : public DSP::ElementDispatcher {
 public:
  Passive(DSP::ElementHost* host, float rate)
      : ElementDispatcher(host, S("Passive"), DSP::kChannelConfigStereo, 0, 0, rate, 1) {
    finishParamRegistration();
  }
};

struct AppHubFixture {
  AppHubFixture() {
    registry.RegisterDSPConstructor(S("Passive"), [this](float rate, DSP::ChannelConfig) {
      return std::make_shared<Passive>(&host, rate);
    });
    DSP::ElementDescription d;
    d.Name = S("Tone");
    DSP::ElementDescription::Child c;
    c.Name = S("Passive");
    d.Children.push_back(c);
    set.reset(new DSP::AutoDSPSet(&host, &registry, {d}, 4));
    set->SetAudioConfiguration(44100.0f, DSP::kChannelConfigStereo);
    hub.reset(new Preset::TavroAppPresetHub(set.get(), &state, &factory, nullptr,
                                            Util::FilePath(String(dir.File("Default.xml")))));
  }
  bool ChangeBypass() {
    auto* tone = dynamic_cast<DSP::CompositeElement*>(set->GetElement(S("Tone")).get());
    return tone && tone->GetBoolParamValue(DSP::kUIThread, S("Preset Changing Bypass"));
  }
  TempFolder dir;
  SwitchableHost host;
  DSP::DSPRegistry registry;
  std::unique_ptr<DSP::AutoDSPSet> set;
  DSP::PresetState::PresetState state{&host, DSP::kChannelConfigStereo, 11, 1024, 1024, 1024, 44100.0f};
  TestFactory factory;
  std::unique_ptr<Preset::TavroAppPresetHub> hub;
};

}  // namespace

TEST(PresetFolders, PreferenceOrDefaultFolder) {
  TempHome home;
  Util::ConfigFile prefs(String("com.tessaly.presetfolders"));
  const std::string docs = home.dir.File("Documents/Tessaly/Tavro 7/");

  EXPECT_EQ(String(docs + "Global Presets"), Preset::getGlobalPresetFolder(prefs));
  const std::string mine = home.MakeFolder("Mine");
  Preset::setGlobalPresetFolder(prefs, String(mine));
  EXPECT_EQ(String(mine + "/"), Preset::getGlobalPresetFolder(prefs));
  Preset::setGlobalPresetFolder(prefs, String(home.dir.File("Missing")));
  EXPECT_EQ(String(docs + "Global Presets"), Preset::getGlobalPresetFolder(prefs));

  // The second equalizer has a key of its own and the first one's default.
  EXPECT_EQ(S("EQ2PresetFolder"), Preset::getModulePresetFolderKey(3));
  EXPECT_EQ(String(docs + "EQ Presets"), Preset::getModulePresetFolder(prefs, 3));
  Preset::setModulePresetFolder(prefs, String(mine + "/"), 3);
  EXPECT_EQ(String(mine + "/"), Preset::getModulePresetFolder(prefs, 3));
  EXPECT_EQ(String(docs + "EQ Presets"), Preset::getModulePresetFolder(prefs, 2));
  EXPECT_EQ(String(docs + "Vintage Compressor Presets"), Preset::getModulePresetFolder(prefs, 10));
  EXPECT_EQ(S("%USERDOCS%Tessaly/Tavro 7/Dynamic EQ Presets"), Preset::getModulePresetFolderTemplate(1));
  EXPECT_EQ(S("MaximizerPresetFolder"), Preset::getModulePresetFolderKey(6));
}

TEST(PresetFolders, DefaultPresetLivesInTheUsersDataFolder) {
  TempHome home;
  const Util::FilePath path = Preset::getAppDefaultPresetPath();
  EXPECT_EQ(String(home.dir.File("data/Tessaly/Tavro7App/Default.xml")), path.GetPathString());
  struct stat st;
  EXPECT_EQ(0, stat(home.dir.File("data/Tessaly/Tavro7App").c_str(), &st));

  // Without any home the temporary folder is used, never a system folder.
  unsetenv("XDG_DATA_HOME");
  unsetenv("HOME");
  const String fallback = Preset::getUserDataFolder();
  EXPECT_FALSE(fallback.StartsWith(String("/usr"))) << fallback.CStr();
  EXPECT_FALSE(fallback.StartsWith(String("/Library"))) << fallback.CStr();
}

TEST(TavroAppPresetHub, DefersBehindTheChainBypassWhileProcessing) {
  AppHubFixture f;
  TestPresetFile file;
  file.setName(S("Warm"));
  file.setFloatParam(S("Equalizer"), S("Gain"), 3.0f);

  f.host.processing = true;
  f.hub->loadPreset(f.hub->getCurrentPresetFile(), file.getData());
  EXPECT_TRUE(f.hub->isPending());
  EXPECT_TRUE(f.ChangeBypass());

  f.hub->updatePendingPreset();
  EXPECT_FALSE(f.hub->isPending());
  EXPECT_FALSE(f.ChangeBypass());

  // Not processing: applied at once, the bypass untouched.
  f.host.processing = false;
  f.hub->loadPreset(f.hub->getCurrentPresetFile(), file.getData());
  EXPECT_FALSE(f.hub->isPending());
  EXPECT_FALSE(f.ChangeBypass());

  // Part of a stored state going in place: applied with that state even
  // while processing, never left to land later over what the user sets.
  int applied = 0;
  f.hub->presetAppliedSignal().connect([&applied] { ++applied; });
  f.host.processing = true;
  f.hub->beginStateRestore();
  f.hub->loadPreset(f.hub->getCurrentPresetFile(), file.getData());
  EXPECT_FALSE(f.hub->isPending());
  EXPECT_EQ(applied, 1);
  EXPECT_FALSE(f.ChangeBypass());
  f.hub->endStateRestore();
  f.hub->loadPreset(f.hub->getCurrentPresetFile(), file.getData());
  EXPECT_TRUE(f.hub->isPending()) << "a load outside a restore no longer waits while processing";
}

TEST(TavroAppPresetHub, NamesInUseLiveInThePresetStateElement) {
  AppHubFixture f;
  auto file = std::make_shared<TestPresetFile>();
  file->setName(S("Warm"));
  int announced = 0;
  f.state.namesChangedSignal.connect([&announced]() { ++announced; });

  f.hub->setGlobalPreset(S("Warm"), file);
  f.hub->setModulePreset(3, S("Bright"), file);
  f.hub->setModulePreset(11, S("Nowhere"), file);
  EXPECT_EQ(S("Warm"), f.state.globalPresetName);
  EXPECT_EQ(1, announced);
  EXPECT_EQ(S("Bright"), f.state.getModulePresetName(3));
  EXPECT_EQ(S(""), f.hub->getModulePresetName(11));

  // Restoring the element's state (an undo step) brings the old names back.
  std::vector<uint8_t> saved(f.state.GetExtraBytesSize());
  f.state.GetExtraBytes(saved.data());
  f.hub->setGlobalPreset(S("Cold"), file);
  f.hub->clearModulePresetName(3);
  EXPECT_EQ(S("Cold"), f.hub->getGlobalPresetName());
  f.state.SetExtraBytes(saved.data(), static_cast<unsigned>(saved.size()));
  EXPECT_EQ(S("Warm"), f.hub->getGlobalPresetName());
  EXPECT_EQ(S("Bright"), f.hub->getModulePresetName(3));

  f.hub->setDefaultStateName(S("<Default>"), true);
  std::vector<uint8_t> defaults(f.state.GetExtraBytesSize());
  f.state.GetDefaultExtraBytes(defaults.data());
  EXPECT_EQ(std::string("<Default>"), std::string(reinterpret_cast<const char*>(defaults.data())));
}

namespace {

class CountingInterface : public Preset::PresetDSPInterfaceBase {
 public:
  CountingInterface() : PresetDSPInterfaceBase(nullptr, false) {}
  Preset::PresetElementTable GetElementTable() override { return {}; }
  void PrepareApply(const Preset::PresetDSPData&) override { ++prepared; }
  int prepared = 0;
};

}  // namespace

TEST(TavroAppPresetHub, AppliesThroughTheDSPInterface) {
  TempFolder dir;
  TestFactory factory;
  CountingInterface dsp;
  Preset::TavroPresetHub whole(&factory, &dsp, {S("EQ"), S("Global")}, Util::FilePath(String(dir.File("D.xml"))));
  TestPresetFile file;
  file.setFloatParam(S("Equalizer"), S("Gain"), 7.0f);
  auto own = whole.getCurrentPresetFile();
  whole.loadPreset(own, file.getData());
  EXPECT_EQ(1, dsp.prepared);  // the module order comes first for a whole preset
  const auto& gain = boost::get<Preset::FloatParamRecord>(
      file.getData().params.at(Preset::ParamKey(S("Equalizer"), S("Gain"))));
  EXPECT_FLOAT_EQ(7.0f, gain.handle.GetValue(DSP::kUIThread));

  // A module hub applies only its category and leaves the module order alone.
  Preset::ModulePresetHub module(&factory, &dsp, S("Global"));
  file.setFloatParam(S("Equalizer"), S("Gain"), -4.0f);
  module.loadPreset(own, file.getData());
  EXPECT_EQ(1, dsp.prepared);
  EXPECT_FLOAT_EQ(7.0f, gain.handle.GetValue(DSP::kUIThread));
}
