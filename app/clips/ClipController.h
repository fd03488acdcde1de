#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/Trackable.h"
#include "app/clips/SourceFiles.h"

namespace Vodove {
class Clip;
}
namespace Model {
class SessionFolder;
}

namespace Controller {

// One open track on the UI thread: its engine clip, the files it came from,
// the file its audio lives in, its session folder and its flags.
//
// The engine hands out its clips as shared pointers; the controller keeps its
// clip that way from open to close so a worker that locked the controller
// never reads a clip the engine has already dropped.
class ClipController : public Trackable {
 public:
  ClipController();
  virtual ~ClipController();
  ClipController(const ClipController&) = delete;
  ClipController& operator=(const ClipController&) = delete;

  virtual Vodove::Clip* getClip() const;
  virtual bool isActive() const;
  virtual void setActive(bool value);
  virtual SourceFiles getSourceFiles() const;
  virtual String getDisplayName() const;
  virtual Util::FilePath getFilePath() const;
  // Adopts a new, empty clip (one without a reader); any other is ignored.
  virtual void openEmptyClip(const std::shared_ptr<Vodove::Clip>& clip);
  virtual void open(const std::shared_ptr<Vodove::Clip>& clip, const SourceFiles& sourceFiles,
                    const Util::FilePath& filePath);
  virtual void setSourceFiles(const SourceFiles& sourceFiles, const Util::FilePath& filePath);
  // Emits closedSignal with the clip still in place, then clears it.
  virtual void close();
  // Asks whoever owns the track (the clip set) to close it.
  virtual void requestClose();
  virtual void getEditVersionValue(int& value, bool& flag) const;
  virtual bool isReady() const;
  virtual void markReady();
  virtual bool keepsSessionFolder() const;
  virtual void setKeepsSessionFolder(bool keep);
  virtual bool removeSessionFolder();
  virtual std::shared_ptr<Model::SessionFolder> getSessionFolder() const;
  virtual void setSessionFolder(const std::shared_ptr<Model::SessionFolder>& folder);
  virtual bool isAlwaysActive() const;

  // The source files that changed on disk since the track took them (their
  // stamps were taken when the track was given them, before its clip read
  // them): a file cut, written over or gone. Empty without source files.
  std::vector<Util::FilePath> getSourceFilesChangedSinceOpen() const;

  // The clip's own pointer, for the engine calls that take one.
  std::shared_ptr<Vodove::Clip> getSharedClip() const { return clip; }

  // Unset without a clip or before open.
  checked_value<float> getSampleRate() const;
  checked_value<uint64_t> getLengthInSamples() const;
  // 0 without a clip.
  unsigned getChannelCount() const;
  // The edit-list version the clip queries read: 0 after open, unset
  // without a clip.
  checked_value<unsigned> getEditListIndex() const { return editListIndex; }

  Signal<> closedSignal;
  Signal<> activeChangedSignal;
  Signal<> readySignal;
  Signal<> closeRequestedSignal;

  checked_value<unsigned> clipGroup;

 protected:
  // Takes the files, keeping the stamp of each that was already the
  // track's (a clip opened from them reads what was stamped before it).
  void takeSourceFiles(const SourceFiles& files);

  std::shared_ptr<Vodove::Clip> clip;
  SourceFiles sourceFiles;
  // One for each of sourceFiles' files.
  std::vector<SourceStamp> sourceStamps;
  Util::FilePath filePath;
  bool ready = false;
  checked_value<bool> active;
  checked_value<bool> requestedActive;
  checked_value<unsigned> editListIndex;
  bool keepSessionFolder = false;
  std::shared_ptr<Model::SessionFolder> sessionFolder;
};

}  // namespace Controller
