/*
 * Draws a toggle as a flat frame, body and caption in one palette colour. The parameter's state is
 * read through isOn at every draw, so no copy of it is kept here, while the colour is stored and
 * re-read on a palette change.
 */
#include "ui/widgets/saffron/SaffronDialogOnOffButton.h"

#include "ui/graphics/DrawContext.h"
#include "ui/widgets/saffron/ButtonLook.h"

namespace UI {

SaffronDialogOnOffButton::SaffronDialogOnOffButton(Frame* frame, Window* parent, String name, String caption,
                                                   Controller::BoolParam* param)
    : OnOffButton(frame, parent, std::move(name), param) {
  addStyleClass("SaffronDialogOnOffButton");
  m_color = getPaletteColor("TouchscreenPrimaryColor").value_or(0u);
  setCaption(caption);
  onPaletteChanged();
}

SaffronDialogOnOffButton::~SaffronDialogOnOffButton() = default;

void SaffronDialogOnOffButton::onPaletteChanged() {
  m_color = getPaletteColor("TouchscreenPrimaryColor").value_or(0u);
  invalidate();
}

void SaffronDialogOnOffButton::draw(DrawContext& dc) {
  const unsigned char a = getEffectiveAlpha();
  const Rect r = getLocalRect();
  dc.fillRect(r, 0, m_color, ButtonLook::scaledAlpha(128, a));
  // The body goes from 38 to 102 of 255 when on, before the window's alpha is applied.
  dc.fillRect(r, 1, m_color, ButtonLook::scaledAlpha(isOn() ? 102 : 38, a));
  const String caption = getCaption();
  if (!caption.IsEmpty())
    ButtonLook::drawTextInBox(dc, ButtonLook::canvasFont(*this, 0), r, Point(0, 0), caption, m_color,
                              ButtonLook::scaledAlpha(191, a), 1, 1);
  // Skips OnOffButton's own draw.
  Window::draw(dc);
}

}  // namespace UI
