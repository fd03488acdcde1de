#include <gtest/gtest.h>

#include "PluginCore/Preset/PresetFile.h"
#include "TavroShared/Preset/LegacyPresetFileHandler.h"
#include "TavroShared/Preset/tests/LegacyPresetFixture.h"
#include "TavroShared/Preset/tests/PresetTestSupport.h"
#include "TsBase/Util/Base64.h"

using namespace PresetTest;

namespace {

String S(const char* t) { return String(t); }

// The chain, with the files read through it.
struct LegacyFixture : LegacyChain {
  // Reads text as a whole-chain application file (with the plug-in layer) or as a module file.
  std::unique_ptr<Preset::PresetFile> Read(const std::string& text, Preset::PresetScope scope = {}) {
    WriteText(dir.File("legacy.xml"), text);
    std::unique_ptr<Preset::PresetFile> f(
        new Preset::PresetFile(&dsp, &table, scope, nullptr, scope.isModule ? Preset::PluginIdentityLookup() : plugins));
    f->readFile(Util::FilePath(String(dir.File("legacy.xml"))));
    return f;
  }
  // The message of the read fault, empty when the read succeeds.
  std::string Fault(const std::string& text, Preset::PresetScope scope = {}) {
    try {
      Read(text, scope);
    } catch (const ::Exception::Base& e) {
      return e.Message().StdString();
    }
    return std::string();
  }

  TempFolder dir;
};

std::string Doc(const char* root, int presetVer, int pluginVer, const std::string& body) {
  return std::string("<?xml version=\"1.0\" standalone=\"yes\" ?><") + root + " PresetVer=\"" +
         std::to_string(presetVer) + "\" PluginVer=\"" + std::to_string(pluginVer) + "\">" + body + "</" + root + ">";
}

std::string Param(const char* element, const char* param, const char* value) {
  return std::string("<Param ElementID=\"") + element + "\" ParamID=\"" + param + "\" Value=\"" + value + "\"/>";
}

std::string State(const char* element, const std::vector<uint8_t>& bytes) {
  return std::string("<ExtraBytes ElementID=\"") + element + "\" Data=\"" + Util::Base64Encode(bytes).StdString() +
         "\"/>";
}

void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Old layout: length and name per entry.
std::vector<uint8_t> OldChain(std::initializer_list<const char*> names) {
  std::vector<uint8_t> b;
  for (const char* n : names) {
    Put32(b, static_cast<uint32_t>(std::strlen(n)));
    b.insert(b.end(), n, n + std::strlen(n));
  }
  return b;
}

void PutEntry(std::vector<uint8_t>& b, uint8_t kind, const std::string& name, const std::string& identity = "") {
  b.push_back(kind);
  Put32(b, static_cast<uint32_t>(name.size()));
  b.insert(b.end(), name.begin(), name.end());
  if (kind == 1) {
    Put32(b, static_cast<uint32_t>(identity.size()));
    b.insert(b.end(), identity.begin(), identity.end());
  }
}

float FloatOf(const Preset::PresetFileBase& f, const char* e, const char* p) {
  float v = -999.0f;
  f.getFloatParam(S(e), S(p), v);
  return v;
}

bool BoolOf(const Preset::PresetFileBase& f, const char* e, const char* p) {
  bool v = false;
  f.getBoolParam(S(e), S(p), v);
  return v;
}

uint32_t UIntOf(const Preset::PresetFileBase& f, const char* e, const char* p) {
  uint32_t v = 99;
  f.getUIntParam(S(e), S(p), v);
  return v;
}

const std::string kMeters = "<Meters Enabled=\"1\"/>";

}  // namespace

TEST(LegacyPresetLists, NamesAndMapping) {
  EXPECT_EQ(708u, Preset::LegacyPresetFileHandler::LegacyParams().size());
  std::map<std::string, int> perElement;
  for (const auto& k : Preset::LegacyPresetFileHandler::LegacyParams()) ++perElement[k.first.StdString()];
  EXPECT_EQ((std::map<std::string, int>{{"Dynamic EQ", 159},
                                        {"Dynamics", 191},
                                        {"Equalizer", 129},
                                        {"Exciter", 52},
                                        {"Maximizer", 16},
                                        {"Post Equalizer", 129},
                                        {"Spectrum", 2},
                                        {"Stereo Imager", 30}}),
            perElement);

  LegacyFixture f;
  Preset::PresetFile file(&f.dsp, &f.table, Preset::PresetScope{});
  Preset::LegacyPresetFileHandler reader(&file, {});
  struct Case {
    const char *element, *param, *mappedParam;
  };
  for (const Case& c : {Case{"Dynamic EQ", "Aux: Band 3 Gain", "Aux: Band 5 Gain"},
                        Case{"Dynamic EQ", "Band 4 Q", "Band 6 Q"}, Case{"Dynamic EQ", "Band 2 Q", "Band 2 Q"},
                        Case{"Equalizer", "Band 3 Gain", "Band 3 Gain"}, Case{"Stereo Imager", "Band 0 Solo", "Band 0 Solo"}}) {
    unsigned legacy = 0, current = 0;
    ASSERT_TRUE(reader.findLegacyParam(S(""), S(c.element), S(c.param), legacy)) << c.param;
    ASSERT_TRUE(reader.mapParamIndex(legacy, current)) << c.param;
    EXPECT_EQ(S(c.element), reader.getParamElementName(current));
    EXPECT_EQ(S(c.mappedParam), reader.getParamName(current));
  }
  unsigned n = 0;
  EXPECT_FALSE(reader.findLegacyParam(S(""), S("Dynamic EQ"), S("Band 5 Gain"), n));
  EXPECT_FALSE(reader.findLegacyParam(S(""), S("Stereo Imager"), S("Aux: Band 1 Band Delay"), n));
  EXPECT_EQ(S(""), reader.getParamName(100000));
}

TEST(LegacyPresetFile, WholeChainConversion) {
  LegacyFixture f;
  const std::string body =
      "<DynamicEQ Enabled=\"1\">" + Param("Dynamic EQ", "Band 3 Gain", "6") + "</DynamicEQ>" +
      "<Dynamics Enabled=\"1\">" + Param("Dynamics", "Crossover Q", "12") + "</Dynamics>" +
      "<EQ Enabled=\"1\">" + State("Spectrum", {1, 2, 3}) + "</EQ>" +
      "<Global Enabled=\"1\">" + State("ElementChain", OldChain({"Equalizer", "Maximizer", "My Reverb"})) +
      "</Global>" + kMeters +
      "<Maximizer Enabled=\"1\">" + Param("Maximizer", "Mode", "3") + Param("Maximizer", "Character", "4.5") +
      Param("Maximizer", "Threshold", "-6") + Param("Maximizer", "Prevent Intersample Clipping", "1") +
      "</Maximizer>" + "<Plugin Enabled=\"1\">" + State("My Reverb", {7, 8}) + "</Plugin>";
  std::unique_ptr<Preset::PresetFile> file = f.Read(Doc("TavroApp", 1, 6000, body));

  EXPECT_TRUE(file->convertedFromOlderForm);
  EXPECT_EQ(3, file->getStoredPresetVersion().value_or(0));

  // The old maximizer in tube mode became a Vintage Limiter with its settings.
  EXPECT_EQ(2u, UIntOf(*file, "Maximizer", "Mode"));
  EXPECT_TRUE(file->isCategoryEnabled(S("VintageLimiter")));
  EXPECT_FLOAT_EQ(4.5f, FloatOf(*file, "Vintage Limiter", "Character"));
  EXPECT_FLOAT_EQ(-6.0f, FloatOf(*file, "Vintage Limiter", "Threshold"));
  EXPECT_FLOAT_EQ(0.0f, FloatOf(*file, "Vintage Limiter", "Margin"));
  EXPECT_TRUE(BoolOf(*file, "Vintage Limiter", "True Peak"));

  // Old chain: module entries, the maximizer renamed, the hosted plug-in with its identity.
  std::vector<uint8_t> chain;
  PutEntry(chain, 0, "Equalizer");
  PutEntry(chain, 0, "Vintage Limiter");
  PutEntry(chain, 1, "My Reverb", "AU:rvb1");
  EXPECT_EQ(chain, file->getData().extraBytes.at(S("ElementChain")).bytes);
  const Preset::ExtraBytesRecord& plugin = file->getData().extraBytes.at(S("My Reverb"));
  EXPECT_EQ(S("Plugin"), plugin.category);
  EXPECT_EQ((std::vector<uint8_t>{7, 8}), plugin.bytes);
  EXPECT_FALSE(file->getData().extraBytes.count(S("Spectrum")));

  // Old Dynamic EQ bands 3 and 4 are bands 5 and 6; bands 3 and 4 stay off.
  EXPECT_FLOAT_EQ(6.0f, FloatOf(*file, "Dynamic EQ", "Band 5 Gain"));
  EXPECT_FLOAT_EQ(0.0f, FloatOf(*file, "Dynamic EQ", "Band 3 Gain"));
  EXPECT_FALSE(BoolOf(*file, "Dynamic EQ", "Band 3 Enable"));
  EXPECT_TRUE(BoolOf(*file, "Dynamic EQ", "Aux: Band 5 Enable"));
  EXPECT_FLOAT_EQ(540.0f, FloatOf(*file, "Dynamic EQ", "Aux: Band 2 Frequency"));
  EXPECT_FLOAT_EQ(10000.0f, FloatOf(*file, "Dynamic EQ", "Band 6 Frequency"));
  EXPECT_EQ(1u, UIntOf(*file, "Dynamics", "Aux: Mode"));
  EXPECT_FLOAT_EQ(12.0f, FloatOf(*file, "Dynamics", "Crossover Crossover Q")) << "read through the element's alias";

  // The old document is never written back.
  const std::string before = ReadText(f.dir.File("legacy.xml"));
  file->save(false);
  EXPECT_EQ(before, ReadText(f.dir.File("legacy.xml")));
}

TEST(LegacyPresetFile, MaximizerModes) {
  LegacyFixture f;
  auto doc = [](const char* mode) {
    return Doc("TavroMaximizer", 2, 6100,
               std::string("<Global Enabled=\"1\"/>") + kMeters + "<Maximizer Enabled=\"1\">" +
                   Param("Maximizer", "Mode", mode) + "</Maximizer>");
  };
  const Preset::PresetScope maximizerModule{6, true};
  // A maximizer module file refuses the tube mode.
  try {
    f.Read(doc("3"), maximizerModule);
    FAIL() << "tube mode accepted";
  } catch (const Preset::Exception::Value& e) {
    EXPECT_EQ(S("Invalid preset file. Please use the Vintage Limiter for Tube limiting"), e.Message());
  }
  std::unique_ptr<Preset::PresetFile> module = f.Read(doc("1"), maximizerModule);
  EXPECT_EQ(1u, UIntOf(*module, "Maximizer", "Mode"));
  EXPECT_FALSE(module->isCategoryEnabled(S("VintageLimiter")));

  // In a whole-chain file mode 1 moves nothing and leaves the Vintage Limiter off.
  std::unique_ptr<Preset::PresetFile> chain = f.Read(doc("1"));
  EXPECT_EQ(1u, UIntOf(*chain, "Maximizer", "Mode"));
  EXPECT_FALSE(chain->isCategoryEnabled(S("VintageLimiter")));
  EXPECT_FLOAT_EQ(0.0f, FloatOf(*chain, "Vintage Limiter", "Character"));
}

TEST(LegacyPresetFile, CategoryReadingRules) {
  LegacyFixture f;
  // An unknown parameter ends its category's parameters; a missing "Enabled"
  // reads the category but leaves it disabled; categories may be missing.
  const std::string body = "<EQ>" + Param("Equalizer", "Band 1 Gain", "3") + Param("Equalizer", "Bogus", "1") +
                           Param("Equalizer", "Band 2 Gain", "5") + "</EQ>";
  std::unique_ptr<Preset::PresetFile> file = f.Read(Doc("TavroEQ", 3, 6050, body));
  EXPECT_FLOAT_EQ(3.0f, FloatOf(*file, "Equalizer", "Band 1 Gain"));
  EXPECT_FLOAT_EQ(0.0f, FloatOf(*file, "Equalizer", "Band 2 Gain"));
  EXPECT_FALSE(file->isCategoryEnabled(S("EQ")));
  EXPECT_FALSE(file->isCategoryEnabled(S("Global")));
}

TEST(LegacyPresetFile, ChainBlocks) {
  LegacyFixture f;
  auto read = [&f](int presetVer, int pluginVer, const std::vector<uint8_t>& chain) {
    return f.Read(Doc("Tavro", presetVer, pluginVer,
                      "<Global Enabled=\"1\">" + State("ElementChain", chain) + State("Pad", {1}) + "</Global>"));
  };
  // 6050 keeps its own "PresetVer" 3: the block is in the current layout already.
  std::vector<uint8_t> current;
  PutEntry(current, 0, "Dynamics");
  PutEntry(current, 1, "Delay", "VST:dly");
  std::unique_ptr<Preset::PresetFile> kept = read(3, 6050, current);
  EXPECT_EQ(current, kept->getData().extraBytes.at(S("ElementChain")).bytes);
  EXPECT_EQ(S("Plugin"), kept->getData().extraBytes.at(S("Delay")).category);
  EXPECT_FALSE(kept->getData().extraBytes.count(S("Pad")));

  // Damaged blocks are kept as read, without reading past their end.
  std::vector<uint8_t> overlong = current;
  overlong[1] = 200;  // first name length beyond the block
  std::unique_ptr<Preset::PresetFile> damaged = read(3, 6050, overlong);
  EXPECT_EQ(overlong, damaged->getData().extraBytes.at(S("ElementChain")).bytes);
  EXPECT_FALSE(damaged->getData().extraBytes.count(S("Delay")));

  std::vector<uint8_t> oldDamaged = OldChain({"Equalizer"});
  oldDamaged[0] = 60;
  std::unique_ptr<Preset::PresetFile> old = read(1, 6000, oldDamaged);
  EXPECT_EQ(oldDamaged, old->getData().extraBytes.at(S("ElementChain")).bytes);

  // Without a plug-in layer (module reader) every old entry becomes a module entry.
  std::unique_ptr<Preset::PresetFile> module =
      f.Read(Doc("Tavro", 1, 6010, "<Global Enabled=\"1\">" + State("ElementChain", OldChain({"Equalizer", "Foo"})) +
                                       "</Global>"),
             Preset::PresetScope{2, true});
  std::vector<uint8_t> modules;
  PutEntry(modules, 0, "Equalizer");
  PutEntry(modules, 0, "Foo");
  EXPECT_EQ(modules, module->getData().extraBytes.at(S("ElementChain")).bytes);
}

TEST(LegacyPresetFile, AppReaderIdentities) {
  LegacyFixture f;
  Preset::PresetFile file(&f.dsp, &f.table, Preset::PresetScope{});
  Preset::AppLegacyPresetFileHandler reader(&file, f.plugins, {});
  EXPECT_EQ(S("AU:rvb1"), reader.identityFor(S("My Reverb")));
  EXPECT_EQ(S("None"), reader.identityFor(S("Unknown Synth")));
  EXPECT_FALSE(reader.isPluginChainEntry(S("Stereo Imager")));
  EXPECT_TRUE(reader.isPluginChainEntry(S("Vintage Tape")));  // not a module of the old chain
  EXPECT_EQ(size_t(5 + 9 + 5 + 9 + 4 + 7), reader.getChainSize(0, {S("Equalizer"), S("My Reverb")}));
}

TEST(LegacyPresetFile, RefusedDocuments) {
  LegacyFixture f;
  const std::string global = "<Global Enabled=\"1\">";
  struct Case {
    const char* label;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"preset version", Doc("Tavro", 4, 6000, ""), "Invalid params version, 4"},
      {"preset version 0", Doc("TavroApp", 0, 6000, ""), "Invalid params version, 0"},
      {"current product", Doc("TavroEQ", 1, 7000, ""), "Invalid plugin version, 7000"},
      {"older product", Doc("TavroEQ", 1, 5999, ""), "Invalid plugin version, 5999"},
      {"unknown type", Doc("TavroTape", 1, 6000, ""), "Invalid preset file type, TavroTape"},
      {"no element id", Doc("Tavro", 1, 6000, global + "<Param ParamID=\"Mode\" Value=\"1\"/></Global>"),
       "Invalid element ID."},
      {"no param id", Doc("Tavro", 1, 6000, global + "<Param ElementID=\"Maximizer\" Value=\"1\"/></Global>"),
       "Invalid parameter ID."},
      {"state without id", Doc("Tavro", 1, 6000, global + "<ExtraBytes Data=\"AQ==\"/></Global>"),
       "Invalid element ID."},
      {"param not an element", Doc("Tavro", 1, 6000, global + "<!--Param--></Global>"),
       "Param was not a valid XML element."},
      {"state not an element", Doc("Tavro", 1, 6000, global + "<!--ExtraBytes--></Global>"),
       "ExtraBytes was not a valid XML element."},
      {"category not an element", Doc("Tavro", 1, 6000, "<!--Global-->"), "Category was not a valid XML element."},
  };
  for (const Case& c : cases) EXPECT_EQ(std::string(c.message), f.Fault(c.text)) << c.label;
}
