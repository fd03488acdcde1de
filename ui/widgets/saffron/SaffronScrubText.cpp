/*
 * Keeps a number, its units text and a caption sized, coloured and placed to match one another.
 * init adds the styled properties and connects their handlers, which copy a new value into a
 * member or a text window and, where it matters, lay out, resize or rebuild the readout. A changed
 * value runs through updateReadout, which settles m_displayText and the units text, then
 * sizeToContent, then layoutChildren; draw paints m_displayText in the font it was measured with.
 * The caption is a window of the parent and the units text one of this widget, yet both are owned
 * here.
 */
#include "ui/widgets/saffron/SaffronScrubText.h"

#include <cmath>
#include <string>

#include "TsBase/Util/PropertyTypes.h"
#include "controller/Param.h"
#include "ui/core/Canvas.h"
#include "ui/core/NamedEnumTypes.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/Text.h"

namespace UI {

namespace {

const char* const kFillPaletteId = "Fill Color Palette ID";
const char* const kTextColor = "ScrubTextTextColor";
const char* const kDisabledColor = "SrubTextDisabledTextColor";
const char* const kFontType = "Default Font";

// The alpha for the enabled and disabled states, shared by the readout and both texts so that they
// fade alike.
unsigned char stateAlpha(bool enabled) { return enabled ? 255 : 120; }

}  // namespace

// Virtual calls made during construction reach this class's versions even when a derived object is
// being built, so a derived class has to run its own layout and palette steps afterwards.
// onPaletteChanged comes after init because it reads m_uTextColor and the units text, which init
// sets up.
SaffronScrubText::SaffronScrubText(Frame* frame, Window* parent, String name, Controller::FloatParam* param)
    : ScrubText(frame, parent, std::move(name), param) {
  fontIndex = 0;
  init();
  onPaletteChanged();
}

SaffronScrubText::SaffronScrubText(Frame* frame, Window* parent, String name, const String& keyPath)
    : ScrubText(frame, parent, std::move(name), keyPath) {
  fontIndex = 0;
  init();
  onPaletteChanged();
}

SaffronScrubText::~SaffronScrubText() {
  // Each member is cleared before its text is deleted, so code that runs during the deletion finds
  // null instead of a dying window. The destroying handler from makeText then writes the same null
  // again.
  for (Text** t : {&m_pLabel, &m_pUnitsLabel}) {
    Text* text = *t;
    *t = nullptr;
    delete text;
  }
}

// Makes an empty text named after this widget plus the suffix. The slot must be a member of this
// object, as the handler writes to it later.
Text* SaffronScrubText::makeText(Window* parent, const char* suffix, Text** slot) {
  auto* text = new Text(m_pFrame, parent, getName() + String(suffix), String(""), checked_value<unsigned int>(),
                        LayoutCodeMadeNoGeometry, checked_value<Point>(), checked_value<unsigned int>(),
                        checked_value<String>(), true);
  // The text is deleted by the destructor here and not by its parent. Should something else
  // destroy it earlier, the signal clears the slot, which prevents a second delete and lets the
  // null tests elsewhere skip it.
  text->setDeleteWithParent(false);
  text->getDestroyingSignal().connect(this, [slot]() { *slot = nullptr; });
  return text;
}

// Adds each property before connecting its handler, so the values given at creation do not pass
// through the handlers. The last part therefore copies them into the members and fires some of the
// signals by hand. A new property needs its place in both parts if its first value is to count.
void SaffronScrubText::init() {
  addStyleClass("SaffronScrubText");
  m_uTextColor = getPaletteColor(kTextColor).value_or(0u);
  namespace T = Util::PropertyTypeName;
  // The font properties below refer to their type by this name, so the enumeration is made known
  // to the canvas's serializer before they are added.
  if (Canvas* canvas = getCanvas()) EnsureNamedEnumType<DefaultFont>(canvas->getPropertySerializer(), String(kFontType));
  const unsigned int paletteText = getPaletteColor(kTextColor).value_or(0u);

  addStyledProperty<String>(kFillPaletteId, T::StringType(), String(""));
  getPropertyChangedSignal(kFillPaletteId).connect(this, [this]() {
    const checked_value<String> id = getProperty<String>(kFillPaletteId);
    // The colour is stored first, since onPaletteChanged applies m_uTextColor to the readout and,
    // if the flag asks for it, to the units.
    m_uTextColor = getPaletteColor(id.valid() ? id.get() : String(kTextColor)).value_or(0u);
    onPaletteChanged();
  });
  addStyledProperty<bool>("Palette Color For Units", T::Bool(), true);
  getPropertyChangedSignal("Palette Color For Units").connect(this, [this]() {
    m_bPaletteColorForUnits = getProperty<bool>("Palette Color For Units").value_or(false);
  });
  addStyledProperty<DefaultFont>("Readout Font", String(kFontType), DEFAULTFONT_NORMAL);
  getPropertyChangedSignal("Readout Font").connect(this, [this]() {
    // Another font changes the text's width and line height, so the widget is measured again after
    // the index is stored.
    fontIndex = static_cast<unsigned int>(getProperty<DefaultFont>("Readout Font").value_or(DEFAULTFONT_NORMAL));
    dropPreRendered();
    sizeToContent();
  });
  addStyledProperty<bool>("Abbreviate Thousands", T::Bool(), false);
  getPropertyChangedSignal("Abbreviate Thousands").connect(this, [this]() {
    m_bAbbreviateThousands = getProperty<bool>("Abbreviate Thousands").value_or(false);
    updateReadout();
  });

  // The caption is a child of the parent, so it can lie outside this widget's bounds. Its tool tip
  // is therefore tied to this widget explicitly.
  m_pLabel = makeText(m_pParent, " Auto Label", &m_pLabel);
  m_pLabel->setToolTipOwner(this);
  addStyledProperty<String>("Label", T::StringType(), String(""));
  getPropertyChangedSignal("Label").connect(this, [this]() {
    if (m_pLabel) m_pLabel->setText(getProperty<String>("Label").value_or(String("")));
    layoutChildren();
  });
  addStyledProperty<DefaultFont>("Label Font", String(kFontType), DEFAULTFONT_NORMAL);
  getPropertyChangedSignal("Label Font").connect(this, [this]() {
    if (m_pLabel)
      m_pLabel->setFont(static_cast<unsigned int>(getProperty<DefaultFont>("Label Font").value_or(DEFAULTFONT_NORMAL)));
  });
  addStyledProperty<unsigned int>("LabelColor", T::Color(), paletteText);
  getPropertyChangedSignal("LabelColor").connect(this, [this]() {
    if (m_pLabel) m_pLabel->setProperty<unsigned int>("Color", getProperty<unsigned int>("LabelColor").value_or(0u));
  });
  addStyledProperty<int>("Label X Offset", T::Int(), 0);
  getPropertyChangedSignal("Label X Offset").connect(this, [this]() {
    m_nLabelXOffset = getProperty<int>("Label X Offset").value_or(0);
    layoutChildren();
  });
  addStyledProperty<int>("Label Y Offset", T::Int(), 0);
  getPropertyChangedSignal("Label Y Offset").connect(this, [this]() {
    m_nLabelYOffset = getProperty<int>("Label Y Offset").value_or(0);
    layoutChildren();
  });

  m_pUnitsLabel = makeText(this, " Unit Label", &m_pUnitsLabel);
  addStyledProperty<String>("Units", T::StringType(), String(""));
  getPropertyChangedSignal("Units").connect(this, [this]() { updateReadout(); });
  addStyledProperty<DefaultFont>("Units Font", String(kFontType), DEFAULTFONT_NORMAL);
  getPropertyChangedSignal("Units Font").connect(this, [this]() {
    if (m_pUnitsLabel)
      m_pUnitsLabel->setFont(
          static_cast<unsigned int>(getProperty<DefaultFont>("Units Font").value_or(DEFAULTFONT_NORMAL)));
  });
  addStyledProperty<unsigned int>("Units Color", T::Color(), paletteText);
  getPropertyChangedSignal("Units Color").connect(this, [this]() {
    if (m_pUnitsLabel)
      m_pUnitsLabel->setProperty<unsigned int>("Color", getProperty<unsigned int>("Units Color").value_or(0u));
  });
  // The gap of 3 reaches m_nUnitsXOffset through the copy at the end of init; until then the
  // member is 0.
  addStyledProperty<int>("Units X Offset", T::Int(), 3);
  getPropertyChangedSignal("Units X Offset").connect(this, [this]() {
    m_nUnitsXOffset = getProperty<int>("Units X Offset").value_or(0);
    layoutChildren();
  });
  addStyledProperty<int>("Units Y Offset", T::Int(), 0);
  getPropertyChangedSignal("Units Y Offset").connect(this, [this]() {
    m_nUnitsYOffset = getProperty<int>("Units Y Offset").value_or(0);
    layoutChildren();
  });
  addStyledProperty<unsigned int>("Num Decimal Places", T::UInt(), static_cast<unsigned int>(getDecimals()));
  getPropertyChangedSignal("Num Decimal Places").connect(this, [this]() {
    setDecimals(static_cast<int>(getProperty<unsigned int>("Num Decimal Places").value_or(0u)));
    sizeToContent();
  });
  addStyledProperty<unsigned int>("Min Displayed Digits", T::UInt(), static_cast<unsigned int>(m_nMinDisplayedDigits));
  getPropertyChangedSignal("Min Displayed Digits").connect(this, [this]() {
    setMinDisplayedDigits(static_cast<int>(getProperty<unsigned int>("Min Displayed Digits").value_or(0u)));
    sizeToContent();
  });
  setDynamicLayout(LayoutFactoryMade);

  // The values given at creation (defaults or the style sheet's) apply now.
  m_bPaletteColorForUnits = getProperty<bool>("Palette Color For Units").value_or(true);
  m_bAbbreviateThousands = getProperty<bool>("Abbreviate Thousands").value_or(false);
  const String fill = getProperty<String>(kFillPaletteId).value_or(String(""));
  // An empty id keeps the colour already taken from kTextColor.
  if (fill.Length()) m_uTextColor = getPaletteColor(fill).value_or(0u);
  fontIndex = static_cast<unsigned int>(getProperty<DefaultFont>("Readout Font").value_or(DEFAULTFONT_NORMAL));
  m_nLabelXOffset = getProperty<int>("Label X Offset").value_or(0);
  m_nLabelYOffset = getProperty<int>("Label Y Offset").value_or(0);
  m_nUnitsXOffset = getProperty<int>("Units X Offset").value_or(0);
  m_nUnitsYOffset = getProperty<int>("Units Y Offset").value_or(0);
  // Runs the handlers once by hand, so that the two texts receive their first text, fonts and
  // colours.
  for (const char* name : {"Label", "Label Font", "LabelColor", "Units Font", "Units Color"})
    getPropertyChangedSignal(name)();
  // Decimals and digits that the style sheet gives apply too; the defaults,
  // the base's own values, leave the decimals to the bound range.
  const int places = static_cast<int>(getProperty<unsigned int>("Num Decimal Places").value_or(0u));
  if (places != getDecimals()) setDecimals(places);
  const int digits = static_cast<int>(getProperty<unsigned int>("Min Displayed Digits").value_or(0u));
  if (digits != m_nMinDisplayedDigits) setMinDisplayedDigits(digits);
}

// ---- Readout ---------------------------------------------------------------------------------------

Font* SaffronScrubText::readoutFont() const {
  Canvas* canvas = getCanvas();
  return canvas ? canvas->getFont(checked_value<unsigned int>(fontIndex), false) : nullptr;
}

// Expects a value of 1000 or more, that is at least four digits. It rounds to a whole number and
// then cuts digits without rounding again: 1999 gives "1.99", 12345 gives "12.3" and 123456 gives
// "123". The digits are counted after rounding, so 9999.6 becomes 10000 and gives "10.0". The
// decimal point is the one String uses for numbers.
String SaffronScrubText::abbreviatedText(float value) {
  const String digits = String::Number(std::round(static_cast<double>(value)), 0);
  const char* d = digits.CStr();
  const unsigned n = digits.Length();
  const char point = String::DecimalSeparator();
  if (n == 4) return String(std::string{d[0], point, d[1], d[2]});
  if (n == 5) return String(std::string{d[0], d[1], point, d[2]});
  // Six digits and more: whole thousands.
  return digits.Left(n - 3);
}

void SaffronScrubText::updateReadout() {
  // The base goes first, because the abbreviated text below replaces m_displayText.
  ScrubText::updateReadout();
  const String units = getProperty<String>("Units").value_or(String(""));
  const float v = currentValue();
  // The signed value is compared, so -1500 is shown in full. The flag is kept for inlineEditText,
  // which has to know whether the shown text stands for thousands.
  m_bShowsThousands = m_bAbbreviateThousands && v >= 1000.0f;
  if (!m_bShowsThousands) {
    if (m_pUnitsLabel) m_pUnitsLabel->setText(units);
  } else {
    m_displayText = abbreviatedText(v);
    if (m_pUnitsLabel) m_pUnitsLabel->setText(String("k") + units);
  }
  // Comes after both texts are set, since their widths make up the new size.
  sizeToContent();
}

String SaffronScrubText::inlineEditText() const {
  return m_bShowsThousands ? m_displayText + String("k") : m_displayText;
}

// Sets the width first and the height second; the second call reads back the width that the first
// one left. A readout 30 wide, units 12 wide and a gap of 3 give 45. Without a font the readout
// counts as 0 wide and the height stays as it was.
void SaffronScrubText::sizeToContent() {
  Font* font = readoutFont();
  const int textWidth = font ? font->getTextWidth(m_displayText) : 0;
  const int unitsWidth = m_pUnitsLabel ? m_pUnitsLabel->getWidth() : 0;
  setBounds(m_rect.left, m_rect.top, textWidth + unitsWidth + m_nUnitsXOffset, getHeight());
  if (font) setBounds(m_rect.left, m_rect.top, getWidth(), font->getLineHeight());
  layoutChildren();
}

// Once the base has finished loading, the bound parameter's present value is passed through
// onParamChanged. Without a parameter nothing is passed on.
void SaffronScrubText::OnLayoutLoaded() {
  ScrubText::OnLayoutLoaded();
  if (Controller::FloatParam* p = getParam()) onParamChanged(p->get());
}

void SaffronScrubText::layoutChildren() {
  // The caption is placed in the parent's coordinates, hence m_rect; the units text below is
  // placed in this widget's own.
  if (m_pLabel)
    m_pLabel->setBounds(m_rect.left + m_nLabelXOffset, m_rect.top + m_nLabelYOffset, m_pLabel->getWidth(),
                        m_pLabel->getHeight());
  if (m_pUnitsLabel) {
    const int w = m_pUnitsLabel->getWidth(), h = m_pUnitsLabel->getHeight();
    // The units end at the right edge. The gap before them needs no term here because
    // sizeToContent has already added it to the width. Vertically they are centred: height 15 and
    // units 11 high give 7 - 5 = 2, plus the offset.
    m_pUnitsLabel->setBounds(getWidth() - w, getHeight() / 2 + m_nUnitsYOffset - h / 2, w, h);
  }
}

// ---- Colours and state --------------------------------------------------------------------------

void SaffronScrubText::onPaletteChanged() {
  // The units' own colour is used when the widget is enabled and m_bPaletteColorForUnits is off.
  // The palette's text colour stands in when the property holds no colour.
  const checked_value<unsigned int> unitsProperty = getProperty<unsigned int>("Units Color");
  const unsigned int unitsColor =
      unitsProperty.valid() ? unitsProperty.get() : getPaletteColor(kTextColor).value_or(0u);
  if (isEnabled()) {
    setProperty<unsigned int>("Color", m_uTextColor);
    if (m_pUnitsLabel)
      m_pUnitsLabel->setProperty<unsigned int>("Color", m_bPaletteColorForUnits ? m_uTextColor : unitsColor);
  } else {
    // Disabled, the readout and the units share one colour, whatever the properties say; the
    // caption's colour is left alone.
    const unsigned int disabled = getPaletteColor(kDisabledColor).value_or(0u);
    setProperty<unsigned int>("Color", disabled);
    if (m_pUnitsLabel) m_pUnitsLabel->setProperty<unsigned int>("Color", disabled);
  }
  setAlpha(stateAlpha(isEnabled()));
  dropPreRendered();
  invalidate();
}

void SaffronScrubText::onEnabledChanged(bool enabled) {
  ScrubText::onEnabledChanged(enabled);
  setAlpha(stateAlpha(enabled));
  // The caption belongs to the parent, so it is faded here together with the units text.
  for (Text* t : {m_pUnitsLabel, m_pLabel})
    if (t) t->setAlpha(stateAlpha(enabled));
  onPaletteChanged();
}

void SaffronScrubText::draw(DrawContext& dc) {
  Font* font = readoutFont();
  if (font) {
    const unsigned int e = getEffectiveAlpha();
    // A missing palette entry counts as 0, which leaves the underline invisible while the number
    // is still drawn.
    const unsigned int paletteAlpha =
        getPaletteAlpha(isEnabled() ? "LabelTextEnabledAlpha" : "LabelTextDisabledAlpha").value_or(0);
    // Multiplies two alphas of 0 to 255 and rounds to the nearest: 200 and 200 give 40127 / 255 =
    // 157. Unsigned int holds the product, which would not fit in a byte.
    const unsigned char underlineAlpha = static_cast<unsigned char>((paletteAlpha * e + 127u) / 255u);
    const int w = font->getTextWidth(m_displayText);
    // Alignment 1 centres, 2 puts the text at the right edge, and other values at the left. With
    // width 60 and text 40 wide, x is 10, 20 or 0.
    const int x = alignment == 1 ? (getWidth() - w) / 2 : alignment == 2 ? getWidth() - w : 0;
    const unsigned int color = getColor();
    if (m_displayText.Length()) {
      dc.drawText(font, Point(x, 0), m_displayText, color, static_cast<unsigned char>(e));
      // Dots on every second pixel, starting at the text's left edge, one row past the ascent.
      if (dottedUnderline)
        for (int px = x; px < x + w; px += 2) dc.setPixel(Point(px, font->getAscent() + 1), color, underlineAlpha);
    }
  }
  // Calls Window's draw and not ScrubText's, so that the base's own readout is not painted over
  // this one.
  Window::draw(dc);
}

}  // namespace UI
