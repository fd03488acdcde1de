/*
 * Checks how a state text is packed into a counted zlib blob and how a holder of a whole DSP set
 * saves and restores itself through such blobs. The blob tests need no set: they build good and
 * bad blobs by hand and read good ones back both with the code under test and with zlib directly.
 * The later tests share a fixture that makes a fresh holder in a temporary home folder. Many of
 * them take one path: change parameters or the chain order, save both as bytes, disturb the live
 * set, load the bytes and look at the elements again.
 */
#include "app/engine/TavroDSP.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/json.h>
#include <zlib.h>

#include "PluginCore/Preset/AppPresetHub.h"
#include "PluginCore/Preset/SuitePresetHubs.h"
#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/ResourceManager.h"
#include "Vodove/Hosting/ElementHostImpl.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/element/ElementStateBlock.h"
#include "tests/support/HeapCounter.h"

namespace {

using TavroApp::packStateString;
using TavroApp::unpackStateString;

// The count goes in low byte first whatever the byte order of the machine, so 10 becomes 0a 00 00
// 00. It is not compared with the stream, which lets a test claim any size for any data.
std::vector<uint8_t> WithCount(uint32_t n, std::vector<uint8_t> stream) {
  std::vector<uint8_t> blob;
  blob.reserve(4 + stream.size());
  for (unsigned shift : {0u, 8u, 16u, 24u}) blob.push_back(uint8_t(n >> shift));
  blob.insert(blob.end(), stream.begin(), stream.end());
  return blob;
}

// The blob must hold at least the four count bytes, since begin() + 4 would otherwise lie past its
// end.
std::vector<uint8_t> Stream(const std::vector<uint8_t>& blob) { return {blob.begin() + 4, blob.end()}; }

// zlib's streaming inflate, not the code under test: the text the stream
// holds, and whether it ended exactly at the buffer's end.
std::string InflateExactly(const std::vector<uint8_t>& blob, uint32_t count, bool& endedExactly) {
  // The 16 spare bytes let a stream that holds more than the claimed count show itself: total_out
  // then goes past count instead of stopping exactly on it.
  std::string out(count + 16, '\0');
  z_stream z;
  // inflateInit reads the allocator fields and the input fields, so they must be zero before the
  // call; null allocators select zlib's own.
  std::memset(&z, 0, sizeof z);
  EXPECT_EQ(Z_OK, inflateInit(&z));
  z.next_in = const_cast<Bytef*>(blob.data() + 4);
  z.avail_in = uInt(blob.size() - 4);
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = uInt(out.size());
  // The whole input and the whole output buffer are handed over at once, so a single call has to
  // finish. Z_STREAM_END comes only after the stream's closing check value has matched the text.
  const int r = inflate(&z, Z_FINISH);
  // Each part catches something different: a broken or cut stream, a count that differs from the
  // text, and bytes left over behind the stream's end.
  endedExactly = r == Z_STREAM_END && z.total_out == count && z.avail_in == 0;
  // Drops the zero bytes the buffer was filled with, so the text compared is only what inflate
  // wrote.
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

// Each byte is widened before its shift. Left as a promoted int, a top byte of 0x80 or more
// shifted by 24 would reach the sign bit. The bytes 9b 13 00 00 give 0x139b, which is 5019.
uint32_t CountOf(const std::vector<uint8_t>& blob) {
  return uint32_t(blob[0]) | uint32_t(blob[1]) << 8 | uint32_t(blob[2]) << 16 | uint32_t(blob[3]) << 24;
}

TEST(DSPStateBlob, IsALittleEndianCountAndOneZlibStreamOfTheText) {
  // The accented letter takes two bytes in UTF-8, so the text has 5018 characters but 5019 bytes.
  // The count has to match the bytes.
  const std::string text = std::string("{\"DSP Elements\":") + std::string(5000, 'x') + "\u00e9}";
  const std::vector<uint8_t> blob = packStateString(String(text));
  ASSERT_GT(blob.size(), 4u);
  EXPECT_EQ(text.size(), CountOf(blob));
  // A quarter of 5019 bytes is 1254, which the long run of one letter easily stays under when
  // deflated; a stream that merely stored the text would not.
  EXPECT_LT(blob.size(), text.size() / 4);
  bool exact = false;
  EXPECT_EQ(text, InflateExactly(blob, CountOf(blob), exact));
  EXPECT_TRUE(exact);
  EXPECT_EQ(String(text), unpackStateString(blob));
}

TEST(DSPStateBlob, UntrustedBlobsGiveAnEmptyText) {
  const std::string text(4000, 'a');
  const std::vector<uint8_t> good = packStateString(String(text));
  const std::vector<uint8_t> stream = Stream(good);
  std::vector<uint8_t> truncated = good;
  // A zlib stream closes with a four-byte check value, so cutting six bytes removes that and the
  // last two bytes of the deflate data as well.
  truncated.resize(good.size() - 6);
  std::vector<uint8_t> damaged = good;
  // Flips four bits in the middle of the blob and leaves its length and count as they were, so
  // only decoding the stream can reveal the damage.
  damaged[damaged.size() / 2] ^= 0x5a;
  const uint32_t n = uint32_t(text.size());
  // The claims are chosen so that one rule at a time has to refuse them. Deflate yields at most
  // 1032 bytes for each byte of input, and the ratio case claims one byte more than that. The case
  // over 256 MiB carries 300000 bytes, which could by ratio stand for 309600000, more than the
  // 268435457 claimed, so only the fixed limit can reject it.
  struct Case {
    const char* what;
    std::vector<uint8_t> blob;
  } cases[] = {
      {"empty", {}},
      {"one byte", {1}},
      {"three bytes", {4, 0, 0}},
      {"count only", WithCount(10, {})},
      {"zero count", WithCount(0, stream)},
      {"count one short", WithCount(n - 1, stream)},
      // The stream ends before the claimed count: no zero padding.
      {"count one over", WithCount(n + 1, stream)},
      {"truncated stream", truncated},
      {"damaged stream", damaged},
      {"not zlib", WithCount(5, {'h', 'e', 'l', 'l', 'o'})},
      {"count over the ratio", WithCount(uint32_t(stream.size() * 1032 + 1), stream)},
      {"count over 256 MiB", WithCount(256u * 1024 * 1024 + 1, std::vector<uint8_t>(300000, 0))},
      {"4 GiB", WithCount(0xffffffffu, stream)},
  };
  for (const Case& c : cases) EXPECT_TRUE(unpackStateString(c.blob).IsEmpty()) << c.what;
}

TEST(DSPStateBlob, AHugeClaimIsRefusedBeforeAnythingIsAllocated) {
  // The size check below means something only if allocations are really being counted, so the test
  // stops here when they are not.
  ASSERT_TRUE(TestSupport::HeapCounter::Active());
  // By the ratio of 1032, 5000000 bytes could hold 5160000000 and 3000000 bytes could hold
  // 3096000000, both above their claims, so the ratio cannot refuse the first two. The third
  // claims 209715200 bytes from data that can hold at most 1032000.
  struct Claim {
    const char* what;
    std::vector<uint8_t> blob;
  } claims[] = {
      // Inflatable data that fits the ratio of a 4 GiB claim would be 4 MB:
      // the claim must be refused on its size alone.
      {"4 GiB within the ratio", WithCount(0xffffffffu, std::vector<uint8_t>(5000000, 0x78))},
      {"2 GiB within the ratio", WithCount(0x80000000u, std::vector<uint8_t>(3000000, 0x78))},
      // Under 256 MiB, but more than 1000 bytes of deflate data can hold.
      {"200 MiB from 1000 bytes", WithCount(200u << 20, std::vector<uint8_t>(1000, 0x78))},
  };
  for (const Claim& c : claims) {
    SCOPED_TRACE(c.what);
    // The counting encloses the unpacking alone; building the blobs, which are megabytes
    // themselves, and the checks stay outside it.
    TestSupport::HeapCounter::Begin();
    const String text = unpackStateString(c.blob);
    TestSupport::HeapCounter::End();
    EXPECT_TRUE(text.IsEmpty());
    // One MiB leaves room for small allocations yet lies far under every claim. It is also less
    // than the two larger blobs, so copying one of those during the call would fail here too.
    EXPECT_LT(TestSupport::HeapCounter::Largest(), size_t(1) << 20);
  }
}

TEST(DSPStateBlob, TheDensestStreamZlibMakesIsNotRefusedByTheRatio) {
  // One repeated byte deflates about 1029 to 1, just under the limit.
  const std::string text(8u << 20, 'a');
  const std::vector<uint8_t> blob = packStateString(String(text));
  ASSERT_GT(blob.size(), 4u);
  // Makes sure the text really comes close to the limit. For 8388608 bytes the stream must stay
  // under 8389 bytes; a looser one would pass the checks below without putting the ratio rule to
  // the test. The four count bytes are left out of the division.
  EXPECT_GT(double(text.size()) / double(blob.size() - 4), 1000.0);
  const String back = unpackStateString(blob);
  EXPECT_EQ(text.size(), back.Length());
  // Compared as a plain truth value, so a failure does not print 8 MiB of text twice; the lengths
  // above give the readable hint.
  EXPECT_TRUE(back == String(text));
}

TEST(DSPStateBlob, ElementRecordsRoundTripThroughTheText) {
  DSP::ElementParamData a(String("Maximizer"), checked_value<unsigned>(3u));
  a.SetFloatParam(String("Ceiling"), -0.3f);
  a.SetBoolParam(String("Bypass"), true);
  a.SetEnumParam(String("Mode"), 2);
  a.SetExtraBytes({1, 2, 3});
  // This record carries no version. The absence has to survive the text as an absence and not come
  // back as version 0, which is what the valid() check below looks at.
  DSP::ElementParamData b(String("Plug"), checked_value<unsigned>());
  b.SetExtraBytes({9});
  const String text = TavroApp::writeElementsState({a, b});
  const std::vector<DSP::ElementParamData> back = TavroApp::readElementsState(text);
  ASSERT_EQ(2u, back.size());
  EXPECT_EQ(String("Maximizer"), back[0].GetElementName());
  EXPECT_EQ(3u, back[0].GetParamVersion().get());
  EXPECT_FLOAT_EQ(-0.3f, back[0].GetFloatParam(String("Ceiling")).get());
  EXPECT_TRUE(back[0].GetBoolParam(String("Bypass")).get());
  EXPECT_EQ(2u, back[0].GetEnumParam(String("Mode")).get());
  EXPECT_EQ(std::vector<uint8_t>({1, 2, 3}), back[0].ExtraBytes());
  EXPECT_FALSE(back[1].GetParamVersion().valid());
  EXPECT_EQ(std::vector<uint8_t>({9}), back[1].ExtraBytes());
  // A text that is no JSON gives an empty list of records and no exception.
  EXPECT_TRUE(TavroApp::readElementsState(String("not json")).empty());
}

// The match is on the whole name and its case: "Equalizer" counts as a legacy name, while
// "equalizer" and the short "EQ" do not.
TEST(DSPStateBlob, LegacyModuleNames) {
  for (const char* n : {"Equalizer", "Post Equalizer", "Exciter", "Maximizer", "Vintage Limiter", "Dynamics",
                        "Stereo Imager", "Dynamic EQ"})
    EXPECT_TRUE(TavroApp::isLegacyModuleName(String(n))) << n;
  for (const char* n : {"EQ", "equalizer", "Imager", "", "Some Plug-in"})
    EXPECT_FALSE(TavroApp::isLegacyModuleName(String(n))) << n;
}

// ---- The holder on the suite's own set ----

class TempFolder {
 public:
  TempFolder() {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char name[] = "/tmp/tavro-dsp-XXXXXX";
    path_ = mkdtemp(name);
  }
  ~TempFolder() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Gives each test its own holder, built at 44100 Hz in stereo without a hub factory, and its own
// home folder. The helpers read and write the live set on behalf of the UI thread.
class TavroDSPTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Util::ResourceManager& resources = Util::ResourceManager::GetInstance();
    // The manager is a single instance for the process, so the load is left out when it has
    // already been done.
    if (!resources.IsLoaded()) resources.LoadArchive(Util::FolderPath("/nonexistent"));
  }
  void SetUp() override {
    // The variables are set before the holder is made, so whatever looks up the user's folders
    // from then on lands in this test's folder. The 1 replaces the values an earlier test left in
    // the process.
    setenv("XDG_DATA_HOME", (home.path() + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + "/config").c_str(), 1);
    setenv("HOME", home.path().c_str(), 1);
    dsp.reset(new TavroApp::TavroDSP(String("DSP/DSPSet.xml"), DSP::kChannelConfigStereo, nullptr, nullptr,
                                     44100.0f));
    dsp->setSnapshotFolder(String(home.path() + "/snapshots/"));
  }
  DSP::AutoDSPSet& set() { return *dsp->getDSPSet(); }
  std::vector<String> Order() { return set().GetSerialChainController()->getOrderedElements(DSP::kUIThread); }
  DSP::CompositeElement& Composite(const char* name) {
    // The set must hold an element of this name, because the pointer is followed before the cast.
    // An element of another type throws std::bad_cast, which fails the test.
    return dynamic_cast<DSP::CompositeElement&>(*set().GetElement(String(name)));
  }
  // Reader and writer both use the left channel's parameter alone, so the tests that call them say
  // nothing about the right channel.
  float OutputGain() { return Composite("Gain Output").GetFloatParamValue(DSP::kUIThread, String("Gain Output Left")); }
  void SetOutputGain(float db) {
    auto& out = Composite("Gain Output");
    out.SetFloatParam(DSP::kUIThread, out.GetParamIndexForID(String("Gain Output Left")), db);
  }

  // Declared before the holder so that it is destroyed after it: the folder still exists while the
  // holder shuts down.
  TempFolder home;
  std::unique_ptr<TavroApp::TavroDSP> dsp;
};

std::vector<String> Names(std::initializer_list<const char*> names) {
  std::vector<String> out;
  for (const char* n : names) out.push_back(String(n));
  return out;
}

TEST_F(TavroDSPTest, BuildsTheSuiteWithItsChainAndMeters) {
  EXPECT_EQ(Names({"Equalizer", "Dynamics", "Maximizer"}), Order());
  EXPECT_TRUE(set().GetElement(String("ElementChain")));
  EXPECT_FLOAT_EQ(44100.0f, set().GetSampleRate());
  EXPECT_FALSE(dsp->getElementHost()->IsOfflineMode());
  EXPECT_EQ(static_cast<DSP::ElementHost*>(dsp->getElementHost().get()), set().GetElementHost());
  // The holder's total must be the plain sum over the elements of the set, each asked for its
  // latency as the DSP thread sees it.
  uint32_t sum = 0;
  for (const auto& e : set().GetElements()) sum += e.second->GetLatency(DSP::kDSPThread);
  EXPECT_EQ(sum, dsp->getTotalLatency());
}

TEST_F(TavroDSPTest, StateBlobHoldsTheDSPElementsJSONForAnOutsideReader) {
  const std::vector<uint8_t> blob = dsp->getDSPState();
  ASSERT_GT(blob.size(), 4u);
  bool exact = false;
  // Read with zlib and a general JSON parser, not with the holder's own reader, so a mistake made
  // alike in writing and reading cannot cancel itself out.
  const std::string text = InflateExactly(blob, CountOf(blob), exact);
  EXPECT_TRUE(exact);
  Json::Value root;
  Json::Reader reader;
  ASSERT_TRUE(reader.parse(text, root));
  ASSERT_EQ(1u, root.getMemberNames().size());
  // Each node is a pair of "Type" and "Value", so a path to an entry goes through "Value" at every
  // level.
  const Json::Value& elements = root["DSP Elements"];
  EXPECT_EQ("Dictionary", elements["Type"].asString());
  const Json::Value& chain = elements["Value"]["ElementChain"];
  EXPECT_EQ("Dictionary", chain["Type"].asString());
  EXPECT_EQ("ElementChain", chain["Value"]["Element Name"]["Value"].asString());
  EXPECT_EQ("UInt", chain["Value"]["Param Version"]["Type"].asString());
  // Every element of the set has to have an entry, so the two counts must agree.
  EXPECT_EQ(set().GetElements().size(), elements["Value"].getMemberNames().size());
}

// A float kept in states of the chain module, moved off its value.
struct ModuleFloat {
  std::shared_ptr<DSP::Element> module;
  String name;
  float changed = 0.0f;
};

// Walks the module's parameters and takes the first one that is a float, is saved with the state,
// has a controller and accepts the new value. The module must be in the chain at the time, since
// at() throws for a name it does not find.
ModuleFloat ChangeModuleFloat(DSP::AutoDSPSet& set, const char* moduleName) {
  ModuleFloat m;
  m.module = set.GetChainElements().at(String(moduleName));
  for (const auto& p : m.module->GetParamMap()) {
    if (p.second.which() != DSP::kParamFloat) continue;
    const DSP::ParamAttributes& a = DSP::GetHandleAttributes(p.second);
    // A parameter saved elsewhere or not at all could not come back from a state, and the round
    // trip would fail for the wrong reason.
    if (a.GetSerializeMode() != DSP::ParamAttributes::kSaveWithState) continue;
    auto* controller = m.module->GetFloatController(p.first);
    if (!controller) continue;
    const value_range<float> range = controller->getRange();
    const float now = controller->get();
    // Moves to the low end of the range, or to the high end when it already stands at the low one.
    // In a range of 0 to 1, a value of 0.3 goes to 0 and a value of 0 goes to 1.
    m.changed = now == range.min ? range.max : range.min;
    controller->setInOneGesture(m.changed);
    // A controller may settle on a value other than the one it was given; such a parameter is
    // passed over and the next one tried.
    if (controller->get() != m.changed) continue;
    m.name = p.first;
    return m;
  }
  // Marks the test as failed but still returns, with an empty name, so a caller that needs the
  // parameter has to check the name.
  ADD_FAILURE() << "no float state parameter in " << moduleName;
  return m;
}

TEST_F(TavroDSPTest, StateAndElementOrderRoundTrip) {
  SetOutputGain(-6.0f);
  const ModuleFloat module = ChangeModuleFloat(set(), "Maximizer");
  set().SetChainOrder(Names({"Maximizer", "Equalizer"}));
  const std::vector<uint8_t> state = dsp->getDSPState();
  const std::vector<uint8_t> order = dsp->getElementOrder();
  ASSERT_FALSE(order.empty());

  // The defaults, another chain order and a gain of 0 replace what was saved, so the values
  // checked below can come only from the loaded bytes.
  dsp->resetToDefaults();
  set().SetChainOrder(Names({"Equalizer", "Dynamics", "Maximizer"}));
  SetOutputGain(0.0f);
  ASSERT_TRUE(dsp->setDSPState(state, order));
  EXPECT_NEAR(-6.0f, OutputGain(), 1e-4f);
  // The saved chain had two modules, so the order bytes must also take "Dynamics" out again, not
  // just sort the three.
  EXPECT_EQ(Names({"Maximizer", "Equalizer"}), Order());
  auto maximizer = set().GetChainElements().at(String("Maximizer"));
  EXPECT_FLOAT_EQ(module.changed, maximizer->GetFloatParamValue(DSP::kUIThread, module.name)) << module.name.CStr();
}

TEST_F(TavroDSPTest, EmptyStateResetsAndIgnoresTheOrder) {
  set().SetChainOrder(Names({"Maximizer", "Equalizer"}));
  const std::vector<uint8_t> order = dsp->getElementOrder();
  set().SetChainOrder(Names({"Equalizer", "Dynamics", "Maximizer"}));
  SetOutputGain(-3.0f);
  // An empty state counts as success and means the defaults. The order handed over puts
  // "Maximizer" first, yet the chain must stay as it was.
  EXPECT_TRUE(dsp->setDSPState({}, order));
  EXPECT_NEAR(0.0f, OutputGain(), 1e-4f);
  EXPECT_EQ(Names({"Equalizer", "Dynamics", "Maximizer"}), Order());
}

TEST_F(TavroDSPTest, UnreadableStateAppliesTheOrderAndKeepsTheParameters) {
  set().SetChainOrder(Names({"Maximizer", "Equalizer"}));
  const std::vector<uint8_t> order = dsp->getElementOrder();
  set().SetChainOrder(Names({"Equalizer", "Dynamics", "Maximizer"}));
  SetOutputGain(-3.0f);
  // One state is a good stream under a count of zero, the other is too short to hold a count at
  // all. Unlike an empty state, both must report failure, leave the gain at -3 and still apply the
  // order.
  const std::vector<uint8_t> unreadable[] = {WithCount(0, Stream(dsp->getDSPState())), {1, 2}};
  // Each round ends by putting the three modules back, so the second state has to apply the order
  // by itself.
  for (const auto& state : unreadable) {
    EXPECT_FALSE(dsp->setDSPState(state, order));
    EXPECT_NEAR(-3.0f, OutputGain(), 1e-4f);
    EXPECT_EQ(Names({"Maximizer", "Equalizer"}), Order());
    set().SetChainOrder(Names({"Equalizer", "Dynamics", "Maximizer"}));
  }
}

TEST_F(TavroDSPTest, RecordsWithoutAVersionOrAnElementAreSkipped) {
  SetOutputGain(-2.0f);
  // This record names a real element but has no version; the next one has a version but names no
  // element. Either one would bring the gain to -9 if it were applied to the output, and skipping
  // them still counts as a successful load.
  DSP::ElementParamData noVersion(String("Gain Output"), checked_value<unsigned>());
  noVersion.SetFloatParam(String("Gain Output Left"), -9.0f);
  DSP::ElementParamData unknown(String("Nothing Here"), checked_value<unsigned>(1u));
  unknown.SetFloatParam(String("Gain Output Left"), -9.0f);
  const String text = TavroApp::writeElementsState({noVersion, unknown});
  EXPECT_TRUE(dsp->setDSPState(packStateString(text), dsp->getElementOrder()));
  EXPECT_NEAR(-2.0f, OutputGain(), 1e-4f);
}

// The program's dynamics module starts with "Enable Multiband" on, the band
// records its page edits. A project saved before the switch chose the
// records holds it off (in the module's record and in the chain's copy of its
// entries) and was heard through "Band 1": it opens with the switch on and
// every stored value kept. One saved now keeps the switch as it was.
TEST_F(TavroDSPTest, DynamicsOfAnOlderProjectKeepTheBandRecordsItWasHeardThrough) {
  DSP::CompositeElement& dynamics = Composite("Dynamics");
  DSP::Element& chain = *set().GetElement(String("ElementChain"));
  const String multiband("Enable Multiband"), single("Single-band Gain"), band("Band 1 Gain");
  EXPECT_TRUE(dynamics.GetBoolParamValue(DSP::kUIThread, multiband));

  DSP::ElementParamData module(String("Dynamics"), checked_value<unsigned>(0u));
  DSP::ElementParamData chained(String("ElementChain"), checked_value<unsigned>(1u));
  module.SetBoolParam(multiband, false);
  module.SetBoolParam(String("Aux: Enable Multiband"), false);
  module.SetFloatParam(band, 6.0f);
  module.SetFloatParam(single, -12.0f);
  // Builds the chain's copy of the module's entries. Its keys are the module's name and the
  // parameter's name joined without a separator, as in "DynamicsEnable Multiband".
  for (const auto& entry : module.GetParams()) {
    String key("Dynamics");
    key += entry.first;
    if (entry.second.which() == DSP::kParamBool) chained.SetBoolParam(key, boost::get<bool>(entry.second));
    if (entry.second.which() == DSP::kParamFloat) chained.SetFloatParam(key, boost::get<float>(entry.second));
  }
  ASSERT_TRUE(dsp->setDSPState(packStateString(TavroApp::writeElementsState({module, chained})), dsp->getElementOrder()));
  for (const char* name : {"Enable Multiband", "Aux: Enable Multiband"}) {
    EXPECT_TRUE(dynamics.GetBoolParamValue(DSP::kUIThread, String(name))) << name;
    EXPECT_TRUE(chain.GetBoolParamValue(DSP::kUIThread, String("Dynamics") + String(name))) << name;
  }
  EXPECT_FLOAT_EQ(-12.0f, dynamics.GetFloatParamValue(DSP::kUIThread, single));
  EXPECT_FLOAT_EQ(6.0f, dynamics.GetFloatParamValue(DSP::kUIThread, band));

  dynamics.SetParamValue(DSP::kUIThread, multiband, DSP::ParamValue(false));
  // These bytes are written by the present set with the switch off, so loading must leave it off:
  // an off value alone may not be taken as the sign of an older project.
  const std::vector<uint8_t> saved = dsp->getDSPState();
  dsp->resetToDefaults();
  // The defaults turn the switch on, which proves that the off value found after the load came
  // from the saved bytes.
  EXPECT_TRUE(dynamics.GetBoolParamValue(DSP::kUIThread, multiband));
  ASSERT_TRUE(dsp->setDSPState(saved, dsp->getElementOrder()));
  EXPECT_FALSE(dynamics.GetBoolParamValue(DSP::kUIThread, multiband));
  EXPECT_FLOAT_EQ(-12.0f, dynamics.GetFloatParamValue(DSP::kUIThread, single));
}

TEST_F(TavroDSPTest, ADamagedElementOrderLeavesTheChainAndStillLoadsTheState) {
  SetOutputGain(-4.0f);
  const std::vector<uint8_t> state = dsp->getDSPState();
  SetOutputGain(0.0f);
  // Only the order is damaged here. The result speaks for the state, so true is expected although
  // the order is dropped and the chain stays as it was.
  const std::vector<uint8_t> damaged[] = {{0, 200, 0, 0, 0, 'E'}, {7}, {0, 9, 0, 0, 0, 'M', 'a', 'x'}};
  for (const auto& order : damaged) {
    EXPECT_TRUE(dsp->setDSPState(state, order));
    EXPECT_EQ(Names({"Equalizer", "Dynamics", "Maximizer"}), Order());
    EXPECT_NEAR(-4.0f, OutputGain(), 1e-4f);
    // Moves the gain away again, so the next round has to load -4 itself.
    SetOutputGain(0.0f);
  }
}

TEST_F(TavroDSPTest, PresetHubsAreMadeOnceAndOnlyWhenAsked) {
  EXPECT_EQ(nullptr, dsp->getModulePresetHub(0));
  EXPECT_EQ(nullptr, dsp->getAppPresetHub());
  // With false the hubs are only noted as pending and none is made; the later call with true makes
  // them and clears that mark.
  dsp->setPluginManager(nullptr, false);
  EXPECT_TRUE(dsp->hubsPending());
  EXPECT_EQ(nullptr, dsp->getModulePresetHub(0));

  dsp->setPluginManager(nullptr, true);
  EXPECT_FALSE(dsp->hubsPending());
  ASSERT_NE(nullptr, dsp->getAppPresetHub());
  std::vector<Preset::ModulePresetHub*> hubs;
  for (unsigned i = 0; i < 11; ++i) {
    hubs.push_back(dsp->getModulePresetHub(i));
    EXPECT_NE(nullptr, hubs.back()) << i;
  }
  // There are 11 modules, 0 to 10, and the index just past the last one gives null.
  EXPECT_EQ(nullptr, dsp->getModulePresetHub(11));
  Preset::TavroAppPresetHub* app = dsp->getAppPresetHub();
  dsp->setPluginManager(nullptr, true);
  // A repeated call keeps the same hubs, so pointers taken earlier stay good.
  EXPECT_EQ(app, dsp->getAppPresetHub());
  EXPECT_EQ(hubs[10], dsp->getModulePresetHub(10));
  EXPECT_STREQ("EQ2", TavroApp::TavroDSP::moduleName(3));
  // The place of a module and the kind of its presets are separate numberings: module 3 has kind
  // 2.
  EXPECT_EQ(2u, TavroApp::TavroDSP::modulePresetKind(3));
}

// Returns the same time on every call, so no time passes between the block and the checks, however
// slowly the test runs.
uint32_t FrozenClock() { return 1000; }

// While the audio thread runs, a state going in place (a track's, the
// defaults) leaves no preset waiting: a preset kept for later landed over
// every setting the user made meanwhile, at the next block processed.
TEST_F(TavroDSPTest, AStateGoingInPlaceWhileProcessingLeavesNoPresetWaiting) {
  dsp->setPluginManager(nullptr, true);
  Preset::TavroAppPresetHub* hub = dsp->getAppPresetHub();
  ASSERT_NE(nullptr, hub);
  // A block was processed just now, and the clock stands.
  const std::shared_ptr<Vodove::ElementHostImpl> host = dsp->getElementHost();
  // The fixed clock goes in before the lock and unlock that stand for a processed block, so the
  // block and the question whether processing goes on are measured by the same clock.
  host->setClockForTesting(&FrozenClock);
  host->lockProcessing();
  host->unlockProcessing();
  ASSERT_TRUE(host->IsProcessing());

  // The defaults of a track without a state of its own, then the user's edits.
  dsp->resetToDefaults();
  EXPECT_FALSE(hub->isPending());
  const ModuleFloat module = ChangeModuleFloat(set(), "Maximizer");
  ASSERT_FALSE(module.name.IsEmpty());
  SetOutputGain(-5.0f);
  const std::vector<uint8_t> edited = dsp->getDSPState();
  // Does by hand what the next block would bring about: a preset still waiting would now land over
  // the edits, and the state bytes would differ.
  hub->updatePendingPreset();
  EXPECT_EQ(edited, dsp->getDSPState()) << "a setting changed after the reset";
  EXPECT_FLOAT_EQ(module.changed, module.module->GetFloatParamValue(DSP::kUIThread, module.name));

  // A preset waiting behind the change bypass gives way to a track's state.
  const std::shared_ptr<Preset::PresetFileBase> preset = hub->getCurrentPresetFile();
  hub->loadPreset(preset, preset->getData());
  // Without a preset really waiting here, the checks that the track's state drops it would pass
  // for nothing.
  ASSERT_TRUE(hub->isPending());
  ASSERT_TRUE(dsp->setDSPState(edited, dsp->getElementOrder()));
  EXPECT_FALSE(hub->isPending());
  hub->updatePendingPreset();
  EXPECT_EQ(edited, dsp->getDSPState()) << "the dropped preset was applied over the track's state";
  host->setClockForTesting(nullptr);
}

TEST_F(TavroDSPTest, AHubFactoryReplacesTheBuiltInHubs) {
  // Declared before the holder whose factory refers to it, so it outlives that factory.
  unsigned calls = 0;
  TavroApp::TavroDSP other(String("DSP/DSPSet.xml"), DSP::kChannelConfigStereo, nullptr,
                           [&calls](Vodove::PluginManager*, bool) { ++calls; }, 44100.0f);
  other.setPluginManager(nullptr, true);
  other.setPluginManager(nullptr, true);
  // The second request must not call the factory again, and no built-in hub may appear beside it.
  EXPECT_EQ(1u, calls);
  EXPECT_EQ(nullptr, other.getAppPresetHub());
}

TEST_F(TavroDSPTest, StoredSnapshotGoesToSlotOneAndItsControllersFollow) {
  auto& spectrum = Composite("Spectrum");
  auto* snapshots = dynamic_cast<DSP::Meter::Snapshot::Snapshot*>(
      spectrum.GetChildren().at(String("Snapshot")).element.get());
  ASSERT_NE(nullptr, snapshots);
  // A switch may belong to the spectrum itself or to its snapshot child, so the parent is asked
  // first. The name must exist in one of them, since the callers use the result without a check.
  auto Switch = [&](const String& name) {
    Controller::BoolParam* own = spectrum.GetBoolController(name);
    return own ? own : snapshots->GetBoolController(name);
  };
  dsp->resetToDefaults();
  EXPECT_EQ(String("Snapshot 0"), snapshots->GetSnapshot(0).name);
  EXPECT_EQ(String("Snapshot 1"), dsp->getStoredSnapshot().name);
  TavroApp::TavroDSP::SnapshotRecord first;
  first.name = String("First");
  first.enabled = true;
  TavroApp::TavroDSP::SnapshotRecord second;
  second.name = String("Second");
  // The records fill the slots in order, "First" into slot 0 and "Second" into slot 1, so the
  // stored snapshot below has something to replace and a neighbour to leave alone.
  dsp->applySnapshots({first, second});

  TavroApp::TavroDSP::SnapshotRecord stored;
  stored.name = String("Stored");
  stored.enabled = true;
  stored.visible = true;
  dsp->setStoredSnapshot(stored);
  EXPECT_EQ(String("Stored"), dsp->getStoredSnapshot().name);
  EXPECT_EQ(String("First"), snapshots->GetSnapshot(0).name);
  EXPECT_TRUE(Switch(String("Snapshot 1 Enabled"))->get());
  EXPECT_TRUE(Switch(String("Snapshot 1 Visible"))->get());
  EXPECT_TRUE(Switch(String("Snapshot 0 Enabled"))->get());
  // Slot 0 keeps what its own record said: enabled was set there, visible was not.
  EXPECT_FALSE(Switch(String("Snapshot 0 Visible"))->get());

  TavroApp::TavroDSP::SnapshotRecord again;
  // This record leaves enabled at its default, so slot 1 must be switched off again while slot 0
  // stays on.
  again.name = String("Again");
  dsp->setStoredSnapshot(again);
  EXPECT_FALSE(Switch(String("Snapshot 1 Enabled"))->get());
  EXPECT_TRUE(Switch(String("Snapshot 0 Enabled"))->get());
  EXPECT_EQ(String("First"), snapshots->GetSnapshot(0).name);
  EXPECT_EQ(String("Again"), dsp->getStoredSnapshot().name);
}

TEST_F(TavroDSPTest, PersistentParametersGoThroughThePreferences) {
  dsp->savePersistentParams();  // without a store: nothing, no crash
  Util::ConfigFile prefs(String("com.tessaly.tavro.dsptest"));
  dsp->setConfigFile(&prefs);
  // Find one parameter kept in the preferences and store a changed value.
  bool found = false;
  for (const auto& e : set().GetElements()) {
    for (const auto& p : e.second->GetParamMap()) {
      if (p.second.which() != DSP::kParamBool) continue;
      if (DSP::GetHandleAttributes(p.second).GetSerializeMode() != DSP::ParamAttributes::kSaveToConfig) continue;
      const bool before = e.second->GetBoolParamValue(DSP::kUIThread, p.first);
      dsp->savePersistentParams();
      const String key = DSP::MakeConfigParamKey(e.second->GetName(), p.first, String("Bool"));
      // The opposite value is given as the fallback, so a key that was not written reads as wrong
      // and fails.
      EXPECT_EQ(before, prefs.GetBool(key, !before)) << key.CStr();
      prefs.SetBool(key, !before);
      dsp->loadPersistentParams();
      EXPECT_EQ(!before, e.second->GetBoolParamValue(DSP::kUIThread, p.first)) << key.CStr();
      // A store handed over is read at once: what opens first has its values.
      prefs.SetBool(key, before);
      // Handing over the same store again is enough to bring the value back, with no separate call
      // to load.
      dsp->setConfigFile(&prefs);
      EXPECT_EQ(before, e.second->GetBoolParamValue(DSP::kUIThread, p.first)) << key.CStr();
      found = true;
      break;
    }
    // The break above leaves only the inner loop; this one ends the search over the elements.
    if (found) break;
  }
  if (!found) GTEST_SKIP() << "the suite keeps no switch in the preferences";
}

}  // namespace

namespace {

// The parameters the preferences keep, set away from their defaults on the
// elements of the set (the meters' display type and loudness among them, as
// the options dialog leaves them), stay on the elements a rebuild for a new
// rate makes in their place.
TEST_F(TavroDSPTest, PreferenceKeptParametersStayOnTheElementsARebuildMakesAnew) {
  struct Chosen {
    String element, param;
    int kind;
    // A double holds a bool, an unsigned or a float exactly, so one field serves all three kinds
    // and can be compared for equality later.
    double value;
  };
  std::vector<Chosen> chosen;
  // The addresses serve only to tell whether an element was replaced. They are not followed after
  // the rebuild, when the old elements may be gone.
  std::map<String, const DSP::Element*> before;
  const DSP::ParamValueSource source(DSP::kSourceOrdinary, DSP::kUIThread);
  for (const auto& e : set().GetElements()) {
    if (!e.second) continue;
    before[e.first] = e.second.get();
    for (const auto& p : e.second->GetParamMap()) {
      if (DSP::GetHandleAttributes(p.second).GetSerializeMode() != DSP::ParamAttributes::kSaveToConfig) continue;
      double now = 0.0, fallback = 0.0;
      switch (p.second.which()) {
        case DSP::kParamBool: {
          const auto& h = boost::get<DSP::ElementParam<bool>>(p.second);
          h.SetValue(DSP::kUIThread, !h.GetDefault(), source);
          now = h.GetValue(DSP::kUIThread);
          fallback = h.GetDefault();
          break;
        }
        case DSP::kParamEnum: {
          const auto& h = boost::get<DSP::ElementParamEnum>(p.second);
          const value_range<unsigned> range = h.GetRange();
          // Takes the top of the range, or the bottom when the default is already the top. With a
          // range of 0 to 3, a default of 1 gives 3 and a default of 3 gives 0.
          h.SetValue(DSP::kUIThread, h.GetDefault() == range.max ? range.min : range.max, source);
          now = h.GetValue(DSP::kUIThread);
          fallback = h.GetDefault();
          break;
        }
        case DSP::kParamFloat: {
          const auto& h = boost::get<DSP::ElementParam<float>>(p.second);
          const value_range<float> range = h.GetRange();
          h.SetValue(DSP::kUIThread, h.GetDefault() == range.max ? range.min : range.max, source);
          now = h.GetValue(DSP::kUIThread);
          fallback = h.GetDefault();
          break;
        }
        default:
          // Inside the switch this goes on to the next parameter, so a kind not handled here skips
          // the comparison below.
          continue;
      }
      // A value the element sets back by itself shows nothing here.
      if (now != fallback) chosen.push_back(Chosen{e.first, p.first, p.second.which(), now});
    }
  }
  const auto isChosen = [&](const char* element, const char* param) {
    return std::any_of(chosen.begin(), chosen.end(),
                       [&](const Chosen& c) { return c.element == String(element) && c.param == String(param); });
  };
  // These two must be among the changed ones; with an empty list the loop below would check
  // nothing and pass.
  ASSERT_TRUE(isChosen("Level Meter Input", "Display Type"));
  ASSERT_TRUE(isChosen("Level Meter Output", "Detect Intersample Peaks"));

  // The curves the set's matching controller gives the spectrum whenever it
  // is made are the set's own, not the user's.
  const auto setsItself = [](const Chosen& c) {
    return c.element == String("Spectrum") &&
           (c.param == String("Snapshot Source") || c.param == String("Snapshot Target"));
  };

  set().SetAudioConfiguration(48000.0f, DSP::kChannelConfigStereo);
  unsigned replaced = 0;
  for (const Chosen& c : chosen) {
    SCOPED_TRACE(c.element.StdString() + " " + c.param.StdString());
    if (setsItself(c)) continue;
    const std::shared_ptr<DSP::Element> now = set().GetElement(c.element);
    ASSERT_NE(now, nullptr);
    if (now.get() != before[c.element]) ++replaced;
    switch (c.kind) {
      case DSP::kParamBool:
        EXPECT_EQ(c.value != 0.0, now->GetBoolParamValue(DSP::kUIThread, c.param));
        break;
      case DSP::kParamEnum:
        EXPECT_EQ(c.value, now->GetEnumParamValue(DSP::kUIThread, c.param));
        break;
      default:
        // The collecting loop admits only three kinds, so whatever is neither a bool nor an enum
        // is a float here.
        EXPECT_EQ(c.value, now->GetFloatParamValue(DSP::kUIThread, c.param));
        break;
    }
  }
  // The meters at least are made anew: otherwise nothing was carried.
  EXPECT_NE(set().GetElement(String("Level Meter Input")).get(), before[String("Level Meter Input")]);
  EXPECT_GT(replaced, 0u);
}


// The exciter's oversampling of either path is no part of the saved state,
// yet it is heard: it goes to another set (an export's) as the live one has
// it, on both sides of the exciter there.
TEST_F(TavroDSPTest, UnsavedSettingsThatChangeTheAudioGoToAnotherSet) {
  const char* const names[] = {"Oversample", "Aux: Oversample"};
  const std::shared_ptr<DSP::Element> before = set().GetElement(String("Exciter"));
  ASSERT_TRUE(before);
  for (const char* name : names) before->SetParamValue(DSP::kUIThread, String(name), DSP::ParamValue(true));
  set().FlushParamChanges();
  // Reads the value as one given thread sees it, so both the UI's side and the side that processes
  // audio can be checked.
  const auto on = [](const DSP::Element& e, const char* name, DSP::ElementThreadID thread) {
    return boost::get<bool>(e.GetParamValue(thread, String(name)));
  };

  const std::vector<TavroApp::TavroDSP::UnsavedSetting> live = dsp->getUnsavedRenderSettings();
  // Exactly the two switches are listed; any further setting would fail here before it is carried
  // over.
  ASSERT_EQ(live.size(), 2u);
  TavroApp::TavroDSP other(String("DSP/DSPSet.xml"), DSP::kChannelConfigStereo, nullptr, nullptr, 48000.0f);
  other.applyUnsavedRenderSettings(live);
  // A module the other set lacks is passed over.
  other.applyUnsavedRenderSettings({{String("No Such Module"), String("Oversample"), DSP::ParamValue(true)}});
  // The changes have to be flushed before the DSP thread's view of them is read below.
  other.getDSPSet()->FlushParamChanges();
  const std::shared_ptr<DSP::Element> exported = other.getDSPSet()->GetElement(String("Exciter"));
  for (const char* name : names) {
    EXPECT_TRUE(on(*exported, name, DSP::kUIThread)) << name;
    EXPECT_TRUE(on(*exported, name, DSP::kDSPThread)) << name;
  }
  // The latency shows that the exciter really works with the setting and does not merely store it.
  EXPECT_EQ(exported->GetLatency(DSP::kDSPThread), 32u) << "the other set's exciter does not run at 4x";
}

}  // namespace
