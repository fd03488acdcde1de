#include <gtest/gtest.h>

#include <string>

#include "TavroShared/Preset/tests/PresetTestSupport.h"

using namespace PresetTest;

namespace {

const char* const kHeader = "<?xml version=\"1.0\" standalone=\"yes\" ?>\n";
const char* const kBody = "<EQ Enabled=\"1\"/><Global Enabled=\"1\"/></Tavro7App>";

// A document whose root carries the given attribute text after the versions.
std::string DocWith(const std::string& extra) {
  return std::string(kHeader) + "<Tavro7App PresetVer=\"1\" PluginVer=\"7000\" PluginBuild=\"1\"" + extra + ">" +
         kBody;
}

}  // namespace

TEST(PresetReadOnlyTest, OnlyTheTextOneMarksAFileReadOnly) {
  struct Case {
    const char* label;
    std::string attribute;
    bool readOnly;
  };
  const Case cases[] = {
      {"one", " ReadOnly=\"1\"", true},
      {"missing", "", false},
      {"zero", " ReadOnly=\"0\"", false},
      {"empty", " ReadOnly=\"\"", false},
      {"word", " ReadOnly=\"true\"", false},
      {"padded", " ReadOnly=\" 1\"", false},
      {"two digits", " ReadOnly=\"11\"", false},
      {"other case of the name", " readonly=\"1\"", false},
  };
  TempFolder dir;
  const std::string file = dir.File("marked.xml");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteText(file, DocWith(c.attribute));
    TestPresetFile preset;
    preset.readFile(Util::FilePath(String(file)));
    EXPECT_EQ(c.readOnly, preset.isReadOnly());
  }
}

TEST(PresetReadOnlyTest, TheMarkSurvivesSavingAndAReadReplacesIt) {
  TempFolder dir;
  const std::string marked = dir.File("marked.xml");
  const std::string plain = dir.File("plain.xml");
  TestPresetFile preset;
  EXPECT_FALSE(preset.isReadOnly()) << "a fresh preset is writable";
  preset.setAttribute(String("ReadOnly"), String("1"));
  EXPECT_TRUE(preset.isReadOnly());
  preset.saveAs(Util::FilePath(String(marked)), preset.getData(), false);
  EXPECT_NE(std::string::npos, ReadText(marked).find("ReadOnly=\"1\"")) << ReadText(marked);

  TestPresetFile readBack;
  readBack.readFile(Util::FilePath(String(marked)));
  EXPECT_TRUE(readBack.isReadOnly());

  // Reading a file without the mark into the same object clears it.
  WriteText(plain, DocWith(""));
  readBack.readFile(Util::FilePath(String(plain)));
  EXPECT_FALSE(readBack.isReadOnly());
}
