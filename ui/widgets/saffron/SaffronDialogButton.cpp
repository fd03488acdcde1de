/*
 * Paints a combo button as a flat frame, body and caption in one palette colour, each at its own
 * alpha combined with the window's effective alpha. Both constructors read the colour and the
 * alphas once; a palette change re-reads only the colour, and draw works from these stored values.
 */
#include "ui/widgets/saffron/SaffronDialogButton.h"

#include "ui/graphics/DrawContext.h"
#include "ui/widgets/controls/MultiText.h"
#include "ui/widgets/saffron/ButtonLook.h"

namespace UI {

SaffronDialogButton::SaffronDialogButton(Frame* frame, Window* parent, String name, Controller::EnumParam* param,
                                         String text)
    : ComboButton(frame, parent, std::move(name), param) {
  addStyleClass("SaffronDialogButton");
  m_color = getPaletteColor("DialogButtonColor").value_or(0u);
  // An empty text leaves the property untouched.
  if (!text.IsEmpty()) setProperty<String>("Label Text", text);
  readAlphas();
}

SaffronDialogButton::SaffronDialogButton(Frame* frame, Window* parent, String name, String label)
    : ComboButton(frame, parent, std::move(name), nullptr) {
  addStyleClass("SaffronDialogButton");
  m_color = getPaletteColor("DialogButtonColor").value_or(0u);
  // The stand-alone parameter names its value; the label alone is the caption.
  setCaptionText(label);
  readAlphas();
}

SaffronDialogButton::~SaffronDialogButton() = default;

// The fallbacks serve a palette without the entry: out of 255 they are about 50, 40, 15 and 75
// percent. The header's getters call get() on these members, so this must run in each constructor.
void SaffronDialogButton::readAlphas() {
  m_borderAlpha = checked_value<unsigned char>(getPaletteAlpha("DialogBorderAlpha").value_or(128));
  m_pressedAlpha = checked_value<unsigned char>(getPaletteAlpha("DialogButtonPressedAlpha").value_or(102));
  m_unpressedAlpha = checked_value<unsigned char>(getPaletteAlpha("DialogButtonUnpressedAlpha").value_or(38));
  m_textAlpha = checked_value<unsigned char>(getPaletteAlpha("DialogTextAlpha").value_or(191));
}

void SaffronDialogButton::onPaletteChanged() {
  m_color = getPaletteColor("DialogButtonColor").value_or(0u);
  // The label window can be null, and is then skipped.
  if (MultiText* label = getLabelWindow())
    label->setProperty<unsigned int>("Color", getPaletteColor("LabelTextColor").value_or(0u));
  invalidate();
}

void SaffronDialogButton::draw(DrawContext& dc) {
  const unsigned char a = getEffectiveAlpha();
  const Rect r = getLocalRect();
  dc.fillRect(r, 0, m_color, ButtonLook::scaledAlpha(m_borderAlpha.value_or(128), a));
  dc.fillRect(r, 1, m_color,
              ButtonLook::scaledAlpha(isPressed() ? m_pressedAlpha.value_or(102) : m_unpressedAlpha.value_or(38), a));
  const String caption = getCaptionText();
  if (!caption.IsEmpty())
    ButtonLook::drawTextInBox(dc, ButtonLook::canvasFont(*this, getCaptionFont()), r, Point(0, 0), caption, m_color,
                              ButtonLook::scaledAlpha(m_textAlpha.value_or(191), a), 1, 1);
  // Calls Window's draw directly, so whatever ComboButton would paint itself is left out; it comes
  // last, above the frame, body and caption.
  Window::draw(dc);
}

}  // namespace UI
