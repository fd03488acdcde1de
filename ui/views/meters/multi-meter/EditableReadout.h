#pragma once

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "ui/core/Window.h"

namespace Controller {
class FloatParam;
}

namespace UI {

class Text;

// A frequency readout: the parameter's value with one decimal and the units,
// in white; a double click edits it in place. Typed values may end in "k"
// (thousands) and "hz", without a blank before either.
class EditableReadout : public Window {
 public:
  // A null parameter leaves the readout empty and inert.
  EditableReadout(Frame* frame, Window* parent, String name, Controller::FloatParam* param);
  ~EditableReadout() override;

  // "%1%2%3": "UndoPrefix", the new value with one decimal, the units.
  Signal<const String&> undoDescription;

  void setUnits(const String& units) { m_units = units; }
  const String& getUnits() const { return m_units; }
  Text* getLabel() const { return m_pLabel; }
  Controller::FloatParam* getParam() const { return m_pParam; }

  void updateText();
  // Runs the inline editor and commits what it returns.
  void beginEdit();
  // False when the text is refused or leaves the value as it is.
  bool commitText(const String& text);

  bool onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) override;

 private:
  Text* m_pLabel;
  Controller::FloatParam* m_pParam;
  String m_units;
};

}  // namespace UI
