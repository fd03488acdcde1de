#pragma once

#include <cstdint>
#include <vector>

#include "TsBase/Util/CheckedValue.h"

namespace Vodove {

struct MIDIEvent;

// One mapping from a MIDI message to a target.
struct MIDIMapping {
  checked_value<int> messageA;
  checked_value<int> messageB;
  checked_value<int> messageC;
  uint8_t target[512] = {};
  checked_value<int> value;
};

// The engine's MIDI automation state; changed on the audio side by the two
// MIDI automation commands, read on the UI side through the engine.
struct MIDIAutomationState {
  static constexpr unsigned kMaxMappings = 128;
  static constexpr unsigned kEventCapacity = 1024;

  MIDIAutomationState();
  ~MIDIAutomationState();

  // Switching on clears the learned message; the same value does nothing.
  void setLearning(bool on);
  enum MappingOperation : uint32_t { kInsert = 0, kReplace = 1, kErase = 2 };
  // False when the operation changed nothing.
  bool applyMapping(uint32_t operation, uint32_t index, const MIDIMapping& mapping);

  bool learning = false;
  checked_value<int> learnedA;
  checked_value<int> learnedB;
  checked_value<int> learnedC;
  std::vector<MIDIEvent> events;
  std::vector<MIDIMapping> mappings;
};

}  // namespace Vodove
