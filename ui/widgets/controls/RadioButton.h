#pragma once

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/core/ParamView.h"
#include "ui/widgets/Button.h"

namespace UI {

class Text;

// One button of a set choosing one value of an enumeration parameter: it
// stands for its button number, shows itself selected while the parameter
// holds that number, and a click sets the parameter to it. A small square
// with a text label beside it (a sibling window).
class RadioButton : public Button, public ParamView<unsigned int> {
 public:
  // As layouts make it: unbound, number 0.
  RadioButton(Frame* frame, Window* parent, String name, const String& text);
  RadioButton(Frame* frame, Window* parent, String name, const String& keyPath, unsigned buttonNumber);
  RadioButton(Frame* frame, Window* parent, String name, Controller::EnumParam* param, unsigned buttonNumber);
  ~RadioButton() override;

  bool isSelected() const { return m_bSelected; }
  // A bound button is deselected only by its parameter taking another value.
  void setSelected(bool selected);
  // While set, the button shows itself selected for this value instead of
  // the parameter's: a value that acts in place of the parameter's. The
  // parameter keeps its value.
  void setShownValue(const checked_value<unsigned int>& value);
  const checked_value<unsigned int>& getShownValue() const { return m_shownValue; }
  // The parameter view holds a usable parameter.
  bool isBound() const { return m_bBound; }
  unsigned getButtonNumber() const { return m_uButtonNumber; }
  String getText() const;
  // The label's text; the "ButtonText" property stays as it is.
  void setText(const String& text);
  Text* getLabelWindow() const { return m_pLabel; }
  void setLabelYOffset(int offset);
  void setLabelSpacing(int spacing);
  int getLabelYOffset() const { return m_nLabelYOffset; }
  // The space between the button and its label.
  int getLabelSpacing() const { return m_nLabelSpacing; }

  // ---- Window and button operations ----------------------------------------------------
  void draw(DrawContext& dc) override;
  String getTypeName() override;
  bool isAccessibilityIgnored() override;
  void onShow() override;
  void onHide() override;
  void onEnabledChanged(bool enabled) override;
  void layoutChildren() override;
  void onAlphaChanged(unsigned char ownAlpha) override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;

  // ---- Radio button operations, in slot order ------------------------------------------
  void onParamChanged(unsigned int value) override;
  virtual void emitUndoDescription();
  virtual void fitToText();
  void onParamBound() override;

  // After the user selected this button by a click.
  Signal<> userSelected;
  // After every change of the bound parameter.
  Signal<> paramChanged;

 private:
  void init(const String& name);
  void onClicked();
  void setParamAsOneGesture();
  bool selectedFor(unsigned int paramValue) const;

  Text* m_pLabel = nullptr;
  checked_value<unsigned int> m_shownValue;
  unsigned m_uButtonNumber = 0;
  int m_nLabelYOffset = 0;
  int m_nLabelSpacing = 4;
  bool m_bBound = false;
  bool m_bSelected = false;
  bool m_bInitialised = false;
};

}  // namespace UI
