#include "ui/widgets/product/TavroComboButton.h"

namespace UI {

TavroComboButton::TavroComboButton(Frame* frame, Window* parent, String name, Controller::EnumParam* param)
    : SaffronProperComboButton(frame, parent, std::move(name), param) {
  addStyleClass("TavroComboButton");
}

TavroComboButton::~TavroComboButton() = default;

}  // namespace UI
