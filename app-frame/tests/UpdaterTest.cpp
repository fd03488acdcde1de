#include "app-frame/Updater.h"

#include <sys/wait.h>

#include <string>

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

TEST(UpdaterTest, RunsTheConfiguredProgramWithItsArgumentsAndNoShell) {
  const std::string folder = AppFrameTest::makeFolder("updater-run");
  const std::string marker = folder + "/ran; echo injected >shell";
  Util::ConfigFile store{String("com.Tessaly.Updater")};
  store.SetString(String("UpdaterCommand"), String("/usr/bin/touch"));
  store.SetString(String("UpdaterArguments"), String(marker.c_str()));

  pid_t pid = 0;
  ASSERT_TRUE(Updater::Spawn(store, false, pid));
  EXPECT_EQ(0, waitFor(pid));
  // One file of that whole name: the text went to the program as one word.
  EXPECT_TRUE(AppFrameTest::fileExists(marker));
  EXPECT_FALSE(AppFrameTest::fileExists(folder + "/shell"));
  EXPECT_FALSE(AppFrameTest::fileExists("shell"));
  store.RemoveKey(String("UpdaterCommand"));
  store.RemoveKey(String("UpdaterArguments"));
}

TEST(UpdaterTest, ASilentCheckPassesSilentLast) {
  Util::ConfigFile store{String("com.Tessaly.Updater")};
  // "x = x" holds; with a word after it the expression is malformed.
  store.SetString(String("UpdaterCommand"), String("/usr/bin/test"));
  store.SetString(String("UpdaterArguments"), String("x\n=\nx"));
  pid_t pid = 0;
  ASSERT_TRUE(Updater::Spawn(store, false, pid));
  EXPECT_EQ(0, waitFor(pid));
  ASSERT_TRUE(Updater::Spawn(store, true, pid));
  EXPECT_NE(0, waitFor(pid));
  // "-silent = -silent" holds only when the word is exactly "-silent".
  store.SetString(String("UpdaterArguments"), String("-silent\n="));
  ASSERT_TRUE(Updater::Spawn(store, true, pid));
  EXPECT_EQ(0, waitFor(pid));
  store.RemoveKey(String("UpdaterCommand"));
  store.RemoveKey(String("UpdaterArguments"));
}

TEST(UpdaterTest, NothingStartsWithoutAProgram) {
  struct Case {
    const char* command;
  };
  const Case cases[] = {{""}, {"touch"}, {"/nonexistent/updater"}};
  for (const Case& c : cases) {
    Util::ConfigFile store{String("com.Tessaly.Updater")};
    if (*c.command)
      store.SetString(String("UpdaterCommand"), String(c.command));
    else
      store.RemoveKey(String("UpdaterCommand"));
    store.Synchronize();
    pid_t pid = 12345;
    EXPECT_FALSE(Updater::Spawn(store, false, pid)) << c.command;
    EXPECT_EQ(12345, pid) << c.command;
    EXPECT_FALSE(LaunchUpdater(false)) << c.command;
    store.RemoveKey(String("UpdaterCommand"));
  }
}

}  // namespace
