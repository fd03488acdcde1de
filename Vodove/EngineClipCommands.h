#pragma once

#include "Vodove/EngineCommands.h"

namespace Vodove {

struct ClipRingHolder;
struct ClipRealtimeBuffers;

// The engine's clip slots as the disk reader's commands change them on the
// audio thread (and as the disk reader's direct add fills them). The engine
// implements it and builds its disk-reader pipe "Vodove::Engine-DiskReader"
// with this interface as the pipe's context: the four clip commands'
// Execute (DiskReaderCommands.cpp) call it. Nothing here may allocate, free
// or wait.
class EngineClipSlots {
 public:
  virtual void AddClipToSlot(unsigned clipId, unsigned slot, unsigned track, unsigned clipChannels,
                             unsigned long long length, unsigned long long start, ClipRingHolder* readRing,
                             ClipRealtimeBuffers* realtimeRing) = 0;
  virtual void MoveClipInSlot(unsigned clipId, unsigned slot, unsigned track, unsigned long long start) = 0;
  virtual void UpdateClipInSlot(unsigned clipId, unsigned slot, unsigned clipChannels, unsigned long long start,
                                unsigned long long length) = 0;
  virtual void RemoveClipFromSlot(unsigned clipId, unsigned slot) = 0;

 protected:
  ~EngineClipSlots() = default;
};

}  // namespace Vodove
