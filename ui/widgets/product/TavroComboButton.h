#pragma once

// The least form of the product combo button: the styled combo button under
// the product's class name. Its own look comes later.
#include "TsBase/Util/String.h"
#include "ui/widgets/saffron/SaffronProperComboButton.h"

namespace UI {

class TavroComboButton : public SaffronProperComboButton {
 public:
  TavroComboButton(Frame* frame, Window* parent, String name, Controller::EnumParam* param);
  ~TavroComboButton() override;
};

}  // namespace UI
