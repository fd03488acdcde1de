// Effect bundles that talk through the host seam, for the host's tests. One
// source, built as several bundles by the definitions:
//   SEAM_MONO        one input, one output
//   SEAM_SYNTH       an instrument: no inputs, effFlagsIsSynth
//   SEAM_NO_EDITOR   no effFlagsHasEditor
//   SEAM_SHELL       asks for "shellCategory" and answers kPlugCategShell
//   SEAM_CHUNKS      state as a chunk
//   SEAM_MACHO_ONLY  the entry point only as "main_macho"
//   SEAM_CORE_ONLY   no entry point, only "PluginCoreCallback"
//   SEAM_NO_PROCESS  no processReplacing
//   SEAM_ABI         what "VodoveSeamABIVersion" answers (1 when unset)
//   SEAM_PARAMS      parameter count (2 when unset)
// The effect multiplies by 2 × parameter 0 (default 0.5); the synth outputs
// velocity / 127 after a note-on.

#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "Vodove/Hosting/tests/bundles/SeamProbe.h"
#include "Vodove/VstSeam.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

#ifndef SEAM_ABI
#define SEAM_ABI 1
#endif
#ifndef SEAM_PARAMS
#define SEAM_PARAMS 2
#endif

namespace {

// One record per loaded bundle, shared by every effect made from it, so the counters add up across
// instances and can still be read after an effect is closed.
SeamProbe probe;

// The host holds a pointer to the embedded record, whose object field leads back to this struct.
// Both therefore live in one allocation, which effClose frees.
struct Effect {
  AEffect record;
  audioMasterCallback host;
  // Set from the host's UI side, read by processReplacing.
  std::vector<std::atomic<float>> params = std::vector<std::atomic<float>>(SEAM_PARAMS);
  int32_t program = 0;
  float level = 0.0f;
  std::vector<uint8_t> chunk;
  ERect rect = {0, 0, 200, 320};
};

Effect* Of(AEffect* e) { return static_cast<Effect*>(e->object); }

// strncpy pads the rest with zeros, so the destination must really hold capacity bytes, however
// short the text is.
void CopyText(void* to, const char* text, size_t capacity) {
  std::strncpy(static_cast<char*>(to), text, capacity - 1);
  static_cast<char*>(to)[capacity - 1] = 0;
}

// The middle program has an empty name, which lets a test see how the host treats one.
const char* const kProgramNames[3] = {"Unity", "", "Loud"};

intptr_t Dispatch(AEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  Effect* fx = Of(e);
  switch (opcode) {
    case effOpen:
      ++probe.opened;
      // The host is called back while its own effOpen call is still running.
      fx->host(e, audioMasterNeedIdle, 0, 0, nullptr, 0.0f);
      return 0;
    case effClose:
      ++probe.closed;
      // The record goes with the effect, so the host must not use its AEffect pointer after this
      // call.
      delete fx;
      return 0;
    case effGetVstVersion: return 2400;
    case effGetPlugCategory:
#if defined(SEAM_SHELL)
      return kPlugCategShell;
#elif defined(SEAM_SYNTH)
      return kPlugCategSynth;
#else
      return kPlugCategEffect;
#endif
    case effGetEffectName:
      if (probe.unnamed) return 0;
      CopyText(ptr, "Seam Effect", 64);
      return 1;
    case effSetSampleRate: probe.rate = opt; return 0;
    case effSetBlockSize: probe.blockSize = static_cast<int32_t>(value); return 0;
    case effConnectOutput:
      // Bit n stands for output n. Stopping at index 30 keeps the shift clear of the sign bit.
      if (value == 1 && index >= 0 && index < 31) probe.connectedOutputs |= 1 << index;
      return 0;
    case effMainsChanged:
      if (value) {
        ++probe.mainsOn;
        probe.sampleRate = fx->host(e, audioMasterGetSampleRate, 0, 0, nullptr, 0.0f);
      } else {
        ++probe.mainsOff;
      }
      return 0;
    case effGetProgram: return fx->program;
    case effSetProgram:
      fx->program = static_cast<int32_t>(value);
      // Program 2 sets parameter 0 to 1.0, a gain of 2; the others set 0.5, a gain of 1. The
      // remaining parameters keep their values.
      if (!fx->params.empty()) fx->params[0] = fx->program == 2 ? 1.0f : 0.5f;
      return 0;
    case effGetProgramName: CopyText(ptr, kProgramNames[fx->program % 3], 1024); return 0;
    case effGetParamName:
      // An index out of range is counted but still answered, with an empty text.
      if (index < 0 || index >= e->numParams) ++probe.badIndex;
      CopyText(ptr, index == 0 ? "Gain" : "", 1024);
      return 0;
    case effGetParamLabel:
      if (index < 0 || index >= e->numParams) ++probe.badIndex;
      CopyText(ptr, index == 0 ? "x2" : "", 1024);
      return 0;
    case effEditGetRect:
      *static_cast<ERect**>(ptr) = &fx->rect;
      return 1;
    case effEditOpen: probe.editParent = ptr; return 1;
    case effEditClose: probe.editParent = nullptr; return 0;
    case effEditIdle: ++probe.editIdles; return 0;
    // The first call in the bundle's life answers 1 and later ones 0, because the count is in the
    // shared probe.
    case effIdle: ++probe.idles; return probe.idles < 2 ? 1 : 0;
    // The chunk is each parameter's raw float bytes followed by the marker 0xC4, so two parameters
    // give 2 × 4 + 1 = 9 bytes. The effect owns the memory, and the pointer holds only until the
    // next effGetChunk or effClose.
    case effGetChunk:
      fx->chunk.clear();
      for (const std::atomic<float>& p : fx->params) {
        const float v = p.load();
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&v);
        fx->chunk.insert(fx->chunk.end(), b, b + sizeof(float));
      }
      fx->chunk.push_back(0xC4);
      *static_cast<void**>(ptr) = fx->chunk.data();
      return static_cast<intptr_t>(fx->chunk.size());
    case effSetChunk: {
      size_t want = fx->params.size() * sizeof(float) + 1;
      const uint8_t* bytes = static_cast<const uint8_t*>(ptr);
      // The size is compared first, so the marker is read only from a chunk of the expected
      // length. A chunk refused here leaves the parameters as they were.
      if (static_cast<size_t>(value) != want || bytes[want - 1] != 0xC4) return 0;
      for (size_t i = 0; i < fx->params.size(); ++i) {
        float v;
        // Copied bytewise because the host's buffer need not be aligned for floats.
        std::memcpy(&v, bytes + i * sizeof(float), sizeof(float));
        fx->params[i] = v;
      }
      return 1;
    }
    // The frame offset is only recorded. The level changes at once, so the next processReplacing
    // uses the last event's result for its whole block.
    case effProcessEvents: {
      const VstEvents* ev = static_cast<const VstEvents*>(ptr);
      for (int32_t i = 0; i < ev->numEvents; ++i) {
        const VstMidiEvent* m = ev->events[i];
        ++probe.events;
        probe.lastDelta = m->deltaFrames;
        probe.lastEventFlags = m->flags;
        std::memcpy(probe.lastData, m->midiData, 4);
        uint8_t kind = static_cast<uint8_t>(m->midiData[0]) & 0xF0;
        // A note-on of velocity 0 fails this test and falls through to the branch that silences
        // the level, as a note-off does.
        if (kind == 0x90 && m->midiData[2]) fx->level = static_cast<uint8_t>(m->midiData[2]) / 127.0f;
        else if (kind == 0x80 || kind == 0x90) fx->level = 0.0f;
      }
      return 1;
    }
    default: return 0;
  }
}

// Does all its host queries before the audio, so a changed initialDelay is announced ahead of the
// block's output. It is unreferenced when SEAM_NO_PROCESS is defined.
[[maybe_unused]] void Process(AEffect* e, float** in, float** out, int32_t frames) {
  Effect* fx = Of(e);
  ++probe.processed;
  for (int i = 0; i < 3; ++i) {
    probe.pinInput[i] = fx->host(e, audioMasterPinConnected, i, 0, nullptr, 0.0f);
    probe.pinOutput[i] = fx->host(e, audioMasterPinConnected, i, 1, nullptr, 0.0f);
  }
  const VstTimeInfo* t = reinterpret_cast<const VstTimeInfo*>(fx->host(e, audioMasterGetTime, 0, 0, nullptr, 0.0f));
  // The host may answer 0 for the time, and the probe then keeps the values of an earlier call.
  if (t) {
    probe.timeFlags = t->flags;
    probe.timeSamplePos = t->samplePos;
    probe.timeTempo = t->tempo;
  }
  if (probe.delayInProcess) {
    // The new delay is stored before the host is told, so a host that reads the record inside the
    // callback sees it. Clearing the request first makes it act once.
    e->initialDelay = probe.delayInProcess;
    probe.delayInProcess = 0;
    probe.ioChangedAnswer = fx->host(e, audioMasterIOChanged, 0, 0, nullptr, 0.0f);
  }
  if (probe.askTextsInProcess) {
    probe.processVendorAnswer = fx->host(e, audioMasterGetVendorString, 0, 0, probe.processVendor, 0.0f);
    fx->host(e, audioMasterGetProductString, 0, 0, probe.processProduct, 0.0f);
  }
  float gain = fx->params.empty() ? 1.0f : 2.0f * fx->params[0];
  // With inputs, an output lacking a matching input takes input 0; without any, each sample is the
  // held note level.
  for (int32_t c = 0; c < e->numOutputs; ++c)
    for (int32_t i = 0; i < frames; ++i)
      out[c][i] = e->numInputs > 0 ? in[c < e->numInputs ? c : 0][i] * gain : fx->level;
}

// Only index 1 is reported back through audioMasterAutomate, from inside the host's own call. An
// index out of range is counted and stores nothing.
void SetParameter(AEffect* e, int32_t index, float value) {
  Effect* fx = Of(e);
  if (index < 0 || index >= e->numParams) ++probe.badIndex;
  if (index >= 0 && static_cast<size_t>(index) < fx->params.size()) fx->params[index] = value;
  if (index == 1) fx->host(e, audioMasterAutomate, index, 0, nullptr, value);
}

float GetParameter(AEffect* e, int32_t index) {
  Effect* fx = Of(e);
  if (index < 0 || index >= e->numParams) ++probe.badIndex;
  return index >= 0 && static_cast<size_t>(index) < fx->params.size() ? fx->params[index].load() : 0.0f;
}

// Questions the host before any effect exists, hence the null effect pointers, then builds the
// record that the host will drive.
[[maybe_unused]] AEffect* Entry(audioMasterCallback host) {
  ++probe.entered;
  probe.hostVersion = host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f);
  probe.vendorAnswer = host(nullptr, audioMasterGetVendorString, 0, 0, probe.vendor, 0.0f);
  host(nullptr, audioMasterGetProductString, 0, 0, probe.product, 0.0f);
#ifdef SEAM_SHELL
  host(nullptr, audioMasterCanDo, 0, 0, const_cast<char*>("shellCategory"), 0.0f);
#endif
  Effect* fx = new (std::nothrow) Effect;
  if (!fx) return nullptr;
  // Fields not set below stay zero, so processReplacing is null in a SEAM_NO_PROCESS build.
  std::memset(&fx->record, 0, sizeof(fx->record));
  fx->host = host;
  // At 0.5 the gain is 2 × 0.5 = 1, so a fresh effect passes its input unchanged.
  if (!fx->params.empty()) fx->params[0] = 0.5f;
  AEffect& r = fx->record;
  r.magic = kVodoveSeamMagic;
  r.flags = effFlagsCanReplacing;
#ifndef SEAM_NO_EDITOR
  r.flags |= effFlagsHasEditor;
#endif
#ifdef SEAM_CHUNKS
  r.flags |= effFlagsProgramChunks;
#endif
#ifdef SEAM_SYNTH
  r.flags |= effFlagsIsSynth;
  r.numInputs = 0;
  r.numOutputs = 2;
#elif defined(SEAM_MONO)
  r.numInputs = 1;
  r.numOutputs = 1;
#else
  r.numInputs = 2;
  r.numOutputs = 2;
#endif
  // Must match the number of entries in kProgramNames.
  r.numPrograms = 3;
  r.numParams = SEAM_PARAMS;
  r.initialDelay = 32;
  r.uniqueID = 0x66457354;  // 'TsEf' read from the low byte up
  r.dispatcher = Dispatch;
#ifndef SEAM_NO_PROCESS
  r.processReplacing = Process;
#endif
  r.setParameter = SetParameter;
  r.getParameter = GetParameter;
  // Dispatch, Process and the parameter calls all reach the effect through this pointer.
  r.object = fx;
  return &r;
}

}  // namespace

// The address stays valid while the bundle is loaded, so tests can both read results and set
// requests through it.
EXPORT SeamProbe* SeamTestProbe() { return &probe; }

#ifdef SEAM_CORE_ONLY
EXPORT int32_t PluginCoreCallback(int32_t, uint32_t, uint32_t, void*, void*) { return 0; }
#else
EXPORT int32_t VodoveSeamABIVersion() { return SEAM_ABI; }
#ifdef SEAM_MACHO_ONLY
EXPORT AEffect* main_macho(audioMasterCallback host) { return Entry(host); }
#else
EXPORT AEffect* VSTPluginMain(audioMasterCallback host) { return Entry(host); }
#endif
#endif
