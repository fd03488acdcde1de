#pragma once

// A plug-in instance driven only through the operations of the plug-in entry,
// as a host-format wrapper drives it. Where the entry lives (a loaded
// deliverable's PluginCoreCallback, or the plug-in core's dispatch in this
// process) is the subclass's part.

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "PluginCore/PluginInterface.h"

namespace TestSupport {

typedef std::vector<std::vector<float>> PluginAudio;

// The wrapper's side of the host callback, for either edition of the entry:
// counts the calls and records the latency reports, without a lock or an
// allocation (the plug-in calls it on the processing thread too). A call with
// a magic of neither edition is refused and counted.
struct PluginHostSide {
  std::atomic<unsigned> calls{0};
  std::atomic<unsigned> refused{0};
  std::atomic<uint32_t> latency{0};
  // Operation 6 is answered with guardAnswer; 7 and 8 (arm and disarm) are
  // counted, with the id they last carried.
  std::atomic<uint64_t> guardAnswer{0};
  std::atomic<unsigned> guardArms{0};
  std::atomic<unsigned> guardDisarms{0};
  std::atomic<uint32_t> lastGuardId{0};
  static int32_t Callback(int32_t magic, uint32_t op, uint32_t slot, uint64_t context, void* block);
};

class PluginDriver {
 public:
  PluginDriver() = default;
  virtual ~PluginDriver() = default;
  PluginDriver(const PluginDriver&) = delete;
  PluginDriver& operator=(const PluginDriver&) = delete;

  // The entry: operation, thread slot (0 processing, 1 UI), instance and
  // argument block; answers the status.
  virtual int32_t Entry(uint32_t op, uint32_t slot, PluginCore* instance, void* block) = 0;

  // Creates an instance (operation 1) with this host side, configures it
  // (17) and starts it (5); false, with a failure that names `what`, when
  // none was made. The subclass's constructor calls it.
  bool Create(const std::string& what, float rate, int32_t channelConfig = 1, const char* launchText = "");
  // Stops (6) and destroys (7) the instance; the subclass's destructor calls it.
  void Destroy();

  int32_t Call(uint32_t op, uint32_t slot, void* block) { return Entry(op, slot, core, block); }
  std::vector<PluginParameterInfo> ParameterRecords();
  std::map<std::string, uint32_t> Parameters();
  // The index of a host parameter; 0xFFFFFFFF, with a failure, when there is none.
  uint32_t Index(const std::string& name);
  int32_t Set(uint32_t index, float value, uint32_t slot = 1);
  float Get(uint32_t index, uint32_t slot = 1);
  // Runs the audio on the processing slot in blocks of at most `block`
  // frames (all in one block for 0), each with blockTransport.
  void Process(PluginAudio& audio, unsigned block);
  std::vector<uint8_t> Save();
  bool Restore(const std::vector<uint8_t>& bytes, uint32_t version = 7000);
  // Operation 32 with a chunk of the given header and state bytes; size is
  // what the host says the chunk holds.
  bool RestoreChunk(uint32_t identifier, uint32_t version, uint32_t byteCount, const std::vector<uint8_t>& bytes,
                    uint32_t size);
  uint32_t Latency();
  void Pump();
  void SetRate(float rate);

  PluginHostSide host;
  PluginTransportInfo transport{};
  // The transport record of the blocks Process runs; none by default.
  const PluginTransportInfo* blockTransport = nullptr;
  PluginCore* core = nullptr;
  float rate = 0;
  std::string what;  // what Create was told: the name in failure messages
};

PluginAudio Noise(unsigned channels, unsigned frames, unsigned seed, float level = 0.5f);

}  // namespace TestSupport
