#pragma once

#include "TsBase/Util/String.h"
#include "ui/core/ParamView.h"
#include "ui/core/Window.h"

namespace UI {

// A container that shows itself, and so its children, while its enum
// parameter's value is "Visible When Equal To" (0 unless styled), and hides
// itself otherwise. Layouts bind it by "Controller Key Path".
class ContainerVisibleOnEnum : public Window, public ParamView<unsigned int> {
 public:
  ContainerVisibleOnEnum(Frame* frame, Window* parent, const String& name);
  ~ContainerVisibleOnEnum() override;

  virtual void updateVisibility(unsigned int value);
  void onParamChanged(unsigned int value) override;
};

}  // namespace UI
