#pragma once

// The "Sound Field" page of the metering options: the surround or stereo
// view of the sound-field meter, and the vectorscope's mode and detection.
// Three step buttons bound to parameters of the "Global" element.
#include <vector>

#include "ui/panels/dialogs/OptionTabBase.h"

class Plugin;

namespace DSP {
class ElementDispatcher;
}

namespace UI {
namespace Dialog {
namespace OptionTab {

class Surround : public Base {
 public:
  enum ButtonSlot : unsigned int { kViewModeButton = 0, kScopeModeButton = 1, kDetectionButton = 2 };
  static constexpr unsigned int kHelpTopic = 5;

  Surround(Frame* frame, Window* parent);
  ~Surround() override;

  void appendFocusChain(std::vector<Window*>& chain) override;
  ParamList getParams() override;

 private:
  Plugin* plugin_;
  DSP::ElementDispatcher* global_;
};

}  // namespace OptionTab
}  // namespace Dialog
}  // namespace UI
