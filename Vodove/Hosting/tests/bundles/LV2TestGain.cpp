// An LV2 gain for the host's tests: two audio channels through a gain and an
// integer delay that it reports as its latency. It needs urid:map, reads the
// block-length options, and keeps two properties (frames rendered and a
// label) through the state interface. A block longer than the announced
// maximum comes out as NaN, so that a host that breaks its promise shows.

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "Vodove/Hosting/tests/bundles/LV2GainProbe.h"

#define GAIN_URI "urn:tavro:test:lv2-gain"

namespace {

// One record for the whole library, shared by all instances: the last run overwrites the gains of
// the one before.
LV2GainProbe probe;

enum Port : uint32_t { kGain = 0, kDelay = 1, kLatency = 2, kInL = 3, kInR = 4, kOutL = 5, kOutR = 6, kPorts = 7 };
const uint32_t kMaxDelay = 1024;
// One slot more than the longest delay. At 1024 the read position is the slot after the write
// position, which holds the oldest sample. With only 1024 slots the two would coincide and the
// delay would be 0.
const uint32_t kRing = kMaxDelay + 1;

struct Gain {
  const float* gain = nullptr;
  const float* delay = nullptr;
  float* latency = nullptr;
  const float* in[2] = {nullptr, nullptr};
  float* out[2] = {nullptr, nullptr};
  float ring[2][kRing] = {};
  uint32_t writeAt = 0;
  int64_t framesRendered = 0;
  int64_t maxBlock = 0;  // 0: not announced
  std::string label = "fresh";
  LV2_URID longType = 0, stringType = 0, intType = 0, framesKey = 0, labelKey = 0, maxBlockKey = 0;
};

LV2_Handle Instantiate(const LV2_Descriptor*, double, const char*, const LV2_Feature* const* features) {
  const LV2_URID_Map* map = nullptr;
  const LV2_Options_Option* options = nullptr;
  for (int i = 0; features && features[i]; ++i) {
    if (!std::strcmp(features[i]->URI, LV2_URID__map)) map = static_cast<const LV2_URID_Map*>(features[i]->data);
    if (!std::strcmp(features[i]->URI, LV2_OPTIONS__options))
      options = static_cast<const LV2_Options_Option*>(features[i]->data);
  }
  // Refused before anything is allocated, as the types and keys below cannot be made without the
  // map.
  if (!map) return nullptr;
  Gain* g = new (std::nothrow) Gain;
  if (!g) return nullptr;
  g->longType = map->map(map->handle, LV2_ATOM__Long);
  g->stringType = map->map(map->handle, LV2_ATOM__String);
  g->intType = map->map(map->handle, LV2_ATOM__Int);
  g->framesKey = map->map(map->handle, GAIN_URI "#frames");
  g->labelKey = map->map(map->handle, GAIN_URI "#label");
  LV2_URID maxLength = map->map(map->handle, LV2_BUF_SIZE__maxBlockLength);
  // The list ends at an option whose key is 0. An option of another type or size is passed over,
  // which leaves maxBlock at 0 and the overrun check off.
  for (const LV2_Options_Option* o = options; o && o->key; ++o) {
    if (o->key == maxLength && o->type == g->intType && o->size == sizeof(int32_t))
      g->maxBlock = *static_cast<const int32_t*>(o->value);
  }
  return g;
}

void Connect(LV2_Handle h, uint32_t port, void* data) {
  Gain* g = static_cast<Gain*>(h);
  switch (port) {
    case kGain: g->gain = static_cast<const float*>(data); break;
    case kDelay: g->delay = static_cast<const float*>(data); break;
    case kLatency: g->latency = static_cast<float*>(data); break;
    case kInL: g->in[0] = static_cast<const float*>(data); break;
    case kInR: g->in[1] = static_cast<const float*>(data); break;
    case kOutL: g->out[0] = static_cast<float*>(data); break;
    case kOutR: g->out[1] = static_cast<float*>(data); break;
    default: break;
  }
}

// Clears the delayed sound only. The frame count and the label are saved state and survive a new
// activation.
void Activate(LV2_Handle h) {
  Gain* g = static_cast<Gain*>(h);
  std::memset(g->ring, 0, sizeof(g->ring));
  g->writeAt = 0;
}

uint32_t DelayOf(const Gain* g) {
  float d = g->delay ? *g->delay : 0.0f;
  // Written as a negation so that NaN gives 0 as well as negative values. The limit is tested
  // before the conversion, so a huge value cannot overflow: 480.6 gives 481 and 5000 gives 1024.
  if (!(d > 0.0f)) return 0;
  return d >= kMaxDelay ? kMaxDelay : static_cast<uint32_t>(std::lround(d));
}

void Run(LV2_Handle h, uint32_t frames) {
  Gain* g = static_cast<Gain*>(h);
  uint32_t delay = DelayOf(g);
  if (g->latency) *g->latency = static_cast<float>(delay);
  probe.inRun = 1;
  // This reading holds for the whole block. A change made during the callback shows in gainAfter
  // but not in the sound.
  float gain = g->gain ? *g->gain : 1.0f;
  probe.gainBefore = gain;
  if (probe.duringRun) probe.duringRun(probe.user);
  probe.gainAfter = g->gain ? *g->gain : 1.0f;
  // With 256 announced, a block of 257 comes out as NaN from its first frame. The ring still takes
  // the real input, so later blocks are right again.
  bool overrun = g->maxBlock > 0 && frames > g->maxBlock;
  for (uint32_t i = 0; i < frames; ++i) {
    // Adding kRing keeps the unsigned difference from wrapping: writeAt 10 and delay 480 give (10
    // + 1025 - 480) % 1025 = 555.
    uint32_t readAt = (g->writeAt + kRing - delay) % kRing;
    for (int c = 0; c < 2; ++c) {
      float x = g->in[c] ? g->in[c][i] : 0.0f;
      // Stored before the read, because with a delay of 0 both positions are the same slot. The
      // input is also taken before the output is written, so a channel can run in place.
      g->ring[c][g->writeAt] = x;
      float y = g->ring[c][readAt] * gain;
      if (g->out[c]) g->out[c][i] = overrun ? std::numeric_limits<float>::quiet_NaN() : y;
    }
    g->writeAt = (g->writeAt + 1) % kRing;
  }
  g->framesRendered += frames;
  probe.inRun = 0;
}

void Cleanup(LV2_Handle h) { delete static_cast<Gain*>(h); }

LV2_State_Status Save(LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t,
                      const LV2_Feature* const*) {
  Gain* g = static_cast<Gain*>(h);
  LV2_State_Status s = store(handle, g->framesKey, &g->framesRendered, sizeof(int64_t), g->longType,
                             LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
  if (s != LV2_STATE_SUCCESS) return s;
  // The size includes the closing zero, so "fresh" is stored as 6 bytes and an empty label as 1.
  return store(handle, g->labelKey, g->label.c_str(), g->label.size() + 1, g->stringType,
               LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Restore(LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, uint32_t,
                         const LV2_Feature* const*) {
  Gain* g = static_cast<Gain*>(h);
  // Counts a restore that comes between the start and the end of a run, which a test can provoke
  // from the duringRun callback.
  if (probe.inRun) ++probe.restoresDuringRun;
  size_t size = 0;
  uint32_t type = 0, flags = 0;
  const void* v = retrieve(handle, g->framesKey, &size, &type, &flags);
  // A missing value or one of another type or size leaves the present one as it is, and the
  // restore still reports success.
  if (v && size == sizeof(int64_t) && type == g->longType) std::memcpy(&g->framesRendered, v, sizeof(int64_t));
  v = retrieve(handle, g->labelKey, &size, &type, &flags);
  // Drops the closing zero that Save added. The check for a size above 0 keeps the subtraction
  // from wrapping.
  if (v && size > 0 && type == g->stringType) g->label = std::string(static_cast<const char*>(v), size - 1);
  return LV2_STATE_SUCCESS;
}

const void* ExtensionData(const char* uri) {
  static const LV2_State_Interface state = {Save, Restore};
  return std::strcmp(uri, LV2_STATE__interface) ? nullptr : &state;
}

const LV2_Descriptor kDescriptor = {GAIN_URI, Instantiate, Connect, Activate, Run, nullptr, Cleanup, ExtensionData};

}  // namespace

extern "C" LV2_SYMBOL_EXPORT LV2GainProbe* tavro_test_gain_probe() { return &probe; }

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
  return index == 0 ? &kDescriptor : nullptr;
}
