/*
 * A bool button group that starts without a parameter and so without buttons; binding one runs
 * adoptParam, which makes them.
 */
#include "ui/widgets/saffron/ButtonGroupBool.h"

namespace UI {

ButtonGroupBool::ButtonGroupBool(Frame* frame, Window* parent, const String& name)
    : SaffronButtonGroup(frame, parent, name, Image, static_cast<Controller::BoolParam*>(nullptr), String(""),
                         String("")),
      ParamView<bool>(static_cast<Window*>(this), true) {
  Window::addStyleClass("ButtonGroupBool");
}

ButtonGroupBool::~ButtonGroupBool() = default;

void ButtonGroupBool::onParamBound() { adoptParam(); }

void ButtonGroupBool::adoptParam() {
  // The group must hold the parameter before the rebuild, which makes buttons for it.
  setBoolParam(ParamView<bool>::getParam());
  rebuildButtons();
}

}  // namespace UI
