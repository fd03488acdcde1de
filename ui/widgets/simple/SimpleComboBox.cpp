/*
 * Builds the combo box and its popup by handing their arguments to the base classes, the combo box
 * with a null parameter and an unset optional number.
 */
#include "ui/widgets/simple/SimpleComboBox.h"

namespace UI {

SimpleComboBox::SimpleComboBox(Frame* frame, Window* parent, String name, const String& label, PopupCreation popup)
    : ComboBox(frame, parent, std::move(name), label, static_cast<Controller::EnumParam*>(nullptr),
               checked_value<unsigned int>(), popup) {}

SimpleComboBox::~SimpleComboBox() = default;

SimpleComboBoxPopup::SimpleComboBoxPopup(Native::HostWindow* host, ComboBox* comboBox)
    : ComboBoxPopup(host, comboBox) {}

SimpleComboBoxPopup::~SimpleComboBoxPopup() = default;

}  // namespace UI
