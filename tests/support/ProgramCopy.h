#pragma once

// This test program started once more, for the cases that need a process of
// their own (another working folder, other folders, another start).

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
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

// Starts `path` (this program's /proc/self/exe, or a loader given the
// program) with `argv` and `environment`, its standard output into `output`
// when one is named, and waits until it ends: its wait status, or -1 when it
// did not start (`error` then holds the reason).
inline int RunProgramCopy(const std::string& path, std::vector<std::string> argv, std::vector<std::string> environment,
                          const std::string& output = std::string(), int* error = nullptr) {
  std::vector<char*> args, envp;
  for (std::string& a : argv) args.push_back(a.data());
  for (std::string& e : environment) envp.push_back(e.data());
  args.push_back(nullptr);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  int started = ::posix_spawn_file_actions_init(&actions);
  if (started == 0 && !output.empty())
    started = ::posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t child = -1;
  if (started == 0) started = ::posix_spawn(&child, path.c_str(), &actions, nullptr, args.data(), envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  if (error) *error = started;
  if (started != 0) return -1;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return status;
}

}  // namespace TestSupport
