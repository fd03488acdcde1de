#pragma once

#include "TsBase/Util/Signal.h"
#include "ui/core/Window.h"

namespace Controller {
class EnumParam;
}

namespace UI {

class Bitmap;
class RadiobuttonGroup;
class Text;

// The selector of one enumeration parameter of fixed frequencies: every
// value shown twice, by a row of circle buttons and a row of text buttons,
// with an image and a label, all placed by the layout. Hovering a text button
// lights the circle button of the same value. Arrow keys step with wrap-around,
// the wheel steps without, Option-click resets and Shift-click returns to the
// value held before the last change.
class FrequencySelectionGroup : public Window {
 public:
  FrequencySelectionGroup(Frame* frame, Window* parent, String name, Controller::EnumParam* param);
  ~FrequencySelectionGroup() override;

  // Binds both button rows and restarts the Shift-click memory; a null
  // parameter changes nothing.
  void setParam(Controller::EnumParam* param);
  void setupShiftABToggle(Controller::EnumParam* param);
  // Names the undo step of the present value when an undo prefix is set.
  void recordUndoStep();

  RadiobuttonGroup* getCircleButtons() const { return m_pCircleButtons; }
  RadiobuttonGroup* getTextButtons() const { return m_pTextButtons; }
  Text* getLabel() const { return m_pLabel; }
  unsigned int getCurrentValue() const { return m_uCurrentValue; }
  unsigned int getPreviousValue() const { return m_uPreviousValue; }

  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseWheel(const Point& pt, int delta, unsigned modifiers) override;
  bool onKeyDown(unsigned key, unsigned modifiers, bool isRepeat) override;

 private:
  // The parameter that the group's own input reads and sets; null when none.
  Controller::EnumParam* boundParam() const;
  void setAsOneGesture(Controller::EnumParam* param, unsigned int value);

  RadiobuttonGroup* m_pCircleButtons = nullptr;
  RadiobuttonGroup* m_pTextButtons = nullptr;
  Text* m_pLabel = nullptr;
  unsigned int m_uCurrentValue = 0;
  unsigned int m_uPreviousValue = 0;
  ScopedConnection m_valueConnection;
};

}  // namespace UI
