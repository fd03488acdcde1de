#pragma once

#include "ui/widgets/CheckBox.h"

namespace UI {

// The plain skin's check box: an outlined square as tall as the window in
// its "Color", filled inside while checked. It keeps its value in its own
// parameter, takes no keyboard input and shows no focus frame.
class SimpleCheckBox : public CheckBox {
 public:
  SimpleCheckBox(Frame* frame, Window* parent, String name, const String& label);
  ~SimpleCheckBox() override;

  void draw(DrawContext& dc) override;
  Rect getFocusRect() override;
  void onEnabledChanged(bool enabled) override;
  bool onKeyDown(unsigned key, unsigned modifiers, bool isRepeat) override;
  bool onKeyUp(unsigned key, unsigned modifiers) override;
  bool onCharacter(unsigned character, unsigned modifiers, bool isRepeat) override;
};

}  // namespace UI
