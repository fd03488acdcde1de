#pragma once

// The threads of this process as the system lists them.
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace TestSupport {

// Whether a thread of the process has a system name (at most 15 bytes)
// that begins with the prefix.
inline bool ThreadNamed(const std::string& prefix) {
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

}  // namespace TestSupport
