/*
 * Draws a combo button as a plain rounded fill with its caption and an ellipsis image, using the
 * base's colours but not its drawing.
 */
#include "ui/widgets/product/TavroComboButton.h"

#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/widgets/saffron/ButtonLook.h"

namespace UI {

TavroComboButton::TavroComboButton(Frame* frame, Window* parent, String name, Controller::EnumParam* param)
    : SaffronProperComboButton(frame, parent, std::move(name), param),
      m_ellipsis(loadEmbeddedImage(String("UI/png/combo_button_ellipsis.png"))) {
  addStyleClass("TavroComboButton");
}

TavroComboButton::~TavroComboButton() = default;

void TavroComboButton::draw(DrawContext& dc) {
  const int w = getWidth(), h = getHeight();
  const unsigned char alpha = getEffectiveAlpha();
  const unsigned fill = isPressed() ? getFillPressedColor() : getFillNormalColor();
  dc.drawRoundRect(Rect(0, w - 1, 0, h - 1), 2, 1, fill, ButtonLook::scaledAlpha(fill >> 24, alpha));
  PushButton::drawCaption(dc);
  // A button 80 by 30 with an image 10 wide puts it at x = 68, leaving two pixels free on the
  // right, and y = 21. A missing image is skipped.
  if (m_ellipsis)
    dc.drawDIBits(m_ellipsis.get(), m_ellipsis->getRect(), Point(w - 2 - m_ellipsis->getWidth(), h / 2 + 6), alpha);
  Window::draw(dc);
}

}  // namespace UI
