#pragma once

// The "Spectrum" page of the options dialog: the spectrum meter's display
// settings. Every control comes from "Layout_SpectrumOptionTab"; its window
// "Fill Spectrum" is what the dialog hides where the fill does not apply.
#include "ui/panels/dialogs/ModuleOptionTab.h"

namespace UI {
namespace Dialog {
namespace OptionTab {

class Spectrum : public Base {
 public:
  Spectrum(Frame* frame, Window* dialog, DSP::ElementDispatcher* spectrum);
  ~Spectrum() override;

  // The eight display settings of the meter, in a fixed order.
  std::vector<ParamRef> getParams() override;
  // Adds nothing: the layout's controls are not in the Tab order.
  void appendFocusChain(std::vector<Window*>& chain) override;

  DSP::ElementDispatcher* getSpectrumElement() const { return spectrum; }

 private:
  DSP::ElementDispatcher* spectrum;
};

}  // namespace OptionTab
}  // namespace Dialog
}  // namespace UI
