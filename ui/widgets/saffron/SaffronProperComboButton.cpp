/*
 * Paints a combo button as a flat outlined rectangle and hangs its label off the left side.
 * onPaletteChanged caches the colours, partly here and partly through the base's store calls, and
 * draw picks the pressed or the normal set from that cache. The constructor runs the refresh once,
 * so the first draw already has colours.
 */
#include "ui/widgets/saffron/SaffronProperComboButton.h"

#include "ui/core/NamedEnumTypes.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/widgets/controls/MultiText.h"
#include "ui/widgets/saffron/ButtonLook.h"

namespace UI {

SaffronProperComboButton::SaffronProperComboButton(Frame* frame, Window* parent, String name,
                                                   Controller::EnumParam* param)
    : ComboButton(frame, parent, std::move(name), param) {
  addStyleClass("SaffronProperComboButton");
  setLabelJustification(JustificationRight);
  setCycleOverlays(loadEmbeddedImage(String("UI/png/SaffronProperComboButtonCycleLeft.png")),
                   loadEmbeddedImage(String("UI/png/SaffronProperComboButtonCycleRight.png")));
  onPaletteChanged();
}

SaffronProperComboButton::~SaffronProperComboButton() = default;

void SaffronProperComboButton::onPaletteChanged() {
  // A name the palette lacks yields 0, whose alpha byte is zero too.
  m_outlineNormal = getPaletteColor("ComboButtonOutlineNormalColor").value_or(0u);
  m_outlinePressed = getPaletteColor("ComboButtonOutlinePressedColor").value_or(0u);
  m_fillNormal = getPaletteColor("ComboButtonFillNormalColor").value_or(0u);
  m_fillPressed = getPaletteColor("ComboButtonFillPressedColor").value_or(0u);
  storeCaptionColor(getPaletteColor("ComboButtonCaptionNormalColor").value_or(0u));
  m_captionPressed = getPaletteColor("ComboButtonCaptionPressedColor").value_or(0u);
  storeLabelColor(getPaletteColor("ComboButtonLabelColor").value_or(0u));
  ComboButton::onPaletteChanged();
}

unsigned SaffronProperComboButton::getCaptionColor() {
  return isPressed() ? m_captionPressed : PushButton::getCaptionColor();
}

void SaffronProperComboButton::draw(DrawContext& dc) {
  const unsigned char a = getEffectiveAlpha();
  const int w = getWidth(), h = getHeight();
  const bool pressed = isPressed();
  const unsigned outline = pressed ? m_outlinePressed : m_outlineNormal;
  const unsigned fill = pressed ? m_fillPressed : m_fillNormal;
  // Rect takes left, right, top, bottom with inclusive ends. At 62 by 16 the outline covers
  // columns 0 to 61 and rows 0 to 15, the fill columns 1 to 60 and rows 1 to 14, so the outline
  // ring stays visible.
  dc.fillRect(Rect(0, w - 1, 0, h - 1), 0, outline, ButtonLook::colorAlpha(outline, a));
  dc.fillRect(Rect(1, w - 2, 1, h - 2), 1, fill, ButtonLook::colorAlpha(fill, a));
  PushButton::drawCaption(dc);
  Window::draw(dc);
  drawCycleOverlays(dc);
  drawImage(dc);
}

void SaffronProperComboButton::layoutChildren() {
  MultiText* label = getLabelWindow();
  if (!label) return;
  const Point offset = ButtonLook::propertyOffset(getLabelOffset());
  const int wl = label->getWidth(), hl = label->getHeight();
  // Puts the label's last column 6 pixels left of the button's left edge, shifted by the offset.
  // With m_rect.left 100, no offset and a label 40 wide, x is 100 - 6 - 39 = 55 and the last
  // column is 94.
  const int x = m_rect.left + offset.x - 6 - (wl - 1);
  label->setBounds(x, label->getRect().top, wl, hl);
  label->setBounds(x, m_rect.top + getHeight() / 2 + offset.y - hl / 2, wl, hl);
}

}  // namespace UI
