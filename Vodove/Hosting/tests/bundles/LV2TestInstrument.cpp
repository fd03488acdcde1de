// An LV2 instrument for the host's tests: a MIDI input and two audio outputs.
// While a note is held both outputs carry velocity / 127 from the event's
// frame on; a note-off (or a note-on of velocity 0) ends it.

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstring>
#include <new>

#define INSTRUMENT_URI "urn:tavro:test:lv2-instrument"

namespace {

// The port pointers are host buffers and stay null until Connect supplies them. The level outlives
// a Run call, so a note held across blocks keeps sounding.
struct Instrument {
  const LV2_Atom_Sequence* events = nullptr;
  float* out[2] = {nullptr, nullptr};
  LV2_URID midiEvent = 0;
  float level = 0.0f;
};

LV2_Handle Instantiate(const LV2_Descriptor*, double, const char*, const LV2_Feature* const* features) {
  const LV2_URID_Map* map = nullptr;
  for (int i = 0; features && features[i]; ++i)
    if (!std::strcmp(features[i]->URI, LV2_URID__map)) map = static_cast<const LV2_URID_Map*>(features[i]->data);
  // Events are recognised only by their mapped type id, so instantiation fails when the host
  // offers no URID map.
  if (!map) return nullptr;
  Instrument* p = new (std::nothrow) Instrument;
  if (!p) return nullptr;
  p->midiEvent = map->map(map->handle, LV2_MIDI__MidiEvent);
  return p;
}

void Connect(LV2_Handle h, uint32_t port, void* data) {
  Instrument* p = static_cast<Instrument*>(h);
  if (port == 0) p->events = static_cast<const LV2_Atom_Sequence*>(data);
  if (port == 1) p->out[0] = static_cast<float*>(data);
  if (port == 2) p->out[1] = static_cast<float*>(data);
}

// Writes the half-open range [from, to) and skips an output that is not connected.
void Fill(Instrument* p, uint32_t from, uint32_t to) {
  for (uint32_t i = from; i < to; ++i)
    for (float* o : p->out)
      if (o) o[i] = p->level;
}

void Run(LV2_Handle h, uint32_t frames) {
  Instrument* p = static_cast<Instrument*>(h);
  uint32_t at = 0;
  if (p->events) {
    LV2_ATOM_SEQUENCE_FOREACH(p->events, ev) {
      // The size test keeps the reads of msg[0] and msg[2] inside the event's body.
      if (ev->body.type != p->midiEvent || ev->body.size < 3) continue;
      uint32_t when = ev->time.frames < 0 ? 0 : static_cast<uint32_t>(ev->time.frames);
      // The clamp to the block length keeps Fill inside the host's buffers.
      if (when > frames) when = frames;
      // The old level is written out before the event changes it. In a 64-frame block with a
      // note-on at frame 10, frames 0 to 9 keep the old level and 10 to 63 get the new one.
      if (when > at) {
        Fill(p, at, when);
        at = when;
      }
      const uint8_t* msg = reinterpret_cast<const uint8_t*>(ev + 1);
      uint8_t kind = msg[0] & 0xF0;
      if (kind == 0x90 && msg[2] > 0) p->level = msg[2] / 127.0f;
      else if (kind == 0x80 || kind == 0x90) p->level = 0.0f;
    }
  }
  Fill(p, at, frames);
}

void Cleanup(LV2_Handle h) { delete static_cast<Instrument*>(h); }

const LV2_Descriptor kDescriptor = {INSTRUMENT_URI, Instantiate, Connect, nullptr, Run, nullptr, Cleanup, nullptr};

}  // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
  return index == 0 ? &kDescriptor : nullptr;
}
