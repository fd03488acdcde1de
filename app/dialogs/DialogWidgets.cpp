#include "app/dialogs/DialogWidgets.h"

#include "TsBase/Util/Object.h"
#include "controller/ParamMemory.h"
#include "ui/widgets/product/TavroComboBox.h"

namespace UI {
namespace Dialog {

TavroPushButton* createButton(Frame* frame, Window* dialog, const String& name, const String& caption,
                              ButtonOption option) {
  return new TavroPushButton(frame, dialog, name, caption, option);
}

TavroComboBox* createComboBox(Frame* frame, Window* dialog, const String& name, const String& label) {
  return new TavroComboBox(frame, dialog, name, label, static_cast<Controller::EnumParam*>(nullptr));
}

Controller::EnumParamMemory* createOwnedEnumParam(unsigned int initial, const std::vector<String>& items) {
  return new Controller::EnumParamMemory(initial, items);
}

Controller::EnumParamMemory* createOwnedEnumParam(Object* owner, unsigned int initial,
                                                  const std::vector<String>& items) {
  Controller::EnumParamMemory* param = createOwnedEnumParam(initial, items);
  if (owner) owner->adopt(param);
  return param;
}

}  // namespace Dialog
}  // namespace UI
