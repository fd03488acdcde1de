/*
 * Calls run in both directions through one function each, and both take a magic number, an
 * operation number, a thread slot and an untyped block whose struct depends on the operation. The
 * create block hands over the host callback with its context and says where the new instance
 * pointer goes; later calls name the instance as an argument. Answers come back as a status code,
 * in fields of the same block or through pointers it holds. Packing to one byte turns off
 * automatic alignment, so each gap is a written-out padding field, and the assertions at the end
 * stop the build when an offset moves.
 */
#pragma once

// The binary interface between a plug-in deliverable and the host-format
// wrapper that loads it. Every block below is laid out byte for byte as the
// wrapper writes and reads it (little-endian, 64-bit pointers); the layouts
// are fixed by static_asserts and must not change.

#include <cstddef>
#include <cstdint>

// A forward declaration is enough, because instances cross this interface only as pointers.
class PluginCore;

// Passed as the first argument in both directions, ahead of anything that would require reading a
// block.
enum : int32_t { kPluginInterfaceMagic = 1073 };
// The highest operation number, that of the property request.
enum : uint32_t { kPluginLastOperation = 39 };

// Status codes answered by PluginCoreCallback.
enum PluginStatus : int32_t {
  // Also the success answer in the other direction: the editor code compares the result of a host
  // call with it and drops the data on any other value.
  kPluginDone = 0,
  kPluginWrongMagic = 1,
  kPluginWrongThreadSlot = 2,
  kPluginUnknownOperation = 3,
  kPluginNoInstance = 4,
  kPluginNoBlock = 5,
  kPluginRefused = 6,
  kPluginEditorNotOpened = 7,
};

// Thread slots: which of the wrapper's threads calls.
enum : uint32_t { kPluginProcessingSlot = 0, kPluginUISlot = 1 };

// The wrapper's plug-in format.
enum HostFormat : uint32_t {
  // The value travels as a plain 32-bit number in the launch options, so existing numbers must
  // stay as they are on both sides.
  kHostFormatSA = 0,
  kHostFormatDX = 1,
  kHostFormatVST = 2,
  kHostFormatDPM_RT = 3,
  kHostFormatDPM_AS = 4,
  kHostFormatTDM = 5,
  kHostFormatAAX_RT = 6,
  kHostFormatAAX_AS = 7,
  kHostFormatAAX_TI = 8,
  kHostFormatAU = 9,
  kHostFormatMAS = 10,
  kHostFormatVST3 = 11,
};

// Operations of the wrapper that the plug-in calls (the host callback).
enum HostOperation : uint32_t {
  // The numbering has gaps (8 is followed by 13, and 13 by 15), so each entry states its value and
  // must keep it.
  kHostParameterNotice = 1,
  kHostLatencyChanged = 2,
  kHostNotification = 3,
  // The end of UI code has the lower number of the pair, 4, and the beginning has 5; taking them
  // in the expected order would swap them.
  kHostUICodeEnds = 4,
  kHostUICodeBegins = 5,
  kHostCrashGuardCreate = 6,
  kHostCrashGuardArm = 7,
  kHostCrashGuardDisarm = 8,
  kHostApplicationInfo = 13,
  kHostValue = 15,
  kHostInitializeInfo = 16,
  // The block of this operation and of the next is a bare double that the host fills, not a
  // struct.
  kHostProcessingSeconds = 17,
  kHostUISeconds = 18,
  kHostProperty = 19,
};

// Property code of host operation 19: create the plug-in anew.
enum : uint32_t { kHostPropertyReinstantiate = 0x800523BBu };
// Property code of operation 39 that is answered done at once.
enum : uint32_t { kPluginPropertyIgnored = 0x8070A002u };
// Property code of operation 39 (UI slot) that runs the instance's UI idle
// routine once: this platform has no run-loop timer inside the host, so the
// wrapper pumps idle from its own UI loop at the definition's idle interval.
enum : uint32_t { kPluginPropertyIdlePump = 0x800523C1u };

// The context is the 64-bit value that came with the callback in the create block. It is an
// integer here, so the plug-in has nothing to dereference.
typedef int32_t (*HostCallback)(int32_t magic, uint32_t operation, uint32_t threadSlot, uint64_t hostContext,
                                void* block);

extern "C" {
// C linkage keeps the function type independent of C++ naming. The instance has its own argument,
// so the blocks of the per-instance operations need not carry it.
typedef int32_t (*PluginCoreCallbackFunction)(int32_t magic, uint32_t operation, uint32_t threadSlot,
                                              PluginCore* instance, void* block, uint64_t extra);
}

#pragma pack(push, 1)

// Embedded by value in two other blocks, so a change of size would shift everything behind it
// there. Its 1028 bytes are no multiple of 8, which is why both blocks add 4 bytes of padding
// after it.
struct PluginLaunchOptions {
  char text[1024];
  uint32_t hostFormat;
};

// The offsets add up as 8 + 8 + 2048 = 2064 for the launch options, then 1028 + 4 more bytes to
// reach instanceOut at 3096. The four 4-byte fields that follow end the block at 3120.
struct PluginCreateBlock {
  HostCallback hostCallback;
  uint64_t hostContext;
  char resourceFolder[2048];
  PluginLaunchOptions launchOptions;
  uint8_t padding[4];
  // Points at the caller's variable for the new instance, so the function's return value stays
  // free for the status.
  PluginCore** instanceOut;
  float sampleRate;
  int32_t channelConfig;
  uint32_t factoryFlag;
  uint32_t trackAllocations;
};

struct PluginDescriptorRequest {
  PluginLaunchOptions launchOptions;
  uint8_t padding[4];
  // The struct keyword declares the record's type here, ahead of its definition below. The record
  // itself lies outside this block and is filled in place.
  struct PluginDescriptor* descriptor;
};

// The numbers beside the fields are byte offsets. Texts have fixed capacities that belong to the
// layout, so lengthening one would move every field after it. No member is wider than 4 bytes, and
// the total is 6652 + 1024 = 7676.
struct PluginDescriptor {
  char vendorName[64];           // 0
  char vendorFullName[256];      // 64
  char bundleIDPrefix[256];      // 320
  char shortName[64];            // 576
  char productName[64];          // 640
  char fullName[256];            // 704
  char versionText[64];          // 960
  uint32_t versionNumber;        // 1024
  uint32_t buildNumber;          // 1028
  uint32_t numericID;            // 1032
  uint32_t stateVersion;         // 1036
  uint32_t hostOption1;          // 1040
  // Element i holds option i + 2, so option 4 is element 2 at offset 1052.
  uint32_t hostOption2to4[3];    // 1044
  uint32_t hostOption5;          // 1056
  // Option 7 comes before option 6, so these fields must be filled by name and not by counting
  // upward.
  uint32_t hostOption7;          // 1060
  uint32_t hostOption6;          // 1064
  uint32_t hostOption8to10[3];   // 1068
  // Element i holds option i + 11: option 15 is element 4, at offset 1080 + 16 = 1096.
  uint32_t hostOption11to20[10]; // 1080
  uint32_t hostOption21;         // 1120
  uint32_t hostOption22;         // 1124
  // Keeps its 4 bytes so that the editor size stays at 1132.
  uint32_t reserved;             // 1128
  uint32_t editorWidth;          // 1132
  uint32_t editorHeight;         // 1136
  char helpFilePath[1024];       // 1140
  uint32_t hostOption24;         // 2164
  char moduleID[64];             // 2168
  // Bridges the gap to the next field: 2232 + 52 = 2284. The bytes must stay even though they
  // carry no named value.
  uint8_t unwritten1[52];        // 2232
  uint32_t pluginCode;           // 2284
  uint32_t categoryFlags;        // 2288
  char vendorAliases[1024];      // 2292
  uint32_t vendorCode;           // 3316
  char nameAliases[1024];        // 3320
  char hostText1[1024];          // 4344
  uint8_t unwritten2[1024];      // 5368
  uint32_t secondPluginCode;     // 6392
  // From here to offset 6432 the options follow the order 26, 28, 33, 27, 29, 30, 25, 31, 32, 23.
  // Sorting them would keep all sizes but exchange their meanings for the wrapper.
  uint32_t hostOption26;         // 6396
  uint32_t hostOption28;         // 6400
  uint32_t hostOption33;         // 6404
  uint32_t hostOption27;         // 6408
  uint32_t hostOption29;         // 6412
  uint32_t hostOption30;         // 6416
  uint32_t hostOption25;         // 6420
  uint32_t hostOption31;         // 6424
  uint32_t hostOption32;         // 6428
  uint32_t hostOption23;         // 6432
  char hostText2[64];            // 6436
  char displayName[64];          // 6500
  // The default "aufx" is the number 0x61756678; stored little-endian, its bytes in memory read 78
  // 66 75 61.
  uint32_t componentType;        // 6564
  uint32_t componentVendorCode;  // 6568
  uint32_t componentPluginCode;  // 6572
  char longDisplayName[64];      // 6576
  uint32_t vendorCode3;          // 6640
  uint32_t pluginCode3;          // 6644
  uint32_t hostOption34;         // 6648
  char symbolMapPath[1024];      // 6652
};

// Operation 2.
struct PluginAllocationLogRequest {
  // The counts are reached through pointers and not held in the block. Six fields of 8 bytes make
  // 48, without padding.
  uint32_t* recordCount;
  uint32_t* constant;
  uint32_t* wordCount;
  uint64_t* destination;
  uint64_t value1;
  uint64_t value2;
};

// Operations 9 and 13.
struct PluginListRequest {
  uint32_t count;
  uint8_t padding[4];
  // Untyped, so the type of the records, and with it the step from one to the next, has to follow
  // from the operation.
  void* records;
};

// Operations 10, 11, 14 and 15.
struct PluginValueRequest {
  uint32_t index;
  float value;
};

// Operation 16.
struct PluginEditorWindowsQuery {
  // Three words of 4 bytes place the count at offset 12.
  uint32_t words[3];
  uint32_t count;
};

// Operation 17.
struct PluginAudioConfigRequest {
  float sampleRate;
  uint32_t channelConfig;
};

// Operation 20.
struct PluginProcessingStateRequest {
  // Flags cross the interface as 32-bit words, because the size of a C++ bool is not fixed by the
  // language.
  uint32_t started;
  // On the UI slot the editor is told the inverse of this flag; on the other path
  // TellEditorProcessingState does not use it.
  uint32_t quiet;
};

// Operation 22.
struct PluginProcessBlock {
  // The block is 360 bytes: the begin area ends at 32 + 128 = 160, the 16 pointers at 288, the 16
  // channel counts at 352, and two flag words close it.
  uint32_t frames;
  uint8_t padding[4];
  float** channels;
  // Refers to the record defined further down, which is passed by pointer and so can change
  // without moving the fields here.
  const struct PluginTransportInfo* transport;
  uint32_t auxInputCount;
  uint32_t beginWord;
  uint8_t beginArea[128];
  // This array and the channel counts run in parallel, entry i of both belonging to the same
  // input. Both have room for 16, which is the upper limit for auxInputCount.
  float** auxInputs[16];
  uint32_t auxChannelCounts[16];
  uint32_t processFlagA;
  uint32_t processFlagB;
};

// Operation 23.
struct PluginSideProcessBlock {
  // The padding after this field brings the two 64-bit values to offsets 8 and 16.
  uint32_t frames;
  uint8_t padding[4];
  uint64_t value1;
  uint64_t value2;
};

// Operation 27.
struct PluginTransformExchangeBlock {
  // Three words and 4 bytes of padding put the 64-bit value at 16; the four words after it fill
  // the block up to 40.
  uint32_t word1;
  uint32_t word2;
  uint32_t word3;
  uint8_t padding[4];
  uint64_t value;
  uint32_t field1;
  uint32_t flag;
  uint32_t result;
  uint32_t field2;
};

// Operation 28.
struct PluginUIRequest {
  // Selects the request; the one layout serves them all. Position, host value and flags correspond
  // to the arguments of Plugin::instantiateUI.
  uint32_t subOperation;  // 0
  uint8_t padding1[4];
  void* parentView;       // 8
  int32_t x;              // 16
  int32_t y;              // 20
  int32_t width;          // 24
  int32_t height;         // 28
  uint32_t windowKind;    // 32
  uint32_t hostValue;     // 36
  uint32_t frameFlag;     // 40
  uint8_t padding2[12];
  uint32_t reserved56;    // 56
  uint32_t answer;        // 60
  // A pointer carried as a 64-bit integer, the form in which GetEditorNativeView returns it; 0
  // stands for no published view.
  uint64_t nativeView;    // 64
  uint32_t trackAllocations;  // 72
  uint8_t padding3[4];
};

// Operation 29.
struct PluginKeyEvent {
  uint32_t values[4];
  uint32_t flag;
  // Written by the plug-in: ForwardKeyEvent stores 1 when the editor used the key and 0 otherwise.
  // The 3 bytes after it round the event up to 24.
  uint8_t handled;
  uint8_t padding[3];
};

// Operation 30.
struct PluginMouseEvent {
  int32_t x;
  int32_t y;
  uint32_t value;
  uint32_t type;
  uint32_t flags;
  uint32_t useCurrentPosition;
  // The answer byte, set by ForwardMouseEvent in the same way as for keys. It sits at 24 after six
  // 4-byte fields, and the padding brings the event to 32 bytes.
  uint8_t handled;
  uint8_t padding[7];
};

// Operation 31.
struct PluginStateRequest {
  // Two words precede the 64-bit fields, which therefore start at 8 without padding; the whole
  // block takes 40 bytes.
  uint32_t subOperation;
  uint32_t failed;
  uint64_t data;
  uint64_t size;
  float tolerance;
  uint32_t version;
  uint32_t answer;
  uint8_t padding[4];
};

// Operation 32. The word is the size in bytes of the chunk the pointer
// points at (header and state bytes).
struct PluginStateChunkRequest {
  // A single byte here, unlike the 32-bit field of the same name in the state request, so the two
  // blocks cannot be read through one another.
  uint8_t failed;
  uint8_t padding1[3];
  // For 100 bytes of state this is 112, while byteCount in the chunk is 100.
  uint32_t word;
  const struct PluginStateChunk* chunk;
};

// A 12-byte header with the state directly behind it. The array of one only marks where the bytes
// begin. Sizes must be computed from the offset of bytes: 12 + 100 = 112 for 100 state bytes,
// whereas sizeof is 13 and would give one too many.
struct PluginStateChunk {
  uint32_t identifier;
  uint32_t version;
  uint32_t byteCount;
  uint8_t bytes[1];
};

// Operation 33.
struct PluginDefinitionQuery {
  uint32_t subOperation;
  uint8_t padding1[4];
  // The two answer fields are named after their offsets, 8 and 16, with the index between them at
  // 12.
  uint32_t answer8;
  uint32_t index;
  uint32_t answer16;
  uint8_t padding2[4];
  char* text;
  uint8_t* bytes;
};

// Operation 37.
struct PluginElementQuery {
  // One layout for all kinds of query. The name ends at 12 + 256 = 268, so 4 bytes of padding
  // bring the address to 272, and the block ends at 328.
  uint32_t kind;               // 0
  uint32_t count;              // 4
  uint32_t index;              // 8
  char name[256];              // 12
  uint8_t padding1[4];
  uint64_t address;            // 272
  // A plain function pointer cannot carry state of its own, so the hook takes a 64-bit user value
  // as its first argument; resetUser lies next to it for that purpose.
  void (*resetHook)(uint64_t user, void* element, uint32_t before);  // 280
  uint64_t resetUser;          // 288
  uint8_t resetFlag;           // 296
  uint8_t padding2[3];
  uint32_t drawingMode;        // 300
  uint8_t drawingFlag;         // 304
  uint8_t padding3[7];
  // Stored without a function type, so both sides have to agree on the signature before it is cast
  // and called.
  void* textCallback;          // 312
  uint64_t textUser;           // 320
};

// Operation 39.
struct PluginPropertyRequest {
  // Says how the data is to be understood. The host-side request has the same 16-byte layout but a
  // const data pointer.
  uint32_t code;
  uint32_t size;
  void* data;
};

// The host's transport record passed with every processed block.
struct PluginTransportInfo {
  // Several fields come with a separate validity word, and such a value means something only when
  // its word is set. Tempo, state, numerator and denominator have none. The total of 136 bytes is
  // a multiple of 8.
  double tempo;                 // 0
  int32_t state;                // 8
  uint32_t numerator;           // 12
  uint32_t denominator;         // 16
  uint8_t padding1[4];
  double samplePosition;        // 24
  uint32_t samplePositionValid; // 32
  uint8_t padding2[4];
  uint64_t valueA;              // 40
  uint32_t valueAValid;         // 48
  uint8_t padding3[4];
  // The four 8-byte values from here on have their validity words together behind them, in the
  // same order: offsets 56, 64, 72 and 80 go with 88, 92, 96 and 100.
  uint64_t valueB;              // 56
  uint64_t valueC;              // 64
  double samplesToNextBeat;     // 72
  uint64_t valueE;              // 80
  uint32_t valueBValid;         // 88
  uint32_t valueCValid;         // 92
  uint32_t samplesToNextBeatValid;  // 96
  uint32_t valueEValid;         // 100
  uint32_t hostFlag;            // 104
  // Separates a host flag that is 0 from one that the host did not supply.
  uint32_t hostFlagValid;       // 108
  double rangeStart;            // 112
  double rangeEnd;              // 120
  uint32_t rangeStartValid;     // 128
  uint32_t rangeEndValid;       // 132
};

// The texts end at 256 + 1024 + 1024 + 2048 = 4352, and ten 4-byte fields bring the record to
// 4392. In an array, record i therefore starts at i * 4392.
struct PluginParameterInfo {
  uint8_t unwritten[256];
  char name[1024];
  char units[1024];
  char labels[2048];
  uint32_t type;
  uint32_t persistence;
  uint32_t one1;
  uint32_t one2;
  uint32_t zero;
  float minimum;
  float maximum;
  float defaultValue;
  uint32_t flag;
  uint32_t unitCode;
};

// Matches the record above up to persistence and then departs from it: the additional hostIndex
// moves minimum from 4372 to 4376 and the size to 4396. Neither record can stand in for the other,
// nor can an array of one be stepped through as the other.
struct PluginElementParameterInfo {
  uint8_t unwritten[256];
  char name[1024];
  char units[1024];
  char labels[2048];
  uint32_t type;
  uint32_t persistence;
  uint32_t isHostParameter;
  uint32_t isHostParameter2;
  uint32_t zero;
  uint32_t hostIndex;
  float minimum;
  float maximum;
  float defaultValue;
  uint32_t flag;
  uint32_t unitCode;
};

// Data of host operation 1.
struct PluginParameterNotice {
  // A gesture on parameter 5 is sent as kind 0, then kind 1 for the values, then kind 2, each with
  // hostIndex 5.
  uint32_t kind;  // 0 gesture begins, 1 value changed, 2 gesture ends
  uint32_t hostIndex;
  float value;
};

// Data of host operation 6: the plug-in names the guard by a preferences
// domain and a key; the wrapper writes the guard, valid when above
// 0xFFFFFFFF with the id in its low 32 bits. Operations 7 (arm) and 8
// (disarm) take a pointer to that 32-bit id.
struct PluginCrashGuardRequest {
  const char* domain;
  const char* key;
  // As an example, 0x100000007 is a valid guard with id 7, while a plain 7 is not valid. In
  // little-endian order the first four bytes of this field are the id.
  uint64_t guard;
};

// Data of host operation 13, written by the wrapper.
struct HostApplicationInfo {
  // The text is reached through a pointer, and its length is passed separately.
  uint32_t nameLength;
  uint8_t padding1[4];
  const char* name;
  float version;
  uint8_t padding2[4];
};

// Data of host operation 16, written by the wrapper.
struct HostInitializeInfo {
  // Three 4-byte words, 12 bytes without padding.
  uint32_t flag;
  uint32_t value1;
  uint32_t value2;
};

// Data of host operation 19.
struct HostPropertyRequest {
  uint32_t code;
  uint32_t size;
  // Const, because here the plug-in supplies the data and the wrapper reads it.
  const void* data;
};

#pragma pack(pop)

// Size and last offset together show that nothing follows hostFormat: 1024 + 4 = 1028.
static_assert(sizeof(PluginLaunchOptions) == 1028, "launch options");
static_assert(offsetof(PluginLaunchOptions, hostFormat) == 1024, "launch options");

static_assert(sizeof(PluginCreateBlock) == 3120, "create block");
// This also ties the build to 64-bit pointers: with a 4-byte callback the context would land at 4
// and the compilation would stop.
static_assert(offsetof(PluginCreateBlock, hostContext) == 8, "create block");
static_assert(offsetof(PluginCreateBlock, resourceFolder) == 16, "create block");
static_assert(offsetof(PluginCreateBlock, launchOptions) == 2064, "create block");
static_assert(offsetof(PluginCreateBlock, instanceOut) == 3096, "create block");
static_assert(offsetof(PluginCreateBlock, sampleRate) == 3104, "create block");
static_assert(offsetof(PluginCreateBlock, channelConfig) == 3108, "create block");
static_assert(offsetof(PluginCreateBlock, factoryFlag) == 3112, "create block");
static_assert(offsetof(PluginCreateBlock, trackAllocations) == 3116, "create block");

static_assert(sizeof(PluginDescriptorRequest) == 1040, "descriptor request");
static_assert(offsetof(PluginDescriptorRequest, descriptor) == 1032, "descriptor request");

// Fields without an assertion of their own are held by their neighbours: buildNumber and numericID
// fill the 12 bytes between versionNumber at 1024 and stateVersion at 1036. An exchange of two
// fields of equal size between checked offsets goes unnoticed, so the order needs care.
static_assert(sizeof(PluginDescriptor) == 7676, "descriptor");
static_assert(offsetof(PluginDescriptor, vendorFullName) == 64, "descriptor");
static_assert(offsetof(PluginDescriptor, bundleIDPrefix) == 320, "descriptor");
static_assert(offsetof(PluginDescriptor, shortName) == 576, "descriptor");
static_assert(offsetof(PluginDescriptor, productName) == 640, "descriptor");
static_assert(offsetof(PluginDescriptor, fullName) == 704, "descriptor");
static_assert(offsetof(PluginDescriptor, versionText) == 960, "descriptor");
static_assert(offsetof(PluginDescriptor, versionNumber) == 1024, "descriptor");
static_assert(offsetof(PluginDescriptor, stateVersion) == 1036, "descriptor");
static_assert(offsetof(PluginDescriptor, hostOption1) == 1040, "descriptor");
static_assert(offsetof(PluginDescriptor, hostOption5) == 1056, "descriptor");
static_assert(offsetof(PluginDescriptor, hostOption6) == 1064, "descriptor");
static_assert(offsetof(PluginDescriptor, hostOption8to10) == 1068, "descriptor");
static_assert(offsetof(PluginDescriptor, hostOption11to20) == 1080, "descriptor");
static_assert(offsetof(PluginDescriptor, hostOption21) == 1120, "descriptor");
static_assert(offsetof(PluginDescriptor, reserved) == 1128, "descriptor");
static_assert(offsetof(PluginDescriptor, editorWidth) == 1132, "descriptor");
static_assert(offsetof(PluginDescriptor, helpFilePath) == 1140, "descriptor");
static_assert(offsetof(PluginDescriptor, hostOption24) == 2164, "descriptor");
static_assert(offsetof(PluginDescriptor, moduleID) == 2168, "descriptor");
static_assert(offsetof(PluginDescriptor, unwritten1) == 2232, "descriptor");
static_assert(offsetof(PluginDescriptor, pluginCode) == 2284, "descriptor");
static_assert(offsetof(PluginDescriptor, vendorAliases) == 2292, "descriptor");
static_assert(offsetof(PluginDescriptor, vendorCode) == 3316, "descriptor");
static_assert(offsetof(PluginDescriptor, nameAliases) == 3320, "descriptor");
static_assert(offsetof(PluginDescriptor, hostText1) == 4344, "descriptor");
static_assert(offsetof(PluginDescriptor, unwritten2) == 5368, "descriptor");
static_assert(offsetof(PluginDescriptor, secondPluginCode) == 6392, "descriptor");
static_assert(offsetof(PluginDescriptor, hostOption23) == 6432, "descriptor");
static_assert(offsetof(PluginDescriptor, hostText2) == 6436, "descriptor");
static_assert(offsetof(PluginDescriptor, displayName) == 6500, "descriptor");
static_assert(offsetof(PluginDescriptor, componentType) == 6564, "descriptor");
static_assert(offsetof(PluginDescriptor, longDisplayName) == 6576, "descriptor");
static_assert(offsetof(PluginDescriptor, vendorCode3) == 6640, "descriptor");
static_assert(offsetof(PluginDescriptor, hostOption34) == 6648, "descriptor");
static_assert(offsetof(PluginDescriptor, symbolMapPath) == 6652, "descriptor");

static_assert(sizeof(PluginAllocationLogRequest) == 48, "allocation log");
// Confirms the padding after the count; without it the pointer would be at 4.
static_assert(offsetof(PluginListRequest, records) == 8, "list request");
static_assert(offsetof(PluginValueRequest, value) == 4, "value request");
static_assert(offsetof(PluginEditorWindowsQuery, count) == 12, "editor windows");

static_assert(sizeof(PluginProcessBlock) == 360, "process block");
static_assert(offsetof(PluginProcessBlock, channels) == 8, "process block");
static_assert(offsetof(PluginProcessBlock, transport) == 16, "process block");
static_assert(offsetof(PluginProcessBlock, auxInputCount) == 24, "process block");
static_assert(offsetof(PluginProcessBlock, beginWord) == 28, "process block");
static_assert(offsetof(PluginProcessBlock, beginArea) == 32, "process block");
static_assert(offsetof(PluginProcessBlock, auxInputs) == 160, "process block");
static_assert(offsetof(PluginProcessBlock, auxChannelCounts) == 288, "process block");
static_assert(offsetof(PluginProcessBlock, processFlagA) == 352, "process block");
static_assert(offsetof(PluginProcessBlock, processFlagB) == 356, "process block");

static_assert(offsetof(PluginSideProcessBlock, value1) == 8, "side block");
static_assert(offsetof(PluginSideProcessBlock, value2) == 16, "side block");

static_assert(offsetof(PluginTransformExchangeBlock, value) == 16, "exchange block");
static_assert(offsetof(PluginTransformExchangeBlock, field1) == 24, "exchange block");
static_assert(offsetof(PluginTransformExchangeBlock, flag) == 28, "exchange block");
static_assert(offsetof(PluginTransformExchangeBlock, result) == 32, "exchange block");
static_assert(offsetof(PluginTransformExchangeBlock, field2) == 36, "exchange block");

// The checks follow the padding: 4 + 4 bytes lead to 8, and 44 + 12 bytes lead to 56.
static_assert(offsetof(PluginUIRequest, parentView) == 8, "UI request");
static_assert(offsetof(PluginUIRequest, x) == 16, "UI request");
static_assert(offsetof(PluginUIRequest, width) == 24, "UI request");
static_assert(offsetof(PluginUIRequest, windowKind) == 32, "UI request");
static_assert(offsetof(PluginUIRequest, hostValue) == 36, "UI request");
static_assert(offsetof(PluginUIRequest, frameFlag) == 40, "UI request");
static_assert(offsetof(PluginUIRequest, reserved56) == 56, "UI request");
static_assert(offsetof(PluginUIRequest, answer) == 60, "UI request");
static_assert(offsetof(PluginUIRequest, nativeView) == 64, "UI request");
static_assert(offsetof(PluginUIRequest, trackAllocations) == 72, "UI request");

static_assert(offsetof(PluginKeyEvent, flag) == 16, "key event");
static_assert(offsetof(PluginKeyEvent, handled) == 20, "key event");
static_assert(offsetof(PluginMouseEvent, type) == 12, "mouse event");
static_assert(offsetof(PluginMouseEvent, useCurrentPosition) == 20, "mouse event");
static_assert(offsetof(PluginMouseEvent, handled) == 24, "mouse event");

static_assert(offsetof(PluginStateRequest, failed) == 4, "state request");
static_assert(offsetof(PluginStateRequest, data) == 8, "state request");
static_assert(offsetof(PluginStateRequest, size) == 16, "state request");
static_assert(offsetof(PluginStateRequest, tolerance) == 24, "state request");
static_assert(offsetof(PluginStateRequest, version) == 28, "state request");
static_assert(offsetof(PluginStateRequest, answer) == 32, "state request");

static_assert(offsetof(PluginStateChunkRequest, word) == 4, "chunk request");
static_assert(offsetof(PluginStateChunkRequest, chunk) == 8, "chunk request");
// The offset is checked and not the size, since the length of a chunk varies with its state.
static_assert(offsetof(PluginStateChunk, bytes) == 12, "state chunk");

static_assert(offsetof(PluginDefinitionQuery, answer8) == 8, "definition query");
static_assert(offsetof(PluginDefinitionQuery, index) == 12, "definition query");
static_assert(offsetof(PluginDefinitionQuery, answer16) == 16, "definition query");
static_assert(offsetof(PluginDefinitionQuery, text) == 24, "definition query");
static_assert(offsetof(PluginDefinitionQuery, bytes) == 32, "definition query");

static_assert(offsetof(PluginElementQuery, name) == 12, "element query");
static_assert(offsetof(PluginElementQuery, address) == 272, "element query");
static_assert(offsetof(PluginElementQuery, resetHook) == 280, "element query");
static_assert(offsetof(PluginElementQuery, resetUser) == 288, "element query");
static_assert(offsetof(PluginElementQuery, resetFlag) == 296, "element query");
static_assert(offsetof(PluginElementQuery, drawingMode) == 300, "element query");
static_assert(offsetof(PluginElementQuery, drawingFlag) == 304, "element query");
static_assert(offsetof(PluginElementQuery, textCallback) == 312, "element query");
static_assert(offsetof(PluginElementQuery, textUser) == 320, "element query");

static_assert(offsetof(PluginPropertyRequest, data) == 8, "property request");

// The size catches a field added at the end, which the offset checks below would not see.
static_assert(sizeof(PluginTransportInfo) == 136, "transport");
static_assert(offsetof(PluginTransportInfo, state) == 8, "transport");
static_assert(offsetof(PluginTransportInfo, numerator) == 12, "transport");
static_assert(offsetof(PluginTransportInfo, denominator) == 16, "transport");
static_assert(offsetof(PluginTransportInfo, samplePosition) == 24, "transport");
static_assert(offsetof(PluginTransportInfo, samplePositionValid) == 32, "transport");
static_assert(offsetof(PluginTransportInfo, valueA) == 40, "transport");
static_assert(offsetof(PluginTransportInfo, valueAValid) == 48, "transport");
static_assert(offsetof(PluginTransportInfo, valueB) == 56, "transport");
static_assert(offsetof(PluginTransportInfo, valueC) == 64, "transport");
static_assert(offsetof(PluginTransportInfo, samplesToNextBeat) == 72, "transport");
static_assert(offsetof(PluginTransportInfo, valueE) == 80, "transport");
static_assert(offsetof(PluginTransportInfo, valueBValid) == 88, "transport");
static_assert(offsetof(PluginTransportInfo, samplesToNextBeatValid) == 96, "transport");
static_assert(offsetof(PluginTransportInfo, hostFlag) == 104, "transport");
static_assert(offsetof(PluginTransportInfo, rangeStart) == 112, "transport");
static_assert(offsetof(PluginTransportInfo, rangeEnd) == 120, "transport");
static_assert(offsetof(PluginTransportInfo, rangeStartValid) == 128, "transport");
static_assert(offsetof(PluginTransportInfo, rangeEndValid) == 132, "transport");

static_assert(sizeof(PluginParameterInfo) == 4392, "parameter info");
static_assert(offsetof(PluginParameterInfo, name) == 256, "parameter info");
static_assert(offsetof(PluginParameterInfo, units) == 1280, "parameter info");
static_assert(offsetof(PluginParameterInfo, labels) == 2304, "parameter info");
static_assert(offsetof(PluginParameterInfo, type) == 4352, "parameter info");
static_assert(offsetof(PluginParameterInfo, minimum) == 4372, "parameter info");
static_assert(offsetof(PluginParameterInfo, unitCode) == 4388, "parameter info");

static_assert(sizeof(PluginElementParameterInfo) == 4396, "element parameter info");
// Pins the point where this record departs from the plain parameter record, followed by the
// offsets that hostIndex shifts by 4.
static_assert(offsetof(PluginElementParameterInfo, isHostParameter) == 4360, "element parameter info");
static_assert(offsetof(PluginElementParameterInfo, hostIndex) == 4372, "element parameter info");
static_assert(offsetof(PluginElementParameterInfo, minimum) == 4376, "element parameter info");
static_assert(offsetof(PluginElementParameterInfo, unitCode) == 4392, "element parameter info");

static_assert(sizeof(PluginParameterNotice) == 12, "parameter notice");
// The 24 bytes are 4 + 4 + 8 + 4 + 4, including the padding at the end.
static_assert(sizeof(HostApplicationInfo) == 24, "application info");
static_assert(offsetof(HostApplicationInfo, name) == 8, "application info");
static_assert(offsetof(HostApplicationInfo, version) == 16, "application info");
static_assert(sizeof(HostInitializeInfo) == 12, "initialize info");
static_assert(sizeof(HostPropertyRequest) == 16, "host property");
static_assert(offsetof(HostPropertyRequest, data) == 8, "host property");
