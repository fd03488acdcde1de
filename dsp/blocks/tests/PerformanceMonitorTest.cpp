#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "dsp/blocks/PerformanceMonitor.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/LockCounter.h"

using DSP::PerformanceMonitor;

namespace {

// A clock the test moves by hand.
double fakeNow = 0.0;
double FakeClock() { return fakeNow; }

// One block of the given length in seconds.
void Block(PerformanceMonitor& m, uint32_t frames, double seconds) {
  m.BeginBlock(frames);
  fakeNow += seconds;
  m.EndBlock();
}

// What a report writes.
struct Captured {
  Captured() : file(std::tmpfile()) {}
  ~Captured() {
    if (file) std::fclose(file);
  }
  std::string Text() {
    std::fflush(file);
    std::rewind(file);
    std::string out;
    char buffer[256];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) out.append(buffer, n);
    return out;
  }
  FILE* file;
};

PerformanceMonitor::Settings Settings(bool logging, float threshold, bool alerts) {
  PerformanceMonitor::Settings s;
  s.logging = logging;
  s.dropoutThreshold = threshold;
  s.alerts = alerts;
  return s;
}

}  // namespace

TEST(PerformanceMonitor, DefaultsAreOffWithAThresholdOf85PerCent) {
  const PerformanceMonitor::Settings s;
  EXPECT_FALSE(s.logging);
  EXPECT_FALSE(s.alerts);
  EXPECT_FLOAT_EQ(85.0f, s.dropoutThreshold);
}

// A block of 480 frames at 48 kHz has a budget of 10 ms; over the threshold
// it is a dropout, counted whenever blocks are measured and alerted only
// when alerts are on.
TEST(PerformanceMonitor, BlocksOverTheThresholdOfTheirBudgetAreDropouts) {
  struct Case {
    double ms;
    float threshold;
    bool alerts;
    bool dropout;
  } cases[] = {
      {8.0, 85.0f, true, false},  {8.6, 85.0f, true, true}, {8.6, 85.0f, false, true},
      {9.5, 96.0f, true, false},  {12.0, 100.0f, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    PerformanceMonitor m(String("Plugin"), checked_value<float>(48000.0f), Settings(true, c.threshold, c.alerts),
                         &FakeClock);
    std::vector<PerformanceMonitor::Dropout> alerts;
    m.SetAlertHandler([&](const String& name, const PerformanceMonitor::Dropout& d) {
      EXPECT_EQ(String("Plugin"), name);
      alerts.push_back(d);
    });
    Block(m, 480, c.ms / 1000.0);
    EXPECT_EQ(1u, m.Report(nullptr));
    EXPECT_EQ(c.dropout ? 1u : 0u, m.GetDropoutCount());
    ASSERT_EQ(c.dropout && c.alerts ? 1u : 0u, alerts.size());
    if (!alerts.empty()) {
      EXPECT_NEAR(c.ms, alerts[0].milliseconds, 1e-9);
      EXPECT_NEAR(10.0, alerts[0].budgetMilliseconds, 1e-9);
      EXPECT_EQ(480u, alerts[0].frames);
    }
    EXPECT_NEAR(c.ms / 10.0, m.GetWorstLoad(), 1e-9);
  }
}

TEST(PerformanceMonitor, ReportWritesOnePerfLogLinePerBlockAndTheAlerts) {
  PerformanceMonitor m(String("Plugin"), checked_value<float>(1000.0f), Settings(true, 85.0f, true), &FakeClock);
  Block(m, 100, 0.0015);  // budget 100 ms
  Block(m, 10, 0.0095);   // budget 10 ms: a dropout
  Captured out;
  EXPECT_EQ(2u, m.Report(out.file));
  EXPECT_EQ(
      "[PerfLog] Plugin: 1.500000 ms\n"
      "[PerfLog] Plugin: 9.500000 ms\n"
      "[PerfLog] Plugin: dropout, 9.500000 ms of a 10.000000 ms budget (10 frames)\n",
      out.Text());
  EXPECT_EQ(0u, m.Report(out.file)) << "each measurement is reported once";
  EXPECT_EQ(2u, m.GetBlockCount());
}

// Without a rate there is no budget; a new rate gives later blocks theirs.
TEST(PerformanceMonitor, TheBudgetFollowsTheSampleRate) {
  PerformanceMonitor m(String("Plugin"), checked_value<float>(), Settings(true, 85.0f, false), &FakeClock);
  Block(m, 480, 1.0);
  m.Report(nullptr);
  EXPECT_EQ(0u, m.GetDropoutCount());
  m.SetSampleRate(checked_value<float>(48000.0f));
  Block(m, 480, 0.009);
  m.Report(nullptr);
  EXPECT_EQ(1u, m.GetDropoutCount());
  m.SetSampleRate(checked_value<float>(24000.0f));  // 20 ms
  Block(m, 480, 0.009);
  m.Report(nullptr);
  EXPECT_EQ(1u, m.GetDropoutCount());
}

// Neither logging nor alerts: nothing is measured.
TEST(PerformanceMonitor, OffMeansNothingIsMeasured) {
  PerformanceMonitor m(String("Plugin"), checked_value<float>(48000.0f), Settings(false, 85.0f, false), &FakeClock);
  Block(m, 480, 1.0);
  EXPECT_EQ(0u, m.Report(nullptr));
  m.EndBlock();  // an end without a begin is harmless
  EXPECT_EQ(0u, m.Report(nullptr));
}

// The processing side never allocates, locks or writes, also when the ring
// is full; the measurements it could not hand over are counted.
TEST(PerformanceMonitor, TheProcessingSideTouchesNoHeapNoLockAndCountsWhatItLoses) {
  ASSERT_TRUE(TestSupport::HeapCounter::Active());
  PerformanceMonitor m(String("Plugin"), checked_value<float>(48000.0f), Settings(true, 85.0f, true), &FakeClock);
  const unsigned blocks = PerformanceMonitor::kCapacity + 10;
  TestSupport::HeapCounter::Begin();
  TestSupport::LockCounter::Begin();
  for (unsigned i = 0; i < blocks; ++i) Block(m, 64, 0.0001);
  const TestSupport::LockCounts locks = TestSupport::LockCounter::End();
  EXPECT_EQ(0u, TestSupport::HeapCounter::End());
  EXPECT_EQ(0u, locks.blocking);
  EXPECT_EQ(0u, locks.tries);
  EXPECT_EQ(10u, m.GetLostCount());
  EXPECT_EQ(PerformanceMonitor::kCapacity, m.Report(nullptr));
}

// A processing thread and a reporting thread at once: every measurement
// arrives exactly once or is counted as lost.
TEST(PerformanceMonitor, MeasurementsCrossBetweenThreadsWithoutLoss) {
  PerformanceMonitor m(String("Plugin"), checked_value<float>(48000.0f), Settings(true, 85.0f, false));
  const unsigned blocks = 20000;
  std::atomic<bool> done{false};
  std::thread processing([&] {
    for (unsigned i = 0; i < blocks; ++i) {
      m.BeginBlock(64);
      m.EndBlock();
    }
    done = true;
  });
  uint64_t reported = 0;
  while (!done.load()) reported += m.Report(nullptr);
  processing.join();
  reported += m.Report(nullptr);
  EXPECT_EQ(uint64_t(blocks), reported + m.GetLostCount());
  EXPECT_EQ(reported, m.GetBlockCount());
}
