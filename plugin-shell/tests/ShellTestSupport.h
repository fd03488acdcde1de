#pragma once

// The eleven deliverables, run in this process through the plug-in core's
// entry (the same dispatch a deliverable's PluginCoreCallback runs).

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "PluginCore/Plugin.h"
#include "PluginCore/PluginCore.h"
#include "plugin-shell/ProductTransform.h"

namespace ShellTest {

struct Deliverable {
  std::string file;           // the module's file name
  PluginFactory* (*factory)();
  std::string moduleElement;  // empty for the suite
  std::string moduleList;     // the module's parameter list; empty for the suite
};

// Every deliverable, the suite last.
const std::vector<Deliverable>& Deliverables();
const Deliverable& Find(const std::string& file);

// The host side of the callback: records the latency reports.
struct Host {
  uint32_t latency = 0;
  unsigned calls = 0;
  static int32_t Callback(int32_t magic, uint32_t op, uint32_t slot, uint64_t context, void* block);
};

// One instance, created, configured and initialized through the entry.
class Instance {
 public:
  explicit Instance(const Deliverable& d, float rate = 48000.0f, int32_t channelConfig = 1);
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  int32_t Call(uint32_t op, uint32_t slot, void* block);
  Plugin& plugin() const { return *static_cast<Plugin*>(core); }
  DSP::OstrelTransform& transform() const { return *dynamic_cast<DSP::OstrelTransform*>(plugin().GetTransform()); }
  DSP::TavroDSPSet& set() const { return *transform().getProductDSPSet(); }

  std::vector<PluginParameterInfo> ParameterRecords();
  std::map<std::string, uint32_t> Parameters();
  int32_t Set(uint32_t index, float value, uint32_t slot = 1);
  float Get(uint32_t index, uint32_t slot = 1);
  void Process(std::vector<std::vector<float>>& audio);
  std::vector<uint8_t> Save();
  bool Restore(const std::vector<uint8_t>& bytes, uint32_t version = 7000);
  void Pump();
  void SetRate(float rate);

  const Deliverable& deliverable;
  Host host;
  PluginCore* core = nullptr;
  float rate;
};

std::vector<std::vector<float>> Noise(unsigned channels, unsigned frames, unsigned seed, float level = 0.5f);

// Sets XDG_DATA_HOME (and XDG_CONFIG_HOME) to a fresh folder of this test
// process for its life, so that support folders and preset files of one test
// meet no other's.
class PrivateUserFolders {
 public:
  PrivateUserFolders();
  ~PrivateUserFolders();
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::string previousData_, previousConfig_;
};

}  // namespace ShellTest
