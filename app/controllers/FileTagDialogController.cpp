#include "app/controllers/FileTagDialogController.h"

namespace UIControllers {

FileTagDialogController::FileTagDialogController() = default;
FileTagDialogController::~FileTagDialogController() = default;

void FileTagDialogController::setAllTracks(bool all) {
  allTracksCalls_.push_back(all);
  allTracks_ = all;
}

void FileTagDialogController::setTitle(const String& title) {
  titleCalls_.push_back(title);
  title_ = title;
}

void FileTagDialogController::setTrackNumber(const checked_value<unsigned>& number) {
  trackNumberCalls_.push_back(number);
  trackNumber_ = number;
}

}  // namespace UIControllers
