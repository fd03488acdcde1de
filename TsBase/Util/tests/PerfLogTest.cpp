#include <cstdlib>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/PerfLog.h"

using Util::PerfLog;

TEST(PerfLogTest, PreferenceSetsTheVerbosity) {
  struct Case {
    checked_value<int> preference;
    bool on;
    int verbosity;
  };
  const Case cases[] = {
      {checked_value<int>(), false, 0}, {0, false, 0}, {1, true, 0}, {2, true, 1}, {3, true, 2},
      {7, true, 2},                     {-1, true, 2},
  };
  for (const Case& c : cases) {
    const checked_value<int> v = PerfLog::VerbosityFor(c.preference);
    EXPECT_EQ(v.valid(), c.on) << c.preference.get();
    if (c.on) {
      EXPECT_EQ(v.get(), c.verbosity) << c.preference.get();
    }
    PerfLog log(c.preference);
    EXPECT_EQ(log.IsEnabled(), c.on);
    EXPECT_EQ(log.Admits(2), c.on && c.verbosity >= 2);
  }
}

TEST(PerfLogTest, TimersAndMessagesPrintOnlyAtAdmittedLevels) {
  PerfLog off{checked_value<int>()};
  PerfLog one(1);  // verbosity 0
  PerfLog all(7);  // verbosity 2

  testing::internal::CaptureStderr();
  { PerfLog::ScopedTimer t(&off, 0, "off timer"); }
  off.Logf(0, "off %d", 1);
  off.Log(0, "off log", 1.0);
  { PerfLog::ScopedTimer t(&one, 1, "too verbose"); }
  one.Logf(1, "too verbose %d", 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  testing::internal::CaptureStderr();
  { PerfLog::ScopedTimer t(&one, 0, "virtual void Plugin::onSettle()"); }
  const std::string timerLine = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(std::regex_match(timerLine, std::regex(R"(\[PerfLog\] virtual void Plugin::onSettle\(\): \d+\.\d{6} ms\n)")))
      << timerLine;

  testing::internal::CaptureStderr();
  all.Log(2, "step", 2.5);
  all.Logf(2, "%s took %d blocks", "render", 12);
  { PerfLog::ScopedTimer t(&all, 2, "level two"); }
  { PerfLog::ScopedTimer t(nullptr, 0, "no log"); }
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out.substr(0, 52), "[PerfLog] step: 2.500000 ms\n[PerfLog] render took 12");
  EXPECT_NE(out.find("[PerfLog] render took 12 blocks\n[PerfLog] level two: "), std::string::npos) << out;
}

TEST(PerfLogTest, ReadsThePreferenceOfTheSharedDomain) {
  const std::string dir = testing::TempDir() + "perflog_prefs";
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  {
    Util::ConfigFile prefs(String("com.tessaly"));
    EXPECT_FALSE(PerfLog().IsEnabled());
    prefs.SetInt(String("PerfLogLevel"), 2);
    PerfLog log;
    EXPECT_TRUE(log.IsEnabled());
    EXPECT_TRUE(log.Admits(1));
    EXPECT_FALSE(log.Admits(2));
    prefs.RemoveKey(String("PerfLogLevel"));
  }
  if (old)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(&PerfLog::GetInstance(), &PerfLog::GetInstance());
}
