#pragma once

// Watches a fixed list of files and reports each one whose modification
// time changes (at full resolution, so two edits within one second are two
// changes), polling with a timer on the run loop of the thread that made it.
#include <cstdint>
#include <memory>
#include <vector>

#include "TsBase/Util/FileStamps.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/Signal.h"

namespace UI {

class SimpleTimer;

class FileChangeChecker {
 public:
  // The stamp of a file whose time cannot be read.
  static constexpr int64_t kUnreadable = Util::FileStamps::kUnreadable;

  // Files missing now are dropped from the list and never reported.
  FileChangeChecker(unsigned int intervalMs, std::vector<Util::FilePath> files);
  FileChangeChecker(const FileChangeChecker&) = delete;
  FileChangeChecker& operator=(const FileChangeChecker&) = delete;
  ~FileChangeChecker();

  // One stat per watched file; emits fileChanged for each changed stamp. A
  // handler may destroy the checker: the files after it are then not read.
  void check();

  const std::vector<Util::FilePath>& getFiles() const { return stamps_.GetFiles(); }
  // Nanoseconds since the epoch, or kUnreadable.
  const std::vector<int64_t>& getStamps() const { return stamps_.GetStamps(); }

  Signal<const Util::FilePath&> fileChanged;

 private:
  std::unique_ptr<SimpleTimer> timer_;
  Util::FileStamps stamps_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace UI
