#include <gtest/gtest.h>

#include <memory>

#include "ChainTestSupport.h"
#include "dsp/chain/DSPSet.h"
#include "dsp/meters/MeterResultTransport.h"
#include "dsp/meters/MeterSet.h"
#include "dsp/meters/PhaseMeter.h"
#include "dsp/meters/SondrelDSPSet.h"
#include "dsp/meters/tests/FakeMeterDataRegistry.h"

using namespace DSP;
using ChainTest::AffineElement;
using ChainTest::TestHost;

namespace {

// A DSP set whose elements the test adds by hand.
class HandSet : public DSPSetImpl {
 public:
  explicit HandSet(ElementHost* host) : DSPSetImpl(host) {}
  void SetAudioConfiguration(float, ChannelConfig) override {}
  void Add(const String& key, const std::shared_ptr<Element>& element) {
    GetElements()[key] = element;
    RegisterPersistentParams(key, element);
  }
  // The element leaves the set for good.
  void Remove(const String& key) {
    const std::shared_ptr<Element> element = GetElements()[key];
    UnregisterPersistentParams(key, element);
    GetElements().erase(key);
  }
};

template <typename T>
T Held(const boost::any& value) {
  return boost::any_cast<T>(value);
}

}  // namespace

// Views reach the result delegates an element published, through the set's
// meter set, by element name and meter name; never the element itself.
TEST(DSPSetMeters, ViewsReachTheDelegatesOfEveryRegisteredElement) {
  TestHost host;
  HandSet set(&host);
  auto phase = std::make_shared<Meter::Phase::Phase>(&host, 44100.0f, kChannelConfigStereo, String("Phase"));
  auto plain = std::make_shared<AffineElement>(&host, String("Plain"));
  set.Add(String("Phase Key"), phase);
  set.Add(String("Plain Key"), plain);

  Meter::MeterSet* meters = set.GetMeterSet();
  ASSERT_NE(nullptr, meters);
  EXPECT_EQ(phase->GetCorrelationDelegate(),
            Held<Meter::MeterResultDelegate<Meter::SingleValueResult>*>(
                meters->getValueForKeyPath(String("Phase.Correlation"))));
  EXPECT_EQ(phase->GetTraceDelegate(), Held<Meter::MeterResultDelegate<Meter::TraceResult>*>(
                                           meters->getValueForKeyPath(String("Phase.Correlation Trace"))));

  // The entry of an element is its delegate collection, keyed by the
  // element's own name.
  auto* collection = Held<Controller::KeyValueCoding*>(meters->getValueForKey(String("Phase")));
  ASSERT_NE(nullptr, collection);
  EXPECT_NE(nullptr, dynamic_cast<Meter::MeterDelegatesCollection*>(collection));
  EXPECT_EQ(nullptr, dynamic_cast<Element*>(collection));
  EXPECT_EQ(1u, collection->getAllKeys().count(String("Correlation")));
  EXPECT_EQ(nullptr, Held<Controller::KeyValueCoding*>(meters->getValueForKey(String("Phase Key"))));

  // An element without meters has an empty collection.
  auto* none = Held<Controller::KeyValueCoding*>(meters->getValueForKey(String("Plain")));
  ASSERT_NE(nullptr, none);
  EXPECT_TRUE(none->getAllKeys().empty());
  EXPECT_TRUE(meters->getValueForKeyPath(String("Plain.Correlation")).empty());

  // Registering a replacement under the same name replaces the collection.
  auto again = std::make_shared<Meter::Phase::Phase>(&host, 44100.0f, kChannelConfigStereo, String("Phase"));
  set.Add(String("Phase Key"), again);
  EXPECT_EQ(again->GetCorrelationDelegate(), Held<Meter::MeterResultDelegate<Meter::SingleValueResult>*>(
                                                 meters->getValueForKeyPath(String("Phase.Correlation"))));
}

// An element that leaves the set takes its meters with it: a view that looks
// them up afterwards finds none, rather than the delegates that went with
// the element (which a view would then subscribe to). A later element of
// the same name keeps its own meters when an earlier one leaves.
TEST(DSPSetMeters, AnElementThatLeavesTakesItsMetersWithIt) {
  TestHost host;
  HandSet set(&host);
  Meter::MeterSet* meters = set.GetMeterSet();
  auto phase = std::make_shared<Meter::Phase::Phase>(&host, 44100.0f, kChannelConfigStereo, String("Phase"));
  set.Add(String("Phase Key"), phase);
  ASSERT_FALSE(meters->getValueForKeyPath(String("Phase.Correlation")).empty());
  set.Remove(String("Phase Key"));
  phase.reset();
  const boost::any found = meters->getValueForKeyPath(String("Phase.Correlation"));
  if (!found.empty()) {  // what a view does with what it found
    EXPECT_EQ(0, Held<Meter::MeterResultDelegate<Meter::SingleValueResult>*>(found)->GetSubscriberCount());
  }
  EXPECT_TRUE(found.empty());
  EXPECT_EQ(nullptr, Held<Controller::KeyValueCoding*>(meters->getValueForKey(String("Phase"))));

  auto first = std::make_shared<Meter::Phase::Phase>(&host, 44100.0f, kChannelConfigStereo, String("Phase"));
  auto second = std::make_shared<Meter::Phase::Phase>(&host, 44100.0f, kChannelConfigStereo, String("Phase"));
  set.Add(String("First"), first);
  set.Add(String("Second"), second);
  set.Remove(String("First"));
  EXPECT_EQ(second->GetCorrelationDelegate(), Held<Meter::MeterResultDelegate<Meter::SingleValueResult>*>(
                                                  meters->getValueForKeyPath(String("Phase.Correlation"))));
}

// A set has no tap set until one is asked for; from then on its idle pump
// enters the sources the registry publishes.
TEST(DSPSetMeters, TapSetIsMadeOnRequestAndFollowsTheRegistryOnIdle) {
  TestHost host;
  HandSet set(&host);
  MeterTest::FakeMeterDataRegistry registry;
  registry.sources[5] = {2, 48000.0f};
  set.Idle();
  EXPECT_EQ(nullptr, set.GetTapSet());
  EXPECT_EQ(0, registry.sourceQueries);

  Meter::SondrelDSPSet* taps = set.CreateTapSet(&registry);
  ASSERT_NE(nullptr, taps);
  EXPECT_EQ(taps, set.CreateTapSet(&registry));
  EXPECT_EQ(taps, set.GetTapSet());
  EXPECT_FALSE(taps->HasSource(5));
  set.Idle();
  EXPECT_TRUE(taps->HasSource(5));
  registry.sources[6] = {1, 44100.0f};
  set.Idle();
  EXPECT_TRUE(taps->HasSource(6));
  EXPECT_EQ(2, registry.sourceQueries);
}
