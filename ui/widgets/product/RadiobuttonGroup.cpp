/*
 * Makes the styled radio buttons of one enumeration parameter and keeps them bound to it.
 * Construction creates the buttons through createButton(), which wires their clicks to
 * buttonClicked, and a later binding runs adoptParam(), which moves the existing buttons to the
 * new parameter.
 */
#include "ui/widgets/product/RadiobuttonGroup.h"

#include "controller/Param.h"
#include "ui/widgets/controls/RadioButton.h"
#include "ui/widgets/saffron/SaffronProperRadioButton.h"

namespace UI {

RadiobuttonGroup::RadiobuttonGroup(Frame* frame, Window* parent, String name, Controller::EnumParam* param)
    : ButtonGroupParamView(frame, parent, name, param),
      Window(frame, parent, name),
      ParamView<unsigned int>(static_cast<Window*>(this), param) {
  setDynamicLayout(LayoutFactoryMade);
  createButtons();
  Window* self = window();
  getPropertyChangedSignal("UndoPrefix").connect(self, [self]() {
    const String prefix = self->getProperty<String>("UndoPrefix").value_or(String(""));
    // The children are looked up when the prefix changes, and those that are not radio buttons are
    // passed over.
    for (Window* child : self->getChildren())
      if (dynamic_cast<RadioButton*>(child)) child->setProperty<String>("UndoPrefix", prefix);
  });
}

RadiobuttonGroup::~RadiobuttonGroup() = default;

SaffronProperRadioButton* RadiobuttonGroup::getRadioButton(unsigned int value) const {
  return dynamic_cast<SaffronProperRadioButton*>(getButton(value));
}

Button* RadiobuttonGroup::createButton(Frame* frame, Window*, const String& name, const String&) {
  Controller::EnumParam* param = hasDefaultController() ? nullptr : getParam();
  // Numbered by the value it is filed under, as the IDs are.
  const unsigned int lowest = param ? param->getRange().min : 0u;
  // The buttons made so far give the index: with a lowest value of 3 and two buttons present, the
  // next one stands for 5. This needs each button to be counted before the next is made.
  const unsigned int number = lowest + static_cast<unsigned int>(getButtonCount());
  auto* button = new SaffronProperRadioButton(frame, window(), name, String(""), param, number,
                                              checked_value<unsigned int>());
  button->setUnselectedLabelAlpha(255);
  button->setDynamicLayout(LayoutFactoryMade);
  // The owner takes the focus instead, as FrequencySelectionGroup does on buttonClicked.
  button->takeFocusOnClick = false;
  button->clicked.forwardTo(buttonClicked);
  // The parameter is fetched at the click, not captured here, because adoptParam() may have bound
  // another one since.
  button->optionClicked.connect(button, [this]() {
    if (hasDefaultController()) return;
    Controller::EnumParam* bound = getParam();
    bound->setInOneGesture(bound->getDefault());
  });
  button->setProperty<bool>("Ignore Shift Click", true);
  return button;
}

void RadiobuttonGroup::adoptParam() {
  // On a default controller the radio buttons are left with the parameter they had.
  if (hasDefaultController()) return;
  Controller::EnumParam* param = getParam();
  if (!param) return;
  setEnumParam(param);
  for (Window* child : window()->getChildren())
    if (RadioButton* radio = dynamic_cast<RadioButton*>(child)) radio->setParam(param);
}

}  // namespace UI
