#pragma once

#include "TsBase/Util/String.h"
#include "ui/widgets/ComboButton.h"

namespace UI {

// The styled combo button: a flat rectangle with a one-pixel outline whose
// outline, fill and caption colours come from the palette and switch with
// the mouse press, cycle arrows at both ends, and the label at the left,
// right-justified and centred on the button.
class SaffronProperComboButton : public ComboButton {
 public:
  SaffronProperComboButton(Frame* frame, Window* parent, String name, Controller::EnumParam* param);
  ~SaffronProperComboButton() override;

  // ---- Window and push button operations ------------------------------------------
  void draw(DrawContext& dc) override;
  void layoutChildren() override;
  void onPaletteChanged() override;
  // The pressed caption colour while pressed by the mouse, else the push button's.
  unsigned getCaptionColor() override;

  unsigned getOutlineNormalColor() const { return m_outlineNormal; }
  unsigned getOutlinePressedColor() const { return m_outlinePressed; }
  unsigned getFillNormalColor() const { return m_fillNormal; }
  unsigned getFillPressedColor() const { return m_fillPressed; }
  unsigned getCaptionPressedColor() const { return m_captionPressed; }

 private:
  unsigned m_outlineNormal = 0;
  unsigned m_outlinePressed = 0;
  unsigned m_fillNormal = 0;
  unsigned m_fillPressed = 0;
  unsigned m_captionPressed = 0;
};

}  // namespace UI
