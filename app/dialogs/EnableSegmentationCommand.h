#pragma once

// Turns the waveform's segmentation overlay on or off; the options tab
// raises it when its check box changes, the segmentation view handles it.
#include "app-frame/CommandManager.h"

namespace Command {

class EnableSegmentationCommand : public CommandInvocation {
 public:
  static constexpr const char* kCommandId = "Enable Segmentation Overlay";
  EnableSegmentationCommand(void* sender, bool enabled) : CommandInvocation(String(kCommandId), sender), enabled(enabled) {}
  ~EnableSegmentationCommand() override = default;

  bool enabled;
};

}  // namespace Command
