#pragma once

#include "TsBase/Util/Signal.h"
#include "ui/core/ParamView.h"
#include "ui/core/Window.h"
#include "ui/widgets/ButtonGroup.h"

namespace UI {

class SaffronProperRadioButton;

// One styled radio button per value of an enumeration parameter, children of
// this window and bound to the same parameter. Each button stands for the
// value it is filed under (the lowest value plus its index), so a range that
// does not start at 0 selects, sets and finds the right buttons. The group
// hands its undo prefix to its buttons, resets the parameter on an
// Option-click, lets Shift-clicks through to the window beneath and reports
// every click of a member. The buttons are made once, at construction.
class RadiobuttonGroup : public ButtonGroupParamView, public Window, public ParamView<unsigned int> {
 public:
  RadiobuttonGroup(Frame* frame, Window* parent, String name, Controller::EnumParam* param);
  ~RadiobuttonGroup() override;

  // The member filed under the value; null when none.
  SaffronProperRadioButton* getRadioButton(unsigned int value) const;

  Button* createButton(Frame* frame, Window* parent, const String& name, const String& caption) override;
  // Runs whenever a parameter is bound: the group and every radio button
  // child follow it. No buttons are made or removed.
  virtual void adoptParam();
  void onParamBound() override { adoptParam(); }

  Signal<void> buttonClicked;

 private:
  Window* window() { return static_cast<Window*>(this); }
};

}  // namespace UI
