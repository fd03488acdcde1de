#pragma once

// A program started from a test (this test program once more, for the cases
// that need a process of their own, or the program under test), waited for
// up to a bound and ended by the test when it is still running then.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace TestSupport {

// This process's environment without the entries `leave` says to leave.
template <typename Leave>
std::vector<std::string> EnvironmentWithout(Leave leave) {
  std::vector<std::string> kept;
  for (char** e = environ; *e; ++e)
    if (!leave(std::string(*e))) kept.emplace_back(*e);
  return kept;
}

// How a program is run and what became of it. A bound is there against a
// hang (minutes): a loaded machine running the sanitizer build is slow.
struct ProgramRun {
  // Its standard output goes there when one is named; its standard error
  // too with errorToOutput.
  std::string output;
  bool errorToOutput = false;
  std::chrono::milliseconds limit = std::chrono::minutes(5);
  // Set when it was still running at the limit: it was then killed.
  bool timedOut = false;
  // Why it did not start (an errno value), else 0.
  int error = 0;
};

// Starts `path` (this program's /proc/self/exe, or a loader given the
// program) with `argv` and `environment` and waits until it ends or the
// limit passes, when it is killed: its wait status, or -1 when it did not
// start.
inline int RunProgram(const std::string& path, std::vector<std::string> argv, std::vector<std::string> environment,
                      ProgramRun& run) {
  std::vector<char*> args, envp;
  for (std::string& a : argv) args.push_back(a.data());
  for (std::string& e : environment) envp.push_back(e.data());
  args.push_back(nullptr);
  envp.push_back(nullptr);
  run.timedOut = false;
  posix_spawn_file_actions_t actions;
  int started = ::posix_spawn_file_actions_init(&actions);
  if (started == 0 && !run.output.empty())
    started = ::posix_spawn_file_actions_addopen(&actions, 1, run.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (started == 0 && !run.output.empty() && run.errorToOutput)
    started = ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t child = -1;
  if (started == 0) started = ::posix_spawn(&child, path.c_str(), &actions, nullptr, args.data(), envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  run.error = started;
  if (started != 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + run.limit;
  int status = 0;
  for (;;) {
    const pid_t got = ::waitpid(child, &status, WNOHANG);
    if (got == child) return status;
    if (got < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  run.timedOut = true;
  ::kill(child, SIGKILL);
  while (::waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return status;
}

// RunProgram with its output (when named) in `output` and the default bound.
inline int RunProgramCopy(const std::string& path, std::vector<std::string> argv, std::vector<std::string> environment,
                          const std::string& output = std::string(), int* error = nullptr) {
  ProgramRun run;
  run.output = output;
  const int status = RunProgram(path, std::move(argv), std::move(environment), run);
  if (error) *error = run.error;
  return status;
}

}  // namespace TestSupport
