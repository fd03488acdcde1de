// The one entry of the metering plug-in deliverable, on its edition of the
// interface (magic 1061).

#include "Varnel/plugin/src/VarnelPlugin/Entry/OrmelinPlugin.h"

extern "C" __attribute__((visibility("default"))) int32_t PluginCoreCallback(int32_t magic, uint32_t operation,
                                                                             uint32_t threadSlot,
                                                                             PluginCore* instance, void* block,
                                                                             uint64_t extra) {
  return MeteringDispatch(magic, operation, threadSlot, instance, block, extra);
}
