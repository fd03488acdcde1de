#include <gtest/gtest.h>

#include <cstring>

#include "PluginCore/Preset/SuitePresetHubs.h"
#include "TavroShared/Preset/tests/PresetTestSupport.h"
#include "TsBase/Util/File.h"

using namespace PresetTest;

namespace {

String S(const char* t) { return String(t); }

class TestFactory : public Preset::PresetFileFactoryBase {
 public:
  std::shared_ptr<Preset::PresetFileBase> createPresetFile() override { return std::make_shared<TestPresetFile>(); }
};

std::vector<uint8_t> Chain(std::initializer_list<const char*> names) {
  std::vector<uint8_t> out;
  for (const char* n : names) {
    const uint32_t len = static_cast<uint32_t>(std::strlen(n));
    out.push_back(0);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(len >> (8 * i)));
    out.insert(out.end(), n, n + len);
  }
  return out;
}

}  // namespace

TEST(ModulePresetHubTest, AcceptsOnlyFilesThatCoverAndChainTheModule) {
  TestFactory factory;
  struct Case {
    const char* label;
    const char* module;
    bool eqEnabled;
    bool hasChain;
    std::vector<uint8_t> chain;
    bool accepted;
    const char* error;
  };
  std::vector<uint8_t> cut = Chain({"Dynamics", "Equalizer"});
  cut.pop_back();
  std::vector<uint8_t> overlong = Chain({"Equalizer"});
  overlong[1] += 1;  // the last entry runs one byte past the block
  const Case cases[] = {
      {"second equalizer", "EQ2", true, true, Chain({"Dynamics", "Equalizer"}), true, ""},
      {"module off in the file", "EQ", false, true, Chain({"Equalizer"}), false,
       "Invalid preset file. This is not a Equalizer preset."},
      {"not in the chain", "EQ", true, true, Chain({"Dynamics"}), false,
       "Invalid preset file. This is not a Equalizer preset."},
      {"no chain block", "EQ", true, false, {}, false, "Invalid preset file. This is not a Equalizer preset."},
      {"cut chain block", "EQ", true, true, cut, false, ""},
      {"overlong entry", "EQ", true, true, overlong, false, ""},
  };
  for (const Case& c : cases) {
    Preset::ModulePresetHub hub(&factory, nullptr, S(c.module));
    auto file = std::make_shared<TestPresetFile>();
    file->setCategoryEnabled(S("EQ"), c.eqEnabled);
    if (c.hasChain)
      file->getData().extraBytes[S("ElementChain")].bytes = c.chain;
    else
      file->getData().extraBytes.erase(S("ElementChain"));
    EXPECT_EQ(c.accepted, hub.acceptPresetFile(file)) << c.label;
    EXPECT_EQ(S(c.error), hub.getLastError()) << c.label;
  }
}

TEST(TavroPresetHubTest, CustomDefaultIsSavedRestoredAndDetected) {
  TempFolder dir;
  TestFactory factory;
  const Util::FilePath defaultPath(String(dir.File("Defaults/Default.xml")));
  Preset::TavroPresetHub hub(&factory, nullptr, {S("EQ"), S("Global")}, defaultPath);
  EXPECT_EQ(S("<Default>"), hub.getCurrentPresetFile()->getName());
  EXPECT_FALSE(hub.isCustomDefault());
  hub.restoreFactoryDefault();  // no file on disk: memory only
  EXPECT_FALSE(Util::File(defaultPath).Exists());

  // Take another preset as the default.
  TestPresetFile other;
  other.setFloatParam(S("Equalizer"), S("Gain"), 9.0f);
  other.saveAs(Util::FilePath(String(dir.File("Nine.xml"))), other.getData(), false);
  hub.setCustomDefaultFromFile(String(dir.File("Nine.xml")));
  EXPECT_TRUE(hub.isCustomDefault());
  ASSERT_TRUE(Util::File(defaultPath).Exists());

  // A fresh hub reads it at start-up.
  Preset::TavroPresetHub next(&factory, nullptr, {S("EQ"), S("Global")}, defaultPath);
  next.loadDefaultPreset(true);
  float gain = 0;
  next.getCurrentPresetFile()->getFloatParam(S("Equalizer"), S("Gain"), gain);
  EXPECT_FLOAT_EQ(9.0f, gain);
  EXPECT_EQ(S("Custom default settings"), next.getCurrentPresetFile()->getAttribute(S("Comments")));
  next.restoreFactoryDefault();
  EXPECT_FALSE(next.isCustomDefault());
  TestPresetFile onDisk;
  onDisk.readFile(defaultPath);
  onDisk.getFloatParam(S("Equalizer"), S("Gain"), gain);
  EXPECT_FLOAT_EQ(0.5f, gain);  // overwritten with the factory settings

  // A damaged default leaves the factory settings.
  WriteText(defaultPath.GetPathString().StdString(), "<?xml version=\"1.0\" ?><Tavro7App");
  Preset::TavroPresetHub damaged(&factory, nullptr, {S("EQ")}, defaultPath);
  damaged.loadDefaultPreset(true);
  EXPECT_FALSE(damaged.isCustomDefault());
}
