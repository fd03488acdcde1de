/*
 * Keeps the numbered versions of a clip's edit list and delivers their frames through reader
 * cursors. A reader stores its position together with the segment that holds it, and reading
 * advances both, so consecutive reads need no new search. Clip, list and readers share one
 * critical section, which the list holds by reference.
 */
#include "ui/views/audio-canvas/EngineClip.h"

#include <algorithm>
#include <type_traits>

namespace Vodove {

uint32_t EditList::addVersion(float sampleRate, std::vector<EditSegment> segments) {
  Atomic::ScopedLock lock(&lock_);
  EditListVersion v;
  v.sampleRate = sampleRate;
  for (const EditSegment& s : segments) v.length += s.length;
  v.segments = std::move(segments);
  versions_.push_back(std::move(v));
  return static_cast<uint32_t>(versions_.size() - 1);
}

EditListReader::EditListReader(EditList& l, uint32_t version) : list(l) {
  Atomic::ScopedLock lock(&list.lock_);
  versionIndex = version < list.getNumVersions() ? version : 0;
  length = list.getNumVersions() ? list.getVersion(versionIndex).length : 0;
  list.readers_.push_back(this);
}

// The list keeps a plain pointer to the reader and the reader a reference to the list, so the list
// must outlive it.
EditListReader::~EditListReader() {
  Atomic::ScopedLock lock(&list.lock_);
  auto& r = list.readers_;
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

EditListReader* EditListReader::duplicate() const { return new EditListReader(list, versionIndex); }

float EditListReader::getSampleRate() const {
  Atomic::ScopedLock lock(&list.lock_);
  return list.getNumVersions() ? list.getVersion(versionIndex).sampleRate : 0.0f;
}

void EditListReader::setPosition(uint64_t frame) {
  Atomic::ScopedLock lock(&list.lock_);
  if (frame == position) return;
  position = frame;
  locate();
}

void EditListReader::setVersion(checked_value<unsigned int> version) {
  Atomic::ScopedLock lock(&list.lock_);
  const uint32_t n = list.getNumVersions();
  if (!version.valid())
    versionIndex = n ? n - 1 : 0;
  else
    versionIndex = *version < n ? *version : 0;
  length = n ? list.getVersion(versionIndex).length : 0;
  position = 0;
  locate();
}

void EditListReader::locate() {
  segment_ = 0;
  segmentStart_ = 0;
  if (!list.getNumVersions()) return;
  const auto& segs = list.getVersion(versionIndex).segments;
  // Equality moves on, so a boundary belongs to the next segment: with lengths 100 and 50,
  // position 100 gives segment 1, starting at 100. A position past the end stops at the segment
  // count, and reads then deliver nothing.
  while (segment_ < segs.size() && segmentStart_ + segs[segment_].length <= position) {
    segmentStart_ += segs[segment_].length;
    ++segment_;
  }
}

template <typename T>
bool Clip::readFrames(EditListReader* reader, uint32_t count, T* dst, uint32_t* delivered) {
  Atomic::ScopedLock lock(&lock_);
  *delivered = 0;
  if (!editList_.getNumVersions()) return true;
  const auto& segs = editList_.getVersion(reader->versionIndex).segments;
  const uint32_t channels = editList_.channelCount;
  while (*delivered < count && reader->segment_ < segs.size()) {
    const EditSegment& s = segs[reader->segment_];
    const uint64_t offset = reader->position - reader->segmentStart_;
    // The minimum is taken in 64 bits before narrowing. From position 90 in segments of 100 and
    // 50, a request for 30 frames is served as 10, then 20.
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(s.length - offset, count - *delivered));
    T* out = dst + static_cast<size_t>(*delivered) * channels;
    if (s.silent) {
      std::fill(out, out + static_cast<size_t>(n) * channels, T(0));
    } else if constexpr (std::is_same<T, float>::value) {
      // On failure, delivered and the position still cover the segments finished before this one.
      if (!readData(s.dataStart + offset, n, out)) return false;
    } else {
      // The buffer belongs to the clip and is shared by its readers, so it is used only under the
      // lock.
      convert_.resize(static_cast<size_t>(n) * channels);
      if (!readData(s.dataStart + offset, n, convert_.data())) return false;
      std::copy(convert_.begin(), convert_.end(), out);
    }
    *delivered += n;
    reader->position += n;
    if (offset + n == s.length) {
      reader->segmentStart_ += s.length;
      ++reader->segment_;
    }
  }
  return true;
}

bool Clip::ReadInterleaved(EditListReader* reader, uint32_t count, float* dst, uint32_t* delivered, void*) {
  return readFrames(reader, count, dst, delivered);
}

bool Clip::ReadInterleaved(EditListReader* reader, uint32_t count, double* dst, uint32_t* delivered, void*) {
  return readFrames(reader, count, dst, delivered);
}

}  // namespace Vodove
