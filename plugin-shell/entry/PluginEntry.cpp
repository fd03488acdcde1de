// The one entry of a plug-in deliverable. Compiled into each deliverable
// with TAVRO_PLUGIN_HEADER naming its header and TAVRO_PLUGIN_FACTORY its
// factory accessor.

#include "PluginCore/PluginCore.h"
#include TAVRO_PLUGIN_HEADER

namespace {

PluginFactory* LookupFactory(const PluginLaunchOptions&) { return TAVRO_PLUGIN_FACTORY(); }

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t PluginCoreCallback(int32_t magic, uint32_t operation,
                                                                             uint32_t threadSlot,
                                                                             PluginCore* instance, void* block,
                                                                             uint64_t extra) {
  return PluginCoreDispatch(&LookupFactory, magic, operation, threadSlot, instance, block, extra);
}
