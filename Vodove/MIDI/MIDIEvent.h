#pragma once

#include <cstdint>

namespace Vodove {

// A MIDI event as MIDI inputs deliver it and hosted plug-ins receive it.
struct MIDIEvent {
  double time = 0;       // milliseconds
  uint8_t channel = 0;   // low four bits of the status byte
  uint8_t status = 0;    // high four bits of the status byte, 0x80 to 0xF0
  uint8_t data1 = 0;
  uint8_t data2 = 0;
  uint8_t flags = 0;     // 0 in events read from an input
};

}  // namespace Vodove
