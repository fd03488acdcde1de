/*
 * Keeps the General tab's full type out of the dialog's other sources, which handle the page only
 * through the tab base class.
 */
#include "ui/panels/dialogs/options/GeneralOptionTab.h"
#include "ui/panels/dialogs/options/OptionsDialog.h"

namespace UI {
namespace Dialog {

OptionTab::Base* Option::makeGeneralTab(DSP::ElementDispatcher* global) {
  return new OptionTab::General(m_pFrame, this, global, getConfigFile(), plugin);
}

void Option::closeGeneralHostDialogs(OptionTab::Base* tab) {
  if (auto* general = dynamic_cast<OptionTab::General*>(tab)) general->closeHostDialogs();
}

}  // namespace Dialog
}  // namespace UI
