/*
 * Keeps several edit versions of one clip as sorted segments over a frame timeline and lets
 * readers walk them. An edit first cuts segments at its borders, then swaps the pieces between
 * them and shifts what follows. Readers hold a pointer to their version and an index into its
 * segments, so code that reshapes a version has to bring its readers up to date before it lets go
 * of the shared lock. Methods here call one another with that lock held, which works because it is
 * recursive.
 */
#include "Vodove/EditList.h"

#include <algorithm>

#include "TsBase/Util/CriticalSection.h"

namespace Vodove {

namespace {
// For these kinds the offset counts bytes, and one frame takes channels * 4 of them. Source
// offsets count frames.
bool IsFileKind(int32_t kind) { return kind == EditList::DataFile || kind == EditList::TempFile; }
}  // namespace

EditList::EditList(Atomic::CriticalSection* lock, uint32_t channels, uint64_t length, int32_t sampleBits, bool isFloat,
                   float sampleRate)
    : lock_(lock), channels_(channels) {
  Version v;
  v.length = length;
  v.sampleRate = sampleRate;
  v.sampleBits = sampleBits;
  v.isFloat = isFloat ? 1 : 0;
  // A clip of length 0 gets a version with no segments, since a zero-length segment could not hold
  // a position.
  if (length != 0) v.segments.push_back(Segment{0, length, Source, 0});
  versions_.push_back(std::move(v));
}

EditList::~EditList() {
  // Readers that outlive the list must not reach back into it.
  for (EditListReader* r : readers_) {
    // The version pointer leads into the list being destroyed. With list_ null, seek, next and
    // setVersion return early and the reader's destructor skips unregistering.
    r->list_ = nullptr;
    r->version_ = nullptr;
    r->segmentValid_ = false;
  }
}

// A std::list keeps its elements in place when it grows, so the pointers readers keep survive the
// push_back in copyVersion.
EditList::Version* EditList::versionAt(unsigned index) {
  if (index >= versions_.size()) return nullptr;
  auto it = versions_.begin();
  std::advance(it, index);
  return &*it;
}

const EditList::Version* EditList::versionAt(unsigned index) const {
  return const_cast<EditList*>(this)->versionAt(index);
}

unsigned EditList::getNumVersions() const {
  Atomic::ScopedLock hold(lock_);
  return unsigned(versions_.size());
}

EditList::Version EditList::getVersion(unsigned version) const {
  Atomic::ScopedLock hold(lock_);
  const Version* v = versionAt(version);
  return v ? *v : Version();
}

std::list<EditList::Version> EditList::getVersions() const {
  Atomic::ScopedLock hold(lock_);
  return versions_;
}

// Missing versions up to dest are added empty, even when src turns out not to exist.
void EditList::copyVersion(unsigned dest, unsigned src) {
  Atomic::ScopedLock hold(lock_);
  while (versions_.size() <= dest) versions_.push_back(Version());
  if (dest == src) return;
  const Version* from = versionAt(src);
  if (!from) return;
  Version copy = *from;
  *versionAt(dest) = std::move(copy);
  // The assignment reuses the list element, so version pointers still hold, but segment indices
  // may not fit the new contents. The readers keep their position.
  for (EditListReader* r : readers_)
    if (r->versionIndex_ == dest) r->relocate();
}

// Cuts the segment holding p in two without changing what the timeline plays. With 2 channels, a
// TempFile segment of start 100, length 50, offset 1000 cut at 120 becomes length 20 at offset
// 1000 and start 120, length 30 at offset 1000 + 20 * 2 * 4 = 1160.
void EditList::split(Version& version, uint64_t p) {
  Atomic::ScopedLock hold(lock_);
  const checked_value<unsigned> at = findSegment(version.segments, p);
  if (!at.valid()) return;
  Segment& s = version.segments[at.get()];
  if (s.start == p) return;
  const uint64_t d = p - s.start;
  Segment second = s;
  second.start = p;
  second.length = s.length - d;
  if (s.kind == Source)
    second.offset = s.offset + d;
  else if (IsFileKind(s.kind))
    second.offset = s.offset + d * channels_ * 4;
  // Shorten the first half before inserting: insert can move the vector's storage and leave s
  // dangling.
  s.length = d;
  version.segments.insert(version.segments.begin() + at.get() + 1, second);
}

// Replacing 20 frames at 40 by 30 in a single segment of 100 cuts it at 40 and 60, drops the
// middle, inserts the new piece at 40 and moves the tail from 60 to 70. The length becomes 110.
void EditList::replaceRange(unsigned versionIndex, const Edit& edit, bool silence) {
  Atomic::ScopedLock hold(lock_);
  Version* v = versionAt(versionIndex);
  if (!v) return;
  std::vector<Segment>& segs = v->segments;
  const uint64_t end = segs.empty() ? 0 : segs.back().start + segs.back().length;
  // Comparing with end - edit.start avoids an overflowing sum. An edit outside the segments is
  // dropped without any report to the caller.
  if (edit.start > end || edit.replaced > end - edit.start) return;

  v->length = v->length + edit.newLength - edit.replaced;
  split(*v, edit.start);
  if (edit.replaced != 0) split(*v, edit.start + edit.replaced);

  size_t i = 0;
  if (segs.empty()) {
    i = 0;
  } else if (edit.start == end) {
    // Here replaced is 0, as the range check left no frames beyond end, so this is a plain append.
    i = segs.size();
  } else {
    auto first = std::find_if(segs.begin(), segs.end(), [&](const Segment& s) { return s.start == edit.start; });
    if (first == segs.end()) {
      i = 0;
    } else {
      i = size_t(first - segs.begin());
      if (edit.replaced != 0) {
        const uint64_t stop = edit.start + edit.replaced;
        // When the range reaches the end, no segment starts at stop; last is then segs.end() and
        // the whole tail goes.
        auto last = std::find_if(first, segs.end(), [&](const Segment& s) { return s.start == stop; });
        segs.erase(first, last);
      }
    }
  }

  if (edit.newLength != 0) {
    Segment* before = i > 0 ? &segs[i - 1] : nullptr;
    // Audio that continues both the timeline and the file extends the previous segment, so a long
    // write in pieces stays one segment. For stereo, 65536 frames at offset 0 end at byte 524288,
    // and a piece stored there is merged. The index i stays, as it already names the first segment
    // to shift.
    if (before && before->kind == TempFile && !silence &&
        before->offset + before->length * channels_ * 4 == edit.fileOffset) {
      before->length += edit.newLength;
    } else {
      segs.insert(segs.begin() + i, Segment{edit.start, edit.newLength, silence ? Silence : TempFile, edit.fileOffset});
      ++i;
    }
  }
  // Unsigned wraparound makes this right for shrinking too: 60 + 0 - 20 gives 40.
  if (edit.newLength != edit.replaced)
    for (size_t k = i; k < segs.size(); ++k) segs[k].start = segs[k].start + edit.newLength - edit.replaced;

  for (EditListReader* r : readers_)
    if (r->version_ == v) r->relocate();
}

// Turns both other stored kinds into TempFile byte offsets. With 2 channels and a source base of
// 4096, source frame 1000 becomes 2 * 1000 * 4 + 4096 = 12096. Starts, lengths and segment order
// stay the same, so reader indices remain valid.
void EditList::rebaseToTempFile(checked_value<uint64_t> sourceBase, checked_value<uint64_t> dataBase) {
  Atomic::ScopedLock hold(lock_);
  for (Version& v : versions_)
    for (Segment& s : v.segments) {
      if (s.kind == Source) {
        s.kind = TempFile;
        s.offset = uint64_t(channels_) * s.offset * 4 + sourceBase.get();
      } else if (s.kind == DataFile) {
        s.kind = TempFile;
        s.offset = s.offset + dataBase.get();
      }
    }
}

EditListReader* EditList::createReader(unsigned version) {
  Atomic::ScopedLock hold(lock_);
  // The constructor picks the version under the same lock hold that registers the reader, so no
  // edit can slip in between unseen.
  EditListReader* r = new EditListReader(this, version);
  readers_.push_back(r);
  return r;
}

size_t EditList::getReaderCount() const {
  Atomic::ScopedLock hold(lock_);
  return readers_.size();
}

void EditList::unregisterReader(EditListReader* reader) {
  Atomic::ScopedLock hold(lock_);
  readers_.erase(std::remove(readers_.begin(), readers_.end(), reader), readers_.end());
}

uint64_t EditList::getLength(unsigned version) const {
  Atomic::ScopedLock hold(lock_);
  const Version* v = versionAt(version);
  return v ? v->length : 0;
}

float EditList::getSampleRate(unsigned version) const {
  Atomic::ScopedLock hold(lock_);
  const Version* v = versionAt(version);
  return v ? v->sampleRate : 0.0f;
}

void EditList::getFormat(unsigned version, int32_t& bits, bool& isFloat) const {
  Atomic::ScopedLock hold(lock_);
  const Version* v = versionAt(version);
  bits = v ? v->sampleBits : 0;
  isFloat = v ? v->isFloat != 0 : false;
}

void EditList::setSampleRate(unsigned version, float rate) {
  Atomic::ScopedLock hold(lock_);
  if (Version* v = versionAt(version)) v->sampleRate = rate;
}

void EditList::setFormat(unsigned version, int32_t bits, bool isFloat) {
  Atomic::ScopedLock hold(lock_);
  if (Version* v = versionAt(version)) {
    v->sampleBits = bits;
    v->isFloat = isFloat ? 1 : 0;
  }
}

void EditList::assignVersions(const std::list<Version>& versions, checked_value<unsigned> version) {
  Atomic::ScopedLock hold(lock_);
  // An empty list is refused because setVersion counts on at least one version when it takes the
  // last.
  if (versions.empty()) return;
  versions_ = versions;
  // Replacing the list may free the elements readers point to, so each one is reselected. All of
  // them end up on the same version at position 0.
  for (EditListReader* r : readers_) r->setVersion(version);
}

checked_value<unsigned> EditList::findSegment(const std::vector<Segment>& segments, uint64_t position) {
  // Segments are sorted by start: the candidate is the last one starting at or before the position.
  auto it = std::upper_bound(segments.begin(), segments.end(), position,
                             [](uint64_t p, const Segment& s) { return p < s.start; });
  // Zero-length segments are stepped over; the first one with a length decides. After segments
  // 0..39 and 40..59, position 60 yields 60 - 40 = 20, which is not below the length 20, so the
  // result is unset.
  while (it != segments.begin()) {
    --it;
    if (position - it->start < it->length) return unsigned(it - segments.begin());
    if (it->length != 0) break;
  }
  return checked_value<unsigned>();
}

bool EditList::isContiguous(const std::vector<Segment>& segments) {
  // The last segment has no successor to compare with, so an empty or single-segment list passes.
  for (size_t i = 0; i + 1 < segments.size(); ++i)
    if (segments[i].length == 0 || segments[i].start + segments[i].length != segments[i + 1].start) return false;
  return true;
}

// ---------------------------------------------------------------------------

EditListReader::EditListReader(EditList* list, unsigned version) : list_(list) {
  setVersion(checked_value<unsigned>(version));
}

EditListReader::~EditListReader() {
  if (list_) list_->unregisterReader(this);
}

void EditListReader::setVersion(checked_value<unsigned> version) {
  if (!list_) return;
  Atomic::ScopedLock hold(list_->lock_);
  const unsigned count = unsigned(list_->versions_.size());
  if (!version.valid())
    versionIndex_ = count - 1;
  else
    versionIndex_ = version.get() < count ? version.get() : 0;
  version_ = list_->versionAt(versionIndex_);
  position_ = 0;
  segmentValid_ = false;
  segment_ = 0;
  if (!version_) return;
  for (size_t i = 0; i < version_->segments.size(); ++i) {
    const EditList::Segment& s = version_->segments[i];
    // Zero-length segments at 0 are skipped. If nothing covers frame 0, the reader stays without a
    // segment and next returns 0.
    if (s.start == 0 && s.length != 0) {
      segment_ = unsigned(i);
      segmentValid_ = true;
      break;
    }
  }
}

// Takes no lock itself; callers hold it. A position outside the segments leaves the reader invalid
// until a seek or an edit makes it fit again.
void EditListReader::relocate() {
  const checked_value<unsigned> at =
      version_ ? EditList::findSegment(version_->segments, position_) : checked_value<unsigned>();
  segmentValid_ = at.valid();
  segment_ = at.valid() ? at.get() : 0;
}

void EditListReader::seek(uint64_t position) {
  if (!list_) return;
  Atomic::ScopedLock hold(list_->lock_);
  if (position == position_) return;
  position_ = position;
  relocate();
}

// Hands out at most the rest of one segment, so callers loop for longer spans. At position 120 in
// a stereo TempFile segment of start 100, length 50, offset 1000, a request for 100 frames gives
// offset 1160, returns 30 and moves on to position 150.
uint64_t EditListReader::next(uint64_t maxFrames, int32_t& kind, uint64_t& sourceFrame, uint64_t& fileOffset) {
  if (!list_) return 0;
  Atomic::ScopedLock hold(list_->lock_);
  if (!segmentValid_ || !version_ || segment_ >= version_->segments.size()) return 0;
  const EditList::Segment& s = version_->segments[segment_];
  if (position_ < s.start || position_ - s.start >= s.length) return 0;
  const uint64_t into = position_ - s.start;
  kind = s.kind;
  if (s.kind == EditList::Source)
    sourceFrame = s.offset + into;
  else if (IsFileKind(s.kind))
    fileOffset = s.offset + into * list_->channels_ * 4;
  const uint64_t left = s.length - into;
  uint64_t taken = maxFrames;
  if (maxFrames >= left) {
    taken = left;
    if (segment_ + 1 < version_->segments.size()) {
      ++segment_;
    } else {
      segment_ = 0;
      segmentValid_ = false;
    }
  }
  position_ += taken;
  return taken;
}

EditListReader* EditListReader::clone() const {
  if (!list_) return nullptr;
  return list_->createReader(versionIndex_);
}

float EditListReader::getSampleRate() const {
  if (!list_) return 0.0f;
  return list_->getSampleRate(versionIndex_);
}

checked_value<unsigned> EditListReader::getSegmentIndex() const {
  // segment_ is also 0 when there is no segment, so the flag has to tell the two cases apart.
  return segmentValid_ ? checked_value<unsigned>(segment_) : checked_value<unsigned>();
}

}  // namespace Vodove
