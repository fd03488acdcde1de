/*
 * Implements a radio button that shows an on or off image, drawn circles, or just its label. The
 * constructor loads the images, sets up the label and registers the style properties, whose
 * handlers copy values into members or simply ask for a repaint. Colour changes meet in
 * onPaletteChanged, which recolours the label and calls tintImages. At paint time draw picks the
 * look by style, reads circle colours and sizes straight from the properties, and leaves the rest
 * to Window::draw. The images held here are private copies, because tinting changes them in place.
 */
#include "ui/widgets/saffron/SaffronProperRadioButton.h"

#include "TsBase/Util/PropertyTypes.h"
#include "controller/Param.h"
#include "ui/core/Canvas.h"
#include "ui/core/NamedEnumTypes.h"
#include "ui/graphics/AGGInlineRenderer.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/saffron/SaffronRadioButtonView.h"

namespace UI {

namespace {
const char* const kOffImagePath = "UI/png/SaffronProperRadioButton_Off.png";
const char* const kOnImagePath = "UI/png/SaffronProperRadioButton_On.png";

const char* const kOverlayPixmap = "Overlay Pixmap";
const char* const kOnImage = "On Image";
const char* const kOffImage = "Off Image";
const char* const kLabelXOffset = "Label X Offset";
const char* const kLabelYOffset = "Label Y Offset";
const char* const kReadoutFont = "Readout Font";
const char* const kColorOverlay = "Color Overlay";
const char* const kDisabledColorOverlay = "Disabled Color Overlay";
const char* const kColorOn = "Color On";
const char* const kColorOff = "Color Off";
const char* const kAccentColor = "Accent Color";
const char* const kCircleRadius = "Circle Radius";
const char* const kHaloThickness = "Circle Halo Thickness";
const char* const kDrawLabelOnly = "Draw Label Only";
const char* const kButtonStyle = "Button Style";
const char* const kOverrideOffsets = "Override Label Offsets with Layout";
const char* const kOffHoverColor = "Off State Hover Color";
const char* const kBackdropRadius = "Backdrop Circle Radius";
const char* const kBackdropColor = "Backdrop Circle Color";

const char* const kRadioButtonColor = "RadioButtonColor";
const char* const kTextColor = "TextColor";
}  // namespace

SaffronProperRadioButton::SaffronProperRadioButton(Frame* frame, Window* parent, const String& name,
                                                   const String& label, Controller::EnumParam* param,
                                                   unsigned int number, const checked_value<unsigned int>& colour)
    : RadioButton(frame, parent, name, param, number) {
  addStyleClass("SaffronProperRadioButton");
  // The returned copy is the one that gets tinted; the second argument receives the shared bitmap
  // it came from.
  m_spOffImage = loadImage(String(kOffImagePath), m_spOffSource);
  m_spOnImage = loadImage(String(kOnImagePath), m_spOnSource);
  m_colorOverlay = colour;
  setTracksMouseEnterLeave(true);
  setText(label);
  // Matches the default of the Label Y Offset property added in createProperties.
  setLabelYOffset(-1);
  fitToText();
  // Comes after the label setup because the Label X Offset property takes the current spacing as
  // its default.
  createProperties(colour);
  if (param) {
    param->valueChanged.connect(this, [this](const unsigned int& value) {
      // Follows the parameter so that the label dims or brightens when another button of the group
      // is chosen.
      if (Text* text = getLabelWindow()) text->setAlpha(static_cast<unsigned char>(labelAlphaFor(value)));
    });
  }
  // Gives the label its first colour and the fresh image copies their first tint.
  onPaletteChanged();
}

SaffronProperRadioButton::~SaffronProperRadioButton() = default;

// Adds each property before connecting its handler. Values that other methods need are copied into
// members by the handler; those read only while drawing just trigger a repaint.
void SaffronProperRadioButton::createProperties(const checked_value<unsigned int>& colour) {
  namespace T = Util::PropertyTypeName;
  // The two enum types must be known to the serializer before properties of those types are added.
  // Without a canvas this step is skipped.
  if (Canvas* canvas = getCanvas()) {
    EnsureNamedEnumType<DefaultFont>(canvas->getPropertySerializer(), String(kReadoutFont));
    EnsureNamedEnumType<ButtonStyle>(canvas->getPropertySerializer(), String(kButtonStyle));
  }
  const auto repaint = [this]() { invalidate(); };

  addStyledProperty<bool>(kOverlayPixmap, T::Bool(), false);
  getPropertyChangedSignal(kOverlayPixmap).connect(this, [this]() {
    m_bOverlayPixmap = getProperty<bool>(kOverlayPixmap).value_or(false);
    // The label window is visible only while the overlay is on, once this property has changed.
    if (Text* text = getLabelWindow()) text->setVisible(m_bOverlayPixmap);
    if (m_bOverlayPixmap && (m_spOnImage || m_spOffImage)) layoutChanged();
    // Cleared on a change in either direction, so an enabled button's next tint falls back to
    // RadioButtonColor until an overlay colour is set again.
    m_colorOverlay = checked_value<unsigned int>();
    invalidate();
  });
  using Slot = std::shared_ptr<DIBits> SaffronProperRadioButton::*;
  // Builds one handler for either image; the member pointers tell it which image and source to
  // replace.
  const auto imageHandler = [this](const char* property, Slot image, Slot source) {
    return [this, property, image, source]() {
      const String path = getProperty<String>(property).value_or(String(""));
      // An empty path removes the image and its source, after which draw paints nothing for that
      // state in the FromImage style.
      if (path.IsEmpty()) {
        (this->*image).reset();
        (this->*source).reset();
        return;
      }
      this->*image = loadImage(path, this->*source);
      // A fresh copy is an untinted mask; it takes the button's present tint.
      tintImages();
      layoutChanged();
    };
  };
  addStyledProperty<String>(kOnImage, T::Image(), String(kOnImagePath));
  getPropertyChangedSignal(kOnImage).connect(
      this, imageHandler(kOnImage, &SaffronProperRadioButton::m_spOnImage, &SaffronProperRadioButton::m_spOnSource));
  addStyledProperty<String>(kOffImage, T::Image(), String(kOffImagePath));
  getPropertyChangedSignal(kOffImage).connect(
      this, imageHandler(kOffImage, &SaffronProperRadioButton::m_spOffImage, &SaffronProperRadioButton::m_spOffSource));

  addStyledProperty<int>(kLabelXOffset, T::Int(), getLabelSpacing());
  getPropertyChangedSignal(kLabelXOffset).connect(this, [this]() {
    // While the layout places the label, a changed offset is not applied. The Y offset follows the
    // same rule.
    if (getProperty<bool>(kOverrideOffsets).value_or(false)) return;
    setLabelSpacing(getProperty<int>(kLabelXOffset).value_or(0));
  });
  addStyledProperty<int>(kLabelYOffset, T::Int(), -1);
  getPropertyChangedSignal(kLabelYOffset).connect(this, [this]() {
    if (getProperty<bool>(kOverrideOffsets).value_or(false)) return;
    setLabelYOffset(getProperty<int>(kLabelYOffset).value_or(0));
  });
  addStyledProperty<DefaultFont>(kReadoutFont, String(kReadoutFont), DEFAULTFONT_NORMAL);
  getPropertyChangedSignal(kReadoutFont).connect(this, [this]() {
    const checked_value<DefaultFont> font = getProperty<DefaultFont>(kReadoutFont);
    // A font value that does not read back is handed on as an empty checked value. The refit
    // follows because another font changes the text's size.
    if (Text* text = getLabelWindow())
      text->setFont(font.valid() ? checked_value<unsigned int>(static_cast<unsigned int>(font.get()))
                                 : checked_value<unsigned int>());
    fitToText();
  });

  const unsigned int paletteTint = getPaletteColor(String(kRadioButtonColor)).value_or(0u);
  // Only the property's default is filled from the palette here. m_colorOverlay stays not valid
  // when no colour was given, so the images go on following RadioButtonColor.
  addStyledProperty<unsigned int>(kColorOverlay, T::Color(), colour.valid() ? colour.get() : paletteTint);
  getPropertyChangedSignal(kColorOverlay).connect(this, [this]() {
    // Always stores a valid value, 0 if the property cannot be read, so from the first change on
    // the tint no longer follows the palette while the button is enabled.
    m_colorOverlay = checked_value<unsigned int>(getProperty<unsigned int>(kColorOverlay).value_or(0u));
    onPaletteChanged();
  });
  addStyledProperty<unsigned int>(kDisabledColorOverlay, T::Color(), paletteTint);
  getPropertyChangedSignal(kDisabledColorOverlay).connect(this, [this]() {
    m_disabledColorOverlay = checked_value<unsigned int>(getProperty<unsigned int>(kDisabledColorOverlay).value_or(0u));
    onPaletteChanged();
  });

  for (const char* name : {kColorOn, kColorOff, kAccentColor}) {
    // These values are checked twice: the outer one says whether the property could be read, the
    // inner one whether a colour is set. With none set, drawing uses the button's own colour.
    addStyledProperty<checked_value<unsigned int>>(name, T::CheckedColor(), checked_value<unsigned int>());
    getPropertyChangedSignal(name).connect(this, repaint);
  }
  addStyledProperty<unsigned int>(kCircleRadius, T::UInt(), 4u);
  getPropertyChangedSignal(kCircleRadius).connect(this, repaint);
  addStyledProperty<unsigned int>(kHaloThickness, T::UInt(), 1u);
  getPropertyChangedSignal(kHaloThickness).connect(this, repaint);
  addStyledProperty<bool>(kDrawLabelOnly, T::Bool(), false);
  getPropertyChangedSignal(kDrawLabelOnly).connect(this, [this]() {
    m_bDrawLabelOnly = getProperty<bool>(kDrawLabelOnly).value_or(false);
    fitToText();
    invalidate();
  });
  addStyledProperty<ButtonStyle>(kButtonStyle, String(kButtonStyle), FromImage);
  getPropertyChangedSignal(kButtonStyle).connect(this, [this]() {
    // Circles and other drawn looks have no natural image size, so the size locks are released.
    if (getProperty<ButtonStyle>(kButtonStyle).value_or(FromImage) != FromImage) {
      m_bFixedWidth = false;
      m_bFixedHeight = false;
    }
    invalidate();
  });
  addStyledProperty<bool>(kOverrideOffsets, T::Bool(), false);
  getPropertyChangedSignal(kOverrideOffsets).connect(this, [this]() {
    // With the override on, the label counts as made by the layout and keeps the position it
    // gives; with it off, the code places the label.
    if (Text* text = getLabelWindow())
      text->setDynamicLayout(getProperty<bool>(kOverrideOffsets).value_or(false) ? LayoutFactoryMade
                                                                                  : LayoutCodeMadeNoGeometry);
    fitToText();
    invalidate();
  });
  addStyledProperty<checked_value<unsigned int>>(kOffHoverColor, T::CheckedColor(), checked_value<unsigned int>());
  getPropertyChangedSignal(kOffHoverColor).connect(this, repaint);
  addStyledProperty<unsigned int>(kBackdropRadius, T::UInt(), 4u);
  getPropertyChangedSignal(kBackdropRadius).connect(this, repaint);
  addStyledProperty<checked_value<unsigned int>>(kBackdropColor, T::CheckedColor(), checked_value<unsigned int>());
  getPropertyChangedSignal(kBackdropColor).connect(this, repaint);
}

std::shared_ptr<DIBits> SaffronProperRadioButton::loadImage(const String& path, std::shared_ptr<DIBits>& source) {
  // The cache hands every holder of a path the same bitmap; tints go to a copy.
  source = loadEmbeddedImage(path);
  // An empty bitmap gives null just as a missing one does, so callers test the result only. The
  // source still holds whatever was loaded.
  if (!source || source->isEmpty()) return nullptr;
  return source->clone();
}

unsigned int SaffronProperRadioButton::labelAlphaFor(unsigned int value) const {
  // A valid shown value wins over the parameter's. For button 2 with an unselected alpha of 128,
  // value 2 gives 255, but with 3 as the shown value the result is 128.
  if (getShownValue().valid()) value = getShownValue().get();
  return value == getButtonNumber() ? 255u : static_cast<unsigned int>(m_nUnselectedLabelAlpha) & 0xFFu;
}

// ---- Setters ---------------------------------------------------------------------------------

void SaffronProperRadioButton::setColorOverlay(const checked_value<unsigned int>& colour) {
  // Passing a value that is not valid returns the tint to the palette's RadioButtonColor.
  m_colorOverlay = colour;
  onPaletteChanged();
}

void SaffronProperRadioButton::setDisabledColorOverlay(const checked_value<unsigned int>& colour) {
  m_disabledColorOverlay = colour;
  // While the button is enabled the new colour is only stored; onPaletteChanged picks it up when
  // the button is next disabled.
  if (!isEnabled()) onEnabledChanged(false);
}

void SaffronProperRadioButton::setUnselectedLabelAlpha(int alpha) {
  // Clamped to the byte range: -5 becomes 0 and 300 becomes 255.
  m_nUnselectedLabelAlpha = alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha);
  if (Text* text = getLabelWindow()) text->setAlpha(static_cast<unsigned char>(labelAlphaFor(getParam()->get())));
}

void SaffronProperRadioButton::setImages(const std::shared_ptr<DIBits>& on, const std::shared_ptr<DIBits>& off) {
  layoutChanged();
  m_spOnSource.reset();
  m_spOffSource.reset();
  // Clones the caller's bitmaps, since tintImages would otherwise recolour them for their other
  // users. Null and empty bitmaps both end up as null.
  m_spOnImage = on && !on->isEmpty() ? on->clone() : nullptr;
  m_spOffImage = off && !off->isEmpty() ? off->clone() : nullptr;
  onPaletteChanged();
  invalidate();
}

void SaffronProperRadioButton::setDrawLabelOnly(bool labelOnly) {
  // Sets the member directly; the Draw Label Only property keeps its own value, and its next
  // change overwrites this one.
  m_bDrawLabelOnly = labelOnly;
  fitToText();
}

void SaffronProperRadioButton::setLabelColor(unsigned int colour) {
  // Remembered as well as applied, because onPaletteChanged writes the label colour anew each time
  // and would otherwise lose it.
  m_labelColor = colour;
  if (Text* text = getLabelWindow()) text->setProperty<unsigned int>("Color", colour);
}

// ---- Window operations -------------------------------------------------------------------------

void SaffronProperRadioButton::OnLayoutLoaded() {
  // The cast yields null for no parent or for a parent of another type, and the button then stays
  // unregistered.
  if (SaffronRadioButtonView* view = dynamic_cast<SaffronRadioButtonView*>(getParent())) view->registerButton(this);
}

void SaffronProperRadioButton::onEnabledChanged(bool enabled) {
  // Reads isEnabled() and not the argument, so the window's state has to be switched before this
  // is called.
  onPaletteChanged();
  RadioButton::onEnabledChanged(enabled);
}

void SaffronProperRadioButton::layoutChildren() {
  Text* text = getLabelWindow();
  // Lays the label exactly on the button's top left corner, first the row, then the column,
  // keeping its size. Other combinations use the base's placement.
  if (m_bDrawLabelOnly && text && getProperty<bool>(kOverrideOffsets).value_or(false)) {
    const int w = text->getWidth(), h = text->getHeight();
    text->setBounds(text->getRect().left, m_rect.top, w, h);
    text->setBounds(m_rect.left, text->getRect().top, w, h);
    return;
  }
  RadioButton::layoutChildren();
}

void SaffronProperRadioButton::fitToText() {
  if (!m_bDrawLabelOnly) {
    RadioButton::fitToText();
    return;
  }
  // Places the label before its size is taken for the button. An empty or absent label leaves the
  // button's size alone.
  layoutChildren();
  Text* text = getLabelWindow();
  // Locked as the base locks the size it fits, which setBounds would keep.
  if (text && !text->getText().IsEmpty()) setFixedSize(text->getWidth(), text->getHeight());
}

void SaffronProperRadioButton::onPaletteChanged() {
  const bool enabled = isEnabled();
  const unsigned int textColour = getPaletteColor(String(kTextColor)).value_or(0u);
  // An enabled label uses the colour from setLabelColor, a disabled one the same colour as the
  // disabled image tint. If the one chosen is not valid, the palette's TextColor applies.
  const checked_value<unsigned int>& labelChoice = enabled ? m_labelColor : m_disabledColorOverlay;
  if (Text* text = getLabelWindow()) {
    text->setProperty<unsigned int>("Color", labelChoice.valid() ? labelChoice.get() : textColour);
    text->setAlpha(static_cast<unsigned char>(labelAlphaFor(getParam()->get())));
  }
  tintImages();
  invalidate();
}

void SaffronProperRadioButton::tintImages() {
  // In overlay mode the images are left as they are, whatever tint is stored.
  if (m_bOverlayPixmap) return;
  const checked_value<unsigned int>& tintChoice = isEnabled() ? m_colorOverlay : m_disabledColorOverlay;
  const unsigned int tint =
      tintChoice.valid() ? tintChoice.get() : getPaletteColor(String(kRadioButtonColor)).value_or(0u);
  // Recolours the held bitmaps in place, which is why they must never be the shared ones from the
  // image cache.
  if (m_spOnImage) m_spOnImage->tint(tint, false);
  if (m_spOffImage) m_spOffImage->tint(tint, false);
}

void SaffronProperRadioButton::onMouseEnter() {
  // Set before the repaint is requested, as drawCircles reads the flag to choose the hover colour.
  m_bHovered = true;
  hoverChanged(true);
  invalidate();
}

void SaffronProperRadioButton::onMouseLeave() {
  m_bHovered = false;
  hoverChanged(false);
  invalidate();
}

// ---- Drawing ------------------------------------------------------------------------------------

void SaffronProperRadioButton::drawCircles(DrawContext& dc, unsigned int& offColour) {
  const int w = getWidth(), h = getHeight();
  const float cx = static_cast<float>(w / 2), cy = static_cast<float>(h / 2);
  const unsigned int colour = getColor();
  const auto colourOr = [this, colour](const char* name) {
    const checked_value<checked_value<unsigned int>> c = getProperty<checked_value<unsigned int>>(name);
    return c.valid() && c.get().valid() ? c.get().get() : colour;
  };
  const auto checkedColour = [this](const char* name) {
    const checked_value<checked_value<unsigned int>> c = getProperty<checked_value<unsigned int>>(name);
    return c.valid() ? c.get() : checked_value<unsigned int>();
  };
  AGGInlineRenderer renderer(String("Circle renderer"), &dc);
  const float r = static_cast<float>(getProperty<unsigned int>(kCircleRadius).value_or(4u));
  if (!isSelected()) {
    const checked_value<unsigned int> hover = checkedColour(kOffHoverColor);
    // Hovering counts from the mouse or from outside through m_bExternalHover. The colour is
    // written back through the reference so that draw can give the label the same one.
    if ((m_bHovered || m_bExternalHover) && hover.valid()) offColour = hover.get();
    renderer.fillCircle(offColour, cx, cy, r);
    return;
  }
  const checked_value<unsigned int> backdrop = checkedColour(kBackdropColor);
  // Painted first so that the on circle and the ring lie over it; no backdrop colour means no
  // backdrop.
  if (backdrop.valid())
    renderer.fillCircle(backdrop.get(), cx, cy,
                        static_cast<float>(getProperty<unsigned int>(kBackdropRadius).value_or(4u)));
  renderer.fillCircle(colourOr(kColorOn), cx, cy, r);
  const int t = static_cast<int>(getProperty<unsigned int>(kHaloThickness).value_or(1u));
  // Half the width, rounded up, less the halo's thickness and one more pixel. With a thickness of
  // 1, a width of 20 gives 8 and a width of 21 gives 9, while a width of 3 gives 0 and so no ring.
  const int ringRadius = w / 2 + w % 2 - t - 1;
  // A button too narrow for its halo gets no ring.
  if (ringRadius > 0)
    renderer.drawCircle(colourOr(kAccentColor), cx, cy, static_cast<float>(t), static_cast<float>(ringRadius), 1.0f);
}

void SaffronProperRadioButton::draw(DrawContext& dc) {
  const bool selected = isSelected();
  const unsigned int colour = getColor();
  const checked_value<checked_value<unsigned int>> on = getProperty<checked_value<unsigned int>>(kColorOn);
  const checked_value<checked_value<unsigned int>> off = getProperty<checked_value<unsigned int>>(kColorOff);
  const bool hasOnColour = on.valid() && on.get().valid();
  const unsigned int onColour = hasOnColour ? on.get().get() : colour;
  unsigned int offColour = off.valid() && off.get().valid() ? off.get().get() : colour;
  if (!m_bDrawLabelOnly) {
    const ButtonStyle style = getProperty<ButtonStyle>(kButtonStyle).value_or(FromImage);
    if (style == FromImage) {
      DIBits* image = (selected ? m_spOnImage : m_spOffImage).get();
      // Leaves before Window::draw, so a missing image skips the label part below too. A style
      // other than the two handled here does the same.
      if (!image) return;
      dc.drawDIBits(image, image->getRect(), Point(0, 0), getEffectiveAlpha());
    } else if (style == ProgrammaticCircle) {
      // May change offColour to the hover colour, which the label then takes below.
      drawCircles(dc, offColour);
    } else {
      return;
    }
  }
  // The label follows the on and off colours only if Color On is set; otherwise it keeps what
  // onPaletteChanged or setLabelColor gave it. An unselected label without a Color Off gets the
  // button's own colour.
  if (hasOnColour)
    if (Text* text = getLabelWindow()) text->setProperty<unsigned int>("Color", selected ? onColour : offColour);
  Window::draw(dc);
}

}  // namespace UI
