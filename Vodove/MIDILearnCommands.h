#pragma once

#include <cstdint>

#include "Vodove/EngineCommands.h"
#include "Vodove/MIDILearn.h"

namespace Vodove {

// Switches MIDI learning on or off; switching on clears the learned message.
// The state is the engine's (Engine::GetMIDIAutomationState); only the audio
// side touches it, when the command executes.
class MIDIAutomationLearningCommand : public EngineCommand {
 public:
  MIDIAutomationLearningCommand(MIDIAutomationState* state, bool on) : state(state), on(on) {}
  bool Execute() override;
  MIDIAutomationState* state;
  bool on;
};

// Inserts (0), replaces (1) or erases (2) a mapping; at most 128 are kept.
class MIDIAutomationMappingCommand : public EngineCommand {
 public:
  MIDIAutomationMappingCommand(MIDIAutomationState* state, uint32_t operation, uint32_t index,
                               const MIDIMapping& mapping)
      : state(state), operation(operation), index(index), mapping(mapping) {}
  MIDIAutomationState* state;
  bool Execute() override;
  uint32_t operation;
  uint32_t index;
  MIDIMapping mapping;
};

}  // namespace Vodove
