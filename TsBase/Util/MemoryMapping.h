#pragma once

// The mapping of this process that holds an address, as the kernel lists it
// in /proc/self/maps. Reads a file: not for the audio thread.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

namespace Util {

struct MemoryMapping {
  uintptr_t start = 0;
  uintptr_t end = 0;
  // The mapped file, or the kernel's name for the mapping ("[heap]"); empty
  // for anonymous memory. The kernel writes a line feed in a file's name as
  // "\012" and a file removed since it was mapped as "<name> (deleted)".
  std::string name;
};

inline std::optional<MemoryMapping> MappingAt(uintptr_t at) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    // start-end perms offset device inode name
    unsigned long long start = 0, end = 0;
    int name = -1;
    if (std::sscanf(line.c_str(), "%llx-%llx %*s %*s %*s %*s %n", &start, &end, &name) < 2 || name < 0) continue;
    if (at < start || at >= end) continue;
    return MemoryMapping{uintptr_t(start), uintptr_t(end), line.substr(static_cast<size_t>(name))};
  }
  return std::nullopt;
}

}  // namespace Util
