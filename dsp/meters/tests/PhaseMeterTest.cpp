#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "dsp/meters/PhaseMeter.h"
#include "dsp/meters/tests/MeterTestSupport.h"
#include "dsp/meters/tests/ResultCollector.h"

using namespace DSP;
using namespace DSP::Meter;
using DSP::Meter::Phase::BalanceResult;
using DSP::Meter::Phase::CorrelationResult;
using ElementTest::AllocationCounter;
using ElementTest::TestHost;
using MeterTest::ResultCollector;

namespace {

typedef std::function<float(unsigned, uint64_t)> Signal2;

// A phase meter fed in blocks; every view subscribes before the first block.
struct PhaseRun {
  explicit PhaseRun(ChannelConfig config = kChannelConfigStereo, float rate = 48000.0f)
      : meter(&host, rate, config, String("Phase")),
        channels(meter.GetNumChannels()),
        correlations(meter.GetCorrelationResultDelegate()),
        balances(meter.GetBalanceResultDelegate()),
        trace(meter.GetTraceDelegate()),
        correlation(meter.GetCorrelationDelegate()),
        balance(meter.GetBalanceDelegate()) {}

  void Feed(unsigned blocks, unsigned n, const Signal2& f) {
    ElementTest::Buffers b(channels, n);
    for (unsigned k = 0; k < blocks; ++k) {
      for (unsigned c = 0; c < channels; ++c)
        for (unsigned i = 0; i < n; ++i) b.data[c][i] = f(c, position + i);
      host.ProcessBlock(meter, n, b.get());
      meter.UpdateUI();
      position += n;
    }
  }

  TestHost host;
  Phase::Phase meter;
  unsigned channels;
  uint64_t position = 0;
  ResultCollector<CorrelationResult> correlations;
  ResultCollector<BalanceResult> balances;
  ResultCollector<TraceResult> trace;
  ResultCollector<SingleValueResult> correlation;
  ResultCollector<SingleValueResult> balance;
};

float Sine(uint64_t i, double phase = 0.0) {
  return float(0.5 * std::sin(2.0 * M_PI * 1000.0 * double(i) / 48000.0 + phase));
}

}  // namespace

TEST(PhaseMeter, CorrelationOfChannelRelations) {
  struct Case {
    const char* name;
    Signal2 signal;
    float expected;
    float tolerance;
  } cases[] = {
      {"identical", [](unsigned, uint64_t i) { return Sine(i); }, 1.0f, 1e-4f},
      {"inverted", [](unsigned c, uint64_t i) { return c == 0 ? Sine(i) : -Sine(i); }, -1.0f, 1e-4f},
      {"quadrature", [](unsigned c, uint64_t i) { return Sine(i, c == 0 ? 0.0 : M_PI / 2); }, 0.0f, 0.02f},
      {"second silent", [](unsigned c, uint64_t i) { return c == 0 ? Sine(i) : 0.0f; }, 0.0f, 0.0f},
      {"silence", [](unsigned, uint64_t) { return 0.0f; }, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhaseRun run;
    run.Feed(100, 512, c.signal);  // about a second: many time constants of 50 ms
    ASSERT_FALSE(run.correlation.results.empty());
    EXPECT_NEAR(c.expected, run.correlation.Last().value, c.tolerance);
    ASSERT_FALSE(run.trace.results.empty());
    EXPECT_NEAR(c.expected, run.trace.Last().value, c.tolerance);
  }
}

TEST(PhaseMeter, UncorrelatedNoiseReadsNearZero) {
  PhaseRun run;
  std::mt19937 gen(7);
  std::normal_distribution<float> noise(0.0f, 0.2f);
  run.Feed(200, 512, [&](unsigned, uint64_t) { return noise(gen); });
  ASSERT_GT(run.correlation.results.size(), 50u);
  double mean = 0;
  const size_t tail = 50;
  for (size_t i = run.correlation.results.size() - tail; i < run.correlation.results.size(); ++i)
    mean += run.correlation.results[i].value;
  EXPECT_NEAR(0.0, mean / tail, 0.1);
}

TEST(PhaseMeter, TracePointsFollowTheUpdateGrid) {
  // At 48 kHz one value per 960 frames: 512-frame blocks complete 0 or 1.
  PhaseRun run;
  EXPECT_EQ(960u, run.meter.GetUpdateInterval());
  // A block's results reach the UI with the next block: 8192 frames deliver
  // the values completed at frames 959, 1919, ... 7679.
  run.Feed(16, 512, [](unsigned, uint64_t i) { return Sine(i); });
  ASSERT_EQ(8u, run.trace.results.size());
  ASSERT_EQ(8u, run.correlation.results.size());
  for (size_t k = 0; k < run.trace.results.size(); ++k) {
    const TraceResult& t = run.trace.results[k];
    EXPECT_EQ(960u, t.count);
    EXPECT_EQ(960u, run.correlation.results[k].count);
    // Offset in the block of the completing frame plus one interval (the
    // test host has no transport position).
    const uint64_t frame = 960 * (k + 1) - 1;
    EXPECT_EQ(frame % 512 + 960, t.timeStamp) << k;
    EXPECT_EQ(t.timeStamp, run.correlation.results[k].timeStamp);
  }
  // Stereo: pairs (0,0), (0,1), (1,1) each complete a value on the same frame.
  ASSERT_EQ(24u, run.correlations.results.size());
  EXPECT_EQ(0u, run.correlations.results[0].first);
  EXPECT_EQ(0u, run.correlations.results[0].second);
  EXPECT_EQ(0u, run.correlations.results[1].first);
  EXPECT_EQ(1u, run.correlations.results[1].second);
  EXPECT_EQ(1u, run.correlations.results[2].first);
  EXPECT_EQ(1u, run.correlations.results[2].second);
  EXPECT_EQ(960u, run.correlations.results[1].count);

  PhaseRun at44(kChannelConfigStereo, 44100.0f);
  EXPECT_EQ(882u, at44.meter.GetUpdateInterval());
}

TEST(PhaseMeter, BalanceOfOneSidedAndEqualSignals) {
  struct Case {
    const char* name;
    float left, right;
    float expected;
  } cases[] = {{"left only", 0.5f, 0.0f, -1.0f}, {"right only", 0.0f, 0.5f, 1.0f}, {"equal", 0.5f, 0.5f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhaseRun run;
    // 61 blocks deliver the values of the first 60.
    run.Feed(61, 512, [&](unsigned ch, uint64_t i) { return (ch == 0 ? c.left : c.right) * Sine(i) * 2.0f; });
    // Every block posts one balance value; the other stream every 50th.
    ASSERT_EQ(60u, run.balance.results.size());
    EXPECT_EQ(1u, run.balances.results.size());
    EXPECT_NEAR(c.expected, run.balance.Last().value, 1e-3f);
    EXPECT_NEAR(c.expected, run.balances.Last().balance, 1e-3f);
    EXPECT_EQ(512u, run.balance.Last().count);
    EXPECT_GT(std::fabs(c.expected), std::fabs(run.balance.Last().value) - 1e-6f) << "bounded by 1";
  }
}

TEST(PhaseMeter, MonoMeasuresTheChannelWithItselfAndNoBalance) {
  PhaseRun run(kChannelConfigMono);
  run.Feed(20, 512, [](unsigned, uint64_t i) { return Sine(i) * 0.1f; });
  ASSERT_FALSE(run.trace.results.empty());
  EXPECT_NEAR(1.0f, run.trace.Last().value, 1e-4f);
  EXPECT_NEAR(1.0f, run.correlation.Last().value, 1e-4f);
  for (const CorrelationResult& r : run.correlations.results) {
    EXPECT_EQ(0u, r.first);
    EXPECT_EQ(0u, r.second);
  }
  EXPECT_TRUE(run.balance.results.empty());
  EXPECT_TRUE(run.balances.results.empty());
  EXPECT_EQ(0.0f, run.meter.GetBalance());
}

TEST(PhaseMeter, WideLayoutsMeasureEveryPairWithoutTrace) {
  PhaseRun run(ChannelConfigForChannelCount(3));
  ASSERT_EQ(3u, run.channels);
  // Channel 2 is channel 0 inverted; channel 1 is silent.
  run.Feed(20, 512, [](unsigned c, uint64_t i) { return c == 0 ? Sine(i) : c == 2 ? -Sine(i) : 0.0f; });
  EXPECT_TRUE(run.trace.results.empty());
  EXPECT_TRUE(run.correlation.results.empty());
  std::vector<std::vector<float>> last(3, std::vector<float>(3, 99.0f));
  for (const CorrelationResult& r : run.correlations.results) {
    ASSERT_LE(r.first, r.second);
    last[r.first][r.second] = r.value;
  }
  EXPECT_NEAR(1.0f, last[0][0], 1e-4f);
  EXPECT_EQ(0.0f, last[0][1]);
  EXPECT_NEAR(-1.0f, last[0][2], 1e-4f);
  EXPECT_EQ(0.0f, last[1][1]) << "a silent channel with itself";
  EXPECT_NEAR(1.0f, last[2][2], 1e-4f);
  // The balance still uses the first two channels.
  EXPECT_NEAR(-1.0f, run.balance.Last().value, 1e-3f);
}

TEST(PhaseMeter, SwitchesGateTheirPasses) {
  PhaseRun run;
  run.meter.SetBoolParam(kUIThread, Phase::Phase::kEnableCorrelation, false);
  run.Feed(20, 512, [](unsigned, uint64_t i) { return Sine(i); });
  EXPECT_TRUE(run.correlations.results.empty());
  EXPECT_TRUE(run.trace.results.empty());
  EXPECT_TRUE(run.correlation.results.empty());
  EXPECT_EQ(19u, run.balance.results.size());

  run.meter.SetBoolParam(kUIThread, Phase::Phase::kEnableCorrelation, true);
  run.meter.SetBoolParam(kUIThread, Phase::Phase::kEnableBalance, false);
  run.Feed(20, 512, [](unsigned, uint64_t i) { return Sine(i); });
  EXPECT_FALSE(run.correlation.results.empty());
  EXPECT_EQ(20u, run.balance.results.size()) << "only the last block before the switch";
}

TEST(PhaseMeter, ResetClearsTheBalanceButKeepsCorrelationState) {
  PhaseRun run;
  run.Feed(30, 512, [](unsigned c, uint64_t i) { return c == 0 ? Sine(i) : 0.0f; });
  EXPECT_LT(run.meter.GetBalance(), -0.9f);
  run.meter.Reset();
  EXPECT_EQ(0.0f, run.meter.GetBalance());
  // From a cleared smoother a short block of equal channels reads 0 at once;
  // the correlation of the pair continues from its state (near 0, not +1).
  const size_t before = run.correlation.results.size();
  run.Feed(2, 512, [](unsigned, uint64_t i) { return Sine(i); });
  EXPECT_NEAR(0.0f, run.balance.Last().value, 1e-3f);
  ASSERT_GT(run.correlation.results.size(), before);
  EXPECT_LT(run.correlation.Last().value, 0.9f);
}

TEST(PhaseMeter, NamesResolveToTheSingleValueDelegates) {
  TestHost host;
  Phase::Phase byRegistryOrder(&host, kChannelConfigStereo, String("Phase"), 48000.0f);
  auto table = byRegistryOrder.GetMeterDelegates();
  ASSERT_EQ(3u, table.size());
  EXPECT_EQ(byRegistryOrder.GetCorrelationDelegate(),
            boost::any_cast<MeterResultDelegate<SingleValueResult>*>(table[String("Correlation")]));
  EXPECT_EQ(byRegistryOrder.GetBalanceDelegate(),
            boost::any_cast<MeterResultDelegate<SingleValueResult>*>(table[String("Stereo Balance")]));
  EXPECT_EQ(byRegistryOrder.GetTraceDelegate(),
            boost::any_cast<MeterResultDelegate<TraceResult>*>(table[String("Correlation Trace")]));
  EXPECT_EQ(String("Phase"), byRegistryOrder.GetName());
}

TEST(PhaseMeter, ProcessingDoesNotAllocate) {
  PhaseRun run;
  run.Feed(3, 512, [](unsigned, uint64_t i) { return Sine(i); });  // pools on the processing side
  ElementTest::Buffers b(2, 512);
  for (unsigned i = 0; i < 512; ++i) b.data[0][i] = b.data[1][i] = Sine(i);
  run.host.offsets.reserve(4096);
  unsigned heapCalls = 0;
  for (int k = 0; k < 20; ++k) {
    AllocationCounter::Begin();
    run.host.ProcessBlock(run.meter, 512, b.get());
    heapCalls += AllocationCounter::End();
    run.meter.UpdateUI();
  }
  EXPECT_EQ(0u, heapCalls);
  EXPECT_GT(run.trace.results.size(), 8u);
}
