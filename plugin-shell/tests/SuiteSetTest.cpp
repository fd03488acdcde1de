// The suite's DSP set: the objects it hands whoever shows it to keep alive,
// and its codec preview element.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ShellTestSupport.h"
#include "Vessaron/plugin/VessaronPlugin.h"
#include "dsp/chain/SuiteDSPSet.h"
#include "TsBase/Util/HeapTrim.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/modules/CodecPreview.h"

using namespace ShellTest;

namespace {

DSP::DSPSet& SuiteSet(Instance& i) { return dynamic_cast<DSP::DSPSet&>(i.set()); }

}  // namespace

TEST(SuiteSet, RetainsTheProductSetsObjectsThenItsNineOwn) {
  Instance i(Find("TsTavro7"));
  DSP::DSPSet& set = SuiteSet(i);
  const std::vector<boost::any> base = set.DSP::TavroDSPSet::CollectRetainedObjects();
  const std::vector<boost::any> all = set.CollectRetainedObjects();
  ASSERT_EQ(all.size(), base.size() + 9);
  for (size_t k = 0; k < base.size(); ++k) EXPECT_EQ(all[k].type(), base[k].type()) << k;

  typedef Controller::KeyValueCodingMap Map;
  const size_t b = base.size();
  const struct {
    const char* key;  // under which the set publishes it; none for the mode map
    Controller::KeyValueCoding* object;
  } maps[] = {{"Dynamics-Linked", As<Map>(all[b]).get()},
              {nullptr, As<Map>(all[b + 1]).get()},
              {"Exciter-Linked", As<Map>(all[b + 2]).get()},
              {"VintageEQ-Linked", As<Map>(all[b + 3]).get()},
              {"Exciter Crossover Constraint", As<Controller::OrderingConstraint>(all[b + 4]).get()},
              {"Dynamics Crossover Constraint", As<Controller::OrderingConstraint>(all[b + 5]).get()},
              {"Imager Crossover Constraint", As<Controller::OrderingConstraint>(all[b + 6]).get()}};
  for (const auto& m : maps) {
    SCOPED_TRACE(m.key ? m.key : "the dynamics processing-mode map");
    ASSERT_TRUE(m.object);
    if (m.key) { EXPECT_EQ(m.object, Published(set, m.key)); }
  }
  EXPECT_EQ(As<Map>(all[b + 1]), set.dynamicsModeLinkedMap);
  EXPECT_EQ(As<UI::FreqScale>(all[b + 7]), set.freqScale);
  ASSERT_TRUE(set.vintageCompressorLinkedMap);
  EXPECT_EQ(As<Map>(all[b + 8]), set.vintageCompressorLinkedMap);
  EXPECT_EQ(As<Map>(all[b + 8]).get(), Published(set, "VintageCompressor-Linked"));
}

// Whoever still shows the earlier generation, holding what it collected,
// reaches the maps it published, the vintage compressor's among them, after
// a change of the audio configuration has released the set's own copy; they
// go when the holder lets go.
TEST(SuiteSet, TheEarlierGenerationsMapsOutliveAConfigurationChange) {
  Instance i(Find("TsTavro7"));
  DSP::DSPSet& set = SuiteSet(i);
  std::vector<boost::any> shown = set.CollectRetainedObjects();
  const std::weak_ptr<Controller::KeyValueCodingMap> vintage = set.vintageCompressorLinkedMap;
  const char* const keys[] = {"VintageCompressor-Linked", "VintageEQ-Linked", "Dynamics-Linked", "Exciter-Linked"};
  std::vector<Controller::KeyValueCoding*> old;
  std::vector<std::set<String>> entries;
  for (const char* key : keys) {
    old.push_back(Published(set, key));
    ASSERT_TRUE(old.back()) << key;
    entries.push_back(old.back()->getAllKeys());
    EXPECT_FALSE(entries.back().empty()) << key;
  }
  i.SetRate(96000.0f);
  EXPECT_FALSE(set.HasRetiredGeneration()) << "the change ran on the main thread with no editor";
  for (size_t k = 0; k < old.size(); ++k) {
    SCOPED_TRACE(keys[k]);
    EXPECT_NE(Published(set, keys[k]), old[k]);
    EXPECT_EQ(old[k]->getAllKeys(), entries[k]);
  }
  EXPECT_FALSE(vintage.expired());
  shown.clear();
  EXPECT_TRUE(vintage.expired()) << "held by " << vintage.use_count();
}

TEST(SuiteSet, TheCodecPreviewIsTheConfiguredSetsElement) {
  Instance i(Find("TsTavro7"));
  DSP::DSPSet& set = SuiteSet(i);
  ASSERT_TRUE(set.GetCodecPreview());
  EXPECT_EQ(std::shared_ptr<DSP::Element>(set.GetCodecPreview()), set.GetElement(String("Codec Preview")));
  DSP::DSPRegistry registry;
  DSP::DSPSet unconfigured(&i.plugin(), &registry, {}, 1);
  EXPECT_FALSE(unconfigured.GetCodecPreview());
  unconfigured.SetAudioConfiguration(48000.0f, DSP::kChannelConfigStereo);
  ASSERT_TRUE(unconfigured.GetCodecPreview());
  EXPECT_EQ(std::shared_ptr<DSP::Element>(unconfigured.GetCodecPreview()),
            unconfigured.GetElement(String("Codec Preview")));
}

namespace {

// Every element the set holds that a configuration change makes anew (all
// but those that take the new configuration in place), with the elements
// inside them.
void CollectReplaced(const std::shared_ptr<DSP::Element>& element, std::vector<std::weak_ptr<DSP::Element>>& out) {
  if (!element || element->SupportsAudioConfigurationChange()) return;
  out.push_back(element);
  if (auto* composite = dynamic_cast<DSP::CompositeElement*>(element.get()))
    for (const auto& child : composite->GetChildren()) CollectReplaced(child.second.element, out);
}

std::vector<std::weak_ptr<DSP::Element>> Replaced(DSP::TavroDSPSet& set) {
  std::vector<std::weak_ptr<DSP::Element>> out;
  const DSP::ElementMap* maps[] = {&set.GetElements(), &set.GetChainElements()};
  for (const DSP::ElementMap* map : maps)
    for (const auto& e : *map) CollectReplaced(e.second, out);
  return out;
}

size_t Alive(const std::vector<std::weak_ptr<DSP::Element>>& elements) {
  size_t n = 0;
  for (const auto& e : elements) n += e.expired() ? 0 : 1;
  return n;
}

}  // namespace

// A rate change on the UI thread lets the replaced generation go before it
// makes the first element of the new one, so that the new set is not laid
// into the holes of one still standing: whether the host stopped processing
// or not, with or without the editor open. Their pages go back in between
// only while the host has processing stopped (the sections are held then);
// the settings come through.
TEST(SuiteSet, ARateChangeOnTheUIThreadFreesTheReplacedElementsBeforeItMakesANewOne) {
  const struct {
    const char* what;
    bool processing, editor;
  } cases[] = {{"processing stopped", false, false},
               {"processing running", true, false},
               {"processing stopped, the editor open", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Instance i(Find("TsTavro7"));
    DSP::DSPSet& set = SuiteSet(i);
    DSP::Element* eq = set.GetElementPointer(String("Equalizer"));
    ASSERT_TRUE(eq);
    const String gain("Aux: Band 1 Gain");
    ASSERT_TRUE(eq->GetParamMap().count(gain));
    eq->SetParamValue(DSP::kUIThread, gain, DSP::ParamValue(-4.5f));
    if (c.editor) {
      PluginUIRequest open{};
      open.subOperation = 0;
      open.parentView = reinterpret_cast<void*>(0x5a5a);
      ASSERT_EQ(i.Call(28, 1, &open), kPluginDone);
      i.Pump();
    }
    PluginProcessingStateRequest state{c.processing ? 1u : 0u, 0};
    ASSERT_EQ(i.Call(20, 1, &state), kPluginDone);

    const std::vector<std::weak_ptr<DSP::Element>> replaced = Replaced(set);
    ASSERT_GT(replaced.size(), 50u);
    // Each constructor of the registry, wrapped: the first element made
    // counts what of the replaced generation is still alive.
    DSP::DSPRegistry& registry = *set.GetRegistry();
    size_t made = 0, aliveAtFirst = 0;
    uint64_t returnsAtFirst = 0;
    const uint64_t returnsBefore = Util::FreedHeapMemoryReturns();
    for (const String& name : registry.GetNames()) {
      DSP::DSPConstructor make = registry.GetDSPConstructor(name);
      registry.RegisterDSPConstructor(name, [&, make](float rate, DSP::ChannelConfig config) {
        if (made++ == 0) {
          aliveAtFirst = Alive(replaced);
          returnsAtFirst = Util::FreedHeapMemoryReturns() - returnsBefore;
        }
        return make(rate, config);
      });
    }
    i.SetRate(96000.0f);
    EXPECT_GT(made, 30u);
    EXPECT_EQ(aliveAtFirst, 0u) << "of " << replaced.size() << " replaced elements";
    EXPECT_EQ(returnsAtFirst, c.processing ? 0u : 1u) << "pages handed back before the first element was made";
    EXPECT_EQ(Alive(replaced), 0u);
    DSP::Element* remade = set.GetElementPointer(String("Equalizer"));
    ASSERT_TRUE(remade);
    EXPECT_FLOAT_EQ(remade->GetFloatParamValue(DSP::kUIThread, gain), -4.5f);
    if (c.editor) {
      EXPECT_TRUE(i.plugin().GetEditor()) << "the editor opens again on the new set";
    }
    TestSupport::PluginAudio audio = Noise(2, 2048, 3, 0.1f);
    i.Process(audio);
  }
}

// A rate change off the UI thread while the editor is open: the editor still
// shows the replaced generation until the next UI turn rebuilds it, and the
// generation lives until then, no longer; with no editor nothing holds it
// and it goes at the change.
TEST(SuiteSet, AnEditorStillShowingTheReplacedElementsKeepsThemUntilItIsRebuilt) {
  for (bool editor : {true, false}) {
    SCOPED_TRACE(editor ? "the editor open" : "no editor");
    Instance i(Find("TsTavro7"));
    DSP::DSPSet& set = SuiteSet(i);
    if (editor) {
      PluginUIRequest open{};
      open.subOperation = 0;
      open.parentView = reinterpret_cast<void*>(0x5a5a);
      ASSERT_EQ(i.Call(28, 1, &open), kPluginDone);
      i.Pump();
    }
    const std::vector<std::weak_ptr<DSP::Element>> replaced = Replaced(set);
    ASSERT_GT(replaced.size(), 50u);
    const std::weak_ptr<Controller::KeyValueCodingMap> map = set.controllerMap;
    std::thread([&] { i.SetRate(96000.0f); }).join();
    if (editor) {
      EXPECT_TRUE(i.plugin().IsEditorStale());
      EXPECT_EQ(Alive(replaced), replaced.size()) << "freed while the editor showed them";
      EXPECT_FALSE(map.expired());
      for (int k = 0; k < 10 && i.plugin().IsEditorStale(); ++k) i.Pump();
      EXPECT_FALSE(i.plugin().IsEditorStale());
      i.Pump();
    }
    EXPECT_EQ(Alive(replaced), 0u) << "of " << replaced.size() << " replaced elements";
    EXPECT_TRUE(map.expired());
    EXPECT_FALSE(set.HasRetiredGeneration());
  }
}
