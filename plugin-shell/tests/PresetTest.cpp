// The presets of every single-module deliverable: the files they write and
// accept, and how their hub applies a load; and the user's "Default.xml".

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <atomic>
#include <chrono>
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
  EXPECT_EQ(std::string(doc.RootElement()->Value()), i.transform().getPresetFileFactory()->getApplicationId().StdString());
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
