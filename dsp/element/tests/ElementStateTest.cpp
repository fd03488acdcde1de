#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "ElementTestSupport.h"
#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/Dictionary.h"
#include "dsp/element/ElementStateBlock.h"
#include "dsp/element/ElementStateDictionary.h"

using namespace ElementTest;

namespace {

// Float parameters A and B, bool C, enum D (all saved), plus parameters kept
// in the preferences (E) and not saved (F); optional extra bytes.
class StateElement : public DSP::ElementDispatcher {
 public:
  explicit StateElement(DSP::ElementHost* host, unsigned version = 0, const char* name = "State")
      : DSP::ElementDispatcher(host, String(name), DSP::kChannelConfigStereo, 0, 0, 44100.0f, 1),
        version_(version) {
    static const char* const labels[] = {"Off", "Soft", "Hard"};
    registerFloatParam(0, "A", value_range<float>(-10, 10), 1.5f, &a);
    registerFloatParam(1, "B", value_range<float>(0, 100), 50, &b);
    registerBoolParam(2, "C", false, &c);
    registerEnumParam(3, "D", value_range<unsigned>(0, 2), 0, labels, &d);
    registerFloatParam(4, "E", value_range<float>(0, 1), 0.5f, &e).SerializeToConfig();
    registerBoolParam(5, "F", false, &f).DontSerialize();
    finishParamRegistration();
  }
  unsigned GetParamVersion() const override { return version_; }
  void UpgradeParamData(DSP::ElementParamData& data) override {
    upgradedFrom = data.GetParamVersion().get();
    valueAtUpgrade = GetFloatParam(DSP::kUIThread, 0);
    data.SetFloatParam("B", 75.0f);
  }
  unsigned GetExtraBytesSize() override { return static_cast<unsigned>(extra.size()); }
  void GetExtraBytes(uint8_t* out) override {
    if (!extra.empty()) std::memcpy(out, extra.data(), extra.size());
  }
  void SetExtraBytes(const uint8_t* bytes, unsigned size) override {
    extra.assign(bytes, bytes + size);
    ++extraSets;
  }

  float a = 0, b = 0, e = 0;
  bool c = false, f = false;
  unsigned d = 0;
  std::vector<uint8_t> extra;
  int extraSets = 0;
  unsigned upgradedFrom = 0;
  float valueAtUpgrade = 0;

 private:
  unsigned version_;
};

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

}  // namespace

TEST(StateDictionary, RoundTripThroughTypedJSON) {
  TestHost host;
  StateElement source(&host, 2);
  source.SetFloatParam(DSP::kUIThread, 0, -2.25f);
  source.SetBoolParam(DSP::kUIThread, 2, true);
  source.SetEnumParam(DSP::kUIThread, 3, 2);
  source.SetFloatParam(DSP::kUIThread, 4, 0.9f);
  source.extra = {1, 2, 3};

  Util::JSONDictionaryWriter writer;
  writer.BeginDictionary("DSP Elements");
  writer.BeginDictionary("State");
  DSP::WriteStateDictionary(source, writer);
  writer.EndDictionary("State");
  writer.EndDictionary("DSP Elements");
  const std::string text = writer.GetText();
  EXPECT_NE(text.find("\"Element Name\""), std::string::npos);
  EXPECT_NE(text.find("-2.25"), std::string::npos);
  EXPECT_EQ(text.find("\"E\""), std::string::npos);  // kept in the preferences
  EXPECT_EQ(text.find("\"F\""), std::string::npos);  // not saved

  auto set = std::make_shared<DSP::DSPSetDictionaryActions>();
  Util::DictionaryReaderJSON reader;
  reader.Read(set, Bytes(text));
  std::vector<DSP::ElementParamData> records = set->GetParamData();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].GetElementName(), String("State"));
  EXPECT_EQ(records[0].GetParamVersion().get(), 2u);
  EXPECT_EQ(records[0].GetEnumParam("D").get(), 2u);
  EXPECT_THROW(records[0].GetFloatParam("D"), DSP::ParamDataTypeMismatch);
  EXPECT_FALSE(records[0].GetFloatParam("Missing").valid());

  StateElement target(&host, 2);
  DSP::LoadParamData(target, records[0]);
  EXPECT_EQ(target.GetFloatParam(DSP::kUIThread, 0), -2.25f);
  EXPECT_TRUE(target.GetBoolParam(DSP::kUIThread, 2));
  EXPECT_EQ(target.GetEnumParam(DSP::kUIThread, 3), 2u);
  EXPECT_EQ(target.GetFloatParam(DSP::kUIThread, 4), 0.5f);
  EXPECT_EQ(target.extra, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(DSP::CompareParamData(target, records[0], 0.0f), std::make_pair(true, true));
  target.SetFloatParam(DSP::kUIThread, 0, -2.24f);
  EXPECT_EQ(DSP::CompareParamData(target, records[0], 0.0f), std::make_pair(false, true));
  EXPECT_EQ(DSP::CompareParamData(target, records[0], 0.02f), std::make_pair(true, true));
}

TEST(StateDictionary, DefaultsFormAndMinimalElement) {
  TestHost host;
  StateElement e(&host);
  e.SetFloatParam(DSP::kUIThread, 0, 7.0f);
  Util::JSONDictionaryWriter writer;
  DSP::WriteDefaultStateDictionary(e, writer);
  auto actions = std::make_shared<DSP::ElementDictionaryActions>();
  Util::DictionaryReaderJSON reader;
  reader.Read(actions, Bytes(writer.GetText()));
  EXPECT_EQ(actions->GetParamData().GetFloatParam("A").get(), 1.5f);
  EXPECT_EQ(actions->GetParamData().GetParams().size(), 4u);

  struct Bare : DSP::ElementDispatcher {
    explicit Bare(DSP::ElementHost* h)
        : DSP::ElementDispatcher(h, String("Bare"), DSP::kChannelConfigMono, 0, 0, 44100.0f, 1) {
      finishParamRegistration();
    }
  } bare(&host);
  Util::JSONDictionaryWriter w2;
  DSP::WriteStateDictionary(bare, w2);
  const std::string text = w2.GetText();
  EXPECT_NE(text.find("Param Version"), std::string::npos);
  EXPECT_EQ(text.find("Extra Bytes"), std::string::npos);
}

TEST(StateDictionary, RecordsAreAppliedOnlyToTheirElementWithAValidVersion) {
  TestHost host;
  StateElement e(&host, 4);
  DSP::ElementParamData wrongName(String("state"), checked_value<unsigned>(4u));
  wrongName.SetFloatParam("A", 3.0f);
  DSP::LoadParamData(e, wrongName);
  EXPECT_EQ(e.GetFloatParam(DSP::kUIThread, 0), 1.5f);

  DSP::ElementParamData noVersion(String("State"), checked_value<unsigned>());
  noVersion.SetFloatParam("A", 3.0f);
  DSP::LoadParamData(e, noVersion);
  EXPECT_EQ(e.GetFloatParam(DSP::kUIThread, 0), 1.5f);
  EXPECT_EQ(DSP::CompareParamData(e, noVersion, 1.0f), std::make_pair(false, false));

  DSP::ElementParamData old(String("State"), checked_value<unsigned>(3u));
  old.SetFloatParam("A", 3.0f);
  old.SetFloatParam("E", 0.1f);  // kept in the preferences: ignored
  old.SetBoolParam("B", true);   // wrong type: dropped
  DSP::LoadParamData(e, old);
  EXPECT_EQ(e.upgradedFrom, 3u);
  EXPECT_EQ(e.valueAtUpgrade, 1.5f);  // upgraded before any value was set
  EXPECT_EQ(e.GetFloatParam(DSP::kUIThread, 0), 3.0f);
  EXPECT_EQ(e.GetFloatParam(DSP::kUIThread, 1), 75.0f);
  EXPECT_EQ(e.GetFloatParam(DSP::kUIThread, 4), 0.5f);
}

TEST(StateDictionary, InvalidVersionDoesNotReadBackAsValid) {
  DSP::ElementParamData data(String("State"), checked_value<unsigned>());
  data.SetFloatParam("A", 1.0f);
  Util::JSONDictionaryWriter writer;
  DSP::WriteParamData(data, writer);
  auto actions = std::make_shared<DSP::ElementDictionaryActions>();
  Util::DictionaryReaderJSON reader;
  reader.Read(actions, Bytes(writer.GetText()));
  EXPECT_FALSE(actions->GetParamData().GetParamVersion().valid());
  EXPECT_EQ(actions->GetParamData().GetFloatParam("A").get(), 1.0f);

  DSP::ElementParamData valid(String("State"), checked_value<unsigned>(0u));
  Util::JSONDictionaryWriter w2;
  DSP::WriteParamData(valid, w2);
  auto again = std::make_shared<DSP::ElementDictionaryActions>();
  reader.Read(again, Bytes(w2.GetText()));
  EXPECT_TRUE(again->GetParamData().GetParamVersion().valid());
}

TEST(StateDictionary, ReceiversFlattenAndIgnoreAsSpecified) {
  const std::string text = R"({
    "DSP Elements": {"Type": "Dictionary", "Value": {
      "One": {"Type": "Dictionary", "Value": {
        "Element Name": {"Type": "String", "Value": "One"},
        "Param Version": {"Type": "Int", "Value": 3},
        "Nested": {"Type": "Dictionary", "Value": {"X": {"Type": "Float", "Value": 2.5}}}
      }},
      "Two": {"Type": "Dictionary", "Value": {
        "Param Version": {"Type": "Float", "Value": 1.0}
      }}
    }}})";
  auto set = std::make_shared<DSP::DSPSetDictionaryActions>();
  Util::DictionaryReaderJSON reader;
  reader.Read(set, Bytes(text));
  const auto records = set->GetParamData();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_FALSE(records[0].GetParamVersion().valid());
  EXPECT_EQ(records[0].GetFloatParam("X").get(), 2.5f);
  EXPECT_FALSE(records[1].GetParamVersion().valid());
  EXPECT_EQ(records[1].GetFloatParam("Param Version").get(), 1.0f);
}

TEST(StateBlock, LayoutOfFloatsBoolAndEnum) {
  TestHost host;
  StateElement e(&host);
  e.SetFloatParam(DSP::kUIThread, 0, -2.0f);
  e.SetFloatParam(DSP::kUIThread, 1, 25.0f);
  e.SetBoolParam(DSP::kUIThread, 2, true);
  e.SetEnumParam(DSP::kUIThread, 3, 2);
  ASSERT_EQ(DSP::GetStateBlockSize(e), 17u);
  std::vector<uint8_t> block(17);
  EXPECT_TRUE(DSP::WriteStateBlock(e, array_ref<uint8_t>(block.data(), block.size())));
  float a, b;
  uint32_t d, n;
  std::memcpy(&a, &block[0], 4);
  std::memcpy(&b, &block[4], 4);
  std::memcpy(&d, &block[9], 4);
  std::memcpy(&n, &block[13], 4);
  EXPECT_EQ(a, -2.0f);
  EXPECT_EQ(b, 25.0f);
  EXPECT_EQ(block[8], 1);
  EXPECT_EQ(d, 2u);
  EXPECT_EQ(n, 0u);

  std::vector<uint8_t> tooLong(18);
  EXPECT_FALSE(DSP::WriteStateBlock(e, array_ref<uint8_t>(tooLong.data(), tooLong.size())));

  StateElement other(&host);
  block[8] = 2;  // any non-zero byte reads as true
  EXPECT_TRUE(DSP::ReadStateBlock(other, array_ref<const uint8_t>(block.data(), block.size())));
  EXPECT_EQ(other.GetFloatParam(DSP::kUIThread, 0), -2.0f);
  EXPECT_TRUE(other.GetBoolParam(DSP::kUIThread, 2));
  EXPECT_EQ(DSP::CompareStateBlock(other, array_ref<const uint8_t>(block.data(), block.size()), 0.0f),
            std::make_pair(true, true));
}

TEST(StateBlock, ShortLongOrForeignBlocksAreRefusedBeforeAnythingIsApplied) {
  TestHost host;
  StateElement source(&host);
  source.SetFloatParam(DSP::kUIThread, 0, 9.0f);
  source.extra = {7, 8};
  std::vector<uint8_t> block(DSP::GetStateBlockSize(source));
  ASSERT_EQ(block.size(), 19u);
  ASSERT_TRUE(DSP::WriteStateBlock(source, array_ref<uint8_t>(block.data(), block.size())));

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> claimsMore = block;
  const uint32_t big = 100;
  std::memcpy(&claimsMore[13], &big, 4);
  std::vector<uint8_t> longer = block;
  longer.push_back(0);
  const Case cases[] = {
      {"short", std::vector<uint8_t>(block.begin(), block.begin() + 10)},
      {"count beyond the end", claimsMore},
      {"longer", longer},
      {"empty", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StateElement target(&host);
    EXPECT_FALSE(DSP::ReadStateBlock(target, array_ref<const uint8_t>(c.bytes.data(), c.bytes.size())));
    EXPECT_EQ(target.GetFloatParam(DSP::kUIThread, 0), 1.5f);
    EXPECT_EQ(target.extraSets, 0);
    EXPECT_EQ(DSP::CompareStateBlock(target, array_ref<const uint8_t>(c.bytes.data(), c.bytes.size()), 1e9f),
              std::make_pair(false, false));
  }
  StateElement target(&host);
  EXPECT_TRUE(DSP::ReadStateBlock(target, array_ref<const uint8_t>(block.data(), block.size())));
  EXPECT_EQ(target.extra, (std::vector<uint8_t>{7, 8}));
}

TEST(StateBlock, ElementWithoutSavedParametersHasAFourByteBlock) {
  TestHost host;
  struct Bare : DSP::ElementDispatcher {
    explicit Bare(DSP::ElementHost* h)
        : DSP::ElementDispatcher(h, String("Bare"), DSP::kChannelConfigMono, 0, 0, 44100.0f, 1) {
      registerFloatParam(0, "X", value_range<float>(0, 1), 0, &x).DontSerialize();
      finishParamRegistration();
    }
    float x = 0;
  } bare(&host);
  ASSERT_EQ(DSP::GetStateBlockSize(bare), 4u);
  const uint8_t zero[4] = {0, 0, 0, 0};
  EXPECT_TRUE(DSP::ReadStateBlock(bare, array_ref<const uint8_t>(zero, 4)));
}

TEST(StoredParams, KeysAndRoundTripThroughThePreferences) {
  EXPECT_EQ(DSP::MakeConfigParamKey("Chain/EQ", "Gain\\Low", "Float"), String("Params.Chain-EQ.Float.Gain-Low"));

  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("tavro-element-config-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const char* previous = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = previous ? previous : "";
  setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  {
    TestHost host;
    Util::ConfigFile config(String("com.tessaly.elementtest"));
    StateElement e(&host);
    DSP::LoadConfigParams("Main", e, config);
    EXPECT_EQ(e.GetFloatParam(DSP::kUIThread, 4), 0.5f);
    e.SetFloatParam(DSP::kUIThread, 4, 0.75f);
    e.SetFloatParam(DSP::kUIThread, 0, 4.0f);
    DSP::StoreConfigParams("Main", e, config);
    EXPECT_EQ(config.GetFloat("Params.Main.Float.E", 0), 0.75f);
    EXPECT_EQ(config.GetFloat("Params.Main.Float.A", -1), -1.0f);
    config.SetFloat("Params.Main.Float.E", 7.0f);
    StateElement fresh(&host);
    DSP::LoadConfigParams("Main", fresh, config);
    EXPECT_EQ(fresh.GetFloatParam(DSP::kUIThread, 4), 1.0f);  // clamped into today's range
  }
  if (previous) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
  std::error_code ec;
  fs::remove_all(folder, ec);
}
