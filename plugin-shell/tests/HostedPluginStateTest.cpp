// The suite's state with hosted plug-in elements in its chain: each is one
// dictionary of its name, version and extra bytes, given back on restore to
// every hosted element of that name, after the chain and never in place of a
// module of the same name.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "TsBase/Util/Dictionary.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/SerialChainController.h"
#include "dsp/element/ElementStateDictionary.h"

using namespace ShellTest;

namespace {

// Stands in for a hosted plug-in: three bytes of state and nothing else; it
// counts the times it is handed bytes and notes the chain's order then.
class Opaque : public DSP::ElementDispatcher {
 public:
  Opaque(DSP::ElementHost* host, float rate, DSP::AutoDSPSet& set)
      : ElementDispatcher(host, String("Opaque"), DSP::kChannelConfigStereo, 0, 0, rate, 1), set_(set) {
    finishParamRegistration();
  }
  unsigned GetExtraBytesSize() override { return 3; }
  // No default state: a chain that drops it hands it nothing.
  unsigned GetDefaultExtraBytesSize() override { return 0; }
  void GetExtraBytes(uint8_t* b) override { std::memcpy(b, state, 3); }
  void SetExtraBytes(const uint8_t* b, unsigned size) override {
    ++writes;
    if (b && size == 3) std::memcpy(state, b, 3);
    chainWhenWritten.clear();
    for (const String& n : set_.GetSerialChainController()->getOrderedElements(DSP::kUIThread))
      chainWhenWritten.push_back(n.StdString());
  }
  uint8_t state[3] = {1, 2, 3};
  int writes = 0;
  std::vector<std::string> chainWhenWritten;

 private:
  DSP::AutoDSPSet& set_;
};

struct Hosted {
  std::shared_ptr<Opaque> plugin;
  std::shared_ptr<DSP::CompositeElement> element;
};

// A hosted plug-in element named `name`, in the set's chain.
Hosted AddHosted(Instance& i, const char* name) {
  Hosted h;
  h.plugin = std::make_shared<Opaque>(&i.plugin(), i.rate, i.set());
  DSP::ElementDescription d;
  d.Name = String(name);
  d.IsPluginElement = checked_value<bool>(true);
  h.element = std::make_shared<DSP::CompositeElement>(h.plugin, d);
  i.set().AddElementToChain(DSP::kUIThread, h.element);
  return h;
}

// Counts how often each dictionary is opened under "DSP Elements", and what
// each holds.
class CountingWriter : public Util::DictionaryWriter {
 public:
  void WriteBool(const String& key, bool) override { Note(key); }
  void WriteFloat(const String& key, float) override { Note(key); }
  void WriteUInt(const String& key, unsigned int) override { Note(key); }
  void WriteInt(const String& key, int) override { Note(key); }
  void WriteString(const String& key, const String&) override { Note(key); }
  void WriteData(const String& key, array_ref<const uint8_t>) override { Note(key); }
  void BeginDictionary(const String& key) override {
    if (open_.size() == 1) ++opened[key.StdString()];
    open_.push_back(key.StdString());
  }
  void EndDictionary(const String&) override {
    if (!open_.empty()) open_.pop_back();
  }
  std::string GetText() override { return std::string(); }

  std::map<std::string, int> opened;
  std::map<std::string, std::vector<std::string>> entries;

 private:
  void Note(const String& key) {
    if (open_.size() == 2) entries[open_[1]].push_back(key.StdString());
  }
  std::vector<std::string> open_;
};

const DSP::ElementParamData* RecordOf(const std::vector<DSP::ElementParamData>& records, const char* name) {
  for (const DSP::ElementParamData& r : records)
    if (r.GetElementName() == String(name)) return &r;
  return nullptr;
}

}  // namespace

// Before and after the plug-in's element map is refreshed (an audio-
// configuration change makes it anew, and it then holds the hosted element).
TEST(HostedPluginState, EachHostedElementIsOneDictionaryOfThreeEntriesAndGetsItsBytesBack) {
  Instance i(Find("TsTavro7"));
  const size_t modules = Records(i.Save()).size();
  Hosted h = AddHosted(i, "Shine");
  for (bool refreshed : {false, true}) {
    SCOPED_TRACE(refreshed ? "refreshed" : "as added");
    if (refreshed) i.SetRate(96000.0f);
    CountingWriter counting;
    i.plugin().WriteDSPElements(counting);
    for (const auto& o : counting.opened) EXPECT_EQ(o.second, 1) << o.first << " written more than once";
    EXPECT_EQ(counting.entries["Shine"], (std::vector<std::string>{"Element Name", "Param Version", "Extra Bytes"}));

    h.plugin->state[0] = refreshed ? 40 : 20;
    const std::vector<uint8_t> state = i.Save();
    const std::vector<DSP::ElementParamData> records = Records(state);
    EXPECT_EQ(records.size(), modules + 1);
    const DSP::ElementParamData* own = RecordOf(records, "Shine");
    ASSERT_TRUE(own);
    EXPECT_TRUE(own->GetParamVersion().valid());
    EXPECT_TRUE(own->GetParams().empty());

    h.plugin->state[0] = 99;
    ASSERT_TRUE(i.Restore(state));
    EXPECT_EQ(h.plugin->state[0], refreshed ? 40 : 20);
  }
}

TEST(HostedPluginState, TwoHostedElementsOfOneNameBothGetTheBytes) {
  Instance i(Find("TsTavro7"));
  Hosted chained = AddHosted(i, "Shine");
  // A second one of the same name, kept under another key of the set.
  Hosted other;
  other.plugin = std::make_shared<Opaque>(&i.plugin(), i.rate, i.set());
  DSP::ElementDescription d;
  d.Name = String("Shine");
  d.IsPluginElement = checked_value<bool>(true);
  other.element = std::make_shared<DSP::CompositeElement>(other.plugin, d);
  i.set().GetElements()[String("Shine 2")] = other.element;
  for (Opaque* p : {chained.plugin.get(), other.plugin.get()}) std::memcpy(p->state, "\x07\x08\x09", 3);
  const std::vector<uint8_t> state = i.Save();
  for (Opaque* p : {chained.plugin.get(), other.plugin.get()}) std::memset(p->state, 0, 3);
  ASSERT_TRUE(i.Restore(state));
  for (Opaque* p : {chained.plugin.get(), other.plugin.get()}) {
    EXPECT_EQ(p->writes, 1);
    EXPECT_EQ(std::vector<uint8_t>(p->state, p->state + 3), (std::vector<uint8_t>{7, 8, 9}));
  }
  i.set().GetElements().erase(String("Shine 2"));
}

// A hosted element named like a module of the set: the module's record, which
// carries a parameter version, is the module's alone.
TEST(HostedPluginState, AModulesRecordNeverReachesAHostedElementOfItsName) {
  Instance i(Find("TsTavro7"));
  const std::vector<uint8_t> state = i.Save();
  ASSERT_TRUE(RecordOf(Records(state), "Dither"));
  DSP::Element* dither = i.set().GetElementPointer(String("Dither"));
  ASSERT_TRUE(dither);
  const bool bypass = dither->GetBoolParamValue(DSP::kUIThread, String("Bypass"));
  dither->SetParamValue(DSP::kUIThread, String("Bypass"), DSP::ParamValue(!bypass));
  Hosted h = AddHosted(i, "Dither");
  ASSERT_TRUE(i.Restore(state));
  EXPECT_EQ(dither->GetBoolParamValue(DSP::kUIThread, String("Bypass")), bypass);
  EXPECT_EQ(h.plugin->writes, 0);
}

// The records come in key order, a hosted element named "A Probe" before
// the chain's: the chain is still restored first.
TEST(HostedPluginState, TheChainIsRestoredBeforeARecordListedEarlier) {
  Instance i(Find("TsTavro7"));
  Hosted probe = AddHosted(i, "A Probe");
  const std::vector<std::string> saved = {"A Probe", "Maximizer"};
  std::vector<String> names;
  for (const std::string& n : saved) names.push_back(String(n.c_str()));
  i.set().SetChainOrder(names);
  const std::vector<uint8_t> state = i.Save();
  const std::vector<DSP::ElementParamData> records = Records(state);
  ASSERT_FALSE(records.empty());
  ASSERT_EQ(records.front().GetElementName(), String("A Probe"));
  i.set().SetChainOrder({String("Maximizer"), String("Equalizer"), String("A Probe")});
  ASSERT_TRUE(i.Restore(state));
  EXPECT_EQ(probe.plugin->chainWhenWritten, saved);
}
