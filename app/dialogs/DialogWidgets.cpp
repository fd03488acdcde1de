#include "app/dialogs/DialogWidgets.h"

#include "TsBase/Util/Object.h"
#include "controller/ParamMemory.h"
#include "ui/widgets/product/TavroComboBox.h"
#include "ui/widgets/saffron/SaffronEditBox.h"

namespace UI {
namespace Dialog {

TavroPushButton* createButton(Frame* frame, Window* dialog, const String& name, const String& caption,
                              ButtonOption option) {
  return new TavroPushButton(frame, dialog, name, caption, option);
}

TavroComboBox* createComboBox(Frame* frame, Window* dialog, const String& name, const String& label) {
  return new TavroComboBox(frame, dialog, name, label, static_cast<Controller::EnumParam*>(nullptr));
}

void showAsField(SaffronEditBox* box, Window* dialog) {
  if (!box || !dialog) return;
  if (const checked_value<unsigned int> c = dialog->getPaletteColor(String("DialogFieldArea")); c.valid())
    box->setBackgroundColor(c.get());
  if (const checked_value<unsigned int> c = dialog->getPaletteColor(String("DialogHeaderSecondaryColor")); c.valid())
    box->setBorderColor(c.get());
  box->setProperty<bool>("Draw Fill", true);
  box->setDrawBorder(true);
  // A square outline draws nothing: the corners are rounded.
  box->setProperty<unsigned int>("Corner Radius", 3u);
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
