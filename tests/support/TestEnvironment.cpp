// Linked into every test program: the sanitizers' options, and the user's
// folders and plug-in folders moved into the build tree, so that what a test
// writes there never meets another test run's files or the user's own, nor
// reads the plug-ins installed on the machine, and the headless window
// system.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

// intercept_tls_get_addr=0: with this glibc the sanitizer runtime records
// dynamic TLS blocks of dlopen'ed plug-ins at made-up addresses (seen as
// "DTLS 6 at 0x1370-0x3000002472") and its leak check at exit then crashes
// reading them. Static TLS and every thread's stack are still scanned.
extern "C" const char* __asan_default_options() {
  return "detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0";
}
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1"; }
// A data race fails the test program.
extern "C" const char* __tsan_default_options() { return "halt_on_error=1:second_deadlock_stack=1"; }

namespace {

// ctest runs the tests side by side, each in a process of its own. The cache
// is shared: a fixture fills it with the exciter's models once per tree. The
// home, preferences, data and state folders are each process's own, so that what
// one test stores (a frozen delay, say) never reaches a test running beside
// it; a test program started by a test keeps its parent's folders.
struct TestFolders {
  TestFolders() {
    const std::string home = TAVRO_TEST_HOME;
    setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
    if (!std::getenv(kParentFolders)) {
      std::error_code error;
      // The program's data and golden folders are named relative to its own
      // folder, where ctest runs it: a program started by hand from elsewhere
      // moves there. A test program started by a test keeps its parent's
      // working folder, against which the parent may have named files.
      const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
      if (error || chdir(program.parent_path().c_str()) != 0) {
        std::fprintf(stderr, "cannot change to the test program's folder %s\n", program.parent_path().c_str());
        std::abort();
      }
      std::filesystem::create_directories(home + "/processes", error);
      std::string folder = home + "/processes/XXXXXX";
      if (!mkdtemp(folder.data())) {
        std::fprintf(stderr, "cannot make the test's folder in %s/processes\n", home.c_str());
        std::abort();
      }
      owned = folder;
      owner = getpid();
      setenv(kParentFolders, folder.c_str(), 1);
      // Folders the code finds under the home folder (Documents, for one).
      std::filesystem::create_directories(folder + "/home", error);
      setenv("HOME", (folder + "/home").c_str(), 1);
      setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
      setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
      setenv("XDG_STATE_HOME", (folder + "/state").c_str(), 1);
      // The plug-in folders too: an empty LV2 folder of its own in place of
      // the machine's (a test that wants plug-ins names its folders).
      std::filesystem::create_directories(folder + "/lv2", error);
      setenv("LV2_PATH", (folder + "/lv2").c_str(), 1);
    }
    // No test window appears on the developer's display: the tests that want
    // an X server start their own and say so.
    setenv("TAVRO_PLATFORM", "headless", 1);
  }
  ~TestFolders() {
    if (owned.empty() || getpid() != owner) return;
    std::error_code error;
    std::filesystem::remove_all(owned, error);
  }

  static constexpr const char* kParentFolders = "TAVRO_TEST_PROCESS_FOLDERS";
  std::string owned;
  pid_t owner = 0;
};

const TestFolders testFolders;

}  // namespace
