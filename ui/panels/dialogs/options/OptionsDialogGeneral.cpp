#include "ui/panels/dialogs/options/OptionsDialog.h"

namespace UI {
namespace Dialog {

namespace {
// Stands in for the General page until it is built: its name and help id,
// no parameters.
class GeneralStandIn : public OptionTab::Base {
 public:
  GeneralStandIn(Frame* frame, Window* dialog) : Base(frame, dialog, String("General"), 1, 0, 0, 0, 0, 0) {}
  void appendFocusChain(std::vector<Window*>&) override {}
  ParamList getParams() override { return {}; }
};
}  // namespace

OptionTab::Base* Option::makeGeneralTab(DSP::ElementDispatcher*) { return new GeneralStandIn(m_pFrame, this); }

void Option::closeGeneralHostDialogs(OptionTab::Base*) {}

}  // namespace Dialog
}  // namespace UI
