#include "ui/panels/history/FileChangeChecker.h"

#include <algorithm>

#include "TsBase/Util/File.h"
#include "ui/core/SimpleTimer.h"

namespace UI {

FileChangeChecker::FileChangeChecker(unsigned int intervalMs, std::vector<Util::FilePath> files)
    : files_(std::move(files)) {
  timer_ = std::make_unique<SimpleTimer>([this]() { check(); }, intervalMs);
  files_.erase(std::remove_if(files_.begin(), files_.end(),
                              [](const Util::FilePath& path) { return !Util::File(path).Exists(); }),
               files_.end());
  stamps_.reserve(files_.size());
  for (const Util::FilePath& path : files_) stamps_.push_back(stampOf(path));
}

FileChangeChecker::~FileChangeChecker() {
  *alive_ = false;
  timer_.reset();
}

uint32_t FileChangeChecker::stampOf(const Util::FilePath& path) {
  try {
    Util::FileTimes times;
    Util::File(path).GetTimes(times);
    return static_cast<uint32_t>(times.modificationTime);
  } catch (const Util::Exception::FileIO&) {
    return kUnreadable;
  }
}

void FileChangeChecker::check() {
  // A handler may destroy the checker (the owner rebuilds on a change).
  const std::shared_ptr<bool> alive = alive_;
  for (size_t i = 0; *alive && i < files_.size(); ++i) {
    const uint32_t now = stampOf(files_[i]);
    if (now == stamps_[i]) continue;
    stamps_[i] = now;
    const Util::FilePath path = files_[i];
    fileChanged(path);
  }
}

}  // namespace UI
