#pragma once

#include "ui/core/ParamView.h"
#include "ui/widgets/saffron/SaffronButtonGroup.h"

namespace UI {

// The layouts' enum button group: image buttons, made once a parameter is
// bound by "Controller Key Path"; the layout gives them their images.
class ButtonGroupEnum : public SaffronButtonGroup, public ParamView<unsigned int> {
 public:
  ButtonGroupEnum(Frame* frame, Window* parent, const String& name);
  ~ButtonGroupEnum() override;

  // Gives the bound parameter to the group and makes its buttons.
  virtual void adoptParam();
  void onParamBound() override;
};

}  // namespace UI
