#pragma once

// The file-tag dialog's controller as the main window feeds it with track
// information. This form keeps and records the values; it tags no file.

#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/Trackable.h"

namespace UIControllers {

class FileTagDialogController : public Trackable {
 public:
  FileTagDialogController();
  virtual ~FileTagDialogController();
  FileTagDialogController(const FileTagDialogController&) = delete;
  FileTagDialogController& operator=(const FileTagDialogController&) = delete;

  void setAllTracks(bool all);
  bool isAllTracks() const { return allTracks_; }
  void setTitle(const String& title);
  const String& getTitle() const { return title_; }
  void setTrackNumber(const checked_value<unsigned>& number);
  const checked_value<unsigned>& getTrackNumber() const { return trackNumber_; }

  // What each setter was given, in order.
  const std::vector<bool>& getAllTracksCalls() const { return allTracksCalls_; }
  const std::vector<String>& getTitleCalls() const { return titleCalls_; }
  const std::vector<checked_value<unsigned>>& getTrackNumberCalls() const { return trackNumberCalls_; }

 private:
  bool allTracks_ = false;
  String title_;
  checked_value<unsigned> trackNumber_;
  std::vector<bool> allTracksCalls_;
  std::vector<String> titleCalls_;
  std::vector<checked_value<unsigned>> trackNumberCalls_;
};

}  // namespace UIControllers
