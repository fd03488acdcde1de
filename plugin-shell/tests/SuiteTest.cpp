// The suite plug-in: its processing order, its module preset hubs, its state.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "Vessaron/plugin/VessaronPlugin.h"
#include "dsp/chain/SerialChainController.h"
#include "dsp/element/ElementStateDictionary.h"
#include "TsBase/Util/Dictionary.h"

using namespace ShellTest;

namespace {

DSP::SuitePlugin::Transform& Suite(Instance& i) { return dynamic_cast<DSP::SuitePlugin::Transform&>(i.transform()); }

std::vector<std::string> Names(const std::vector<String>& names) {
  std::vector<std::string> out;
  for (const String& n : names) out.push_back(n.StdString());
  return out;
}

}  // namespace

// Output metering sees the signal after the codec preview, the channel
// operations and the audio streamer; each of the four last elements runs
// once.
TEST(Suite, TheFourTailElementsRunLastAfterTheCodecPreview) {
  Instance i(Find("TsTavro7"));
  const std::vector<std::string> order = Names(Suite(i).getProcessingOrder());
  ASSERT_GE(order.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(order.end() - 5, order.end()),
            (std::vector<std::string>{"Codec Preview", "ChannelOps", "AudioStreamer", "Spectrum", "Level Meter Output"}));
  for (const char* once : {"ChannelOps", "AudioStreamer", "Spectrum", "Level Meter Output", "ElementChain"})
    EXPECT_EQ(std::count(order.begin(), order.end(), once), 1) << once;
}

// One hub per module, made once: an audio-configuration change makes a new
// suite hub and keeps the module hubs.
TEST(Suite, ModulePresetHubsOutliveAnAudioConfigurationChange) {
  Instance i(Find("TsTavro7"));
  DSP::SuitePlugin::Transform& t = Suite(i);
  ASSERT_EQ(t.getModulePresetHubCount(), 11u);
  EXPECT_EQ(t.getModulePresetHub(11), nullptr);
  Preset::ModulePresetHub* first = t.getModulePresetHub(0);
  Preset::TavroPluginPresetHub* suiteHub = t.getPresetHub();
  // The post equalizer's hub has its own key and the equalizer's preset kind.
  const Preset::CategoryFlags eq2 = t.getModulePresetHub(3)->getCategoryFlags();
  for (const auto& c : eq2) EXPECT_EQ(c.second, c.first == "EQ2") << c.first.StdString();
  ASSERT_TRUE(t.getModulePresetFileFactory(3)->getModuleIndex().valid());
  EXPECT_EQ(t.getModulePresetFileFactory(3)->getModuleIndex().get(), 2u);
  EXPECT_EQ(t.getModulePresetFileFactory(7)->getModuleIndex().get(), 7u);
  i.SetRate(96000.0f);
  EXPECT_EQ(t.getModulePresetHub(0), first);
  EXPECT_NE(t.getPresetHub(), suiteHub);
}

// An editor left open across a configuration change off the UI thread keeps
// these: a shared reference to every element the plug-in sees, the chain's
// modules among them, each alive for as long as it is held.
TEST(Suite, TheSetSharesEveryElementThePluginSees) {
  Instance i(Find("TsTavro7"));
  const DSP::PluginDSPSet& set = i.plugin().GetDSPSet();
  std::vector<std::shared_ptr<const void>> shared = set.ShareElements();
  std::set<const void*> held;
  for (const auto& s : shared) held.insert(s.get());
  ASSERT_GT(set.GetElements().size(), 5u);
  for (const auto& e : set.GetElements()) EXPECT_EQ(held.count(e.second), 1u) << e.first.StdString();
  EXPECT_NE(set.GetElement(String("Maximizer")), nullptr) << "a module of the chain";
  for (const auto& s : shared) EXPECT_GE(s.use_count(), 2) << "shares the set's own ownership";
}

// Without hosted plug-ins the state holds exactly one record per element,
// the chain's order among them, and it survives into a new instance.
TEST(Suite, StateCarriesTheChainOrder) {
  std::vector<uint8_t> state;
  const std::vector<std::string> order = {"Maximizer", "Exciter", "Equalizer"};
  {
    Instance first(Find("TsTavro7"));
    std::vector<String> names;
    for (const std::string& n : order) names.push_back(String(n.c_str()));
    first.set().SetChainOrder(names);
    state = first.Save();
    EXPECT_EQ(Records(state).size(), first.plugin().GetDSPSet().GetElements().size());
  }
  Instance second(Find("TsTavro7"));
  ASSERT_TRUE(second.Restore(state));
  EXPECT_EQ(Names(second.set().GetSerialChainController()->getOrderedElements(DSP::kUIThread)), order);
}

// The suite's own state restore keeps the core's checks of the encoded
// length: a header that claims more text than the bytes can hold is refused
// before anything is inflated, and changes nothing.
TEST(Suite, StateWithALyingLengthIsRefused) {
  Instance i(Find("TsTavro7"));
  const std::vector<uint8_t> before = i.Save();
  for (uint32_t claimed : {uint32_t(64u * 1024u * 1024u + 1u), uint32_t(before.size() * 2000u), 0u}) {
    std::vector<uint8_t> lying = before;
    std::memcpy(lying.data(), &claimed, 4);
    EXPECT_FALSE(i.Restore(lying)) << claimed;
    EXPECT_EQ(i.Save(), before);
  }
}
