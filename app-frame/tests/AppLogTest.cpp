#include "app-frame/AppLog.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "AppFrameTestSupport.h"

namespace {

using AppFrameTest::makeFolder;
using AppFrameTest::readFile;
using AppFrameTest::writeFile;

bool fileExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = ::getenv(name);
    had_ = old != nullptr;
    if (old) old_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_)
      ::setenv(name_, old_.c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

TEST(AppLog, TheFolderIsTheUsersStateFolder) {
  {
    ScopedEnv state("XDG_STATE_HOME", "/state/here//");
    EXPECT_EQ(AppLog::folder(), "/state/here/Tessaly/Logs/");
    EXPECT_EQ(AppLog::applicationLogPath(), "/state/here/Tessaly/Logs/Tavro7App.log");
    EXPECT_EQ(AppLog::pluginScanLogPath(), "/state/here/Tessaly/Logs/PluginScan.log");
  }
  {
    ScopedEnv state("XDG_STATE_HOME", "relative");
    ScopedEnv home("HOME", "/home/user");
    EXPECT_EQ(AppLog::folder(), "/home/user/.local/state/Tessaly/Logs/");
  }
  {
    ScopedEnv state("XDG_STATE_HOME", nullptr);
    ScopedEnv home("HOME", "");
    EXPECT_EQ(AppLog::folder(), "");
    EXPECT_EQ(AppLog::applicationLogPath(), "");
    EXPECT_FALSE(AppLog::openForRun());
  }
}

// Each run has its own log; the one before is kept, the one before that goes.
TEST(AppLog, ARunOpensAFreshLogAndKeepsTheLastRunsBeside) {
  const std::string state = makeFolder("applog-state");
  ScopedEnv env("XDG_STATE_HOME", state.c_str());
  const std::string logs = state + "/Tessaly/Logs/";
  for (const char* run : {"first", "second", "third"}) {
    ASSERT_TRUE(AppLog::openForRun());
    EXPECT_EQ(AppLog::currentPath(), logs + "Tavro7App.log");
    AppLog::writef("run", "%s run", run);
    writeFile(logs + "PluginScan.log", std::string(run) + " scan\n");
  }
  EXPECT_EQ(lines(readFile(logs + "Tavro7App.log")).size(), 1u);
  EXPECT_NE(readFile(logs + "Tavro7App.log").find("[run] third run"), std::string::npos);
  EXPECT_NE(readFile(logs + "Tavro7App.previous.log").find("[run] second run"), std::string::npos);
  EXPECT_EQ(readFile(logs + "Tavro7App.previous.log").find("first"), std::string::npos);
  EXPECT_EQ(readFile(logs + "PluginScan.previous.log"), "second scan\n");
  EXPECT_EQ(readFile(logs + "PluginScan.log"), "third scan\n");
}

// A second program started while the first runs writes a log of its own:
// the first one's log is neither moved aside nor cut.
TEST(AppLog, ARunStartedBesideARunningOneKeepsThatOnesLog) {
  const std::string state = makeFolder("applog-beside");
  ScopedEnv env("XDG_STATE_HOME", state.c_str());
  const std::string logs = state + "/Tessaly/Logs/";
  int ready[2], done[2];
  ASSERT_EQ(0, ::pipe(ready));
  ASSERT_EQ(0, ::pipe(done));
  const pid_t first = ::fork();
  ASSERT_GE(first, 0);
  if (first == 0) {
    char byte = 0;
    const bool opened = AppLog::openForRun();
    AppLog::write("run", "the first run");
    ssize_t n = ::write(ready[1], opened ? "y" : "n", 1);
    n = ::read(done[0], &byte, 1);
    AppLog::write("run", "the first run ends");
    ::_exit(n == 1 ? 0 : 1);
  }
  char answer = 0;
  ASSERT_EQ(1, ::read(ready[0], &answer, 1));
  ASSERT_EQ('y', answer);
  ASSERT_TRUE(AppLog::openForRun());
  AppLog::write("run", "the second run");
  EXPECT_NE(AppLog::currentPath(), logs + "Tavro7App.log");
  ASSERT_EQ(1, ::write(done[1], "x", 1));
  int status = 0;
  ASSERT_EQ(first, ::waitpid(first, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string firstLog = readFile(logs + "Tavro7App.log");
  EXPECT_NE(firstLog.find("[run] the first run\n"), std::string::npos) << firstLog;
  EXPECT_NE(firstLog.find("[run] the first run ends"), std::string::npos) << firstLog;
  EXPECT_EQ(firstLog.find("second"), std::string::npos) << firstLog;
  EXPECT_NE(readFile(AppLog::currentPath()).find("[run] the second run"), std::string::npos);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
}

// The logs of instances that ran beside another and have ended go at the
// next start; those of instances still running, this run's and the last
// run's stay, and so does what is not such a log.
TEST(AppLog, TheLogsOfEndedInstancesGoAtTheNextStart) {
  const std::string state = makeFolder("applog-ended");
  ScopedEnv env("XDG_STATE_HOME", state.c_str());
  const std::string logs = state + "/Tessaly/Logs/";
  ASSERT_TRUE(AppLog::openForRun());
  AppLog::write("run", "the last run");
  writeFile(logs + "Tavro7App.424242.log", "an ended instance\n");
  writeFile(logs + "Tavro7App.77.log", "another ended instance\n");
  writeFile(logs + "Tavro7App.notes.log", "the user's\n");
  writeFile(logs + "Tavro7App.99.log", "a running instance\n");
  const int running = ::open((logs + "Tavro7App.99.log").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(running, 0);
  ASSERT_EQ(0, ::flock(running, LOCK_SH));

  ASSERT_TRUE(AppLog::openForRun());
  AppLog::write("run", "this run");
  EXPECT_FALSE(fileExists(logs + "Tavro7App.424242.log"));
  EXPECT_FALSE(fileExists(logs + "Tavro7App.77.log"));
  EXPECT_TRUE(fileExists(logs + "Tavro7App.99.log")) << "a running instance's log went";
  EXPECT_TRUE(fileExists(logs + "Tavro7App.notes.log"));
  EXPECT_NE(readFile(logs + "Tavro7App.previous.log").find("the last run"), std::string::npos);
  EXPECT_NE(readFile(logs + "Tavro7App.log").find("this run"), std::string::npos);
  ::close(running);
}

// Lines from many threads arrive whole, one per write, also when the text
// carries its own line end or is longer than a line holds.
TEST(AppLog, LinesFromManyThreadsArriveWholeAndCut) {
  const std::string folder = makeFolder("applog-threads");
  ASSERT_TRUE(AppLog::openAt(folder + "/log.txt", false));
  EXPECT_TRUE(AppLog::isOpen());
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) AppLog::writef("thread", "t%d line %d\n", t, i);
    });
  for (std::thread& thread : threads) thread.join();
  AppLog::write("long", std::string(5000, 'x').c_str());
  AppLog::write(nullptr, nullptr);
  const std::vector<std::string> got = lines(readFile(folder + "/log.txt"));
  ASSERT_EQ(got.size(), 8u * 200u + 2u);
  for (size_t i = 0; i < 8u * 200u; ++i) {
    // One writer's line each, never two run together.
    const size_t at = got[i].find("[thread] t");
    EXPECT_NE(at, std::string::npos) << got[i];
    EXPECT_EQ(got[i].find("[thread]", at + 1), std::string::npos) << got[i];
    EXPECT_NE(got[i].find(" line "), std::string::npos) << got[i];
  }
  EXPECT_LT(got[8u * 200u].size(), 2048u);
  EXPECT_EQ(got[8u * 200u].find("[long] xxx"), 10u);

  // A new log takes the lines from then on; appending keeps what it held.
  writeFile(folder + "/other.txt", "kept\n");
  ASSERT_TRUE(AppLog::openAt(folder + "/other.txt", true));
  AppLog::write("next", "after");
  EXPECT_EQ(lines(readFile(folder + "/log.txt")).size(), 8u * 200u + 2u);
  const std::vector<std::string> other = lines(readFile(folder + "/other.txt"));
  ASSERT_EQ(other.size(), 2u);
  EXPECT_EQ(other[0], "kept");
  EXPECT_NE(other[1].find("[next] after"), std::string::npos);
  EXPECT_FALSE(AppLog::openAt(folder + "/missing/log.txt", false));
  EXPECT_EQ(AppLog::currentPath(), folder + "/other.txt");
}

}  // namespace
