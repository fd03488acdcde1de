#pragma once

#include "TsBase/Util/String.h"
#include "dsp/element/ElementHost.h"

namespace TestSupport {

// The element host's notifications, commands, gestures and task queue,
// ignored (online, metering on): the base of test hosts that record none of
// them or only some.
class QuietElementHost : public DSP::ElementHost {
 public:
  void OnHostIdle() override {}
  void Notify(unsigned) override {}
  bool IsOfflineMode() override { return false; }
  bool CanRunUICommands() override { return true; }
  bool GetHostFlagB() override { return false; }
  void CommandPosted(DSP::Element*, DSP::DSPCommand*) override {}
  void CompleteCommand(DSP::Element*, DSP::DSPCommand*) override {}
  Util::TaskQueue* GetTaskQueue() override { return nullptr; }
  bool IsMeteringEnabled() override { return true; }
  void BeginParamGesture(DSP::Element*, const String&) override {}
  void EndParamGesture(DSP::Element*, const String&) override {}
  void ParamValueChanged(DSP::Element*, const String&) override {}
};

}  // namespace TestSupport
