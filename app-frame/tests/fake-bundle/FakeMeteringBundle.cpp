// A stand-in metering-data bundle for the client's tests: everything runs
// on the calling thread. Built twice, once without "Subscribe"
// (FAKE_BUNDLE_WITHOUT_SUBSCRIBE). Extra "FakeBundle_" entry points let the
// tests send events and look at what reached the bundle.

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app-frame/MeteringDataBundleInterface.h"

namespace {

struct Source {
  std::string name;
  float rate = 0;
  uint32_t channels = 0;
  std::vector<std::pair<std::string, std::string>> properties;  // repeats kept
};

struct Sink {
  MeteringSinkEventFn callback;
  void* user;
};

struct Subscription {
  MeteringDataFn data;
  MeteringNotifyFn notify;
  void* user;
};

// Sources and sinks draw their ids from the same counter, which starts at 1, so 0 stays free to
// mean no id. A source, a sink and another source registered in turn get 1, 2 and 3.
struct Registry {
  std::string name;
  uint32_t nextId = 1;
  std::map<uint32_t, Source> sources;
  std::map<uint32_t, Sink> sinks;
  std::map<std::pair<uint32_t, uint32_t>, Subscription> subscriptions;  // (source, sink)
};

// Map nodes do not move, so the address CreateRegistry returns as a handle stays good while other
// registries are added. Nothing here erases a registry: creating the same name again gives back
// the same one with its sources and sinks.
std::map<std::string, Registry>& Registries() {
  static std::map<std::string, Registry> registries;
  return registries;
}

// Shared by all registries and not reset here, so a test should compare the count before and
// after.
int gPostCount = 0;

Registry* Get(void* handle) { return static_cast<Registry*>(handle); }

// The codes used here are 0 for a source registered, 1 for one removed and 2 for a property set. A
// callback must not unregister its own sink, because erasing the entry the loop stands on
// invalidates the iterator.
void TellSinks(Registry& r, uint32_t source, int32_t event) {
  for (auto& s : r.sinks) s.second.callback(source, event, s.second.user);
}

// The size includes the terminator, so "ab" takes 3 bytes. The block comes from the caller's
// allocator, which must not return null.
char* Copy(MeteringAllocFn alloc, const std::string& text) {
  char* out = static_cast<char*>(alloc(text.size() + 1));
  std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

}  // namespace

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT void* CreateRegistry(const char* name, uint32_t) {
  // This one name gives tests a creation that fails.
  if (std::strcmp(name, "refused") == 0) return nullptr;
  Registry& r = Registries()[name];
  r.name = name;
  return &r;
}

EXPORT uint32_t* GetSources(void* registry, MeteringAllocFn alloc, uint32_t* count) {
  Registry& r = *Get(registry);
  *count = static_cast<uint32_t>(r.sources.size());
  // The extra element keeps the request above zero bytes when there are no sources. The ids come
  // out in ascending order, as the map keeps them.
  uint32_t* ids = static_cast<uint32_t*>(alloc(sizeof(uint32_t) * (r.sources.size() + 1)));
  uint32_t i = 0;
  for (auto& s : r.sources) ids[i++] = s.first;
  return ids;
}

EXPORT MeteringPropertyPair* GetProperties(void* registry, uint32_t source, MeteringAllocFn alloc, uint32_t* count) {
  Registry& r = *Get(registry);
  auto found = r.sources.find(source);
  *count = 0;
  // An unknown source gives null, while a known one without properties gives a block with a count
  // of 0.
  if (found == r.sources.end()) return nullptr;
  const auto& props = found->second.properties;
  auto* pairs = static_cast<MeteringPropertyPair*>(alloc(sizeof(MeteringPropertyPair) * (props.size() + 1)));
  for (size_t i = 0; i < props.size(); ++i) {
    pairs[i].key = Copy(alloc, props[i].first);
    pairs[i].value = Copy(alloc, props[i].second);
  }
  *count = static_cast<uint32_t>(props.size());
  return pairs;
}

EXPORT float GetSamplingRate(void* registry, uint32_t source) {
  auto& sources = Get(registry)->sources;
  // The count check comes first because operator[] would insert a blank source under an unknown
  // id.
  return sources.count(source) ? sources[source].rate : 0.0f;
}

EXPORT int32_t GetChannelCount(void* registry, uint32_t source) {
  auto& sources = Get(registry)->sources;
  return sources.count(source) ? static_cast<int32_t>(sources[source].channels) : 0;
}

EXPORT int32_t RegisterSource(void* registry, uint32_t* source, const char* name, float rate, uint32_t channels) {
  Registry& r = *Get(registry);
  // Refused before an id is drawn, so the counter and the caller's source id stay as they were.
  if (channels == 0) return 0;
  const uint32_t id = r.nextId++;
  Source& s = r.sources[id];
  s.name = name;
  s.rate = rate;
  s.channels = channels;
  *source = id;
  // Sent last, so a sink that queries the source from its callback finds it complete and its id
  // already written.
  TellSinks(r, id, 0);
  return 1;
}

EXPORT void UnregisterSource(void* registry, uint32_t source, const char*, float, uint32_t) {
  Registry& r = *Get(registry);
  // Only the id selects the source. A second call for the same id erases nothing and so sends no
  // event.
  if (r.sources.erase(source)) TellSinks(r, source, 1);
}

EXPORT void SetProperty(void* registry, uint32_t source, const char* key, const char* value) {
  Registry& r = *Get(registry);
  auto found = r.sources.find(source);
  if (found == r.sources.end()) return;
  // Appends without looking for the key: setting "a" to "1" and then to "2" makes GetProperties
  // return both pairs in that order.
  found->second.properties.emplace_back(key, value);
  TellSinks(r, source, 2);
}

// The pointer is to the map's own entry and holds until the source is unregistered.
EXPORT void* GetDataInput(void* registry, uint32_t source) {
  auto& sources = Get(registry)->sources;
  auto found = sources.find(source);
  return found == sources.end() ? nullptr : &found->second;
}

EXPORT void PostAudioData(void* registry, void*, uint32_t source, int64_t position, int32_t valid,
                          uint32_t channels, uint32_t frames, float** data) {
  // Counted before the subscriptions are looked at, so a post that nobody receives counts too.
  ++gPostCount;
  for (auto& s : Get(registry)->subscriptions) {
    if (s.first.first == source) s.second.data(source, position, valid, channels, frames, data, s.second.user);
  }
}

EXPORT void PostSettle(void* registry, void*, uint32_t source, uint32_t code) {
  for (auto& s : Get(registry)->subscriptions) {
    if (s.first.first == source) s.second.notify(source, static_cast<int32_t>(code), s.second.user);
  }
}

// Sources registered earlier are not announced to the new sink; GetSources lists them.
EXPORT int32_t RegisterSink(void* registry, MeteringSinkEventFn callback, void* user, uint32_t* sink) {
  Registry& r = *Get(registry);
  if (*sink != 0) return 0;  // the client starts the id at 0
  const uint32_t id = r.nextId++;
  r.sinks[id] = Sink{callback, user};
  *sink = id;
  return 1;
}

EXPORT void UnregisterSink(void* registry, uint32_t sink) { Get(registry)->sinks.erase(sink); }

#ifndef FAKE_BUNDLE_WITHOUT_SUBSCRIBE
EXPORT int32_t Subscribe(void* registry, uint32_t source, uint32_t sink, MeteringDataFn data,
                         MeteringNotifyFn notify, void* user) {
  Registry& r = *Get(registry);
  if (!r.sources.count(source) || !r.sinks.count(sink)) return 0;
  // Subscribing the same pair again replaces its callbacks, so a post still arrives once per pair.
  r.subscriptions[{source, sink}] = Subscription{data, notify, user};
  return 1;
}
#endif

// Works from the pair alone, so it succeeds even after the source or the sink has been
// unregistered.
EXPORT int32_t Unsubscribe(void* registry, uint32_t source, uint32_t sink) {
  return Get(registry)->subscriptions.erase({source, sink}) ? 1 : 0;
}

// Test hooks.
EXPORT int FakeBundle_PostCount() { return gPostCount; }

// Sends a sink event to every sink of the named registry, with its user
// data or with none.
EXPORT void FakeBundle_SinkEvent(const char* registry, uint32_t source, int32_t event, int32_t withUser) {
  // The source id is passed on unchecked, so tests can send events for sources that do not exist.
  // An unknown registry name creates an empty registry and reaches no sink.
  for (auto& s : Registries()[registry].sinks) s.second.callback(source, event, withUser ? s.second.user : nullptr);
}

EXPORT void FakeBundle_Notify(const char* registry, uint32_t source, int32_t code) {
  for (auto& s : Registries()[registry].subscriptions) {
    if (s.first.first == source) s.second.notify(source, code, s.second.user);
  }
}
