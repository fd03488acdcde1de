#pragma once

// The C interface of the shared metering-data bundle: the entry points that
// the client binds by name and the callbacks it hands over. Texts are
// zero-terminated UTF-8, ids unsigned 32-bit, bool results 32-bit integers
// (non-zero: success). Arrays and texts the bundle returns are allocated
// with the allocation function the client passes and freed by the client.

#include <cstddef>
#include <cstdint>

extern "C" {

typedef void* (*MeteringAllocFn)(size_t bytes);

struct MeteringPropertyPair {
  char* key;
  char* value;
};

// Sink event: 0 source registered, 1 unregistered, 2 changed.
typedef void (*MeteringSinkEventFn)(uint32_t source, int32_t event, void* user);
typedef void (*MeteringDataFn)(uint32_t source, int64_t position, int32_t positionValid, uint32_t channels,
                               uint32_t frames, float** data, void* user);
typedef void (*MeteringNotifyFn)(uint32_t source, int32_t code, void* user);

typedef void* (*MeteringCreateRegistryFn)(const char* name, uint32_t flags);
typedef uint32_t* (*MeteringGetSourcesFn)(void* registry, MeteringAllocFn alloc, uint32_t* count);
typedef MeteringPropertyPair* (*MeteringGetPropertiesFn)(void* registry, uint32_t source, MeteringAllocFn alloc,
                                                         uint32_t* count);
typedef float (*MeteringGetSamplingRateFn)(void* registry, uint32_t source);
typedef int32_t (*MeteringGetChannelCountFn)(void* registry, uint32_t source);
// A source is described by its name, sample rate and channel count.
typedef int32_t (*MeteringRegisterSourceFn)(void* registry, uint32_t* source, const char* name, float samplingRate,
                                            uint32_t channels);
typedef void (*MeteringUnregisterSourceFn)(void* registry, uint32_t source, const char* name, float samplingRate,
                                           uint32_t channels);
typedef void (*MeteringSetPropertyFn)(void* registry, uint32_t source, const char* key, const char* value);
typedef void* (*MeteringGetDataInputFn)(void* registry, uint32_t source);
typedef void (*MeteringPostAudioDataFn)(void* registry, void* input, uint32_t source, int64_t position,
                                        int32_t positionValid, uint32_t channels, uint32_t frames, float** data);
typedef void (*MeteringPostSettleFn)(void* registry, void* input, uint32_t source, uint32_t code);
typedef int32_t (*MeteringRegisterSinkFn)(void* registry, MeteringSinkEventFn callback, void* user, uint32_t* sink);
typedef void (*MeteringUnregisterSinkFn)(void* registry, uint32_t sink);
typedef int32_t (*MeteringSubscribeFn)(void* registry, uint32_t source, uint32_t sink, MeteringDataFn data,
                                       MeteringNotifyFn notify, void* user);
typedef int32_t (*MeteringUnsubscribeFn)(void* registry, uint32_t source, uint32_t sink);

}  // extern "C"
