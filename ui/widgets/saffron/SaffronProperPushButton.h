#pragma once

#include "TsBase/Util/String.h"
#include "ui/widgets/controls/PushButton.h"

namespace UI {

// The styled push button: a flat rectangle with a one-pixel outline, in on
// colours while pressed and off colours otherwise, both read from the
// palette, and a centred caption. Disabled it fades to group alpha 68.
class SaffronProperPushButton : public PushButton {
 public:
  SaffronProperPushButton(Frame* frame, Window* parent, String name, String caption);
  ~SaffronProperPushButton() override;

  // ---- Window operations -------------------------------------------------------
  void draw(DrawContext& dc) override;
  // The label text when the button has a label window, else empty.
  String getAccessibilityText() override;
  void onPaletteChanged() override;

  // ---- Button and push button operations ---------------------------------------
  unsigned char getDisabledAlpha() override;
  void drawCaption(DrawContext& dc) override;
  unsigned char getImageAlpha() override;

  unsigned getOnOutlineColor() const { return m_onOutline; }
  unsigned getOffOutlineColor() const { return m_offOutline; }
  unsigned getOnFillColor() const { return m_onFill; }
  unsigned getOffFillColor() const { return m_offFill; }
  unsigned getOnTextColor() const { return m_onText; }
  unsigned getOffTextColor() const { return m_offText; }

 private:
  // Pressed by the mouse or held down by the keyboard.
  bool looksDown() const { return isPressed() || isKeyHeld(); }

  unsigned m_onOutline = 0;
  unsigned m_offOutline = 0;
  unsigned m_onFill = 0;
  unsigned m_offFill = 0;
  unsigned m_onText = 0;
  unsigned m_offText = 0;
  unsigned char m_disabledAlpha = 135;
};

}  // namespace UI
