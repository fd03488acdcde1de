// A test program finds its data folder, which its compile command names
// relative to the program's folder, wherever it is started from.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

const char kChild[] = "TAVRO_WORKING_FOLDER_CHILD";

std::string ReadMarker() {
  std::string line;
  std::getline(std::ifstream(std::string(TAVRO_TEST_DATA_DIR) + "/marker.txt"), line);
  return line;
}

// Runs this program's CHILD test in FOLDER, as ctest would start a test
// (without this process's own folders) or as a test starts a helper program
// (with them), and returns its exit status.
int RunChild(const std::string& test, const std::filesystem::path& folder, bool asByCtest,
             const std::string& note) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (asByCtest && entry.rfind("TAVRO_TEST_PROCESS_FOLDERS=", 0) == 0) continue;
    env.push_back(entry);
  }
  env.push_back(std::string(kChild) + "=" + note);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string program = std::filesystem::read_symlink("/proc/self/exe");
  std::string programArg = program, filterArg = "--gtest_filter=WorkingFolder." + test;
  char* argv[] = {programArg.data(), filterArg.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t child = 0;
  const int started = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadNote(const std::string& note) {
  std::string line;
  std::getline(std::ifstream(note), line);
  std::remove(note.c_str());
  return line;
}

}  // namespace

TEST(WorkingFolder, TheDataFolderIsFoundFromTheProgramsFolder) {
  EXPECT_FALSE(std::filesystem::path(TAVRO_TEST_DATA_DIR).is_absolute())
      << "an absolute path ties the compile command to this tree";
  EXPECT_EQ(ReadMarker(), "found");
}

TEST(WorkingFolder, AProgramStartedElsewhereMovesToItsOwnFolder) {
  const std::filesystem::path elsewhere = std::filesystem::temp_directory_path();
  const std::string note = std::filesystem::current_path() / "started-elsewhere-note";
  EXPECT_EQ(RunChild("ReportsItsFolderAndMarker", elsewhere, true, note), 0);
  const std::string program = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(ReadNote(note), std::filesystem::path(program).parent_path().string() + " found");
}

// A helper program started by a test keeps the folder the test gave it: the
// test may have named files relative to it.
TEST(WorkingFolder, AProgramStartedByATestKeepsItsWorkingFolder) {
  const std::filesystem::path elsewhere = std::filesystem::temp_directory_path();
  const std::string note = std::filesystem::current_path() / "started-by-test-note";
  RunChild("ReportsItsFolderAndMarker", elsewhere, false, note);
  const std::string line = ReadNote(note);
  EXPECT_EQ(line.substr(0, line.find(' ')), std::filesystem::canonical(elsewhere).string());
}

// The child of the tests above; skipped when run on its own.
TEST(WorkingFolder, ReportsItsFolderAndMarker) {
  const char* note = std::getenv(kChild);
  if (!note) GTEST_SKIP() << "started by the tests above";
  std::ofstream(note) << std::filesystem::current_path().string() << " " << ReadMarker() << "\n";
  EXPECT_EQ(ReadMarker(), "found");
}
