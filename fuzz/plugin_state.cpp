// Plug-in state through the C entry of the equalizer deliverable: restore
// (sub-operation 3) and compare (sub-operation 4) of hostile blocks. The
// entry answers every failure; nothing may leave it.

#include <dlfcn.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "PluginCore/PluginInterface.h"
#include "fuzz/FuzzSupport.h"
#include "tests/support/HostApplicationInfo.h"

namespace {

int32_t HostCallback(int32_t magic, uint32_t op, uint32_t, uint64_t, void* block) {
  if (magic != kPluginInterfaceMagic) return 1;
  static const char kName[] = "Fuzz Host";
  if (op == kHostApplicationInfo && block) TestSupport::AnswerHostApplicationInfo(block, kName);
  return 0;
}

struct Plugin {
  Plugin() {
    // Settings and caches of the plug-in go to the process's scratch folder.
    const std::string folder = FuzzSupport::ScratchFolder::Get().Path();
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    setenv("XDG_CACHE_HOME", folder.c_str(), 1);
    handle = dlopen(TAVRO_EQUALIZER_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      std::fprintf(stderr, "cannot load %s: %s\n", TAVRO_EQUALIZER_PLUGIN, dlerror());
      std::abort();
    }
    entry = reinterpret_cast<PluginCoreCallbackFunction>(dlsym(handle, "PluginCoreCallback"));
    PluginCreateBlock create;
    std::memset(&create, 0, sizeof create);
    create.hostCallback = &HostCallback;
    std::strncpy(create.resourceFolder, "/nonexistent/resources", sizeof create.resourceFolder - 1);
    std::strncpy(create.launchOptions.text, "Mode:Test", sizeof create.launchOptions.text - 1);
    create.launchOptions.hostFormat = kHostFormatVST3;
    create.instanceOut = &core;
    create.sampleRate = 48000.0f;
    create.channelConfig = 1;
    entry(kPluginInterfaceMagic, 1, kPluginUISlot, nullptr, &create, 0);
    if (!core) {
      std::fprintf(stderr, "the plug-in made no instance\n");
      std::abort();
    }
    PluginAudioConfigRequest config{48000.0f, 1};
    entry(kPluginInterfaceMagic, 17, kPluginUISlot, core, &config, 0);
    entry(kPluginInterfaceMagic, 5, kPluginUISlot, core, nullptr, 0);
  }
  void* handle = nullptr;
  PluginCoreCallbackFunction entry = nullptr;
  PluginCore* core = nullptr;
};

}  // namespace

// First byte: sub-operation (restore or compare) and state version; the rest
// is the state block.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Plugin* plugin = new Plugin;
  FuzzSupport::Bytes input(data, size);
  const uint8_t mode = input.Take();
  const std::vector<uint8_t> block(input.data(), input.data() + input.size());
  PluginStateRequest request{};
  request.subOperation = (mode & 1) ? 4 : 3;
  request.data = uint64_t(uintptr_t(block.data()));
  request.size = block.size();
  request.version = (mode & 2) ? 6000 : 7000;
  plugin->entry(kPluginInterfaceMagic, 31, kPluginUISlot, plugin->core, &request, 0);
  return 0;
}
