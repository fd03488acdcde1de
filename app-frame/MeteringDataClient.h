#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"

// Client of the shared metering-data bundle, through which instances on one
// computer exchange live audio streams. The bundle is loaded at run time,
// once per process, when the first registry is made; without it (or without
// one of its entry points) every operation quietly returns its empty result.
namespace SharedDataMux {

// The registry name every caller passes.
extern const String kRegistryName;

// The folder the bundle is loaded from:
// <local application data>/Tessaly/Sondrel/Sondrel.bundle/.
Util::FolderPath GetBundleFolder();

// Tests only: forgets the loaded bundle (its code stays mapped) so that the
// next registry loads from the given folder, as a new process would.
void ResetForTesting(const Util::FolderPath& bundleFolder);

// Told when sources come, go or change. Calls arrive on the bundle's threads.
class DataSink {
 public:
  virtual void SourceRegistered(uint32_t source) = 0;
  virtual void SourceUnregistered(uint32_t source) = 0;
  virtual void SourceChanged(uint32_t source) = 0;

  virtual ~DataSink() = default;
};

// Receives the audio of subscribed sources. Calls arrive on the bundle's
// threads; the channel pointers are valid only during the call.
class DataSinkSubscriber {
 public:
  virtual void ReceiveData(uint32_t source, checked_value<int64_t>& position, uint32_t channels, uint32_t frames,
                           float** data) = 0;
  // Any notification code other than 0, 1 and 2.
  virtual void ResetStream(uint32_t source) = 0;
  virtual void NotifyCode0(uint32_t source) = 0;
  virtual void NotifyCode1(uint32_t source) = 0;
  virtual void NotifyCode2(uint32_t source) = 0;

  virtual ~DataSinkSubscriber() = default;
};

// What a source publishes about itself when it registers.
struct SourceDescription {
  String name;
  float samplingRate = 0.0f;
  uint32_t channelCount = 0;
};

// Posts the audio of one registered source. Owned by whoever got it from
// the registry; it must not outlive the use of its source.
class DataInput {
 public:
  static const uint32_t kMaxFrames = 8192;

  DataInput(void* registry, void* input, uint32_t source) : registry_(registry), input_(input), source_(source) {}
  virtual ~DataInput() = default;
  DataInput(const DataInput&) = delete;
  DataInput& operator=(const DataInput&) = delete;

  // Blocks of more than kMaxFrames frames are dropped.
  void PostAudioData(const checked_value<int64_t>& position, uint32_t channels, uint32_t frames, float** data);
  // Tells subscribers that the stream restarts.
  void PostSettle();

  uint32_t GetSourceId() const { return source_; }

 private:
  void* registry_;
  void* input_;
  uint32_t source_;
};

class Registry : private noncopyable {
 public:
  // Loads the bundle if this is the process's first registry.
  explicit Registry(const String& name = kRegistryName, uint32_t flags = 0);
  virtual ~Registry();

  // False when the bundle could not give this registry a handle.
  bool IsValid() const { return handle_ != nullptr; }

  std::vector<uint32_t> GetSources();
  // A key given twice keeps its later value.
  std::map<String, String> GetProperties(uint32_t source);
  float GetSamplingRate(uint32_t source);
  int GetChannelCount(uint32_t source);

  checked_value<uint32_t> RegisterSource(const SourceDescription& description);
  void UnregisterSource(uint32_t source, const SourceDescription& description);
  void SetProperty(uint32_t source, const String& key, const String& value);
  std::unique_ptr<DataInput> GetDataInput(uint32_t source);

  // The sink and subscriber must stay alive until unregistered or
  // unsubscribed: the bundle calls them.
  checked_value<uint32_t> RegisterSink(DataSink* sink);
  void UnregisterSink(uint32_t sink);
  bool Subscribe(uint32_t source, uint32_t sink, DataSinkSubscriber* subscriber);
  bool Unsubscribe(uint32_t source, uint32_t sink);

 private:
  void* handle_ = nullptr;
};

}  // namespace SharedDataMux
