#pragma once

// Least form of the audio engine's clip, edit list and edit-list reader, as
// far as the preview sources read them; the audio engine replaces it with its
// own. A clip reads its data through readData, which an engine clip answers
// from its file or decoder.
#include <cstdint>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/CriticalSection.h"

namespace Vodove {

// A run of frames of one edit-list version: audio from the clip's data, from
// dataStart on, or silence.
struct EditSegment {
  uint64_t length = 0;
  bool silent = false;
  uint64_t dataStart = 0;
};

struct EditListVersion {
  float sampleRate = 44100.0f;
  std::vector<EditSegment> segments;
  uint64_t length = 0;  // sum of the segments' lengths
};

class EditListReader;

// The numbered versions of a clip's edit list and the readers on them. The
// clip's recursive critical section guards it.
class EditList {
 public:
  EditList(Atomic::CriticalSection& lock, uint32_t channels) : channelCount(channels), lock_(lock) {}
  EditList(const EditList&) = delete;
  EditList& operator=(const EditList&) = delete;

  // Appends a version and returns its index.
  uint32_t addVersion(float sampleRate, std::vector<EditSegment> segments);
  uint32_t getNumVersions() const { return static_cast<uint32_t>(versions_.size()); }
  const EditListVersion& getVersion(uint32_t index) const { return versions_[index]; }
  Atomic::CriticalSection& getLock() const { return lock_; }
  size_t getReaderCount() const { return readers_.size(); }

  const uint32_t channelCount;

 private:
  friend class EditListReader;
  Atomic::CriticalSection& lock_;
  std::vector<EditListVersion> versions_;
  std::vector<EditListReader*> readers_;
};

// A cursor on one version of an edit list. The version index, the version's
// length and the position are read directly.
class EditListReader {
 public:
  EditListReader(EditList& list, uint32_t version);
  ~EditListReader();  // unregisters from the list
  EditListReader(const EditListReader&) = delete;
  EditListReader& operator=(const EditListReader&) = delete;

  // A new reader on the same list and version at frame 0; the caller owns it.
  EditListReader* duplicate() const;
  float getSampleRate() const;
  void setPosition(uint64_t frame);
  // Unset: the newest version; at or beyond the version count: version 0.
  // The position returns to frame 0.
  void setVersion(checked_value<unsigned int> version);

  EditList& list;
  uint32_t versionIndex = 0;
  uint64_t length = 0;
  uint64_t position = 0;

 private:
  friend class Clip;
  void locate();  // finds the segment holding the position
  size_t segment_ = 0;
  uint64_t segmentStart_ = 0;
};

class Clip {
 public:
  Clip(checked_value<unsigned int> id, uint32_t channels)
      : id_(id), lock_("Clip Critical Section"), editList_(lock_, channels) {}
  virtual ~Clip() = default;
  Clip(const Clip&) = delete;
  Clip& operator=(const Clip&) = delete;

  EditList& getEditList() { return editList_; }
  checked_value<unsigned int> getClipID() const { return id_; }
  // A new reader on the edit list at the version; the caller owns it.
  EditListReader* createEditListReader(uint32_t version) { return new EditListReader(editList_, version); }

  // Reads count frames of the reader's version from its position, interleaved,
  // silence for silent segments, advancing the reader by every frame
  // delivered. Stops early at the end of the version (still true); false only
  // when the data read fails.
  bool ReadInterleaved(EditListReader* reader, uint32_t count, float* dst, uint32_t* delivered, void* = nullptr);
  bool ReadInterleaved(EditListReader* reader, uint32_t count, double* dst, uint32_t* delivered, void* = nullptr);

 protected:
  // count frames of the clip's data from frame start, interleaved.
  virtual bool readData(uint64_t start, uint32_t count, float* dst) = 0;

 private:
  template <typename T>
  bool readFrames(EditListReader* reader, uint32_t count, T* dst, uint32_t* delivered);

  checked_value<unsigned int> id_;
  Atomic::CriticalSection lock_;
  EditList editList_;
  std::vector<float> convert_;
};

}  // namespace Vodove
