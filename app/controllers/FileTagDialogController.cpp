#include "app/controllers/FileTagDialogController.h"

#include <vector>

#include "controller/ParamMemory.h"

namespace UIControllers {

namespace {

const char* const kGenres[FileTagDialogController::kGenreCount] = {
    "Alternative", "Blues",        "Classical",    "Classic Rock", "Comedy", "Country", "Dance",
    "Electronic",  "Folk",         "Funk",         "Hip-Hop",      "Industrial", "Instrumental", "Jazz",
    "Metal",       "Pop",          "Punk",         "R&B",          "Rap",    "Reggae",  "Rock",
    "Techno",      "Trance",       "Other",        "Unknown"};

}  // namespace

String FileTagDialogController::getGenreName(unsigned index) {
  return index < kGenreCount ? String(kGenres[index]) : String();
}

FileTagDialogController::FileTagDialogController() : state_(std::make_shared<AudioEngine::TavroFileTagState>()) {
  std::vector<String> names;
  for (unsigned i = 0; i < kGenreCount; ++i) names.push_back(getGenreName(i));
  genre_ = std::make_unique<Controller::EnumParamMemory>(kInitialGenre, value_range<unsigned int>(0, kGenreCount - 1),
                                                         std::move(names));
}

FileTagDialogController::~FileTagDialogController() = default;

void FileTagDialogController::setAllTracks(bool all) {
  state_->allTracks = all;
  allTracksChanged(state_->allTracks);
}

void FileTagDialogController::setTitle(const String& title) {
  state_->title = title;
  titleChanged(state_->title);
}

void FileTagDialogController::setArtist(const String& artist) {
  state_->artist = artist;
  artistChanged(state_->artist);
}

void FileTagDialogController::setAlbum(const String& album) {
  state_->album = album;
  albumChanged(state_->album);
}

void FileTagDialogController::setComment(const String& comment) {
  state_->comment = comment;
  commentChanged(state_->comment);
}

void FileTagDialogController::setTrackNumber(const checked_value<unsigned int>& number) {
  state_->trackNumber = number;
  trackNumberChanged(state_->trackNumber);
}

void FileTagDialogController::setYear(const checked_value<unsigned int>& year) {
  state_->year = year;
  yearChanged(state_->year);
}

void FileTagDialogController::setGenre(unsigned int index) {
  state_->genre = getGenreName(index);
  genreChanged(index);
}

}  // namespace UIControllers
