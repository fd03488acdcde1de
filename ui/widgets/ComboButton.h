#pragma once

#include <memory>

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

  // Two cycle arrows for the left and right ends; none by default. The
  // button keeps copies of its own, tinted with the caption colour at each
  // palette refresh. Subclasses that show them call drawCycleOverlays.
  void setCycleOverlays(const std::shared_ptr<DIBits>& left, const std::shared_ptr<DIBits>& right);
  const std::shared_ptr<DIBits>& getLeftCycleOverlay() const { return m_leftCycle; }
  const std::shared_ptr<DIBits>& getRightCycleOverlay() const { return m_rightCycle; }
  // Each arrow 3 pixels in from its end, centred vertically, at the
  // window's alpha while enabled and at 68 while disabled.
  void drawCycleOverlays(DrawContext& dc);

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
  void tintCycleOverlays();

  std::shared_ptr<DIBits> m_leftCycle;
  std::shared_ptr<DIBits> m_rightCycle;
};

}  // namespace UI
