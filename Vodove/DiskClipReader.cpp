/*
 * Reads a clip's audio ahead of the engine into a ring of blocks. Each refill pass finds where the
 * buffered blocks around the play position end, then reads on from there, forward or alternating
 * with backward, until the ring is full or nothing close enough is left. Positions in refill lie
 * on the timeline while the blocks hold clip-relative ranges; the clip's position converts between
 * them. After a version switch nothing is read until the engine has dropped the old blocks.
 */
#include "Vodove/DiskClipReader.h"

#include <algorithm>
#include <string>

#include "Vodove/Clip.h"
#include "Vodove/EditList.h"

namespace Vodove {

DiskClipReader::DiskClipReader(std::shared_ptr<Clip> clip, const std::atomic<unsigned long long>* playPosition,
                               const std::atomic<unsigned long long>* loopRange,
                               const std::atomic<uint8_t>* bothDirections)
    : clip_(std::move(clip)), playPosition_(playPosition), loopRange_(loopRange), bothDirections_(bothDirections) {
  const checked_value<int32_t> id = clip_->getId();
  ring_.ring.reset(new BufferRing<ReadAheadBlock>(String("Clip %1").Arg(String(std::to_string(id.get()).c_str())),
                                                   ClipRingHolder::kEntries));
  // Sized once, so that refill reads into existing memory: two channels give 400000 samples per
  // block.
  const size_t samples = size_t(clip_->getNumChannels()) * ReadAheadBlock::kFrames;
  for (unsigned i = 0; i < ring_.ring->getCount(); ++i) ring_.ring->at(i).samples.resize(samples);
  reader_.reset(clip_->createReader(0));
}

// Defined here because the header only declares EditListReader, and the unique_ptr needs the
// complete type to delete it.
DiskClipReader::~DiskClipReader() = default;

void DiskClipReader::setVersion(checked_value<unsigned> version) {
  if (reader_) reader_->setVersion(version);
  // A counter, not a flag: two switches before the engine reacts raise it by 2, and acceptDiscard
  // settles both with one discard.
  ring_.discardRequested.fetch_add(1, std::memory_order_acq_rel);
}

unsigned DiskClipReader::getVersion() const { return reader_ ? reader_->getVersionIndex() : 0; }

bool DiskClipReader::fillBlock(ReadAheadBlock& block, uint64_t clipFrame, uint64_t frames) {
  block.start = clipFrame;
  block.end = clipFrame + frames - 1;
  reader_->seek(clipFrame);
  uint64_t got = 0;
  const bool ok = clip_->ReadInterleaved(reader_.get(), frames, block.samples.data(), got, nullptr);
  framesRead_ += got;
  // A short read counts as a failure too. The block becomes empty and refill leaves it
  // unpublished, so the entry is used again.
  if (!ok || got != frames) {
    block.start = 1;
    block.end = 0;
    return false;
  }
  return true;
}

void DiskClipReader::refill() {
  BufferRing<ReadAheadBlock>& ring = *ring_.ring;
  if (ring_.flush.load(std::memory_order_acquire)) {
    ring.releaseAll();
    ring_.flush.store(0, std::memory_order_release);
  }
  // A version switch waits for the consumer to drop the old blocks.
  if (ring_.isDiscardPending()) return;
  if (ring.isFull() || !reader_) return;

  const uint64_t P = playPosition_ ? playPosition_->load(std::memory_order_acquire) : 0;
  const uint64_t L0 = loopRange_ ? loopRange_[0].load(std::memory_order_acquire) : 1;
  const uint64_t L1 = loopRange_ ? loopRange_[1].load(std::memory_order_acquire) : 0;
  const bool loop = L1 >= L0;
  const bool both = bothDirections_ && bothDirections_->load(std::memory_order_acquire) != 0;
  const uint64_t g = clip_->getPosition();
  const uint64_t length = clip_->getVersionLength(reader_->getVersionIndex());
  const uint64_t first = g;
  // With length 0 this lies before first, or wraps when g is 0; the loop below tests the length
  // before it uses last.
  const uint64_t last = g + length - 1;

  // Skip what is buffered already.
  uint64_t F = P;
  uint64_t B = P > kBackwardLead ? P - kBackwardLead : 0;
  const uint32_t w = ring.getWriteIndex();
  for (uint32_t i = ring.getReadIndex(); i != w; i = ring.nextOf(i)) {
    const ReadAheadBlock& e = ring.at(i);
    if (e.start > e.end) continue;
    const uint64_t S = g + e.start, E = g + e.end;
    // With the clip at 0 and P at 50000, a block of frames 0 to 199999 moves F to 200000. If a
    // loop ends inside that block, F goes to the loop start instead.
    if (F >= S && F <= E) {
      F = E + 1;
      if (loop && S <= L1 && E >= L0 && L1 < E + 1) F = L0;
    }
    if (B >= S && B <= E) {
      const uint64_t back = S > ReadAheadBlock::kFrames ? S - ReadAheadBlock::kFrames : 0;
      B = back;
      if (loop && S <= L1 && E >= L0 && L1 < back) B = L0;
    }
  }

  // A backward block that cannot be read ends only the backward reading: the
  // forward blocks around the play position are still read.
  bool backwardOn = both;
  bool backward = both;
  while (true) {
    uint64_t X = backward ? B : F;
    bool stop = false;
    checked_value<uint64_t> distance;
    if (length == 0) {
      stop = true;
    } else if (X < first) {
      if (loop && L1 < first) {
        stop = true;
      } else {
        // With the clip at 100000, a play position of 60000 is 40000 frames away and the first
        // block is read; from 50000 it is still too far.
        distance = first - X;
        X = first;
      }
    } else if (X > last) {
      if (loop && L0 <= last && X == L1 + 1) {
        X = L0;
        if (L0 < first) stop = true;
      } else if (loop && X <= L1 && L0 <= last) {
        // Frames left to play before the clip sounds again: the rest of the loop plus any gap
        // between loop start and clip.
        distance = (L1 - X) + (L0 < first ? first - L0 : 0);
        X = std::max(first, L0);
      } else {
        stop = true;
      }
    }
    if (!stop && distance.valid() && distance.get() > kPrefetchDistance) stop = true;

    ReadAheadBlock* entry = ring.writeEntry();
    uint64_t D = 0;
    if (!stop && entry) {
      D = std::min<uint64_t>(last - X + 1, ReadAheadBlock::kFrames);
      if (!fillBlock(*entry, X - first, D)) stop = true;
    }
    if (stop || !entry) {
      if (backward && length != 0) {
        backwardOn = false;
        backward = false;
        continue;
      }
      break;
    }

    if (backward) {
      B = X > D ? X - D : 0;
      // Reading backward past the loop start continues at the loop end: with a loop from 100000 to
      // 900000, X at 250000 and D at 200000, B becomes 700000.
      if (loop && X >= L0 && B <= L0) B = L1 > D ? L1 - D : 0;
    } else {
      F = X + D;
      if (loop && X <= L1 && L1 <= X + D) F = L0;
    }
    ring.publish();
    if (ring.isFull()) return;
    if (backwardOn) backward = !backward;
  }

  // Nothing more to read for now: the rest of the ring carries empty ranges.
  while (ReadAheadBlock* e = ring.writeEntry()) {
    e->start = 1;
    e->end = 0;
    if (!ring.publish()) break;
  }
}

}  // namespace Vodove
