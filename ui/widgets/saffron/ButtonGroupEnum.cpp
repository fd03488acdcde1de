/*
 * An enum button group constructed with a null parameter, which leaves it empty until binding
 * triggers adoptParam.
 */
#include "ui/widgets/saffron/ButtonGroupEnum.h"

namespace UI {

ButtonGroupEnum::ButtonGroupEnum(Frame* frame, Window* parent, const String& name)
    : SaffronButtonGroup(frame, parent, name, Image, static_cast<Controller::EnumParam*>(nullptr)),
      ParamView<unsigned int>(static_cast<Window*>(this), true) {
  Window::addStyleClass("ButtonGroupEnum");
}

ButtonGroupEnum::~ButtonGroupEnum() = default;

void ButtonGroupEnum::onParamBound() { adoptParam(); }

void ButtonGroupEnum::adoptParam() {
  // Set first, so that the rebuild works from the new parameter rather than the previous one.
  setEnumParam(ParamView<unsigned int>::getParam());
  rebuildButtons();
}

}  // namespace UI
