/*
 * Keeps a text's colour, opacity and font in step with style properties. Each property's change
 * signal runs an apply method, which reads the property back and writes the inherited colour,
 * alpha or font; a change of the enabled state reruns the colour and opacity ones. The palette id
 * works one step earlier, by writing "Text Color" and leaving the rest to that property's own
 * signal. The mouse handlers ask for listeners before they let the base see an event.
 */
#include "ui/widgets/saffron/SaffronLabel.h"

#include "TsBase/Util/PropertyTypes.h"
#include "ui/core/Canvas.h"
#include "ui/graphics/Font.h"

namespace UI {

namespace {
const char* const kTextColor = "Text Color";
const char* const kTextColorDisabled = "Text Color Disabled";
const char* const kTextAlphaEnabled = "Text Alpha Enabled";
const char* const kTextAlphaDisabled = "Text Alpha Disabled";
const char* const kBoldFont = "Bold Font";
const char* const kTextFont = "Text Font";
const char* const kColorPaletteId = "Color Palette ID";

// The live test comes first, so getSignal() is reached only on a signal that is live.
template <typename S>
bool listens(S& signal) {
  return signal.isLive() && !signal.getSignal().empty();
}
}  // namespace

SaffronLabel::SaffronLabel(Frame* frame, Window* parent, String name, String text,
                           const checked_value<unsigned int>& font, DynamicLayout layout,
                           const checked_value<Point>& position, const checked_value<unsigned int>& color,
                           const checked_value<String>& paletteColorName)
    : Text(frame, parent, std::move(name), std::move(text), font, layout, position, color, paletteColorName, true) {
  addStyleClass("SaffronLabel");
  // The "Text Font" property below names this enum as its type, so the type is registered with the
  // canvas's serializer first. Without a canvas the step is skipped.
  if (Canvas* canvas = getCanvas()) EnsureNamedEnumType<DefaultFont>(canvas->getPropertySerializer(), String(kTextFont));

  addStyledProperty<unsigned int>(kTextColor, Util::PropertyTypeName::Color(), 0xFFFFFFFFu);
  getPropertyChangedSignal(kTextColor).connect(this, [this]() { applyStateColor(); });
  addStyledProperty<unsigned int>(kTextColorDisabled, Util::PropertyTypeName::Color(),
                                  getPaletteColor("SrubTextDisabledTextColor").value_or(0u));
  getPropertyChangedSignal(kTextColorDisabled).connect(this, [this]() { applyStateColor(); });
  addStyledProperty<unsigned int>(kTextAlphaEnabled, Util::PropertyTypeName::UInt(), 255u);
  getPropertyChangedSignal(kTextAlphaEnabled).connect(this, [this]() { applyStateAlpha(); });
  // Out of 255, so a disabled label shows at about 47 percent opacity by default.
  addStyledProperty<unsigned int>(kTextAlphaDisabled, Util::PropertyTypeName::UInt(), 120u);
  getPropertyChangedSignal(kTextAlphaDisabled).connect(this, [this]() { applyStateAlpha(); });
  addStyledProperty<bool>(kBoldFont, Util::PropertyTypeName::Bool(), false);
  getPropertyChangedSignal(kBoldFont).connect(this, [this]() { applyBoldFont(); });
  addStyledProperty<DefaultFont>(kTextFont, String(kTextFont), DEFAULTFONT_NORMAL);
  getPropertyChangedSignal(kTextFont).connect(this, [this]() { applyTextFont(); });
  addStyledProperty<String>(kColorPaletteId, Util::PropertyTypeName::StringType(), String());
  // The palette is read when the id changes and the colour found is stored. An id the palette does
  // not know leaves "Text Color" as it was.
  getPropertyChangedSignal(kColorPaletteId).connect(this, [this]() {
    const checked_value<String> id = getProperty<String>(kColorPaletteId);
    if (!id.valid()) return;
    const checked_value<unsigned int> color = getPaletteColor(id.get());
    if (!color.valid()) return;
    // Written to "Text Color" and not to "Color", so a disabled label keeps its disabled colour
    // until it is enabled.
    setProperty<unsigned int>(kTextColor, color.get());
    invalidate();
  });

  // The text window starts disabled to let clicks through; the label lets
  // them through by its mouse handlers instead and shows its enabled look.
  if (isEnabled())
    SaffronLabel::onEnabledChanged(true);
  else
    setEnabled(true);
}

SaffronLabel::~SaffronLabel() = default;

// The argument is unused because both helpers ask isEnabled(); the new state must already be in
// place when this runs. That also lets the constructor call it directly.
void SaffronLabel::onEnabledChanged(bool) {
  applyStateColor();
  applyStateAlpha();
}

bool SaffronLabel::onMouseLeftPress(const Point& pt, unsigned modifiers) {
  return listens(pressed) && Text::onMouseLeftPress(pt, modifiers);
}

// A double click is a second press to whoever listens for presses.
bool SaffronLabel::onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) {
  return (listens(doubleClicked) || listens(pressed)) && Text::onMouseLeftDoubleClick(pt, modifiers);
}

bool SaffronLabel::onMouseRightPress(const Point& pt, unsigned modifiers) {
  return listens(rightPressed) && Text::onMouseRightPress(pt, modifiers);
}

void SaffronLabel::applyStateColor() {
  const checked_value<unsigned int> color = getProperty<unsigned int>(isEnabled() ? kTextColor : kTextColorDisabled);
  if (color.valid()) setProperty<unsigned int>("Color", color.get());
}

void SaffronLabel::applyStateAlpha() {
  const checked_value<unsigned int> alpha =
      getProperty<unsigned int>(isEnabled() ? kTextAlphaEnabled : kTextAlphaDisabled);
  // Only the low byte counts: 255 stays 255, while 300 (0x12C) becomes 44 (0x2C).
  if (alpha.valid()) setAlpha(static_cast<unsigned char>(alpha.get() & 0xFFu));
}

void SaffronLabel::applyBoldFont() {
  if (getProperty<bool>(kBoldFont).value_or(false))
    setFont(checked_value<unsigned int>(DEFAULTFONT_NORMAL_BOLD));
  else
    applyTextFont();
}

void SaffronLabel::applyTextFont() {
  const checked_value<DefaultFont> font = getProperty<DefaultFont>(kTextFont);
  // An unset property passes on an empty value, which leaves the choice of font to setFont().
  setFont(font.valid() ? checked_value<unsigned int>(static_cast<unsigned int>(font.get()))
                       : checked_value<unsigned int>());
}

}  // namespace UI
