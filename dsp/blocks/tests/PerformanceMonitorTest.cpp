#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "TsBase/Util/ConfigFile.h"
#include "dsp/blocks/PerformanceMonitor.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/LockCounter.h"

using DSP::PerformanceMonitor;

namespace {

// A clock per thread, moved by hand.
thread_local double now = 0.0;
double ThreadClock() { return now; }

void Block(PerformanceMonitor& m, uint32_t frames, double seconds) {
  m.BeginBlock(frames);
  now += seconds;
  m.EndBlock();
}

// A preferences domain of its own for every registry a test makes.
String FreshDomain() {
  static int counter = 0;
  return String(("com.tessaly.test.monitor." + std::to_string(getpid()) + "." + std::to_string(++counter)).c_str());
}

}  // namespace

// A block is a dropout once its time reaches the threshold's share of
// frames / rate; equality counts. The values are exact in single precision:
// 512 frames at 1024 Hz last 0.5 s.
TEST(PerformanceMonitor, DropoutWhenTheBlockTimeReachesTheThresholdShare) {
  struct Case {
    float threshold;
    double seconds;
    bool flagged;
  } cases[] = {
      {100.0f, 0.5, true},
      {100.0f, 0.5 - 1.0 / 4096, false},
      {50.0f, 0.25, true},
      {50.0f, 0.25 - 1.0 / 4096, false},
      {0.0f, 0.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.threshold << " % " << c.seconds << " s");
    BufferProfilerRegistry registry(FreshDomain());
    registry.SetDropoutAlerts(true);
    registry.SetDropoutThreshold(c.threshold);
    PerformanceMonitor m(String("Plugin"), checked_value<float>(1024.0f), &registry);
    m.SetClock(&ThreadClock);
    now = 100.0;
    Block(m, 512, c.seconds);
    EXPECT_EQ(c.flagged, m.IsDropoutPending());
    if (c.flagged) {
      EXPECT_EQ(c.seconds, *m.GetDropoutSeconds());
      EXPECT_EQ(512u, *m.GetDropoutFrames());
    }
  }
}

// The monitor takes its settings from the registry, which read them from the
// preferences store under their keys, and follows the registry when they
// change while it runs.
TEST(PerformanceMonitor, FollowsTheRegistrySettingsReadFromThePreferences) {
  const String domain = FreshDomain();
  {
    Util::ConfigFile prefs(domain);
    prefs.SetBool(String("EnablePerfLogging"), true);
    prefs.SetFloat(String("DropoutThreshold"), 70.0f);
    prefs.SetBool(String("DropoutAlerts"), true);
  }
  BufferProfilerRegistry registry(domain);
  PerformanceMonitor m(String("Plugin"), checked_value<float>(48000.0f), &registry);
  m.SetClock(&ThreadClock);
  EXPECT_EQ(70.0f, m.GetThreshold());
  EXPECT_TRUE(m.AreAlertsEnabled());
  Block(m, 480, 0.001);
  std::vector<BufferProfiler::Entry> log;
  EXPECT_TRUE(m.CopyLog(log));
  ASSERT_EQ(1u, log.size()) << "logging was on when the monitor was made";
  EXPECT_EQ(480u, log[0].frames);

  registry.SetDropoutThreshold(40.0f);
  EXPECT_EQ(40.0f, m.GetThreshold());
  registry.SetDropoutAlerts(false);
  EXPECT_FALSE(m.AreAlertsEnabled());
  registry.SetPaused(true);
  EXPECT_FALSE(m.IsActive());
  Block(m, 480, 0.001);
  EXPECT_EQ(1u, m.GetLogSize()) << "an inactive monitor times nothing";
  registry.SetPaused(false);
  EXPECT_TRUE(m.IsActive());

  // A rate that is not set keeps the one the monitor has.
  m.SetSampleRate(checked_value<float>());
  EXPECT_EQ(48000.0f, *m.GetSampleRate());
  m.SetSampleRate(checked_value<float>(96000.0f));
  EXPECT_EQ(96000.0f, *m.GetSampleRate());
  EXPECT_EQ(&m, registry.FindProfiler(String("PLUGIN ")));
}

// One thread times blocks of known frames and lengths while another reads
// the log and the flagged dropouts: every entry and every dropout it sees
// is one the timing side wrote, whole. The timing side touches neither the
// heap nor a lock that waits.
TEST(PerformanceMonitor, TheReadingSideSeesWholeMeasurements) {
  ASSERT_TRUE(TestSupport::HeapCounter::Active());
  ASSERT_TRUE(TestSupport::LockCounter::Active());
  BufferProfilerRegistry registry(FreshDomain());
  registry.SetLoggingEnabled(true);
  registry.SetDropoutAlerts(true);
  PerformanceMonitor m(String("Plugin"), checked_value<float>(48000.0f), &registry);
  m.SetClock(&ThreadClock);

  // Block i: 64 + i % 64 frames, (i + 1) / 65536 s; exact in a float.
  const unsigned blocks = 4000;
  const auto framesOf = [](unsigned i) { return 64u + i % 64u; };
  const auto secondsOf = [](unsigned i) { return double(i + 1) / 65536.0; };
  std::atomic<bool> done{false}, reading{false};
  unsigned heap = 0, blocking = 0;
  std::thread audio([&] {
    now = 1.0;
    while (!reading) {
    }
    TestSupport::HeapCounter::Begin();
    TestSupport::LockCounter::Begin();
    for (unsigned i = 0; i < blocks; ++i) {
      Block(m, framesOf(i), secondsOf(i));
      // Some work between blocks, without a call that could wait.
      for (volatile unsigned spin = 0; spin < 2000; spin = spin + 1) {
      }
      // Now and then the reader must have taken the pending dropout, so that
      // a loaded machine that leaves it unscheduled still sees several.
      if (i % 500 == 499)
        while (m.IsDropoutPending()) {
        }
    }
    blocking = TestSupport::LockCounter::End().blocking;
    heap = TestSupport::HeapCounter::End();
    done = true;
  });

  std::vector<BufferProfiler::Entry> log;
  log.reserve(blocks);
  unsigned badEntries = 0, dropoutsSeen = 0, badDropouts = 0;
  const auto checkLog = [&] {
    m.CopyLog(log);
    for (size_t k = 0; k < log.size(); ++k)
      if (log[k].frames != framesOf(unsigned(k)) || log[k].seconds != float(secondsOf(unsigned(k)))) ++badEntries;
  };
  unsigned copies = 0;
  reading = true;
  while (!done) {
    ++copies;
    checkLog();
    if (m.IsDropoutPending()) {
      const double seconds = *m.GetDropoutSeconds();
      const unsigned frames = *m.GetDropoutFrames();
      const long i = std::lround(seconds * 65536.0) - 1;
      if (i < 0 || seconds != secondsOf(unsigned(i)) || frames != framesOf(unsigned(i))) ++badDropouts;
      ++dropoutsSeen;
      m.SetDropoutPendingCleared();
    }
  }
  audio.join();
  checkLog();
  EXPECT_EQ(blocks, log.size());
  EXPECT_EQ(0u, badEntries);
  EXPECT_GT(copies, 1u);
  EXPECT_GT(dropoutsSeen, 1u);
  EXPECT_EQ(0u, badDropouts);
  EXPECT_EQ(0u, heap);
  EXPECT_EQ(0u, blocking);
}
