#include "app-frame/Updater.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "AppFrameTestSupport.h"
#include "TsBase/Util/ConfigFile.h"

namespace {

// The child's exit status; -1 when it did not exit normally.
int waitFor(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// An executable shell script at path.
void writeScript(const std::string& path, const std::string& body) {
  AppFrameTest::writeFile(path, "#!/bin/sh\n" + body);
  ASSERT_EQ(0, ::chmod(path.c_str(), 0700));
}

TEST(UpdaterTest, RunsTheConfiguredProgramWithoutAShell) {
  const std::string folder = AppFrameTest::makeFolder("updater-run");
  // A shell would split this path and run the command after ';'.
  const std::string program = folder + "/updater; echo injected >shell";
  writeScript(program, "touch \"$(dirname \"$0\")/ran\"\n");
  Util::ConfigFile store{String("com.tavro.test.updater-run")};
  store.SetString(String(Updater::kInteractivePathKey), String(program.c_str()));

  pid_t pid = 0;
  ASSERT_TRUE(Updater::Spawn(Updater::ProgramPath(store, false), false, pid));
  EXPECT_EQ(0, waitFor(pid));
  // The whole text named the program: it ran, and nothing else did.
  EXPECT_TRUE(AppFrameTest::fileExists(folder + "/ran"));
  EXPECT_FALSE(AppFrameTest::fileExists(folder + "/shell"));
  EXPECT_FALSE(AppFrameTest::fileExists("shell"));
  store.RemoveKey(String(Updater::kInteractivePathKey));
}

TEST(UpdaterTest, TheProgramGetsOnlyTheStandardStreams) {
  const std::string folder = AppFrameTest::makeFolder("updater-fds");
  // Exit 0 when descriptor 200 (the host's, without close-on-exec) reached
  // the program, 1 when it did not.
  const std::string program = folder + "/updater";
  writeScript(program, "[ -e /proc/self/fd/200 ] && exit 0\n[ -e /proc/self/fd/2 ] && exit 1\nexit 2\n");
  int ends[2];
  ASSERT_EQ(0, ::pipe(ends));
  ASSERT_EQ(200, ::dup2(ends[1], 200));
  pid_t pid = 0;
  ASSERT_TRUE(Updater::Spawn(String(program.c_str()), false, pid));
  EXPECT_EQ(1, waitFor(pid));
  ::close(200);
  ::close(ends[0]);
  ::close(ends[1]);
}

// Threads of this process.
size_t threadCount() {
  size_t count = 0;
  if (DIR* tasks = ::opendir("/proc/self/task")) {
    while (dirent* e = ::readdir(tasks))
      if (e->d_name[0] != '.') ++count;
    ::closedir(tasks);
  }
  return count;
}

TEST(UpdaterTest, UnloadingLeavesNoThreadWaitingOnARunningProgram) {
  const std::string folder = AppFrameTest::makeFolder("updater-unload");
  const std::string program = folder + "/updater";
  // It names its process, then keeps running.
  writeScript(program, "echo $$ > \"$(dirname \"$0\")/started.tmp\"\n"
                       "mv \"$(dirname \"$0\")/started.tmp\" \"$(dirname \"$0\")/started\"\nexec sleep 30\n");
  Util::ConfigFile store{String("com.tavro.test.updater-unload")};
  store.SetString(String(Updater::kInteractivePathKey), String(program.c_str()));
  const size_t before = threadCount();

  ASSERT_TRUE(LaunchUpdater(false, &store));
  for (int i = 0; i < 500 && !AppFrameTest::fileExists(folder + "/started"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(AppFrameTest::fileExists(folder + "/started"));
  // What the library's unloading runs: the program still runs, and no thread
  // of the library is left behind to return into unmapped code.
  Updater::StopReaping();
  EXPECT_EQ(before, threadCount());

  // End and collect the program here, as the host would at its end.
  const pid_t pid = static_cast<pid_t>(std::stol(AppFrameTest::readFile(folder + "/started")));
  ASSERT_GT(pid, 0);
  EXPECT_EQ(0, ::kill(pid, SIGKILL));
  EXPECT_EQ(pid, ::waitpid(pid, nullptr, 0));
  store.RemoveKey(String(Updater::kInteractivePathKey));
}

TEST(UpdaterTest, ASilentCheckPassesOnlySilent) {
  const std::string folder = AppFrameTest::makeFolder("updater-args");
  // Exit 10: no arguments; 11: exactly "-silent"; 1: anything else.
  const std::string program = folder + "/updater";
  writeScript(program,
              "[ \"$#\" = 0 ] && exit 10\n"
              "[ \"$#\" = 1 ] && [ \"$1\" = \"-silent\" ] && exit 11\n"
              "exit 1\n");
  pid_t pid = 0;
  ASSERT_TRUE(Updater::Spawn(String(program.c_str()), false, pid));
  EXPECT_EQ(10, waitFor(pid));
  ASSERT_TRUE(Updater::Spawn(String(program.c_str()), true, pid));
  EXPECT_EQ(11, waitFor(pid));
}

TEST(UpdaterTest, EachModeStartsItsOwnSetting) {
  Util::ConfigFile store{String("com.tavro.test.updater-modes")};
  store.SetString(String(Updater::kSilentPathKey), String("/silent/updater"));
  store.SetString(String(Updater::kInteractivePathKey), String("/check/for/updates"));
  EXPECT_EQ(String("/silent/updater"), Updater::ProgramPath(store, true));
  EXPECT_EQ(String("/check/for/updates"), Updater::ProgramPath(store, false));
  store.RemoveKey(String(Updater::kSilentPathKey));
  store.RemoveKey(String(Updater::kInteractivePathKey));
}

TEST(UpdaterTest, NothingStartsWithoutAProgram) {
  struct Case {
    const char* command;
  };
  const Case cases[] = {{""}, {"touch"}, {"/nonexistent/updater"}};
  for (bool silent : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.command) + (silent ? " silent" : " interactive"));
      Util::ConfigFile store{String("com.tavro.test.updater-none")};
      const String key(silent ? Updater::kSilentPathKey : Updater::kInteractivePathKey);
      if (*c.command)
        store.SetString(key, String(c.command));
      else
        store.RemoveKey(key);
      pid_t pid = 12345;
      EXPECT_FALSE(Updater::Spawn(Updater::ProgramPath(store, silent), silent, pid));
      EXPECT_EQ(12345, pid);
      EXPECT_FALSE(LaunchUpdater(silent, &store));
      store.RemoveKey(key);
    }
  }
  EXPECT_FALSE(LaunchUpdater(false, nullptr));
  EXPECT_FALSE(LaunchUpdater(true, nullptr));
}

}  // namespace
