#pragma once

// What a probe program printed, for the tests that run one in a process of
// its own: each line's numbers under its first word, and the exit status
// under "exit".

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

inline std::map<std::string, std::vector<long>> ProbeFigures(const std::string& command) {
  std::map<std::string, std::vector<long>> figures;
  FILE* out = ::popen(command.c_str(), "r");
  if (!out) return figures;
  char line[512];
  while (std::fgets(line, sizeof line, out)) {
    std::istringstream words(line);
    std::string key, word;
    words >> key;
    std::vector<long> values;
    while (words >> word) {
      char* end = nullptr;
      const long value = std::strtol(word.c_str(), &end, 10);
      if (end != word.c_str() && *end == '\0') values.push_back(value);
    }
    figures[key] = values;
  }
  figures["exit"] = {long(::pclose(out))};
  return figures;
}
