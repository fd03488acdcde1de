#pragma once

#include <cstdint>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Object.h"
#include "TsBase/Util/Signal.h"
#include "Vodove/EngineCommands.h"
#include "Vodove/TrackMuteAutomation.h"

namespace Vodove {

// Carries a copy of an envelope's UI points to the audio thread, where it is
// swapped with the audio points; the old list comes back inside the command
// and is freed with it on the UI thread.
class SetTrackMuteEnvelopeCommand : public EngineCommand {
 public:
  SetTrackMuteEnvelopeCommand(EngineAutomationEnvelope* envelope, const EngineAutomationEnvelope::Points& points)
      : envelope(envelope), points(points) {}
  bool Execute() override;
  bool Complete() override { return false; }

  EngineAutomationEnvelope* envelope;
  EngineAutomationEnvelope::Points points;
};

// Switches live mute recording on (from the next grid position) or off; the
// completion reports the on flag and the start or stop position.
class MuteAutomationRecordCommand : public Object, public EngineCommand {
 public:
  MuteAutomationRecordCommand(EngineAutomationEnvelope* envelope, bool on, double gridInterval)
      : Object(String("MuteAutomationRecordCommand")), envelope(envelope), on(on), gridInterval(gridInterval) {}
  bool Execute() override;
  bool Complete() override;

  Signal<bool, checked_value<uint64_t>>& recorded() { return recorded_; }

  EngineAutomationEnvelope* envelope;
  bool on;
  double gridInterval;
  checked_value<uint64_t> result;

 private:
  Signal<bool, checked_value<uint64_t>> recorded_;
};

}  // namespace Vodove
