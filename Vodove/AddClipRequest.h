#pragma once

#include <memory>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/ErrorTrail.h"
#include "TsBase/Util/Path.h"

namespace Vodove {

class Clip;

// What the engine's AddClip and AddClipEx take: the clip's source file with
// the id and the track it plays on, three optional values handed on to the
// disk reader (channel count, sample rate, length: all three describe a clip
// made for recording, which has no source file), a shared pointer the caller
// keeps with the request, where the disk reader's clip goes, and where the add
// operation writes its status. A fresh request is empty and its status output
// points at its own status word.
struct AddClipRequest {
  Util::FilePath clip;
  Util::FilePath dataPath;
  unsigned clipId = 0;
  unsigned track = 0;
  checked_value<unsigned> channels;
  checked_value<float> sampleRate;
  checked_value<unsigned long long> length;
  std::shared_ptr<void> keepAlive;
  std::shared_ptr<Clip>* result = nullptr;
  int status = -1;
  int* statusOut = &status;

  // A clip is named by its source file, or, for a recording, by all three
  // optional values.
  bool HasClip() const { return !clip.IsEmpty() || (channels.valid() && sampleRate.valid() && length.valid()); }

  AddClipRequest() = default;
  AddClipRequest(const AddClipRequest& other) { *this = other; }
  AddClipRequest& operator=(const AddClipRequest& other) {
    if (this == &other) return *this;
    clip = other.clip;
    dataPath = other.dataPath;
    clipId = other.clipId;
    track = other.track;
    channels = other.channels;
    sampleRate = other.sampleRate;
    length = other.length;
    keepAlive = other.keepAlive;
    result = other.result;
    status = other.status;
    statusOut = other.statusOut == &other.status ? &status : other.statusOut;
    return *this;
  }
};

// What addNewClip and addFileClip take. The clip goes to *clip (null when the
// engine refused it, the reason in *errors); readerValue receives the file's
// kind (2 WAV, 3 AIFF) for a file clip. The clip's working files go in
// dataFolder.
struct ClipParams {
  ErrorTrail* errors = nullptr;
  int clipNumber = 0;
  checked_value<unsigned> clipGroup;
  checked_value<unsigned> channels;
  checked_value<float> sampleRate;
  checked_value<unsigned long long> length;
  std::shared_ptr<Clip>* clip = nullptr;
  int readerValueStore = 0;
  int* readerValue = &readerValueStore;
  Util::FilePath file;
  Util::FilePath secondFile;
  Util::FolderPath dataFolder;

  ClipParams() = default;
  ClipParams(const ClipParams&) = delete;
  ClipParams& operator=(const ClipParams&) = delete;
};

}  // namespace Vodove
