/*
 * Takes recorded blocks from a ring, appends their samples to the clip's file and then enters them
 * in the clip's edit list, so the list refers only to audio already written. The disk thread does
 * this in service, and the destructor drains what is left. After a failed append the clip and
 * version are remembered, and the reader is told of the failure.
 */
#include "Vodove/DiskWriter.h"

#include <algorithm>
#include <cerrno>

#include "Vodove/DiskReader.h"
#include "Vodove/DiskThread.h"

namespace Vodove {

namespace {
bool AppendToFile(File& file, uint32_t bytes, const void* data, uint64_t& offset, int* error) {
  return file.Append(bytes, data, offset, error);
}
}  // namespace

DiskWriterError DiskWriterErrorFromErrno(int error) {
  switch (error) {
    case EBADF:
      return DiskWriterError::BadFile;
    case EINVAL:
    case ESPIPE:
    case EOVERFLOW:
      return DiskWriterError::InvalidOffset;
    case EACCES:
    case EPIPE:
      return DiskWriterError::NoAccess;
    case EFBIG:
      return DiskWriterError::FileTooBig;
    case EINTR:
      return DiskWriterError::Interrupted;
    case ENOMEM:
      return DiskWriterError::NoMemory;
    case ENOENT:
    case ENOSPC:
      return DiskWriterError::NoSpace;
    case EIO:
    case ENXIO:
    case EAGAIN:
      return DiskWriterError::DeviceError;
    default:
      return DiskWriterError::Other;
  }
}

DiskWriter::DiskWriter(uint32_t maxChannels, DiskReader* reader)
    : lock_(String("DiskWriter")),
      ring_(String("DiskWriter"), kRingEntries),
      reader_(reader),
      append_(&AppendToFile) {
  // Room for the largest block, so filling an entry needs no allocation: 2 channels give 2 * 8192
  // = 16384 floats.
  const size_t samples = size_t(maxChannels) * RecordBlock::kFrames;
  for (unsigned i = 0; i < ring_.getCount(); ++i) ring_.at(i).samples.reserve(samples);
  scratch_.reserve(samples);
}

// Looks up clips through the reader, which must therefore still exist here.
DiskWriter::~DiskWriter() { drain(); }

void DiskWriter::service() {
  // Once a stop is asked for, blocks stay in the ring until the destructor drains it.
  if (!thread_ || thread_->isStopping()) return;
  drain();
}

void DiskWriter::drain() {
  Atomic::ScopedLock hold(lock_);
  while (const RecordBlock* block = ring_.readEntry()) {
    if (!block->samples.empty()) writeBlock(*block);
    // Released only after the write, because block points into the ring and the entry may be
    // refilled from then on.
    ring_.release();
  }
}

bool DiskWriter::isFailed(uint32_t clipId, uint32_t version) const {
  for (size_t i = 0; i < failedClips_.size(); ++i)
    if (failedClips_[i] == int32_t(clipId) && failedVersions_[i] == int32_t(version)) return true;
  return false;
}

// The returned reference points into prepended_ and holds only until the next call that adds an
// entry.
DiskWriter::Prepended& DiskWriter::prependedFor(const std::shared_ptr<Clip>& clip, uint32_t clipId,
                                                uint32_t version, uint64_t origin, uint64_t length) {
  for (Prepended& p : prepended_)
    if (p.clipId == clipId && p.version == version) {
      // Another clip under the id, a clip moved to another start or a version
      // changed by someone else begins a new reckoning.
      if (p.clip.lock() != clip || p.origin != origin || p.length != length) {
        p.clip = clip;
        p.origin = origin;
        p.frames = 0;
        p.length = length;
      }
      return p;
    }
  prepended_.push_back(Prepended{clip, clipId, version, origin, 0, length});
  return prepended_.back();
}

void DiskWriter::writeBlock(const RecordBlock& block) {
  if (block.inUse && isFailed(block.clipId, block.version)) return;
  if (!reader_) return;
  const std::shared_ptr<Clip> clip = reader_->findClip(int32_t(block.clipId));
  if (!clip) return;
  File* file = clip->getFile();
  const uint32_t clipChannels = clip->getNumChannels();
  const uint32_t blockChannels = block.channels;
  const uint64_t frames = blockChannels ? block.samples.size() / blockChannels : 0;

  bool ok = false;
  int error = 0;
  uint64_t offset = 0;
  if (!file) {
    error = EBADF;
  } else if (frames == 0) {
    return;
  } else if (blockChannels == 1 && clipChannels > 1) {
    // A mono block is copied to each channel of the clip: samples a, b become a, a, b, b in a
    // stereo file.
    scratch_.resize(size_t(frames) * clipChannels);
    for (uint64_t f = 0; f < frames; ++f)
      for (uint32_t c = 0; c < clipChannels; ++c) scratch_[size_t(f) * clipChannels + c] = block.samples[size_t(f)];
    ok = append_(*file, uint32_t(scratch_.size() * sizeof(float)), scratch_.data(), offset, &error);
  } else if (blockChannels == clipChannels) {
    ok = append_(*file, uint32_t(frames * blockChannels * sizeof(float)), block.samples.data(), offset, &error);
  } else if (blockChannels > 1 && clipChannels == 1) {
    // Only the block's first channel becomes audio of the clip, so only it is written.
    scratch_.resize(size_t(frames));
    for (uint64_t f = 0; f < frames; ++f) scratch_[size_t(f)] = block.samples[size_t(f) * blockChannels];
    ok = append_(*file, uint32_t(frames * sizeof(float)), scratch_.data(), offset, &error);
  } else {
    // No mixing between other layouts: a stereo block for a 6-channel clip fails without an errno
    // and is reported as Other.
    error = 0;
  }

  if (!ok) {
    failedClips_.push_back(int32_t(block.clipId));
    failedVersions_.push_back(int32_t(block.version));
    reader_->recordFailed(int32_t(block.clipId), DiskWriterErrorFromErrno(error));
    return;
  }

  EditList* list = clip->getEditList();
  // Without an edit list the samples stay in the file, but no recorded data is announced.
  if (!list) return;
  bool lengthChanged = false;
  {
    // Held from reading the length to the last edit, so that positions computed from the length
    // still fit when the edits are made.
    Atomic::ScopedLock hold(clip->getLock());
    const uint64_t before = list->getLength(block.version);
    Prepended& prepended = prependedFor(clip, block.clipId, block.version, block.origin, before);
    const uint64_t zero = block.origin - std::min(prepended.frames, block.origin);  // timeline position of frame 0
    uint64_t at = 0;
    // The take began before frame 0, so silence is inserted there and frame 0 moves back to the
    // block's start. With origin 1000 and start 400, 600 frames go in and the block lands at 0;
    // the next block, at 8592, finds zero at 400 and lands at 8192.
    if (zero > block.start) {
      EditList::Edit silence{0, 0, 0, zero - block.start};
      list->replaceRange(block.version, silence, true);
      prepended.frames += zero - block.start;
    } else {
      at = block.start - zero;
    }
    uint64_t length = list->getLength(block.version);
    if (at > length) {
      // Blocks that never arrived leave silence, not a take that ends here.
      EditList::Edit gap{length, 0, 0, at - length};
      list->replaceRange(block.version, gap, true);
      length = list->getLength(block.version);
    }
    // Overwrites what exists and extends the version by the rest: with length 10000, at 8192 and
    // 8192 frames, 1808 are replaced and 6384 added. The inner min keeps the unsigned subtraction
    // from wrapping.
    const uint64_t replaced = std::min<uint64_t>(frames, length - std::min(at, length));
    EditList::Edit edit{at, replaced, offset, frames};
    list->replaceRange(block.version, edit, false);
    // Remembered so that the next block can tell whether the version's length was changed
    // elsewhere in between.
    prepended.length = list->getLength(block.version);
    lengthChanged = prepended.length != before;
  }
  // Called after the clip's lock is released. The last position is inclusive: 8192 frames from 400
  // end at 8591.
  reader_->recordedData(int32_t(block.clipId), block.version, lengthChanged, block.start, block.start + frames - 1);
}

}  // namespace Vodove
