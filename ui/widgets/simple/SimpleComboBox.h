#pragma once

#include "ui/widgets/ComboBox.h"

namespace UI {

// The plain skin's combo box and its list: the base classes' look and
// behaviour under types of their own, so that code and layouts can tell
// the plain-skin instances apart.
class SimpleComboBox : public ComboBox {
 public:
  SimpleComboBox(Frame* frame, Window* parent, String name, const String& label, PopupCreation popup);
  ~SimpleComboBox() override;
};

class SimpleComboBoxPopup : public ComboBoxPopup {
 public:
  SimpleComboBoxPopup(Native::HostWindow* host, ComboBox* comboBox);
  ~SimpleComboBoxPopup() override;
};

}  // namespace UI
