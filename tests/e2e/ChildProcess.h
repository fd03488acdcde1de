#pragma once

// A program started with an environment of the test's making, its output
// in a file, ended by the test at the latest.

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

class ChildProcess {
 public:
  // The environment is this process's with `set` put over it and the
  // names in `unset` taken out.
  ChildProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& set,
               const std::vector<std::string>& unset, const std::string& outputFile);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  bool running();
  // The exit status once it ended within the limit (128 + signal when a
  // signal ended it).
  std::optional<int> waitForExit(std::chrono::milliseconds limit);
  // Ends it (SIGTERM, then SIGKILL) if it still runs.
  void stop();

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

}  // namespace e2e
