/*
 * Fixes the numbers and byte positions that the wrapper and the plug-in must agree on. An
 * operation number says what a call wants and which record its block holds; the dispatcher of this
 * edition checks the magic and the number, then answers the call or renumbers it for the shared
 * entry. Host operations run the other way, from the plug-in to the wrapper. The records are
 * packed, and compile-time checks guard their layout, so a change here has to be made on both
 * sides of the interface.
 */
#pragma once

// The metering plug-in's edition of the binary interface with the
// host-format wrapper (interface magic 1061): its descriptor record and
// request, and its operation and host-operation numbers where they differ
// from the product line's. Blocks not named here are laid out as in
// PluginCore/PluginInterface.h.

#include <cstddef>
#include <cstdint>

#include "PluginCore/PluginInterface.h"

enum : int32_t { kMeteringInterfaceMagic = 1061 };
// Inclusive: 37 is still dispatched, 38 is answered as unknown.
enum : uint32_t { kMeteringLastOperation = 37 };

// Operations whose number differs from the product line's.
enum MeteringOperation : uint32_t {
  kMeteringDescribe = 0,
  kMeteringCreate = 1,
  kMeteringInitialize = 5,
  kMeteringUninitialize = 6,
  kMeteringDestroy = 7,
  kMeteringParameterCount = 8,
  kMeteringParameterList = 9,
  kMeteringGetParameter = 10,
  kMeteringSetParameter = 11,
  kMeteringAudioConfiguration = 17,
  // From 19 to 36 the dispatcher adds one before passing a number on, so 21 arrives at the shared
  // entry as 22 and the editor's 27 as 28.
  kMeteringProcess = 21,
  kMeteringEditor = 27,
  kMeteringState = 30,
  kMeteringDefinitionQuery = 32,
  // Has its own step in the renumbering: 37 becomes 39, not 38.
  kMeteringHostProperty = 37,
};

// Host operations of this edition.
enum MeteringHostOperation : uint32_t {
  // Numbers 1 to 10 pass through the host bridge unchanged, so this one and the next can be handed
  // to CallHost as they stand.
  kMeteringHostEditorResizeAllowed = 9,  // 1 byte, answer in bit 0
  kMeteringHostEditorResize = 10,        // two i32: width, height
  // The number the wrapper sees. The plug-in side issues 15, from which the bridge subtracts two.
  kMeteringHostValue = 13,               // 1 byte
};

// Channel layout codes of this edition: 0 mono, 1 stereo, 2 LRC, 3 quad,
// 4 5.0, 5 5.1. Code 6 (more than six channels) and the discrete codes 7 and
// above are refused.
enum : int32_t { kMeteringLastLayout = 5 };

#pragma pack(push, 1)

// The number beside each field is its byte offset. Text fields have a fixed width that includes
// the terminating zero, so a 64-byte field holds at most 63 bytes of text. Fields must not be
// reordered to follow the numbers in their names.
struct MeteringDescriptor {
  char vendorName[64];           // 0
  char vendorFullName[256];      // 64
  char bundleIDPrefix[256];      // 320
  char shortName[64];            // 576
  char pluginName[64];           // 640
  char fullName[256];            // 704
  char versionText[64];          // 960
  uint32_t versionNumber;        // 1024
  uint32_t buildNumber;          // 1028
  uint32_t numericID;            // 1032
  uint32_t descriptorInteger14;  // 1036
  uint32_t flags16to19[4];       // 1040
  uint32_t integer20;            // 1056
  // Sits before integer21 in memory, at 1060 against 1064, despite the names.
  uint32_t integer22;            // 1060
  uint32_t integer21;            // 1064
  uint32_t flags24to31[8];       // 1068
  uint32_t flags32to33[2];       // 1100
  uint32_t editorWidth;          // 1108
  uint32_t editorHeight;         // 1112
  char helpLocation[1024];       // 1116
  uint32_t integer43;            // 2140
  char secondShortName[64];      // 2144
  uint32_t integer50;            // 2208
  // Three identifiers of 16 bytes each, at 2212, 2228 and 2244; the 48 bytes end where pluginCode
  // starts.
  uint8_t classIDs[3][16];       // 2212
  uint32_t pluginCode;           // 2260
  uint32_t integer55;            // 2264
  char vendorAliases[1024];      // 2268
  uint32_t vendorCode;           // 3292
  char nameAliases[1024];        // 3296
  char secondAliases[1024];      // 4320
  uint32_t secondPluginCode;     // 5344
  uint32_t integer62;            // 5348
  uint32_t flag63;               // 5352
  uint32_t flags64to65[2];       // 5356
  // Follows flags64to65 in memory, so the names give no hint of the position here either.
  uint32_t flag61;               // 5364
  uint32_t flag68;               // 5368
  char category[64];             // 5372
  char secondCategory[64];       // 5436
  uint32_t componentType;        // 5500
  uint32_t componentVendorCode;  // 5504
  uint32_t componentPluginCode;  // 5508
  char displayName[64];          // 5512
  uint32_t vendorCode3;          // 5576
  uint32_t pluginCode3;          // 5580
  uint32_t integer75;            // 5584
  // The last field: 5588 + 1024 gives the record's full size of 6612.
  char mapPath[1024];            // 5588
};

// Operation 0: the requested plug-in name, then the descriptor's address.
struct MeteringDescriptorRequest {
  // The dispatcher overwrites the last byte with zero before reading, so at most 1023 bytes of a
  // name count.
  char pluginName[1024];
  // Points to the caller's record, which is filled in place. A null pointer is answered with
  // kPluginNoBlock.
  MeteringDescriptor* descriptor;
};

#pragma pack(pop)

// Resizing, adding or removing a field breaks the build here unless the sizes happen to cancel
// out. The offset checks below then narrow down where the shift begins; the order of equal-sized
// neighbours such as integer22 and integer21 rests on the offsets noted beside them.
static_assert(sizeof(MeteringDescriptor) == 6612, "metering descriptor");
static_assert(offsetof(MeteringDescriptor, versionText) == 960, "metering descriptor");
static_assert(offsetof(MeteringDescriptor, versionNumber) == 1024, "metering descriptor");
static_assert(offsetof(MeteringDescriptor, flags16to19) == 1040, "metering descriptor");
static_assert(offsetof(MeteringDescriptor, integer20) == 1056, "metering descriptor");
static_assert(offsetof(MeteringDescriptor, flags24to31) == 1068, "metering descriptor");
static_assert(offsetof(MeteringDescriptor, flags32to33) == 1100, "metering descriptor");
static_assert(offsetof(MeteringDescriptor, editorWidth) == 1108, "metering descriptor");
static_assert(offsetof(MeteringDescriptor, helpLocation) == 1116, "metering descriptor");
static_assert(offsetof(MeteringDescriptor, integer43) == 2140, "metering descriptor");
static_assert(offsetof(MeteringDescriptor, secondShortName) == 2144, "metering descriptor");
static_assert(offsetof(MeteringDescriptor, integer50) == 2208, "metering descriptor");
static_assert(offsetof(MeteringDescriptor, classIDs) == 2212, "metering descriptor");
static_assert(offsetof(MeteringDescriptor, pluginCode) == 2260, "metering descriptor");
static_assert(offsetof(MeteringDescriptor, vendorAliases) == 2268, "metering descriptor");
static_assert(offsetof(MeteringDescriptor, vendorCode) == 3292, "metering descriptor");
static_assert(offsetof(MeteringDescriptor, nameAliases) == 3296, "metering descriptor");
static_assert(offsetof(MeteringDescriptor, secondAliases) == 4320, "metering descriptor");
static_assert(offsetof(MeteringDescriptor, secondPluginCode) == 5344, "metering descriptor");
static_assert(offsetof(MeteringDescriptor, flag61) == 5364, "metering descriptor");
static_assert(offsetof(MeteringDescriptor, category) == 5372, "metering descriptor");
static_assert(offsetof(MeteringDescriptor, secondCategory) == 5436, "metering descriptor");
static_assert(offsetof(MeteringDescriptor, componentType) == 5500, "metering descriptor");
static_assert(offsetof(MeteringDescriptor, displayName) == 5512, "metering descriptor");
static_assert(offsetof(MeteringDescriptor, vendorCode3) == 5576, "metering descriptor");
static_assert(offsetof(MeteringDescriptor, integer75) == 5584, "metering descriptor");
static_assert(offsetof(MeteringDescriptor, mapPath) == 5588, "metering descriptor");
static_assert(offsetof(MeteringDescriptorRequest, descriptor) == 1024, "metering descriptor request");
