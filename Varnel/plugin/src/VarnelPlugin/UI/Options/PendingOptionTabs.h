#pragma once

// Least forms of the option tabs that have no rows yet: each has its name,
// help topic, window name and widget-list sizes, and offers no controls and
// nothing to reset. The I/O, Sound Field, Spectrogram and Spectrum tabs
// replace them.
#include "ui/panels/dialogs/OptionTabBase.h"

namespace UI {
namespace Dialog {
namespace OptionTab {

class PendingTab : public Base {
 public:
  struct Shape {
    const char* tabName;
    unsigned int helpTopic;
    unsigned int dialogButtons, sliderGroups, checkBoxes, comboBoxes, buttonGroups;
  };

  PendingTab(Frame* frame, Window* parent, const Shape& shape);
  ~PendingTab() override;

  void appendFocusChain(std::vector<Window*>&) override {}
  ParamList getParams() override { return ParamList(); }
};

}  // namespace OptionTab
}  // namespace Dialog
}  // namespace UI
