/*
 * Draws a check box as a square with an outline, a fill and optional tinted images, and keeps the
 * label's place and colour in style properties. Both constructors end in init(), which loads the
 * images, registers the properties with their handlers and runs the first palette refresh. Later
 * refreshes and metric changes write the offset properties, whose change signals then move the
 * label. What draw() shows as checked is the state after inversion.
 */
#include "ui/widgets/saffron/SaffronProperCheckBox.h"

#include "TsBase/Util/PropertyTypes.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/widgets/controls/MultiText.h"
#include "ui/widgets/saffron/ButtonLook.h"
#include "ui/widgets/saffron/SaffronPalette.h"

namespace UI {

namespace {
const char* const kLabelX = "Label X Offset";
const char* const kLabelY = "Label Y Offset";
const char* const kLabelColor = "Label Color";
}  // namespace

SaffronProperCheckBox::SaffronProperCheckBox(Frame* frame, Window* parent, String name, String label,
                                             Controller::BoolParam* param, const Traits& traits)
    : CheckBox(frame, parent, std::move(name), label, param, false) {
  init(traits);
}

SaffronProperCheckBox::SaffronProperCheckBox(Frame* frame, Window* parent, String name, String label,
                                             const String& keyPath, const Traits& traits)
    : CheckBox(frame, parent, std::move(name), label, keyPath, false) {
  init(traits);
}

SaffronProperCheckBox::~SaffronProperCheckBox() = default;

// Null when the image cannot be loaded, which draw() treats as having no image. init() calls this
// during construction, so the tint is the palette's colour at that time.
std::shared_ptr<DIBits> SaffronProperCheckBox::loadTinted(const char* path, const char* paletteColor) {
  std::shared_ptr<DIBits> cached = loadEmbeddedImage(String(path));
  if (!cached) return nullptr;
  return cached->tinted(getPaletteColor(paletteColor).value_or(0u), false);
}

void SaffronProperCheckBox::init(const Traits& traits) {
  addStyleClass("SaffronProperCheckBox");
  m_bInverted = traits.inverted;
  if (traits.linkOverlay) {
    m_linkOverlay = loadTinted("UI/png/CheckboxLinkOverlay.png", SaffronColorName::ButtonOutlineColor);
    // Two pixels in on both axes, the same inset that draw() gives the fill of a checked box.
    m_imageOffset = Point(2, 2);
  }
  if (traits.filledImage) {
    m_fillImage = loadTinted("UI/png/CheckBox_Fill.png", "TouchscreenPrimaryColor");
    m_imageOffset = Point(2, 2);
  }

  namespace Types = Util::PropertyTypeName;
  // The default is the offset the label already has, so adding the property does not move it.
  addStyledProperty<int>(kLabelX, Types::Int(), getLabelOffsetX());
  getPropertyChangedSignal(kLabelX).connect(
      this, [this]() { setLabelOffsetX(ButtonLook::propertyOffset(getProperty<int>(kLabelX).value_or(0))); });
  addStyledProperty<int>(kLabelY, Types::Int(), getLabelOffsetY());
  getPropertyChangedSignal(kLabelY).connect(
      this, [this]() { setLabelOffsetY(ButtonLook::propertyOffset(getProperty<int>(kLabelY).value_or(0))); });
  addStyledProperty<unsigned>(kLabelColor, Types::Color(), getPaletteColor("LabelTextColor").value_or(0u));
  getPropertyChangedSignal(kLabelColor).connect(this, [this]() {
    if (MultiText* label = getLabelWindow())
      label->setProperty<unsigned int>("Color", getProperty<unsigned>(kLabelColor).value_or(0u));
  });

  // Keeps the position and sets a starting size before the fit. The height matters beyond layout:
  // draw() uses it as the side of the square.
  setBounds(m_rect.left, m_rect.top, 100, 16);
  fitToLabel();
  autoLabelColor = false;
  onPaletteChanged();
}

// The comparison works as an exclusive or: with inversion on, a true parameter shows as unchecked
// and a false one as checked.
bool SaffronProperCheckBox::looksChecked() { return isChecked() != m_bInverted; }

String SaffronProperCheckBox::getAccessibilityText() { return getProperty<String>("Label").value_or(String("")); }

// Out of 255, so about 20 percent.
unsigned char SaffronProperCheckBox::getDisabledAlpha() { return 50; }

void SaffronProperCheckBox::updateLabelAlpha() {
  MultiText* label = getLabelWindow();
  if (!label) return;
  // An enabled label shows at its own group alpha; a disabled one takes the box's, so that both
  // fade together.
  label->setAlpha(isEnabled() ? label->getGroupAlpha() : getGroupAlpha());
}

void SaffronProperCheckBox::onEnabledChanged(bool enabled) {
  // The base goes first, so the label's alpha set next is the one that stays.
  CheckBox::onEnabledChanged(enabled);
  updateLabelAlpha();
}

// Metric 0 is the horizontal offset and 1 the vertical; other indices are ignored.
void SaffronProperCheckBox::onMetricChanged(unsigned index, int value) {
  if (index == 0)
    setProperty<int>(kLabelX, value);
  else if (index == 1)
    setProperty<int>(kLabelY, value);
}

void SaffronProperCheckBox::onPaletteChanged() {
  setProperty<unsigned int>("Color", getPaletteColor(SaffronColorName::ButtonFillColor).value_or(0u));
  if (MultiText* label = getLabelWindow())
    label->setProperty<unsigned int>("Color", getProperty<unsigned>(kLabelColor).value_or(0u));
  updateLabelAlpha();
  const checked_value<int> x = getPaletteInt("CheckBoxLabelXOffsetInt");
  // A palette without this entry leaves the offset alone, while one that has it replaces an offset
  // set earlier through onMetricChanged().
  if (x.valid()) setProperty<int>(kLabelX, x.get());
  const checked_value<int> y = getPaletteInt("CheckBoxLabelYOffsetInt");
  if (y.valid()) setProperty<int>(kLabelY, y.get());
}

void SaffronProperCheckBox::draw(DrawContext& dc) {
  const int h = getHeight();
  const bool checked = looksChecked();
  const unsigned char a = getEffectiveAlpha();
  const char* outlineName = m_fillImage ? "TouchscreenPrimaryColor" : SaffronColorName::CheckBoxOutlineColor;
  const unsigned outline = getPaletteColor(outlineName).value_or(0u);
  const unsigned fill = getPaletteColor(SaffronColorName::CheckBoxFillColor).value_or(0u);
  // A checked box takes its opacity from a palette entry of its own, and a missing entry makes it
  // transparent; an unchecked one uses the colour's top byte.
  const unsigned outlineAlpha =
      checked ? getPaletteAlpha("CheckBoxCheckedOutlineAlpha").value_or(0) : (outline >> 24);
  const unsigned fillAlpha = checked ? getPaletteAlpha("CheckBoxCheckedFillAlpha").value_or(0) : (fill >> 24);
  // Scaled by the window's effective alpha so that the box fades along with it.
  const unsigned char oa = ButtonLook::scaledAlpha(outlineAlpha, a), fa = ButtonLook::scaledAlpha(fillAlpha, a);

  dc.fillRect(Rect(0, h - 1, 0, h - 1), 0, outline, oa);
  if (!m_fillImage) {
    // With a height of 16 the fill covers pixels 1 to 14 when unchecked and 2 to 13 when checked,
    // which leaves a wider rim.
    const int inset = checked ? 2 : 1;
    dc.fillRect(Rect(inset, h - 1 - inset, inset, h - 1 - inset), 1, fill, fa);
  }
  // Children are painted before the images, so the images lie on top. Both images use the fill's
  // opacity, so the link overlay changes with the checked state too.
  Window::draw(dc);
  if (m_linkOverlay) dc.drawDIBits(m_linkOverlay.get(), m_linkOverlay->getRect(), m_imageOffset, fa);
  if (checked && m_fillImage) dc.drawDIBits(m_fillImage.get(), m_fillImage->getRect(), m_imageOffset, fa);
}

}  // namespace UI
