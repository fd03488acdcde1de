// The presets of every single-module deliverable: the files they write and
// accept, and how their hub applies a load; and the user's "Default.xml".

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "PluginCore/Preset/PresetHubBase.h"
#include "ShellTestSupport.h"
#include "TsBase/Util/Path.h"
#include "plugin-shell/ModuleTransform.h"
#include "plugin-shell/PluginPresets.h"

using namespace ShellTest;

namespace {

std::vector<std::string> ModuleFiles() {
  std::vector<std::string> out;
  for (const Deliverable& d : Deliverables())
    if (!d.moduleElement.empty()) out.push_back(d.file);
  return out;
}

// The root element name each module writes: its preset id.
std::string PresetIdOf(const std::string& file) {
  static const std::map<std::string, std::string> ids = {
      {"TsTavro7Equalizer", "Tavro7EQ"},
      {"TsTavro7Dynamics", "Tavro7Dynamics"},
      {"TsTavro7Imager", "Tavro7Imager"},
      {"TsTavro7VintageCompressor", "Tavro7VintageCompressor"},
      {"TsTavro7Maximizer", "Tavro7Maximizer"},
      {"TsTavro7DynEq", "Tavro7DynEQ"},
      {"TsTavro7VintageLimiter", "Tavro7VintageLimiter"},
      {"TsTavro7Exciter", "Tavro7Exciter"},
      {"TsTavro7VintageEQ", "Tavro7VintageEQ"},
      {"TsTavro7VintageTape", "Tavro7VintageTape"}};
  auto found = ids.find(file);
  return found == ids.end() ? std::string() : found->second;
}

class EachModule : public testing::TestWithParam<std::string> {};

std::string Named(const testing::TestParamInfo<std::string>& info) { return info.param; }

// A float parameter of the module element that its presets hold.
std::string PresetParameter(Instance& i) {
  DSP::Element* module = i.set().GetElementPointer(String(i.deliverable.moduleElement.c_str()));
  Preset::PresetMetadataBase* metadata = i.set().GetPresetMetadata();
  if (!module || !metadata) return std::string();
  for (const auto& p : module->GetParamMap()) {
    if (p.second.which() != DSP::kParamFloat) continue;
    const auto& f = boost::get<DSP::ElementParam<float>>(p.second);
    if (!(f.GetRange().max > f.GetRange().min)) continue;
    if (metadata->getParamCategory(String(i.deliverable.moduleElement.c_str()), p.first)) return p.first.StdString();
  }
  return std::string();
}

struct Module {
  explicit Module(Instance& instance) : i(instance), element(nullptr) {
    element = i.set().GetElementPointer(String(i.deliverable.moduleElement.c_str()));
    param = PresetParameter(i);
    if (element && !param.empty()) {
      const DSP::ElementParamHandle handle = element->GetElementParam(String(param.c_str()));
      const auto& f = boost::get<DSP::ElementParam<float>>(handle);
      low = f.GetRange().min;
      high = f.GetRange().max;
    }
  }
  float At(float fraction) const { return low + fraction * (high - low); }
  void Set(float v) { element->SetParamValue(DSP::kUIThread, String(param.c_str()), DSP::ParamValue(v)); }
  float Get() const { return element->GetFloatParamValue(DSP::kUIThread, String(param.c_str())); }
  bool ChangingBypass() const {
    return element->GetBoolParamValue(DSP::kUIThread, String("Preset Changing Bypass"));
  }
  Preset::TavroPluginPresetHub& Hub() const { return *i.transform().getPresetHub(); }
  // A preset file of the current settings, saved to path.
  std::shared_ptr<Preset::PresetFileBase> SaveAs(const std::string& path) {
    std::shared_ptr<Preset::PresetFileBase> file = i.transform().getPresetFileFactory()->createPresetFile();
    Preset::PresetData data = file->getData();
    Preset::CaptureCurrentValues(data);
    file->saveAs(Util::FilePath(String(path.c_str())), data, true);
    return file;
  }

  Instance& i;
  DSP::Element* element;
  std::string param;
  float low = 0, high = 1;
};

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string ReplaceRootName(std::string text, const std::string& name) {
  const size_t open = text.find('<', text.find("?>") + 2);
  const size_t end = text.find_first_of(" >", open);
  const std::string old = text.substr(open + 1, end - open - 1);
  text.replace(open + 1, old.size(), name);
  const size_t close = text.rfind("</" + old + ">");
  if (close != std::string::npos) text.replace(close + 2, old.size(), name);
  return text;
}

std::string ReplaceAttribute(std::string text, const std::string& name, const std::string& value) {
  const size_t at = text.find(name + "=\"");
  if (at == std::string::npos) return text;
  const size_t start = at + name.size() + 2;
  const size_t end = text.find('"', start);
  return text.replace(start, end - start, value);
}

}  // namespace

TEST_P(EachModule, PresetsCarryTheirIdAndVersionsAndRefuseOthers) {
  PrivateUserFolders folders;
  Instance i(Find(GetParam()));
  ASSERT_NE(i.core, nullptr);
  Module m(i);
  ASSERT_FALSE(m.param.empty());
  m.Set(m.At(0.37f));
  const std::string path = folders.Path() + "/Mine.xml";
  m.SaveAs(path);

  TiXmlDocument doc;
  doc.Parse(Read(path).c_str());
  ASSERT_TRUE(doc.RootElement());
  EXPECT_EQ(std::string(doc.RootElement()->Value()), PresetIdOf(GetParam()));
  EXPECT_EQ(std::string(doc.RootElement()->Attribute("PluginVer")), "7000");
  EXPECT_EQ(std::string(doc.RootElement()->Attribute("PluginBuild")), "1299");
  EXPECT_EQ(std::string(doc.RootElement()->Attribute("PresetVer")), "1");

  // The same file read back, and its neighbours of other versions refused.
  Preset::TavroPluginPresetHub& hub = m.Hub();
  EXPECT_TRUE(hub.loadPresetFile(String(path.c_str())));
  const std::string text = Read(path);
  const struct {
    const char* attribute;
    const char* value;
  } refused[] = {{"PluginVer", "6999"}, {"PluginVer", "7001"}, {"PresetVer", "2"}};
  for (const auto& r : refused) {
    const std::string other = folders.Path() + "/" + r.attribute + r.value + ".xml";
    Write(other, ReplaceAttribute(text, r.attribute, r.value));
    EXPECT_FALSE(hub.loadPresetFile(String(other.c_str()))) << r.attribute << " " << r.value;
  }
}

// A load while the host processes switches the preset-changing bypass on,
// waits for the idle step and is applied once the chain's bypass has
// settled, then the bypass goes off.
TEST_P(EachModule, LoadWhileProcessingAppliesBehindTheBypassAtIdle) {
  PrivateUserFolders folders;
  Instance i(Find(GetParam()));
  ASSERT_NE(i.core, nullptr);
  Module m(i);
  ASSERT_FALSE(m.param.empty());
  m.Set(m.At(0.8f));
  const std::string path = folders.Path() + "/Loud.xml";
  m.SaveAs(path);
  m.Set(m.At(0.2f));
  i.Pump();

  std::atomic<bool> stop{false};
  std::thread processing([&] {
    auto audio = Noise(2, 256, 5, 0.1f);
    std::vector<float*> channels{audio[0].data(), audio[1].data()};
    PluginProcessBlock block{};
    block.frames = 256;
    block.channels = channels.data();
    while (!stop) {
      i.Call(22, 0, &block);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  while (!i.transform().isPluginProcessing()) std::this_thread::yield();

  Preset::TavroPluginPresetHub& hub = m.Hub();
  std::shared_ptr<Preset::PresetFileBase> file = hub.loadPresetFile(String(path.c_str()));
  ASSERT_TRUE(file);
  hub.loadPreset(file, file->getData());
  EXPECT_TRUE(hub.isPending()) << "every load waits for the idle step";
  EXPECT_TRUE(m.ChangingBypass()) << "the host processes: the load goes behind the bypass";
  EXPECT_FLOAT_EQ(m.Get(), m.At(0.2f));
  for (int k = 0; k < 2000 && hub.isPending(); ++k) {
    i.Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  stop = true;
  processing.join();
  EXPECT_FALSE(hub.isPending());
  EXPECT_FLOAT_EQ(m.Get(), m.At(0.8f));
  EXPECT_FALSE(m.ChangingBypass());
}

TEST_P(EachModule, OfTwoQuickLoadsOnlyTheSecondApplies) {
  PrivateUserFolders folders;
  Instance i(Find(GetParam()));
  Module m(i);
  ASSERT_FALSE(m.param.empty());
  m.Set(m.At(0.1f));
  m.SaveAs(folders.Path() + "/A.xml");
  m.Set(m.At(0.9f));
  m.SaveAs(folders.Path() + "/B.xml");
  m.Set(m.At(0.5f));
  Preset::TavroPluginPresetHub& hub = m.Hub();
  auto a = hub.loadPresetFile(String((folders.Path() + "/A.xml").c_str()));
  auto b = hub.loadPresetFile(String((folders.Path() + "/B.xml").c_str()));
  ASSERT_TRUE(a && b);
  unsigned applied = 0;
  ScopedConnection counting = hub.presetAppliedSignal().connect([&] { ++applied; });
  hub.loadPreset(a, a->getData());
  hub.loadPreset(b, b->getData());
  EXPECT_FALSE(m.ChangingBypass()) << "the host does not process: no bypass";
  EXPECT_FLOAT_EQ(m.Get(), m.At(0.5f)) << "nothing before the idle step";
  i.Pump();
  EXPECT_EQ(applied, 1u);
  EXPECT_FLOAT_EQ(m.Get(), m.At(0.9f));
}

INSTANTIATE_TEST_SUITE_P(Modules, EachModule, testing::ValuesIn(ModuleFiles()), Named);

// "Default.xml" in the support folder is applied to a fresh instance at its
// first idle step; a state the host restores before that cancels it.
TEST(DefaultPreset, NeverReachesAnInstanceWhoseStateWasRestored) {
  PrivateUserFolders folders;
  std::vector<uint8_t> state;
  std::string defaultPath;
  float stored = 0, custom = 0;
  {
    Instance first(Find("TsTavro7Dynamics"));
    Module m(first);
    ASSERT_FALSE(m.param.empty());
    custom = m.At(0.75f);
    m.Set(custom);
    defaultPath = first.transform().getDefaultPresetPath().GetPathString().StdString();
    m.SaveAs(defaultPath);
    stored = m.At(0.25f);
    m.Set(stored);
    state = first.Save();
  }
  {
    Instance fresh(Find("TsTavro7Dynamics"));
    Module m(fresh);
    fresh.Pump();
    EXPECT_FLOAT_EQ(m.Get(), custom) << "a fresh instance gets the default";
  }
  Instance restored(Find("TsTavro7Dynamics"));
  Module m(restored);
  ASSERT_TRUE(restored.Restore(state));
  restored.Pump();
  EXPECT_FLOAT_EQ(m.Get(), stored);
  EXPECT_FALSE(restored.transform().getPresetHub()->isPending());
}

// A hub made anew after a change of the audio configuration does not load
// the default again, even when the host processed just before.
TEST(DefaultPreset, IsNotLoadedAgainAfterAnAudioConfigurationChange) {
  PrivateUserFolders folders;
  Instance i(Find("TsTavro7Equalizer"));
  Module m(i);
  ASSERT_FALSE(m.param.empty());
  const float custom = m.At(0.6f);
  m.Set(custom);
  m.SaveAs(i.transform().getDefaultPresetPath().GetPathString().StdString());
  const float chosen = m.At(0.3f);
  m.Set(chosen);
  i.Pump();
  auto audio = Noise(2, 512, 1, 0.1f);
  i.Process(audio);
  i.SetRate(96000.0f);
  Module after(i);
  i.Process(audio);
  for (int k = 0; k < 4; ++k) i.Pump();
  EXPECT_FLOAT_EQ(after.Get(), chosen);
  EXPECT_FALSE(i.transform().getPresetHub()->isPending());
}

// The folder the preset manager lists: the stored one while it exists, else
// the identity record's template in the user's documents folder.
TEST(PresetFolder, StoredWhileItExistsElseTheTemplate) {
  PrivateUserFolders folders;
  const std::string documents = folders.Path() + "/docs";
  std::filesystem::create_directories(folders.Path() + "/config");
  std::ofstream(folders.Path() + "/config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"" << documents << "\"\n";
  Instance i(Find("TsTavro7Equalizer"));
  Plugin* plugin = &i.plugin();
  const std::string templ = documents + "/Tessaly/Tavro 7/EQ Presets";
  EXPECT_EQ(Preset::getPluginPresetFolder(plugin).StdString(), templ) << "missing: as the template gives it";
  std::filesystem::create_directories(templ);
  EXPECT_EQ(Preset::getPluginPresetFolder(plugin).StdString(), templ + "/");

  const std::string mine = folders.Path() + "/mine";
  std::filesystem::create_directories(mine);
  for (const std::string& stored : {mine, mine + "/", mine + "\\"}) {
    Preset::setPluginPresetFolder(plugin, String(stored.c_str()));
    EXPECT_EQ(Preset::getPluginPresetFolder(plugin).StdString(), mine + "/") << stored;
  }
  std::filesystem::remove_all(mine);
  EXPECT_EQ(Preset::getPluginPresetFolder(plugin).StdString(), templ) << "a stored folder that is gone: the template";
  EXPECT_EQ(plugin->GetPreferences().GetString(String("PresetFolder"), String()).StdString(), mine + "\\")
      << "the preference is left as it was";
}

// Overwriting a preset that another application wrote asks first; declining
// leaves the file as it was.
TEST(PresetFiles, OverwritingAnotherApplicationsPresetAsksFirst) {
  PrivateUserFolders folders;
  Instance i(Find("TsTavro7Equalizer"));
  Module m(i);
  const std::string path = folders.Path() + "/Other.xml";
  m.SaveAs(path);
  const std::string other = ReplaceRootName(Read(path), "Tavro7App");
  Write(path, other);
  std::shared_ptr<Preset::PresetFileBase> file = m.Hub().loadPresetFile(String(path.c_str()));
  ASSERT_TRUE(file);
  std::vector<std::string> asked;
  bool answer = false;
  Preset::SetOverwriteQuestion([&](const String& title, const String& text) {
    asked.push_back(title.StdString() + ": " + text.StdString());
    return answer;
  });
  file->save(true);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "Overwrite File?: Are you sure you want to overwrite the Tavro7App preset Other?");
  EXPECT_EQ(Read(path), other) << "declined: nothing written";
  answer = true;
  file->save(true);
  EXPECT_NE(Read(path).find("<Tavro7EQ"), std::string::npos) << "written with the plug-in's own id";
  // A preset of the plug-in's own id asks nothing.
  asked.clear();
  file = m.Hub().loadPresetFile(String(path.c_str()));
  m.Hub().removePresetFile(String(path.c_str()));
  file = m.Hub().loadPresetFile(String(path.c_str()));
  ASSERT_TRUE(file);
  file->save(true);
  EXPECT_TRUE(asked.empty());
  Preset::SetOverwriteQuestion(nullptr);
}

// Which parts of a set a module's presets hold.
TEST(PresetMetadata, CategoriesOfTheEqualizersElementsAndParameters) {
  Instance i(Find("TsTavro7Equalizer"));
  Preset::PresetMetadataBase* m = i.set().GetPresetMetadata();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->getCategories(), (std::set<String>{String("EQ"), String("Global"), String("Meters")}));
  EXPECT_FALSE(m->getParamCategory(String("Spectrum"), String("Spectrum Fill")));
  EXPECT_FALSE(m->getParamCategory(String("Global"), String("Global Bypass")));
  EXPECT_FALSE(m->getParamCategory(String("Gain Input"), String("Gain Input Locked")));
  EXPECT_FALSE(m->getElementCategory(String("Level Meter Output")));
  EXPECT_FALSE(m->getElementCategory(String("Spectrum"))) << "its state block is in no preset";
  ASSERT_TRUE(m->getElementCategory(String("ElementChain")));
  EXPECT_EQ(*m->getElementCategory(String("ElementChain")), String("Global"));
  ASSERT_TRUE(m->getParamCategory(String("Equalizer"), String("Band 1 Gain")));
  EXPECT_EQ(*m->getParamCategory(String("Equalizer"), String("Band 1 Gain")), String("EQ"));
}

// A file of one module's presets includes that module alone.
TEST(PresetFiles, AModuleIndexSelectsItsModuleAlone) {
  Instance suite(Find("TsTavro7"));
  auto& t = dynamic_cast<DSP::OstrelTransform&>(suite.transform());
  (void)t;
  std::shared_ptr<Preset::PresetFileBase> file =
      Preset::PluginPresetFileFactory(&suite.plugin(), String("Tavro7"), {String("Tavro7")}, {String("Global")}, {},
                                      checked_value<unsigned>(2u))
          .createPresetFile();
  for (const auto& c : file->getData().categories)
    if (c.first != "Global" && c.first != "Meters" && c.first != "Plugin") {
      EXPECT_EQ(c.second, c.first == "EQ") << c.first.StdString();
    }
  EXPECT_FALSE(static_cast<Preset::PluginPresetFile&>(*file).mayChangeModules);
}
