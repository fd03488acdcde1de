// Each module deliverable's presets against its row of module values: the
// categories its metadata gives the elements and parameters, the preset id
// and name sets of its preset files, the categories a preset must hold; and
// the preset folder check.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "PluginCore/Preset/PresetHubBase.h"
#include "ShellTestSupport.h"
#include "TsBase/Util/File.h"
#include "plugin-shell/PluginPresets.h"

using namespace ShellTest;

namespace {

typedef std::pair<const char*, const char*> Pair;

struct Row {
  const char* file;
  const char* module;
  const char* word;
  const char* presetId;
  const char* legacyId;  // empty for the vintage modules
  std::vector<const char*> moreUncoveredElements;
  std::vector<Pair> moreUncoveredParams;
};

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"TsTavro7Dynamics", "Dynamics", "Dynamics", "Tavro7Dynamics", "TavroDynamics", {}, {}},
      {"TsTavro7Imager", "Stereo Imager", "Imager", "Tavro7Imager", "TavroImager", {"ChannelOps"}, {}},
      {"TsTavro7VintageCompressor", "Vintage Compressor", "VintageCompressor", "Tavro7VintageCompressor", "", {},
       {{"Vintage Compressor", "Currently Visible Meter"}}},
      {"TsTavro7Maximizer", "Maximizer", "Maximizer", "Tavro7Maximizer", "TavroMaximizer", {"Dither"},
       {{"Maximizer", "DCOffset Enable"}, {"Maximizer", "DCOffset Meter Enable"}}},
      {"TsTavro7DynEq", "Dynamic EQ", "DynamicEQ", "Tavro7DynEQ", "TavroDynEQ", {}, {}},
      {"TsTavro7VintageLimiter", "Vintage Limiter", "VintageLimiter", "Tavro7VintageLimiter", "", {},
       {{"Vintage Limiter", "DCOffset Enable"}}},
      {"TsTavro7Exciter", "Exciter", "Exciter", "Tavro7Exciter", "TavroExciter", {}, {}},
      {"TsTavro7VintageEQ", "Vintage EQ", "VintageEQ", "Tavro7VintageEQ", "", {},
       {{"Vintage EQ", "Auto Gain Enable"}, {"Vintage EQ", "Preset Changing Bypass"}}},
      {"TsTavro7VintageTape", "Vintage Tape", "VintageTape", "Tavro7VintageTape", "", {},
       {{"Vintage Tape", "Auto Gain Enable"}, {"Vintage Tape", "Preset Changing Bypass"}}},
  };
  return rows;
}

// Elements and parameters that no preset of any of these modules holds.
const char* const kUncoveredElements[] = {"AudioStreamer", "Preset State",      "Spectrum",          "Gain Input",
                                          "Level Meter Input", "Gain Output", "Level Meter Output"};
const Pair kUncoveredGlobals[] = {{"Global", "Global Bypass"},
                                  {"Global", "Global Dirty Flag"},
                                  {"Global", "Currently Visible Panel"},
                                  {"Global", "Previous Visible Panel"}};
// Listed pairs whose parameters the elements do not have: the panel switches
// of "Global" come with the suite window, and the maximizer module has no
// DC-offset switches. Nothing of theirs may reach a preset all the same.
bool NotAParameterOfItsElement(const Pair& p) {
  const std::string element = p.first, param = p.second;
  return param == "Currently Visible Panel" || param == "Previous Visible Panel" ||
         (element == "Maximizer" && param.compare(0, 9, "DCOffset ") == 0);
}

void PrintTo(const Row& row, std::ostream* os) { *os << row.file; }

class EachRow : public testing::TestWithParam<Row> {};

std::string Named(const testing::TestParamInfo<Row>& info) { return info.param.file; }

std::set<String> Strings(std::initializer_list<const char*> texts) {
  std::set<String> out;
  for (const char* t : texts)
    if (*t) out.insert(String(t));
  return out;
}

bool HasParam(DSP::Element& element, const char* name) { return element.GetParamMap().count(String(name)) != 0; }

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The text without the element of the category `name` (written as
// "<name ...>...</name>" or "<name .../>").
std::string WithoutCategory(std::string text, const std::string& name) {
  const size_t open = text.find("<" + name + " ");
  if (open == std::string::npos) return text;
  const size_t selfClose = text.find("/>", open);
  const size_t tagEnd = text.find('>', open);
  size_t end;
  if (selfClose != std::string::npos && selfClose + 1 == tagEnd) {
    end = tagEnd + 1;
  } else {
    const size_t close = text.find("</" + name + ">", open);
    end = close == std::string::npos ? std::string::npos : close + name.size() + 3;
  }
  if (end == std::string::npos) return text;
  text.erase(open, end - open);
  return text;
}

}  // namespace

TEST_P(EachRow, MetadataCoversTheRowsElementsAndParameters) {
  const Row& row = GetParam();
  Instance i(Find(row.file));
  ASSERT_NE(i.core, nullptr);
  Preset::PresetMetadataBase* m = i.set().GetPresetMetadata();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->getCategories(), Strings({"Global", "Meters", row.word}));
  const struct {
    const char* element;
    const char* category;
  } assigned[] = {{"Global", "Global"}, {row.module, row.word}, {"ElementChain", "Global"}};
  for (const auto& a : assigned) {
    SCOPED_TRACE(a.element);
    ASSERT_TRUE(m->getElementCategory(String(a.element)));
    EXPECT_EQ(*m->getElementCategory(String(a.element)), String(a.category));
  }
  DSP::Element* module = i.set().GetElementPointer(String(row.module));
  ASSERT_TRUE(module);
  unsigned covered = 0;
  for (const auto& p : module->GetParamMap()) {
    const auto category = m->getParamCategory(String(row.module), p.first);
    if (category) { EXPECT_EQ(*category, String(row.word)) << p.first.StdString(); }
    covered += category ? 1 : 0;
  }
  EXPECT_GT(covered, 0u) << "the module's presets hold its parameters";

  std::vector<const char*> elements(std::begin(kUncoveredElements), std::end(kUncoveredElements));
  elements.insert(elements.end(), row.moreUncoveredElements.begin(), row.moreUncoveredElements.end());
  for (const char* name : elements) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(m->getElementCategory(String(name)));
    DSP::Element* e = i.set().GetElementPointer(String(name));
    if (!e) continue;
    for (const auto& p : e->GetParamMap()) EXPECT_FALSE(m->getParamCategory(String(name), p.first)) << p.first.StdString();
  }
  std::vector<Pair> params(std::begin(kUncoveredGlobals), std::end(kUncoveredGlobals));
  params.insert(params.end(), row.moreUncoveredParams.begin(), row.moreUncoveredParams.end());
  for (const Pair& p : params) {
    SCOPED_TRACE(std::string(p.first) + " / " + p.second);
    DSP::Element* e = i.set().GetElementPointer(String(p.first));
    if (!NotAParameterOfItsElement(p)) { ASSERT_TRUE(e && HasParam(*e, p.second)) << "a parameter of the set"; }
    EXPECT_FALSE(m->getParamCategory(String(p.first), String(p.second)));
  }
}

TEST_P(EachRow, PresetFilesCarryTheRowsIdAndNameSets) {
  const Row& row = GetParam();
  Instance i(Find(row.file));
  Preset::PluginPresetFileFactory* factory = i.transform().getPresetFileFactory();
  ASSERT_TRUE(factory);
  EXPECT_EQ(factory->getApplicationId(), String(row.presetId));
  std::shared_ptr<Preset::PresetFileBase> file = factory->createPresetFile();
  auto& own = dynamic_cast<Preset::PluginPresetFile&>(*file);
  EXPECT_EQ(own.getApplicationId(), String(row.presetId));
  EXPECT_EQ(own.getAcceptedCategories(), Strings({"Global", "Meters", row.word}));
  if (*row.legacyId)
    EXPECT_EQ(own.getLegacyApplicationIds(), Strings({"Tavro", "TavroApp", row.legacyId}));
  else
    EXPECT_TRUE(own.getLegacyApplicationIds().empty());
  for (const char* id : {"Tavro7", "Tavro7App", row.presetId}) EXPECT_TRUE(own.isValidPresetType(String(id))) << id;
  for (const Row& other : Rows())
    if (&other != &row && std::string(other.presetId) != row.presetId) {
      EXPECT_FALSE(own.isValidPresetType(String(other.presetId))) << other.presetId;
    }
}

// A preset read as this module's must hold every category the module
// accepts; one without its module's category changes nothing and is refused.
TEST_P(EachRow, APresetMissingAnAcceptedCategoryIsRefused) {
  const Row& row = GetParam();
  PrivateUserFolders folders;
  Instance i(Find(row.file));
  Preset::TavroPluginPresetHub& hub = *i.transform().getPresetHub();
  std::shared_ptr<Preset::PresetFileBase> file = i.transform().getPresetFileFactory()->createPresetFile();
  Preset::PresetData data = file->getData();
  Preset::CaptureCurrentValues(data);
  const std::string path = folders.Path() + "/Whole.xml";
  file->saveAs(Util::FilePath(String(path.c_str())), data, true);
  const std::string text = Read(path);
  ASSERT_TRUE(hub.loadPresetFile(String(path.c_str())));
  for (const char* category : {"Global", "Meters", row.word}) {
    SCOPED_TRACE(category);
    const std::string cut = WithoutCategory(text, category);
    ASSERT_NE(cut, text) << "the preset holds the category";
    const std::string other = folders.Path() + "/Without" + category + ".xml";
    std::ofstream(other, std::ios::binary) << cut;
    EXPECT_FALSE(hub.loadPresetFile(String(other.c_str())));
    EXPECT_EQ(hub.getLastError(), String("Missing category: ") + String(category));
  }
}

INSTANTIATE_TEST_SUITE_P(Modules, EachRow, testing::ValuesIn(Rows()), Named);

// A stored folder whose check fails for another reason than a missing entry
// is reported, not taken for a missing folder.
TEST(PresetFolder, ACheckThatFailsUnexpectedlyIsRaised) {
  PrivateUserFolders folders;
  Instance i(Find("TsTavro7Equalizer"));
  Plugin* plugin = &i.plugin();
  const std::string loop = folders.Path() + "/loop";
  ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
  const struct {
    std::string stored;
    int error;
  } cases[] = {{loop + "/Presets", ELOOP}, {folders.Path() + "/" + std::string(5000, 'x'), ENAMETOOLONG}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    Preset::setPluginPresetFolder(plugin, String(c.stored.c_str()));
    try {
      Preset::getPluginPresetFolder(plugin);
      ADD_FAILURE() << "nothing raised";
    } catch (const Util::Exception::FileIO& e) {
      EXPECT_EQ(e.Message(), String("access() returned unexpected error: -1/%1").Arg(c.error));
    }
  }
  // A folder that is simply missing is no error.
  Preset::setPluginPresetFolder(plugin, String((folders.Path() + "/missing").c_str()));
  EXPECT_NO_THROW(Preset::getPluginPresetFolder(plugin));
}
