#pragma once

// The tag values of the next lossy export, kept while the application runs:
// one setter and one change signal per value, and the genre choice.

#include <memory>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/Trackable.h"
#include "app/tasks/files/TavroExportState.h"

namespace Controller {
class EnumParamMemory;
}

namespace UIControllers {

class FileTagDialogController : public Trackable {
 public:
  static constexpr unsigned kGenreCount = 25;
  // "Unknown": shown at first while no genre is stored.
  static constexpr unsigned kInitialGenre = 24;

  FileTagDialogController();
  virtual ~FileTagDialogController();
  FileTagDialogController(const FileTagDialogController&) = delete;
  FileTagDialogController& operator=(const FileTagDialogController&) = delete;

  // The genre names by index, "Alternative" to "Unknown"; empty past them.
  static String getGenreName(unsigned index);

  // Each setter stores its value and emits its signal, changed or not.
  void setAllTracks(bool all);
  void setTitle(const String& title);
  void setArtist(const String& artist);
  void setAlbum(const String& album);
  void setComment(const String& comment);
  void setTrackNumber(const checked_value<unsigned int>& number);
  void setYear(const checked_value<unsigned int>& year);
  // Stores the genre's name (empty past the last genre), emits the index.
  void setGenre(unsigned int index);

  bool isAllTracks() const { return state_->allTracks; }
  String getTitle() const { return state_->title; }
  String getArtist() const { return state_->artist; }
  String getAlbum() const { return state_->album; }
  String getComment() const { return state_->comment; }
  String getGenre() const { return state_->genre; }
  checked_value<unsigned int> getTrackNumber() const { return state_->trackNumber; }
  checked_value<unsigned int> getYear() const { return state_->year; }
  // The genre choice the dialog's combo box binds to.
  Controller::EnumParamMemory* getGenreParam() const { return genre_.get(); }
  // A copy of every value.
  AudioEngine::TavroFileTagState getFileTagState() const { return *state_; }

  Signal<bool> allTracksChanged;
  Signal<checked_value<unsigned int>> trackNumberChanged;
  Signal<checked_value<unsigned int>> yearChanged;
  Signal<unsigned int> genreChanged;
  Signal<String> titleChanged;
  Signal<String> artistChanged;
  Signal<String> albumChanged;
  Signal<String> commentChanged;

 private:
  std::shared_ptr<AudioEngine::TavroFileTagState> state_;
  std::unique_ptr<Controller::EnumParamMemory> genre_;
};

}  // namespace UIControllers
