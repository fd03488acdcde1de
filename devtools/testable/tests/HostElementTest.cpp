/*
 * Tests the host element that joins two DSP objects, one for the processing side and one for the
 * UI side, with fakes for both. Fixture wires a notice-counting host, the fakes and the element;
 * its Block runs one processing block and then the UI's idle work, so a value set on one side can
 * be followed to the other. Blob builds the expected extra bytes by hand, independent of the
 * element's own serializer. Further tests cover preset files, heap use and a host with a single
 * notice method.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "devtools/testable/TestableDSPHostElement.h"
#include "devtools/testable/TestablePreset.h"
#include "devtools/testable/tests/FakeTestableDSP.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/TestElementHost.h"

using testable_test::FakeParam;
using testable_test::FakeTestableDSP;

namespace {

// Counts parameter-change notices per side, processing-side change flags and
// bare notices (which the element never sends).
class CountingHost : public TestSupport::TestElementHost {
 public:
  CountingHost() : TestElementHost("TDSP", 512) { forceProcessing = true; }
  void NotifyParamChange(DSP::ElementThreadID thread) override {
    ++(thread == DSP::kDSPThread ? dspNotices : uiNotices);
  }
  void FlagDSPSideChange() override { ++dspFlags; }
  void Notify(unsigned) override { ++bareNotices; }
  unsigned dspNotices = 0, uiNotices = 0, dspFlags = 0, bareNotices = 0;
};

// Object indices are Gain 0, Blob 1, Mode 2, On 3, Name 4. The element leaves text parameters out
// of its own list, which becomes Gain 0, Mode 1, On 2, so the tests below use two numberings: the
// element's parameter calls take the second, dsp->params and ui->params the first.
std::vector<FakeParam> MixedParams() {
  return {FakeParam::Float("Gain", 0.5f, 0, 2), FakeParam::Text("Blob", "ab"),
          FakeParam::UInt("Mode", 1, 0, 2, {{0, "Off"}, {2, "Wide"}}), FakeParam::Bool("On", true),
          FakeParam::Text("Name", "")};
}

struct Fixture {
  // Each fake gets its own copy of the parameters, so a change in one shows in the other only when
  // the element carries it over.
  explicit Fixture(std::vector<FakeParam> params = MixedParams())
      : dsp(std::make_shared<FakeTestableDSP>(params)), ui(std::make_shared<FakeTestableDSP>(params)),
        element(&host, DSP::ChannelConfig(2), dsp, ui, 48000.0f) {}
  ~Fixture() { EXPECT_EQ(host.bareNotices, 0u); }

  // One engine block and the UI idle step after it.
  void Block(float value = 1.0f) {
    std::vector<float> l(16, value), r(16, value);
    float* channels[] = {l.data(), r.data()};
    // Processing comes first, then UpdateUI and PollParamChanges, so the UI side sees what this
    // block sent back. The audio is changed in place, which is why l is the output.
    host.ProcessBlock(element, 16, channels);
    element.UpdateUI();
    element.PollParamChanges();
    out = l;
  }

  // Member order matters: the element is built last, from host, dsp and ui, and destroyed first,
  // while the host it points to still exists.
  CountingHost host;
  std::shared_ptr<FakeTestableDSP> dsp, ui;
  DSP::TestableDSPHostElement element;
  std::vector<float> out;
};

// Layout: magic, the number 1 and the record count, then for each record its object index, byte
// count and bytes, the numbers being 32 bits with the low byte first. One record {1, "ab"} takes
// 12 + 8 + 2 = 22 bytes. Another magic makes a blob that the element must refuse.
std::vector<uint8_t> Blob(std::vector<std::pair<uint32_t, std::string>> records, uint32_t magic = 0x1FFBEEFD) {
  std::vector<uint8_t> out;
  auto put = [&](uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(uint8_t(v >> (8 * k)));
  };
  put(magic);
  put(1);
  put(uint32_t(records.size()));
  for (auto& r : records) {
    put(r.first);
    put(uint32_t(r.second.size()));
    out.insert(out.end(), r.second.begin(), r.second.end());
  }
  return out;
}

std::vector<uint8_t> ExtraBytes(DSP::Element& e) {
  std::vector<uint8_t> out(e.GetExtraBytesSize());
  e.GetExtraBytes(out.data());
  return out;
}

}  // namespace

TEST(TestableDSPHostElement, ParametersFromTheObject) {
  Fixture f;
  auto& e = f.element;
  ASSERT_EQ(e.GetNumParams(), 3u);
  EXPECT_EQ(e.GetParamName(0), "Gain");
  EXPECT_EQ(e.GetParamName(1), "Mode");
  EXPECT_EQ(e.GetParamName(2), "On");
  // Element parameter 1 is Mode, the object's number 2; 3 is past the element's list and gives no
  // index.
  EXPECT_EQ(e.GetObjectIndex(1).get(), 2u);
  EXPECT_FALSE(e.GetObjectIndex(3).valid());
  EXPECT_EQ(e.GetFloatParam(DSP::kUIThread, 0), 0.5f);
  EXPECT_EQ(e.GetEnumParam(DSP::kUIThread, 1), 1u);
  EXPECT_TRUE(e.GetBoolParam(DSP::kUIThread, 2));
  // Value 1 has no name and gets an empty label, which keeps a label's position equal to the value
  // minus the minimum.
  EXPECT_EQ(e.GetEnumDispatcherParam("Mode")->GetLabels(), (std::vector<String>{"Off", "", "Wide"}));
  EXPECT_TRUE(e.HasExtraBytes());
  const std::vector<uint8_t> defaults = Blob({{1, "ab"}, {4, ""}});
  std::vector<uint8_t> got(e.GetDefaultExtraBytesSize());
  e.GetDefaultExtraBytes(got.data());
  EXPECT_EQ(got, defaults);
  EXPECT_EQ(ExtraBytes(e), defaults);
  EXPECT_EQ(e.GetName(), "TestableDSPHostElement");
  // Changed after construction: version and latency are asked of the objects at the call, not kept
  // from the start.
  f.dsp->version = 7;
  EXPECT_EQ(e.GetParamVersion(), 7u);
  f.dsp->latency = 11;
  f.ui->latency = 22;
  EXPECT_EQ(e.GetLatency(DSP::kDSPThread), 11u);
  EXPECT_EQ(e.GetLatency(DSP::kUIThread), 22u);

  // Without text parameters the bytes are still a header, with a record count of 0.
  Fixture empty(std::vector<FakeParam>{});
  EXPECT_EQ(empty.element.GetNumParams(), 0u);
  EXPECT_FALSE(empty.element.HasExtraBytes());
  EXPECT_EQ(ExtraBytes(empty.element), Blob({}));
}

TEST(TestableDSPHostElement, UIntLabelRanges) {
  // Ranges at the edges: a minimum above the maximum gives no labels, and a range that ends at
  // 4294967295 must stop there although an unsigned counter wraps to 0 after it.
  Fixture f({FakeParam::UInt("Reversed", 5, 5, 3, {{4, "x"}}),
             FakeParam::UInt("Top", 4294967295u, 4294967293u, 4294967295u, {{4294967295u, "Last"}}),
             FakeParam::UInt("Wide", 0, 0, 4294967295u)});
  EXPECT_TRUE(f.element.GetEnumDispatcherParam("Reversed")->GetLabels().empty());
  EXPECT_EQ(f.element.GetEnumDispatcherParam("Top")->GetLabels(), (std::vector<String>{"", "", "Last"}));
  // A range of every unsigned value would ask for four thousand million names.
  EXPECT_TRUE(f.element.GetEnumDispatcherParam("Wide")->GetLabels().empty());
  // Top has three values to ask about; walking Wide would take 4294967296 queries.
  EXPECT_LE(f.dsp->nameQueries, 10u);
}

TEST(TestableDSPHostElement, UISetReachesBothObjects) {
  Fixture f;
  // Runs the commands queued by construction, so that sets and dspFlags below start from a settled
  // state.
  f.Block();
  f.dsp->sets.clear();
  const unsigned flags = f.host.dspFlags;
  f.element.SetFloatParam(DSP::kUIThread, 0, 1.5f);
  EXPECT_EQ(f.ui->params[0].f, 1.5f);
  EXPECT_EQ(f.dsp->params[0].f, 0.5f);
  EXPECT_EQ(f.host.uiNotices, 1u);
  f.Block();
  EXPECT_EQ(f.dsp->params[0].f, 1.5f);
  EXPECT_EQ(f.out[0], 1.5f);  // the object processed with the new gain
  EXPECT_EQ(f.element.GetFloatParam(DSP::kDSPThread, 0), 1.5f);
  // The executed command tells the processing side's change once; the object
  // now agrees with the element, so the read-back flags nothing.
  EXPECT_EQ(f.host.dspNotices, 1u);
  EXPECT_EQ(f.host.dspFlags, flags);

  f.element.SetEnumParam(DSP::kUIThread, 1, 2);
  f.element.SetBoolParam(DSP::kUIThread, 2, false);
  f.Block();
  EXPECT_EQ(f.dsp->params[2].u, 2u);
  EXPECT_FALSE(f.dsp->params[3].b);
  EXPECT_EQ(f.ui->params[2].u, 2u);
  // Object indices, in the order of the UI calls, each set once over the two blocks.
  EXPECT_EQ(f.dsp->sets, (std::vector<std::string>{"float 0 1.5", "uint 2 2", "bool 3 0"}));
}

TEST(TestableDSPHostElement, ValuesTheObjectChangesComeBack) {
  Fixture f;
  // Object indices: 0 is Gain and 4 is Name. From here on the fake overwrites both at the end of
  // each Process.
  f.dsp->processWritesFloatIndex = 0;
  f.dsp->processWritesFloat = 0.25f;
  f.dsp->processWritesStringIndex = 4;
  f.dsp->processWritesString = "from dsp";
  // Process writes the values and the read-back raises a flag; they are on the UI side after the
  // next block.
  f.Block();
  const unsigned notices = f.host.dspFlags;
  EXPECT_GE(notices, 1u);
  f.Block();  // the sync command's trip back
  EXPECT_EQ(f.element.GetFloatParam(DSP::kUIThread, 0), 0.25f);
  EXPECT_EQ(ExtraBytes(f.element), Blob({{1, "ab"}, {4, "from dsp"}}));
  EXPECT_EQ(f.ui->params[4].s, "from dsp");
  // Nothing changes any more: no further notices.
  f.Block();
  EXPECT_EQ(f.host.dspFlags, notices);

  // A NaN never equals itself: reported after every block.
  f.dsp->processWritesFloat = NAN;
  // Run once before counting, so that the two blocks after it are measured alone.
  f.Block();
  const unsigned before = f.host.dspFlags;
  f.Block();
  f.Block();
  EXPECT_EQ(f.host.dspFlags, before + 2);
  // Read-back raises the flag only: it is no parameter change.
  EXPECT_EQ(f.host.dspNotices, 0u);
}

TEST(TestableDSPHostElement, ExtraBytesGoToBothObjects) {
  Fixture f;
  // The length is given because a plain literal would end at its first NUL and become an empty
  // string.
  const std::vector<uint8_t> blob = Blob({{1, "xyz"}, {4, std::string("\0q", 2)}});
  f.element.SetExtraBytes(blob.data(), unsigned(blob.size()));
  EXPECT_EQ(f.ui->params[1].s, "xyz");
  EXPECT_EQ(f.ui->params[4].s, std::string("\0q", 2));
  EXPECT_EQ(f.dsp->params[1].s, "ab");
  f.Block();
  EXPECT_EQ(f.dsp->params[1].s, "xyz");
  // The sync command that ran before the blob arrived brings back the old
  // values: they must not replace the new ones.
  EXPECT_EQ(ExtraBytes(f.element), blob);
  EXPECT_EQ(f.ui->params[1].s, "xyz");
  // One more round, to see that no late command restores the old values.
  f.Block();
  EXPECT_EQ(ExtraBytes(f.element), blob);
}

TEST(TestableDSPHostElement, ExtraBytesHoldWithoutProcessing) {
  // Without blocks the UI idle step runs the commands; no read-back follows.
  Fixture f;
  f.host.forceProcessing = false;
  const std::vector<uint8_t> blob = Blob({{1, "xyz"}, {4, "q"}});
  f.element.SetExtraBytes(blob.data(), unsigned(blob.size()));
  for (int k = 0; k < 4; ++k) f.element.UpdateUI();
  EXPECT_EQ(f.dsp->params[1].s, "xyz");
  EXPECT_EQ(ExtraBytes(f.element), blob);
  EXPECT_EQ(f.ui->params[1].s, "xyz");
  EXPECT_EQ(f.ui->params[4].s, "q");
}

TEST(TestableDSPHostElement, BlobParsingStopsAtFaults) {
  // Records are applied one by one, so those before a fault stay applied, while a wrong magic or
  // fewer bytes than the 12 of the header apply nothing.
  struct Case {
    std::vector<uint8_t> blob;
    std::vector<std::string> sets;
  } cases[] = {
      {Blob({{1, "ok"}, {4, "cut"}}), {"string 1 ok", "string 4 cut"}},
      {Blob({{1, "ok"}}, 0x1FFBEEFE), {}},
      {Blob({}), {}},
      {std::vector<uint8_t>(11, 0), {}},
  };
  // A record whose bytes run past the end, and one whose header does.
  std::vector<uint8_t> longer = Blob({{1, "ok"}, {4, "cut"}});
  // "cut" still claims 3 bytes but 2 are left.
  longer.pop_back();
  std::vector<uint8_t> header = Blob({{1, "ok"}, {4, ""}});
  // The second record is a bare 8-byte header; 5 of its bytes remain.
  header.resize(header.size() - 3);
  for (auto* b : {&longer, &header}) {
    FakeTestableDSP target(MixedParams());
    DSP::TestableDSPHostElement::applyExtraBytes(*b, target);
    EXPECT_EQ(target.sets, std::vector<std::string>{"string 1 ok"});
  }
  for (const Case& c : cases) {
    FakeTestableDSP target(MixedParams());
    DSP::TestableDSPHostElement::applyExtraBytes(c.blob, target);
    EXPECT_EQ(target.sets, c.sets);
  }
  // The 9 is a marker: this call must leave the buffer as it was, neither cleared nor extended.
  std::vector<uint8_t> out{9};
  DSP::TestableDSPHostElement::serializeExtraBytes({{1}}, {}, out);
  EXPECT_EQ(out, std::vector<uint8_t>{9});
}

TEST(TestableDSPHostElement, ParamsChangedWithoutCallbacksReachTheUIObject) {
  Fixture f;
  // Changes the processing side's value without the usual callbacks, so the UI object learns of it
  // at the poll.
  f.element.SetFloatParamDSPValueQuietly(0, 1.75f);
  f.element.SetEnumParamDSPValueQuietly(1, 2);
  const unsigned notices = f.host.uiNotices;
  f.element.PollParamChanges();  // the dispatcher's UI-side update calls OnParamsChanged
  EXPECT_EQ(f.ui->params[0].f, 1.75f);
  EXPECT_EQ(f.ui->params[2].u, 2u);
  EXPECT_EQ(f.ui->params[1].s, "ab");  // the current blob is applied again
  EXPECT_EQ(f.host.uiNotices, notices + 1);
}

class PresetFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tdsp-element-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }
  std::string path(const std::string& name) const { return folder_ + "/" + name; }
  void Write(const std::string& name, const std::string& text) { std::ofstream(path(name)) << text; }
  std::string folder_;
};

TEST_F(PresetFolder, LoadPresetSetsTheElementAndTheDSPObject) {
  Fixture f;
  // "eHl6" is "xyz" in Base64.
  Write("p.json", R"({"name": "x", "parameters": {"Gain": 2, "Mode": "Wide", "On": 0, "Blob": "eHl6"}})");
  // Mode is given by its name and becomes 2, and the number 0 is taken as false for On.
  f.element.loadPreset(Util::FilePath(path("p.json")));
  EXPECT_EQ(f.element.GetFloatParam(DSP::kUIThread, 0), 2.0f);
  EXPECT_EQ(f.element.GetEnumParam(DSP::kUIThread, 1), 2u);
  EXPECT_FALSE(f.element.GetBoolParam(DSP::kUIThread, 2));
  // Decoded text gains a terminating NUL, so three characters are stored as four bytes. Name isn't
  // in the preset and stays empty.
  EXPECT_EQ(ExtraBytes(f.element), Blob({{1, std::string("xyz\0", 4)}, {4, ""}}));
  f.Block();
  EXPECT_EQ(f.dsp->params[0].f, 2.0f);
  EXPECT_EQ(f.dsp->params[2].u, 2u);
  EXPECT_FALSE(f.dsp->params[3].b);
  EXPECT_EQ(f.dsp->params[1].s, std::string("xyz\0", 4));

  Write("bad.json", R"({"name": "x", "parameters": {"Gain": 5}})");
  try {
    f.element.loadPreset(Util::FilePath(path("bad.json")));
    FAIL();
  } catch (const TestablePreset::Preset::LoadError& e) {
    EXPECT_EQ(std::string(e.what()), "Error encountered while processing parameter \"Gain\": Parameter value \"5\" is "
                                     "out of the expected range [0 2].");
  }
  // A refused preset leaves the value from the first load.
  EXPECT_EQ(f.element.GetFloatParam(DSP::kUIThread, 0), 2.0f);
}

TEST_F(PresetFolder, SavePresetWritesTheUIValues) {
  Fixture f;
  // The two objects' names differ from here on, so the check of the text shows that the file takes
  // the UI object's.
  f.ui->name = "Named DSP";
  f.element.SetFloatParam(DSP::kUIThread, 0, 0.75f);
  f.element.savePreset(Util::FilePath(path("s.json")));
  const TestablePreset::Preset p = TestablePreset::readPresetFile(String(path("s.json")), 1);
  // Gain, Mode and On; the text parameters aren't among them.
  ASSERT_EQ(p.getParameters().size(), 3u);
  EXPECT_EQ(p.getParameters()[0].name, "Gain");
  EXPECT_EQ(boost::get<float>(p.getParameters()[0].value), 0.75f);
  EXPECT_EQ(boost::get<uint32_t>(p.getParameters()[1].value), 1u);
  EXPECT_EQ(boost::get<bool>(p.getParameters()[2].value), true);
  std::ifstream in(path("s.json"));
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("\"name\" : \"Named DSP\""), std::string::npos);

  // Saved as XML and loaded back into a second element.
  f.element.savePreset(Util::FilePath(path("s.xml")));
  Fixture g;
  g.element.loadPreset(Util::FilePath(path("s.xml")));
  EXPECT_EQ(g.element.GetFloatParam(DSP::kUIThread, 0), 0.75f);
}

TEST(TestableDSPHostElement, TheProcessingSideDoesNotAllocate) {
  // Without a working counter the zeros below would prove nothing.
  ASSERT_TRUE(TestSupport::HeapCounter::Active());
  Fixture f;
  f.dsp->processWritesFloatIndex = 0;
  // The fake's own log would allocate and be counted.
  f.dsp->recordSets = false;
  std::vector<float> l(16, 1.0f), r(16, 1.0f);
  float* channels[] = {l.data(), r.data()};
  auto block = [&]() {
    // The count covers ProcessBlock alone; the UI work of the loop may allocate.
    TestSupport::HeapCounter::Begin();
    f.host.ProcessBlock(f.element, 16, channels);
    return TestSupport::HeapCounter::End();
  };
  const std::vector<uint8_t> blob = Blob({{1, "xy"}, {4, "z"}});
  block();  // the first pass runs the construction's commands
  f.element.UpdateUI();
  for (int i = 0; i < 20; ++i) {
    // UI side: parameter sets, new extra bytes of the same sizes, a value
    // that the object changes by itself.
    f.element.SetFloatParam(DSP::kUIThread, 0, 0.1f * (i % 10));
    f.element.SetEnumParam(DSP::kUIThread, 1, unsigned(i % 3));
    f.element.SetExtraBytes(blob.data(), unsigned(blob.size()));
    f.dsp->processWritesFloat = 0.05f * (i % 7);
    EXPECT_EQ(block(), 0u) << i;
    f.element.UpdateUI();
    f.element.PollParamChanges();
  }
}

TEST(TestableDSPHostElement, FunctionObjectCommandRunsOnce) {
  int runs = 0;
  DSP::FunctionObjectCommand command([&] { ++runs; });
  EXPECT_FALSE(command.ExecuteDSP());  // done after one run
  EXPECT_EQ(runs, 1);
  // An empty function can be wrapped; the failure comes when the command runs.
  DSP::FunctionObjectCommand empty{std::function<void()>()};
  try {
    empty.ExecuteDSP();
    ADD_FAILURE() << "an empty function ran";
  } catch (const std::bad_function_call& e) {
    EXPECT_STREQ(e.what(), "call to empty boost::function");
  }
}

TEST(TestableDSPHostElement, HostsThatOnlyTakeNoticesHearOfEveryChange) {
  // A host with Notify alone: changes and the read-back reach it by side.
  struct NoticeHost : TestSupport::TestElementHost {
    NoticeHost() : TestElementHost("TDSP", 512) { forceProcessing = true; }
    // The two finer callbacks are left to the base class, which turns them into this call with the
    // thread as kind, as the list at the end shows.
    void Notify(unsigned kind) override { kinds.push_back(kind); }
    std::vector<unsigned> kinds;
  } host;
  auto dsp = std::make_shared<FakeTestableDSP>(MixedParams());
  auto ui = std::make_shared<FakeTestableDSP>(MixedParams());
  DSP::TestableDSPHostElement element(&host, DSP::ChannelConfig(2), dsp, ui, 48000.0f);
  std::vector<float> l(16, 1.0f), r(16, 1.0f);
  float* channels[] = {l.data(), r.data()};
  auto block = [&] {
    host.ProcessBlock(element, 16, channels);
    element.UpdateUI();
  };
  block();
  // Drops notices from construction, so the list starts with the set below.
  host.kinds.clear();
  element.SetFloatParam(DSP::kUIThread, 0, 1.5f);
  block();  // the command runs on the processing side
  dsp->processWritesFloatIndex = 0;
  dsp->processWritesFloat = 0.25f;
  block();  // the object changed a value by itself
  // The UI's set, its execution on the processing side, then the read-back of 0.25.
  EXPECT_EQ(host.kinds, (std::vector<unsigned>{DSP::kUIThread, DSP::kDSPThread, DSP::kDSPThread}));
}
