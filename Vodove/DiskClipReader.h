#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "Vodove/BufferRing.h"

namespace Vodove {

class Clip;
class EditListReader;

// One read-ahead block: the inclusive clip-relative frame range [start, end]
// (empty when start > end) and its interleaved samples.
struct ReadAheadBlock {
  static constexpr unsigned kFrames = 200000;
  uint64_t start = 1;
  uint64_t end = 0;
  SampleVector samples;
};

// The ring the engine reads a clip's audio from, with its two requests.
// flush: raised by the engine on a seek; the disk thread then drops every
// buffered block before it reads on. A version switch is the other way round:
// the disk thread asks and the engine, the consumer, drops the blocks
// (acceptDiscard, before it reads the ring), so no block is dropped while
// the engine reads it. The disk thread fills nothing while a switch waits.
struct ClipRingHolder {
  static constexpr unsigned kEntries = 7;
  std::unique_ptr<BufferRing<ReadAheadBlock>> ring;
  std::atomic<uint8_t> flush{0};
  std::atomic<uint32_t> discardRequested{0};
  std::atomic<uint32_t> discardDone{0};

  bool isDiscardPending() const {
    return discardRequested.load(std::memory_order_acquire) != discardDone.load(std::memory_order_acquire);
  }
  // Consumer side: performs a requested discard. True when one was performed.
  bool acceptDiscard() {
    const uint32_t wanted = discardRequested.load(std::memory_order_acquire);
    if (wanted == discardDone.load(std::memory_order_relaxed)) return false;
    ring->releaseAll();
    discardDone.store(wanted, std::memory_order_release);
    return true;
  }
};

// Streams one clip around the engine's play position into a ring of seven
// blocks: ahead of it, behind it while reading in both directions, the loop
// start near the loop end and the clip's first frames before it starts.
class DiskClipReader : private noncopyable {
 public:
  static constexpr uint64_t kBackwardLead = 100000;  // frames behind the play position
  static constexpr uint64_t kPrefetchDistance = 44100;

  // playPosition, loopRange ({start, end}; valid when end >= start) and
  // bothDirections belong to the engine and are only read here.
  DiskClipReader(std::shared_ptr<Clip> clip, const std::atomic<unsigned long long>* playPosition,
                 const std::atomic<unsigned long long>* loopRange, const std::atomic<uint8_t>* bothDirections);
  virtual ~DiskClipReader();

  // One refill pass (disk thread).
  void refill();
  // Selects another edit version; the buffered blocks are dropped by the
  // consumer before anything of the new version is read.
  void setVersion(checked_value<unsigned> version);
  unsigned getVersion() const;

  ClipRingHolder* getRing() { return &ring_; }
  const std::shared_ptr<Clip>& getClip() const { return clip_; }
  // Frames read by refill since construction.
  uint64_t getFramesRead() const { return framesRead_; }

 private:
  bool fillBlock(ReadAheadBlock& block, uint64_t clipFrame, uint64_t frames);

  std::shared_ptr<Clip> clip_;
  const std::atomic<unsigned long long>* playPosition_;
  const std::atomic<unsigned long long>* loopRange_;
  const std::atomic<uint8_t>* bothDirections_;
  std::unique_ptr<EditListReader> reader_;
  ClipRingHolder ring_;
  uint64_t framesRead_ = 0;
};

}  // namespace Vodove
