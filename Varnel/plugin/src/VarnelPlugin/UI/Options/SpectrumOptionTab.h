#pragma once

// The "Spectrum" page of the metering options: the analyser's mouse
// readout, peak hold and fill, band grouping, averaging, hold time and FFT
// window size, overlap and type, bound to the "Spectrum" and "Spectrum
// State" elements.
#include <vector>

#include "ui/panels/dialogs/OptionTabBase.h"

class Plugin;

namespace UI {
namespace Dialog {
namespace OptionTab {

class Spectrum : public Base {
 public:
  static constexpr unsigned int kHelpTopic = 2;

  Spectrum(Frame* frame, Window* parent);
  ~Spectrum() override;

  // The three check boxes, then the six step buttons.
  void appendFocusChain(std::vector<Window*>& chain) override;
  ParamList getParams() override;

 private:
  Plugin* plugin_;
};

}  // namespace OptionTab
}  // namespace Dialog
}  // namespace UI
