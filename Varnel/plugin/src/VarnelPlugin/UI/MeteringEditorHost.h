#pragma once

#include <cstdint>

namespace UI {

// What the metering editor asks of its plug-in object beyond the plug-in
// core: the host's resize permission and request, and the low-latency
// buffer switch. The metering plug-in object implements it; a plug-in
// without it gives an editor of fixed size.
class MeteringEditorHost {
 public:
  virtual ~MeteringEditorHost() = default;
  virtual bool hostAllowsEditorResize() = 0;
  // The size clamped to the identity's limits and sent to the host.
  virtual int32_t requestEditorResize(int32_t width, int32_t height) = 0;
  virtual void setLowLatencyBuffers(bool enabled) = 0;
};

}  // namespace UI
