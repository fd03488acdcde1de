#pragma once

#include <cstdint>

#include "Vodove/EngineCommand.h"

namespace Vodove {

class DiskReader;
struct ReadAheadRing;
struct ClipRealtimeBuffers;

// The engine's clip slots as the disk reader changes them. The engine
// implements it; the disk-reader pipe "Vodove::Engine-DiskReader" must carry
// this interface as its context, since the clip commands' Execute (audio
// thread) calls it. Nothing here may allocate, free or wait.
class EngineClipSlots {
 public:
  virtual void AddClipToSlot(unsigned clipId, unsigned slot, unsigned track, unsigned channels, uint64_t length,
                             uint64_t start, ReadAheadRing* readRing, ClipRealtimeBuffers* realtime) = 0;
  virtual void MoveClipInSlot(unsigned clipId, unsigned slot, unsigned track, uint64_t start) = 0;
  virtual void UpdateClipInSlot(unsigned clipId, unsigned slot, unsigned channels, uint64_t start,
                                uint64_t length) = 0;
  virtual void RemoveClipFromSlot(unsigned clipId, unsigned slot) = 0;

 protected:
  ~EngineClipSlots() = default;
};

class EngineAddClipCommand : public EngineCommand {
 public:
  EngineAddClipCommand(DiskReader* reader, unsigned clipId, unsigned slot, unsigned track, unsigned channels,
                       uint64_t length, uint64_t start, ReadAheadRing* readRing, ClipRealtimeBuffers* realtime)
      : reader(reader), clipId(clipId), slot(slot), track(track), channels(channels), length(length),
        start(start), readRing(readRing), realtime(realtime) {}
  bool Execute() override;
  bool Complete() override;  // disk thread: answers the parked add request

  DiskReader* reader;
  unsigned clipId, slot, track, channels;
  uint64_t length, start;
  ReadAheadRing* readRing;
  ClipRealtimeBuffers* realtime;
};

class EngineMoveClipCommand : public EngineCommand {
 public:
  EngineMoveClipCommand(unsigned clipId, unsigned slot, unsigned track, uint64_t start)
      : clipId(clipId), slot(slot), track(track), start(start) {}
  bool Execute() override;

  unsigned clipId, slot, track;
  uint64_t start;
};

class EngineUpdateClipCommand : public EngineCommand {
 public:
  EngineUpdateClipCommand(unsigned clipId, unsigned slot, unsigned channels, uint64_t start, uint64_t length)
      : clipId(clipId), slot(slot), channels(channels), start(start), length(length) {}
  bool Execute() override;

  unsigned clipId, slot, channels;
  uint64_t start, length;
};

class EngineRemoveClipCommand : public EngineCommand {
 public:
  EngineRemoveClipCommand(DiskReader* reader, unsigned clipId, unsigned slot)
      : reader(reader), clipId(clipId), slot(slot) {}
  bool Execute() override;
  bool Complete() override;  // disk thread: frees the clip

  DiskReader* reader;
  unsigned clipId, slot;
};

}  // namespace Vodove
