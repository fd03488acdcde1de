// The maximizer's metering reaches a subscriber through the meter transport:
// one result per 50 samples on each stream, counted across host blocks, with
// the gains the limiter applied, and nothing allocated while it runs.

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ModulesTestSupport.h"
#include "dsp/modules/MaximizerProcessor.h"

using DSP::Meter::MeterDSPHolder;
using DSP::Meter::MeterResultDelegate;
using DSP::Meter::MeterSubscriberSentry;
using DSP::Meter::SingleValueResult;
using DSP::Meter::TraceResult;
using ModulesTest::HeapCounter;
using ModulesTest::TestHost;
typedef DSP::Shared::ZAV::Maximizer Processor;

namespace {

template <typename R>
struct View {
  explicit View(MeterResultDelegate<R>* d) : sentry(new MeterSubscriberSentry(d)) {
    connection = d->GetResultsSignal().connect([this](MeterDSPHolder*, const std::vector<R*>& rs) {
      for (R* r : rs) got.push_back(*r);
    });
  }
  std::unique_ptr<MeterSubscriberSentry> sentry;
  ScopedConnection connection;
  std::vector<R> got;
};

struct Fixture {
  Fixture() : host(512), m(&host, 48000.0f, DSP::kChannelConfigStereo) {
    host.Reserve(m.GetPoolMemorySize());
    m.SetFloatParam(DSP::kDSPThread, Processor::kThreshold, -12.0f);
  }
  // Blocks of n samples of a sine of the amplitude, the UI side taking what
  // arrived after each; counts the heap calls of the processing side.
  void Run(unsigned blocks, unsigned n, float amplitude) {
    ModulesTest::Buffers b(2, n);
    for (unsigned k = 0; k < blocks; ++k) {
      for (unsigned i = 0; i < n; ++i)
        b.data[0][i] = b.data[1][i] = amplitude * float(std::sin(0.05 * double(position + i)));
      HeapCounter::Begin();
      host.ProcessBlock(m, n, b.get());
      heapCalls += HeapCounter::End();
      position += n;
      m.UpdateUI();
    }
    m.UpdateUI();
  }
  TestHost host;
  Processor m;
  uint64_t position = 0;
  unsigned heapCalls = 0;
};

}  // namespace

TEST(LimiterMetering, StreamsCountFiftySamplesAcrossBlocksWithoutAllocating) {
  Fixture f;
  // Listed in the element's delegate table by name.
  EXPECT_EQ(5u, f.m.GetMeterDelegates().size());
  EXPECT_EQ(1u, f.m.GetMeterDelegates().count(String("Maximizer Gain Reduction Value Stream")));
  View<SingleValueResult> gains(f.m.GetGainReductionValue());
  View<SingleValueResult> held(f.m.GetGainReductionPeakHoldValue());
  View<TraceResult> trace(f.m.GetGainReductionTrace());
  f.Run(1, 120, 0.1f);  // sets up the transport: 2 results, 20 samples counted
  f.heapCalls = 0;
  const size_t before = gains.got.size();
  f.Run(10, 120, 0.1f);  // 1200 more samples: 24 results per stream
  EXPECT_EQ(0u, f.heapCalls);
  EXPECT_EQ(before + 24u, gains.got.size());
  ASSERT_FALSE(gains.got.empty());
  // Far below the threshold: no gain reduction, the peak hold at its floor.
  for (const SingleValueResult& r : gains.got) {
    EXPECT_FLOAT_EQ(1.0f, r.value);
    EXPECT_EQ(50u, r.count);
  }
  for (const SingleValueResult& r : held.got) EXPECT_FLOAT_EQ(1.0f, r.value);
  // 24 dB over the threshold: the gain reduction arrives, held at its lowest.
  f.Run(40, 120, 4.0f);
  ASSERT_FALSE(trace.got.empty());
  float lowest = 1.0f;
  for (const SingleValueResult& r : gains.got) lowest = std::min(lowest, r.value);
  EXPECT_LT(lowest, 0.1f);
  EXPECT_NEAR(lowest, held.got.back().value, 1e-6f);
  EXPECT_LT(trace.got.back().value, 0.2f);
}
