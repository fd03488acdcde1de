#pragma once

// A host of the benchmarks that load the plug-in deliverables as a wrapper
// does: each `.so` dlopened once from the build's plug-in folder (or the one
// TAVRO_PLUGIN_FOLDER names), and an instance made, configured for stereo and
// started through PluginCoreCallback.

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "PluginCore/PluginInterface.h"

namespace bench_plugin {

inline int32_t SilentHost(int32_t, uint32_t, uint32_t, uint64_t, void*) { return 0; }

inline std::string Folder() {
  if (const char* folder = std::getenv("TAVRO_PLUGIN_FOLDER")) return folder;
  return TAVRO_PLUGIN_FOLDER;
}

// The deliverable's entry, or nullptr when it is not there.
inline PluginCoreCallbackFunction Entry(const std::string& name) {
  static std::map<std::string, PluginCoreCallbackFunction> loaded;
  auto it = loaded.find(name);
  if (it != loaded.end()) return it->second;
  void* handle = dlopen((Folder() + "/" + name + ".so").c_str(), RTLD_NOW | RTLD_LOCAL);
  PluginCoreCallbackFunction entry =
      handle ? reinterpret_cast<PluginCoreCallbackFunction>(dlsym(handle, "PluginCoreCallback")) : nullptr;
  loaded[name] = entry;
  return entry;
}

struct Instance {
  Instance(PluginCoreCallbackFunction e, float rate) : entry(e) {
    PluginCreateBlock create;
    std::memset(&create, 0, sizeof create);
    create.hostCallback = &SilentHost;
    create.launchOptions.hostFormat = kHostFormatVST3;
    create.instanceOut = &core;
    create.sampleRate = rate;
    create.channelConfig = 1;
    entry(kPluginInterfaceMagic, 1, 1, nullptr, &create, 0);
    PluginAudioConfigRequest config{rate, 1};
    entry(kPluginInterfaceMagic, 17, 1, core, &config, 0);
    entry(kPluginInterfaceMagic, 5, 1, core, nullptr, 0);
  }
  ~Instance() {
    if (core) entry(kPluginInterfaceMagic, 7, 1, core, nullptr, 0);
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;
  int32_t Call(uint32_t op, void* block) { return entry(kPluginInterfaceMagic, op, 1, core, block, 0); }
  PluginCoreCallbackFunction entry;
  PluginCore* core = nullptr;
};

}  // namespace bench_plugin
