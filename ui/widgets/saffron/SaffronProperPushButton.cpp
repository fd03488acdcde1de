/*
 * Paints a push button from cached palette colours and centres its caption. onPaletteChanged
 * reloads the colours, then drops or recolours whatever was made with the old ones: the
 * prerendered caption, the label and the icon. draw renews the prerendered caption first, because
 * drawCaption prefers that bitmap and falls back to drawing the text itself.
 */
#include "ui/widgets/saffron/SaffronProperPushButton.h"

#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/controls/MultiText.h"
#include "ui/widgets/saffron/ButtonLook.h"

namespace UI {

namespace {
unsigned paletteColor(const Window& w, const char* name) { return w.getPaletteColor(String(name)).value_or(0u); }
}  // namespace

SaffronProperPushButton::SaffronProperPushButton(Frame* frame, Window* parent, String name, String caption)
    : PushButton(frame, parent, std::move(name), checked_value<String>(caption), checked_value<String>()) {
  addStyleClass("SaffronProperPushButton");
  m_disabledAlpha = 68;
  setBounds(m_rect.left, m_rect.top, 62, 16);
  onPaletteChanged();
}

SaffronProperPushButton::~SaffronProperPushButton() = default;

unsigned char SaffronProperPushButton::getDisabledAlpha() { return m_disabledAlpha; }

String SaffronProperPushButton::getAccessibilityText() {
  return getLabelWindow() ? getLabelText() : String("");
}

unsigned char SaffronProperPushButton::getImageAlpha() {
  // The image fades with the alpha of the text colour as well as the button's own, so icon and
  // caption stay equally strong.
  return ButtonLook::colorAlpha(isPressed() ? m_onText : m_offText, getEffectiveAlpha());
}

void SaffronProperPushButton::onPaletteChanged() {
  m_onText = paletteColor(*this, "ButtonOnTextColor");
  m_offText = paletteColor(*this, "ButtonOffTextColor");
  m_onOutline = paletteColor(*this, "ButtonOnOutlineColor");
  m_offOutline = paletteColor(*this, "ButtonOffOutlineColor");
  m_onFill = paletteColor(*this, "ButtonOnFillColor");
  m_offFill = paletteColor(*this, "ButtonOffFillColor");
  // The bitmap holds the old text colour; updatePrerenderedCaption in draw gets the chance to make
  // a new one.
  dropPrerenderedCaption();
  invalidate();
  if (MultiText* label = getLabelWindow())
    label->setProperty<unsigned int>("Color", paletteColor(*this, "LabelTextColor"));
  // The icon may come from the image cache: tint a copy of our own.
  if (const std::shared_ptr<DIBits>& icon = getImage())
    setImages(icon->tinted(getCaptionColor(), false), getPressedImage(), getImageOffset(), getPressedImageOffset());
}

void SaffronProperPushButton::draw(DrawContext& dc) {
  updatePrerenderedCaption();
  const unsigned char a = getEffectiveAlpha();
  const int w = getWidth(), h = getHeight();
  const unsigned outline = looksDown() ? m_onOutline : m_offOutline;
  const unsigned fill = looksDown() ? m_onFill : m_offFill;
  dc.fillRect(Rect(0, w - 1, 0, h - 1), 0, outline, ButtonLook::colorAlpha(outline, a));
  dc.fillRect(Rect(1, w - 2, 1, h - 2), 1, fill, ButtonLook::colorAlpha(fill, a));
  drawCaption(dc);
  Window::draw(dc);
  drawImage(dc);
}

void SaffronProperPushButton::drawCaption(DrawContext& dc) {
  const int w = getWidth(), h = getHeight();
  if (const std::shared_ptr<DIBits>& bitmap = getPrerenderedCaption()) {
    // Centres the bitmap: one 40 wide on a button 62 wide starts at column 11. A bitmap wider than
    // the button gets a negative start and hangs over both sides.
    dc.drawDIBits(bitmap.get(), bitmap->getRect(),
                  Point((w - bitmap->getWidth()) / 2, (h - bitmap->getHeight()) / 2), getEffectiveAlpha());
    return;
  }
  String caption = getCaptionText();
  if (caption.IsEmpty()) return;
  Font* font = ButtonLook::canvasFont(*this, getCaptionFont());
  if (!font) return;
  // Shortens the text only when the ellipsis is enabled and the text is wider than the button;
  // otherwise it is drawn at full length.
  if (isEllipsisEnabled() && font->getTextWidth(caption) > w) caption = font->truncateText(caption, w);
  const unsigned color = isPressed() ? m_onText : m_offText;
  ButtonLook::drawTextInBox(dc, font, Rect(0, w - 1, 0, h - 1), Point(0, 0), caption, color,
                            ButtonLook::colorAlpha(color, getEffectiveAlpha()), 1, 1);
}

}  // namespace UI
