/*
 * Draws a two-state button either from images or from palette colours. All constructors go through
 * init, which sets the flags, registers the style properties with their handlers and loads the
 * colours. draw first looks for an image of the current state; without one it picks on or off
 * colours, lets a running pulse replace them, and paints fill, outline, caption lines and
 * indicator bar in that order.
 */
#include "ui/widgets/saffron/SaffronProperOnOffButton.h"

#include <vector>

#include "TsBase/Util/PropertyTypes.h"
#include "ui/core/Canvas.h"
#include "ui/core/NamedEnumTypes.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/saffron/ButtonLook.h"

namespace UI {

namespace {
const char* const kCircleRadius = "Draw Circle Radius";
const char* const kCircleWidth = "Draw Circle Width";
const char* const kShowOffBits = "Show Off Bits When Disabled";
const char* const kButtonMode = "Button Mode";

// A null image and one with no width or height both count as absent, which sends draw on to the
// flat look.
bool hasPixels(const std::shared_ptr<Image>& image) {
  return image && image->getWidth() > 0 && image->getHeight() > 0;
}

// Per red, green and blue channel (a x (255 - p) + b x p + 128) >> 8, opaque.
unsigned mix(unsigned a, unsigned b, unsigned p) {
  unsigned out = 0xFF000000u;
  for (int shift : {0, 8, 16}) {
    const unsigned ca = (a >> shift) & 0xFFu, cb = (b >> shift) & 0xFFu;
    // With a channel going from 0 to 255 and p = 128 this gives (255 x 128 + 128) >> 8 = 128. At p
    // = 255 it gives 254, not 255, so the end colour is never met exactly; draw uses the plain
    // colours there instead.
    out |= (((ca * (255u - p) + cb * p + 128u) >> 8) & 0xFFu) << shift;
  }
  return out;
}
}  // namespace

SaffronProperOnOffButton::SaffronProperOnOffButton(Frame* frame, Window* parent, String name,
                                                   Controller::BoolParam* param)
    : OnOffButton(frame, parent, std::move(name), param) {
  init(String(""));
}

SaffronProperOnOffButton::SaffronProperOnOffButton(Frame* frame, Window* parent, String name, const String& keyPath)
    : OnOffButton(frame, parent, std::move(name), keyPath) {
  init(String(""));
}

SaffronProperOnOffButton::SaffronProperOnOffButton(Frame* frame, Window* parent, String name, String caption,
                                                   Controller::BoolParam* param)
    : OnOffButton(frame, parent, std::move(name), param) {
  init(caption);
}

SaffronProperOnOffButton::SaffronProperOnOffButton(Frame* frame, Window* parent, String name, String caption,
                                                   const String& keyPath)
    : OnOffButton(frame, parent, std::move(name), keyPath) {
  init(caption);
}

SaffronProperOnOffButton::~SaffronProperOnOffButton() = default;

void SaffronProperOnOffButton::init(const String& caption) {
  addStyleClass("SaffronProperOnOffButton");
  m_bDrawOutline = true;
  m_bDrawFill = true;
  m_bDrawCircle = false;
  m_bCustomTextColors = false;
  m_bShowOffBitsWhenDisabled = false;
  if (!caption.IsEmpty()) setCaption(caption);
  // Keeps the position and sets the size to 62 by 16.
  setBounds(m_rect.left, m_rect.top, 62, 16);

  namespace Types = Util::PropertyTypeName;
  addStyledProperty<unsigned>(kCircleRadius, Types::UInt(), 5u);
  addStyledProperty<unsigned>(kCircleWidth, Types::UInt(), 10u);
  // Takes its default from the flag, so the flag has to be set before this line.
  addStyledProperty<bool>(kShowOffBits, Types::Bool(), m_bShowOffBitsWhenDisabled);
  getPropertyChangedSignal(kShowOffBits).connect(this, [this]() {
    m_bShowOffBitsWhenDisabled = getProperty<bool>(kShowOffBits).value_or(false);
    invalidate();
  });
  // The enum type is registered ahead of the property that uses it; without a canvas there is no
  // serializer to register it with.
  if (Canvas* canvas = getCanvas()) EnsureNamedEnumType<Mode>(canvas->getPropertySerializer(), String(kButtonMode));
  addStyledProperty<Mode>(kButtonMode, String(kButtonMode), MODE_DEFAULT);
  getPropertyChangedSignal(kButtonMode).connect(this, [this]() {
    const checked_value<Mode> mode = getProperty<Mode>(kButtonMode);
    // A value that does not read back as a Mode leaves the current mode in place.
    if (mode.valid()) setMode(mode.get());
  });
  onPaletteChanged();
}

String SaffronProperOnOffButton::getAccessibilityText() { return getCaption(); }

void SaffronProperOnOffButton::onEnabledChanged(bool enabled) {
  // draw chooses its image by the enabled state, so a change of state needs a repaint.
  invalidate();
  OnOffButton::onEnabledChanged(enabled);
}

unsigned char SaffronProperOnOffButton::getDisabledAlpha() { return m_disabledAlpha; }

void SaffronProperOnOffButton::onPaletteChanged() {
  m_disabledAlpha = getPaletteAlpha("OnOffButtonDisabledAlpha").value_or(90);
  // Once setCaptionColors has run, the text colours stay as given while outline and fill go on
  // following the palette.
  if (!m_bCustomTextColors) {
    m_onText = getPaletteColor("ButtonOnTextColor").value_or(0u);
    m_offText = getPaletteColor("ButtonOffTextColor").value_or(0u);
  }
  m_onOutline = getPaletteColor("ButtonOnOutlineColor").value_or(0u);
  m_offOutline = getPaletteColor("ButtonOffOutlineColor").value_or(0u);
  m_onFill = getPaletteColor("ButtonOnFillColor").value_or(0u);
  m_offFill = getPaletteColor("ButtonOffFillColor").value_or(0u);
}

void SaffronProperOnOffButton::setCaption(const String& caption) { OnOffButton::setCaption(caption); }

void SaffronProperOnOffButton::setCaptionColors(unsigned on, unsigned off) {
  m_onText = on;
  m_offText = off;
  m_bCustomTextColors = true;
  invalidate();
}

// These three only store the flag; the change shows at the next repaint, which the caller has to
// request.
void SaffronProperOnOffButton::setDrawBorder(bool draw) { m_bDrawOutline = draw; }
void SaffronProperOnOffButton::setDrawFill(bool draw) { m_bDrawFill = draw; }
void SaffronProperOnOffButton::setDrawCircle(bool draw) { m_bDrawCircle = draw; }

void SaffronProperOnOffButton::draw(DrawContext& dc) {
  const bool on = isOn();
  const unsigned char a = getEffectiveAlpha();

  // An image button shows the image of its state and nothing else.
  const bool offBits = !isEnabled() && m_bShowOffBitsWhenDisabled;
  // With the off bits in force a disabled button shows the normal image even while on. This
  // affects the image choice only; the colours further down follow isOn().
  const std::shared_ptr<Image>& image = (offBits || !on) ? getNormalImage() : getPressedImage();
  if (hasPixels(image)) {
    dc.drawBitmap(image.get(), Point(0, 0), a);
    return;
  }

  unsigned outline = on ? m_onOutline : m_offOutline;
  unsigned fill = on ? m_onFill : m_offFill;
  unsigned text = on ? m_onText : m_offText;
  PulseOverlayTimer* timer = getPulseTimer();
  if (on && timer && timer->hasClient(this) && timer->getClientState(this) != 0) {
    const unsigned p = timer->getClientLevel(this);
    // The lower half of the pulse is fully inverted: fill in the text colour, text and outline in
    // the fill colour. From 128 to 254 the colours mix back, so at 192 the fill is about one
    // quarter text colour and three quarters fill colour. At 255 the normal on colours stand.
    if (p < 128) {
      outline = m_onFill;
      fill = m_onText;
      text = m_onFill;
    } else if (p < 255) {
      outline = mix(m_onFill, m_onOutline, p);
      text = mix(m_onFill, m_onText, p);
      fill = mix(m_onText, m_onFill, p);
    }
  }

  const int w = getWidth(), h = getHeight();
  // The fill stays one pixel clear of each edge even when the outline is switched off.
  if (m_bDrawFill) dc.fillRect(Rect(1, w - 2, 1, h - 2), 1, fill, ButtonLook::colorAlpha(fill, a));
  if (m_bDrawOutline) dc.fillRect(Rect(0, w - 1, 0, h - 1), 0, outline, ButtonLook::colorAlpha(outline, a));

  const String caption = getCaption();
  Font* font = ButtonLook::canvasFont(*this, 0);
  if (!caption.IsEmpty() && font) {
    std::vector<String> lines;
    caption.Split('\n', lines);
    const int step = font->getLineHeight() + 2;
    // Centres the block of lines on the button. With a step of 12, two lines sit at -6 and 6,
    // three at -12, 0 and 12. The cast drops a half pixel toward zero, so a step of 13 puts two
    // lines at -6 and 7.
    const int first = static_cast<int>(-static_cast<float>(step) * static_cast<float>(lines.size() - 1) / 2.0f);
    for (size_t i = 0; i < lines.size(); ++i)
      ButtonLook::drawTextInBox(dc, font, Rect(0, w - 1, 0, h - 1), Point(0, first + static_cast<int>(i) * step),
                                lines[i], text, ButtonLook::colorAlpha(text, a), 1, 1);
  }

  if (m_bDrawCircle) {
    const int barWidth = ButtonLook::propertyLength(getProperty<unsigned>(kCircleWidth).value_or(10u));
    const int radius = ButtonLook::propertyLength(getProperty<unsigned>(kCircleRadius).value_or(5u));
    // The bar takes the text colour, so it pulses together with the caption. It leaves the top and
    // bottom rows free for the outline.
    dc.drawRoundRect(Rect(0, barWidth - 1, 1, h - 2), radius, 1, text, ButtonLook::colorAlpha(text, a));
  }
  Window::draw(dc);
}

}  // namespace UI
