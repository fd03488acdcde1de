#pragma once

#include "ui/widgets/Button.h"

namespace UI {

// A radio button: a ring, filled while selected, and its caption to the
// right. A click selects it (a selected one stays selected); owners group
// radio buttons with a button group.
class RadioButton : public Button {
 public:
  RadioButton(Frame* frame, Window* parent, String name, const String& caption);
  ~RadioButton() override;

  String getLabelText() const { return m_caption; }
  // Sets the caption and fits the width to it.
  void setCaption(const String& caption);
  bool isSelected() const { return m_bSelected; }
  // Selects or deselects it without a signal.
  void setSelected(bool selected);
  // Radio buttons of this kind are never bound to a parameter.
  bool isBoundToParam() const { return false; }

  void draw(DrawContext& dc) override;
  String getTypeName() override;

  // Emitted after the user selected the button.
  Signal<> userSelected;
  // Emitted when a bound parameter changed the selection.
  Signal<> selectionChangedByParam;

 private:
  String m_caption;
  bool m_bSelected = false;
};

}  // namespace UI
