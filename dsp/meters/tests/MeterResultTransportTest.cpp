#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dsp/meters/MeterResultTransport.h"
#include "dsp/meters/tests/MeterTestSupport.h"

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
    delegate.reset(new MeterResultDelegate<ProbeResult>(this, String("Probe stream"),
                                                        [resultBytes](ProbeResult& r) { r.bytes = resultBytes; }));
    finishParamRegistration();
  }
  bool IsActive(ElementThreadID thread) const noexcept override { return thread == kDSPThread || uiActive; }

  std::unique_ptr<MeterResultDelegate<ProbeResult>> delegate;
  unsigned blocks = 0;
  unsigned produced = 0;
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
  // The whole pool is available again: five results without any pumping.
  const unsigned before = m.produced;
  Run(m, 12, false);
  EXPECT_EQ(5u, m.produced - before);
  EXPECT_EQ(5u, m.delegate->GetPoolSize());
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
