/*
 * Holds one track's state while a clip is open on it and signals the changes. open() sets the
 * clip, files, path, flags and edit-list index together, and close() clears them after its signal,
 * so the queries treat a missing clip or index as no value. openEmptyClip() is a guarded way into
 * open(). Files come in through takeSourceFiles(), which pairs each with a stamp by position, and
 * getSourceFilesChangedSinceOpen() checks those pairs later. The session folder and the ready flag
 * are kept apart from the clip and survive close().
 */
#include "app/clips/ClipController.h"

#include <algorithm>

#include "Vodove/Clip.h"
#include "app/clips/SessionFolder.h"

namespace Controller {

ClipController::ClipController() : sessionFolder(std::make_shared<Model::SessionFolder>(Util::FolderPath())) {}

ClipController::~ClipController() = default;

Vodove::Clip* ClipController::getClip() const { return clip.get(); }

// Without a clip the flag is unset, which reads as inactive.
bool ClipController::isActive() const { return active.value_or(false); }

void ClipController::setActive(bool value) {
  if (!clip) return;
  if (requestedActive.valid() && requestedActive.get() == value) return;
  requestedActive = value;
  bool result = isAlwaysActive();
  if (requestedActive.valid() && requestedActive.get()) result = true;
  // The signal follows the resulting state, not the request. After open both are false, so
  // setActive(true) signals once and a second setActive(true) returns early; a subclass that is
  // always active stays true when false is requested.
  if (!active.valid() || active.get() != result) {
    active = result;
    activeChangedSignal();
  }
}

SourceFiles ClipController::getSourceFiles() const { return sourceFiles; }

String ClipController::getDisplayName() const {
  if (sourceFiles.kind != 0) return SourceFiles::getDisplayName(sourceFiles);
  return sessionFolder ? sessionFolder->getName() : String();
}

Util::FilePath ClipController::getFilePath() const { return filePath; }

void ClipController::openEmptyClip(const std::shared_ptr<Vodove::Clip>& newClip) {
  // A clip without a source file, with or without a data file of its own.
  if (!newClip) return;
  const int32_t kind = newClip->getSourceKind();
  if (kind != 2) return;
  open(newClip, SourceFiles(), Util::FilePath());
}

void ClipController::open(const std::shared_ptr<Vodove::Clip>& newClip, const SourceFiles& files,
                          const Util::FilePath& path) {
  // Opening the clip already held changes nothing, so its flags and stamps stay. Another clip
  // replaces the held one without closedSignal.
  if (!newClip || newClip == clip) return;
  clip = newClip;
  takeSourceFiles(files);
  filePath = path;
  requestedActive = false;
  active = false;
  editListIndex = 0u;
}

void ClipController::setSourceFiles(const SourceFiles& files, const Util::FilePath& path) {
  takeSourceFiles(files);
  filePath = path;
}

void ClipController::takeSourceFiles(const SourceFiles& files) {
  std::vector<SourceStamp> stamps;
  for (const Util::FilePath& file : files.files) {
    const auto held = std::find(sourceFiles.files.begin(), sourceFiles.files.end(), file);
    const size_t at = size_t(held - sourceFiles.files.begin());
    const bool stamped = held != sourceFiles.files.end() && at < sourceStamps.size() && sourceStamps[at].valid;
    // With files a and b held and b and c given, b keeps its earlier stamp and c is stamped now.
    // Stamping b afresh would hide a change made since the track took it.
    stamps.push_back(stamped ? sourceStamps[at] : SourceStamp::of(file));
  }
  // Replaced only after the loop, which still searches the old files and stamps.
  sourceFiles = files;
  sourceStamps = std::move(stamps);
}

std::vector<Util::FilePath> ClipController::getSourceFilesChangedSinceOpen() const {
  std::vector<Util::FilePath> changed;
  for (size_t i = 0; i < sourceFiles.files.size() && i < sourceStamps.size(); ++i)
    if (!SourceStamp::unchanged(sourceStamps[i], sourceFiles.files[i])) changed.push_back(sourceFiles.files[i]);
  return changed;
}

void ClipController::close() {
  if (!clip) return;
  // Listeners can still read the clip, files and path here; clearing first would leave them
  // nothing to look at.
  closedSignal();
  clip.reset();
  sourceFiles = SourceFiles();
  sourceStamps.clear();
  filePath = Util::FilePath();
  active.reset();
  requestedActive.reset();
  editListIndex.reset();
}

void ClipController::requestClose() { closeRequestedSignal(); }

void ClipController::getEditVersionValue(int& value, bool& flag) const {
  if (!clip) return;
  // The engine's edit versions keep no integer of their own.
  value = 0;
  flag = false;
}

bool ClipController::isReady() const { return ready; }

void ClipController::markReady() {
  ready = true;
  readySignal();
}

bool ClipController::keepsSessionFolder() const { return keepSessionFolder; }

void ClipController::setKeepsSessionFolder(bool keep) { keepSessionFolder = keep; }

bool ClipController::removeSessionFolder() { return sessionFolder ? sessionFolder->remove() : false; }

std::shared_ptr<Model::SessionFolder> ClipController::getSessionFolder() const { return sessionFolder; }

void ClipController::setSessionFolder(const std::shared_ptr<Model::SessionFolder>& folder) { sessionFolder = folder; }

bool ClipController::isAlwaysActive() const { return false; }

checked_value<float> ClipController::getSampleRate() const {
  // The index is set by open() and cleared by close(), so it is 0 in between.
  if (!clip || !editListIndex.valid()) return checked_value<float>();
  return clip->getVersionSampleRate(editListIndex.get());
}

checked_value<uint64_t> ClipController::getLengthInSamples() const {
  if (!clip || !editListIndex.valid()) return checked_value<uint64_t>();
  return uint64_t(clip->getVersionLength(editListIndex.get()));
}

unsigned ClipController::getChannelCount() const { return clip ? clip->getNumChannels() : 0u; }

}  // namespace Controller
