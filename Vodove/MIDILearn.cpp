/*
 * Keeps the MIDI learning switch and an ordered list of mappings, both changed by commands when
 * they execute. The commands do nothing without a state, and they drop applyMapping's answer, so a
 * refused operation goes unreported.
 */
#include "Vodove/MIDILearn.h"

#include "Vodove/MIDI/MIDIEvent.h"
#include "Vodove/MIDILearnCommands.h"

namespace Vodove {

MIDIAutomationState::MIDIAutomationState() {
  events.reserve(kEventCapacity);
  mappings.reserve(kMaxMappings);
}

// Defined here because the header only forward-declares MIDIEvent, and destroying the events
// vector needs the complete type.
MIDIAutomationState::~MIDIAutomationState() = default;

void MIDIAutomationState::setLearning(bool on) {
  if (on == learning) return;
  if (on) {
    learnedA.reset();
    learnedB.reset();
    learnedC.reset();
  }
  learning = on;
}

bool MIDIAutomationState::applyMapping(uint32_t operation, uint32_t index, const MIDIMapping& mapping) {
  switch (operation) {
    case kInsert:
      // The reserved room holds 128: an insert never allocates.
      if (mappings.size() >= kMaxMappings || index > mappings.size()) return false;
      // An index equal to the size appends; a smaller one moves the later mappings up by one.
      mappings.insert(mappings.begin() + index, mapping);
      return true;
    case kReplace:
      if (index >= mappings.size()) return false;
      mappings[index] = mapping;
      return true;
    case kErase:
      if (index >= mappings.size()) return false;
      mappings.erase(mappings.begin() + index);
      return true;
    default: return false;
  }
}

bool MIDIAutomationLearningCommand::Execute() {
  if (state) state->setLearning(on);
  return false;
}

bool MIDIAutomationMappingCommand::Execute() {
  if (state) state->applyMapping(operation, index, mapping);
  return false;
}

}  // namespace Vodove
