/*
 * Shows one enumeration parameter as two parallel rows of radio buttons and lets clicks, the wheel
 * and the arrow keys change it. Each input handler asks boundParam() for the parameter, writes
 * through setAsOneGesture() and records an undo step afterwards. A listener on the parameter keeps
 * the present and the former value, whichever control made the change, and Shift-click relies on
 * that pair. A rebind through setParam() moves both rows and the listener together, so the three
 * stay on one parameter.
 */
#include "ui/widgets/product/FrequencySelectionGroup.h"

#include <cstdlib>

#include "controller/Param.h"
#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"
#include "ui/widgets/Bitmap.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/product/RadiobuttonGroup.h"
#include "ui/widgets/saffron/SaffronProperRadioButton.h"

namespace UI {

FrequencySelectionGroup::FrequencySelectionGroup(Frame* frame, Window* parent, String name,
                                                 Controller::EnumParam* param)
    : Window(frame, parent, std::move(name)) {
  setupShiftABToggle(param);
  new Bitmap(frame, this, String("Image"), LayoutFactoryMade);
  m_pLabel = new Text(frame, this, String("Label"), String(""), checked_value<unsigned int>(), LayoutCodeMade,
                      checked_value<Point>(), checked_value<unsigned int>(), checked_value<String>(), false);
  m_pLabel->setDynamicLayout(LayoutFactoryMade);
  m_pCircleButtons = new RadiobuttonGroup(frame, this, String("CircleButtons"), param);
  m_pTextButtons = new RadiobuttonGroup(frame, this, String("TextButtons"), param);
  // A click on a member button gives the focus to this group, so that the arrow keys arrive at
  // onKeyDown() below.
  for (RadiobuttonGroup* group : {m_pCircleButtons, m_pTextButtons})
    group->buttonClicked.connect(this, [this]() { setFocus(); });

  // The buttons are filed under the parameter's values, from the lowest.
  const unsigned int lowest = param ? param->getRange().min : 0u;
  const unsigned int count = static_cast<unsigned int>(m_pTextButtons->getButtonCount());
  // With a lowest value of 3 and four text buttons, the loop asks both rows for the values 3 to 6.
  // A value without a button in either row gets no hover link.
  for (unsigned int i = 0; i < count; ++i) {
    SaffronProperRadioButton* text = m_pTextButtons->getRadioButton(lowest + i);
    SaffronProperRadioButton* circle = m_pCircleButtons->getRadioButton(lowest + i);
    if (!text || !circle) continue;
    // Tracked by the circle button: the link ends with either button.
    text->hoverChanged.connect(circle, [circle](bool hover) {
      circle->setExternalHover(hover);
      circle->invalidate();
    });
  }

  // The prefix travels in two steps: from here to the rows, and from each row's own listener to
  // its radio buttons.
  getPropertyChangedSignal("UndoPrefix").connect(this, [this]() {
    const String prefix = getProperty<String>("UndoPrefix").value_or(String(""));
    m_pCircleButtons->setProperty<String>("UndoPrefix", prefix);
    m_pTextButtons->setProperty<String>("UndoPrefix", prefix);
  });
  setDynamicLayout(LayoutFactoryMade);
}

FrequencySelectionGroup::~FrequencySelectionGroup() = default;

void FrequencySelectionGroup::setParam(Controller::EnumParam* param) {
  if (!param) return;
  m_pCircleButtons->ParamView<unsigned int>::setParam(param);
  m_pTextButtons->ParamView<unsigned int>::setParam(param);
  setupShiftABToggle(param);
  invalidate();
}

void FrequencySelectionGroup::setupShiftABToggle(Controller::EnumParam* param) {
  if (!param) return;
  // Both start at the present value, so a Shift-click before the first change writes the value
  // already held and records no undo step.
  m_uCurrentValue = m_uPreviousValue = param->get();
  // Changes of the parameter bound before must no longer reach the two remembered values.
  m_valueConnection.disconnect();
  m_valueConnection = param->valueChanged.connect(this, [this](const unsigned int& value) {
    // The old value is saved before it is overwritten. A change from 2 to 5 leaves 2 as previous
    // and 5 as current; a Shift-click then writes 2, which makes 5 the previous value, so repeated
    // Shift-clicks swap between the two.
    m_uPreviousValue = m_uCurrentValue;
    m_uCurrentValue = value;
  });
}

Controller::EnumParam* FrequencySelectionGroup::boundParam() const {
  // The circle row answers for both rows, since they are bound together. A row on its default
  // controller counts as having no parameter.
  if (!m_pCircleButtons || m_pCircleButtons->hasDefaultController()) return nullptr;
  return m_pCircleButtons->getParam();
}

// The value comes in as a copy: a Shift-click passes m_uPreviousValue, which the listener
// overwrites while the write is under way.
void FrequencySelectionGroup::setAsOneGesture(Controller::EnumParam* param, unsigned int value) {
  param->setInOneGesture(value);
}

void FrequencySelectionGroup::recordUndoStep() {
  const String prefix = getProperty<String>("UndoPrefix").value_or(String(""));
  Controller::EnumParam* param = boundParam();
  if (prefix.IsEmpty() || !param) return;
  const String units = getProperty<String>("UndoUnits").value_or(String(""));
  // The units follow the item name directly: prefix "Rate", item "50" and units " Hz" give "Rate:
  // 50 Hz". The name is that of the value held now, so callers must write the parameter first.
  getUndoStepSignal()(String("%1: %2%3").Arg(prefix).Arg(param->getItemName(param->get())).Arg(units));
}

// ---- Input ---------------------------------------------------------------------------------------

bool FrequencySelectionGroup::onMouseLeftPress(const Point&, unsigned modifiers) {
  setFocus();
  Controller::EnumParam* param = boundParam();
  if (!param) return false;
  const unsigned int before = param->get();
  // Alt is asked for separately from the modifiers and wins when Shift is held too. A plain click
  // on the group changes no value.
  if (isAltKeyDown())
    setAsOneGesture(param, param->getDefault());
  else if (modifiers & EventFlagShift)
    setAsOneGesture(param, m_uPreviousValue);
  if (param->get() != before) recordUndoStep();
  return true;
}

bool FrequencySelectionGroup::onMouseWheel(const Point&, int delta, unsigned) {
  Controller::EnumParam* param = boundParam();
  // Only a delta of exactly 120 or -120 is taken; another size is reported as unhandled and does
  // not move the focus.
  if (std::abs(delta) != 120 || !param) return false;
  setFocus();
  const value_range<unsigned int> range = param->getRange();
  const unsigned int value = param->get();
  // At either end the wheel event is used up without a change. The test must precede the
  // subtraction, because the value is unsigned and 0 - 1 would wrap to the largest number.
  if ((delta < 0 && value <= range.min) || (delta > 0 && value >= range.max)) return true;
  setAsOneGesture(param, delta > 0 ? value + 1 : value - 1);
  if (param->get() != value) recordUndoStep();
  return true;
}

bool FrequencySelectionGroup::onKeyDown(unsigned key, unsigned, bool) {
  Controller::EnumParam* param = boundParam();
  if (!param) return false;
  const value_range<unsigned int> range = param->getRange();
  const unsigned int value = param->get();
  unsigned int next = value;
  switch (key) {
    case KEY_LEFT:
    case KEY_DOWN:
      // In a range of 0 to 4, stepping down from 0 gives 4 and stepping up from 4 gives 0.
      next = value <= range.min ? range.max : value - 1;
      break;
    case KEY_UP:
    case KEY_RIGHT:
      next = value >= range.max ? range.min : value + 1;
      break;
    default:
      return false;
  }
  // Happens when the range holds a single value: the key is used up, but nothing is written or
  // recorded.
  if (next == value) return true;
  setAsOneGesture(param, next);
  recordUndoStep();
  return true;
}

}  // namespace UI
