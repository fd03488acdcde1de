#pragma once

#include "TsBase/Util/String.h"
#include "ui/core/ParamView.h"
#include "ui/core/Window.h"

namespace UI {

// A container that shows itself, and so its children, while its bool
// parameter equals "Visible When True" (true unless styled), and hides
// itself otherwise. Layouts bind it by "Controller Key Path".
class ContainerVisibleOnBool : public Window, public ParamView<bool> {
 public:
  ContainerVisibleOnBool(Frame* frame, Window* parent, const String& name);
  ~ContainerVisibleOnBool() override;

  virtual void updateVisibility(bool value);
  void onParamChanged(bool value) override;
};

}  // namespace UI
