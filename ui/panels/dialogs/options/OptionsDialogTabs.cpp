#include "ui/panels/dialogs/options/OptionsDialog.h"

namespace UI {
namespace Dialog {

void Option::createOptionTabs() { registerMenuCommand(); }

void Option::closeGeneralHostDialogs(OptionTab::Base*) {}

}  // namespace Dialog
}  // namespace UI
