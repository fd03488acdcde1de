#pragma once

// The seam between the host and a hosted effect bundle: the effect record, the
// opcodes the host sends to the effect, the opcodes the effect sends to the
// host, the time record and the MIDI event records. Bundles that want to be
// hosted export "VodoveSeamABIVersion" (answering kVodoveSeamABIVersion) and
// an entry point, "VSTPluginMain" or "main_macho", of type VstEntryPoint.
//
// The layout is this system's own; it is compiled into the host and into the
// bundles alike, so both sides agree on it by construction.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { kVodoveSeamABIVersion = 1, kVodoveSeamMagic = 0x56734D31 /* 'VsM1' */ };

struct AEffect;

// (effect, opcode, index, value, pointer, option) -> answer; the same shape
// serves the effect's dispatcher and the host callback.
typedef intptr_t (*VstDispatcher)(struct AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                  float opt);
typedef VstDispatcher audioMasterCallback;
typedef void (*VstProcessReplacing)(struct AEffect* effect, float** inputs, float** outputs, int32_t frames);
typedef void (*VstSetParameter)(struct AEffect* effect, int32_t index, float value);
typedef float (*VstGetParameter)(struct AEffect* effect, int32_t index);

// The entry point: builds the effect, may call the host back, and answers the
// record (owned by the effect until effClose) or null.
typedef struct AEffect* (*VstEntryPoint)(audioMasterCallback host);
// Answers the seam version the bundle was built against.
typedef int32_t (*VodoveSeamABIVersionFunction)(void);

// The effect record. The host writes `resvd1` right after the entry point
// returns and never reads `object`; everything else belongs to the effect.
struct AEffect {
  int32_t magic;  // kVodoveSeamMagic
  int32_t flags;  // effFlags*
  int32_t numPrograms;
  int32_t numParams;
  int32_t numInputs;
  int32_t numOutputs;
  int32_t initialDelay;  // samples
  int32_t uniqueID;
  int32_t version;
  int32_t reserved;
  VstDispatcher dispatcher;
  VstProcessReplacing processReplacing;
  VstSetParameter setParameter;
  VstGetParameter getParameter;
  intptr_t resvd1;  // the host's
  intptr_t resvd2;
  void* object;  // the effect's
  void* user;
};

// Effect flags.
enum {
  effFlagsHasEditor = 1 << 0,
  effFlagsProgramChunks = 1 << 1,
  effFlagsIsSynth = 1 << 2,
  effFlagsCanReplacing = 1 << 3
};

// Opcodes the host sends to the effect's dispatcher.
enum {
  effOpen = 1,
  effClose = 2,
  effSetProgram = 3,           // value: program
  effGetProgram = 4,           // answer: program
  effGetProgramName = 5,       // ptr: text buffer (at least 1024 bytes)
  effGetParamLabel = 6,        // index; ptr: text buffer
  effGetParamName = 7,         // index; ptr: text buffer
  effSetSampleRate = 8,        // opt: rate
  effSetBlockSize = 9,         // value: frames
  effMainsChanged = 10,        // value: 0 off, 1 on
  effEditGetRect = 11,         // ptr: ERect** answered
  effEditOpen = 12,            // ptr: the parent window
  effEditClose = 13,
  effEditIdle = 14,
  effGetChunk = 15,            // index: 1 program, 0 bank; ptr: void** answered; answer: size
  effSetChunk = 16,            // index; value: size; ptr: bytes
  effProcessEvents = 17,       // ptr: VstEvents*
  effGetPlugCategory = 18,     // answer: kPlugCateg*
  effGetEffectName = 19,       // ptr: text buffer (at least 64 bytes); answer non-zero when named
  effGetVstVersion = 20,       // answer: version
  effConnectOutput = 21,       // index: output; value: 1 connected
  effIdle = 22                 // answer 0: no more idle calls wanted
};

// Plug-in categories answered to effGetPlugCategory.
enum {
  kPlugCategUnknown = 0,
  kPlugCategEffect = 1,
  kPlugCategSynth = 2,
  kPlugCategShell = 10,
  kPlugCategGenerator = 11
};

// Opcodes the effect sends to the host callback.
enum {
  audioMasterAutomate = 0,
  audioMasterVersion = 1,
  audioMasterIdle = 3,
  audioMasterPinConnected = 4,  // index: pin; value: 0 input, 1 output; answer 0 connected
  audioMasterGetTime = 7,       // answer: VstTimeInfo*
  audioMasterIOChanged = 13,    // the effect's inputs, outputs or initialDelay changed; answer 1 when heard
  audioMasterNeedIdle = 14,
  audioMasterGetSampleRate = 16,
  audioMasterGetVendorString = 32,   // ptr: text buffer of 64 bytes
  audioMasterGetProductString = 33,  // ptr: text buffer of 64 bytes
  audioMasterGetVendorVersion = 34,
  audioMasterCanDo = 37  // ptr: the text asked about
};

// Flags of VstTimeInfo.
enum { kVstTransportChanged = 1 << 0, kVstTransportPlaying = 1 << 1, kVstTempoValid = 1 << 10 };

struct VstTimeInfo {
  double samplePos;
  double sampleRate;
  double nanoSeconds;
  double ppqPos;
  double tempo;
  double barStartPos;
  double cycleStartPos;
  double cycleEndPos;
  int32_t timeSigNumerator;
  int32_t timeSigDenominator;
  int32_t smpteOffset;
  int32_t smpteFrameRate;
  int32_t samplesToNextClock;
  int32_t flags;
};

enum { kVstMidiType = 1 };

// One MIDI event: 32 bytes.
struct VstMidiEvent {
  int32_t type;  // kVstMidiType
  int32_t byteSize;  // 32
  int32_t deltaFrames;
  int32_t flags;
  int32_t noteLength;
  int32_t noteOffset;
  char midiData[4];
  char detune;
  char noteOffVelocity;
  char reserved1;
  char reserved2;
};

// A block of events: a count and as many pointers as the block was sized for
// (the host sizes it for 100).
struct VstEvents {
  int32_t numEvents;
  intptr_t reserved;
  struct VstMidiEvent* events[2];
};

struct ERect {
  int16_t top;
  int16_t left;
  int16_t bottom;
  int16_t right;
};

#ifdef __cplusplus
}  // extern "C"

static_assert(sizeof(VstMidiEvent) == 32, "one MIDI event is 32 bytes");
#endif
