#include "ui/widgets/product/TavroCheckBox.h"

namespace UI {

TavroCheckBox::TavroCheckBox(Frame* frame, Window* parent, String name, String label, Controller::BoolParam* param,
                             const Traits& traits, TavroCheckBoxColor color)
    : SaffronProperCheckBox(frame, parent, std::move(name), std::move(label), param, traits) {
  init(color);
}

TavroCheckBox::TavroCheckBox(Frame* frame, Window* parent, String name, String label, const String& keyPath,
                             const Traits& traits, TavroCheckBoxColor color)
    : SaffronProperCheckBox(frame, parent, std::move(name), std::move(label), keyPath, traits) {
  init(color);
}

TavroCheckBox::~TavroCheckBox() = default;

void TavroCheckBox::init(TavroCheckBoxColor color) {
  addStyleClass("TavroCheckBox");
  m_color = color;
}

}  // namespace UI
