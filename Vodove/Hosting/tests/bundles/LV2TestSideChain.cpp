// An LV2 plug-in with side-chain inputs for the host's tests: two main inputs,
// two outputs, and keys (one input marked lv2:isSideChain, or two unmarked
// inputs after the main pair, with SIDECHAIN_UNMARKED). Each output is its
// main input plus every key, so a key the host does not silence shows. It
// has no control port.

#include <lv2/core/lv2.h>

#include <cstdint>
#include <cstring>
#include <new>

#ifndef SIDECHAIN_URI
#define SIDECHAIN_URI "urn:tavro:test:lv2-sidechain"
#endif

namespace {

#ifdef SIDECHAIN_UNMARKED
const uint32_t kKeys = 2;
#else
const uint32_t kKeys = 1;
#endif
// Ports: in L, in R, the keys, out L, out R.
const uint32_t kOutL = 2 + kKeys;

struct SideChain {
  const float* in[2] = {nullptr, nullptr};
  const float* key[kKeys] = {};
  float* out[2] = {nullptr, nullptr};
};

LV2_Handle Instantiate(const LV2_Descriptor*, double, const char*, const LV2_Feature* const*) {
  return new (std::nothrow) SideChain;
}

void Connect(LV2_Handle h, uint32_t port, void* data) {
  SideChain* s = static_cast<SideChain*>(h);
  if (port < 2)
    s->in[port] = static_cast<const float*>(data);
  else if (port < kOutL)
    s->key[port - 2] = static_cast<const float*>(data);
  else if (port < kOutL + 2)
    s->out[port - kOutL] = static_cast<float*>(data);
}

void Run(LV2_Handle h, uint32_t frames) {
  SideChain* s = static_cast<SideChain*>(h);
  for (uint32_t c = 0; c < 2; ++c) {
    if (!s->in[c] || !s->out[c]) return;
    for (uint32_t i = 0; i < frames; ++i) {
      float v = s->in[c][i];
      for (uint32_t k = 0; k < kKeys; ++k) v += s->key[k] ? s->key[k][i] : 1.0f;
      s->out[c][i] = v;
    }
  }
}

void Cleanup(LV2_Handle h) { delete static_cast<SideChain*>(h); }

const void* ExtensionData(const char*) { return nullptr; }

const LV2_Descriptor kDescriptor = {SIDECHAIN_URI, Instantiate, Connect, nullptr, Run, nullptr, Cleanup, ExtensionData};

}  // namespace

extern "C" __attribute__((visibility("default"))) const LV2_Descriptor* lv2_descriptor(uint32_t index) {
  return index == 0 ? &kDescriptor : nullptr;
}
