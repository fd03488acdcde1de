#include <gtest/gtest.h>

#include "PluginCore/Preset/PresetFile.h"
#include "TavroShared/Preset/tests/PresetTestSupport.h"

using namespace PresetTest;

namespace {

String S(const char* t) { return String(t); }

class EmptyInterface : public Preset::PresetDSPInterfaceBase {
 public:
  EmptyInterface() : PresetDSPInterfaceBase(nullptr, false) {}
  Preset::PresetElementTable GetElementTable() override { return {}; }
};

struct AppFixture {
  EmptyInterface dsp;
  Preset::PresetMetadata metadata{nullptr};
};

std::string Doc(const char* root, const std::string& body) {
  return std::string("<?xml version=\"1.0\" standalone=\"yes\" ?>") + root + body;
}

}  // namespace

TEST(AppPresetFileTest, ScopeAndCategories) {
  AppFixture f;
  Preset::PresetFile global(&f.dsp, &f.metadata, Preset::PresetScope{});
  EXPECT_EQ(14u, global.getData().categories.size());
  EXPECT_TRUE(global.coversAllCategories);
  for (const auto& c : global.getData().categories) EXPECT_TRUE(c.second) << c.first.CStr();

  Preset::PresetFile module(&f.dsp, &f.metadata, Preset::PresetScope{6, true});
  EXPECT_FALSE(module.coversAllCategories);
  EXPECT_TRUE(module.isCategoryEnabled(S("Maximizer")));
  EXPECT_FALSE(module.isCategoryEnabled(S("EQ")));
  EXPECT_TRUE(module.isCategoryEnabled(S("Global")));  // not a module category
}

TEST(AppPresetFileTest, AcceptanceOfTypesVersionsAndCategories) {
  TempFolder dir;
  AppFixture f;
  const std::string required = "<Global Enabled=\"1\"/><Meters Enabled=\"1\"/>";
  struct Case {
    const char* label;
    std::string text;
    const char* error;  // null when accepted
  };
  const Case cases[] = {
      {"module type", Doc("<Tavro7EQ PresetVer=\"1\" PluginVer=\"7000\">", required + "</Tavro7EQ>"), nullptr},
      {"version 0", Doc("<Tavro7 PresetVer=\"0\" PluginVer=\"7000\">", required + "</Tavro7>"), nullptr},
      {"older generation", Doc("<TavroEQ PresetVer=\"1\" PluginVer=\"7000\">", required + "</TavroEQ>"),
       "Invalid plugin version, 7000"},
      {"older product", Doc("<Tavro7App PresetVer=\"1\" PluginVer=\"6999\">", required + "</Tavro7App>"),
       "Invalid plugin version, 6999"},
      {"negative version", Doc("<Tavro7App PresetVer=\"-1\" PluginVer=\"7000\">", required + "</Tavro7App>"),
       "Invalid params version, -1"},
      {"no meters", Doc("<Tavro7App PresetVer=\"1\" PluginVer=\"7000\">", "<Global Enabled=\"1\"/></Tavro7App>"),
       "Missing category: Meters"},
  };
  for (const Case& c : cases) {
    const std::string file = dir.File("p.xml");
    WriteText(file, c.text);
    Preset::PresetFile p(&f.dsp, &f.metadata, Preset::PresetScope{});
    try {
      p.readFile(Util::FilePath(String(file)));
      EXPECT_EQ(nullptr, c.error) << c.label;
    } catch (const Preset::Exception::Parse& e) {
      ASSERT_NE(nullptr, c.error) << c.label << ": " << e.Message().CStr();
      EXPECT_EQ(S(c.error), e.Message()) << c.label;
    }
  }
}

TEST(AppPresetFileTest, SpectrumStateIsNeverTakenFromAFile) {
  TempFolder dir;
  AppFixture f;
  const std::string file = dir.File("s.xml");
  WriteText(file, Doc("<Tavro7App PresetVer=\"1\" PluginVer=\"7000\">",
                      "<EQ Enabled=\"1\"><ExtraBytes ElementID=\"Spectrum\" Data=\"AQID\"/>"
                      "<ExtraBytes ElementID=\"Equalizer\" Data=\"AQID\"/></EQ>"
                      "<Global Enabled=\"1\"/><Meters Enabled=\"1\"/></Tavro7App>"));
  Preset::PresetFile p(&f.dsp, &f.metadata, Preset::PresetScope{});
  p.readFile(Util::FilePath(String(file)));
  EXPECT_EQ(0u, p.getData().extraBytes.count(S("Spectrum")));
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), p.getData().extraBytes.at(S("Equalizer")).bytes);
}
