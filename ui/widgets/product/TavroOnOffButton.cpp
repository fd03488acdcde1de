/*
 * Draws an on/off button as a picture for each state, or as a filled box with a caption when it
 * has none. The pictures come from the button option unless a style property names others, and
 * setBitmapFromPath() returns to the option's when a path is empty or cannot be loaded. Colour is
 * separate from the picture: draw() picks the on or off colour by isLit() and tints the picture
 * with it if the overlay is enabled.
 */
#include "ui/widgets/product/TavroOnOffButton.h"

#include "TsBase/Util/PropertyTypes.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/widgets/saffron/ButtonLook.h"

namespace UI {

namespace {
const char* const kBitsOn = "Bits On";
const char* const kBitsOff = "Bits Off";
const char* const kDrawColorOverlay = "Draw Color Overlay";
const char* const kInverted = "Inverted";
const char* const kKeptLit = "Kept Lit When Clicked";

const char* optionImage(ONOFF_BUTTON::ButtonOption option) {
  // Any option but power yields the solo picture; setButtonOption() returns before asking on
  // behalf of the option without a picture.
  return option == ONOFF_BUTTON::BUTTON_OPTION_POWER ? "UI/png/Crossover/powerbutton_white.png"
                                                     : "UI/png/Crossover/solobutton_white.png";
}
}  // namespace

TavroOnOffButton::TavroOnOffButton(Frame* frame, Window* parent, String name, Controller::BoolParam* param,
                                   ONOFF_BUTTON::ButtonOption option, bool drawColorOverlay)
    : OnOffButton(frame, parent, std::move(name), param) {
  init(option, drawColorOverlay);
}

TavroOnOffButton::TavroOnOffButton(Frame* frame, Window* parent, String name, const String& keyPath,
                                   ONOFF_BUTTON::ButtonOption option, bool drawColorOverlay)
    : OnOffButton(frame, parent, std::move(name), keyPath) {
  init(option, drawColorOverlay);
}

TavroOnOffButton::~TavroOnOffButton() = default;

void TavroOnOffButton::setDrawColorOverlay(bool draw) {
  if (m_drawColorOverlay == draw) return;
  m_drawColorOverlay = draw;
  invalidate();
}

void TavroOnOffButton::init(ONOFF_BUTTON::ButtonOption option, bool drawColorOverlay) {
  addStyleClass("TavroOnOffButton");
  setDynamicLayout(LayoutFactoryMade);
  // Both states start with the same colour, and differ in tint only after setOverlayColors() has
  // been given two different ones.
  m_onColor = m_offColor = getPaletteColor("DialogGreyButtons").value_or(0u);
  m_inverted = false;
  m_drawColorOverlay = drawColorOverlay;

  namespace Types = Util::PropertyTypeName;
  addStyledProperty<String>(kBitsOn, Types::Image(), String(""));
  // The second argument names the state: false for the lit picture, true for the unlit one.
  getPropertyChangedSignal(kBitsOn).connect(
      this, [this]() { setBitmapFromPath(getProperty<String>(kBitsOn).value_or(String("")), false); });
  addStyledProperty<String>(kBitsOff, Types::Image(), String(""));
  getPropertyChangedSignal(kBitsOff).connect(
      this, [this]() { setBitmapFromPath(getProperty<String>(kBitsOff).value_or(String("")), true); });
  addStyledProperty<bool>(kDrawColorOverlay, Types::Bool(), drawColorOverlay);
  getPropertyChangedSignal(kDrawColorOverlay).connect(
      this, [this]() { m_drawColorOverlay = getProperty<bool>(kDrawColorOverlay).value_or(false); });
  addStyledProperty<bool>(kInverted, Types::Bool(), false);
  getPropertyChangedSignal(kInverted).connect(this, [this]() {
    m_inverted = getProperty<bool>(kInverted).value_or(false);
    invalidate();
  });
  // Needs no listener, because onClicked() reads the property at each click.
  addStyledProperty<bool>(kKeptLit, Types::Bool(), false);

  // Must come before the style sheet's pictures are applied below, since it loads the option's
  // pictures and size over whatever is there.
  setButtonOption(option);
  // Style-sheet values that differ from the built-in ones take effect now.
  m_drawColorOverlay = getProperty<bool>(kDrawColorOverlay).value_or(false);
  m_inverted = getProperty<bool>(kInverted).value_or(false);
  const String on = getProperty<String>(kBitsOn).value_or(String(""));
  // An empty path is skipped because it would only load the option's pictures again. When both
  // paths are set, the unlit picture is loaded last and its size becomes the button's.
  if (!on.IsEmpty()) setBitmapFromPath(on, false);
  const String off = getProperty<String>(kBitsOff).value_or(String(""));
  if (!off.IsEmpty()) setBitmapFromPath(off, true);
  returnKeyActivates = true;
}

void TavroOnOffButton::setButtonOption(ONOFF_BUTTON::ButtonOption option) {
  // The unsigned cast turns a negative option into a huge number, so one comparison refuses both
  // ends. A refused option leaves the former one in force.
  if (static_cast<unsigned>(option) > ONOFF_BUTTON::BUTTON_OPTION_SOLO) return;
  m_option = option;
  // The choice is remembered, but pictures loaded earlier and the size they gave remain.
  if (option == ONOFF_BUTTON::BUTTON_OPTION_NONE) return;
  // Both states get the same picture; the overlay colour is what can tell them apart.
  m_onImage = loadEmbeddedImage(String(optionImage(option)));
  m_offImage = loadEmbeddedImage(String(optionImage(option)));
  // A picture of 20 by 20 makes a button of 22 by 22, whereas one loaded by path gives the button
  // its exact size.
  if (m_offImage) setFixedSize(m_offImage->getWidth() + 2, m_offImage->getHeight() + 2);
}

void TavroOnOffButton::setBitmapFromPath(const String& path, bool unlit) {
  std::shared_ptr<DIBits> image = path.IsEmpty() ? nullptr : loadEmbeddedImage(path);
  if (image) {
    (unlit ? m_offImage : m_onImage) = image;
    setFixedSize(image->getWidth(), image->getHeight());
  } else {
    // Reloads the option's picture for both states, not only for the one asked for. With no option
    // set, the present pictures stay.
    setButtonOption(m_option);
  }
  invalidate();
}

// Does not repaint; the new colours appear the next time the button is drawn.
void TavroOnOffButton::setOverlayColors(unsigned on, unsigned off) {
  m_onColor = on;
  m_offColor = off;
}

void TavroOnOffButton::draw(DrawContext& dc) {
  const bool lit = isLit();
  const unsigned color = lit ? m_onColor : m_offColor;
  const unsigned char alpha = getEffectiveAlpha();
  if (m_option != ONOFF_BUTTON::BUTTON_OPTION_NONE || m_onImage || m_offImage) {
    const std::shared_ptr<DIBits>& image = lit ? m_onImage : m_offImage;
    if (!image) return;
    // Each state tints through its own slot, 0 for lit and 1 for unlit, since picture and colour
    // may both differ between them. Without the overlay the picture is drawn as loaded.
    DIBits* drawn = m_drawColorOverlay ? m_tinted[lit ? 0 : 1].get(image, color) : image.get();
    if (drawn) dc.drawDIBits(drawn, drawn->getRect(), Point(0, 0), alpha);
  } else {
    dc.drawRoundRect(Rect(0, getWidth() - 1, 0, getHeight() - 1), 2, 1, color,
                     ButtonLook::scaledAlpha(color >> 24, alpha));
    // Without a picture the caption names the button, bright while lit.
    const String caption = getCaption();
    Font* font = ButtonLook::canvasFont(*this, 0);
    if (!caption.IsEmpty() && font) {
      // A palette without the entry gives opaque white text.
      const unsigned text = getPaletteColor(lit ? "ButtonOnTextColor" : "ButtonOffTextColor").value_or(0xFFFFFFFFu);
      // The text's own alpha is combined with the button's, so that a faded button fades its
      // caption too.
      ButtonLook::drawTextInBox(dc, font, Rect(0, getWidth() - 1, 0, getHeight() - 1), Point(0, 0), caption, text,
                                ButtonLook::colorAlpha(text, alpha), 1, 1);
    }
  }
  Window::draw(dc);
}

void TavroOnOffButton::onClicked() {
  // One of a pair of buttons for the two values of a switch: a click on the
  // lit one leaves the switch as it is.
  if (getProperty<bool>(kKeptLit).value_or(false) && isLit()) {
    // The base handler is not reached on this path, so the repaint has to be requested here.
    invalidate();
    return;
  }
  OnOffButton::onClicked();
}

}  // namespace UI
