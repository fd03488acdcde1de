#pragma once

// Makers of the widgets the application's dialogs share, so that every
// dialog's buttons and drop-downs look and behave alike.

#include <vector>

#include "TsBase/Util/String.h"
#include "ui/widgets/product/TavroPushButton.h"

class Object;

namespace Controller {
class EnumParamMemory;
}

namespace UI {

class Frame;
class SaffronEditBox;
class TavroComboBox;
class Window;

namespace Dialog {

// A product push button, child of the dialog, with the option's icon.
TavroPushButton* createButton(Frame* frame, Window* dialog, const String& name, const String& caption,
                              ButtonOption option);

// A product combo box with the label and no parameter; bind one with setParam.
TavroComboBox* createComboBox(Frame* frame, Window* dialog, const String& name, const String& label);

// Makes a dialog's text field show where it is, empty or not: filled with
// "DialogFieldArea" inside a rounded border of "DialogHeaderSecondaryColor".
void showAsField(SaffronEditBox* box, Window* dialog);

// An enumeration parameter over the item texts (range 0 to count - 1), at
// the initial index. The caller owns it until it adopts it (Object::adopt).
Controller::EnumParamMemory* createOwnedEnumParam(unsigned int initial, const std::vector<String>& items);

// The same, adopted by the owner at once, so it lives exactly as long as the
// owner.
Controller::EnumParamMemory* createOwnedEnumParam(Object* owner, unsigned int initial,
                                                  const std::vector<String>& items);

}  // namespace Dialog
}  // namespace UI
