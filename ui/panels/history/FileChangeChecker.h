#pragma once

// Watches a fixed list of files and reports each one whose modification
// time (whole seconds) changes, polling with a timer on the run loop of the
// thread that made it.
#include <cstdint>
#include <memory>
#include <vector>

#include "TsBase/Util/Path.h"
#include "TsBase/Util/Signal.h"

namespace UI {

class SimpleTimer;

class FileChangeChecker {
 public:
  // The stamp of a file whose time cannot be read.
  static constexpr uint32_t kUnreadable = 0xFFFFFFFFu;

  // Files missing now are dropped from the list and never reported.
  FileChangeChecker(unsigned int intervalMs, std::vector<Util::FilePath> files);
  FileChangeChecker(const FileChangeChecker&) = delete;
  FileChangeChecker& operator=(const FileChangeChecker&) = delete;
  ~FileChangeChecker();

  // One stat per watched file; emits fileChanged for each changed stamp. A
  // handler may destroy the checker: the files after it are then not read.
  void check();

  const std::vector<Util::FilePath>& getFiles() const { return files_; }
  const std::vector<uint32_t>& getStamps() const { return stamps_; }

  Signal<const Util::FilePath&> fileChanged;

  // The low 32 bits of the modification time, or kUnreadable.
  static uint32_t stampOf(const Util::FilePath& path);

 private:
  std::vector<Util::FilePath> files_;
  std::unique_ptr<SimpleTimer> timer_;
  std::vector<uint32_t> stamps_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace UI
