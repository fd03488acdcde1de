#pragma once

// A host of our own: loads the plug-in deliverables as a host-format wrapper
// does and drives them only through PluginCoreCallback.

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "PluginCore/PluginInterface.h"

namespace HostTest {

// One loaded deliverable.
class Library {
 public:
  explicit Library(const std::string& path);
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  void* handle() const { return handle_; }
  PluginCoreCallbackFunction entry() const { return entry_; }
  const std::string& path() const { return path_; }
  int32_t Call(uint32_t op, uint32_t slot, PluginCore* instance, void* block,
               int32_t magic = kPluginInterfaceMagic) const;

 private:
  std::string path_;
  void* handle_ = nullptr;
  PluginCoreCallbackFunction entry_ = nullptr;
};

// The deliverables by file name ("TsTavro7Equalizer" ...), loaded once.
const std::vector<std::string>& DeliverableNames();
Library& Load(const std::string& name);

// The names of the global symbols a shared object defines in its dynamic
// symbol table.
std::vector<std::string> ExportedSymbols(const std::string& path);

// What the wrapper's side of the host callback records, without a lock or an
// allocation (the plug-in calls it on the processing thread too).
struct Host {
  std::atomic<unsigned> calls{0};
  std::atomic<uint32_t> latency{0};
  static int32_t Callback(int32_t magic, uint32_t op, uint32_t slot, uint64_t context, void* block);
};

class Instance {
 public:
  Instance(Library& library, float rate = 48000.0f);
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  int32_t Call(uint32_t op, uint32_t slot, void* block) const { return library.Call(op, slot, core, block); }
  std::vector<PluginParameterInfo> ParameterRecords();
  std::map<std::string, uint32_t> Parameters();
  uint32_t Index(const std::string& name);
  int32_t Set(uint32_t index, float value, uint32_t slot = 1);
  float Get(uint32_t index, uint32_t slot = 1);
  void Process(std::vector<std::vector<float>>& audio, unsigned block = 512);
  std::vector<uint8_t> Save();
  bool Restore(const std::vector<uint8_t>& bytes, uint32_t version = 7000);
  // Operation 32 with a chunk of the given header and state bytes; size is
  // what the host says the chunk holds.
  bool RestoreChunk(uint32_t identifier, uint32_t version, uint32_t byteCount, const std::vector<uint8_t>& bytes,
                    uint32_t size);
  uint32_t Latency();
  void Pump();
  void SetRate(float rate);

  Library& library;
  Host host;
  PluginTransportInfo transport{};
  PluginCore* core = nullptr;
  float rate;
};

typedef std::vector<std::vector<float>> Audio;

Audio Noise(unsigned frames, unsigned seed, float level = 0.5f);
Audio Silence(unsigned frames);
float DecibelsToGain(float db);

}  // namespace HostTest
