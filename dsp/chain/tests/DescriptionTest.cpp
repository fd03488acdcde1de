#include <gtest/gtest.h>

#include "TsBase/Util/ResourceManager.h"
#include "dsp/chain/DSPRegistry.h"
#include "dsp/chain/DSPSetDescription.h"

using namespace DSP;

namespace {

std::vector<ElementDescription> Read(const std::string& body, const char* root = "TsDSPSet-1") {
  const std::string text = std::string("<?xml version=\"1.0\"?><!-- set --><") + root + ">" + body + "</" + root + ">";
  return readDSPSetDescription(text.c_str());
}

const ElementDescription::Child& OnlyChild(const std::vector<ElementDescription>& d) {
  static ElementDescription::Child empty;
  if (d.size() != 1 || d[0].Children.size() != 1) {
    ADD_FAILURE() << "expected one element with one child";
    return empty;
  }
  return d[0].Children[0];
}

TEST(SetDescription, RootMustBeExactlyTheVersionOneName) {
  EXPECT_EQ(1u, Read("<Element Name=\"A\"/>").size());
  EXPECT_TRUE(Read("<Element Name=\"A\"/>", "TsDSPSet-2").empty());
  EXPECT_TRUE(Read("<Element Name=\"A\"/>", "tsdspset-1").empty());
  EXPECT_TRUE(readDSPSetDescription("<TsDSPSet-1><Element></TsDSPSet-1>").empty());
  EXPECT_TRUE(readDSPSetDescription("").empty());
  // Not well-formed, though TinyXML alone would take the unquoted value.
  EXPECT_TRUE(readDSPSetDescription("<TsDSPSet-1><Element Name=A/></TsDSPSet-1>").empty());
  EXPECT_TRUE(readDSPSetDescription(nullptr).empty());
}

TEST(SetDescription, ElementAttributes) {
  struct Case {
    const char* attributes;
    checked_value<bool> hasBypass;
    checked_value<unsigned> bands;
  };
  const Case cases[] = {
      {"", checked_value<bool>(), checked_value<unsigned>(1u)},
      {"HasBypass=\"true\" NumBands=\" 4 \"", checked_value<bool>(true), checked_value<unsigned>(4u)},
      {"HasBypass=\"True\" NumBands=\"+3\"", checked_value<bool>(false), checked_value<unsigned>(3u)},
      {"HasBypass=\"1\" NumBands=\"-1\"", checked_value<bool>(false), checked_value<unsigned>()},
      {"NumBands=\"four\"", checked_value<bool>(), checked_value<unsigned>()},
  };
  for (const Case& c : cases) {
    const auto d = Read(std::string("<Element Name=\"M\" ") + c.attributes + "/>");
    ASSERT_EQ(1u, d.size()) << c.attributes;
    EXPECT_EQ(c.hasBypass, d[0].HasBypass) << c.attributes;
    EXPECT_EQ(c.bands.valid(), d[0].NumBands.valid()) << c.attributes;
    EXPECT_EQ(c.bands.valid() ? c.bands.get() : 0u, d[0].NumBands.get()) << c.attributes;
  }
  const auto flags = Read(
      "<Element Name=\"M\" HasSoloMute=\"true\" IsPreChain=\"true\" IsPostChain=\"false\" HasAutoGain=\"true\">"
      "<Parameter Type=\"float\" ID=\"Ignored\"/><Other/></Element>");
  EXPECT_TRUE(flags[0].HasSoloMute.get() && flags[0].IsPreChain.get() && flags[0].HasAutoGain.get());
  EXPECT_TRUE(flags[0].IsPostChain.valid() && !flags[0].IsPostChain.get());
  EXPECT_FALSE(flags[0].IsPluginElement.valid());
  EXPECT_TRUE(flags[0].Children.empty());
}

TEST(SetDescription, FloatAndEnumParameters) {
  const auto d = Read(
      "<Element Name=\"M\"><Child Name=\"Equalizer\">"
      "<Parameter Type=\"Float\" ID=\"F\" ChildParamID=\"a, b,  c\" Default=\"1.5\" Invert=\"TRUE\"/>"
      "<Parameter Type=\"float\" ID=\"G\" ChildParamID=\"x,\" Min=\"-2\" Max=\"3x\" ControlType=\"Log Frequency\""
      " Serialize=\"false\" SerializeToConfig=\"true\" Units=\"Hz\"/>"
      "<Parameter Type=\"enum\" ID=\"E\" Default=\" -2 \"><Value Caption=\"A\"/><Value Caption=\"B\" ChildCaption=\"\"/>"
      "<Value Caption=\"C\" ChildCaption=\"c\"/></Parameter>"
      "<Parameter Type=\"enum\" ID=\"Empty\" Min=\"x\"/>"
      "<Parameter Type=\"string\" ID=\"S\"/>"
      "</Child></Element>");
  const ElementDescription::Child& c = OnlyChild(d);
  EXPECT_EQ(String("Equalizer"), c.Name);
  EXPECT_FALSE(static_cast<bool>(c.Constructor));
  ASSERT_EQ(4u, c.Params.size());

  const FloatParamConfig& f = boost::get<FloatParamConfig>(c.Params.at(String("F")));
  ASSERT_EQ(3u, f.ChildParamIDs.size());
  EXPECT_EQ(String("a"), f.ChildParamIDs[0]);
  EXPECT_EQ(String("b"), f.ChildParamIDs[1]);
  EXPECT_EQ(String(" c"), f.ChildParamIDs[2]);
  EXPECT_FLOAT_EQ(1.5f, f.Default);
  EXPECT_TRUE(f.Invert.get());
  ASSERT_TRUE(f.Range.valid());
  EXPECT_EQ(value_range<float>(0.0f, 0.0f), f.Range.get());
  EXPECT_FALSE(f.ControlType.valid());
  EXPECT_EQ(String("F"), c.ChildParamMap.at(String(" c")));

  const FloatParamConfig& g = boost::get<FloatParamConfig>(c.Params.at(String("G")));
  EXPECT_EQ(value_range<float>(-2.0f, 0.0f), g.Range.get());  // "3x" does not convert whole
  EXPECT_TRUE(g.SerializeToConfig.valid() && !g.SerializeToConfig.get());
  EXPECT_TRUE(g.Serialize.valid() && !g.Serialize.get());
  EXPECT_EQ(String("Log Frequency"), g.ControlType.get());
  EXPECT_EQ(String("Hz"), g.Units.get());
  EXPECT_EQ(String("G"), c.ChildParamMap.at(String("G")));  // the trailing empty entry maps G to itself

  const EnumParamConfig& e = boost::get<EnumParamConfig>(c.Params.at(String("E")));
  EXPECT_EQ(-2, e.Default.get());
  EXPECT_EQ(0u, e.Min.get());
  EXPECT_EQ(2u, e.Max.get());
  ASSERT_EQ(3u, e.Values.size());
  EXPECT_FALSE(e.Values[1].ChildCaption.valid());
  EXPECT_EQ(String("c"), e.Values[2].ChildCaption.get());
  const EnumParamConfig& empty = boost::get<EnumParamConfig>(c.Params.at(String("Empty")));
  EXPECT_TRUE(empty.Max.valid() && empty.Max.get() == 0u);
  EXPECT_FALSE(empty.Min.valid());
}

TEST(SetDescription, BoolParametersDuplicatesAndNamedEntries) {
  struct Case {
    const char* attribute;
    bool set;
  };
  // "false" is read as not set; any other text sets it.
  const Case cases[] = {{"", false}, {"GlobalBypass=\"false\"", false}, {"GlobalBypass=\"FALSE\"", false},
                        {"GlobalBypass=\"true\"", true}, {"GlobalBypass=\"yes\"", true}};
  for (const Case& k : cases) {
    const auto d = Read(std::string("<Element Name=\"M\"><Child Name=\"C\"><Parameter Type=\"bool\" ID=\"B\" ") +
                        k.attribute + " Default=\"True\"/></Child></Element>");
    const BoolParamConfig& b = boost::get<BoolParamConfig>(OnlyChild(d).Params.at(String("B")));
    EXPECT_TRUE(b.GlobalBypass.valid()) << k.attribute;
    EXPECT_EQ(k.set, b.GlobalBypass.get()) << k.attribute;
    EXPECT_TRUE(b.Default);
  }
  const auto dup = Read(
      "<Element Name=\"M\"><Child Name=\"C\"><Parameter Type=\"float\" ID=\"P\" ChildParamID=\"x\"/>"
      "<Parameter Type=\"bool\" ID=\"P\"/><Parameter Type=\"float\" ID=\"Q\" ChildParamID=\"x\"/></Child></Element>"
      "<ElementFromXML Name=\"Elsewhere\"/><Unknown/>");
  ASSERT_EQ(2u, dup.size());
  EXPECT_EQ(0, dup[0].Children[0].Params.at(String("P")).which());
  EXPECT_EQ(String("Q"), dup[0].Children[0].ChildParamMap.at(String("x")));
  EXPECT_TRUE(dup[1].Name.Length() == 0 && dup[1].Children.empty() && !dup[1].NumBands.valid());
}

TEST(SetDescription, ShippedDescriptionNamesOnlyRegisteredElements) {
  Util::ResourceManager& resources = Util::ResourceManager::GetInstance();
  if (!resources.IsLoaded()) resources.LoadArchive(Util::FolderPath("/nonexistent"));
  const auto resource = resources.GetResource(String("DSP/DSPSet.xml"));
  ASSERT_NE(nullptr, resource.data);
  const std::string text(reinterpret_cast<const char*>(resource.data), resource.size);
  const auto descriptions = readDSPSetDescription(text.c_str());
  ASSERT_FALSE(descriptions.empty());
  std::vector<String> placeholders = GetRegisteredElementNames();
  std::set<String> registered(placeholders.begin(), placeholders.end());
  std::set<String> names;
  for (const auto& d : descriptions) {
    EXPECT_TRUE(names.insert(d.Name).second) << d.Name.StdString();
    EXPECT_FALSE(d.Name == String("ElementChain"));
    for (const auto& c : d.Children) EXPECT_EQ(1u, registered.count(c.Name)) << c.Name.StdString();
  }
  for (const char* needed : {"Global", "Equalizer", "Dynamics", "Maximizer"}) EXPECT_EQ(1u, names.count(String(needed)));
}

}  // namespace
