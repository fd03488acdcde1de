/*
 * Draws a rounded button whose frame, fill and opacity depend on whether it looks pressed. Colour
 * setters write properties; the handlers connected in the constructor copy the two state fills
 * into members, which draw reads, falling back to the general fill colour while they are unset.
 */
#include "ui/widgets/simple/SimplePushButton.h"

#include <algorithm>

#include "TsBase/Util/PropertyTypes.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/Font.h"

namespace UI {

namespace {
const char* const kBorderType = "Border Type";
const char* const kColorFillOn = "Color Fill On";
const char* const kColorFillOff = "Color Fill Off";
const unsigned int kGrey = 0xFF888888u;
const unsigned int kBlack = 0xFF000000u;
}  // namespace

SimplePushButton::SimplePushButton(Frame* frame, Window* parent, String name, checked_value<String> caption,
                                   checked_value<String> label)
    : PushButton(frame, parent, std::move(name), caption, label) {
  addStyleClass("SimplePushButton");
  m_borders = std::make_unique<Borders>(this, Borders::RoundedRectShadowBottomRight, checked_value<unsigned int>(kBlack));
  namespace T = Util::PropertyTypeName;
  addStyledProperty<int>(kBorderType, T::Int(), static_cast<int>(Borders::RoundedRectShadowBottomRight));
  getPropertyChangedSignal(kBorderType).connect(this, [this]() {
    m_borders->setStyle(static_cast<Borders::BorderStyle>(getProperty<int>(kBorderType).value_or(0)));
    invalidate();
  });
  addStyledProperty<unsigned int>(kColorFillOn, T::Color(), kGrey);
  // Connected after the property was added, so the grey it starts with does not reach
  // m_colorFillOn. The member stays unset until the property changes, and until then draw uses its
  // fallback; the off colour works the same way.
  getPropertyChangedSignal(kColorFillOn).connect(this, [this]() {
    m_colorFillOn = getProperty<unsigned int>(kColorFillOn);
    invalidate();
  });
  addStyledProperty<unsigned int>(kColorFillOff, T::Color(), kGrey);
  getPropertyChangedSignal(kColorFillOff).connect(this, [this]() {
    m_colorFillOff = getProperty<unsigned int>(kColorFillOff);
    invalidate();
  });
  setProperty<unsigned int>("Fill Color", kGrey);
  setProperty<unsigned int>("Caption Color", kBlack);
  setProperty<unsigned int>("Border Color", kBlack);
}

SimplePushButton::~SimplePushButton() { m_borders.reset(); }

void SimplePushButton::setColorFillOn(unsigned int color) { setProperty<unsigned int>(kColorFillOn, color); }
void SimplePushButton::setColorFillOff(unsigned int color) { setProperty<unsigned int>(kColorFillOff, color); }
void SimplePushButton::setBorderColor(unsigned int color) { setProperty<unsigned int>("Border Color", color); }
void SimplePushButton::setCaptionColor(unsigned int color) { setProperty<unsigned int>("Caption Color", color); }

// A button that holds the mouse capture also looks pressed, even if isPressed says no. In
// MODE_TOGGLEONMOUSEPRESS the capture is ignored and isPressed alone decides.
bool SimplePushButton::looksPressed() const {
  if (isPressed()) return true;
  return m_pFrame && m_pFrame->getCaptureWindow() == this && getMode() != MODE_TOGGLEONMOUSEPRESS;
}

void SimplePushButton::draw(DrawContext& dc) {
  const int W = getWidth() - 1, H = getHeight() - 1;
  const int alpha = getEffectiveAlpha();
  // Stays the same in both states and fits inside the pressed frame. A button of 60 by 20 has W =
  // 59 and H = 19, so the fill covers columns 1 to 56 and rows 1 to 16.
  const Rect fill(1, W - 3, 1, H - 3);
  // The fill colour's own alpha byte plays no part: the alpha argument rules.
  if (!looksPressed()) {
    const unsigned int color = m_colorFillOff.valid() ? m_colorFillOff.get() : getFillColor();
    // Without a colour of its own the state is told by opacity: an alpha of 200 becomes 136 here
    // and 255 when pressed, where 264 is capped. A state colour is drawn with the alpha unchanged.
    const int a = m_colorFillOff.valid() ? alpha : std::max(0, alpha - 64);
    dc.drawRoundRect(fill, 2, 1, color, static_cast<unsigned char>(a));
    m_borders->setRect(Rect(0, W, 0, H));
    m_borders->setStyle(Borders::RoundedRectShadowBottomRight);
  } else {
    const unsigned int color = m_colorFillOn.valid() ? m_colorFillOn.get() : getFillColor();
    const int a = m_colorFillOn.valid() ? alpha : std::min(255, alpha + 64);
    dc.drawRoundRect(fill, 2, 1, color, static_cast<unsigned char>(a));
    // Two pixels smaller at the right and bottom, the room the shadow takes in the other state, so
    // the box itself does not move.
    m_borders->setRect(Rect(0, W - 2, 0, H - 2));
    m_borders->setStyle(Borders::RoundedRect);
  }
  m_borders->draw(dc);

  const String caption = getCaptionText();
  if (caption.IsEmpty()) return;
  Canvas* canvas = getCanvas();
  Font* font = canvas ? canvas->getFont(checked_value<unsigned int>(0u)) : nullptr;
  if (!font) return;
  // Centred in the box without its shadow, which is W - 1 pixels wide. With W = 59 and a caption
  // of 30, x is (58 - 30) / 2 = 14, pressed or not.
  const int x = (W - 1 - font->getTextWidth(caption)) / 2;
  const int y = (H - 1 - font->getLineHeight()) / 2;
  dc.drawText(font, Point(x, y), caption, getCaptionColor(), static_cast<unsigned char>(alpha));
}

}  // namespace UI
