#pragma once

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"
#include "ui/widgets/ComboButton.h"

namespace UI {

// A dialog's flat button: a frame and a body in one palette colour at
// alphas of their own (the body stronger while pressed) and a centred
// caption. It keeps the combo button's input and binding.
class SaffronDialogButton : public ComboButton {
 public:
  // Bound to a parameter; a non-empty text becomes the "Label Text".
  SaffronDialogButton(Frame* frame, Window* parent, String name, Controller::EnumParam* param, String text);
  // Unbound, with the label as its caption.
  SaffronDialogButton(Frame* frame, Window* parent, String name, String label);
  ~SaffronDialogButton() override;

  void draw(DrawContext& dc) override;
  // Re-reads the colour and recolours the label; the alphas stay.
  void onPaletteChanged() override;

  unsigned getButtonColor() const { return m_color; }
  unsigned char getBorderAlpha() const { return m_borderAlpha.get(); }
  unsigned char getPressedAlpha() const { return m_pressedAlpha.get(); }
  unsigned char getUnpressedAlpha() const { return m_unpressedAlpha.get(); }
  unsigned char getTextAlpha() const { return m_textAlpha.get(); }

 private:
  void readAlphas();

  unsigned m_color = 0;
  checked_value<unsigned char> m_borderAlpha;
  checked_value<unsigned char> m_pressedAlpha;
  checked_value<unsigned char> m_unpressedAlpha;
  checked_value<unsigned char> m_textAlpha;
};

}  // namespace UI
