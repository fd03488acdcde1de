/*
 * Checks how an element's registered parameters look from outside: to a typed visitor, in the
 * human-readable maps, through lookups by name and in the JSON state text. The tests that need
 * parameters build a fresh host and the same small fixture element, so no value carries over from
 * one to the next. The decimal separator is a static setting instead, so the test that changes it
 * also puts it back.
 */
#include <gtest/gtest.h>

#include <limits>

#include "ElementTestSupport.h"
#include "TsBase/Util/Dictionary.h"
#include "dsp/element/ElementStateDictionary.h"

using namespace ElementTest;

namespace {

class Mixed : public DSP::ElementDispatcher {
 public:
  explicit Mixed(DSP::ElementHost* host)
      : DSP::ElementDispatcher(host, String("Mixed"), DSP::kChannelConfigStereo, 0, 0, 44100.0f, 1) {
    static const char* const shapes[] = {"Bell", "Shelf", "Notch"};
    // The name prefixes sort differently from the indices (b is 0, a is 1), so a visit in index
    // order would fail the name order test.
    registerFloatParam(0, "b Gain", value_range<float>(-24, 24), 0, &gain);
    registerBoolParam(1, "a On", true, &on);
    registerEnumParam(2, "c Shape", value_range<unsigned>(0, 2), 0, shapes, &shape);
    registerFloatParam(3, "d Hidden", value_range<float>(0, 1), 0, &hidden).SerializeToConfig();
    finishParamRegistration();
  }
  float gain = 0, hidden = 0;
  bool on = false;
  unsigned shape = 0;
};

struct Recorder : DSP::Element::ParamVisitor {
  std::vector<std::string> seen;
  void VisitFloat(const String& n, const DSP::ElementParam<float>&) override { seen.push_back("f " + n.StdString()); }
  void VisitBool(const String& n, const DSP::ElementParam<bool>&) override { seen.push_back("b " + n.StdString()); }
  void VisitEnum(const String& n, const DSP::ElementParamEnum&) override { seen.push_back("e " + n.StdString()); }
};

}  // namespace

TEST(ParamVisitors, VisitInNameOrderByType) {
  TestHost host;
  Mixed m(&host);
  Recorder r;
  m.VisitParams(r);
  EXPECT_EQ(r.seen, (std::vector<std::string>{"b a On", "f b Gain", "e c Shape", "f d Hidden"}));
}

TEST(ParamVisitors, HumanReadableListsOnlySavedChangedValues) {
  TestHost host;
  Mixed m(&host);
  DSP::HumanReadableFloatMap floats;
  DSP::HumanReadableBoolMap bools;
  DSP::HumanReadableTextMap texts;
  m.GetHumanReadableParams(floats, bools, texts);
  EXPECT_TRUE(floats.empty() && bools.empty() && texts.empty());

  m.SetFloatParam(DSP::kUIThread, 0, 3.0f);
  m.SetEnumParam(DSP::kUIThread, 2, 1);
  m.SetFloatParam(DSP::kUIThread, 3, 0.5f);
  // "a On" still has its default and adds nothing; the entry put in beforehand shows that the call
  // adds to the maps without clearing them.
  bools["kept"] = true;
  m.GetHumanReadableParams(floats, bools, texts);
  EXPECT_EQ(floats, (DSP::HumanReadableFloatMap{{"b Gain", 3.0f}}));
  EXPECT_EQ(texts, (DSP::HumanReadableTextMap{{"c Shape", String("Shelf")}}));
  EXPECT_EQ(bools.size(), 1u);
}

TEST(ParamVisitors, TypedLookupsByName) {
  TestHost host;
  Mixed m(&host);
  // A name of another type, or an unknown name, reads as false or zero: "a On" is true, yet read
  // as an enum it gives 0.
  EXPECT_FALSE(m.GetBoolParamValue(DSP::kUIThread, "b Gain"));
  EXPECT_TRUE(m.GetBoolParamValue(DSP::kUIThread, "a On"));
  EXPECT_EQ(m.GetFloatParamValue(DSP::kUIThread, "missing"), 0.0f);
  EXPECT_EQ(m.GetEnumParamValue(DSP::kUIThread, "a On"), 0u);
  EXPECT_EQ(m.GetElementParam("c Shape").which(), 2);
}

TEST(ParamVisitors, BandParamIndexIsBandFastest) {
  const DSP::MultibandParamMapper mapper(4, 10, 0);
  // Bands are adjacent within a parameter: 10 + (11 - 10) * 4 + 2 = 16.
  EXPECT_EQ(mapper.GetBandParamIndex(2, 11), 16u);
  EXPECT_EQ(mapper.GetBandParamIndex(0, 10), 10u);
  EXPECT_EQ(mapper.GetBandParamIndex(3, 10), 13u);
}

TEST(ParamVisitors, StateTextUsesAPointWhateverTheUserSeparator) {
  TestHost host;
  Mixed m(&host);
  m.SetFloatParam(DSP::kUIThread, 0, -2.5f);
  // The comma stays set through both writing and reading, so each side is tested under it.
  String::SetDecimalSeparatorForTesting(',');
  Util::JSONDictionaryWriter writer;
  DSP::WriteStateDictionary(m, writer);
  const std::string text = writer.GetText();
  auto actions = std::make_shared<DSP::ElementDictionaryActions>();
  Util::DictionaryReaderJSON reader;
  reader.Read(actions, std::vector<uint8_t>(text.begin(), text.end()));
  String::SetDecimalSeparatorForTesting('.');
  EXPECT_NE(text.find("-2.5"), std::string::npos);
  EXPECT_EQ(text.find("-2,5"), std::string::npos);
  EXPECT_EQ(actions->GetParamData().GetFloatParam("b Gain").get(), -2.5f);
}
