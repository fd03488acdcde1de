#include <gtest/gtest.h>

#include "PluginCore/Preset/PresetDSPOperations.h"
#include "PluginCore/Preset/PresetHubBase.h"
#include "TavroShared/Preset/tests/PresetTestSupport.h"

using namespace PresetTest;

namespace {

String S(const char* t) { return String(t); }

class TestFactory : public Preset::PresetFileFactoryBase {
 public:
  std::shared_ptr<Preset::PresetFileBase> createPresetFile() override {
    ++made;
    return std::make_shared<TestPresetFile>();
  }
  int made = 0;
};

class TestHub : public Preset::PresetHubBase {
 public:
  explicit TestHub(TestFactory* f) : PresetHubBase(f, nullptr, 2) {}
  Preset::CategoryFlags getCategoryFlags() override { return {{S("EQ"), true}, {S("Global"), true}}; }
  bool shouldDeferPreset() override { return defer; }
  void setChangeBypass(bool on) override { bypassCalls.push_back(on); }
  bool isReadyForPendingPreset() override { return ready; }
  bool acceptPresetFile(const std::shared_ptr<Preset::PresetFileBase>& f) override {
    return !refuse || f->getName() != S("Refused");
  }
  bool defer = false;
  bool ready = true;
  bool refuse = false;
  std::vector<bool> bypassCalls;
};

float AppliedGain(const Preset::PresetData& d) {
  const auto& r = boost::get<Preset::FloatParamRecord>(d.params.at(Preset::ParamKey(S("Equalizer"), S("Gain"))));
  return r.handle.GetValue(DSP::kUIThread);
}

struct HubFixture {
  TempFolder dir;
  TestFactory factory;
  TestHub hub{&factory};
  String Save(const char* name, float gain, bool readOnly = false) {
    TestPresetFile f;
    f.setFloatParam(S("Equalizer"), S("Gain"), gain);
    if (readOnly) f.setAttribute(S("ReadOnly"), S("1"));
    const std::string path = dir.File(std::string(name) + ".xml");
    f.saveAs(Util::FilePath(String(path)), f.getData(), false);
    return String(path);
  }
};

}  // namespace

TEST(PresetHubTest, CachesFilesAndReportsReadFaults) {
  HubFixture f;
  const String path = f.Save("Warm", 2.0f);
  auto first = f.hub.loadPresetFile(path);
  ASSERT_TRUE(first);
  EXPECT_EQ(first, f.hub.loadPresetFile(path));
  f.hub.removePresetFile(path);
  auto again = f.hub.loadPresetFile(path);
  EXPECT_NE(first, again);

  // Missing file: null, last error untouched.
  EXPECT_FALSE(f.hub.loadPresetFile(String(f.dir.File("none.xml"))));
  EXPECT_FALSE(f.hub.getHasError());

  // Malformed XML: the parser's own text.
  const std::string bad = f.dir.File("Bad.xml");
  WriteText(bad, "<?xml version=\"1.0\" ?><Tavro7App PresetVer=\"1\"><EQ></Tavro7App>");
  EXPECT_FALSE(f.hub.loadPresetFile(String(bad)));
  EXPECT_TRUE(f.hub.getHasError());
  EXPECT_NE(std::string::npos, f.hub.getLastError().StdString().find("Error")) << f.hub.getLastError().CStr();

  // A newer preset version: its message.
  WriteText(bad, "<?xml version=\"1.0\" ?><Tavro7App PresetVer=\"9\" PluginVer=\"7000\"/>");
  EXPECT_FALSE(f.hub.loadPresetFile(String(bad)));
  EXPECT_EQ(S("Invalid params version, 9"), f.hub.getLastError());

  // Refused files are not cached.
  f.hub.refuse = true;
  const String refused = f.Save("Refused", 1.0f);
  const int before = f.factory.made;
  EXPECT_FALSE(f.hub.loadPresetFile(refused));
  EXPECT_FALSE(f.hub.loadPresetFile(refused));
  EXPECT_EQ(before + 2, f.factory.made);
}

TEST(PresetHubTest, DeferredLoadsApplyOnlyTheLastOnceReady) {
  HubFixture f;
  auto a = f.hub.loadPresetFile(f.Save("A", 1.0f));
  auto b = f.hub.loadPresetFile(f.Save("B", 2.0f));
  std::vector<String> statuses;
  int applied = 0;
  f.hub.statusSignal().connect([&](const String& s) { statuses.push_back(s); });
  f.hub.presetAppliedSignal().connect([&] { ++applied; });
  f.hub.defer = true;
  f.hub.ready = false;
  f.hub.setGlobalPreset(S("Name A"), a);
  f.hub.loadPreset(a, a->getData());
  f.hub.loadPreset(b, b->getData());
  EXPECT_EQ(std::vector<bool>{true}, f.hub.bypassCalls);
  EXPECT_TRUE(f.hub.isPending());
  f.hub.updatePendingPreset();  // not ready yet
  EXPECT_EQ(0, applied);
  f.hub.ready = true;
  f.hub.updatePendingPreset();
  EXPECT_EQ(1, applied);
  EXPECT_FALSE(f.hub.isPending());
  EXPECT_FALSE(f.hub.isLoading());
  EXPECT_EQ((std::vector<bool>{true, false}), f.hub.bypassCalls);
  EXPECT_FLOAT_EQ(2.0f, AppliedGain(b->getData()));
  EXPECT_FLOAT_EQ(0.5f, AppliedGain(a->getData()));  // A was replaced before it was applied
  EXPECT_EQ(std::vector<String>{S("Loaded preset: A")}, statuses);
  EXPECT_EQ(S("Name A"), f.hub.getGlobalPresetName());

  // Loads at once send no status without a name setter.
  f.hub.defer = false;
  f.hub.loadPreset(a, a->getData());
  EXPECT_EQ(2, applied);
  EXPECT_EQ(1u, statuses.size());
  EXPECT_FLOAT_EQ(1.0f, AppliedGain(a->getData()));
}

TEST(PresetHubTest, UpdateRefusesReadOnlyPresetsAndSavesOthers) {
  HubFixture f;
  const String lockedPath = f.Save("Locked", 1.0f, true);
  const std::string before = ReadText(lockedPath.StdString());
  auto locked = f.hub.loadPresetFile(lockedPath);
  ASSERT_TRUE(locked);
  EXPECT_FALSE(f.hub.updatePresetFile(locked, String("overwritten")));
  EXPECT_EQ(before, ReadText(lockedPath.StdString()));

  auto open = f.hub.loadPresetFile(f.Save("Open", 1.0f));
  ASSERT_TRUE(open);
  auto source = f.hub.loadPresetFile(f.Save("Source", 5.0f));
  f.hub.setGlobalPreset(S("Source"), source);
  f.hub.loadPreset(source, source->getData());  // the DSP side now runs gain 5
  EXPECT_TRUE(f.hub.updatePresetFile(open, String("updated")));
  TestPresetFile back;
  back.readFile(open->getPath());
  float gain = 0;
  back.getFloatParam(S("Equalizer"), S("Gain"), gain);
  EXPECT_FLOAT_EQ(5.0f, gain);
  EXPECT_EQ(S("updated"), back.getAttribute(S("Comments")));
  EXPECT_NE(0, back.getLastModified());

  EXPECT_EQ(S("Default"), f.hub.getCurrentPresetFile()->getName());
  EXPECT_EQ(S("Factory default settings"), f.hub.getCurrentPresetFile()->getAttribute(S("Comments")));
}

// A preset's values are set as the UI side's own, so that parameters bound
// to them (a module's to its inner equalizers') follow on the UI side too.
TEST(PresetHubTest, ValuesAreSetAsTheUISidesOwn) {
  HubFixture f;
  auto a = f.hub.loadPresetFile(f.Save("A", 3.0f));
  ASSERT_TRUE(a);
  Preset::PresetData data = a->getData();
  auto gain = std::make_shared<RangeParam<float>>(S("Gain"), -24.0f, 24.0f, 0.5f);
  boost::get<Preset::FloatParamRecord>(data.params.at(Preset::ParamKey(S("Equalizer"), S("Gain")))).handle =
      DSP::ElementParam<float>(gain);
  f.hub.loadPreset(a, data);
  EXPECT_FLOAT_EQ(3.0f, gain->GetValue(DSP::kUIThread));
  EXPECT_TRUE(Preset::presetValueSource() == gain->lastSource)
      << "set with source kind " << gain->lastSource.kind << " of thread " << gain->lastSource.thread;
}
