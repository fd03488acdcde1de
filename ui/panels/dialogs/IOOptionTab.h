#pragma once

// The input/output meter page of the options dialog. Its controls come from
// "Layout_IOOptionTab" and edit the input meter; the tab copies every
// change of twelve display settings from the input meter to the output
// meter (never back), and shows only the scale control, and the true-peak
// control, that fit the input meter's display type.
#include "ui/panels/dialogs/ModuleOptionTab.h"

namespace UI {
namespace Dialog {
namespace OptionTab {

class IOTab : public Base {
 public:
  IOTab(Frame* frame, Window* dialog, const String& tabName, DSP::ElementDispatcher* inputMeter,
        DSP::ElementDispatcher* outputMeter);
  ~IOTab() override;

  // Nine of the input meter's settings, in a fixed order.
  std::vector<ParamRef> getParams() override;
  void appendFocusChain(std::vector<Window*>& chain) override;
  // Applies the scale visibility for the input meter's display type.
  void OnLayoutLoaded() override;

  // Shows and hides tab's "Detect True Peaks", "LUFS Scale",
  // "K-System Scale" and "RMS/Peak Scale" for a "Display Type" index;
  // a window the tab lacks is passed over.
  static void updateScaleVisibility(Window* tab, unsigned int displayType);

  // The twelve settings the output meter follows, in order.
  static const std::vector<SettingRef>& linkedSettingNames();

  DSP::ElementDispatcher* getInputMeter() const { return inputMeter; }
  DSP::ElementDispatcher* getOutputMeter() const { return outputMeter; }

 private:
  DSP::ElementDispatcher* inputMeter;
  DSP::ElementDispatcher* outputMeter;
};

}  // namespace OptionTab
}  // namespace Dialog
}  // namespace UI
