// An LV2 plug-in with one control of each kind a host's generic editor
// shows: a linear level in dB, a logarithmic frequency, a toggle, an
// enumeration, an integer and an output that reports the level it applies.
// Two channels pass through scaled by the level. With urid:map it has atom
// ports as well: an atom:Float event on the trim input sets a trim in dB
// that the level adds; the report output tells each block the level it
// applied (an atom:Float, only when its buffer has the 32 KiB the port
// asks for), and the count output the number of blocks run (an atom:Int).
// An atom:Int n on the trim input asks for an answer: the next block's
// report carries an atom:Int n + 1 after its level, once.

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#ifndef CONTROLS_URI
#define CONTROLS_URI "urn:tavro:test:lv2-controls"
#endif

namespace {

enum Port : uint32_t {
  kLevel = 0,
  kFrequency = 1,
  kBypass = 2,
  kMode = 3,
  kSteps = 4,
  kApplied = 5,
  kInL = 6,
  kInR = 7,
  kOutL = 8,
  kOutR = 9,
  kTrim = 10,
  kReport = 11,
  kCount = 12,
  kPorts = 13
};

const uint32_t kReportBytes = 32768;

struct Controls {
  float* port[kPorts] = {};
  bool atoms = false;
  LV2_Atom_Forge forge;
  LV2_URID floatType = 0, intType = 0;
  float trim = 0.0f;
  bool asked = false;
  int32_t question = 0;
  int32_t blocks = 0;
};

LV2_Handle Instantiate(const LV2_Descriptor*, double, const char*, const LV2_Feature* const* features) {
  Controls* c = new (std::nothrow) Controls;
  if (!c) return nullptr;
  for (int i = 0; features && features[i]; ++i)
    if (!std::strcmp(features[i]->URI, LV2_URID__map)) {
      LV2_URID_Map* map = static_cast<LV2_URID_Map*>(features[i]->data);
      lv2_atom_forge_init(&c->forge, map);
      c->floatType = map->map(map->handle, LV2_ATOM__Float);
      c->intType = map->map(map->handle, LV2_ATOM__Int);
      c->atoms = true;
    }
  return c;
}

void Connect(LV2_Handle h, uint32_t port, void* data) {
  if (port < kPorts) static_cast<Controls*>(h)->port[port] = static_cast<float*>(data);
}

// One event on an output sequence (its size on entry is its capacity).
template <typename Write>
void Tell(Controls* c, void* port, uint32_t least, Write write) {
  auto* seq = static_cast<LV2_Atom_Sequence*>(port);
  if (!seq) return;
  const uint32_t capacity = seq->atom.size;
  lv2_atom_forge_set_buffer(&c->forge, reinterpret_cast<uint8_t*>(seq), sizeof(LV2_Atom) + capacity);
  LV2_Atom_Forge_Frame frame;
  lv2_atom_forge_sequence_head(&c->forge, &frame, 0);
  if (capacity >= least) {
    lv2_atom_forge_frame_time(&c->forge, 0);
    write();
  }
  lv2_atom_forge_pop(&c->forge, &frame);
}

void Run(LV2_Handle h, uint32_t frames) {
  Controls* c = static_cast<Controls*>(h);
  const bool bypass = c->port[kBypass] && *c->port[kBypass] > 0.5f;
  if (c->atoms && c->port[kTrim]) {
    const auto* in = reinterpret_cast<const LV2_Atom_Sequence*>(c->port[kTrim]);
    LV2_ATOM_SEQUENCE_FOREACH (in, ev) {
      if (ev->body.type == c->floatType && ev->body.size == sizeof(float))
        c->trim = reinterpret_cast<const LV2_Atom_Float*>(&ev->body)->body;
      if (ev->body.type == c->intType && ev->body.size == sizeof(int32_t)) {
        c->question = reinterpret_cast<const LV2_Atom_Int*>(&ev->body)->body;
        c->asked = true;
      }
    }
  }
  const float db = (c->port[kLevel] ? *c->port[kLevel] : 0.0f) + c->trim;
  const float gain = bypass ? 1.0f : std::pow(10.0f, db / 20.0f);
  if (c->port[kApplied]) *c->port[kApplied] = bypass ? 0.0f : db;
  for (int ch = 0; ch < 2; ++ch) {
    const float* in = c->port[kInL + ch];
    float* out = c->port[kOutL + ch];
    if (!in || !out) continue;
    for (uint32_t i = 0; i < frames; ++i) out[i] = in[i] * gain;
  }
  if (!c->atoms) return;
  ++c->blocks;
  const float applied = bypass ? 0.0f : db;
  Tell(c, c->port[kReport], kReportBytes - sizeof(LV2_Atom), [&] {
    lv2_atom_forge_float(&c->forge, applied);
    if (!c->asked) return;
    c->asked = false;
    lv2_atom_forge_frame_time(&c->forge, 0);
    lv2_atom_forge_int(&c->forge, c->question + 1);
  });
  Tell(c, c->port[kCount], 0, [&] { lv2_atom_forge_int(&c->forge, c->blocks); });
}

void Cleanup(LV2_Handle h) { delete static_cast<Controls*>(h); }

const LV2_Descriptor kDescriptor = {CONTROLS_URI, Instantiate, Connect, nullptr, Run, nullptr, Cleanup, nullptr};

}  // namespace

extern "C" __attribute__((visibility("default"))) const LV2_Descriptor* lv2_descriptor(uint32_t index) {
  return index == 0 ? &kDescriptor : nullptr;
}
