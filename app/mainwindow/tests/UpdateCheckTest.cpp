/*
 * Tests when an update check is due and how an updater program is started. The schedule tests
 * store an interval and a last check, then compare the answer; some pass a preferences object and
 * a fixed time, others go through the updater's own file on disk. The launch tests start a shell
 * script that records its arguments in a temporary folder, and the fixture waits for that record.
 * Collected children are checked through /proc, so that part relies on Linux.
 */
#include "app/mainwindow/UpdateCheck.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "TsBase/Util/ConfigFile.h"

namespace {

// A preferences domain of its own for each call (also when tests repeat).
String testDomain() {
  // Counts on for the whole process, so the eleven cases of one test get eleven domains and a key
  // meant to be absent stays absent, whatever an earlier case stored.
  static unsigned made = 0;
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  return String((std::string("com.tavro.test.") + info->name() + "." + std::to_string(++made)).c_str());
}

TEST(UpdateCheck, DueOnlyWhenThePeriodHasStrictlyPassed) {
  const int64_t now = 1800000000;
  struct Case {
    const char* name;
    int interval;  // -1: absent
    int64_t last;  // -1: absent
    bool due;
  };
  // Each period is tried at its exact length and one second past it: 86400 s for 1, 604800 s for 2
  // and 31 * 86400 = 2678400 s for 3. Intervals 0 and 4 are not due even 10000000 s (about 115
  // days) after the last check.
  const Case cases[] = {
      {"no interval", -1, now - 10000000, false},
      {"interval 0", 0, now - 10000000, false},
      {"interval 4", 4, now - 10000000, false},
      {"daily, never checked", 1, -1, true},
      {"daily, exactly a day", 1, now - 86400, false},
      {"daily, a day and a second", 1, now - 86401, true},
      {"weekly, exactly a week", 2, now - 604800, false},
      {"weekly, past", 2, now - 604801, true},
      {"monthly, exactly 31 days", 3, now - 2678400, false},
      {"monthly, past", 3, now - 2678401, true},
      {"last check in the future", 1, now + 100000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Util::ConfigFile prefs(testDomain());
    // A value of -1 leaves the key unset, which is a different case from a stored 0.
    if (c.interval >= 0) prefs.SetUInt(String("UpdateInterval"), static_cast<unsigned>(c.interval));
    if (c.last >= 0) prefs.SetWideUInt(String("LastUpdateCheckTime"), static_cast<uint64_t>(c.last));
    EXPECT_EQ(c.due, UI::IsUpdateCheckDue(prefs, now));
  }
}

TEST(UpdateCheck, ReadsTheUpdatersOwnFileAndNeverWritesIt) {
  const std::string file = Util::ConfigFile::FileFor(UI::GetUpdaterDomain()).StdString();
  EXPECT_NE(std::string::npos, file.find("com.Tessaly.Updater")) << file;
  {
    Util::ConfigFile updater(UI::GetUpdaterDomain());
    updater.SetUInt(String("UpdateInterval"), 1);
    // Second 1000 of 1970 lies far more than a day behind the real clock, so the check without
    // arguments below has to answer true.
    updater.SetWideUInt(String("LastUpdateCheckTime"), 1000);
  }
  struct stat before {};
  ASSERT_EQ(0, ::stat(file.c_str(), &before));
  // File times advance in coarse steps; without the pause a write made by the check could carry
  // the same time as the one before it and go unnoticed.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(UI::IsUpdateCheckDue());
  struct stat after {};
  ASSERT_EQ(0, ::stat(file.c_str(), &after));
  EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
}

TEST(UpdateCheck, AnAbsentScheduleIsNotDueAndLeavesNoFile) {
  const std::string file = Util::ConfigFile::FileFor(UI::GetUpdaterDomain()).StdString();
  {
    // The keys go first and the file is unlinked after this object is gone, so the object cannot
    // bring the file back before the check runs.
    Util::ConfigFile updater(UI::GetUpdaterDomain());
    updater.RemoveKey(String("UpdateInterval"));
    updater.RemoveKey(String("LastUpdateCheckTime"));
  }
  ::unlink(file.c_str());
  EXPECT_FALSE(UI::IsUpdateCheckDue());
  EXPECT_NE(0, ::access(file.c_str(), F_OK)) << "the check made the updater's file";
}

TEST(UpdateCheck, TheIntervalTheOptionsTabStoresForThisHostIsRead) {
  const int64_t now = 1800000000;
  struct Case {
    int interval;
    int64_t last;
    bool due;
  };
  // The last check is the same in all three cases, a day and a second ago, so the interval alone
  // decides: past for daily, not yet for weekly, never for 0.
  const Case cases[] = {{1, now - 86401, true}, {2, now - 86401, false}, {0, now - 86401, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interval);
    Util::ConfigFile prefs(testDomain());
    prefs.SetIntForHost(String("UpdateInterval"), c.interval);
    prefs.SetWideUInt(String("LastUpdateCheckTime"), static_cast<uint64_t>(c.last));
    EXPECT_EQ(c.due, UI::IsUpdateCheckDue(prefs, now));
  }
}

// Zombie children of this process.
int zombies() {
  int count = 0;
  DIR* proc = ::opendir("/proc");
  if (!proc) return 0;
  const std::string self = std::to_string(::getpid());
  while (dirent* e = ::readdir(proc)) {
    std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
    std::string line;
    // A process can end between the listing and the open, and some entries of /proc are no
    // processes; neither yields a line and both are passed over.
    if (!std::getline(stat, line)) continue;
    // The program name stands in parentheses and may itself hold spaces or ")", so the fields are
    // taken from the last one: "12 (a) b) Z 7" leaves "Z 7", the state and the parent.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    std::string state, parent;
    rest >> state >> parent;
    if (state == "Z" && parent == self) ++count;
  }
  ::closedir(proc);
  return count;
}

class UpdaterLaunch : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tavro-updater-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder = pattern;
    // The space in the name shows up a launch that would split the path into words.
    program = folder + "/fake updater";
    // The script writes args.tmp and then renames it, so a reader that sees "args" finds it
    // complete. The first line is the program's path, each further line one argument.
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$(dirname \"$0\")/args.tmp\"\n"
                              "mv \"$(dirname \"$0\")/args.tmp\" \"$(dirname \"$0\")/args\"\n";
    ASSERT_EQ(0, ::chmod(program.c_str(), 0700));
  }
  void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }

  // The lines the fake program was started with, once it wrote them.
  std::vector<std::string> startedWith() {
    // Waits up to 500 * 10 ms = 5 s and returns no lines if nothing came. The file is unlinked
    // afterwards, so the next call waits for the next launch instead of reading this one again.
    const std::string args = folder + "/args";
    for (int i = 0; i < 500 && ::access(args.c_str(), F_OK) != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(args);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ::unlink(args.c_str());
    return lines;
  }

  std::string folder, program;
};

TEST_F(UpdaterLaunch, TheSilentUpdaterGetsOnlyTheSilentArgument) {
  Util::ConfigFile prefs(testDomain());
  prefs.SetString(String(UI::kSilentUpdaterPathKey), String(program.c_str()));
  prefs.SetString(String(UI::kInteractiveUpdaterPathKey), String(program.c_str()));

  UI::LaunchUpdater(true, &prefs);
  EXPECT_EQ((std::vector<std::string>{program, "-silent"}), startedWith());
  UI::LaunchUpdater(false, &prefs);
  EXPECT_EQ(std::vector<std::string>{program}, startedWith());

  // Both children are collected without the caller waiting for them.
  bool reaped = false;
  for (int i = 0; i < 300 && !(reaped = zombies() == 0); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(reaped);
}

TEST_F(UpdaterLaunch, UnsetOrMissingProgramsAreAQuietNoOp) {
  Util::ConfigFile prefs(testDomain());
  // The new domain holds neither path key, so both calls have nothing to start.
  UI::LaunchUpdater(true, &prefs);
  UI::LaunchUpdater(false, &prefs);
  EXPECT_FALSE(UI::LaunchProgram(String(), true));
  EXPECT_FALSE(UI::LaunchProgram(String((folder + "/none").c_str()), true));
  EXPECT_NE(0, ::access((folder + "/args").c_str(), F_OK));
}

}  // namespace
