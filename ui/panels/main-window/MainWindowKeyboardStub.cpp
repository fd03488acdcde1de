// Placeholder until the keyboard commands land; that commit removes this file.
#include "ui/panels/main-window/TavroMainWindow.h"

namespace UI {

void TavroMainWindow::registerKeyboardCommands() {}

const std::vector<String>& TavroMainWindow::keyboardCommandIds() {
  static const std::vector<String> ids;
  return ids;
}

}  // namespace UI
