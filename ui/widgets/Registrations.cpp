// What the widget library installs in the framework when the program is
// loaded: the dialog's frame parts, the controls that dialogs fade, and the
// plain-skin creators that these widgets complete.
#include "ui/core/Dialog.h"
#include "ui/widgets/CheckBox.h"
#include "ui/widgets/MultiText.h"
#include "ui/widgets/PushButton.h"
#include "ui/widgets/RadioButton.h"
#include "ui/widgets/Text.h"

// Referred to by every program that links the library (see its
// CMakeLists.txt), so that the linker keeps this object file.
extern "C" {
extern const int TavroUiWidgetsRegistrations;
const int TavroUiWidgetsRegistrations = 1;
}

namespace UI {

namespace {

void installFadedControls() {
  Dialog::Base::addFadedControlClass<Text>();
  Dialog::Base::addFadedControlClass<PushButton>();
  Dialog::Base::addFadedControlClass<RadioButton>();
  Dialog::Base::addFadedControlClass<CheckBox>();
  Dialog::Base::addFadedControlClass<MultiText>();
}

struct Installer {
  Installer() {
    installFadedControls();
  }
};

const Installer g_installer;

}  // namespace

}  // namespace UI
