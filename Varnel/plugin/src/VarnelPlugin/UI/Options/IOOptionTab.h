#pragma once

// The "I/O" page of the metering options: the channel order in which a
// surround signal arrives and the order in which the meters show it, for
// the instance's own layout (L/R/C, 5.0 or 5.1). Other layouts show only the
// bracket. The layout is read once, when the tab is built.
#include <vector>

#include "ui/panels/dialogs/OptionTabBase.h"

class Plugin;

namespace DSP {
class ElementDispatcher;
}

namespace UI {
namespace Dialog {
namespace OptionTab {

class IO : public Base {
 public:
  enum ComboSlot : unsigned int { kInputCombo = 0, kDisplayCombo = 1 };
  static constexpr unsigned int kHelpTopic = 3;

  // The element layouts the metering plug-in runs in.
  static constexpr int32_t kLayoutLRC = 3;
  static constexpr int32_t kLayout50 = 5;
  static constexpr int32_t kLayout51 = 6;

  IO(Frame* frame, Window* parent);
  ~IO() override;

  // The input box, then the display box, shown or not.
  void appendFocusChain(std::vector<Window*>& chain) override;
  // All six format parameters, whatever the layout.
  ParamList getParams() override;

  // The parameter-name prefix of a layout ("LRC", "5.0", "5.1"); "5.1" for
  // a layout without surround formats.
  static const char* formatPrefix(int32_t layout);
  static bool hasSurroundFormats(int32_t layout);

 private:
  Plugin* plugin_;
  DSP::ElementDispatcher* global_;
};

}  // namespace OptionTab
}  // namespace Dialog
}  // namespace UI
