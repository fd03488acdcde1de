#pragma once

#include "ui/core/ParamView.h"
#include "ui/widgets/saffron/SaffronButtonGroup.h"

namespace UI {

// The layouts' bool button group: two image buttons, made once a parameter
// is bound by "Controller Key Path"; the layout gives them their images.
class ButtonGroupBool : public SaffronButtonGroup, public ParamView<bool> {
 public:
  ButtonGroupBool(Frame* frame, Window* parent, const String& name);
  ~ButtonGroupBool() override;

  // Gives the bound parameter to the group and makes its buttons.
  virtual void adoptParam();
  void onParamBound() override;
};

}  // namespace UI
