/*
 * Loads an effect library, drives the AEffect it returns through opcode calls, and answers the
 * effect's calls back into the host. Loading runs in the constructor: library, entry point, seam
 * version, then startEffect and, outside a scan, capturePrograms. A failure at any stage leaves
 * `effect` null, and the methods then answer with neutral values. Audio passes through scratch
 * buffers sized at load, which render fills, hands to the effect and copies out. Calls from the
 * effect enter at HostCallback, which finds the owning plug-in and passes most opcodes to
 * answerHost.
 */
#include "Vodove/Hosting/VSTPlugin.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "TsBase/Util/CriticalSection.h"
#include "TsBase/Util/SystemInfo.h"
#include "Vodove/Hosting/PluginHost.h"
#include "Vodove/MIDI/MIDIEvent.h"

namespace Vodove {

namespace {

// Used when the caller gives no valid block size, or zero. For a stereo effect the scratch is then
// 2 * 65536 floats, 524288 bytes.
const uint32_t kDefaultBlockSize = 65536;
const uint32_t kMaxEventsPerBatch = 100;
const uint32_t kEventHeaderBytes = 832;
const uint32_t kMidiEventBytes = 3200;
const uint32_t kMaxScratchChannels = 2048;
const uint32_t kTextBufferBytes = 1024;

// HostCallback copies all 64 bytes whatever the text's length, so the buffer a plug-in passes must
// hold that many.
const unsigned kHostTextBytes = 64;

}  // namespace

// The host's vendor and product texts as the plug-ins are handed them: made
// under the loading lock and never changed or freed afterwards, so the host
// callback answers them on any thread (the processing one among them) without
// a lock or the heap.
struct VSTPlugin::HostTexts {
  char vendor[kHostTextBytes];
  char product[kHostTextBytes];
};

namespace {

// Shared by every plug-in of the process.
struct LoadingState {
  Atomic::CriticalSection lock{String("VSTPlugin Loading Critical Section")};
  String vendorText;
  String productText;
  // Set only while an entry point runs, when the effect has no back pointer yet. Atomic because
  // HostCallback reads it without taking the lock.
  std::atomic<VSTPlugin*> loadingPlugin{nullptr};
  // The texts last written, for calls that name no plug-in; every version
  // made stays, since plug-ins keep pointing at theirs.
  std::atomic<const VSTPlugin::HostTexts*> texts{nullptr};
  std::vector<std::unique_ptr<VSTPlugin::HostTexts>> madeTexts;
};

// Made on first use and never deleted, so a plug-in that calls back during process shutdown still
// finds the state and its texts.
LoadingState& Loading() {
  static LoadingState* state = new LoadingState;
  return *state;
}

bool IsFolder(const String& path) {
  struct stat st;
  return ::stat(path.CStr(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. The result must fit in 32 bits.
int32_t RoundHalfAway(double v) { return static_cast<int32_t>(std::round(v)); }

}  // namespace

// With 8-byte pointers the 100 entries take 800 bytes, which leaves 32 for the fields before the
// array. Raising the batch size means raising both byte sizes with it.
static_assert(offsetof(VstEvents, events) + kMaxEventsPerBatch * sizeof(VstMidiEvent*) <= kEventHeaderBytes,
              "the event header holds 100 event pointers");
static_assert(kMaxEventsPerBatch * sizeof(VstMidiEvent) == kMidiEventBytes, "100 MIDI events");

// Each early return below is a failed load that keeps what was learned so far, such as
// exportsPluginCore, for the host to query. Nothing is thrown to the caller, who finds out through
// isLoaded.
VSTPlugin::VSTPlugin(const Util::FilePath& bundle, DSP::ChannelConfig config, bool scanOnly,
                     checked_value<uint32_t> blockSize, const String& vendorText, float rate, const String& productText)
    : Plugin(config, rate), bundlePath(bundle), maxBlockSize(blockSize) {
  try {
    eventHeader.assign(kEventHeaderBytes, 0);
    midiEvents.assign(kMidiEventBytes, 0);
    timeInfo.reset(new VstTimeInfo());
    std::memset(timeInfo.get(), 0, sizeof(VstTimeInfo));
    timeInfo->sampleRate = rate;
    timeInfo->tempo = 120.0;
    timeInfo->timeSigNumerator = 4;
    timeInfo->timeSigDenominator = 4;
    timeInfo->flags = kVstTransportPlaying;
    cocoaEditor = true;
    {
      LoadingState& loading = Loading();
      Atomic::ScopedLock hold(loading.lock);
      loading.vendorText = vendorText;
      loading.productText = productText;
      // The parentheses zero both arrays, so bytes the copies leave untouched cannot make equal
      // texts differ in the memcmp below.
      std::unique_ptr<HostTexts> made(new HostTexts());
      CopyStringToBuffer(made->vendor, vendorText, kHostTextBytes);
      CopyStringToBuffer(made->product, productText, kHostTextBytes);
      const HostTexts* current = loading.texts.load(std::memory_order_relaxed);
      // Plug-ins loaded in a row with the same texts share one version. Only the latest is
      // compared, so loading with texts A, B and A again keeps three.
      if (!current || std::memcmp(current, made.get(), sizeof(HostTexts)) != 0) {
        loading.madeTexts.push_back(std::move(made));
        current = loading.madeTexts.back().get();
        loading.texts.store(current, std::memory_order_release);
      }
      hostTexts = current;
    }

    String text = bundle.GetPathString();
    if (text.IsEmpty()) return;
    if (IsFolder(text))
      library.reset(new Util::DynamicLibrary(Util::FolderPath(text)));
    else
      library.reset(new Util::DynamicLibrary(bundle));
    if (!library->Load()) return;
    // Must follow Load: for a library that is not loaded the check answers true.
    if (!isArchitectureCompatible()) return;

    entryPoint = reinterpret_cast<VstEntryPoint>(library->GetSymbol(String("VSTPluginMain")));
    if (!entryPoint) entryPoint = reinterpret_cast<VstEntryPoint>(library->GetSymbol(String("main_macho")));
    if (!entryPoint) {
      if (library->GetSymbol(String("PluginCoreCallback"))) exportsPluginCore = true;
      return;
    }
    // The entry point runs only for bundles built against this seam.
    auto version = reinterpret_cast<VodoveSeamABIVersionFunction>(library->GetSymbol(String("VodoveSeamABIVersion")));
    // A missing version symbol counts as a mismatch. Leaving here keeps foreign code from being
    // entered with structures of another layout.
    if (!version || version() != kVodoveSeamABIVersion) return;

    if (!startEffect(scanOnly)) return;
    isInstrument = (effect->flags & effFlagsIsSynth) != 0;
    if (!isInstrument) {
      // The synth flag alone decides when set; otherwise the category can still mark an
      // instrument. The outcome matters to render, which gives instruments silent inputs, and to
      // the pin answers in answerHost.
      intptr_t category = dispatch(effGetPlugCategory);
      isInstrument = category == kPlugCategSynth || category == kPlugCategGenerator;
    }
    if (!scanOnly) capturePrograms();
  } catch (...) {
    effect = nullptr;
  }
}

VSTPlugin::~VSTPlugin() {
  closing = true;
  try {
    // The editor goes first, while the effect can still take effEditClose; effClose comes next,
    // and the library is unloaded last because the effect's code and its dispatcher live in it.
    if (isEditorOpen() || parentView) closeEditor();
    if (effect) {
      dispatch(effClose);
      effect = nullptr;
    }
  } catch (...) {
    effect = nullptr;
  }
  freeScratch();
  timeInfo.reset();
  programs.clear();
  if (library) library->Unload();
}

// Returns true only with an opened, accepted effect; on false `effect` is null again. The lock
// covers the entry point call alone, since from effOpen on the effect's callbacks are routed by
// its own back pointer.
bool VSTPlugin::startEffect(bool scanOnly) {
  LoadingState& loading = Loading();
  {
    Atomic::ScopedLock hold(loading.lock);
    loading.loadingPlugin = this;
    try {
      effect = entryPoint(&VSTPlugin::HostCallback);
    } catch (...) {
      effect = nullptr;
    }
    // A record of another layout is not ours to drive.
    if (effect && effect->magic != kVodoveSeamMagic) effect = nullptr;
    // HostCallback reads this field to find the plug-in. It has to be set before loadingPlugin is
    // cleared and before effOpen, during which the effect may already call the host.
    if (effect) effect->resvd1 = reinterpret_cast<intptr_t>(this);
    loading.loadingPlugin = nullptr;
  }
  if (!effect) return false;
  try {
    dispatch(effOpen);
    vstVersion = static_cast<uint32_t>(dispatch(effGetVstVersion));
    hasEditorFlag = (effect->flags & effFlagsHasEditor) != 0;
    // An effect without an editor is refused, and so is a shell. The category is asked last, only
    // when the function pointers and the flag are in order.
    bool accepted = effect->processReplacing && effect->setParameter && effect->getParameter && *hasEditorFlag &&
                    dispatch(effGetPlugCategory) != kPlugCategShell;
    if (!accepted) {
      dispatch(effClose);
      effect = nullptr;
      return false;
    }
    if (!scanOnly) {
      uint32_t block = maxBlockSize.valid() && *maxBlockSize > 0 ? *maxBlockSize : kDefaultBlockSize;
      dispatch(effSetBlockSize, 0, static_cast<intptr_t>(block));
      dispatch(effSetSampleRate, 0, 0, nullptr, sampleRate);
      // A negative output count is taken as 0. A mono effect in a stereo configuration gets min(2,
      // 1) = 1, so only output 0 is connected.
      uint32_t outputs = std::min<uint32_t>(numChannels, static_cast<uint32_t>(std::max(effect->numOutputs, 0)));
      for (uint32_t i = 0; i < outputs; ++i) dispatch(effConnectOutput, static_cast<int32_t>(i), 1);
      dispatch(effMainsChanged, 0, 1);
      // The processing buffers are made here, never on the processing thread.
      uint32_t n = static_cast<uint32_t>(std::max(effect->numInputs, effect->numOutputs));
      // With no channels, or more than 2048, no scratch is made and the load still succeeds;
      // render then returns without touching the buffers.
      if (n > 0 && n <= kMaxScratchChannels && !ensureScratch(n, block)) {
        dispatch(effClose);
        effect = nullptr;
        return false;
      }
    }
  } catch (...) {
    effect = nullptr;
    return false;
  }
  return true;
}

// Takes a snapshot of each program by selecting it, reading its name and saving its state, so that
// loadProgram can later restore the bytes. A count outside 1 to 255 or a current program out of
// range leaves the list empty.
void VSTPlugin::capturePrograms() {
  intptr_t count = effect->numPrograms;
  intptr_t current = dispatch(effGetProgram);
  if (count < 1 || count > 255 || current < 0 || current >= count) return;
  programs.resize(static_cast<size_t>(count));
  std::vector<char> text(kTextBufferBytes, 0);
  for (intptr_t i = 0; i < count; ++i) {
    dispatch(effSetProgram, 0, i);
    std::fill(text.begin(), text.end(), 0);
    dispatch(effGetProgramName, 0, 0, text.data());
    text[kTextBufferBytes - 1] = 0;
    String name(text.data());
    // Numbered from one for display: index 0 without a name becomes "Program 1".
    if (name.IsEmpty()) name = String("Program %1").Arg(static_cast<int>(i + 1));
    programs[static_cast<size_t>(i)].first = name;
    saveState(1, programs[static_cast<size_t>(i)].second);
  }
  // The loop left the last program selected, so the one found at the start is put back.
  dispatch(effSetProgram, 0, current);
}

// Without an effect the answer is 0, which is why callers such as reset and getName need no check
// of their own.
intptr_t VSTPlugin::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  if (!effect || !effect->dispatcher) return 0;
  return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

// Grows the scratch and never shrinks it: from 2 channels of 512 frames, a request for 1 of 1024
// gives 2 of 1024. It allocates and clears the contents, so it belongs to loading and not to
// render.
bool VSTPlugin::ensureScratch(uint32_t channels, uint32_t frames) {
  if (scratchChannels.valid() && scratchFrames.valid() && *scratchChannels >= channels && *scratchFrames >= frames)
    return true;
  uint32_t c = std::max(channels, scratchChannels.valid() ? *scratchChannels : 0u);
  uint32_t f = std::max(frames, scratchFrames.valid() ? *scratchFrames : 0u);
  scratch.assign(static_cast<size_t>(c) * f, 0.0f);
  scratchPointers.resize(c);
  // Channels lie end to end in one block; with f = 512, channel 1 starts at float 512. The
  // pointers are rebuilt each time because assign may have moved the block.
  for (uint32_t i = 0; i < c; ++i) scratchPointers[i] = scratch.data() + static_cast<size_t>(i) * f;
  scratchChannels = c;
  scratchFrames = f;
  return true;
}

void VSTPlugin::freeScratch() {
  scratch.clear();
  scratch.shrink_to_fit();
  scratchPointers.clear();
  scratchChannels = checked_value<uint32_t>();
  scratchFrames = checked_value<uint32_t>();
}

bool VSTPlugin::isLoaded() { return effect != nullptr; }
uint32_t VSTPlugin::getKind() { return PluginID::VST; }

PluginID VSTPlugin::getPluginID() {
  return PluginID::makeVST(bundlePath.GetPathString(), effect ? static_cast<uint32_t>(effect->uniqueID) : 0u);
}

// An empty bundle name aside, this also names a plug-in that failed to load: dispatch answers 0
// and the file name is used, "synth.so" becoming "synth".
String VSTPlugin::getName() {
  char text[kTextBufferBytes] = {};
  if (dispatch(effGetEffectName, 0, 0, text) != 0) {
    text[kTextBufferBytes - 1] = 0;
    return String(text);
  }
  String name = bundlePath.GetFileName();
  if (name.EndsWith(String(".dll"))) name.Truncate(name.Length() - 4);
  else if (name.EndsWith(String(".so"))) name.Truncate(name.Length() - 3);
  return name;
}

uint32_t VSTPlugin::getNumPrograms() { return static_cast<uint32_t>(programs.size()); }

String VSTPlugin::getProgramName(uint32_t index) {
  return index < programs.size() ? programs[index].first : String();
}

// Restores the snapshot without sending effSetProgram, so the effect's own program number is not
// moved from here. A program whose snapshot is empty answers true and changes nothing.
bool VSTPlugin::loadProgram(uint32_t index) {
  if (index >= programs.size()) return false;
  const std::vector<uint8_t>& bytes = programs[index].second;
  return restoreState(1, static_cast<uint32_t>(bytes.size()), bytes.data());
}

// A negative delay, or one above 100000000 samples, is reported as no latency.
uint32_t VSTPlugin::getLatency(DSP::ElementThreadID) {
  if (!effect || effect->initialDelay < 0 || effect->initialDelay > 100000000) return 0;
  return static_cast<uint32_t>(effect->initialDelay);
}

// Sends effIdle on each call after the effect asked for it, until it answers 0. With an open
// editor it also runs the editor's idle step and reports a size that differs from the last one
// known.
void VSTPlugin::idle() {
  if (!effect) return;
  if (needIdle && dispatch(effIdle) == 0) needIdle = false;
  if (!isEditorOpen()) return;
  dispatch(effEditIdle);
  if (!sizeCallback) return;
  int width = 0, height = 0;
  getEditorSize(width, height);
  if (!lastEditorWidth.valid() || !lastEditorHeight.valid() || *lastEditorWidth != width ||
      *lastEditorHeight != height) {
    lastEditorWidth = width;
    lastEditorHeight = height;
    sizeCallback(sizeCallbackUser, width, height);
  }
}

// Answers true when nothing can be told, so only a library that lists architectures without the
// current one is rejected.
bool VSTPlugin::isArchitectureCompatible() {
  if (!library || !library->IsLoaded()) return true;
  std::vector<Util::Architecture> architectures = library->GetArchitectures();
  if (architectures.empty()) return true;
  return std::find(architectures.begin(), architectures.end(), Util::GetCurrentArchitecture()) != architectures.end();
}

checked_value<bool> VSTPlugin::hasEditor() { return hasEditorFlag; }

// May leave both arguments as they were, so callers set them first. An effect that fills in no
// rectangle gets 500 by 500.
void VSTPlugin::getEditorSize(int& width, int& height) {
  if (!hasEditorFlag.valid() || !*hasEditorFlag || !effect) return;
  ERect* rect = nullptr;
  intptr_t answer = dispatch(effEditGetRect, 0, 0, &rect);
  if (rect && answer != 0) {
    width = rect->right - rect->left;
    height = rect->bottom - rect->top;
  } else if (rect) {
    // The effect gave a rectangle but answered 0, so it is believed only up to 1499 each way: 800
    // by 600 is taken, 1500 by 400 is ignored.
    int w = rect->right - rect->left, h = rect->bottom - rect->top;
    if (w <= 1499 && h <= 1499) {
      width = w;
      height = h;
    }
  } else {
    width = 500;
    height = 500;
  }
}

bool VSTPlugin::isEditorOpen() { return editorView != nullptr; }

bool VSTPlugin::openEditor(void* parent, int, int) {
  if (parentView) return true;
  // The parent is kept only for an editor that opens, so that a refused open
  // is not answered as open by the next call.
  if (!effect || !parent || !hasEditorFlag.valid() || !*hasEditorFlag) return false;
  parentView = parent;
  int width = 0, height = 0;
  getEditorSize(width, height);
  // Recorded before opening, so idle calls the size callback only for a later change and not for
  // the initial size.
  lastEditorWidth = width;
  lastEditorHeight = height;
  // The parent is the native window of the platform layer; the editor is made
  // inside it.
  dispatch(effEditOpen, 0, 0, parent);
  // Set only after effEditOpen returns; until then isEditorOpen is false, and an audioMasterIdle
  // sent while the editor is being made does not lead to effEditIdle.
  editorView = parent;
  return true;
}

// effEditClose is sent only if the opening call returned. A parent left by an opening that threw
// is just dropped.
void VSTPlugin::closeEditor() {
  if (!parentView) return;
  if (editorView) {
    dispatch(effEditClose);
    lastEditorWidth = checked_value<int32_t>();
    lastEditorHeight = checked_value<int32_t>();
    editorView = nullptr;
  }
  parentView = nullptr;
}

bool VSTPlugin::hasEditorSizeCallback() { return sizeCallback != nullptr; }

// `user` is handed back unchanged and stays the caller's. A null callback stops the size reports
// in idle.
void VSTPlugin::setEditorSizeCallback(EditorSizeCallback callback, void* user) {
  sizeCallback = callback;
  sizeCallbackUser = user;
}

// The bound for every parameter index in this class; a negative count from the effect becomes 0.
uint32_t VSTPlugin::getNumParameters() { return effect ? static_cast<uint32_t>(std::max(effect->numParams, 0)) : 0; }

// Indexes beyond numParams are answered here: the effect's tables end there.
String VSTPlugin::getParameterName(uint32_t index) {
  if (index >= getNumParameters()) return String("Unknown");
  char text[kTextBufferBytes] = {};
  dispatch(effGetParamName, static_cast<int32_t>(index), 0, text);
  text[kTextBufferBytes - 1] = 0;
  return text[0] ? String(text) : String("Unknown");
}

// The effect is not asked: each valid index gets the range 0 to 1 and a default of 0, while others
// keep the values PluginParamInfo starts with.
PluginParamInfo VSTPlugin::getParameterInfo(uint32_t index) {
  PluginParamInfo info;
  if (index < getNumParameters()) {
    info.kind = 0;
    info.minimum = 0.0f;
    info.maximum = 1.0f;
    info.defaultValue = 0.0f;
  }
  return info;
}

String VSTPlugin::getParameterLabel(uint32_t index) {
  if (index >= getNumParameters()) return String();
  char text[kTextBufferBytes] = {};
  dispatch(effGetParamLabel, static_cast<int32_t>(index), 0, text);
  text[kTextBufferBytes - 1] = 0;
  return String(text);
}

bool VSTPlugin::getParameterFlag(uint32_t) { return false; }
String VSTPlugin::getParameterValueName(uint32_t, uint32_t) { return String(); }

float VSTPlugin::getParameterValue(DSP::ElementThreadID, uint32_t index) {
  if (!effect || !effect->getParameter || index >= getNumParameters()) return 0.0f;
  return effect->getParameter(effect, static_cast<int32_t>(index));
}

void VSTPlugin::setParameterValue(DSP::ElementThreadID, uint32_t index, float value) {
  if (!effect || !effect->setParameter || index >= getNumParameters()) return;
  effect->setParameter(effect, static_cast<int32_t>(index), value);
}

// Writes either the effect's own chunk or each parameter as a 4-byte float in native byte order,
// so 3 parameters give 12 bytes. No marker tells the two apart; restoreState decides by the
// effect's flags. The bytes stay empty when there is no effect, no chunk or more than 10000
// parameters.
void VSTPlugin::saveState(DSP::ElementThreadID, std::vector<uint8_t>& bytes) {
  bytes.clear();
  if (!effect) return;
  if (effect->flags & effFlagsProgramChunks) {
    void* chunk = nullptr;
    intptr_t size = dispatch(effGetChunk, 1, 0, &chunk);
    if (size > 0 && chunk) {
      // Copied at once, because the chunk's memory belongs to the effect. The index 1 must match
      // the one in restoreState, so that the same kind of chunk is saved and set.
      const uint8_t* p = static_cast<const uint8_t*>(chunk);
      bytes.assign(p, p + size);
    }
    return;
  }
  uint32_t count = getNumParameters();
  if (count > 10000) return;
  bytes.resize(static_cast<size_t>(count) * 4);
  for (uint32_t i = 0; i < count; ++i) {
    float v = effect->getParameter(effect, static_cast<int32_t>(i));
    std::memcpy(bytes.data() + 4 * i, &v, 4);
  }
}

// Empty state counts as restored and changes nothing, matching what saveState writes when it has
// nothing to save.
bool VSTPlugin::restoreState(DSP::ElementThreadID, uint32_t size, const uint8_t* bytes) {
  if (size == 0) return true;
  if (!effect || !bytes) return false;
  if (effect->flags & effFlagsProgramChunks) {
    void* chunk = nullptr;
    // The chunk is fetched only to see that the effect delivers one now. If it does not, the bytes
    // are tried as plain parameter values instead.
    intptr_t current = dispatch(effGetChunk, 1, 0, &chunk);
    if (current > 0 && chunk) {
      dispatch(effSetChunk, 1, static_cast<intptr_t>(size), const_cast<uint8_t*>(bytes));
      return true;
    }
  }
  uint32_t count = getNumParameters();
  // The size must match exactly, before any parameter is touched. The 64-bit product cannot wrap,
  // as 1073741824 * 4 would to 0 in 32 bits.
  if (static_cast<uint64_t>(size) != static_cast<uint64_t>(count) * 4) return false;
  for (uint32_t i = 0; i < count; ++i) {
    float v;
    std::memcpy(&v, bytes + 4 * i, 4);
    effect->setParameter(effect, static_cast<int32_t>(i), v);
  }
  return true;
}

// Switches processing off and on again; the effect ends switched on, as startEffect left it.
void VSTPlugin::reset() {
  dispatch(effMainsChanged, 0, 0);
  dispatch(effMainsChanged, 0, 1);
}

bool VSTPlugin::isRealtimeCapable() { return true; }

// Processes in place over the caller's buffers. With null `buffers` the effect still runs and its
// output is dropped; a null single channel is skipped.
void VSTPlugin::render(uint32_t frames, uint32_t channels, float** buffers) {
  if (frames == 0 || !effect) return;
  // One table serves as both inputs and outputs, so it needs the larger of the two counts.
  uint32_t n = static_cast<uint32_t>(std::max({effect->numInputs, effect->numOutputs, 0}));
  if (n == 0 || n > kMaxScratchChannels) return;
  // The scratch was sized at load for the announced block size; longer blocks
  // go through in pieces, so the processing thread never allocates.
  if (!scratchChannels.valid() || *scratchChannels < n || !scratchFrames.valid() || *scratchFrames == 0) return;
  // For 1000 frames and a scratch of 512 the effect is called with 512 and then 488.
  uint32_t piece = *scratchFrames;
  float** scratchTable = scratchPointers.data();
  for (uint32_t done = 0; done < frames;) {
    uint32_t count = std::min(piece, frames - done);
    // Cleared for each piece, so instruments and channels without a source get silence rather than
    // the previous output.
    for (uint32_t c = 0; c < n; ++c) std::memset(scratchTable[c], 0, count * sizeof(float));
    if (!isInstrument && buffers) {
      for (uint32_t c = 0; c < std::min(n, channels); ++c)
        if (buffers[c]) std::memcpy(scratchTable[c], buffers[c] + done, count * sizeof(float));
    }
    effect->processReplacing(effect, scratchTable, scratchTable, static_cast<int32_t>(count));
    if (buffers) {
      for (uint32_t c = 0; c < channels; ++c) {
        if (!buffers[c]) continue;
        // When the effect has fewer channels than the caller, its first one goes to all of them: a
        // mono effect sounds on both sides of a stereo pair.
        const float* from = n < channels ? scratchTable[0] : scratchTable[c];
        std::memcpy(buffers[c] + done, from, count * sizeof(float));
      }
    }
    done += count;
  }
}

// Sends events in batches of at most 100 through buffers made at load, so 250 events take three
// calls of 100, 100 and 50. The records are overwritten by the next batch, so the pointers hold
// only during the call.
void VSTPlugin::sendMIDIEvents(uint32_t count, const MIDIEvent* events) {
  if (!effect || !events) return;
  auto* header = reinterpret_cast<VstEvents*>(eventHeader.data());
  auto* records = reinterpret_cast<VstMidiEvent*>(midiEvents.data());
  for (uint32_t start = 0; start < count; start += kMaxEventsPerBatch) {
    uint32_t batch = std::min(kMaxEventsPerBatch, count - start);
    for (uint32_t i = 0; i < batch; ++i) {
      const MIDIEvent& e = events[start + i];
      VstMidiEvent& m = records[i];
      std::memset(&m, 0, sizeof(m));
      m.type = kVstMidiType;
      m.byteSize = sizeof(VstMidiEvent);
      // The time is in milliseconds: at 48000 Hz an event at 10 ms lands on frame 480.
      m.deltaFrames = RoundHalfAway(static_cast<double>(sampleRate) * e.time * 0.001);
      m.flags = e.flags;
      // Status and channel are merged by OR, so the status must come with its low four bits clear:
      // 0x90 on channel 2 gives 0x92.
      m.midiData[0] = static_cast<char>(e.status | e.channel);
      m.midiData[1] = static_cast<char>(e.data1);
      m.midiData[2] = static_cast<char>(e.data2);
      header->events[i] = &m;
    }
    header->numEvents = static_cast<int32_t>(batch);
    header->reserved = 0;
    dispatch(effProcessEvents, 0, 0, header);
  }
}

bool VSTPlugin::isOfflineCapable() { return false; }
bool VSTPlugin::processRegions(DSP::ElementOfflineHost&) { return false; }

// Updates the record in place, because audioMasterGetTime hands its address to the effect. Sample
// rate and time signature keep their values from construction.
void VSTPlugin::onTransport(const TransportInfo& info) {
  if (!timeInfo) return;
  bool playing = info.running.valid() && *info.running == 1;
  bool wasPlaying = (timeInfo->flags & kVstTransportPlaying) != 0;
  timeInfo->samplePos = info.position.valid() ? static_cast<double>(*info.position) : 0.0;
  int32_t flags = kVstTempoValid;
  if (playing) flags |= kVstTransportPlaying;
  // Compared with the flags of the previous call, so it is set for one update per start or stop.
  // The record begins as playing, so a first update that is stopped counts as a change.
  if (playing != wasPlaying) flags |= kVstTransportChanged;
  timeInfo->flags = flags;
  timeInfo->tempo = info.tempo.valid() ? static_cast<double>(*info.tempo) : 120.0;
}

void VSTPlugin::getIOCounts(uint32_t& inputs, uint32_t& outputs) const {
  inputs = effect ? static_cast<uint32_t>(std::max(effect->numInputs, 0)) : 0;
  outputs = effect ? static_cast<uint32_t>(std::max(effect->numOutputs, 0)) : 0;
}

intptr_t VSTPlugin::answerHost(int32_t opcode, int32_t index, intptr_t value, void* ptr) {
  switch (opcode) {
    case audioMasterAutomate: setChanged(true); return 0;
    case audioMasterIdle:
      if (isEditorOpen()) dispatch(effEditIdle);
      return 0;
    case audioMasterPinConnected: {
      uint32_t n = 0;
      if (effect) {
        if (value == 1) n = std::min<uint32_t>(numChannels, static_cast<uint32_t>(std::max(effect->numOutputs, 0)));
        else if (!isInstrument) n = std::min<uint32_t>(numChannels, static_cast<uint32_t>(std::max(effect->numInputs, 0)));
      }
      // Here 0 means connected and 1 not. In stereo with a single output, pin 0 answers 0 and pin
      // 1 answers 1; before the entry point has returned there is no effect and each pin answers
      // 1.
      return index >= 0 && static_cast<uint32_t>(index) < n ? 0 : 1;
    }
    case audioMasterGetTime: return reinterpret_cast<intptr_t>(timeInfo.get());
    case audioMasterIOChanged: noteLatencyChanged(); return 1;
    case audioMasterNeedIdle: needIdle = true; return 0;
    case audioMasterGetSampleRate: return RoundHalfAway(sampleRate);
    case audioMasterCanDo:
      // The request is refused with 0 but remembered, so the host can learn after a failed load
      // that the plug-in asked for it.
      if (ptr && !std::strcmp(static_cast<const char*>(ptr), "shellCategory")) askedShellCategory = true;
      return 0;
    default: return 0;
  }
}

// May be entered before the effect exists, so the version answers need no plug-in. Exceptions end
// here as 0 instead of passing through the plug-in's code.
intptr_t VSTPlugin::HostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                 float) {
  try {
    switch (opcode) {
      case audioMasterVersion: return 2400;
      case audioMasterGetVendorVersion: return 1000;
      default: break;
    }
    VSTPlugin* plugin = effect && effect->resvd1 ? reinterpret_cast<VSTPlugin*>(effect->resvd1) : nullptr;
    if (!plugin) plugin = Loading().loadingPlugin.load();
    if (opcode == audioMasterGetVendorString || opcode == audioMasterGetProductString) {
      // Answered from the texts fixed at load: the plug-in may ask on its
      // processing thread, which must never wait for the loading lock.
      if (!ptr) return 0;
      // The acquire pairs with the release in the constructor, so a thread that sees the pointer
      // also sees the finished texts.
      const HostTexts* texts = plugin ? plugin->hostTexts : Loading().texts.load(std::memory_order_acquire);
      char* to = static_cast<char*>(ptr);
      if (!texts) {
        to[0] = 0;
        return 1;
      }
      std::memcpy(to, opcode == audioMasterGetVendorString ? texts->vendor : texts->product, kHostTextBytes);
      return 1;
    }
    return plugin ? plugin->answerHost(opcode, index, value, ptr) : 0;
  } catch (...) {
    return 0;
  }
}

}  // namespace Vodove
