#pragma once
// The module page of a hosted plug-in element: no controls of its own (the
// plug-in's editor opens in a window of its own); it records the element's
// bypass changes in the undo history.
#include <vector>

#include "ui/panels/modules/base/PanelBase.h"

namespace UI {
namespace Panel {

class ElementPlugin : public Base {
 public:
  static constexpr const char* kPanelName = "Element Plugin";

  // The main window passes itself as the parent and panel index 7.
  ElementPlugin(Frame* frame, Window* mainWindow, HistoryWindow* history, PulseOverlayTimer* pulseTimer,
                Util::ConfigFile* configFile, unsigned int panelIndex);
  ~ElementPlugin() override;

  // Records "<short name> Bypass: On" or "... Off" as a new undo step.
  void setBypass(bool on) override;
  void setSoloMute(bool on) override;
  bool isBypassed() override;
  bool isSoloMuted() override;
  void appendFocusChain(std::vector<Window*>& chain) override;
  void onInit() override;
};

}  // namespace Panel
}  // namespace UI
