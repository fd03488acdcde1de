#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

#include "TsBase/Util/CheckedValue.h"

namespace Atomic {
class CriticalSection;
}

namespace Vodove {

class EditListReader;

// The numbered edit versions of one clip. Each version is an ordered run of
// segments saying where each stretch of the clip's timeline comes from. Every
// operation takes the owning clip's recursive lock, readers' included.
class EditList {
 public:
  enum SegmentKind : int32_t { Source = 0, DataFile = 1, TempFile = 2, Silence = 3 };

  struct Segment {
    uint64_t start = 0;
    uint64_t length = 0;
    int32_t kind = Source;
    // Source: decoder frame at start; DataFile/TempFile: byte offset of the
    // frame at start; unused for Silence.
    uint64_t offset = 0;
  };

  struct Version {
    uint64_t length = 0;
    float sampleRate = 0;
    int32_t sampleBits = 0;
    uint8_t isFloat = 0;
    std::vector<Segment> segments;
  };

  // The argument of replaceRange: [start, start + replaced) becomes
  // newLength frames of the temporary file at fileOffset.
  struct Edit {
    uint64_t start = 0;
    uint64_t replaced = 0;
    uint64_t fileOffset = 0;
    uint64_t newLength = 0;
  };

  EditList(Atomic::CriticalSection* lock, uint32_t channels, uint64_t length, int32_t sampleBits, bool isFloat,
           float sampleRate);
  virtual ~EditList();
  EditList(const EditList&) = delete;
  EditList& operator=(const EditList&) = delete;

  void copyVersion(unsigned dest, unsigned src);
  void replaceRange(unsigned version, const Edit& edit, bool silence);
  void rebaseToTempFile(checked_value<uint64_t> sourceBase, checked_value<uint64_t> dataBase);
  // The caller owns the reader.
  EditListReader* createReader(unsigned version);

  uint64_t getLength(unsigned version) const;
  float getSampleRate(unsigned version) const;
  void getFormat(unsigned version, int32_t& bits, bool& isFloat) const;
  void setSampleRate(unsigned version, float rate);
  void setFormat(unsigned version, int32_t bits, bool isFloat);
  void assignVersions(const std::list<Version>& versions, checked_value<unsigned> version);

  unsigned getNumVersions() const;
  uint32_t getNumChannels() const { return channels_; }
  // A copy of one version (empty when out of range).
  Version getVersion(unsigned version) const;
  std::list<Version> getVersions() const;
  Atomic::CriticalSection* getLock() const { return lock_; }
  // The readers registered on the list (made by createReader, not yet gone).
  size_t getReaderCount() const;

  static checked_value<unsigned> findSegment(const std::vector<Segment>& segments, uint64_t position);
  static bool isContiguous(const std::vector<Segment>& segments);

 private:
  friend class EditListReader;
  Version* versionAt(unsigned index);
  const Version* versionAt(unsigned index) const;
  void split(Version& version, uint64_t position);
  void unregisterReader(EditListReader* reader);

  Atomic::CriticalSection* lock_;
  uint32_t channels_;
  std::list<Version> versions_;
  std::vector<EditListReader*> readers_;
};

// Walks one version of an edit list segment by segment.
class EditListReader {
 public:
  virtual ~EditListReader();
  EditListReader(const EditListReader&) = delete;
  EditListReader& operator=(const EditListReader&) = delete;

  // Below the count: that version; at or beyond it: version 0; unset: the last.
  void setVersion(checked_value<unsigned> version);
  void seek(uint64_t position);
  // Frames that can be taken from the current segment at the position (at
  // most maxFrames); advances by that many. sourceFrame is set for Source
  // pieces, fileOffset for DataFile and TempFile pieces.
  uint64_t next(uint64_t maxFrames, int32_t& kind, uint64_t& sourceFrame, uint64_t& fileOffset);
  // A new registered reader on the same list and version, at position 0.
  EditListReader* clone() const;
  float getSampleRate() const;

  unsigned getVersionIndex() const { return versionIndex_; }
  uint64_t getPosition() const { return position_; }
  checked_value<unsigned> getSegmentIndex() const;
  EditList* getList() const { return list_; }

 private:
  friend class EditList;
  EditListReader(EditList* list, unsigned version);
  void relocate();

  EditList* list_;
  unsigned versionIndex_ = 0;
  EditList::Version* version_ = nullptr;
  uint64_t position_ = 0;
  unsigned segment_ = 0;
  bool segmentValid_ = false;
};

}  // namespace Vodove
