// ctest runs tests side by side: a preference one test stores (the plug-ins'
// frozen delay, say) must not reach a test started beside it.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ProgramCopy.h"

namespace {

const char kMark[] = "tavro-sibling-mark.json";
const char kSibling[] = "TAVRO_SIBLING_TEST";

std::string ConfigHome() {
  const char* home = std::getenv("XDG_CONFIG_HOME");
  return home ? home : "";
}

// Starts this program once more as ctest starts a test: with none of the
// folders this process was given.
int RunSibling(const std::string& filter, const std::string& note) {
  std::vector<std::string> env = TestSupport::EnvironmentWithout([](const std::string& entry) {
    return entry.rfind("XDG_", 0) == 0 || entry.rfind("TAVRO_TEST_PROCESS_FOLDERS=", 0) == 0;
  });
  env.push_back(std::string(kSibling) + "=" + note);
  const int status =
      TestSupport::RunProgramCopy("/proc/self/exe", {"/proc/self/exe", "--gtest_filter=" + filter}, env);
  return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(TestFolders, APreferenceStoredByOneTestDoesNotReachATestBesideIt) {
  const std::string home = ConfigHome();
  ASSERT_FALSE(home.empty());
  std::filesystem::create_directories(home);
  const std::string mark = home + "/" + kMark;
  std::ofstream(mark) << "{\"FrozenSystemDelay\": 1234}\n";
  ASSERT_TRUE(std::ifstream(mark).good());
  const std::string note = home + "/sibling-note";
  const int status = RunSibling("TestFolders.SeesNoMarkOfItsSibling", note);
  std::remove(mark.c_str());
  std::string siblingHome;
  std::getline(std::ifstream(note), siblingHome);
  std::remove(note.c_str());
  EXPECT_EQ(status, 0) << "the sibling test found " << mark;
  EXPECT_FALSE(siblingHome.empty()) << "the sibling test did not run";
  EXPECT_NE(siblingHome, home);
}

// The sibling of the test above; skipped when run on its own.
TEST(TestFolders, SeesNoMarkOfItsSibling) {
  if (!std::getenv(kSibling)) GTEST_SKIP() << "started by APreferenceStoredByOneTestDoesNotReachATestBesideIt";
  const std::string home = ConfigHome();
  ASSERT_FALSE(home.empty());
  std::ofstream(std::getenv(kSibling)) << home << "\n";
  EXPECT_FALSE(std::ifstream(home + "/" + kMark).good()) << home;
}

// What the code makes under the home folder (preset folders in Documents, say)
// stays out of the user's own.
TEST(TestFolders, TheHomeFolderIsTheTestsOwn) {
  const char* home = std::getenv("HOME");
  ASSERT_TRUE(home && *home);
  const passwd* user = getpwuid(getuid());
  ASSERT_NE(user, nullptr);
  EXPECT_STRNE(home, user->pw_dir);
  EXPECT_TRUE(std::filesystem::is_directory(home)) << home;
}
