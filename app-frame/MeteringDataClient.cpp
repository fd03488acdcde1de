#include "app-frame/MeteringDataClient.h"

#include <cstdlib>

#include "TsBase/Util/DynamicLibrary.h"
#include "TsBase/Util/SystemInfo.h"
#include "app-frame/MeteringDataBundleInterface.h"

namespace SharedDataMux {

const String kRegistryName("TessalyDataMux");

namespace {

// One copy per loaded module; made by the first registry, never locked
// (registries are made on the UI thread).
struct Bundle {
  std::unique_ptr<Util::DynamicLibrary> library;
  bool pathOverridden = false;
  Util::FolderPath overridePath;

  MeteringGetDataInputFn getDataInput = nullptr;
  MeteringGetSamplingRateFn getSamplingRate = nullptr;
  MeteringGetChannelCountFn getChannelCount = nullptr;
  MeteringCreateRegistryFn createRegistry = nullptr;
  MeteringGetPropertiesFn getProperties = nullptr;
  MeteringGetSourcesFn getSources = nullptr;
  MeteringPostAudioDataFn postAudioData = nullptr;
  MeteringPostSettleFn postSettle = nullptr;
  MeteringRegisterSinkFn registerSink = nullptr;
  MeteringRegisterSourceFn registerSource = nullptr;
  MeteringSetPropertyFn setProperty = nullptr;
  MeteringSubscribeFn subscribe = nullptr;
  MeteringUnregisterSinkFn unregisterSink = nullptr;
  MeteringUnregisterSourceFn unregisterSource = nullptr;
  MeteringUnsubscribeFn unsubscribe = nullptr;
};

Bundle& TheBundle() {
  static Bundle bundle;
  return bundle;
}

template <typename Fn>
void Bind(Util::DynamicLibrary& library, const char* name, Fn& out) {
  out = reinterpret_cast<Fn>(library.GetSymbol(String(name)));
}

void LoadOnce() {
  Bundle& b = TheBundle();
  if (b.library) return;
  b.library.reset(new Util::DynamicLibrary(b.pathOverridden ? b.overridePath : GetBundleFolder()));
  if (!b.library->Load()) return;
  b.library->keepLoaded = true;
  Bind(*b.library, "GetDataInput", b.getDataInput);
  Bind(*b.library, "GetSamplingRate", b.getSamplingRate);
  Bind(*b.library, "GetChannelCount", b.getChannelCount);
  Bind(*b.library, "CreateRegistry", b.createRegistry);
  Bind(*b.library, "GetProperties", b.getProperties);
  Bind(*b.library, "GetSources", b.getSources);
  Bind(*b.library, "PostAudioData", b.postAudioData);
  Bind(*b.library, "PostSettle", b.postSettle);
  Bind(*b.library, "RegisterSink", b.registerSink);
  Bind(*b.library, "RegisterSource", b.registerSource);
  Bind(*b.library, "SetProperty", b.setProperty);
  Bind(*b.library, "Subscribe", b.subscribe);
  Bind(*b.library, "UnregisterSink", b.unregisterSink);
  Bind(*b.library, "UnregisterSource", b.unregisterSource);
  Bind(*b.library, "Unsubscribe", b.unsubscribe);
}

void* Allocate(size_t bytes) { return std::malloc(bytes); }

void SinkEventCallback(uint32_t source, int32_t event, void* user) {
  if (!user) return;
  DataSink* sink = static_cast<DataSink*>(user);
  switch (event) {
    case 0: sink->SourceRegistered(source); break;
    case 1: sink->SourceUnregistered(source); break;
    case 2: sink->SourceChanged(source); break;
    default: break;
  }
}

void DataCallback(uint32_t source, int64_t position, int32_t positionValid, uint32_t channels,
                             uint32_t frames, float** data, void* user) {
  if (!user) return;
  checked_value<int64_t> at = positionValid != 0 ? checked_value<int64_t>(position) : checked_value<int64_t>();
  static_cast<DataSinkSubscriber*>(user)->ReceiveData(source, at, channels, frames, data);
}

void NotifyCallback(uint32_t source, int32_t code, void* user) {
  if (!user) return;
  DataSinkSubscriber* subscriber = static_cast<DataSinkSubscriber*>(user);
  switch (code) {
    case 0: subscriber->NotifyCode0(source); break;
    case 1: subscriber->NotifyCode1(source); break;
    case 2: subscriber->NotifyCode2(source); break;
    default: subscriber->ResetStream(source); break;
  }
}

}  // namespace

Util::FolderPath GetBundleFolder() {
  return Util::GetLocalApplicationSupportFolder().GetSubFolder(String("Tessaly/Sondrel/Sondrel.bundle"));
}

void ResetForTesting(const Util::FolderPath& bundleFolder) {
  Bundle& b = TheBundle();
  b = Bundle();
  b.pathOverridden = true;
  b.overridePath = bundleFolder;
}

void DataInput::PostAudioData(const checked_value<int64_t>& position, uint32_t channels, uint32_t frames,
                              float** data) {
  MeteringPostAudioDataFn post = TheBundle().postAudioData;
  if (!registry_ || !input_ || !post || frames > kMaxFrames) return;
  post(registry_, input_, source_, position.valid() ? position.get() : 0, position.valid() ? 1 : 0, channels,
       frames, data);
}

void DataInput::PostSettle() {
  MeteringPostSettleFn settle = TheBundle().postSettle;
  if (!registry_ || !input_ || !settle) return;
  settle(registry_, input_, source_, 3);
}

Registry::Registry(const String& name, uint32_t flags) {
  LoadOnce();
  if (MeteringCreateRegistryFn create = TheBundle().createRegistry) handle_ = create(name.CStr(), flags);
}

// The bundle has no operation that releases a registry.
Registry::~Registry() = default;

std::vector<uint32_t> Registry::GetSources() {
  std::vector<uint32_t> out;
  MeteringGetSourcesFn get = TheBundle().getSources;
  if (!handle_ || !get) return out;
  uint32_t count = 0;
  uint32_t* ids = get(handle_, &Allocate, &count);
  if (ids) out.assign(ids, ids + count);
  std::free(ids);
  return out;
}

std::map<String, String> Registry::GetProperties(uint32_t source) {
  std::map<String, String> out;
  MeteringGetPropertiesFn get = TheBundle().getProperties;
  if (!handle_ || !get) return out;
  uint32_t count = 0;
  MeteringPropertyPair* pairs = get(handle_, source, &Allocate, &count);
  if (!pairs) return out;
  for (uint32_t i = 0; i < count; ++i) {
    if (pairs[i].key) out[String(pairs[i].key)] = String(pairs[i].value ? pairs[i].value : "");
    std::free(pairs[i].key);
    std::free(pairs[i].value);
  }
  std::free(pairs);
  return out;
}

float Registry::GetSamplingRate(uint32_t source) {
  MeteringGetSamplingRateFn get = TheBundle().getSamplingRate;
  return handle_ && get ? get(handle_, source) : 0.0f;
}

int Registry::GetChannelCount(uint32_t source) {
  MeteringGetChannelCountFn get = TheBundle().getChannelCount;
  return handle_ && get ? get(handle_, source) : 0;
}

checked_value<uint32_t> Registry::RegisterSource(const SourceDescription& d) {
  MeteringRegisterSourceFn reg = TheBundle().registerSource;
  if (!handle_ || !reg) return checked_value<uint32_t>();
  uint32_t id = 0;
  if (!reg(handle_, &id, d.name.CStr(), d.samplingRate, d.channelCount)) return checked_value<uint32_t>();
  return checked_value<uint32_t>(id);
}

void Registry::UnregisterSource(uint32_t source, const SourceDescription& d) {
  MeteringUnregisterSourceFn unreg = TheBundle().unregisterSource;
  if (handle_ && unreg) unreg(handle_, source, d.name.CStr(), d.samplingRate, d.channelCount);
}

void Registry::SetProperty(uint32_t source, const String& key, const String& value) {
  MeteringSetPropertyFn set = TheBundle().setProperty;
  if (handle_ && set) set(handle_, source, key.CStr(), value.CStr());
}

std::unique_ptr<DataInput> Registry::GetDataInput(uint32_t source) {
  MeteringGetDataInputFn get = TheBundle().getDataInput;
  if (!handle_ || !get) return nullptr;
  void* input = get(handle_, source);
  if (!input) return nullptr;
  return std::unique_ptr<DataInput>(new DataInput(handle_, input, source));
}

checked_value<uint32_t> Registry::RegisterSink(DataSink* sink) {
  MeteringRegisterSinkFn reg = TheBundle().registerSink;
  if (!handle_ || !reg) return checked_value<uint32_t>();
  uint32_t id = 0;
  if (!reg(handle_, &SinkEventCallback, sink, &id)) return checked_value<uint32_t>();
  return checked_value<uint32_t>(id);
}

void Registry::UnregisterSink(uint32_t sink) {
  MeteringUnregisterSinkFn unreg = TheBundle().unregisterSink;
  if (handle_ && unreg) unreg(handle_, sink);
}

bool Registry::Subscribe(uint32_t source, uint32_t sink, DataSinkSubscriber* subscriber) {
  MeteringSubscribeFn sub = TheBundle().subscribe;
  if (!handle_ || !sub) return false;
  return sub(handle_, source, sink, &DataCallback, &NotifyCallback, subscriber) != 0;
}

bool Registry::Unsubscribe(uint32_t source, uint32_t sink) {
  MeteringUnsubscribeFn unsub = TheBundle().unsubscribe;
  if (!handle_ || !unsub) return false;
  return unsub(handle_, source, sink) != 0;
}

}  // namespace SharedDataMux
