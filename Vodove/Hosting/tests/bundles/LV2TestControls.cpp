// An LV2 plug-in with one control of each kind a host's generic editor
// shows: a linear level in dB, a logarithmic frequency, a toggle, an
// enumeration, an integer and an output that reports the level it applies.
// Two channels pass through scaled by the level.

#include <lv2/core/lv2.h>

#include <cmath>
#include <cstdint>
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
  kPorts = 10
};

struct Controls {
  float* port[kPorts] = {};
};

LV2_Handle Instantiate(const LV2_Descriptor*, double, const char*, const LV2_Feature* const*) {
  return new (std::nothrow) Controls;
}

void Connect(LV2_Handle h, uint32_t port, void* data) {
  if (port < kPorts) static_cast<Controls*>(h)->port[port] = static_cast<float*>(data);
}

void Run(LV2_Handle h, uint32_t frames) {
  Controls* c = static_cast<Controls*>(h);
  const bool bypass = c->port[kBypass] && *c->port[kBypass] > 0.5f;
  const float db = c->port[kLevel] ? *c->port[kLevel] : 0.0f;
  const float gain = bypass ? 1.0f : std::pow(10.0f, db / 20.0f);
  if (c->port[kApplied]) *c->port[kApplied] = bypass ? 0.0f : db;
  for (int ch = 0; ch < 2; ++ch) {
    const float* in = c->port[kInL + ch];
    float* out = c->port[kOutL + ch];
    if (!in || !out) continue;
    for (uint32_t i = 0; i < frames; ++i) out[i] = in[i] * gain;
  }
}

void Cleanup(LV2_Handle h) { delete static_cast<Controls*>(h); }

const LV2_Descriptor kDescriptor = {CONTROLS_URI, Instantiate, Connect, nullptr, Run, nullptr, Cleanup, nullptr};

}  // namespace

extern "C" __attribute__((visibility("default"))) const LV2_Descriptor* lv2_descriptor(uint32_t index) {
  return index == 0 ? &kDescriptor : nullptr;
}
