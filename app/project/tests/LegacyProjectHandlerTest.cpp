/*
 * Lays out old project states byte by byte, passes them to LegacyProjectHandler::upgrade, which
 * rewrites the state and order blobs in place, and decodes the results with small readers defined
 * here. The states for "6.00" and "6.01" are built by LegacyState from the elements of a live DSP
 * set, so the chain has to be put in order before values are filled in or blocks are built. The
 * "6.1" states are built from parameter records, which Records61 packs into a zlib blob. Each
 * fixture shares one DSP object among its tests, and a change to the chain therefore lasts until
 * another test sets it again. The tests check values that must survive, values that must move or
 * be reset, and damaged input that must be refused.
 */
#include "app/project/legacy/LegacyProjectHandler.h"

#include <zlib.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/ResourceManager.h"
#include "Vodove/Hosting/ElementHostImpl.h"
#include "Vodove/Hosting/PluginHost.h"
#include "Vodove/Hosting/PluginManager.h"
#include "Vodove/Hosting/PluginScanner.h"
#include "app-frame/Task.h"
#include "app/engine/TavroDSP.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/DSPSetDescription.h"
#include "dsp/element/Element.h"
#include "dsp/element/ElementStateBlock.h"
#include "dsp/element/ElementStateDictionary.h"
#include "dsp/modules/DCOffsetElement.h"

namespace {

using Bytes = std::vector<uint8_t>;
using DSP::ElementParamData;
using TavroApp::LegacyProjectHandler;

// Writes the lowest byte first whatever the host's own byte order is: 0x01020304 becomes 04 03 02
// 01. Lengths and enumeration values in the handmade states go through here.
void PutU32(Bytes& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

// Mirrors PutU32 by starting at the highest byte and shifting down to the lowest. The checked at()
// throws when fewer than four bytes remain at the offset, so callers compare sizes first if short
// input is to be reported rather than thrown.
uint32_t GetU32(const Bytes& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | bytes.at(at + i);
  return v;
}

void PutText(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

// The old order has neither an entry count nor a kind: each name is its 32-bit length followed by
// its characters. "Equalizer" takes 4 + 9 = 13 bytes, and an empty list gives an empty blob.
Bytes LegacyOrder(const std::vector<std::string>& names) {
  Bytes out;
  for (const std::string& n : names) {
    PutU32(out, uint32_t(n.size()));
    PutText(out, n);
  }
  return out;
}

// One entry of the current order. Kind 0 is one of the application's own modules and leaves the
// identity empty; kind 1 is a hosted plug-in whose identity is the text form of its id.
struct OrderEntry {
  int kind;
  std::string name;
  std::string identity;
  bool operator==(const OrderEntry& o) const { return kind == o.kind && name == o.name && identity == o.identity; }
};

// gtest picks this operator up when a comparison fails, so a mismatch prints the entries as text
// instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const OrderEntry& e) {
  return out << "{" << e.kind << ", " << e.name << ", " << e.identity << "}";
}

// Each entry is a kind byte, a name length and the name, and only kind 1 adds an identity with its
// own length. "Warm Verb" with its 24-character identity takes 1 + 4 + 9 + 4 + 24 = 42 bytes. An
// identity given with kind 0 is not written, so such an entry would not read back equal.
Bytes CurrentOrder(const std::vector<OrderEntry>& entries) {
  Bytes out;
  for (const OrderEntry& e : entries) {
    out.push_back(uint8_t(e.kind));
    PutU32(out, uint32_t(e.name.size()));
    PutText(out, e.name);
    if (e.kind == 1) {
      PutU32(out, uint32_t(e.identity.size()));
      PutText(out, e.identity);
    }
  }
  return out;
}

// The current form read strictly: any byte left over or missing fails.
std::vector<OrderEntry> ReadCurrentOrder(const Bytes& bytes, bool& ok) {
  std::vector<OrderEntry> out;
  size_t at = 0;
  ok = true;
  while (at < bytes.size()) {
    // The kind byte and the name length need five bytes together. The comma expression clears the
    // flag and returns the entries read so far, so a caller has to check the flag as well as the
    // list.
    if (bytes.size() - at < 5) return ok = false, out;
    OrderEntry e;
    e.kind = bytes[at];
    const uint32_t n = GetU32(bytes, at + 1);
    // The check above guarantees at least five bytes here, so the unsigned subtraction cannot
    // wrap. Comparing the remainder with the claimed length, before any iterator is formed, also
    // handles lengths close to 4 GiB.
    if (bytes.size() - at - 5 < n) return ok = false, out;
    e.name.assign(bytes.begin() + at + 5, bytes.begin() + at + 5 + n);
    at += 5 + n;
    // Other kinds are read without an identity. An unexpected kind such as 2 is not rejected here
    // but stays in the entry, where comparison with the expected list reveals it.
    if (e.kind == 1) {
      if (bytes.size() - at < 4) return ok = false, out;
      const uint32_t m = GetU32(bytes, at);
      if (bytes.size() - at - 4 < m) return ok = false, out;
      e.identity.assign(bytes.begin() + at + 4, bytes.begin() + at + 4 + m);
      at += 4 + m;
    }
    out.push_back(e);
  }
  return out;
}

// zlib's own inflate, not the code under test: the blob is the 32-bit length
// of the text and one zlib stream of exactly that text.
std::string InflateBlob(const Bytes& blob) {
  // Failure is reported as an empty string, here and below, which cannot be told apart from a
  // stream that holds empty text. The callers expect text, so they treat empty as an error.
  if (blob.size() < 4) return std::string();
  const uint32_t n = GetU32(blob, 0);
  std::string out(n, '\0');
  uLongf length = n;
  // The length goes in as the room available and comes back as the bytes produced. With room for
  // exactly n bytes, a longer text makes zlib fail, and a shorter one is caught by comparing the
  // length afterwards.
  if (uncompress(reinterpret_cast<Bytef*>(&out[0]), &length, blob.data() + 4, uLong(blob.size() - 4)) != Z_OK ||
      length != n)
    return std::string();
  return out;
}

// Reserves zlib's worst-case size behind the four length bytes, then trims to what compress
// reports. The length is copied in the host's byte order, which agrees with GetU32 on a
// little-endian machine.
Bytes DeflateBlob(const std::string& text) {
  uLongf size = compressBound(uLong(text.size()));
  Bytes out(4 + size);
  const uint32_t n = uint32_t(text.size());
  std::memcpy(out.data(), &n, 4);
  EXPECT_EQ(Z_OK, compress(out.data() + 4, &size, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size())));
  out.resize(4 + size);
  return out;
}

// A function that returns a value cannot use gtest's ASSERT macros, so a failed inflate is
// recorded and parsing goes on with the empty text. The message then explains whatever fails later
// in the test.
std::vector<ElementParamData> RecordsOf(const Bytes& blob) {
  const std::string text = InflateBlob(blob);
  EXPECT_FALSE(text.empty()) << "the blob does not inflate";
  return TavroApp::readElementsState(String(text));
}

// The pointer refers into the caller's vector and holds only while that vector lives and is not
// resized. If several records share a name the first wins; null means there is none.
const ElementParamData* Find(const std::vector<ElementParamData>& records, const std::string& name) {
  for (const ElementParamData& r : records)
    if (r.GetElementName() == name.c_str()) return &r;
  return nullptr;
}

// A four-character code as its bytes read, first character lowest.
uint32_t FourCC(const char* code) {
  // Each character is made unsigned before it is widened, so a value above 127 cannot spread sign
  // bits over the other bytes. "aufx" puts 'a' in bits 0 to 7 and 'x' in bits 24 to 31.
  return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 | uint32_t(uint8_t(code[2])) << 16 |
         uint32_t(uint8_t(code[3])) << 24;
}

// Hands out the plug-ins the test names; the scan task does nothing.
class FixedScanner : public Vodove::PluginScanner {
 public:
  explicit FixedScanner(std::vector<FoundPlugin> plugins) : plugins_(std::move(plugins)) {}
  void scanVST(std::vector<FoundPlugin>&, const std::vector<Util::FolderPath>&) override {}
  void scanLV2(std::vector<FoundPlugin>&, const std::vector<Util::FolderPath>&) override {}
  // The AU scan is the only one that reports plug-ins, in line with the single kind that
  // MakePluginManager enables. It appends to the list it is given rather than replacing it.
  void scanAU(std::vector<FoundPlugin>& out, uint32_t& seed) override {
    out.insert(out.end(), plugins_.begin(), plugins_.end());
    seed = 0;
  }

 private:
  std::vector<FoundPlugin> plugins_;
};

// Ignores both requests, so looking up a plug-in in these tests never loads one through this
// object.
class NullInstantiator : public Vodove::PluginInstantiator {
 public:
  void requestInstantiation(Vodove::PluginInstantiatorHandler*) override {}
  void requestRelease(Vodove::PluginInstantiatorHandler*) override {}
};

// The identities expected for the two scanned plug-ins, with the three codes in the order in which
// makeAU receives them. They have to be kept in step with MakePluginManager.
const char* const kVerbText = "AU: 'aufx','wrmv','tsly'";
const char* const kEchoText = "AU: 'aufx','echo','tsly'";

// Returns a manager that already knows "Warm Verb" and "Space Echo". The scanner, the enabled
// kind, the instantiator and the task factory are all set before the scan is started. Background
// running is turned off because the tests look plug-ins up straight away and do not wait for a
// scan. The caller keeps the instantiator alive as long as the manager, which is handed its
// address.
std::unique_ptr<Vodove::PluginManager> MakePluginManager(NullInstantiator& instantiator) {
  auto manager = std::make_unique<Vodove::PluginManager>(nullptr, nullptr);
  Vodove::PluginScanner::FoundPlugin verb, echo;
  verb.name = String("Warm Verb");
  verb.id = Vodove::PluginID::makeAU(FourCC("aufx"), FourCC("wrmv"), FourCC("tsly"));
  echo.name = String("Space Echo");
  echo.id = Vodove::PluginID::makeAU(FourCC("aufx"), FourCC("echo"), FourCC("tsly"));
  manager->setPluginScanner(
      std::make_unique<FixedScanner>(std::vector<Vodove::PluginScanner::FoundPlugin>{verb, echo}));
  manager->setPluginKindEnabled(Vodove::PluginID::AU, true);
  manager->setInstantiator(&instantiator);
  manager->setRunsInBackground(false);
  // The records to be scanned are ignored and a plain task is returned, so the identities in the
  // tests come from the scanner's list alone.
  manager->setScanTaskFactory([](std::set<Vodove::PluginRecord>) {
    return std::make_shared<Tasks::TaskImpl>(String("scan"), 0.0f);
  });
  manager->ScanPlugins(Vodove::PluginManager::Update);
  return manager;
}

// One legacy binary state, laid out from the live set: a block per element
// of the element map (its values in parameter-map order, at the size `size`
// gives each, then the extra-byte count and the extra bytes), then a block
// per hosted plug-in of the chain.
struct LegacyState {
  // Element name first, then parameter key. The pair is needed because the same key, such as
  // "Enable", occurs in more than one element.
  typedef std::pair<std::string, std::string> Key;
  // Gives the number of bytes an entry takes in the state being built; 0 leaves the entry out.
  // Replacing this rule is how a test describes an older layout while still walking the live
  // parameter maps.
  typedef std::function<unsigned(const std::string& element, const DSP::ElementParamMap::value_type& entry)>
      SizeRule;

  // Values as raw state bytes. A value with no entry here is written as zeros by Build, and one of
  // the wrong length is cut or padded to the size the rule gives.
  std::map<Key, Bytes> values;
  // Extra bytes by element name. Build also looks up hosted plug-ins here, by the composite's own
  // name, and an absent name means a count of 0.
  std::map<std::string, Bytes> extra;
  // Bytes put into an element's block before its parameter of this index.
  std::map<std::string, std::pair<unsigned, Bytes>> inserted;
  // The default is the size in today's layout, which the "6.01" tests use as it stands. The "6.00"
  // tests install a rule that brings back the dropped values.
  SizeRule size = [](const std::string&, const DSP::ElementParamMap::value_type& entry) {
    return DSP::GetStateParamSize(entry);
  };

  // Distinct values for every parameter kept in state.
  void FillDistinct(DSP::AutoDSPSet& set) {
    // The counter runs on across elements, so a value read from the wrong offset or the wrong
    // element is likely to differ. The fifth kept parameter becomes 1.25 as a float, true as a
    // switch or 2 as an enumeration. Only the floats are really distinct; switches repeat every
    // two steps and enumerations every three. Multiples of 0.25 are exact in binary, which lets
    // the tests compare floats for equality.
    unsigned n = 1;
    for (const auto& item : set.GetElements()) {
      for (const auto& entry : item.second->GetParamMap()) {
        if (!DSP::IsStateParam(entry)) continue;
        Bytes bytes;
        switch (entry.second.which()) {
          case DSP::kParamFloat: {
            const float f = 0.25f * float(n);
            bytes.resize(4);
            std::memcpy(bytes.data(), &f, 4);
            break;
          }
          case DSP::kParamBool: bytes = {uint8_t(n % 2)}; break;
          case DSP::kParamEnum: PutU32(bytes, n % 3); break;
        }
        // Replaces anything already stored under the key, so a test that wants a particular value
        // has to set it after this fill.
        values[{item.first.StdString(), entry.first.StdString()}] = bytes;
        ++n;
      }
    }
  }

  // Writes each element as a length followed by its block, and the block as its values, a 32-bit
  // extra count and the extra bytes. An element with one float and no extra bytes has a block of 4
  // + 4 = 8 bytes and takes 12 with its length. The live set is read again here, so its chain must
  // still be the one for which the values were filled.
  Bytes Build(DSP::AutoDSPSet& set) const {
    Bytes out;
    for (const auto& item : set.GetElements()) {
      const std::string name = item.first.StdString();
      Bytes block;
      unsigned index = 0;
      const auto ins = inserted.find(name);
      for (const auto& entry : item.second->GetParamMap()) {
        if (ins != inserted.end() && ins->second.first == index)
          block.insert(block.end(), ins->second.second.begin(), ins->second.second.end());
        // Counts each entry of the map, including those the size rule leaves out, so an insertion
        // index means a position in the map and not among the written values. An index at or
        // beyond the end of the map inserts nothing.
        ++index;
        const unsigned n = size(name, entry);
        if (n == 0) continue;
        auto v = values.find({name, entry.first.StdString()});
        Bytes bytes = v != values.end() ? v->second : Bytes();
        // FillDistinct skips parameters that the live set no longer keeps, so the dropped values
        // of an older layout arrive here empty and become zeros of the old size.
        bytes.resize(n);
        block.insert(block.end(), bytes.begin(), bytes.end());
      }
      auto e = extra.find(name);
      const Bytes extraBytes = e != extra.end() ? e->second : Bytes();
      PutU32(block, uint32_t(extraBytes.size()));
      block.insert(block.end(), extraBytes.begin(), extraBytes.end());
      // The length is taken once the block is complete, so inserted bytes, old sizes and extra
      // bytes are all counted and the next block starts where the reader expects it.
      PutU32(out, uint32_t(block.size()));
      out.insert(out.end(), block.begin(), block.end());
    }
    // Plug-in blocks come after all the element blocks, in chain order. They have a single length
    // and no inner extra count, because they carry no parameter values. Composites for the
    // application's own modules are skipped, as their values are already in the element blocks.
    for (const auto& item : set.GetChainElements()) {
      auto* composite = dynamic_cast<DSP::CompositeElement*>(item.second.get());
      if (!composite || !composite->IsPluginElement()) continue;
      auto e = extra.find(composite->GetName().StdString());
      const Bytes bytes = e != extra.end() ? e->second : Bytes();
      PutU32(out, uint32_t(bytes.size()));
      out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
  }
};

// True for keys of dynamic EQ bands 3 to 6, covering both the bands that move and the ones they
// move to. The search also matches auxiliary keys such as "Dynamic EQAux: Band 3 Gain". The
// trailing space in each pattern keeps "Band 3 " from matching a longer number such as 30. Tests
// that compare stored values skip these keys.
bool MovedBand(const String& key) {
  if (!key.StartsWith(String("Dynamic EQ"))) return false;
  for (const char* band : {"Band 3 ", "Band 4 ", "Band 5 ", "Band 6 "})
    if (key.Find(band, 0, true).valid()) return true;
  return false;
}

// The default chain. Dynamics supplies the mode that is reset, and the dynamic EQ supplies the
// bands that move.
const std::vector<std::string> kModules = {"Equalizer", "Dynamic EQ", "Dynamics", "Maximizer"};

// Runs the upgrade against the application's own DSP set. The set, the manager and the
// instantiator are built once for the suite, so a test must set the chain it needs and undo any
// element it adds.
class LegacyUpgrade : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Util::ResourceManager& resources = Util::ResourceManager::GetInstance();
    // Resources that something else in the same process has already loaded are left as they are.
    if (!resources.IsLoaded()) resources.LoadArchive(Util::FolderPath("/nonexistent"));
    dsp = new TavroApp::TavroDSP(String("DSP/DSPSet.xml"), DSP::kChannelConfigStereo, {}, {}, 44100.0f);
    instantiator = new NullInstantiator;
    plugins = MakePluginManager(*instantiator).release();
  }
  static void TearDownTestSuite() {
    // The manager goes before the instantiator because it was given a raw pointer to it.
    delete plugins;
    delete instantiator;
    delete dsp;
  }

  DSP::AutoDSPSet& Set() { return *dsp->getDSPSet(); }
  DSP::Element& Chain() { return *Set().GetElement(String("ElementChain")); }
  // The live chain as the project saved it, so that the fixtures' layouts
  // are those the walks expect.
  void UseModules(const std::vector<std::string>& names) {
    // The names go in as kind 0, including the plug-in names that some tests pass. This only
    // arranges the live set; the order blob under test is built separately.
    std::vector<OrderEntry> entries;
    for (const std::string& n : names) entries.push_back({0, n, ""});
    dsp->setElementOrder(CurrentOrder(entries));
  }
  // Chain keys join the module name and the parameter name without a separator: "Dynamics" and
  // "Mode" give "DynamicsMode", and "Equalizer" and "Band 1 Gain" give "EqualizerBand 1 Gain".
  bool HasChainKey(const std::string& key) {
    return Chain().GetParamMap().count(String(key.c_str())) != 0;
  }

  // A "6.01" state of distinct values for a chain of these names, the chain
  // element's own order in the legacy form.
  LegacyState State601(const std::vector<std::string>& names = kModules) {
    // Has to come before the fill, since the fill walks the parameter maps of whatever chain is
    // live at that moment.
    UseModules(names);
    LegacyState state;
    state.FillDistinct(Set());
    state.extra["ElementChain"] = LegacyOrder(names);
    // Nonzero bytes, so that the zeros appended by the upgrade can be told from the original
    // content.
    state.extra["Preset State"] = Bytes(100, 0xAB);
    return state;
  }

  static TavroApp::TavroDSP* dsp;
  static NullInstantiator* instantiator;
  static Vodove::PluginManager* plugins;
};

TavroApp::TavroDSP* LegacyUpgrade::dsp = nullptr;
NullInstantiator* LegacyUpgrade::instantiator = nullptr;
Vodove::PluginManager* LegacyUpgrade::plugins = nullptr;

// Versions match as whole strings, not as numbers: "6.1" can be upgraded while "6.10" and "6.0"
// cannot, and a trailing space is enough to make "7.0 " unknown. The current version is not itself
// upgradable.
TEST_F(LegacyUpgrade, VersionsAndEmptyStates) {
  LegacyProjectHandler handler(dsp, plugins);
  const struct {
    const char* version;
    bool current;
    bool upgradable;
  } cases[] = {{"7.0", true, false},  {"6.00", false, true}, {"6.01", false, true}, {"6.1", false, true},
               {"6.0", false, false}, {"6.10", false, false}, {"7.0 ", false, false}, {"", false, false},
               {"5.0", false, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.current, handler.isCurrentVersion(String(c.version))) << c.version;
    EXPECT_EQ(c.upgradable, handler.canUpgrade(String(c.version))) << c.version;
    // An empty state passes unchanged whatever the version says.
    Bytes state, order = LegacyOrder({"Equalizer"});
    const Bytes before = order;
    EXPECT_TRUE(handler.upgrade(state, order, String(c.version))) << c.version;
    EXPECT_TRUE(state.empty());
    EXPECT_EQ(before, order) << c.version;
  }
  // With bytes in the state, an unknown version is refused, and both blobs must come back exactly
  // as they went in.
  Bytes state{1, 2, 3, 4, 5}, order = LegacyOrder({"Equalizer"});
  const Bytes stateBefore = state, orderBefore = order;
  EXPECT_FALSE(handler.upgrade(state, order, String("5.0")));
  EXPECT_EQ(stateBefore, state);
  EXPECT_EQ(orderBefore, order);
}

// The name alone decides the kind. An own module name gives kind 0; anything else is taken for a
// plug-in and looked up in the manager, which yields its identity, or "None" when the manager does
// not know it. Without a manager a plug-in name cannot be resolved, and the whole upgrade fails.
TEST_F(LegacyUpgrade, ElementOrderOf601BecomesKindedEntries) {
  const struct {
    const char* what;
    std::vector<std::string> legacy;
    bool withManager;
    bool ok;
    std::vector<OrderEntry> expected;
  } cases[] = {
      {"modules and plug-ins",
       {"Equalizer", "Warm Verb", "Maximizer", "Mystery Box", "Space Echo"},
       true,
       true,
       {{0, "Equalizer", ""},
        {1, "Warm Verb", kVerbText},
        {0, "Maximizer", ""},
        {1, "Mystery Box", "None"},
        {1, "Space Echo", kEchoText}}},
      {"every own module name",
       {"Equalizer", "Post Equalizer", "Exciter", "Maximizer", "Vintage Limiter", "Dynamics", "Stereo Imager",
        "Dynamic EQ"},
       false,
       true,
       {{0, "Equalizer", ""},
        {0, "Post Equalizer", ""},
        {0, "Exciter", ""},
        {0, "Maximizer", ""},
        {0, "Vintage Limiter", ""},
        {0, "Dynamics", ""},
        {0, "Stereo Imager", ""},
        {0, "Dynamic EQ", ""}}},
      {"empty", {}, true, true, {}},
      {"a plug-in without a manager", {"Equalizer", "Warm Verb"}, false, false, {}},
      {"a name differing in case is a plug-in", {"equalizer"}, true, true, {{1, "equalizer", "None"}}},
  };
  for (const auto& c : cases) {
    // The same names go into the live chain, the chain element's own order and the separate order
    // blob, so the three agree and only the conversion of the names is at stake.
    LegacyState state = State601(c.legacy);
    LegacyProjectHandler handler(dsp, c.withManager ? plugins : nullptr);
    Bytes blob = state.Build(Set());
    Bytes order = LegacyOrder(c.legacy);
    const bool ok = handler.upgrade(blob, order, String("6.01"));
    EXPECT_EQ(c.ok, ok) << c.what;
    // A refused upgrade leaves nothing to decode. The mismatch, if there was one, has already been
    // recorded above.
    if (!ok || !c.ok) continue;
    bool wellFormed = false;
    EXPECT_EQ(c.expected, ReadCurrentOrder(order, wellFormed)) << c.what;
    EXPECT_TRUE(wellFormed) << c.what;
  }
}

// Follows each value from the old block into the record of its element. Besides the plain copies
// it checks the steps that change content: the reset dynamics mode, the converted chain order and
// the longer preset state.
TEST_F(LegacyUpgrade, BinaryStateOf601BecomesOneRecordPerElement) {
  LegacyState state = State601();
  const std::string dynamicsMode = "DynamicsMode";
  ASSERT_TRUE(HasChainKey(dynamicsMode));
  // An enumeration is four bytes, lowest first, so this stores 2. The upgrade is expected to turn
  // it into 1, which a plain copy would not do.
  state.values[{"ElementChain", dynamicsMode}] = {2, 0, 0, 0};
  const Bytes legacy = state.Build(Set());
  LegacyProjectHandler handler(dsp, plugins);
  Bytes blob = legacy;
  Bytes order = LegacyOrder(kModules);
  ASSERT_TRUE(handler.upgrade(blob, order, String("6.01")));

  // The blob is the length of its text and one zlib stream of exactly that.
  ASSERT_GE(blob.size(), 4u);
  const std::string text = InflateBlob(blob);
  ASSERT_EQ(GetU32(blob, 0), text.size());
  EXPECT_NE(std::string::npos, text.find("DSP Elements"));

  const std::vector<ElementParamData> records = TavroApp::readElementsState(String(text));
  ASSERT_EQ(Set().GetElements().size(), records.size()) << "no plug-in is hosted, so one record per element";
  size_t i = 0;
  unsigned checked = 0;
  for (const auto& item : Set().GetElements()) {
    // Records must come in the order of the element map, so an index moves along with the walk.
    // The name check that follows catches a record that is out of step.
    const ElementParamData& r = records[i++];
    DSP::Element& element = *item.second;
    EXPECT_EQ(element.GetName(), r.GetElementName());
    ASSERT_TRUE(r.GetParamVersion().valid());
    EXPECT_EQ(element.GetParamVersion(), r.GetParamVersion().get());
    for (const auto& entry : element.GetParamMap()) {
      const String& key = entry.first;
      // Bands 3 and 4 of the dynamic EQ have moved on (checked elsewhere).
      if (MovedBand(key)) continue;
      const bool kept = DSP::IsStateParam(entry);
      // Checks both directions: a kept parameter must be in the record, and one no longer kept
      // must not be.
      EXPECT_EQ(kept, r.GetParams().count(key) != 0) << item.first.StdString() << " / " << key.StdString();
      if (!kept) continue;
      const Bytes& v = state.values.at({item.first.StdString(), key.StdString()});
      switch (entry.second.which()) {
        case DSP::kParamFloat: {
          float f;
          std::memcpy(&f, v.data(), 4);
          EXPECT_EQ(f, r.GetFloatParam(key).get()) << key.StdString();
          break;
        }
        case DSP::kParamBool: EXPECT_EQ(v[0] != 0, r.GetBoolParam(key).get()) << key.StdString(); break;
        case DSP::kParamEnum: {
          // The two dynamics modes must read 1 whatever was stored, while other enumerations keep
          // their number.
          const unsigned expected = key == "DynamicsMode" || key == "DynamicsAux: Mode" ? 1u : GetU32(v, 0);
          EXPECT_EQ(expected, r.GetEnumParam(key).get()) << key.StdString();
          break;
        }
      }
      ++checked;
    }
  }
  // Guards against a pass in which the loops compared almost nothing, for instance because the set
  // came up without parameters.
  EXPECT_GT(checked, 100u);
  EXPECT_EQ(1u, Find(records, "ElementChain")->GetEnumParam(String("DynamicsMode")).get()) << "stored 2, reset";

  // The chain's own order is now in the current form.
  const ElementParamData* chain = Find(records, "ElementChain");
  bool wellFormed = false;
  const std::vector<OrderEntry> own = ReadCurrentOrder(chain->ExtraBytes(), wellFormed);
  EXPECT_TRUE(wellFormed);
  ASSERT_EQ(kModules.size(), own.size());
  for (size_t k = 0; k < own.size(); ++k) EXPECT_EQ((OrderEntry{0, kModules[k], ""}), own[k]);

  // The preset state grows by one empty 1024-byte entry.
  const ElementParamData* preset = nullptr;
  // Compares with the element's own name, not the key under which the set finds it, since a record
  // carries the former.
  for (const ElementParamData& r : records)
    if (r.GetElementName() == Set().GetElement(String("Preset State"))->GetName()) preset = &r;
  ASSERT_NE(nullptr, preset);
  // 100 old bytes plus the new entry of 1024.
  ASSERT_EQ(1124u, preset->ExtraBytes().size());
  EXPECT_EQ(Bytes(100, 0xAB), Bytes(preset->ExtraBytes().begin(), preset->ExtraBytes().begin() + 100));
  EXPECT_EQ(Bytes(1024, 0), Bytes(preset->ExtraBytes().begin() + 100, preset->ExtraBytes().end()));
}

// Starts from one good state and damages it in one way at a time. The good state is upgraded
// first, so a later refusal can be put down to the damage rather than to the fixture.
TEST_F(LegacyUpgrade, DamagedLegacyStatesFailWithoutReadingPastTheirEnd) {
  LegacyProjectHandler handler(dsp, plugins);
  const Bytes good = State601().Build(Set());
  {
    Bytes blob = good, order = LegacyOrder(kModules);
    ASSERT_TRUE(handler.upgrade(blob, order, String("6.01"))) << "the undamaged state";
  }
  // Every shorter copy, down to one byte, is refused.
  for (size_t n = 1; n < good.size(); n += (n < 64 || good.size() - n < 64) ? 1 : 13) {
    Bytes blob(good.begin(), good.begin() + n), order = LegacyOrder(kModules);
    EXPECT_FALSE(handler.upgrade(blob, order, String("6.01"))) << "cut to " << n << " of " << good.size();
  }

  // Lengths that do not match, or claim what the blob does not hold.
  const uint32_t firstLength = GetU32(good, 0);
  size_t lastBlock = 0;
  // Hops from length field to length field, 4 plus the block size each time, to find where the
  // last element block starts. No plug-in is in the chain, so that block also ends the blob.
  for (size_t at = 0, k = 0; k < Set().GetElements().size(); ++k) {
    lastBlock = at;
    at += 4 + GetU32(good, at);
  }
  const struct {
    const char* what;
    std::function<void(Bytes&)> damage;
  } cases[] = {
      {"a block one byte longer than its values and extra bytes",
       [&](Bytes& b) {
         // The added byte sits at the end of the first block and is counted in its length, so
         // later blocks still start in the right place. Only the sum of values, extra count and
         // extra bytes fails to fill the block.
         const uint32_t longer = firstLength + 1;
         std::memcpy(b.data(), &longer, 4);
         b.insert(b.begin() + 4 + firstLength, 0);
       }},
      {"a block one byte shorter",
       [&](Bytes& b) {
         // No byte is removed, so the content of the block now runs one byte past the length it
         // claims.
         const uint32_t shorter = firstLength - 1;
         std::memcpy(b.data(), &shorter, 4);
       }},
      {"the last block, cut, claiming no bytes for its values",
       [&](Bytes& b) {
         // An exact copy, so that a read past its end is seen.
         b = Bytes(b.begin(), b.begin() + lastBlock + 4);
         // The blob now ends right after a length of 0, which leaves no room even for the extra
         // count that a block always has.
         std::memset(b.data() + lastBlock, 0, 4);
       }},
      {"a block claiming nearly 4 GiB",
       [](Bytes& b) {
         // Added to an offset of 16 or more in 32-bit arithmetic, this length would wrap round to
         // a small number and seem to fit, so a bounds check has to compare against the bytes that
         // remain.
         const uint32_t huge = 0xFFFFFFF0u;
         std::memcpy(b.data(), &huge, 4);
       }},
  };
  for (const auto& c : cases) {
    Bytes blob = good, order = LegacyOrder(kModules);
    c.damage(blob);
    EXPECT_FALSE(handler.upgrade(blob, order, String("6.01"))) << c.what;
  }

  // The chain's own order: a length beyond the blob, one that ends the blob
  // (no later block follows), and a truncated legacy entry inside it.
  LegacyState chainDamage = State601();
  chainDamage.extra["ElementChain"] = LegacyOrder({"Equalizer", "Dynamics"});
  // The two entries take 13 + 12 = 25 bytes, and 22 are left: "Dynamics" claims 8 characters and
  // has 5. Build counts the shortened bytes correctly, so the outer lengths are true and the fault
  // lies only inside the order.
  chainDamage.extra["ElementChain"].resize(chainDamage.extra["ElementChain"].size() - 3);
  Bytes blob = chainDamage.Build(Set()), order = LegacyOrder(kModules);
  EXPECT_FALSE(handler.upgrade(blob, order, String("6.01"))) << "a legacy name running past its order";

  // A hosted plug-in in the chain's own order that cannot be resolved: left
  // in the legacy form it would be read as the current one.
  LegacyState unresolved = State601();
  std::vector<std::string> withPlugin = kModules;
  withPlugin.push_back("Warm Verb");
  unresolved.extra["ElementChain"] = LegacyOrder(withPlugin);
  blob = unresolved.Build(Set());
  // The separate order lists only own modules, which need no manager, so the refusal can only come
  // from the order inside the state.
  order = LegacyOrder(kModules);
  LegacyProjectHandler withoutManager(dsp, nullptr);
  EXPECT_FALSE(withoutManager.upgrade(blob, order, String("6.01"))) << "an unresolvable plug-in in the chain's order";

  Bytes badOrder = LegacyOrder({"Equalizer", "Dynamics"});
  // Leaves 6 of the 8 characters of "Dynamics", this time in the separate order, next to an intact
  // state.
  badOrder.resize(badOrder.size() - 2);
  Bytes stateOk = good;
  EXPECT_FALSE(handler.upgrade(stateOk, badOrder, String("6.01"))) << "a truncated element order";

  Bytes twice = LegacyOrder({"Equalizer", "Equalizer"});
  // Filled again because the previous call was given this blob to rewrite.
  stateOk = good;
  EXPECT_FALSE(handler.upgrade(stateOk, twice, String("6.01"))) << "an order the chain refuses";
}

// Dropped values by element and key, with the size each had in the older state.
using DroppedValues = std::map<std::string, std::map<std::string, unsigned>>;

// The size of an entry in the older state: as listed when dropped, else its
// current one.
unsigned OldStateSize(const DroppedValues& dropped, const std::string& element,
                      const DSP::ElementParamMap::value_type& entry) {
  // Looks for the element, then for the key, and falls back to today's size. "Display Type" of
  // "Level Meter Input" gives its old 4 bytes. Build only asks about keys in the live map, so a
  // listed key that the set lacks adds no bytes at all.
  auto d = dropped.find(element);
  if (d != dropped.end()) {
    auto k = d->second.find(entry.first.StdString());
    if (k != d->second.end()) return k->second;
  }
  return DSP::GetStateParamSize(entry);
}

// What an older level meter kept in state that it no longer does.
const std::map<std::string, unsigned> kDroppedMeterValues = {
    {"Display Type", 4}, {"LUFS Scale Type", 4}, {"LUFS Target Type", 4}, {"K-System Scale Type", 4},
    {"Peak/RMS Scale Type", 4}, {"Meter Source", 4}, {"Peak Hold Time", 4}, {"RMS Time", 4}, {"Readout Type", 4},
    {"RMS Standard", 4}, {"Enable", 1}, {"Enable LUFS", 1}, {"Show Peak Hold", 1}, {"Detect Intersample Peaks", 1}};

// What a "6.00" state holds on the suite's own set beyond its current layout:
// the dropped values that the set has and no longer keeps in state.
const DroppedValues kDroppedOnSuiteSet = {
    {"Level Meter Input",
     kDroppedMeterValues},
    {"Level Meter Output",
     kDroppedMeterValues},
    {"Spectrum", {{"Spectrum Display Mode", 4}, {"Spectrum Fill", 1}}},
    {"ElementChain",
     {{"EqualizerAlt Solo Q", 4}, {"Post EqualizerAlt Solo Q", 4}, {"Dynamic EQAlt Solo Q", 4}, {"EqualizerAuto Gain Enable", 1},
      {"Post EqualizerAuto Gain Enable", 1}, {"Dynamic EQAuto Gain Enable", 1}, {"DynamicsAuto Gain Enable", 1},
      {"ExciterAuto Gain Enable", 1}, {"Stereo ImagerAuto Gain Enable", 1}, {"MaximizerAuto Gain Enable", 1},
      {"Vintage LimiterAuto Gain Enable", 1}, {"Vintage CompressorAuto Gain Enable", 1},
      {"Vintage EQAuto Gain Enable", 1}, {"Vintage TapeAuto Gain Enable", 1}}},
};

// Upgrades a "6.00" state on the application's own set. The first half confirms that the set has
// the layout the fixture assumes, because a changed set would otherwise show up later as a
// puzzling refusal or a shifted value.
TEST_F(LegacyUpgrade, Version600OnTheSuitesOwnSet) {
  // Returns a pointer into the live parameter map, or null when the key is absent. It is used
  // before the next call, which sets the element order again.
  auto param = [this](const char* element, const char* key) -> const DSP::ElementParamMap::value_type* {
    UseModules(kModules);
    const DSP::ElementParamMap& map = Set().GetElement(String(element))->GetParamMap();
    auto p = map.find(String(key));
    return p == map.end() ? nullptr : &*p;
  };
  // The set's layout differs from the one the dropped values were listed
  // for: some are still kept in state, some live in another element, and
  // DC offset is an element of its own rather than a maximizer switch.
  const struct {
    const char* element;
    const char* key;
    int kept;  // 1 kept in state, 0 not kept, -1 absent
  } layout[] = {
      {"Spectrum", "Spectrum Type", 1},          {"Spectrum", "Spectrum Show Peak Hold", 1},
      {"Spectrum", "Musical Units", -1},         {"Spectrum", "Enable EQ Spectrum", -1},
      {"SpectrumState", "Musical Units", 1},     {"Global", "Global AutoGain Enable", 1},
      {"AudioStreamer", "Vectorscope Detection Method", 1},
      {"ElementChain", "MaximizerDCOffset Enable", -1},
      {"DCOffset", "Enable", 1},
  };
  for (const auto& l : layout) {
    const DSP::ElementParamMap::value_type* p = param(l.element, l.key);
    // Folds presence and state into one number, so that an absent parameter and one that is merely
    // not kept remain different results.
    EXPECT_EQ(l.kept, p ? int(DSP::IsStateParam(*p)) : -1) << l.element << " / " << l.key;
  }
  for (const auto& d : kDroppedOnSuiteSet) {
    for (const auto& k : d.second) {
      const DSP::ElementParamMap::value_type* p = param(d.first.c_str(), k.first.c_str());
      // A dropped value must still exist in the map, or Build could not write it, and must not be
      // kept in state, or it would not be a dropped value.
      ASSERT_NE(nullptr, p) << d.first << " / " << k.first;
      EXPECT_FALSE(DSP::IsStateParam(*p)) << d.first << " / " << k.first;
    }
  }

  // Makes a "6.00" state from a "6.01" one: an extra byte goes in ahead of the dither parameter at
  // index 2, and the size rule adds the dropped values. The explicit values are set after State601
  // has filled in its own.
  auto make = [this](uint8_t ditherByte, uint8_t dcOffset) {
    LegacyState state = State601();
    state.inserted["Dither"] = {2, Bytes{ditherByte}};
    state.values[{"DCOffset", "Enable"}] = {dcOffset};
    state.values[{"ElementChain", "DynamicsMode"}] = {3, 0, 0, 0};
    state.size = [](const std::string& element, const DSP::ElementParamMap::value_type& entry) {
      return OldStateSize(kDroppedOnSuiteSet, element, entry);
    };
    return state;
  };

  // The dither's old third value leaves its block; the DC offset element
  // keeps the switch its own block carries.
  const struct {
    uint8_t ditherByte;
    uint8_t dcOffset;
  } cases[] = {{7, 0}, {0, 1}};
  // In both cases the dither byte and the DC offset switch disagree: 7 with off, 0 with on. A
  // switch wrongly taken from the dither would therefore give the opposite result.
  for (const auto& c : cases) {
    const LegacyState state = make(c.ditherByte, c.dcOffset);
    Bytes blob = state.Build(Set()), order = LegacyOrder(kModules);
    LegacyProjectHandler handler(dsp, plugins);
    ASSERT_TRUE(handler.upgrade(blob, order, String("6.00"))) << int(c.ditherByte);
    const std::vector<ElementParamData> records = RecordsOf(blob);
    ASSERT_EQ(Set().GetElements().size(), records.size());
    EXPECT_EQ(c.dcOffset != 0, Find(records, "DCOffset")->GetBoolParam(String("Enable")).get());
    EXPECT_EQ(1u, Find(records, "ElementChain")->GetEnumParam(String("DynamicsMode")).get()) << "stored 3, reset";
    size_t i = 0;
    for (const auto& item : Set().GetElements()) {
      const ElementParamData& r = records[i++];
      ASSERT_EQ(item.first, r.GetElementName());
      for (const auto& entry : item.second->GetParamMap()) {
        const String& key = entry.first;
        // Left out because the upgrade changes these on purpose. The remaining kept values must
        // match what was stored, which also shows that the right number of bytes was removed ahead
        // of each.
        if (MovedBand(key) || key == "DynamicsMode") continue;
        const std::string what = item.first.StdString() + " / " + key.StdString();
        const bool kept = DSP::IsStateParam(entry);
        ASSERT_EQ(kept, r.GetParams().count(key) != 0) << what;
        if (!kept) continue;
        const Bytes& v = state.values.at({item.first.StdString(), key.StdString()});
        switch (entry.second.which()) {
          case DSP::kParamFloat: {
            float f;
            std::memcpy(&f, v.data(), 4);
            EXPECT_EQ(f, r.GetFloatParam(key).get()) << what;
            break;
          }
          case DSP::kParamBool: EXPECT_EQ(v[0] != 0, r.GetBoolParam(key).get()) << what; break;
          case DSP::kParamEnum: EXPECT_EQ(GetU32(v, 0), r.GetEnumParam(key).get()) << what; break;
        }
      }
    }
  }

  // Cut short, the state is refused without being read past its end.
  const Bytes legacy = make(7, 0).Build(Set());
  LegacyProjectHandler handler(dsp, plugins);
  // The same scheme as for "6.01", with a step of 11 in the middle.
  for (size_t n = 1; n < legacy.size(); n += (n < 64 || legacy.size() - n < 64) ? 1 : 11) {
    Bytes blob(legacy.begin(), legacy.begin() + n), order = LegacyOrder(kModules);
    EXPECT_FALSE(handler.upgrade(blob, order, String("6.00"))) << "cut to " << n << " of " << legacy.size();
  }
}

// A set laid out as the version "6.00" left it, apart from what the upgrade
// itself changes: the parameters it drops are no longer kept in state, and
// the maximizer has the DC-offset switch the dither's third value moves to.
const char* const kSet600 = R"(<?xml version="1.0" encoding="UTF-8"?>
<TsDSPSet-1>
  <Element Name="Global" IsPreChain="true">
    <Child Name="DCOffset">
      <Parameter Type="enum" ID="Currently Visible Panel" Min="0" Max="14" Default="0"/>
      <Parameter Type="bool" ID="Global AutoGain Enable" SerializeToConfig="true" Default="false"/>
      <Parameter Type="bool" ID="Global Bypass" Default="false"/>
    </Child>
  </Element>
  <Element Name="Gain Input" IsPreChain="true">
    <Child Name="DCOffset">
      <Parameter Type="float" ID="Gain Input Left" Min="-12" Max="12" Default="0"/>
      <Parameter Type="bool" ID="Input Auto Gain Enable" SerializeToConfig="true" Default="false"/>
      <Parameter Type="float" ID="Gain Input Right" Min="-12" Max="12" Default="0"/>
    </Child>
  </Element>
  <Element Name="Level Meter Input" IsPreChain="true">
    <Child Name="DCOffset">
      <Parameter Type="enum" ID="Display Type" SerializeToConfig="true" Min="0" Max="3" Default="0"/>
      <Parameter Type="enum" ID="LUFS Scale Type" SerializeToConfig="true" Min="0" Max="3" Default="0"/>
      <Parameter Type="enum" ID="LUFS Target Type" SerializeToConfig="true" Min="0" Max="3" Default="0"/>
      <Parameter Type="enum" ID="K-System Scale Type" SerializeToConfig="true" Min="0" Max="3" Default="0"/>
      <Parameter Type="enum" ID="Peak/RMS Scale Type" SerializeToConfig="true" Min="0" Max="3" Default="0"/>
      <Parameter Type="enum" ID="Meter Source" SerializeToConfig="true" Min="0" Max="3" Default="0"/>
      <Parameter Type="float" ID="Peak Hold Time" SerializeToConfig="true" Min="0" Max="10" Default="1"/>
      <Parameter Type="float" ID="RMS Time" SerializeToConfig="true" Min="0" Max="10" Default="1"/>
      <Parameter Type="enum" ID="Readout Type" SerializeToConfig="true" Min="0" Max="3" Default="0"/>
      <Parameter Type="enum" ID="RMS Standard" SerializeToConfig="true" Min="0" Max="3" Default="0"/>
      <Parameter Type="bool" ID="Enable" SerializeToConfig="true" Default="true"/>
      <Parameter Type="bool" ID="Enable LUFS" SerializeToConfig="true" Default="true"/>
      <Parameter Type="bool" ID="Show Peak Hold" SerializeToConfig="true" Default="true"/>
      <Parameter Type="bool" ID="Detect Intersample Peaks" SerializeToConfig="true" Default="true"/>
      <Parameter Type="float" ID="Loudness Tolerance" Min="0" Max="10" Default="1"/>
    </Child>
  </Element>
  <Element Name="Equalizer">
    <Child Name="DCOffset">
      <Parameter Type="float" ID="Alt Solo Q" SerializeToConfig="true" Min="0.2" Max="12" Default="3"/>
      <Parameter Type="bool" ID="Auto Gain Enable" SerializeToConfig="true" Default="false"/>
      <Parameter Type="float" ID="Band 1 Gain" Min="-18" Max="18" Default="0"/>
    </Child>
  </Element>
  <Element Name="Maximizer">
    <Child Name="DCOffset">
      <Parameter Type="bool" ID="DCOffset Enable" Default="false"/>
      <Parameter Type="enum" ID="Mode" Min="0" Max="5" Default="2"/>
      <Parameter Type="float" ID="Threshold" Min="-30" Max="0" Default="0"/>
    </Child>
  </Element>
  <Element Name="Dynamics">
    <Child Name="DCOffset">
      <Parameter Type="enum" ID="Mode" Min="0" Max="5" Default="0"/>
      <Parameter Type="float" ID="Ratio" Min="1" Max="20" Default="2"/>
    </Child>
  </Element>
  <Element Name="AudioStreamer" IsPostChain="true">
    <Child Name="DCOffset">
      <Parameter Type="enum" ID="Vectorscope Detection Method" SerializeToConfig="true" Min="0" Max="2" Default="0"/>
      <Parameter Type="enum" ID="Vectorscope Mode" Min="0" Max="2" Default="0"/>
    </Child>
  </Element>
  <Element Name="Dither" IsPostChain="true">
    <Child Name="DCOffset">
      <Parameter Type="enum" ID="Dither Amount" Min="0" Max="3" Default="2"/>
      <Parameter Type="enum" ID="Dither Shape" Min="0" Max="4" Default="2"/>
      <Parameter Type="bool" ID="Enable Makeup Gain" Default="false"/>
    </Child>
  </Element>
  <Element Name="Spectrum" IsPostChain="true">
    <Child Name="DCOffset">
      <Parameter Type="enum" ID="Spectrum Average Window Size" SerializeToConfig="true" Min="0" Max="5" Default="0"/>
      <Parameter Type="enum" ID="Spectrum Type" SerializeToConfig="true" Min="0" Max="3" Default="0"/>
      <Parameter Type="float" ID="Spectrum Peak Hold Time" SerializeToConfig="true" Min="0" Max="10" Default="1"/>
      <Parameter Type="enum" ID="Spectrum Window Size" SerializeToConfig="true" Min="0" Max="5" Default="0"/>
      <Parameter Type="enum" ID="Spectrum Overlap" SerializeToConfig="true" Min="0" Max="5" Default="0"/>
      <Parameter Type="enum" ID="Spectrum Window Type" SerializeToConfig="true" Min="0" Max="5" Default="0"/>
      <Parameter Type="enum" ID="Spectrum Display Mode" SerializeToConfig="true" Min="0" Max="5" Default="0"/>
      <Parameter Type="bool" ID="Spectrum Fill" SerializeToConfig="true" Default="false"/>
      <Parameter Type="bool" ID="Spectrum Show Peak Hold" SerializeToConfig="true" Default="false"/>
      <Parameter Type="bool" ID="Musical Units" SerializeToConfig="true" Default="false"/>
      <Parameter Type="bool" ID="Enable EQ Spectrum" SerializeToConfig="true" Default="false"/>
      <Parameter Type="float" ID="Spectrum Tilt" Min="-6" Max="6" Default="0"/>
    </Child>
  </Element>
</TsDSPSet-1>
)";

// What a "6.00" state holds that the current layout has no room for.
const DroppedValues kDropped600 = {
    {"Spectrum",
     {{"Spectrum Average Window Size", 4}, {"Spectrum Type", 4}, {"Spectrum Peak Hold Time", 4},
      {"Spectrum Window Size", 4}, {"Spectrum Overlap", 4}, {"Spectrum Window Type", 4}, {"Spectrum Display Mode", 4},
      {"Spectrum Fill", 1}, {"Spectrum Show Peak Hold", 1}, {"Musical Units", 1}, {"Enable EQ Spectrum", 1}}},
    {"Level Meter Input",
     kDroppedMeterValues},
    {"AudioStreamer", {{"Vectorscope Detection Method", 4}}},
    {"Global", {{"Global AutoGain Enable", 1}}},
    {"ElementChain", {{"EqualizerAlt Solo Q", 4}, {"EqualizerAuto Gain Enable", 1}}},
    {"Gain Input", {{"Input Auto Gain Enable", 1}}},
};

// Runs the upgrade on a small set described by kSet600, whose maximizer has the DC offset switch
// that the application's own set lacks. It owns its host, and no plug-in manager is involved.
class LegacyUpgrade600 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Made before the DSP object because the factory below reads this static pointer; the lambda
    // captures nothing.
    host = new Vodove::ElementHostImpl;
    dsp = new TavroApp::TavroDSP(
        String(), DSP::kChannelConfigStereo,
        [](DSP::DSPRegistry* registry, std::shared_ptr<DSP::Meter::SpectrumMeter::Spectrum>&) {
          return std::make_shared<DSP::AutoDSPSet>(host, registry, DSP::readDSPSetDescription(kSet600), 1);
        },
        {}, 44100.0f);
  }
  static void TearDownTestSuite() {
    // The set was built with the host's address, so the DSP object that holds the set is destroyed
    // first.
    delete dsp;
    delete host;
  }
  DSP::AutoDSPSet& Set() { return *dsp->getDSPSet(); }

  // The "6.00" layout of distinct values; the dither's third value is `dc`.
  LegacyState State600(uint8_t dc) {
    // Comes before the fill for the same reason as in State601: the chain's parameter map depends
    // on which modules are live.
    dsp->setElementOrder(CurrentOrder({{0, "Equalizer", ""}, {0, "Dynamics", ""}, {0, "Maximizer", ""}}));
    LegacyState state;
    state.FillDistinct(Set());
    state.extra["ElementChain"] = LegacyOrder({"Equalizer", "Dynamics", "Maximizer"});
    state.inserted["Dither"] = {2, Bytes{dc}};
    state.size = [](const std::string& element, const DSP::ElementParamMap::value_type& entry) -> unsigned {
      // The old state had no such switch in the chain, so no bytes are written for it, although
      // today's layout keeps it and FillDistinct gave it a value. The upgrade has to supply it
      // from the dither byte.
      if (element == "ElementChain" && entry.first == "MaximizerDCOffset Enable") return 0u;
      return OldStateSize(kDropped600, element, entry);
    };
    return state;
  }

  static Vodove::ElementHostImpl* host;
  static TavroApp::TavroDSP* dsp;
};

Vodove::ElementHostImpl* LegacyUpgrade600::host = nullptr;
TavroApp::TavroDSP* LegacyUpgrade600::dsp = nullptr;

// Checks both halves of the move: the dither's extra byte leaves its block, and the chain gains a
// one-byte switch. Dropped values disappear from several blocks at the same time, so a block
// length that was not adjusted would shift the values after it.
TEST_F(LegacyUpgrade600, TheDitherSwitchMovesAndOldValuesAreDropped) {
  // The fixture's layout holds what the walks expect.
  for (const auto& d : kDropped600) {
    auto element = Set().GetElements().find(String(d.first.c_str()));
    ASSERT_NE(element, Set().GetElements().end()) << d.first;
    for (const auto& k : d.second) {
      auto p = element->second->GetParamMap().find(String(k.first.c_str()));
      ASSERT_NE(p, element->second->GetParamMap().end()) << d.first << " / " << k.first;
      EXPECT_FALSE(DSP::IsStateParam(*p)) << d.first << " / " << k.first;
    }
  }
  // Without this parameter in the live chain the byte would have nowhere to go, and the main check
  // below would mean nothing.
  ASSERT_EQ(1u, Set().GetElement(String("ElementChain"))->GetParamMap().count(String("MaximizerDCOffset Enable")));

  const struct {
    uint8_t ditherByte;
    bool dcOffsetOn;
  } cases[] = {{7, true}, {1, true}, {0, false}};
  // Both 1 and 7 must switch the DC offset on and 0 must leave it off, so the byte is judged by
  // whether it is nonzero and not copied as it stands.
  for (const auto& c : cases) {
    LegacyState state = State600(c.ditherByte);
    state.values[{"ElementChain", "DynamicsMode"}] = {3, 0, 0, 0};
    Bytes blob = state.Build(Set()), order = LegacyOrder({"Equalizer", "Dynamics", "Maximizer"});
    // A null manager is enough because the orders name only own modules.
    LegacyProjectHandler handler(dsp, nullptr);
    ASSERT_TRUE(handler.upgrade(blob, order, String("6.00"))) << int(c.ditherByte);
    const std::vector<ElementParamData> records = RecordsOf(blob);
    ASSERT_EQ(Set().GetElements().size(), records.size());
    const ElementParamData* chain = Find(records, "ElementChain");
    ASSERT_NE(nullptr, chain);
    // The switch was not in the old bytes, so its presence is established before its value is
    // read.
    ASSERT_TRUE(chain->GetBoolParam(String("MaximizerDCOffset Enable")).valid());
    EXPECT_EQ(c.dcOffsetOn, chain->GetBoolParam(String("MaximizerDCOffset Enable")).get()) << int(c.ditherByte);
    EXPECT_EQ(1u, chain->GetEnumParam(String("DynamicsMode")).get()) << "stored 3, reset";
    // Every value kept in state reads as written, after every byte removed
    // and inserted before it: the block lengths stayed true.
    size_t i = 0;
    for (const auto& item : Set().GetElements()) {
      const ElementParamData& r = records[i++];
      for (const auto& entry : item.second->GetParamMap()) {
        if (!DSP::IsStateParam(entry) || entry.first == "MaximizerDCOffset Enable" || entry.first == "DynamicsMode")
          continue;
        const Bytes& v = state.values.at({item.first.StdString(), entry.first.StdString()});
        const std::string what = item.first.StdString() + " / " + entry.first.StdString();
        ASSERT_EQ(1u, r.GetParams().count(entry.first)) << what;
        switch (entry.second.which()) {
          case DSP::kParamFloat: {
            float f;
            std::memcpy(&f, v.data(), 4);
            EXPECT_EQ(f, r.GetFloatParam(entry.first).get()) << what;
            break;
          }
          case DSP::kParamBool: EXPECT_EQ(v[0] != 0, r.GetBoolParam(entry.first).get()) << what; break;
          case DSP::kParamEnum: EXPECT_EQ(GetU32(v, 0), r.GetEnumParam(entry.first).get()) << what; break;
        }
      }
    }
  }

  // Cut anywhere, the state is refused without being read past its end.
  const Bytes legacy = State600(7).Build(Set());
  LegacyProjectHandler handler(dsp, nullptr);
  // This set is small enough to try each possible cut without a larger step.
  for (size_t n = 1; n < legacy.size(); ++n) {
    Bytes blob(legacy.begin(), legacy.begin() + n), order = LegacyOrder({"Equalizer", "Dynamics", "Maximizer"});
    EXPECT_FALSE(handler.upgrade(blob, order, String("6.00"))) << "cut to " << n << " of " << legacy.size();
  }
}

// A hosted plug-in has no block among the elements; its bytes follow them in a block of its own.
// The upgrade must turn that block into one more record, with extra bytes but no parameters.
TEST_F(LegacyUpgrade, HostedPluginBlocksFollowTheElementBlocks) {
  // A hosted plug-in in the live chain, as the project's order left it.
  DSP::ElementDescription d;
  d.Name = String("Warm Verb");
  d.IsPluginElement = checked_value<bool>(true);
  // A DC offset element wrapped in a composite whose description marks it as a plug-in. That mark
  // is what Build looks for, so no real plug-in has to be loaded.
  auto hosted = std::make_shared<DSP::CompositeElement>(
      std::make_shared<DSP::DCOffset::DCOffset>(Set().GetElementHost(), DSP::kChannelConfigStereo, 44100.0f), d);
  Set().AddElementToChain(DSP::kUIThread, hosted);
  // Takes the element out of the shared set when the test ends, also when an ASSERT returns early.
  // Left behind, it would add a block to the states of later tests and upset those that expect one
  // record per element.
  struct Forget {
    DSP::AutoDSPSet& set;
    ~Forget() { set.ForgetElement(DSP::kUIThread, String("Warm Verb")); }
  } forget{Set()};
  const std::vector<std::string> names = {"Equalizer", "Warm Verb", "Maximizer"};
  LegacyState state = State601(names);
  const Bytes verbState = {9, 8, 7, 6, 5};
  state.extra["Warm Verb"] = verbState;
  const Bytes legacy = state.Build(Set());
  LegacyProjectHandler handler(dsp, plugins);
  {
    Bytes blob = legacy, order = LegacyOrder(names);
    ASSERT_TRUE(handler.upgrade(blob, order, String("6.01")));
    const std::vector<ElementParamData> records = RecordsOf(blob);
    // One record more than there are elements, and the plug-in's comes last, matching the position
    // of its block.
    ASSERT_EQ(Set().GetElements().size() + 1, records.size());
    EXPECT_EQ(String("Warm Verb"), records.back().GetElementName());
    EXPECT_EQ(verbState, records.back().ExtraBytes());
    EXPECT_TRUE(records.back().GetParams().empty());
  }
  // The plug-in's block cut short, or missing, is refused.
  for (size_t cut : {size_t(1), size_t(4), verbState.size() + 4}) {
    Bytes blob(legacy.begin(), legacy.end() - cut), order = LegacyOrder(names);
    EXPECT_FALSE(handler.upgrade(blob, order, String("6.01"))) << "cut by " << cut;
  }
}

// A "6.1" state: records as the current version writes them, packed.
struct Records61 {
  std::vector<ElementParamData> records;
  // Finds the chain's record or adds one. Adding may move the vector's storage, so a reference
  // from an earlier call must not be used after a call that adds a record.
  ElementParamData& Chain() {
    for (ElementParamData& r : records)
      if (r.GetElementName() == "ElementChain") return r;
    records.emplace_back(String("ElementChain"), checked_value<unsigned>(1u));
    return records.back();
  }
  ElementParamData& Named(const char* name) {
    for (ElementParamData& r : records)
      if (r.GetElementName() == name) return r;
    records.emplace_back(String(name), checked_value<unsigned>(0u));
    return records.back();
  }
  // Packs the records as they are at the moment of the call, so changes have to be made first.
  Bytes Blob() const { return DeflateBlob(TavroApp::writeElementsState(records).StdString()); }
};

// A maximizer in mode 3 is replaced by a "Vintage Limiter" module: its entry changes name in both
// orders and its settings move to new keys. Other modes leave it alone. In both cases the visible
// panel number goes from 5 to 6.
TEST_F(LegacyUpgrade, Version61MaximizerInModeThreeBecomesAVintageLimiter) {
  const std::vector<OrderEntry> order61 = {
      {0, "Equalizer", ""}, {1, "Warm Verb", kVerbText}, {0, "Maximizer", ""}, {0, "Dynamics", ""}};
  auto make = [&](unsigned mode) {
    Records61 s;
    ElementParamData& chain = s.Chain();
    chain.SetEnumParam(String("MaximizerMode"), mode);
    chain.SetBoolParam(String("MaximizerBypass"), true);
    // This switch reappears as "Vintage LimiterTrue Peak", so the move is more than a change of
    // prefix.
    chain.SetBoolParam(String("MaximizerPrevent Intersample Clipping"), true);
    chain.SetFloatParam(String("MaximizerCharacter"), 3.5f);
    chain.SetFloatParam(String("MaximizerMargin"), -0.3f);
    chain.SetFloatParam(String("MaximizerThreshold"), -6.25f);
    chain.SetFloatParam(String("MaximizerRelease"), 100.0f);
    // Belongs to another module and must come through unchanged.
    chain.SetFloatParam(String("EqualizerBand 1 Gain"), 2.0f);
    chain.SetExtraBytes(CurrentOrder(order61));
    // Comes after the last use of the chain reference, because adding the "Global" record can move
    // the records in memory.
    s.Named("Global").SetEnumParam(String("Currently Visible Panel"), 5);
    return s;
  };

  {
    // Mode 2: both blobs keep their content; the panel number moves on.
    Records61 s = make(2);
    Bytes blob = s.Blob(), order = CurrentOrder(order61);
    LegacyProjectHandler handler(dsp, plugins);
    ASSERT_TRUE(handler.upgrade(blob, order, String("6.1")));
    EXPECT_EQ(CurrentOrder(order61), order);
    const std::vector<ElementParamData> records = RecordsOf(blob);
    const ElementParamData* chain = Find(records, "ElementChain");
    ASSERT_NE(nullptr, chain);
    // Only the dynamic EQ's band move adds keys.
    const ElementParamData::ValueMap before = s.Chain().GetParams(), after = chain->GetParams();
    // Goes through both maps: each old value must still be there unchanged, and anything new must
    // belong to the dynamic EQ bands.
    for (const auto& v : before) {
      ASSERT_EQ(1u, after.count(v.first)) << v.first.StdString();
      EXPECT_TRUE(v.second == after.at(v.first)) << v.first.StdString();
    }
    for (const auto& v : after) {
      if (!before.count(v.first)) {
        EXPECT_TRUE(MovedBand(v.first)) << v.first.StdString();
      }
    }
    EXPECT_EQ(CurrentOrder(order61), chain->ExtraBytes());
    EXPECT_EQ(6u, Find(records, "Global")->GetEnumParam(String("Currently Visible Panel")).get());
  }
  {
    Records61 s = make(3);
    Bytes blob = s.Blob(), order = CurrentOrder(order61);
    LegacyProjectHandler handler(dsp, plugins);
    ASSERT_TRUE(handler.upgrade(blob, order, String("6.1")));
    const std::vector<OrderEntry> expected = {
        {0, "Equalizer", ""}, {1, "Warm Verb", kVerbText}, {0, "Vintage Limiter", ""}, {0, "Dynamics", ""}};
    // The new module takes the maximizer's place in the list, between the plug-in and the
    // dynamics, and the plug-in keeps its identity.
    EXPECT_EQ(CurrentOrder(expected), order) << "the element order follows the chain's";
    const std::vector<ElementParamData> records = RecordsOf(blob);
    const ElementParamData* chain = Find(records, "ElementChain");
    ASSERT_NE(nullptr, chain);
    EXPECT_EQ(CurrentOrder(expected), chain->ExtraBytes());
    EXPECT_EQ(1u, chain->GetEnumParam(String("Vintage LimiterVintage Mode")).get());
    EXPECT_TRUE(chain->GetBoolParam(String("Vintage LimiterBypass")).get());
    EXPECT_TRUE(chain->GetBoolParam(String("Vintage LimiterTrue Peak")).get());
    EXPECT_EQ(3.5f, chain->GetFloatParam(String("Vintage LimiterCharacter")).get());
    EXPECT_EQ(-0.3f, chain->GetFloatParam(String("Vintage LimiterMargin")).get());
    EXPECT_EQ(-6.25f, chain->GetFloatParam(String("Vintage LimiterThreshold")).get());
    EXPECT_EQ(2.0f, chain->GetFloatParam(String("EqualizerBand 1 Gain")).get());
    // The whole prefix must be gone, including the mode itself and the release, not just the
    // settings checked above.
    for (const auto& v : chain->GetParams())
      EXPECT_FALSE(v.first.StartsWith(String("Maximizer"))) << v.first.StdString() << " should be gone";
    EXPECT_EQ(6u, Find(records, "Global")->GetEnumParam(String("Currently Visible Panel")).get());
  }

  // Refused: no maximizer in the chain's order, an empty order, no mode, a
  // mode of another type, no chain record, a blob that does not inflate.
  const struct {
    const char* what;
    // Edits the records before they are packed, while the next member edits the packed bytes. A
    // null function means that step is left out.
    std::function<void(Records61&)> change;
    std::function<void(Bytes&)> damage;
  } refused[] = {
      {"no Maximizer entry",
       [&](Records61& s) {
         s.Chain().SetExtraBytes(CurrentOrder({{0, "Equalizer", ""}, {1, "Warm Verb", kVerbText}}));
       },
       nullptr},
      {"an empty chain order", [](Records61& s) { s.Chain().SetExtraBytes(Bytes()); }, nullptr},
      {"a name running past the order",
       [&](Records61& s) {
         Bytes b = CurrentOrder({{0, "Equalizer", ""}, {0, "Maximizer", ""}});
         // Leaves 5 of the 9 characters that the last name claims.
         b.resize(b.size() - 4);
         s.Chain().SetExtraBytes(b);
       },
       nullptr},
      {"an identifier running past the order",
       [&](Records61& s) {
         Bytes b = CurrentOrder({{1, "Warm Verb", kVerbText}, {0, "Maximizer", ""}});
         // Skips the kind byte, the name length and the nine letters of "Warm Verb" to reach the
         // low byte of the identity length. The real length is 24; 200 reaches far beyond the 38
         // bytes that follow the length field.
         b[1 + 4 + 9] = 200;  // the identifier's length
         s.Chain().SetExtraBytes(b);
       },
       nullptr},
      {"no mode", [](Records61& s) { s.Chain().RemoveParam(String("MaximizerMode")); }, nullptr},
      {"a mode of another type", [](Records61& s) { s.Chain().SetFloatParam(String("MaximizerMode"), 3.0f); },
       nullptr},
      {"no chain record",
       [](Records61& s) {
         std::vector<ElementParamData> kept;
         for (const ElementParamData& r : s.records)
           if (r.GetElementName() != "ElementChain") kept.push_back(r);
         s.records = kept;
       },
       nullptr},
      {"a blob that does not inflate", nullptr, [](Bytes& b) { b.resize(b.size() / 2); }},
      {"a blob whose count is 0", nullptr, [](Bytes& b) { std::memset(b.data(), 0, 4); }},
      {"a text that is not a record list", nullptr, [](Bytes& b) { b = DeflateBlob("{\"DSP Elements\": [1,"); }},
  };
  for (const auto& c : refused) {
    Records61 s = make(3);
    if (c.change) c.change(s);
    Bytes blob = s.Blob(), order = CurrentOrder(order61);
    if (c.damage) c.damage(blob);
    LegacyProjectHandler handler(dsp, plugins);
    bool ok = true;
    // Damaged input must be reported through the return value, not by an exception. Starting from
    // true means that a throw, which skips the assignment, fails the next check as well.
    EXPECT_NO_THROW(ok = handler.upgrade(blob, order, String("6.1"))) << c.what;
    EXPECT_FALSE(ok) << c.what;
  }
}

// Moves band 3 to 5 and band 4 to 6, for the main and the auxiliary set of keys. The old bands
// keep just their "Enable" switch, turned off.
TEST_F(LegacyUpgrade, DynamicEQBandsThreeAndFourMoveToFiveAndSix) {
  struct Param {
    const char* name;
    int type;  // 0 float, 1 switch, 2 enumeration
  };
  const Param params[] = {{"Frequency", 0},   {"Gain", 0},          {"Static Gain", 0},
                          {"Q", 0},           {"Attack", 0},        {"Release", 0},
                          {"Threshold", 0},   {"Link Threshold", 1}, {"Auto Attack/Release", 1},
                          {"Level Mode", 2},  {"Detection Mode", 2}, {"Expansion Mode", 1},
                          {"Shape", 2},       {"Soft Knee", 0},     {"Enable", 1},
                          {"Auto Attack Scale", 0}, {"Auto Release Scale", 0}};
  auto key = [](bool aux, unsigned band, const char* param) {
    // For example, the auxiliary band 3 "Gain" becomes "Dynamic EQAux: Band 3 Gain".
    return String((std::string(aux ? "Dynamic EQAux: " : "Dynamic EQ") + "Band " + std::to_string(band) + " " + param)
                      .c_str());
  };
  // A distinct value per key; band 4's "Q" is missing, band 5 holds a stale value.
  auto value = [](bool aux, unsigned band, unsigned i) { return (aux ? 1000u : 0u) + band * 100u + i + 1; };
  Records61 s;
  ElementParamData& chain = s.Chain();
  // The upgrade needs a maximizer mode in the chain record, and any mode but 3 keeps the vintage
  // limiter change out of this test.
  chain.SetEnumParam(String("MaximizerMode"), 1);
  for (bool aux : {false, true}) {
    for (unsigned band : {3u, 4u}) {
      for (unsigned i = 0; i < sizeof(params) / sizeof(params[0]); ++i) {
        if (band == 4 && std::string(params[i].name) == "Q") continue;
        const String k = key(aux, band, params[i].name);
        switch (params[i].type) {
          // Auxiliary band 4 "Static Gain", at index 2, gets 1000 + 400 + 2 + 1 = 1403. The index
          // adds at most 17, so bands never overlap, and whole numbers of this size are exact as
          // floats.
          case 0: chain.SetFloatParam(k, float(value(aux, band, i))); break;
          case 1: chain.SetBoolParam(k, true); break;
          case 2: chain.SetEnumParam(k, value(aux, band, i)); break;
        }
      }
    }
  }
  // Band 4 lands on band 6 and has no "Q" of its own, so this 77 must be overwritten with 0
  // instead of surviving as if it had been moved.
  chain.SetFloatParam(key(false, 6, "Q"), 77.0f);
  chain.SetFloatParam(key(false, 2, "Gain"), 5.0f);
  chain.SetExtraBytes(CurrentOrder({{0, "Dynamic EQ", ""}}));

  Bytes blob = s.Blob(), order = CurrentOrder({{0, "Dynamic EQ", ""}});
  LegacyProjectHandler handler(dsp, plugins);
  ASSERT_TRUE(handler.upgrade(blob, order, String("6.1")));
  const std::vector<ElementParamData> records = RecordsOf(blob);
  const ElementParamData* moved = Find(records, "ElementChain");
  ASSERT_NE(nullptr, moved);
  for (bool aux : {false, true}) {
    for (unsigned band : {3u, 4u}) {
      for (unsigned i = 0; i < sizeof(params) / sizeof(params[0]); ++i) {
        const Param& p = params[i];
        const String from = key(aux, band, p.name), to = key(aux, band + 2, p.name);
        const bool missing = band == 4 && std::string(p.name) == "Q";
        // The switch is the one key that remains at the old band, and it must read false there
        // although it was stored as true. The other keys must be gone from the old band.
        if (std::string(p.name) == "Enable") {
          ASSERT_TRUE(moved->GetBoolParam(from).valid()) << from.StdString() << " stays, switched off";
          EXPECT_FALSE(moved->GetBoolParam(from).get());
        } else {
          EXPECT_EQ(0u, moved->GetParams().count(from)) << from.StdString();
        }
        switch (p.type) {
          case 0:
            // A float absent from the source band arrives as 0, and the line below checks that it
            // was really written. An absent value and a stored 0 would otherwise be easy to
            // confuse.
            EXPECT_EQ(missing ? 0.0f : float(value(aux, band, i)), moved->GetFloatParam(to).get()) << to.StdString();
            EXPECT_TRUE(moved->GetFloatParam(to).valid()) << to.StdString() << " is written even when missing";
            break;
          // The switches were all stored as true, so the moved "Enable" must be on at the new band
          // while the old one is off.
          case 1: EXPECT_TRUE(moved->GetBoolParam(to).get()) << to.StdString(); break;
          case 2: EXPECT_EQ(value(aux, band, i), moved->GetEnumParam(to).get()) << to.StdString(); break;
        }
      }
    }
  }
  EXPECT_EQ(5.0f, moved->GetFloatParam(key(false, 2, "Gain")).get()) << "other bands stay";
}

// A preset state with content gains 1024 zero bytes, 100 becoming 1124, while an empty one stays
// empty.
TEST_F(LegacyUpgrade, PresetStateGrowsOnlyWhenItHasBytes) {
  const struct {
    size_t before;
    size_t after;
  } cases[] = {{100, 1124}, {0, 0}};
  for (const auto& c : cases) {
    Records61 s;
    // With mode 0 the maximizer stays as it is, so the chain record can go without an order here;
    // in mode 3 an empty chain order is refused.
    s.Chain().SetEnumParam(String("MaximizerMode"), 0);
    s.Named("Preset State").SetExtraBytes(Bytes(c.before, 0x5A));
    Bytes blob = s.Blob(), order;
    LegacyProjectHandler handler(dsp, plugins);
    ASSERT_TRUE(handler.upgrade(blob, order, String("6.1"))) << c.before << ": its result is not used";
    const std::vector<ElementParamData> records = RecordsOf(blob);
    const ElementParamData* preset = Find(records, "Preset State");
    ASSERT_NE(nullptr, preset);
    ASSERT_EQ(c.after, preset->ExtraBytes().size());
    // Looks at the added part only, which must be zero, unlike the 0x5A bytes before it. In the
    // empty case the loop does not run and the size check alone decides.
    for (size_t i = c.before; i < c.after; ++i) ASSERT_EQ(0, preset->ExtraBytes()[i]) << i;
  }
}

}  // namespace
