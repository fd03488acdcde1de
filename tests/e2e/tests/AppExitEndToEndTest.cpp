// The programs that load plug-ins end whole while threads of theirs hold
// blocks of a dlopen'ed library's thread-local storage, as the threads of a
// plug-in's UI and of the graphics libraries it brings do: in the sanitizer
// build their leak check at exit reads every thread's blocks and reports,
// never dies.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/ChildProcess.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The sanitizer runtime this test program runs with, which must come first
// in a program that a library is preloaded into; empty without one.
std::string sanitizerRuntime() {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    const size_t at = line.find('/');
    if (at != std::string::npos && line.find("/libasan.so", at) != std::string::npos) return line.substr(at);
  }
  return std::string();
}

struct ExitCase {
  const char* name;
  const char* program;
  std::vector<std::string> arguments;
  int status;  // how it ends as started here
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class AppExitEndToEnd : public ::testing::TestWithParam<ExitCase> {};

TEST_P(AppExitEndToEnd, LeakCheckEndsWholeWhileThreadsHoldDynamicTls) {
  const std::string runtime = sanitizerRuntime();
  if (runtime.empty()) GTEST_SKIP() << "not a sanitizer build: no leak check at exit";
  const ExitCase& c = GetParam();
  const fs::path folder = fs::absolute("e2e-runs") / (std::string("exit-") + c.name);
  e2e::makePrivateFolders(folder);
  e2e::ProgramEnvironment env = e2e::privateEnvironment(folder.string(), "", false);
  // No window server: the application says so and ends; the scanner,
  // without its endpoint, gives its usage and ends.
  env.set.erase("DISPLAY");
  env.unset.push_back("DISPLAY");
  env.set["LD_PRELOAD"] = runtime + ":" + TAVRO_TLS_THREADS;
  env.set["TAVRO_TLS_MODULE"] = TAVRO_TLS_MODULE;
  std::vector<std::string> argv = {c.program};
  argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
  const fs::path outputFile = folder / "program-output.txt";
  std::optional<int> status;
  {
    e2e::ChildProcess program(argv, env.set, env.unset, outputFile.string());
    ASSERT_TRUE(program.started());
    status = program.waitForExit(60s);
  }
  const std::string output = readText(outputFile);
  ASSERT_TRUE(status.has_value()) << "the program did not end:\n" << output;
  ASSERT_NE(output.find("dynamic TLS threads: 2048 threads hold a block"), std::string::npos)
      << "the threads did not start:\n" << output;
  EXPECT_EQ(output.find("LeakSanitizer has encountered a fatal error"), std::string::npos) << output;
  EXPECT_EQ(output.find("Tracer caught signal"), std::string::npos) << output;
  EXPECT_EQ(*status, c.status) << output;
  std::error_code ec;
  if (!HasFailure()) fs::remove_all(folder, ec);
}

INSTANTIATE_TEST_SUITE_P(Programs, AppExitEndToEnd,
                         ::testing::Values(ExitCase{"Application", TAVRO_APP_PROGRAM, {}, 2},
                                           ExitCase{"Scanner", TAVRO_PLUGIN_SCANNER, {}, 64}),
                         [](const ::testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

}  // namespace
