/*
 * Carries out requests at a block boundary by writing straight into the engine's playback, scrub,
 * slot, track, insert and band-limit state. Work that counts a request or allocates for it happens
 * in OnPost, ahead of Execute, which then flips values or swaps pointers. A true result from
 * Execute asks for Complete, where a removed plug-in is deleted and the end of a scrub is
 * reported. A scrub may pass through Execute and Complete repeatedly until the engine is idle.
 */
#include "Vodove/EngineCommands.h"

#include "Vodove/Engine.h"

#include <algorithm>

#include "Vodove/EngineBandLimit.h"
#include "Vodove/EngineLinks.h"
#include "Vodove/Hosting/Plugin.h"
#include "dsp/element/ElementOffline.h"
#include "dsp/kernels/FFTCrossover.h"

namespace Vodove {

namespace {

// The first slot holding the clip id, or null.
Engine::ClipSlot* FindSlot(std::vector<Engine::ClipSlot>& slots, unsigned clipId, bool activeOnly) {
  // With activeOnly false an inactive slot can match too, so those callers test active themselves.
  for (Engine::ClipSlot& s : slots)
    if (s.clipId == clipId && (!activeOnly || s.active)) return &s;
  return nullptr;
}

}  // namespace

// Counted at posting, so the request shows as pending before the audio side has run it.
void PlayStopCommand::OnPost() { engine().pendingPlayStop_.fetch_add(1); }
bool PlayStopCommand::Execute() {
  engine().SetPlaying(play, true);
  return false;
}

void SeekCommand::OnPost() { engine().pendingSeek_.fetch_add(1); }
bool SeekCommand::Execute() {
  Engine& e = engine();
  e.position_ = position;
  e.waitingForDisk_ = true;
  // Lowered after position_ is stored, so whoever sees the count drop also finds the new position.
  e.pendingSeek_.fetch_sub(1);
  for (Engine::ClipSlot& s : e.slots_)
    if (s.active) links::RequestReadFlush(s.readRing);
  return true;
}

bool ScrubCommand::Execute() {
  Engine& e = engine();
  // Later passes just poll for idleness; applying the target again would undo newer scrub
  // commands.
  if (applied) {
    if (e.scrubIdle_) finished = true;
    return true;
  }
  if (!e.scrubbing_) {
    if (runningScrubs) ++*runningScrubs;
    startedScrub = true;
  }
  e.scrubIdle_ = !scrubbing && e.scrubState_ == 0;
  // A repeat of the current request leaves direction and motion untouched.
  if (scrubbing != e.scrubbing_ || (scrubbing && e.scrubbing_ && target != e.scrubTarget_) ||
      moveToTargetWhenDone != e.moveToTargetWhenDone_) {
    if (scrubbing) {
      // While scrubbing, direction is judged against the previous target, not the position. From
      // position 1000, target 400 runs backwards; a following target 700 is compared with 400 and
      // runs forwards. An equal target stops the motion.
      const unsigned long long ref = e.scrubbing_ ? e.scrubTarget_ : e.position_.load();
      if (target < ref) {
        e.backwards_ = true;
        e.moving_ = true;
      } else {
        e.backwards_ = false;
        e.moving_ = target > ref;
      }
    } else {
      e.backwards_ = false;
      e.moving_ = false;
    }
    e.scrubTarget_ = target;
    e.scrubbing_ = scrubbing;
    e.moveToTargetWhenDone_ = moveToTargetWhenDone;
  }
  applied = true;
  // A command that joined a scrub already under way added nothing to runningScrubs, so it ends
  // here without completion.
  if (!startedScrub) return false;
  if (e.scrubIdle_) finished = true;
  return true;
}

bool ScrubCommand::Complete() {
  // True sends the command round to Execute again. With two scrubs counted, the first to finish
  // lowers the count to 1 silently and the second calls scrubFinished.
  if (!finished) return true;
  if (runningScrubs && --*runningScrubs == 0 && holder) holder->scrubFinished();
  return false;
}

bool SetStopSampleCommand::Execute() {
  engine().stopSample_ = stopSample;
  return false;
}

bool SetAnchorSampleCommand::Execute() {
  engine().anchorSample_ = anchor;
  return false;
}

bool SetAllowPlaybackPastLoopCommand::Execute() {
  engine().allowPastLoop_ = allow;
  return false;
}

bool SetLoopRegionEngineCommand::Execute() {
  engine().loop_[0] = start;
  engine().loop_[1] = end;
  return true;
}

bool SetPunchInOutRegionEngineCommand::Execute() {
  engine().punch_[0] = start;
  engine().punch_[1] = end;
  return true;
}

bool RecordToClipCommand::Execute() {
  Engine::ClipSlot* s = FindSlot(engine().slots_, clipId, false);
  if (s && s->active) {
    s->recordArmed = armed;
    s->recordSetting = armed ? recordSetting : 0;
    // Stored last with release order, so a thread that acquires the flag also sees the recording
    // fields written above.
    s->recordFlag.store(armed, std::memory_order_release);
  }
  return false;
}

bool SetInputChannelRoutingForClipCommand::Execute() {
  Engine::ClipSlot* s = FindSlot(engine().slots_, clipId, false);
  // The routing vector keeps room for every channel pair the engine can
  // route (reserved when the slot is filled), so this does not allocate.
  if (s && s->active) {
    // With room for 8 routes and 10 given, the first 8 are kept and one overrun is counted.
    const unsigned n = std::min<unsigned>(count, static_cast<unsigned>(s->inputRouting.capacity()));
    if (n < count) engine().overruns_.fetch_add(1, std::memory_order_relaxed);
    s->inputRouting.assign(routes, routes + n);
  }
  return false;
}

bool SetTrackMuteSoloCommand::Execute() {
  engine().SetTrackMuteSolo(track, mute, solo, exclusive);
  return false;
}

bool SetTrackMonitorCommand::Execute() {
  if (track < Engine::kNumTracks) engine().tracks_[track].monitor = monitor;
  return false;
}

bool SetTrackAuxSendGainCommand::Execute() {
  if (track < engine().tracks_.size()) {
    engine().tracks_[track].auxSendGain = send.get();
    engine().tracks_[track].auxSendOn = send.valid();
  }
  return false;
}

bool SetTrackChannelCountCommand::Execute() {
  Engine& e = engine();
  // A count outside 1 to maxChannels_ leaves the track as it was.
  if (track < e.tracks_.size() && channels >= 1 && channels <= e.maxChannels_) e.tracks_[track].channels = channels;
  return false;
}

bool PluginInsertCommand::Execute() {
  Engine& e = engine();
  std::vector<InsertEntry>* list = nullptr;
  size_t capacity = 0;
  if (onTrack) {
    if (track >= e.tracks_.size()) return false;
    list = &e.tracks_[track].inserts;
    capacity = Engine::kTrackInsertCapacity;
  } else {
    if (insertPoint >= Engine::kNumInsertPoints) return false;
    list = &e.insertPoints_[insertPoint];
    capacity = Engine::kInsertPointCapacity[insertPoint];
  }
  const size_t n = list->size();
  switch (operation) {
    case kInsert:
      // Position n appends: in a list of two, 2 is accepted and 3 is ignored.
      if (n < capacity && position <= n) list->insert(list->begin() + position, InsertEntry(plugin, bypassed));
      return false;
    case kRemove: {
      // The pointer is checked as well as the position, because an earlier insert or removal may
      // have shifted the entries.
      if (position < n && (*list)[position].plugin.load() == plugin) {
        list->erase(list->begin() + position);
        return true;
      }
      // The poster handed the plug-in over and learns nothing of the
      // outcome: one that no list holds would be lost, so it is deleted as
      // an erased one is; one still held elsewhere stays.
      if (!plugin) return false;
      bool held = false;
      e.ForEachPlugin([&](Plugin& p) { held = held || &p == plugin; });
      return !held;
    }
    case kSetBypass:
      if (position < n && (*list)[position].plugin.load() == plugin) (*list)[position].bypassed.store(bypassed);
      return false;
    case kReset:
      if (position < n && position < capacity && (*list)[position].plugin.load() == plugin && plugin)
        plugin->reset();
      return false;
    default:
      return false;
  }
}

bool PluginInsertCommand::Complete() {
  // Only a removal asks for completion, once its plug-in is in no list.
  if (operation == kRemove) {
    // Deleted here rather than in Execute, which keeps the destructor off the audio thread.
    delete plugin;
    plugin = nullptr;
  }
  return false;
}

bool SetClipRealtimeProcessActiveCommand::Execute() {
  Engine::ClipSlot* s = FindSlot(engine().slots_, clipId, true);
  if (s) {
    s->realtimeProcessActive = active;
    engine().waitingForRealtime_ = true;
  }
  return false;
}

// Builds either a crossover for a single rectangle or a column scan for other shapes, since both
// allocate.
void SetBandLimitedPlaybackRangeCommand::OnPost() {
  if (region && region->HasPolygons() && region->IsSingleRectangle()) {
    const value_range<double> span = region->GetFrequencyRange();
    crossover = engine().MakeBandCrossover(span.min, span.max);
    // The span is kept unrounded because BandLimit compares it exactly with the region's and
    // leaves the mix alone on a difference.
    if (crossover) {
      low = span.min;
      high = span.max;
    }
  } else if (region && region->HasPolygons()) {
    scan = MakeBandRegionScan(region->GetPolygonBag());
  }
}

bool SetBandLimitedPlaybackRangeCommand::Execute() {
  // The engine's previous region, hints and filter come back in the command
  // and are released on the UI side with it.
  Engine& e = engine();
  std::swap(e.region_, region);
  std::swap(e.spanHints_, hints);
  std::swap(e.crossover_, crossover);
  std::swap(e.bandLow_, low);
  std::swap(e.bandHigh_, high);
  // Swapped together with the region, as the scan refers to that region's polygon bag.
  std::swap(e.bandScan_, scan);
  // Must follow the swaps, so that the incoming crossover is the one reset and no buffered audio
  // from the previous region is played.
  e.ResetBandLimit();
  return false;
}

bool SetTempoCommand::Execute() {
  engine().tempo_ = tempo;
  return false;
}

bool SetAuxBusGainCommand::Execute() {
  engine().auxGain_ = auxBus.get();
  // Validity is kept apart from the gain, so a valid gain of zero still counts as on.
  engine().auxOn_ = auxBus.valid();
  return false;
}

}  // namespace Vodove
