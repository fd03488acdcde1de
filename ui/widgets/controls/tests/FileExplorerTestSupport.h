#pragma once

// A temporary folder for the browser tests, removed with everything in it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "TsBase/Util/String.h"

// Paths print as text in failure messages.
inline void PrintTo(const String& s, std::ostream* os) { *os << '"' << s.StdString() << '"'; }

namespace file_explorer_test {

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavro-browser-XXXXXX").string();
    if (::mkdtemp(pattern.data())) m_root = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (!m_root.empty()) std::filesystem::remove_all(m_root, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& root() const { return m_root; }
  // The root's path text without a trailing '/', or with a relative path appended.
  String path(const std::string& relative = std::string()) const {
    return String((relative.empty() ? m_root : m_root / relative).string());
  }
  void folder(const std::string& relative) const { std::filesystem::create_directories(m_root / relative); }
  void file(const std::string& relative, const std::string& content = "<x/>") const {
    std::filesystem::create_directories((m_root / relative).parent_path());
    std::ofstream(m_root / relative) << content;
  }
  bool exists(const std::string& relative) const { return std::filesystem::exists(m_root / relative); }

 private:
  std::filesystem::path m_root;
};

}  // namespace file_explorer_test
