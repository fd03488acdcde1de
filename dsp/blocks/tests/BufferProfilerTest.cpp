/*
 * Tests the block timer BufferProfiler and the BufferProfilerRegistry that holds its shared
 * settings. A fake clock that only the tests advance gives each block a known duration between
 * Begin and End. Settings go from the preferences into the registry and from there to the
 * registered profilers outside a group; they decide whether a profiler is active, when a block
 * counts as a dropout and whether blocks are logged. The fixture gives each test its own
 * preference domain, so no test reads what another wrote.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TsBase/Util/ConfigFile.h"
#include "dsp/blocks/BufferProfiler.h"

namespace {

// Time in seconds as the profilers under test see it. It stands still unless a test adds to it, so
// durations do not depend on the machine's speed.
double g_now = 0;
double FakeClock() { return g_now; }

// Preferences in a temporary folder and a fresh domain per test, so the
// registry's reads and writes never touch the user's settings.
class BufferProfilerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    savedXdg_ = old ? old : "";
    // Kept apart from the saved text because a variable that is unset and one that is set to
    // nothing are restored differently.
    hadXdg_ = old != nullptr;
    char tmpl[] = "/tmp/tavro-profiler-XXXXXX";
    dir_ = mkdtemp(tmpl);
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
  }
  static void TearDownTestSuite() {
    if (hadXdg_)
      setenv("XDG_CONFIG_HOME", savedXdg_.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    std::string cmd = "rm -rf '" + dir_ + "'";
    (void)std::system(cmd.c_str());
  }
  // The counter is static and outlives the fixture object, which gtest builds anew for each test;
  // as a member it would restart and the domain names would repeat.
  void SetUp() override {
    static int counter = 0;
    domain_ = String(("com.tessaly.test" + std::to_string(++counter)).c_str());
    g_now = 100.0;
  }
  Util::ConfigFile Prefs() { return Util::ConfigFile(domain_); }

  // One block of `frames` taking `seconds`.
  static void Block(BufferProfiler& p, unsigned frames, double seconds) {
    p.Begin(frames, true);
    g_now += seconds;
    p.End();
  }

  String domain_;
  static std::string dir_, savedXdg_;
  static bool hadXdg_;
};
std::string BufferProfilerTest::dir_;
std::string BufferProfilerTest::savedXdg_;
bool BufferProfilerTest::hadXdg_ = false;

TEST_F(BufferProfilerTest, ReadsPreferencesAndWritesOnlyChanges) {
  {
    Util::ConfigFile prefs(domain_);
    prefs.SetBool(String("EnablePerfLogging"), true);
    prefs.SetFloat(String("DropoutThreshold"), 70.0f);
    prefs.SetBool(String("DropoutAlerts"), true);
  }
  BufferProfilerRegistry reg(domain_);
  EXPECT_TRUE(reg.IsLoggingEnabled());
  EXPECT_EQ(70.0f, reg.GetDropoutThreshold());
  EXPECT_TRUE(reg.GetDropoutAlerts());

  Util::ConfigFile prefs(domain_);
  // The file now says 50 while the registry still holds 70 in memory. Setting 70 again must leave
  // the 50 in place; a setter that always wrote would put 70 there.
  prefs.SetFloat(String("DropoutThreshold"), 50.0f);
  reg.SetDropoutThreshold(70.0f);  // unchanged: nothing written
  EXPECT_EQ(50.0f, prefs.GetFloat(String("DropoutThreshold"), 0.0f));
  reg.SetDropoutThreshold(90.0f);
  EXPECT_EQ(90.0f, prefs.GetFloat(String("DropoutThreshold"), 0.0f));
  reg.SetDropoutAlerts(false);
  EXPECT_FALSE(prefs.GetBool(String("DropoutAlerts"), true));
  reg.SetLoggingEnabled(false);
  EXPECT_FALSE(prefs.GetBool(String("EnablePerfLogging"), true));

  // Nothing was stored under this domain, so these are the built-in values: logging off, threshold
  // 85, alerts off.
  BufferProfilerRegistry defaults(String((domain_.StdString() + ".empty").c_str()));
  EXPECT_FALSE(defaults.IsLoggingEnabled());
  EXPECT_EQ(85.0f, defaults.GetDropoutThreshold());
  EXPECT_FALSE(defaults.GetDropoutAlerts());
}

TEST_F(BufferProfilerTest, InactiveProfilerIgnoresBlocks) {
  BufferProfilerRegistry reg(domain_);
  BufferProfiler p(String("Vodove"), checked_value<unsigned>(), checked_value<float>(48000.0f), checked_value<String>(),
                   &reg);
  p.SetClock(&FakeClock);
  // Logging and alerts are both off by default, and either one is needed to make a profiler
  // active. Begin and End then leave no trace, and the block time stays at its -1 for "none".
  EXPECT_FALSE(p.IsActive());
  p.Begin(512, true);
  EXPECT_FALSE(p.IsInBlock());
  g_now += 1.0;
  p.End();
  EXPECT_FALSE(p.IsDropoutPending());
  EXPECT_EQ(0u, p.GetLogSize());
  EXPECT_EQ(-1.0f, p.GetBlockSeconds());
}

TEST_F(BufferProfilerTest, DropoutAtThresholdOfBlockDuration) {
  BufferProfilerRegistry reg(domain_);
  reg.SetDropoutAlerts(true);
  // 512 frames at 48 kHz with threshold 85: the limit is about 9.0667 ms.
  struct Case {
    double seconds;
    bool flagged;
  } cases[] = {{0.0090, false}, {0.00906, false}, {0.00907, true}, {0.020, true}};
  // Each case gets a new profiler, as a dropout left pending by one case would hide the next. The
  // limit is 512 / 48000 s x 0.85 = 9.0667 ms, so 9.06 ms passes and 9.07 ms is flagged.
  for (const Case& c : cases) {
    BufferProfiler p(String("Plugin"), checked_value<unsigned>(), checked_value<float>(48000.0f),
                     checked_value<String>(), &reg);
    p.SetClock(&FakeClock);
    ASSERT_TRUE(p.IsActive());
    Block(p, 512, c.seconds);
    EXPECT_EQ(c.flagged, p.IsDropoutPending()) << c.seconds;
    if (c.flagged) {
      EXPECT_NEAR(c.seconds, *p.GetDropoutSeconds(), 1e-6);
      EXPECT_EQ(512u, *p.GetDropoutFrames());
      // A second slow block while the first is pending is not a new dropout.
      Block(p, 256, 0.5);
      EXPECT_NEAR(c.seconds, *p.GetDropoutSeconds(), 1e-6);
      EXPECT_EQ(512u, *p.GetDropoutFrames());
      // Clearing the flag arms detection again, so the next slow block replaces the recorded
      // values and the frame count goes from 512 to 256.
      p.SetDropoutPendingCleared();
      Block(p, 256, 0.5);
      EXPECT_EQ(256u, *p.GetDropoutFrames());
    } else {
      EXPECT_FALSE(p.GetDropoutSeconds().valid());
    }
  }
  // Unknown sample rate: never flagged.
  BufferProfiler noRate(String("x"), checked_value<unsigned>(), checked_value<float>(), checked_value<String>(), &reg);
  noRate.SetClock(&FakeClock);
  Block(noRate, 512, 1.0);
  EXPECT_FALSE(noRate.IsDropoutPending());
  // Without a rate a block has no known duration and hence no limit. A rate given to Begin
  // supplies it, and the profiler keeps that rate afterwards.
  noRate.Begin(512, true, 48000.0f);
  g_now += 1.0;
  noRate.End();
  EXPECT_TRUE(noRate.IsDropoutPending());
  EXPECT_EQ(48000.0f, *noRate.GetSampleRate());
}

TEST_F(BufferProfilerTest, LogFillsToCapacityAndClears) {
  BufferProfilerRegistry reg(domain_);
  reg.SetLoggingEnabled(true);
  BufferProfiler p(String("Plugin"), checked_value<unsigned>(), checked_value<float>(44100.0f), checked_value<String>(),
                   &reg);
  p.SetClock(&FakeClock);
  ASSERT_TRUE(p.IsActive());

  // Paused timing is excluded; overridden blocks log -1 or nothing.
  p.Begin(64, true);
  g_now += 0.25;
  p.PauseTiming();
  g_now += 10.0;
  p.ResumeTiming();
  g_now += 0.25;
  p.End();
  p.Begin(32, false);
  p.OverrideBlock(true);
  p.End();
  p.Begin(16, true);
  p.OverrideBlock(false);
  p.End();
  std::vector<BufferProfiler::Entry> log;
  EXPECT_TRUE(p.CopyLog(log));
  // Three blocks leave two entries. The first counts 0.25 + 0.25 s without the 10 s spent paused,
  // OverrideBlock(true) logs its block with -1 for the time, and OverrideBlock(false) drops its
  // block.
  ASSERT_EQ(2u, log.size());
  EXPECT_FLOAT_EQ(0.5f, log[0].seconds);
  EXPECT_EQ(64u, log[0].frames);
  EXPECT_EQ(-1.0f, log[1].seconds);
  EXPECT_EQ(32u, log[1].frames);

  // With the two entries above this makes 10102 blocks, more than the log holds. The size stops at
  // the capacity, and CopyLog reports the full log by returning false while still copying its
  // entries.
  for (int i = 0; i < 10100; ++i) Block(p, 128, 0.001);
  EXPECT_EQ(BufferProfiler::kLogCapacity, p.GetLogSize());
  EXPECT_FALSE(p.CopyLog(log));
  EXPECT_EQ(BufferProfiler::kLogCapacity, log.size());

  reg.ClearLogs();
  EXPECT_EQ(BufferProfiler::kLogCapacity, p.GetLogSize());  // emptied by the audio side
  // ClearLogs only leaves a request. This block carries it out and then logs itself, which leaves
  // one entry.
  Block(p, 128, 0.001);
  EXPECT_TRUE(p.CopyLog(log));
  EXPECT_EQ(1u, log.size());

  reg.SetPaused(true);
  EXPECT_FALSE(p.IsActive());
  reg.SetPaused(false);
  EXPECT_TRUE(p.IsActive());

  // A profiler made while logging is off has no room and stays inactive.
  reg.SetLoggingEnabled(false);
  BufferProfiler later(String("Later"), checked_value<unsigned>(), checked_value<float>(44100.0f),
                       checked_value<String>(), &reg);
  EXPECT_FALSE(later.IsActive());
  // The older profiler got its log room while logging was on and stays active after the switch is
  // turned off.
  EXPECT_TRUE(p.IsActive());
}

TEST_F(BufferProfilerTest, GroupsKeepTheirOwnSettings) {
  BufferProfilerRegistry reg(domain_);
  BufferProfiler global(String("Plugin"), checked_value<unsigned>(), checked_value<float>(48000.0f),
                        checked_value<String>(), &reg);
  BufferProfiler grouped(String("Band"), checked_value<unsigned>(2u), checked_value<float>(48000.0f),
                         checked_value<String>(String("Plugin")), &reg);
  // The registry's setters reach profilers outside a group only: global follows to 60 with alerts
  // on, while grouped keeps its own 50 and, with neither alerts nor logging, stays inactive.
  grouped.SetThreshold(50.0f);
  reg.SetDropoutThreshold(60.0f);
  reg.SetDropoutAlerts(true);
  EXPECT_EQ(60.0f, global.GetThreshold());
  EXPECT_TRUE(global.AreAlertsEnabled());
  EXPECT_TRUE(global.IsActive());
  EXPECT_EQ(50.0f, grouped.GetThreshold());
  EXPECT_FALSE(grouped.AreAlertsEnabled());
  EXPECT_FALSE(grouped.IsActive());
  EXPECT_EQ(String("Plugin"), *grouped.GetParent());

  // Registering copies the global settings into a profiler outside a group.
  BufferProfiler another(String("Vodove"), checked_value<unsigned>(), checked_value<float>(), checked_value<String>(),
                         &reg);
  EXPECT_EQ(60.0f, another.GetThreshold());
  EXPECT_TRUE(another.AreAlertsEnabled());
  EXPECT_FALSE(another.GetLastAlertTime().valid());
  another.MarkAlertShown();
  EXPECT_TRUE(another.GetLastAlertTime().valid());
}

TEST_F(BufferProfilerTest, RegistryLookup) {
  BufferProfilerRegistry reg(domain_);
  {
    BufferProfiler a(String("Vodove"), checked_value<unsigned>(), checked_value<float>(), checked_value<String>(),
                     &reg);
    BufferProfiler b(String("Plugin"), checked_value<unsigned>(), checked_value<float>(), checked_value<String>(),
                     &reg);
    EXPECT_EQ(2u, reg.GetNumProfilers());
    EXPECT_EQ(&a, reg.GetProfiler(0));
    EXPECT_EQ(nullptr, reg.GetProfiler(2));
    // Lookup ignores case and surrounding spaces but needs the whole name, so "plug" finds
    // nothing.
    EXPECT_EQ(&b, reg.FindProfiler(String(" plugin ")));
    EXPECT_EQ(&a, reg.FindProfiler(String("VODOVE")));
    EXPECT_EQ(nullptr, reg.FindProfiler(String("plug")));
    reg.Register(&a);  // already present
    EXPECT_EQ(2u, reg.GetNumProfilers());
  }
  // Profilers leave the registry when they are destroyed. The registry must therefore outlive
  // them, which the tests ensure by declaring it first.
  EXPECT_EQ(0u, reg.GetNumProfilers());
}

}  // namespace
