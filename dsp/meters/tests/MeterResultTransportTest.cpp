#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "dsp/meters/MeterResultTransport.h"
#include "dsp/meters/tests/MeterTestSupport.h"
#include "tests/support/LockCounter.h"

using namespace DSP;
using namespace DSP::Meter;
using ElementTest::AllocationCounter;
using ElementTest::Buffers;
using ElementTest::TestHost;

namespace {

// A result whose size the initialiser sets, holding the block it came from.
class ProbeResult : public ResultBase {
 public:
  unsigned GetMemorySize() const override { return bytes; }
  unsigned bytes = 1000;
  unsigned block = 0;
};

// Publishes one result per processed block, numbered from 0.
class ProbeMeter : public ElementDispatcher, public MeterDelegateTables {
 public:
  DSP::MeterResultDelegateMap GetMeterResultDelegates() const override { return GetMeterDelegates(); }
  ProbeMeter(ElementHost* host, unsigned resultBytes, String name = String("Probe"))
      : ElementDispatcher(host, name, kChannelConfigStereo, 0, 0, 48000.0f, 1) {
    delegate.reset(new MeterResultDelegate<ProbeResult>(this, String("Probe stream"), [this, resultBytes](ProbeResult& r) {
      r.bytes = resultBytes;
      ++initialised;
    }));
    finishParamRegistration();
  }
  bool IsActive(ElementThreadID thread) const noexcept override { return thread == kDSPThread || uiActive; }

  std::unique_ptr<MeterResultDelegate<ProbeResult>> delegate;
  unsigned blocks = 0;
  unsigned produced = 0;
  unsigned initialised = 0;
  bool uiActive = true;
  checked_value<unsigned> offset;

 protected:
  void ProcessDSP(unsigned, float**) override {
    if (ProbeResult* r = delegate ? delegate->AcquireResult() : nullptr) {
      r->block = blocks;
      delegate->Publish(r, offset);
      ++produced;
    }
    ++blocks;
  }
};

// A view: keeps a subscription and records every delivered block number.
struct ProbeView {
  explicit ProbeView(MeterResultDelegate<ProbeResult>* d) : sentry(new MeterSubscriberSentry(d)) {
    connection = d->GetResultsSignal().connect([this](MeterDSPHolder* holder, const std::vector<ProbeResult*>& rs) {
      ++batches;
      source = holder;
      for (ProbeResult* r : rs) {
        blocks.push_back(r->block);
        stamps.push_back(r->timeStamp);
      }
    });
  }
  std::unique_ptr<MeterSubscriberSentry> sentry;
  ScopedConnection connection;
  std::vector<unsigned> blocks;
  std::vector<uint64_t> stamps;
  unsigned batches = 0;
  MeterDSPHolder* source = nullptr;
};

struct TransportFixture : ::testing::Test {
  TestHost host;
  Buffers audio{2, 64};
  void Run(ProbeMeter& m, unsigned blocks, bool pump = true) {
    for (unsigned i = 0; i < blocks; ++i) {
      host.ProcessBlock(m, 64, audio.get());
      if (pump) m.UpdateUI();
    }
  }
};

}  // namespace

TEST(MeterPoolSize, BudgetAndLimit) {
  struct Case {
    unsigned bytes;
    unsigned expected;
  } cases[] = {{1000, 512}, {100, 4096}, {600000, 0}, {512000, 1}, {3000, 170}};
  TestHost host;
  for (const Case& c : cases) {
    ProbeMeter m(&host, c.bytes);
    EXPECT_EQ(c.expected, m.delegate->GetPoolSize()) << c.bytes;
  }
}

TEST_F(TransportFixture, NothingIsAcquiredWithoutSubscriber) {
  ProbeMeter m(&host, 1000);
  Run(m, 10);
  EXPECT_EQ(0u, m.produced);
  EXPECT_EQ(0u, m.delegate->GetOpportunityCount());
}

TEST_F(TransportFixture, BatchesArriveInProductionOrderAtEveryView) {
  ProbeMeter m(&host, 1000);
  ProbeView a(m.delegate.get()), b(m.delegate.get());
  Run(m, 20);
  ASSERT_FALSE(a.blocks.empty());
  EXPECT_EQ(a.blocks, b.blocks);
  for (size_t i = 1; i < a.blocks.size(); ++i) EXPECT_EQ(a.blocks[i - 1] + 1, a.blocks[i]);
  EXPECT_EQ(m.delegate->GetHolder(), a.source);
  EXPECT_EQ(String("Probe stream"), a.source->GetName());
  // Every produced result but the ones still in flight has arrived.
  EXPECT_GE(a.blocks.size() + 2, m.produced);

  // The first view leaving changes nothing for the second.
  a.sentry.reset();
  const size_t before = b.blocks.size();
  Run(m, 5);
  EXPECT_GT(b.blocks.size(), before);
  // The last one leaving stops production.
  b.sentry.reset();
  EXPECT_EQ(0, m.delegate->GetSubscriberCount());
  const unsigned produced = m.produced;
  Run(m, 5);
  EXPECT_EQ(produced, m.produced);
}

TEST_F(TransportFixture, ResultIntervalSkipsOpportunities) {
  ProbeMeter m(&host, 1000);
  m.delegate->SetResultInterval(4);
  ProbeView v(m.delegate.get());
  Run(m, 40);
  ASSERT_GE(v.blocks.size(), 8u);
  for (size_t i = 1; i < v.blocks.size(); ++i) EXPECT_EQ(4u, v.blocks[i] - v.blocks[i - 1]);
}

TEST_F(TransportFixture, StalledPumpDropsBeyondPool) {
  // 100000-byte results give a pool of five.
  ProbeMeter m(&host, 100000);
  ProbeView v(m.delegate.get());
  Run(m, 2);
  const unsigned before = m.produced;
  Run(m, 50, false);
  EXPECT_LE(m.produced - before, 5u);
  Run(m, 6);
  // Delivery resumes once the UI side pumps again.
  EXPECT_GT(m.produced, before + 5);
}

TEST_F(TransportFixture, ResubscribingRestartsWithWholePool) {
  ProbeMeter m(&host, 100000);
  {
    ProbeView v(m.delegate.get());
    Run(m, 2);
    Run(m, 20, false);  // the pool is now exhausted and waiting
  }
  ProbeView v(m.delegate.get());
  // The setups take the pool back in a block and initialise it in the pump
  // after it; then the whole pool is available again: five results without
  // any more pumping.
  const unsigned before = m.produced;
  Run(m, 1);
  Run(m, 12, false);
  EXPECT_EQ(5u, m.produced - before);
  EXPECT_EQ(5u, m.delegate->GetPoolSize());
}

// The processing side may still be filling a result when the last view
// leaves: the pool is initialised again only in the pump after a block has
// taken every result back.
TEST_F(TransportFixture, PoolIsInitialisedOnlyAfterTheProcessingSideGaveItBack) {
  ProbeMeter m(&host, 100000);  // a pool of five
  auto v = std::make_unique<ProbeView>(m.delegate.get());
  Run(m, 4);
  ASSERT_GT(m.produced, 0u);
  const unsigned before = m.initialised;
  v.reset();
  m.UpdateUI();
  EXPECT_EQ(before, m.initialised) << "initialised before any block gave the pool back";
  Run(m, 1);
  EXPECT_EQ(before + 5, m.initialised);
}

namespace {

// A host that keeps what is posted while it processes and cancels it all at
// once, as a plug-in does with the commands in flight when its editor closes.
class CancellingHost : public TestHost {
 public:
  void CommandPosted(DSP::Element* e, DSP::DSPCommand* c) override {
    TestHost::CommandPosted(e, c);
    retained.push_back(c);
  }
  void CompleteCommand(DSP::Element* e, DSP::DSPCommand* c) override {
    TestHost::CompleteCommand(e, c);
    retained.erase(std::remove(retained.begin(), retained.end(), c), retained.end());
  }
  void CancelRetained() {
    for (DSP::DSPCommand* c : retained) c->Cancel();
    retained.clear();
  }
  std::vector<DSP::DSPCommand*> retained;
};

}  // namespace

// The last view leaves while the host processes, and the host cancels what
// is in flight before and after the setups' first pass: a view that comes
// later still receives results, as many as the pool holds.
TEST(MeterTransportCancel, AViewAfterCancelledSetupsReceivesResults) {
  for (const bool afterFirstPass : {false, true}) {
    SCOPED_TRACE(afterFirstPass ? "cancelled after the first pass" : "cancelled before any pass");
    CancellingHost host;
    Buffers audio{2, 64};
    ProbeMeter m(&host, 100000);  // a pool of five
    const auto run = [&](unsigned blocks) {
      for (unsigned i = 0; i < blocks; ++i) {
        host.ProcessBlock(m, 64, audio.get());
        m.UpdateUI();
      }
    };
    {
      ProbeView first(m.delegate.get());
      run(4);
      ASSERT_FALSE(first.blocks.empty());
      host.forceProcessing = true;
    }
    if (afterFirstPass) host.ProcessBlock(m, 64, audio.get());
    host.CancelRetained();
    host.forceProcessing = false;
    run(4);
    ProbeView again(m.delegate.get());
    run(1);
    const unsigned before = m.produced;
    for (unsigned i = 0; i < 12; ++i) host.ProcessBlock(m, 64, audio.get());
    EXPECT_EQ(5u, m.produced - before) << "the pool is not whole";
    run(12);
    EXPECT_GE(again.blocks.size(), 10u) << "the new view receives nothing";
  }
}

TEST_F(TransportFixture, TimeStampAddsPositionOffsets) {
  ProbeMeter m(&host, 1000);
  TransportInfo info;
  info.valid = 1;
  info.samplePosition = 48000;
  m.SetTransportOverride(info);
  m.SetTimeOffset(64);
  m.offset = checked_value<unsigned>(100);
  ProbeView v(m.delegate.get());
  Run(m, 6);
  ASSERT_FALSE(v.stamps.empty());
  EXPECT_EQ(48164u, v.stamps.front());
  info.samplePosition = 0;
  m.SetTransportOverride(info);
  v.stamps.clear();
  Run(m, 4);
  ASSERT_FALSE(v.stamps.empty());
  EXPECT_EQ(164u, v.stamps.back());
}

TEST_F(TransportFixture, InactiveElementDeliversNothingButKeepsRecycling) {
  ProbeMeter m(&host, 100000);
  m.uiActive = false;
  ProbeView v(m.delegate.get());
  Run(m, 30);
  EXPECT_TRUE(v.blocks.empty());
  EXPECT_GT(m.produced, 20u);  // far more than the pool of five
}

TEST_F(TransportFixture, DelegateGoneBeforeView) {
  ProbeMeter m(&host, 1000);
  ProbeView v(m.delegate.get());
  Run(m, 4);
  m.delegate.reset();
  EXPECT_EQ(nullptr, v.sentry->GetDelegate());
  Run(m, 4);  // the orphaned shuttle is deleted by the pump, never executed
  v.sentry.reset();
}

// The last view leaves and the stream goes before its setup came back (an
// element that rebuilds its streams): the setup's passes still run, on a
// pool that outlives the stream, and initialise nothing.
TEST_F(TransportFixture, DelegateGoneWhileItsSetupIsInFlight) {
  ProbeMeter m(&host, 100000);
  auto v = std::make_unique<ProbeView>(m.delegate.get());
  Run(m, 4);
  v.reset();
  const unsigned before = m.initialised;
  m.delegate.reset();
  Run(m, 4);
  EXPECT_EQ(before, m.initialised);
  EXPECT_EQ(host.posted, host.completed);
}

TEST_F(TransportFixture, SecondDelegateOfSameNameReplacesFirst) {
  ProbeMeter m(&host, 1000);
  MeterResultDelegate<ProbeResult> second(&m, String("Probe stream"));
  EXPECT_EQ(&second, m.GetMeterDelegateBases()[String("Probe stream")]);
  auto table = m.GetMeterDelegates();
  EXPECT_EQ(&second, boost::any_cast<MeterResultDelegate<ProbeResult>*>(table[String("Probe stream")]));
}

TEST_F(TransportFixture, AudioThreadNeverAllocates) {
  ProbeMeter m(&host, 1000);
  ProbeView v(m.delegate.get());
  host.offsets.reserve(1000);  // the test host's own record of sub-block offsets
  Run(m, 4);
  unsigned allocations = 0;
  for (unsigned i = 0; i < 200; ++i) {
    AllocationCounter::Begin();
    host.ProcessBlock(m, 64, audio.get());
    allocations += AllocationCounter::End();
    m.UpdateUI();
  }
  EXPECT_EQ(0u, allocations);
  EXPECT_GT(v.blocks.size(), 190u);
}

namespace {

// A result that owns its payload: the initialiser replaces it, the meter
// fills every word with the block number and then the check field.
class CheckedResult : public ResultBase {
 public:
  static constexpr unsigned kWords = 256;
  static constexpr uint32_t kFresh = 0xFFFFFFFFu;
  unsigned GetMemorySize() const override { return 4000; }
  bool IsWhole() const {
    if (payload.size() != kWords || check == kFresh) return false;
    for (uint32_t w : payload)
      if (w != check) return false;
    return true;
  }
  std::vector<uint32_t> payload;
  uint32_t check = kFresh;
};

class CheckedMeter : public ElementDispatcher {
 public:
  explicit CheckedMeter(ElementHost* host)
      : ElementDispatcher(host, String("Checked"), kChannelConfigStereo, 0, 0, 48000.0f, 1) {
    delegate.reset(new MeterResultDelegate<CheckedResult>(this, String("Checked stream"), [](CheckedResult& r) {
      r.payload = std::vector<uint32_t>(CheckedResult::kWords, CheckedResult::kFresh);
      r.check = CheckedResult::kFresh;
    }));
    finishParamRegistration();
  }
  bool IsActive(ElementThreadID) const noexcept override { return true; }
  std::unique_ptr<MeterResultDelegate<CheckedResult>> delegate;
  std::atomic<unsigned> blocks{0};

 protected:
  void ProcessDSP(unsigned, float**) override {
    const unsigned block = blocks.load(std::memory_order_relaxed);
    if (CheckedResult* r = delegate->AcquireResult()) {
      for (uint32_t& w : r->payload) w = block;
      r->check = block;
      delegate->Publish(r);
    }
    blocks.store(block + 1, std::memory_order_release);
  }
};

// The test host without its record of sub-block offsets, which allocates.
class QuietHost : public TestHost {
 public:
  void SetSampleOffset(unsigned) override {}
};

}  // namespace

// Views subscribe and unsubscribe on the UI side, and the UI side reads and
// sets the stream's state, while another thread processes and publishes.
// Every delivered result is whole and comes from this holder; the processing
// side never allocates or waits. A setup that re-initialised the pool while
// the processing side still filled results wrote into (and, here, freed) the
// payload under it: the ThreadSanitizer tree reports that race, the
// AddressSanitizer tree the use after free.
TEST(MeterTransportThreads, ViewsComeAndGoWhileAnotherThreadPublishes) {
  ASSERT_TRUE(TestSupport::LockCounter::Active());
  QuietHost host;
  CheckedMeter m(&host);
  MeterResultDelegate<CheckedResult>& d = *m.delegate;
  std::atomic<bool> stop{false};
  unsigned heap = 99;
  TestSupport::LockCounts locks;
  std::thread audio([&] {
    Buffers b(2, 64);
    AllocationCounter::Begin();
    TestSupport::LockCounter::Begin();
    while (!stop.load()) {
      host.TryProcessBlock(m, 64, b.get());
      std::this_thread::sleep_for(std::chrono::microseconds(100));  // paced as a device paces it
    }
    locks = TestSupport::LockCounter::End();
    heap = AllocationCounter::End();
  });

  unsigned delivered = 0, broken = 0, foreign = 0, opportunities = 0;
  bool primed = false;
  auto record = [&](MeterDSPHolder* holder, const std::vector<CheckedResult*>& rs) {
    for (CheckedResult* r : rs) {
      ++delivered;
      if (!r->IsWhole()) ++broken;
      if (r->source != holder || holder != d.GetHolder()) ++foreign;
    }
  };
  ScopedConnection connection = d.GetResultsSignal().connect(record);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  auto pumpBlocks = [&](unsigned n) {
    const unsigned until = m.blocks.load() + n;
    while (m.blocks.load() < until && std::chrono::steady_clock::now() < deadline) {
      m.UpdateUI();
      std::this_thread::yield();
    }
  };
  // Up to 100 blocks for the first delivery of a new subscription.
  auto pumpUntilDelivered = [&] {
    const unsigned before = delivered;
    for (unsigned i = 0; i < 100 && delivered == before; ++i) pumpBlocks(1);
    return delivered > before;
  };
  const unsigned kRounds = 200;
  unsigned deliveringRounds = 0;
  for (unsigned round = 0; round < kRounds; ++round) {
    {
      MeterSubscriberSentry view(&d);
      d.SetResultInterval(1 + round % 2);
      if (pumpUntilDelivered()) ++deliveringRounds;
      pumpBlocks(round % 4);
      if (round % 3 == 0) {
        MeterSubscriberSentry second(&d);
        pumpBlocks(1);
      }
      primed = primed || d.IsPrimed();
      opportunities = d.GetOpportunityCount();
    }
    pumpBlocks(round % 4);
  }
  stop = true;
  audio.join();
  m.UpdateUI();
  EXPECT_TRUE(primed);
  EXPECT_GT(opportunities, 0u);
  EXPECT_EQ(kRounds, deliveringRounds);
  EXPECT_EQ(0u, broken);
  EXPECT_EQ(0u, foreign);
  EXPECT_EQ(0u, heap);
  EXPECT_EQ(0u, locks.blocking);
}
