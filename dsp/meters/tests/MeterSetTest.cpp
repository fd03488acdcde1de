#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "dsp/meters/MeterSet.h"
#include "dsp/meters/PhaseMeter.h"
#include "dsp/meters/SondrelDSPSet.h"
#include "dsp/meters/tests/FakeMeterDataRegistry.h"
#include "dsp/meters/tests/MeterTestSupport.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/LockCounter.h"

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

// A source without a usable rate or without channels gets no elements, host
// or sink; once the registry gives it both, it does.
TEST_F(TapFixture, ASourceWithoutRateOrChannelsIsNotAttached) {
  struct Case {
    const char* what;
    int channels;
    float rate;
  } cases[] = {{"rate 0", 2, 0.0f},
               {"negative rate", 2, -48000.0f},
               {"rate not a number", 2, std::nanf("")},
               {"infinite rate", 2, INFINITY},
               {"no channels", 0, 48000.0f},
               {"negative channels", -2, 48000.0f}};
  unsigned source = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    registry.sources[++source] = {c.channels, c.rate};
    taps.UpdateSources();
    EXPECT_EQ(nullptr, taps.GetElement(source, String("A")));
    EXPECT_EQ(nullptr, taps.GetSourceHost(source));
    EXPECT_EQ(nullptr, taps.GetSourceSink(source));
    EXPECT_EQ(0, made) << "no element is made for it";
    EXPECT_TRUE(registry.sinks.empty());
  }
  registry.sources[source] = {2, 48000.0f};
  EXPECT_NE(nullptr, taps.GetElement(source, String("A")));
  EXPECT_EQ(1u, registry.subscribers[source].size());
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

namespace {

// Counts its blocks and frames, and touches neither the heap nor a lock.
// With holdNext set, its next block spins until `open` is set, so that the
// UI side can change the set in the middle of a delivery.
class CountingElement : public ElementDispatcher {
 public:
  CountingElement(ElementHost* host, const String& name, ChannelConfig config, float rate)
      : ElementDispatcher(host, name, config, 0, 0, rate, 1) {
    finishParamRegistration();
  }
  std::atomic<unsigned> blocks{0};
  std::atomic<uint64_t> frames{0};
  std::atomic<bool> holdNext{false}, held{false}, open{false};

 protected:
  void ProcessDSP(unsigned n, float**) override {
    blocks.fetch_add(1);
    frames.fetch_add(n);
    if (!holdNext.exchange(false)) return;
    held = true;
    while (!open) {
    }
  }
};

// A registry that lists only the sources of the last batch: the tap set
// enters every source it ever saw, the list itself stays short.
struct BatchRegistry : FakeMeterDataRegistry {
  std::vector<uint32_t> GetSources() override { return batch; }
  std::vector<uint32_t> batch;
};

struct CountingTaps {
  explicit CountingTaps(MeterDataRegistry* registry) : taps(registry, nullptr) {
    for (const char* name : {"A", "B"})
      taps.RegisterFactory(String(name), [name](ElementHost* h, ChannelConfig c, float r) {
        return std::static_pointer_cast<Element>(std::make_shared<CountingElement>(h, String(name), c, r));
      });
  }
  CountingElement& Make(unsigned source, const char* name) {
    return static_cast<CountingElement&>(*taps.GetElement(source, String(name)));
  }
  SondrelDSPSet taps;
};

}  // namespace

// The UI side enters new sources (thousands, in batches next to the newest
// of the sources being delivered) and makes elements for some of them while
// another thread delivers: every delivery reaches its own source's elements,
// also the deliveries to a source whose elements appeared a moment before,
// and the delivering thread neither allocates nor waits on a lock. A
// delivery side that looked sources up in the list the UI side changes loses
// some of these deliveries.
TEST(SondrelDSPSet, DeliveriesGoOnWhileTheUISideAddsSources) {
  ASSERT_TRUE(TestSupport::HeapCounter::Active());
  ASSERT_TRUE(TestSupport::LockCounter::Active());
  BatchRegistry registry;
  CountingTaps set(&registry);
  const uint32_t steady = 500000;
  registry.sources[steady] = {1, 48000.0f};
  registry.batch = {steady};
  set.taps.UpdateSources();
  CountingElement& steadyA = set.Make(steady, "A");
  CountingElement& steadyB = set.Make(steady, "B");
  std::shared_ptr<MeterDataSink> steadySink = set.taps.GetSourceSink(steady);

  // Sources whose sinks the UI side hands to the delivering thread.
  const unsigned newcomers = 72;
  std::vector<std::shared_ptr<MeterDataSink>> sinks(newcomers);
  std::vector<CountingElement*> elements(newcomers, nullptr);
  std::vector<uint32_t> ids(newcomers);
  std::atomic<unsigned> handedOver{0}, rounds{0};
  std::atomic<bool> done{false};
  std::vector<unsigned> delivered(newcomers, 0), direct(newcomers, 0);
  unsigned steadyDeliveries = 0, heap = 0, blocking = 0;

  std::thread delivering([&] {
    ElementTest::Buffers b(1, 64);
    TestSupport::HeapCounter::Begin();
    TestSupport::LockCounter::Begin();
    while (!done.load()) {
      steadySink->ReceiveData(steady, checked_value<uint64_t>(steadyDeliveries), 1, 64, b.get());
      ++steadyDeliveries;
      const unsigned known = handedOver.load();
      for (unsigned k = 0; k < known; ++k) {
        sinks[k]->ReceiveData(ids[k], checked_value<uint64_t>(), 1, 16, b.get());
        ++delivered[k];
      }
      // Many look-ups of the newest source, among which the UI side enters
      // new ones.
      if (known > 0)
        for (int n = 0; n < 32; ++n, ++direct[known - 1]) set.taps.ProcessSource(ids[known - 1], 1, b.get());
      rounds.fetch_add(1);
    }
    blocking = TestSupport::LockCounter::End().blocking;
    heap = TestSupport::HeapCounter::End();
  });

  // New sources land among the latest newcomers, so the tree is rebalanced
  // around the sources being delivered.
  uint32_t random = 12345;
  const auto near = [&random](unsigned k) {
    random = random * 1664525u + 1013904223u;
    return 1000000u + 1000u * k - 2000u + (random >> 8) % 3000u;
  };
  for (unsigned round = 0; round < newcomers * 5; ++round) {
    std::vector<uint32_t> batch;
    for (int i = 0; i < 64; ++i) batch.push_back(near(round / 5));
    if (round % 5 == 0) {
      const unsigned k = round / 5;
      ids[k] = 1000000u + 1000u * k;
      registry.sources[ids[k]] = {1, 48000.0f};
      batch.push_back(ids[k]);
    }
    registry.batch = batch;
    set.taps.UpdateSources();
    if (round % 5 == 0) {
      const unsigned k = round / 5;
      elements[k] = &set.Make(ids[k], "A");
      sinks[k] = set.taps.GetSourceSink(ids[k]);
      handedOver.store(k + 1);
    }
  }
  // Two more rounds: the last source handed over has had deliveries.
  for (const unsigned seen = rounds.load(); rounds.load() < seen + 2;) std::this_thread::yield();
  done = true;
  delivering.join();

  EXPECT_EQ(steadyDeliveries, steadyA.blocks.load());
  EXPECT_EQ(steadyDeliveries, steadyB.blocks.load());
  for (unsigned k = 0; k < newcomers; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(delivered[k] + direct[k], elements[k]->blocks.load());
    EXPECT_EQ(uint64_t(delivered[k]) * 16 + direct[k], elements[k]->frames.load());
  }
  EXPECT_EQ(0u, heap);
  EXPECT_EQ(0u, blocking);
}

// A delivery that is inside a source's elements while the UI side changes
// the set keeps working on what it started with to its end: the view it
// reads is freed only after it has moved on (the sanitizer build sees a use
// after free otherwise), and the next delivery sees the change.
TEST(SondrelDSPSet, AViewStaysValidUntilTheDeliveryReadingItEnds) {
  FakeMeterDataRegistry registry;
  registry.sources[1] = {1, 48000.0f};
  registry.sources[2] = {1, 48000.0f};
  CountingTaps set(&registry);
  set.taps.UpdateSources();
  CountingElement& gate = set.Make(1, "A");
  CountingElement& after = set.Make(1, "B");
  gate.holdNext = true;
  std::thread delivering([&] {
    ElementTest::Buffers b(1, 32);
    set.taps.ProcessSource(1, 32, b.get());
  });
  while (!gate.held) std::this_thread::yield();
  registry.sources[3] = {1, 48000.0f};
  set.taps.UpdateSources();
  CountingElement& late = set.Make(2, "A");
  set.taps.UpdateSources();
  EXPECT_EQ(0u, after.blocks.load()) << "still held";
  gate.open = true;
  delivering.join();
  EXPECT_EQ(1u, after.blocks.load());

  set.taps.UpdateSources();  // frees what the delivery held
  ElementTest::Buffers b(1, 32);
  set.taps.ProcessSource(2, 32, b.get());
  EXPECT_EQ(1u, late.blocks.load());
  EXPECT_TRUE(set.taps.HasSource(3));
}

// The bundle may be inside a delivery to a sink (it took the subscriber
// before the UI side unsubscribed) while the set goes: the set's destruction
// waits until the delivery has left the sink and the elements, and a
// delivery that comes after does nothing. Otherwise the sanitizer build sees
// the delivery work on freed memory, and the order below is wrong.
TEST(SondrelDSPSet, DestructionWaitsForTheDeliveryInside) {
  FakeMeterDataRegistry registry;
  registry.sources[1] = {1, 48000.0f};
  auto set = std::make_unique<CountingTaps>(&registry);
  set->taps.UpdateSources();
  CountingElement& gate = set->Make(1, "A");
  MeterDataSubscriber* subscriber = registry.subscribers[1].at(0);
  gate.holdNext = true;
  std::atomic<int> order{0};
  std::atomic<int> deliveryLeft{-1}, destroyed{-1};
  std::thread delivering([&] {
    ElementTest::Buffers b(1, 32);
    subscriber->OnData(1, checked_value<uint64_t>(0), 1, 32, b.get());
    deliveryLeft = order++;
  });
  while (!gate.held) std::this_thread::yield();
  std::atomic<bool> destroying{false};
  std::thread ui([&] {
    destroying = true;
    set.reset();
    destroyed = order++;
  });
  while (!destroying) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(-1, destroyed.load()) << "the set went while a delivery was inside";
  gate.open = true;
  delivering.join();
  ui.join();
  EXPECT_LT(deliveryLeft.load(), destroyed.load());
  EXPECT_TRUE(registry.subscribers[1].empty());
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
