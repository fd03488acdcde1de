#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "dsp/meters/MeterSet.h"
#include "dsp/meters/PhaseMeter.h"
#include "dsp/meters/SondrelDSPSet.h"
#include "dsp/meters/tests/FakeMeterDataRegistry.h"
#include "dsp/meters/tests/MeterTestSupport.h"

using namespace DSP;
using namespace DSP::Meter;
using ElementTest::TestHost;
using MeterTest::FakeMeterDataRegistry;

namespace {

// An element that records what reaches it; its order of processing goes
// into a shared log.
class ProbeElement : public ElementDispatcher, public MeterDelegateTables {
 public:
  DSP::MeterResultDelegateMap GetMeterResultDelegates() const override { return GetMeterDelegates(); }
  ProbeElement(ElementHost* host, const String& name, ChannelConfig config, float rate, std::vector<String>* log)
      : ElementDispatcher(host, name, config, 0, 0, rate, 1), log_(log) {
    finishParamRegistration();
  }
  std::vector<unsigned> frames;
  std::vector<int64_t> positions;
  int resets = 0;

 protected:
  void ProcessDSP(unsigned n, float**) override {
    frames.push_back(n);
    TransportInfo info;
    GetTransportInfo(info);
    positions.push_back(info.valid ? info.samplePosition : -1);
    if (log_) log_->push_back(GetName());
  }
  void ResetDSP() override { ++resets; }

 private:
  std::vector<String>* log_;
};

// Counts the heap calls of its lifetime into `total` when `on`.
struct AllocationCounterScope {
  AllocationCounterScope(bool on, unsigned& total) : on_(on), total_(total) {
    if (on_) ElementTest::AllocationCounter::Begin();
  }
  ~AllocationCounterScope() {
    if (on_) total_ += ElementTest::AllocationCounter::End();
  }
  bool on_;
  unsigned& total_;
};

template <typename T>
T* Held(const boost::any& value) {
  return boost::any_cast<T*>(value);
}

}  // namespace

TEST(MeterSet, ElementMetersByKeyPath) {
  TestHost host;
  auto phase = std::make_shared<Phase::Phase>(&host, 48000.0f, kChannelConfigStereo, String("Phase"));
  MeterSet set;
  set.AddElementMeters(phase.get(), phase);
  EXPECT_EQ(phase->GetCorrelationDelegate(),
            Held<MeterResultDelegate<SingleValueResult>>(set.getValueForKeyPath(String("Phase.Correlation"))));
  EXPECT_EQ(phase->GetTraceDelegate(),
            Held<MeterResultDelegate<TraceResult>>(set.getValueForKeyPath(String("Phase.Correlation Trace"))));

  // Unknown names are entered: empty values, listed among the keys.
  auto* collection = Held<Controller::KeyValueCoding>(set.getValueForKey(String("Phase")));
  ASSERT_NE(nullptr, collection);
  EXPECT_TRUE(collection->getValueForKey(String("Nope")).empty());
  EXPECT_EQ(1u, collection->getAllKeys().count(String("Nope")));
  EXPECT_EQ(nullptr, Held<Controller::KeyValueCoding>(set.getValueForKey(String("Missing"))));
  EXPECT_EQ((std::set<String>{String("Missing"), String("Phase")}), set.getAllKeys());
  EXPECT_TRUE(set.getValueForKeyPath(String("Missing.Correlation")).empty());
}

TEST(MeterSet, AddingAnElementAgainReplacesItsCollection) {
  TestHost host;
  ProbeElement first(&host, String("Meter"), kChannelConfigStereo, 48000.0f, nullptr);
  first.MeterDelegateTable()[String("Old")] = boost::any(1);
  MeterSet set;
  set.AddElementMeters(&first, nullptr);
  ProbeElement second(&host, String("Meter"), kChannelConfigStereo, 48000.0f, nullptr);
  second.MeterDelegateTable()[String("New")] = boost::any(2);
  set.AddElementMeters(&second, nullptr);
  auto* collection = Held<Controller::KeyValueCoding>(set.getValueForKey(String("Meter")));
  ASSERT_NE(nullptr, collection);
  EXPECT_EQ(std::set<String>{String("New")}, collection->getAllKeys());
  EXPECT_EQ(2, boost::any_cast<int>(set.getValueForKeyPath(String("Meter.New"))));
  // The collection is a copy: later changes of the element's table do not show.
  second.MeterDelegateTable()[String("Later")] = boost::any(3);
  EXPECT_TRUE(set.getValueForKeyPath(String("Meter.Later")).empty());
}

namespace {

struct TapFixture : ::testing::Test {
  TapFixture() : taps(&registry, nullptr) {
    registry.sources[4] = {2, 44100.0f};
    registry.sources[9] = {1, 96000.0f};
    for (const char* name : {"B", "A"}) {
      taps.RegisterFactory(String(name), [this, name](ElementHost* h, ChannelConfig config, float rate) {
        ++made;
        configs.push_back(config);
        rates.push_back(rate);
        auto e = std::make_shared<ProbeElement>(h, String(name), config, rate, &log);
        return std::static_pointer_cast<Element>(e);
      });
    }
  }
  ProbeElement* Probe(unsigned source, const char* name) {
    return static_cast<ProbeElement*>(taps.GetElement(source, String(name)).get());
  }
  void Deliver(unsigned source, unsigned frames, checked_value<uint64_t> position) {
    ElementTest::Buffers b(unsigned(registry.sources[source].channels), frames);
    registry.Deliver(source, position, registry.sources[source].channels, int(frames), b.get());
  }

  FakeMeterDataRegistry registry;
  SondrelDSPSet taps;
  int made = 0;
  std::vector<ChannelConfig> configs;
  std::vector<float> rates;
  std::vector<String> log;
};

}  // namespace

TEST_F(TapFixture, ElementsAreMadeOnceForListedSources) {
  EXPECT_EQ(nullptr, taps.GetElement(4, String("A")));
  EXPECT_FALSE(taps.HasSource(4));
  EXPECT_EQ(nullptr, taps.GetSourceHost(4)) << "no host for an unlisted source";
  EXPECT_TRUE(registry.sinks.empty());

  taps.UpdateSources();
  EXPECT_TRUE(taps.HasSource(4));
  EXPECT_EQ(nullptr, taps.GetElement(4, String("Unregistered")));
  EXPECT_EQ(nullptr, taps.GetSourceHost(4));

  std::shared_ptr<Element> a = taps.GetElement(4, String("A"));
  ASSERT_NE(nullptr, a);
  EXPECT_EQ(a, taps.GetElement(4, String("A")));
  EXPECT_EQ(1, made);
  EXPECT_EQ(kChannelConfigStereo, configs[0]);
  EXPECT_EQ(44100.0f, rates[0]);
  ASSERT_NE(nullptr, taps.GetSourceHost(4));
  // The sink registered and subscribed at once.
  auto sink = taps.GetSourceSink(4);
  ASSERT_NE(nullptr, sink);
  ASSERT_TRUE(sink->GetSinkID().valid());
  EXPECT_EQ(1u, registry.subscribers[4].size());

  taps.GetElement(9, String("B"));
  EXPECT_EQ(kChannelConfigMono, configs[1]);
  EXPECT_EQ(96000.0f, rates[1]);
  EXPECT_EQ(2u, registry.sinks.size()) << "one sink per source";
}

TEST_F(TapFixture, DeliveriesDriveTheSourcesElementsInNameOrder) {
  taps.UpdateSources();
  ProbeElement* b = Probe(4, "B");
  ProbeElement* a = Probe(4, "A");
  ProbeElement* other = Probe(9, "A");
  Deliver(4, 300, checked_value<uint64_t>(48000));
  EXPECT_EQ((std::vector<String>{String("A"), String("B")}), log);
  EXPECT_EQ(std::vector<unsigned>{300}, a->frames);
  EXPECT_EQ(std::vector<unsigned>{300}, b->frames);
  EXPECT_TRUE(other->frames.empty());
  // The host answers the delivered position while the block runs.
  EXPECT_EQ(48000, a->positions[0]);
  EXPECT_FALSE(taps.GetSourceSink(4)->GetTimeInfo().valid()) << "only valid during the block";

  // A block without a position leaves the stored one as it was.
  Deliver(4, 10, checked_value<uint64_t>());
  EXPECT_EQ(48000, a->positions[1]);
  EXPECT_EQ(checked_value<uint64_t>(48000), taps.GetSourceHost(4)->GetSamplePosition());
}

TEST_F(TapFixture, ResetsReachEachElementOnce) {
  taps.ResetSource(4);  // unlisted before this: nothing to reset, but now listed
  taps.UpdateSources();
  ProbeElement* a = Probe(4, "A");
  ProbeElement* b = Probe(4, "B");
  const int aBefore = a->resets, bBefore = b->resets;
  taps.ResetSource(4);
  EXPECT_EQ(aBefore + 1, a->resets);
  EXPECT_EQ(bBefore + 1, b->resets);
  taps.ResetSource(77);  // never listed
  EXPECT_FALSE(taps.HasSource(77));
}

TEST_F(TapFixture, AResetFromTheDeliveringSideLeavesTheSourceListAlone) {
  taps.UpdateSources();
  ProbeElement* a = Probe(4, "A");
  const int queries = registry.sourceQueries;
  const int before = a->resets;
  registry.Notify(4, 3);  // any code beyond 2 is a reset
  EXPECT_EQ(before + 1, a->resets);
  EXPECT_EQ(queries, registry.sourceQueries) << "the source list belongs to the UI side";
}

TEST_F(TapFixture, CommandsPostedToASourceRunOnItsNextDelivery) {
  struct Probe : DSPCommand {
    explicit Probe(std::vector<String>* log) : log(log) {}
    bool ExecuteDSP() override {
      log->push_back(String("dsp"));
      return true;
    }
    bool ExecuteUI() override {
      log->push_back(String("ui"));
      return false;
    }
    std::vector<String>* log;
  };
  std::vector<String> steps;
  taps.UpdateSources();
  taps.GetElement(4, String("A"));
  taps.PostCommandToSource(4, new Probe(&steps));
  EXPECT_TRUE(steps.empty());
  Deliver(4, 8, checked_value<uint64_t>(0));
  EXPECT_EQ(std::vector<String>{String("dsp")}, steps);
  taps.UpdateSources();
  EXPECT_EQ((std::vector<String>{String("dsp"), String("ui")}), steps);
  // A source without a sink takes nothing; the command is not leaked.
  taps.PostCommandToSource(9, new Probe(&steps));
  EXPECT_EQ(2u, steps.size());
}

TEST_F(TapFixture, SinkNotificationsAreSignalled) {
  taps.UpdateSources();
  taps.GetElement(4, String("A"));
  auto sink = taps.GetSourceSink(4);
  std::vector<unsigned> seen;
  ScopedConnection c0 = sink->SinkSignal(0).connect([&](unsigned v) { seen.push_back(v); });
  ScopedConnection c2 = sink->SinkSignal(2).connect([&](unsigned v) { seen.push_back(100 + v); });
  MeterDataSinkEvents* events = registry.sinks.begin()->second;
  events->OnSinkNotification0(5);
  events->OnSinkNotification1(6);
  events->OnSinkNotification2(7);
  EXPECT_EQ((std::vector<unsigned>{5, 107}), seen);
}

TEST_F(TapFixture, EmptyFactoryRaisesAndDestructionUnsubscribes) {
  taps.RegisterFactory(String("Empty"), SondrelDSPSet::Factory());
  taps.UpdateSources();
  EXPECT_THROW(taps.GetElement(4, String("Empty")), std::bad_function_call);
  {
    SondrelDSPSet local(&registry, nullptr);
    local.RegisterFactory(String("A"), [](ElementHost* h, ChannelConfig c, float r) {
      return std::static_pointer_cast<Element>(std::make_shared<ProbeElement>(h, String("A"), c, r, nullptr));
    });
    local.UpdateSources();
    local.GetElement(9, String("A"));
    EXPECT_EQ(1u, registry.subscribers[9].size());
  }
  EXPECT_TRUE(registry.subscribers[9].empty());
  EXPECT_FALSE(registry.unregistered.empty());
}

TEST_F(TapFixture, DeliveringDoesNotAllocate) {
  taps.RegisterFactory(String("Phase"), [](ElementHost* h, ChannelConfig c, float r) {
    return std::static_pointer_cast<Element>(std::make_shared<Phase::Phase>(h, r, c, String("Phase")));
  });
  taps.UpdateSources();
  auto phase = std::static_pointer_cast<Phase::Phase>(taps.GetElement(4, String("Phase")));
  ASSERT_NE(nullptr, phase);
  MeterSubscriberSentry view(phase->GetCorrelationDelegate());
  ElementTest::Buffers b(2, 1024);
  for (unsigned i = 0; i < 1024; ++i) b.data[0][i] = b.data[1][i] = float(std::sin(0.05 * i));
  unsigned heapCalls = 0;
  for (int k = 0; k < 30; ++k) {
    AllocationCounterScope count(k >= 5, heapCalls);
    registry.Deliver(4, checked_value<uint64_t>(uint64_t(k) * 1024), 2, 1024, b.get());
  }
  phase->UpdateUI();
  EXPECT_EQ(0u, heapCalls);
}

TEST(SondrelElementHost, PositionComesFromTheProviderWhenThereIsOne) {
  TestHost parent;
  SondrelElementHost own;
  EXPECT_TRUE(own.IsProcessing());
  EXPECT_TRUE(own.IsOfflineMode());
  EXPECT_TRUE(own.CanRunUICommands());
  own.SetOfflineMode(false);
  EXPECT_FALSE(own.CanRunUICommands());
  own.SetSamplePosition(checked_value<uint64_t>(12));
  TransportInfo info;
  own.GetTransportInfo(info);
  EXPECT_EQ(12, info.samplePosition);
  EXPECT_FALSE(info.playing);

  SondrelElementHost provided([]() { return checked_value<uint64_t>(99); });
  provided.SetSamplePosition(checked_value<uint64_t>(12));
  EXPECT_EQ(checked_value<uint64_t>(99), provided.GetSamplePosition());
  own.Notify(0);
  own.Notify(1);
  EXPECT_EQ(2u, own.GetNotificationCount());
}
