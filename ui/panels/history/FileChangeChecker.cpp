#include "ui/panels/history/FileChangeChecker.h"

#include "ui/core/SimpleTimer.h"

namespace UI {

FileChangeChecker::FileChangeChecker(unsigned int intervalMs, std::vector<Util::FilePath> files)
    : timer_(std::make_unique<SimpleTimer>([this]() { check(); }, intervalMs)), stamps_(std::move(files)) {}

FileChangeChecker::~FileChangeChecker() {
  *alive_ = false;
  timer_.reset();
}

void FileChangeChecker::check() {
  // A handler may destroy the checker (the owner rebuilds on a change).
  const std::shared_ptr<bool> alive = alive_;
  stamps_.Poll([this, &alive](size_t i) {
    const Util::FilePath path = stamps_.GetFiles()[i];
    fileChanged(path);
    return *alive;
  });
}

}  // namespace UI
