// The suite's DSP set: the objects it hands whoever shows it to keep alive,
// and its codec preview element.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "Vessaron/plugin/VessaronPlugin.h"
#include "dsp/chain/SuiteDSPSet.h"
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
