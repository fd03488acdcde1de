/*
 * Carries changes from the posting side to the engine as small command objects. Each command class
 * derives from EngineCommand, keeps its arguments in public fields and overrides Execute(). Some
 * also override OnPost() for work on the posting side, or Complete() for work that follows
 * execution. Raw pointers in these classes are borrowed, since no command has a destructor that
 * frees them, while shared_ptr members keep their objects alive as long as the command exists.
 */
#pragma once

#include <atomic>
#include <memory>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Command.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "Vodove/EngineCommand.h"

// This header uses the types declared here only through pointers and shared_ptr, so forward
// declarations are enough. A shared_ptr remembers its deleter from creation and can be destroyed
// where the type is still incomplete.
class Crossover;
namespace DSP {
class Region;
}
namespace Math {
class VerticalSpanHints;
}

namespace Vodove {

struct BandRegionScan;
class DiskReader;
class Plugin;
struct ClipRingHolder;
struct ClipRealtimeBuffers;

class PlayStopCommand : public EngineCommand {
 public:
  explicit PlayStopCommand(bool play) : play(play) {}
  void OnPost() override;
  bool Execute() override;
  bool play;
};

class SeekCommand : public EngineCommand {
 public:
  explicit SeekCommand(unsigned long long position) : position(position) {}
  void OnPost() override;
  bool Execute() override;
  unsigned long long position;
};

// Tells its listeners when the last running scrub has finished.
struct ScrubFinishedHolder {
  // Reached through a shared_ptr in the scrub commands, so the signal stays alive while a command
  // that refers to it is still in flight.
  Signal<> scrubFinished;
};

class ScrubCommand : public EngineCommand {
 public:
  // The holder is shared, but runningScrubs is a plain pointer to a counter that the command does
  // not own. That counter must outlive the scrubs that still point at it.
  ScrubCommand(std::shared_ptr<ScrubFinishedHolder> holder, unsigned long long target, bool scrubbing,
               bool moveToTargetWhenDone, std::atomic<int>* runningScrubs)
      : holder(std::move(holder)),
        target(target),
        scrubbing(scrubbing),
        moveToTargetWhenDone(moveToTargetWhenDone),
        runningScrubs(runningScrubs) {}
  bool Execute() override;
  bool Complete() override;
  std::shared_ptr<ScrubFinishedHolder> holder;
  unsigned long long target;
  bool scrubbing;
  bool moveToTargetWhenDone;
  bool applied = false;
  bool finished = false;
  // Shared by the scrubs in flight: the audio side counts one up, the UI side down.
  std::atomic<int>* runningScrubs;
  bool startedScrub = false;
};

class SetStopSampleCommand : public EngineCommand {
 public:
  explicit SetStopSampleCommand(checked_value<unsigned long long> stop) : stopSample(stop) {}
  bool Execute() override;
  // A checked value can be unset, so the same command can carry a stop position or the absence of
  // one.
  checked_value<unsigned long long> stopSample;
};

class SetAnchorSampleCommand : public EngineCommand {
 public:
  explicit SetAnchorSampleCommand(checked_value<unsigned long long> anchor) : anchor(anchor) {}
  bool Execute() override;
  checked_value<unsigned long long> anchor;
};

class SetAllowPlaybackPastLoopCommand : public EngineCommand {
 public:
  explicit SetAllowPlaybackPastLoopCommand(bool allow) : allow(allow) {}
  bool Execute() override;
  bool allow;
};

class SetLoopRegionEngineCommand : public EngineCommand {
 public:
  SetLoopRegionEngineCommand(unsigned long long start, unsigned long long end) : start(start), end(end) {}
  bool Execute() override;
  // There is nothing to do on completion: the command holds two plain integers and has no object
  // to free or hand back.
  bool Complete() override { return false; }
  unsigned long long start, end;
};

class SetPunchInOutRegionEngineCommand : public EngineCommand {
 public:
  SetPunchInOutRegionEngineCommand(unsigned long long start, unsigned long long end) : start(start), end(end) {}
  bool Execute() override;
  unsigned long long start, end;
};

class RecordToClipCommand : public EngineCommand {
 public:
  RecordToClipCommand(unsigned clipId, bool armed, unsigned setting)
      : clipId(clipId), armed(armed), recordSetting(setting) {}
  bool Execute() override;
  unsigned clipId;
  bool armed;
  unsigned recordSetting;
};

// The poster keeps the routing array alive until the command is freed.
class SetInputChannelRoutingForClipCommand : public EngineCommand {
 public:
  SetInputChannelRoutingForClipCommand(unsigned clipId, const InputRoute* routes, unsigned count)
      : clipId(clipId), routes(routes), count(count) {}
  bool Execute() override;
  unsigned clipId;
  // The constructor stores the pointer and copies no route, so a temporary array would be gone by
  // the time the routes are read.
  const InputRoute* routes;
  unsigned count;
};

class SetTrackMuteSoloCommand : public EngineCommand {
 public:
  SetTrackMuteSoloCommand(unsigned track, checked_value<bool> mute, checked_value<bool> solo, bool exclusive)
      : track(track), mute(mute), solo(solo), exclusive(exclusive) {}
  bool Execute() override;
  unsigned track;
  // Each of the two can be unset independently, so a command can carry mute, solo, both or
  // neither.
  checked_value<bool> mute, solo;
  bool exclusive;
};

class SetTrackMonitorCommand : public EngineCommand {
 public:
  SetTrackMonitorCommand(unsigned track, bool monitor) : track(track), monitor(monitor) {}
  bool Execute() override;
  unsigned track;
  bool monitor;
};

class SetTrackAuxSendGainCommand : public EngineCommand {
 public:
  SetTrackAuxSendGainCommand(unsigned track, checked_value<float> send) : track(track), send(send) {}
  bool Execute() override;
  unsigned track;
  checked_value<float> send;
};

class SetTrackChannelCountCommand : public EngineCommand {
 public:
  SetTrackChannelCountCommand(unsigned track, unsigned channels) : track(track), channels(channels) {}
  bool Execute() override;
  unsigned track;
  unsigned channels;
};

// Operation 0 insert, 1 remove (its completion deletes the plug-in, also when
// the entry did not match and no insert list holds the plug-in), 2 set
// bypass, 3 reset.
class PluginInsertCommand : public EngineCommand {
 public:
  // The constructor and the operation field take a plain unsigned, to which these enumerators
  // convert without a cast.
  enum Operation : unsigned { kInsert = 0, kRemove = 1, kSetBypass = 2, kReset = 3 };
  PluginInsertCommand(unsigned operation, unsigned track, bool onTrack, Plugin* plugin, unsigned position,
                      bool bypassed, unsigned insertPoint)
      : operation(operation),
        track(track),
        onTrack(onTrack),
        plugin(plugin),
        position(position),
        bypassed(bypassed),
        insertPoint(insertPoint) {}
  bool Execute() override;
  bool Complete() override;
  unsigned operation;
  unsigned track;
  bool onTrack;
  // Destroying the command leaves the plug-in alone. For kRemove the plug-in ends in Complete(),
  // so the poster must not keep using its pointer after handing it over.
  Plugin* plugin;
  unsigned position;
  bool bypassed;
  unsigned insertPoint;
};

class SetClipRealtimeProcessActiveCommand : public EngineCommand {
 public:
  SetClipRealtimeProcessActiveCommand(unsigned clipId, bool active) : clipId(clipId), active(active) {}
  bool Execute() override;
  unsigned clipId;
  bool active;
};

class SetBandLimitedPlaybackRangeCommand : public EngineCommand {
 public:
  SetBandLimitedPlaybackRangeCommand(std::shared_ptr<DSP::Region> region,
                                     std::shared_ptr<Math::VerticalSpanHints> hints)
      : region(std::move(region)), hints(std::move(hints)) {}
  // Makes the region's band filter on the posting side.
  void OnPost() override;
  bool Execute() override;
  // After the trade this holds what the engine had before, so the old region can be released with
  // the command instead of inside Execute().
  std::shared_ptr<DSP::Region> region;
  std::shared_ptr<Math::VerticalSpanHints> hints;
  // Traded with the engine's, like the region.
  std::shared_ptr<Crossover> crossover;
  // The defaults run backwards: with low at 1.0 and high at 0.0, no value x meets low <= x <= high
  // until a real range is set.
  double low = 1.0, high = 0.0;
  std::shared_ptr<BandRegionScan> scan;
};

// The work happens in OnPost(), which passes both fields to Engine::SetOutputLog(). Execute()
// touches no file, because opening or closing one could hold up the audio thread.
class LogCommand : public EngineCommand {
 public:
  LogCommand(const String& path, bool on) : path(path), on(on) {}
  void OnPost() override;
  bool Execute() override;
  String path;
  bool on;
};

class SetTempoCommand : public EngineCommand {
 public:
  explicit SetTempoCommand(float tempo) : tempo(tempo) {}
  bool Execute() override;
  float tempo;
};

class SetAuxBusGainCommand : public EngineCommand {
 public:
  explicit SetAuxBusGainCommand(checked_value<float> auxBus) : auxBus(auxBus) {}
  bool Execute() override;
  checked_value<float> auxBus;
};

// The disk reader's commands. Their completions belong to the disk reader
// (DiskReader.cpp).
class EngineAddClipCommand : public EngineCommand {
 public:
  // Here length comes before start, while EngineUpdateClipCommand takes start before length. Both
  // are unsigned long long, so swapped arguments compile without a complaint.
  EngineAddClipCommand(DiskReader* reader, unsigned clipId, unsigned slot, unsigned track, unsigned clipChannels,
                       unsigned long long length, unsigned long long start, ClipRingHolder* readRing,
                       ClipRealtimeBuffers* realtimeRing)
      : reader(reader),
        clipId(clipId),
        slot(slot),
        track(track),
        clipChannels(clipChannels),
        length(length),
        start(start),
        readRing(readRing),
        realtimeRing(realtimeRing) {}
  bool Execute() override;
  bool Complete() override;
  // Borrowed for the completion, so the reader has to stay alive until Complete() has run.
  DiskReader* reader;
  unsigned clipId, slot, track, clipChannels;
  unsigned long long length, start;
  // Neither ring is owned here. The ring functions in EngineLinks.cpp accept a null pointer and
  // treat it as a clip without that ring.
  ClipRingHolder* readRing;
  ClipRealtimeBuffers* realtimeRing;
};

// Holds no length or channel count, so a change to either has to go through
// EngineUpdateClipCommand. It needs no reader because it does not override Complete().
class EngineMoveClipCommand : public EngineCommand {
 public:
  EngineMoveClipCommand(unsigned clipId, unsigned slot, unsigned track, unsigned long long start)
      : clipId(clipId), slot(slot), track(track), start(start) {}
  bool Execute() override;
  unsigned clipId, slot, track;
  unsigned long long start;
};

class EngineUpdateClipCommand : public EngineCommand {
 public:
  EngineUpdateClipCommand(unsigned clipId, unsigned slot, unsigned clipChannels, unsigned long long start,
                          unsigned long long length)
      : clipId(clipId), slot(slot), clipChannels(clipChannels), start(start), length(length) {}
  bool Execute() override;
  unsigned clipId, slot, clipChannels;
  unsigned long long start, length;
};

// As with adding a clip, the reader travels along because the completion is the reader's business.
// The clip id and the slot are both carried, since the engine's slots are indexed separately from
// clip ids.
class EngineRemoveClipCommand : public EngineCommand {
 public:
  EngineRemoveClipCommand(DiskReader* reader, unsigned clipId, unsigned slot)
      : reader(reader), clipId(clipId), slot(slot) {}
  bool Execute() override;
  bool Complete() override;
  DiskReader* reader;
  unsigned clipId, slot;
};

}  // namespace Vodove
