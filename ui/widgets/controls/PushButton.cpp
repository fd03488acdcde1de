/*
 * Draws a button from styled properties and cached fields, and keeps a separate label window above
 * it. Property changes arrive through signals: colours are copied into fields by readColor, while
 * text and offset changes go to onPropertyChanged, which repaints or lays out as needed. The
 * optional caption mask is a cache that draw refreshes through updatePrerenderedCaption, so
 * whatever alters its text, font or colour has to reset it. The label is a sibling, not a child,
 * so showing, hiding, dimming, moving and deleting it are done by hand.
 */
#include "ui/widgets/controls/PushButton.h"

#include <cmath>

#include "TsBase/Util/PropertyTypes.h"
#include "ui/core/Canvas.h"
#include "ui/graphics/BitmapAlpha.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/Font.h"
#include "ui/graphics/MemoryDrawContext.h"
#include "ui/widgets/controls/MultiText.h"

namespace UI {

namespace {
const char* const kCaption = "Caption Text";
const char* const kLabel = "Label Text";
const char* const kCaptionOffset = "Caption Offset";
const char* const kLabelOffset = "Label Offset";
const char* const kPrerendered = "Enable Pre-rendered Caption Text";
const char* const kFillColor = "Fill Color";
const char* const kCaptionColor = "Caption Color";
const char* const kLabelColor = "Label Color";
const char* const kBorderColor = "Border Color";

unsigned char topByte(unsigned color) { return static_cast<unsigned char>(color >> 24); }
}  // namespace

PushButton::PushButton(Frame* frame, Window* parent, String name, const checked_value<String>& caption,
                       const checked_value<String>& label, const checked_value<unsigned int>& borderColor,
                       const checked_value<unsigned int>& fillColor)
    : Button(frame, parent, std::move(name), MODE_DEFAULT),
      m_uBorderColor(borderColor.value_or(0xFFFFFFFFu)),
      m_uFillColor(fillColor.value_or(0xFF000000u)) {
  addStyleClass("PushButton");
  setDynamicLayout(LayoutFactoryMade);
  // The label is made directly here because the handler that would create it from the property is
  // connected further down.
  if (label.valid() && !label.get().IsEmpty()) createLabel(label.get());

  using Util::PropertyTypeName::StringType;
  addStyledProperty<String>(kCaption, StringType(), caption.value_or(String("")));
  addStyledProperty<String>(kLabel, StringType(), label.value_or(String("")));
  addStyledProperty<Point>(kCaptionOffset, Util::PropertyTypeName::Point(), Point(0, 0));
  addStyledProperty<Point>(kLabelOffset, Util::PropertyTypeName::Point(), Point(0, 0));
  addStyledProperty<bool>(kPrerendered, Util::PropertyTypeName::Bool(), false);
  addStyledProperty<unsigned>(kFillColor, Util::PropertyTypeName::Color(), m_uFillColor);
  addStyledProperty<unsigned>(kCaptionColor, Util::PropertyTypeName::Color(), m_uCaptionColor);
  addStyledProperty<unsigned>(kLabelColor, Util::PropertyTypeName::Color(), m_uLabelColor);
  addStyledProperty<unsigned>(kBorderColor, Util::PropertyTypeName::Color(), m_uBorderColor);

  // Connected after the properties exist, so adding them triggers none of these handlers. The
  // captured p points to a string constant, which outlives the button.
  for (const char* p : {kCaption, kLabel, kCaptionOffset, kLabelOffset, kPrerendered})
    getPropertyChangedSignal(p).connect(this, [this, p]() { onPropertyChanged(p); });
  getPropertyChangedSignal(kFillColor).connect(this, [this]() { applyFillColor(); });
  getPropertyChangedSignal(kCaptionColor).connect(this, [this]() { applyCaptionColor(); });
  getPropertyChangedSignal(kLabelColor).connect(this, [this]() { applyLabelColor(); });
  getPropertyChangedSignal(kBorderColor).connect(this, [this]() { applyBorderColor(); });

  emitMouseDownUp = true;
  // The connection is kept so that stopUndoOnRelease can cut it for a subclass that sends its own
  // description.
  m_releaseUndo = mouseUp.connect(this, [this]() { emitUndoDescription(); });
  setBounds(m_rect.left, m_rect.top, 100, 20);
}

PushButton::~PushButton() {
  // The label is set not to be deleted with its parent, see createLabel, so the button must do it.
  // A label destroyed earlier has already set the pointer to null, and deleting null does nothing.
  delete m_pLabel;
  m_pLabel = nullptr;
}

// Creates the label under the button's parent, so its bounds share the button's coordinates. No
// colour is passed here; applyLabelColor and onPaletteChanged supply it.
void PushButton::createLabel(const String& text) {
  m_pLabel = new MultiText(m_pFrame, m_pParent, String("%1 Label Text").Arg(getName()), text,
                           checked_value<unsigned int>(), false, JustificationLeft, LayoutFactoryMade,
                           checked_value<unsigned int>());
  m_pLabel->setDeleteWithParent(false);
  m_pLabel->getDestroyingSignal().connect(this, [this]() { m_pLabel = nullptr; });
  m_pLabel->setJustification(static_cast<Justification>(m_nLabelJustification));
  m_pLabel->setDynamicLayout(LayoutCodeMadeNoGeometry);
}

// ---- Properties -----------------------------------------------------------------------

String PushButton::getCaptionText() const { return getProperty<String>(kCaption).value_or(String("")); }

void PushButton::setCaptionText(const String& caption) { setProperty<String>(kCaption, caption); }

String PushButton::getLabelText() const { return getProperty<String>(kLabel).value_or(String("")); }

Point PushButton::getCaptionOffset() const { return getProperty<Point>(kCaptionOffset).value_or(Point(0, 0)); }

Point PushButton::getLabelOffset() const { return getProperty<Point>(kLabelOffset).value_or(Point(0, 0)); }

bool PushButton::isPrerenderedCaptionEnabled() const { return getProperty<bool>(kPrerendered).value_or(false); }

void PushButton::onPropertyChanged(const char* name) {
  const String n(name);
  if (n == kCaption || n == kPrerendered) {
    m_prerenderedCaption.reset();
    invalidate();
  } else if (n == kCaptionOffset) {
    invalidate();
  } else if (n == kLabelOffset) {
    layoutChildren();
  } else if (n == kLabel) {
    const String text = getLabelText();
    // The first non-empty text creates the label; a later empty text only blanks it and keeps the
    // window. A new label then gets its colour from onPaletteChanged.
    if (!m_pLabel && !text.IsEmpty()) {
      createLabel(text);
      onPaletteChanged();
    } else if (m_pLabel) {
      m_pLabel->setText(text);
    }
    if (m_pLabel) {
      m_pLabel->fitWidthToText();
      m_pLabel->fitHeightToLines();
    }
    // Runs after the fitting because the label's top is worked out from its height.
    layoutChildren();
  }
}

// Copies a colour property into its cached field and repaints only if the value differs; an unset
// property reads as 0. The result lets callers skip work that depends on a real change.
bool PushButton::readColor(const char* property, unsigned& field) {
  const unsigned value = getProperty<unsigned>(property).value_or(0u);
  if (value == field) return false;
  field = value;
  invalidate();
  return true;
}

void PushButton::applyFillColor() { readColor(kFillColor, m_uFillColor); }

void PushButton::applyCaptionColor() {
  // The mask's pixels contain the caption colour, so a new colour makes it stale.
  if (readColor(kCaptionColor, m_uCaptionColor)) m_prerenderedCaption.reset();
}

void PushButton::applyLabelColor() {
  if (readColor(kLabelColor, m_uLabelColor) && m_pLabel) m_pLabel->setProperty<unsigned int>("Color", m_uLabelColor);
}

void PushButton::applyBorderColor() { readColor(kBorderColor, m_uBorderColor); }

unsigned char PushButton::getImageAlpha() { return getEffectiveAlpha(); }
unsigned PushButton::getCaptionColor() { return m_uCaptionColor; }
unsigned PushButton::getFillColor() { return m_uFillColor; }
unsigned PushButton::getBorderColor() { return m_uBorderColor; }
unsigned PushButton::getLabelColor() { return m_uLabelColor; }
String PushButton::getUndoValueText() { return String(""); }

// ---- Fonts, label, images ---------------------------------------------------------------

unsigned PushButton::getCaptionWidth() const {
  Canvas* canvas = getCanvas();
  Font* font = canvas ? canvas->getFont(checked_value<unsigned int>(m_uCaptionFont)) : nullptr;
  const String caption = getCaptionText();
  return font && !caption.IsEmpty() ? static_cast<unsigned>(font->getTextWidth(caption)) : 0u;
}

void PushButton::setCaptionFont(unsigned index) {
  Canvas* canvas = getCanvas();
  // The index changes only if the canvas has a font for it; with no canvas the call has no effect.
  if (index == m_uCaptionFont || !canvas || !canvas->getFont(checked_value<unsigned int>(index), true)) return;
  m_uCaptionFont = index;
  m_prerenderedCaption.reset();
  invalidate();
}

void PushButton::setLabelFont(unsigned index) {
  if (m_pLabel) m_pLabel->setFont(checked_value<unsigned int>(index));
}

void PushButton::setLabelJustification(int justification) {
  // Stored even without a label, so that createLabel can apply it later.
  m_nLabelJustification = justification;
  if (m_pLabel) m_pLabel->setJustification(static_cast<Justification>(justification));
}

int PushButton::getLabelWidth() const { return m_pLabel ? m_pLabel->getWidth() : 0; }

void PushButton::setImage(const std::shared_ptr<DIBits>& image) {
  m_image = image;
  invalidate();
}

void PushButton::setImages(const std::shared_ptr<DIBits>& image, const std::shared_ptr<DIBits>& pressedImage,
                           const Point& imageOffset, const Point& pressedImageOffset) {
  m_image = image;
  m_pressedImage = pressedImage;
  m_imageOffset = imageOffset;
  m_pressedImageOffset = pressedImageOffset;
}

void PushButton::setImageOffset(const Point& offset) {
  m_imageOffset = offset;
  m_pressedImageOffset = offset;
  invalidate();
}

// ---- Drawing ------------------------------------------------------------------------------

void PushButton::updatePrerenderedCaption() {
  // An existing mask is reused until something resets it, so a repaint can skip the work below.
  if (!isPrerenderedCaptionEnabled() || m_prerenderedCaption) return;
  Canvas* canvas = getCanvas();
  Font* font = canvas ? canvas->getFont(checked_value<unsigned int>(m_uCaptionFont)) : nullptr;
  const String caption = getCaptionText();
  if (caption.IsEmpty() || !font) {
    m_prerenderedCaption.reset();
    return;
  }
  const int w = font->getTextWidth(caption), h = font->getLineHeight();
  MemoryDrawContext dc("Pre-rendered Caption");
  dc.setSize(Size(w, h), 1.0f);
  dc.setOrigin(Point(0, 0));
  dc.setClip(Rect(0, w - 1, 0, h - 1));
  // White text on black makes a pixel's brightness a measure of how much of it the glyph covers.
  dc.fillRect(Rect(0, w - 1, 0, h - 1), 1, 0xFF000000u, 255);
  dc.drawText(font, Point(0, 0), caption, 0xFFFFFFFFu, 255);
  m_prerenderedCaption = dc.snapshot();
  if (!m_prerenderedCaption) return;
  setBitmapAlpha(*m_prerenderedCaption, true);
  const unsigned c = getCaptionColor() & 0x00FFFFFFu;
  for (int y = 0; y < m_prerenderedCaption->getHeight(); ++y) {
    uint32_t* row = m_prerenderedCaption->getRow(y);
    // Moves bits 16 to 23, the coverage, into the alpha byte and puts the caption colour below it.
    // With colour 0xFFFFFF, a pixel of 0xFF808080 becomes 0x80FFFFFF.
    for (int x = 0; x < m_prerenderedCaption->getWidth(); ++x) row[x] = ((row[x] << 8) & 0xFF000000u) | c;
  }
}

void PushButton::draw(DrawContext& dc) {
  updatePrerenderedCaption();
  const Rect r = getLocalRect();
  const unsigned fill = getFillColor(), border = getBorderColor();
  // The fill goes first so that the border drawn next stays on top; both take their opacity from
  // the colour's top byte.
  dc.fillRect(r, 1, fill, topByte(fill));
  dc.fillRect(r, 0, border, topByte(border));
  drawCaption(dc);
  drawImage(dc);
  Window::draw(dc);
}

void PushButton::drawCaption(DrawContext& dc) {
  const String caption = getCaptionText();
  if (caption.IsEmpty()) return;
  Canvas* canvas = getCanvas();
  Font* font = canvas ? canvas->getFont(checked_value<unsigned int>(m_uCaptionFont)) : nullptr;
  if (!font) return;
  const int w = font->getTextWidth(caption), h = font->getLineHeight();
  const Point offset = getCaptionOffset();
  // Centres the caption, then adds the offset: a 60 pixel text in a 100 pixel button starts at x
  // 20. A text of 140 starts at -20 and overhangs both sides evenly.
  const Point at((getWidth() - w) / 2 + offset.x, (getHeight() - h) / 2 + offset.y);
  const unsigned color = getCaptionColor();
  // Scales the colour's alpha by the window's: 128 in a window at 128 gives 64.
  const unsigned char alpha =
      static_cast<unsigned char>(std::lround(topByte(color) * static_cast<double>(getEffectiveAlpha()) / 255.0));
  dc.drawText(font, at, caption, color, alpha);
}

void PushButton::drawImage(DrawContext& dc) {
  DIBits* image = nullptr;
  Point offset;
  // The released image needs the button up and an image to exist; otherwise the pressed image is
  // the fallback. So a held button without a pressed image shows none, and a released button with
  // only a pressed image shows that one.
  if (!isPressed() && !isKeyHeld() && m_image) {
    image = m_image.get();
    offset = m_imageOffset;
  } else if (m_pressedImage) {
    image = m_pressedImage.get();
    offset = m_pressedImageOffset;
  }
  if (!image || image->isEmpty()) return;
  const Point at((getWidth() - image->getWidth()) / 2 + offset.x, (getHeight() - image->getHeight()) / 2 + offset.y);
  dc.drawDIBits(image, image->getRect(), at, getImageAlpha());
}

// ---- Window operations ---------------------------------------------------------------------

String PushButton::getTypeName() { return String("PushButton"); }

bool PushButton::isAccessibilityIgnored() { return false; }

void PushButton::emitUndoDescription() {
  const String prefix = getProperty<String>("UndoPrefix").value_or(String(""));
  if (prefix.IsEmpty()) return;
  const String units = getProperty<String>("UndoUnits").value_or(String(""));
  // getUndoValueText is empty here, so prefix "Reset" and no units give "Reset: "; a subclass
  // overrides it to fill in the value.
  getUndoStepSignal()(String("%1: %2%3").Arg(prefix).Arg(getUndoValueText()).Arg(units));
}

void PushButton::onShow() {
  if (m_pLabel) m_pLabel->show();
}

void PushButton::onHide() {
  if (m_pLabel) m_pLabel->hide();
}

void PushButton::onEnabledChanged(bool enabled) {
  if (m_pLabel) m_pLabel->setAlpha(enabled ? 255 : 150);
  Button::onEnabledChanged(enabled);
}

void PushButton::layoutChildren() {
  if (!m_pLabel) return;
  const Point offset = getLabelOffset();
  const Rect& l = m_pLabel->getRect();
  m_pLabel->setBounds(m_rect.left + offset.x + 1, l.top, m_pLabel->getWidth(), m_pLabel->getHeight());
  // Bounds are inclusive, so subtracting height minus one puts the label's last row 4 above the
  // button's top. With the button at 50 and a label 15 high, the label covers rows 32 to 46.
  m_pLabel->setBounds(m_pLabel->getRect().left, m_rect.top + offset.y - 4 - (m_pLabel->getHeight() - 1),
                      m_pLabel->getWidth(), m_pLabel->getHeight());
}

void PushButton::onPaletteChanged() {
  m_prerenderedCaption.reset();
  invalidate();
  if (m_pLabel) m_pLabel->setProperty<unsigned int>("Color", m_uLabelColor);
}

void PushButton::onScaleFactorChanged() {
  // Dropping the mask makes the next draw measure the font again and build a new one if the mode
  // is on.
  m_prerenderedCaption.reset();
  invalidate();
}

}  // namespace UI
