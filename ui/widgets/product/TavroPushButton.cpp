/*
 * Draws the product's push button and keeps its pictures and colours in step with its styled
 * properties. The constructor copies palette colours, adds the properties, connects their changes
 * and then applies the icon option. Two image slots, normal and pressed, are shared by the icon
 * option, the "Bits" properties and setEnabled, so the last writer wins. Painting shows the image
 * of the current state if there is one, otherwise a rounded field, and puts the caption on top.
 */
#include "ui/widgets/product/TavroPushButton.h"

#include "TsBase/Util/PropertyTypes.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/saffron/ButtonLook.h"

namespace UI {

namespace {
const char* const kDisabledAlpha = "Disabled Alpha";
const char* const kBitsNormal = "Bits Normal";
const char* const kBitsPressed = "Bits Pressed";
const char* const kBitsDisabled = "Bits Disabled";
const char* const kEdgeRadius = "Button Edge Radius";
const char* const kUndoValue = "Undo Value";

// Null means that the option has no icon; setButtonOption then leaves the images and the size
// alone.
const char* optionImage(ButtonOption option) {
  switch (option) {
    case ButtonOptionCheck: return "UI/png/checkbutton.png";
    case ButtonOptionCross: return "UI/png/xbutton.png";
    case ButtonOptionReset: return "UI/png/Dialog/reset_button.png";
    case ButtonOptionHelp: return "UI/png/Dialog/help_button.png";
    default: return nullptr;
  }
}

// The cast lets a single upper bound do the check. ButtonOptionHelp has to stay the highest
// option, or one added after it would be refused.
bool isKnownOption(ButtonOption option) { return static_cast<unsigned>(option) <= ButtonOptionHelp; }
}  // namespace

TavroPushButton::TavroPushButton(Frame* frame, Window* parent, String name, String caption, ButtonOption option)
    : PushButton(frame, parent, std::move(name), checked_value<String>(caption), checked_value<String>()) {
  addStyleClass("TavroPushButton");
  // These four colours are copied once; this class does not read the palette again. An entry that
  // is not found gives 0.
  m_pressedFill = getPaletteColor("DialogGreyButtons").value_or(0u);
  m_normalFill = getPaletteColor("DialogGreyButtons").value_or(0u);
  m_pressedCaption = getPaletteColor("BaseColor").value_or(0u);
  m_normalCaption = getPaletteColor("PushButtonInactiveColor").value_or(0u);

  namespace Types = Util::PropertyTypeName;
  // This constructor does not add "Fill Color", so a base class must have done so. One value
  // replaces both fills, after which a press no longer changes the field's colour.
  getPropertyChangedSignal("Fill Color").connect(this, [this]() {
    const unsigned fill = getProperty<unsigned>("Fill Color").value_or(0u);
    m_pressedFill = m_normalFill = fill;
    invalidate();
  });
  addStyledProperty<unsigned>(kDisabledAlpha, Types::UInt(), 135u);
  getPropertyChangedSignal(kDisabledAlpha).connect(this, [this]() {
    // Keeps the low eight bits: 135 stays 135, 256 becomes 0 and 300 becomes 44. The member is set
    // before the base call, so getDisabledAlpha() already answers the new value during it.
    m_disabledAlpha = static_cast<unsigned char>(getProperty<unsigned>(kDisabledAlpha).value_or(135u) & 0xFFu);
    PushButton::onPaletteChanged();
  });
  addStyledProperty<String>(kBitsNormal, Types::Image(), String(""));
  getPropertyChangedSignal(kBitsNormal).connect(this, [this]() { setImage(imageProperty(kBitsNormal), false); });
  addStyledProperty<String>(kBitsPressed, Types::Image(), String(""));
  getPropertyChangedSignal(kBitsPressed).connect(this, [this]() { setImage(imageProperty(kBitsPressed), true); });
  addStyledProperty<String>(kBitsDisabled, Types::Image(), String(""));
  getPropertyChangedSignal(kBitsDisabled).connect(this, [this]() { setImage(imageProperty(kBitsDisabled), false); });
  addStyledProperty<unsigned>(kEdgeRadius, Types::UInt(), 4u);
  addStyledProperty<String>(kUndoValue, Types::StringType(), String(""));

  // Callers pass 0 to 4; anything else is the plain button.
  setButtonOption(isKnownOption(option) ? option : ButtonOptionNone);
  returnKeyActivates = true;
}

TavroPushButton::~TavroPushButton() = default;

TavroPushButton* TavroPushButton::create(Frame* frame, Window* parent, String name) {
  return new TavroPushButton(frame, parent, std::move(name), String(""), ButtonOptionNone);
}

// An unset property reads as an empty name, which setImage and setEnabled both take as "no image".
String TavroPushButton::imageProperty(const char* name) const { return getProperty<String>(name).value_or(String("")); }

void TavroPushButton::setButtonOption(ButtonOption option) {
  if (!isKnownOption(option)) return;
  // Stored before the path is tested, so option 0 is remembered too and drawCaption stops placing
  // the caption for an icon.
  m_option = option;
  const char* path = optionImage(option);
  if (!path) return;
  m_normalImage = loadEmbeddedImage(String(path));
  m_pressedImage = loadEmbeddedImage(String(path));
  if (m_normalImage) setFixedSize(m_normalImage->getWidth(), m_normalImage->getHeight());
  invalidate();
}

void TavroPushButton::setImage(const String& name, bool pressed) {
  std::shared_ptr<DIBits> image = name.IsEmpty() ? nullptr : loadEmbeddedImage(name);
  if (!image || image->isEmpty()) {
    // This cannot loop, since setButtonOption loads its images itself and never calls back here.
    // With option 0 the slots keep what they hold.
    setButtonOption(m_option);
    return;
  }
  (pressed ? m_pressedImage : m_normalImage) = image;
  setFixedSize(image->getWidth(), image->getHeight());
  invalidate();
}

void TavroPushButton::setEnabled(bool enabled) {
  Window::setEnabled(enabled);
  // The disabled picture has no slot of its own and goes into the normal one, which is why
  // enabling loads "Bits Normal" again.
  const String bits = imageProperty(enabled ? kBitsNormal : kBitsDisabled);
  if (bits.IsEmpty()) return;
  setImage(bits, false);
  // The picture itself shows the state. This stands last so that it overrides whatever alpha the
  // base call left.
  if (!enabled) setGroupAlpha(255);
}

unsigned char TavroPushButton::getDisabledAlpha() { return m_disabledAlpha; }

String TavroPushButton::getUndoValueText() { return getProperty<String>(kUndoValue).value_or(String("")); }

void TavroPushButton::draw(DrawContext& dc) {
  updatePrerenderedCaption();
  // A held key shows the pressed image or fill as the mouse does, but drawCaption asks for the
  // mouse press alone.
  const bool down = isPressed() || isKeyHeld();
  const unsigned char a = getEffectiveAlpha();
  // The slot is chosen by state with no fallback to the other one: a button with just a normal
  // image shows the rounded field while it is down.
  if (DIBits* image = (down ? m_pressedImage : m_normalImage).get()) {
    dc.drawDIBits(image, image->getRect(), Point(0, 0), a);
  } else {
    const unsigned fill = down ? m_pressedFill : m_normalFill;
    const int radius = ButtonLook::propertyLength(getProperty<unsigned>(kEdgeRadius).value_or(0u));
    dc.drawRoundRect(getLocalRect(), radius, 1, fill, ButtonLook::colorAlpha(fill, a));
  }
  drawCaption(dc);
  // Comes last, so anything the base class paints lies over the field and the caption.
  Window::draw(dc);
}

void TavroPushButton::drawCaption(DrawContext& dc) {
  const String caption = getCaptionText();
  if (caption.IsEmpty()) return;
  Font* font = ButtonLook::canvasFont(*this, getCaptionFont());
  if (!font) return;
  const unsigned color = isPressed() ? m_pressedCaption : m_normalCaption;
  const unsigned char alpha = ButtonLook::colorAlpha(color, getEffectiveAlpha());
  // Below the icon, or where "Caption Offset" puts it, centred vertically.
  const bool icon = m_option != ButtonOptionNone;
  // With an icon the caption is placed from the top of the box, 27 pixels down, and "Caption
  // Offset" is not consulted.
  const Point offset = icon ? Point(0, 27) : ButtonLook::propertyOffset(getCaptionOffset());
  const int vAlign = icon ? 0 : 1;
  const Rect box = getLocalRect();
  if (!caption.Find('\n', 0, true).valid()) {
    ButtonLook::drawTextInBox(dc, font, box, offset, caption, color, alpha, 1, vAlign);
    return;
  }
  // Two lines half a font height above and below; only the parts there are.
  const std::vector<String> parts = caption.Split('\n');
  // Whole pixels: a line height of 15 gives 7, so the lines move to -7 and +7 around the offset. A
  // third part, as in "a\nb\nc", is not drawn.
  const int half = font->getLineHeight() / 2;
  for (size_t i = 0; i < parts.size() && i < 2; ++i)
    ButtonLook::drawTextInBox(dc, font, box, Point(offset.x, offset.y + (i == 0 ? -half : half)), parts[i], color,
                              alpha, 1, vAlign);
}

}  // namespace UI
