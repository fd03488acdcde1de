#pragma once

#include "ui/core/ParamView.h"
#include "ui/widgets/controls/PushButton.h"

namespace UI {

// A push button for an enumeration parameter whose caption is the current
// value's text: a click steps to the next value (wrapping to the minimum),
// a right click or Shift with the activation key to the previous one
// (wrapping to the maximum), an Option-click resets to the default. Every
// step that changes the value names an undo step.
class ComboButton : public PushButton, public ParamView<unsigned int> {
 public:
  ComboButton(Frame* frame, Window* parent, String name, Controller::EnumParam* param);
  ~ComboButton() override;

  void step(bool forward);
  void resetToDefault();

  // ---- Push button and window operations -------------------------------------
  String getUndoValueText() override;
  void draw(DrawContext& dc) override;
  String getAccessibilityText() override;
  void onPaletteChanged() override;

  // ---- Combo button operations, in slot order ----------------------------------
  // Drawn over the push button; nothing here.
  virtual void drawOverlay(DrawContext& dc);
  // The caption becomes the current value's text.
  virtual void updateCaption();

  void onParamChanged(unsigned int value) override;

 private:
  void setAsOneGesture(unsigned int value);
};

}  // namespace UI
