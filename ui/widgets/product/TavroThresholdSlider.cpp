/*
 * Draws a threshold handle as an image and places its readout, units and label texts beside it.
 * The handle's place follows from the track's bottom edge and the current position; one rectangle
 * is worked out for the picture and a larger one for the mouse, and the texts are placed from the
 * latter. The texts live in the readout's parent, not in the slider, so visibility, enabled state
 * and colours are passed on to them explicitly. Until the constructor sets m_bReady, placing and
 * colouring the texts are skipped.
 */
#include "ui/widgets/product/TavroThresholdSlider.h"

#include <algorithm>

#include "TsBase/Util/PropertyTypes.h"
#include "ui/core/Canvas.h"
#include "ui/core/NamedEnumTypes.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/sliders/SliderGroup.h"

namespace UI {

namespace {

const char* const kUnitFont = "Readout Unit Label Font";
const char* const kHandlePath = "Handle PNG Path";
const char* const kHandleXOffset = "Handle X Offset";
const char* const kUnitText = "Readout Unit Label Text";
const char* const kLabelText = "Label Text";
const char* const kLabelFont = "Label Font";
const char* const kLabelColor = "Label Color";
const char* const kReadoutColor = "Readout Color";
const char* const kClickYOffset = "Click Area Y Offset";
const char* const kClickHeightIncrement = "Click Area Height Increment";
// The order matters: enabled left, enabled right, disabled left, disabled right. updateHandleImage
// computes an index into it, and the defaults below follow the same order.
const char* const kImageProperties[4] = {"Slider Image Left", "Slider Image Right", "Slider Disabled Image Left",
                                         "Slider Disabled Image Right"};
const char* const kImageDefaults[4] = {"UI/png/ThresholdSlider_Handle_Left.png",
                                       "UI/png/ThresholdSlider_Handle_Right.png",
                                       "UI/png/Panel/Dynamics/disabled_gray_left.png",
                                       "UI/png/Panel/Dynamics/disabled_gray_right.png"};

// An unset font stays unset instead of becoming font number 0.
checked_value<unsigned int> fontOf(const checked_value<DefaultFont>& font) {
  return font.valid() ? checked_value<unsigned int>(static_cast<unsigned int>(font.get()))
                      : checked_value<unsigned int>();
}

}  // namespace

TavroThresholdSlider::TavroThresholdSlider(Frame* frame, Window* parent, String name, bool handleOnLeft)
    : ThresholdSlider(frame, parent, name, handleOnLeft, true, checked_value<int>()) {
  addStyleClass("TavroThresholdSlider");
  namespace T = Util::PropertyTypeName;
  if (Canvas* canvas = getCanvas()) {
    EnsureNamedEnumType<DefaultFont>(canvas->getPropertySerializer(), String(kUnitFont));
    EnsureNamedEnumType<DefaultFont>(canvas->getPropertySerializer(), String(kLabelFont));
  }
  // Shared by the handlers whose property moves the texts. It does nothing until m_bReady is set,
  // so an early signal is harmless.
  auto placeTexts = [this]() { placeReadoutVertical(); };
  addStyledProperty<DefaultFont>(kUnitFont, String(kUnitFont), DEFAULTFONT_NORMAL);
  getPropertyChangedSignal(kUnitFont).connect(this, [this]() {
    if (m_pUnitText) m_pUnitText->setFont(fontOf(getProperty<DefaultFont>(kUnitFont)));
  });
  addStyledProperty<String>(kHandlePath, T::StringType(), String(""));
  getPropertyChangedSignal(kHandlePath).connect(this, [this]() {
    // updateHandleImage writes the same member, so whichever of the two ran last decides the
    // picture.
    m_handleImage = loadEmbeddedImage(getProperty<String>(kHandlePath).value_or(String("")));
    invalidate();
  });
  addStyledProperty<int>(kHandleXOffset, T::Int(), 0);
  getPropertyChangedSignal(kHandleXOffset).connect(this, [this]() {
    m_nHandleXOffset = getProperty<int>(kHandleXOffset).value_or(0);
    invalidate();
  });
  addStyledProperty<String>(kUnitText, T::StringType(), String(""));
  getPropertyChangedSignal(kUnitText).connect(this, [this]() {
    if (m_pUnitText) m_pUnitText->setText(getProperty<String>(kUnitText).value_or(String("")));
    invalidate();
  });
  addStyledProperty<String>(kLabelText, T::StringType(), String(""));
  getPropertyChangedSignal(kLabelText).connect(this, [this, placeTexts]() {
    if (m_pLabelText) m_pLabelText->setText(getProperty<String>(kLabelText).value_or(String("")));
    placeTexts();
  });
  addStyledProperty<DefaultFont>(kLabelFont, String(kLabelFont), DEFAULTFONT_NORMAL);
  getPropertyChangedSignal(kLabelFont).connect(this, [this]() {
    if (m_pLabelText) m_pLabelText->setFont(fontOf(getProperty<DefaultFont>(kLabelFont)));
  });
  addStyledProperty<unsigned int>(kLabelColor, T::Color(), getPaletteColor("SliderLabelColor").value_or(0u));
  getPropertyChangedSignal(kLabelColor).connect(this, [this]() { onPaletteChanged(); });
  addStyledProperty<unsigned int>(kReadoutColor, T::Color(), getPaletteColor("SliderReadoutColor").value_or(0u));
  getPropertyChangedSignal(kReadoutColor).connect(this, [this]() { onPaletteChanged(); });
  // The default of 25, and the 7 for the height increment, are repeated as fallbacks in
  // getThumbRect and placeReadoutVertical; change them together.
  addStyledProperty<int>(kClickYOffset, T::Int(), 25);
  getPropertyChangedSignal(kClickYOffset).connect(this, placeTexts);
  // The parent need not have this property, so it is looked up first. A new readout font changes
  // the text's size, and the texts have to be placed again.
  if (Window* group = getParent())
    if (group->findProperty("Readout Font"))
      group->getPropertyChangedSignal("Readout Font").connect(this, placeTexts);
  // Needs no handler: getThumbRect reads it at each call, and it only moves the bottom of the
  // click area, while the texts are placed from its top.
  addStyledProperty<int>(kClickHeightIncrement, T::Int(), 7);
  // All four share one handler, which loads the image for the current side and state, whichever
  // property changed.
  for (int i = 0; i < 4; ++i) {
    addStyledProperty<String>(kImageProperties[i], T::StringType(), String(kImageDefaults[i]));
    getPropertyChangedSignal(kImageProperties[i]).connect(this, [this]() { updateHandleImage(m_bHandleOnLeft); });
  }
  // The texts share the readout's parent so that one set of coordinates serves all three. Without
  // a readout, the slider's parent is used.
  Window* textParent = m_pReadout ? m_pReadout->getParent() : getParent();
  m_pUnitText = createText(frame, textParent, name + String(" Text Readout Units"));
  m_pLabelText = createText(frame, textParent, name + String(" Text Label"));
  // The texts belong to their parent, which may end them first.
  m_pUnitText->getDestroyingSignal().connect(this, [this]() { m_pUnitText = nullptr; });
  m_pLabelText->getDestroyingSignal().connect(this, [this]() { m_pLabelText = nullptr; });
  // Must be set before the calls below, as onPaletteChanged would otherwise return before
  // colouring the texts.
  m_bReady = true;
  updateHandleImage(handleOnLeft);
  onPaletteChanged();
  setDynamicLayout(LayoutFactoryMade);
}

// The texts are not deleted here, since they belong to their parent window.
TavroThresholdSlider::~TavroThresholdSlider() = default;

int TavroThresholdSlider::intProperty(const char* name, int fallback) const {
  return getProperty<int>(name).value_or(fallback);
}

void TavroThresholdSlider::updateHandleImage(bool left) {
  // Disabled adds 2 and the right side adds 1, so a disabled right handle takes entry 3 and an
  // enabled left one entry 0. The state comes from isEnabled, so it must already have changed when
  // this is called.
  const int index = (isEnabled() ? 0 : 2) + (left ? 0 : 1);
  m_handleImage = loadEmbeddedImage(getProperty<String>(kImageProperties[index]).value_or(String("")));
}

// ---- Geometry ------------------------------------------------------------------------------

Rect TavroThresholdSlider::getHandleImageRect() {
  // Rectangles are given as left, right, top, bottom, with inclusive edges. With the track's
  // bottom at 200, a thumb of 17 and position 50, the top is 200 + 1 - 50 - 17 = 134; at position
  // 0 it is 184, so the thumb ends exactly on the bottom row. Without an image the height is 0.
  const int w = getWidth();
  const int iw = m_handleImage ? m_handleImage->getWidth() : 0, ih = m_handleImage ? m_handleImage->getHeight() : 0;
  const int top = getTrackRect().bottom + 1 - static_cast<int>(m_uPosition) - m_nThumbLength;
  if (m_bHandleOnLeft) return Rect(m_nHandleXOffset, m_nHandleXOffset + w - 1, top, top + ih - 1);
  // An image wider than the slider gets a shortened rectangle: 40 wide in a slider of 30 with no
  // offset ends at 40 - 30 + 8 = 18. One that fits keeps its full width.
  return Rect(0, iw > w ? iw - w + 8 + m_nHandleXOffset : iw - 1, top, top + ih - 1);
}

// The area that takes the mouse, reaching above and below the picture. With the track's bottom at
// 200, position 50, a label 12 high, a thumb of 17 and the default 25 and 7, the top is 200 - 50 -
// 25 - 11 = 114 and the bottom 114 + 17 + 25 + 7 - 1 = 162, around a thumb at 134 to 150.
Rect TavroThresholdSlider::getThumbRect() {
  const int yOffset = intProperty(kClickYOffset, 25), increment = intProperty(kClickHeightIncrement, 7);
  const int labelHeight = m_pLabelText ? m_pLabelText->getHeight() : 0;
  const int top = getTrackRect().bottom - static_cast<int>(m_uPosition) - yOffset - (labelHeight - 1);
  return Rect(0, getWidth() - 1, top, top + m_nThumbLength + yOffset + increment - 1);
}

std::pair<int, Point> TavroThresholdSlider::getInlineEditorPlacement() {
  int width = m_pReadout ? m_pReadout->getWidth() : 0;
  // The editor's own text (the value at the group's edit precision) is
  // measured in the editor's font.
  if (m_inlineEditText.valid())
    width = std::max(width, Text::measureText(m_pFrame, m_inlineEditText.get(), 4u).width);
  // Keeps the editor between 35 and 200 wide: 20 becomes 35, 90 stays, 260 becomes 200.
  width = width <= 34 ? 35 : width >= 201 ? 200 : width;
  const Rect image = getHandleImageRect(), grab = getThumbRect();
  // The editor is centred in the gap beside the picture: between 0 and the picture's left edge for
  // a left handle, between the picture's right edge and the click area's for a right one. Its
  // height follows the middle of the picture.
  const int x = m_bHandleOnLeft ? image.left / 2 : image.right + (grab.right - image.right) / 2;
  return {width, Point(x, image.top + image.height() / 2)};
}

// Places the readout first, then the units from the readout, then the label from both, so the
// order must stay.
void TavroThresholdSlider::placeReadoutVertical() {
  if (!m_pReadout || !m_bReady) return;
  // The offsets are properties of the surrounding slider group; under any other parent they count
  // as 0.
  auto groupInt = [this](const char* name) {
    Window* parent = getParent();
    return dynamic_cast<SliderGroup*>(parent) ? parent->getProperty<int>(name).value_or(0) : 0;
  };
  const Rect grab = getThumbRect();
  // The click area is relative to the slider, while the texts lie one level further out, so the
  // group's top is added.
  const int P = dynamic_cast<SliderGroup*>(getParent()) ? getParent()->getRect().top : 0;
  const int g = m_nReadoutXOffset;
  // The measured text width is used, not the window's, so that a left handle's text really ends at
  // the offset: offset 40 and width 25 give a start of 15.
  const int w = m_pReadout->measureTextWidth(m_pReadout->getText());
  const int h = m_pReadout->getHeight(), t = m_nThumbLength;
  int rx = m_bHandleOnLeft ? g - w : g;
  // The text ends at the offset; a text wider than the room before it moves
  // right onto the flag instead of starting left of the flag's picture, where
  // its colour does not show.
  if (m_bHandleOnLeft)
    if (Window* textParent = m_pReadout->getParent()) {
      // Absolute positions bring the flag's edge into the text parent's coordinates: a slider at
      // 110 with offset 5 under a parent at 100 gives 15, so the text starts at 16 or later.
      const int flagLeft = getAbsolutePosition().x + m_nHandleXOffset - textParent->getAbsolutePosition().x;
      rx = std::max(rx, flagLeft + 1);
    }
  // Adding the click offset cancels its subtraction in getThumbRect, so enlarging the click area
  // does not move the text. With that example's top of 114 and a readout 13 high, this gives 114 +
  // 25 + 2 = 141, before group offsets. The height test further down is needed because std::clamp
  // requires its lower bound not to exceed its upper one.
  int ry = grab.top + groupInt("Readout Y Offset") + P + intProperty(kClickYOffset, 25) + (t - h) / 2;
  // A readout taller than the handle stays inside the slider group at the
  // ends of the handle's travel.
  if (Window* group = dynamic_cast<SliderGroup*>(getParent()) ? getParent() : nullptr)
    if (group->getHeight() >= h) ry = std::clamp(ry, P, P + group->getHeight() - h);
  m_pReadout->setBounds(rx, ry, m_pReadout->getWidth(), h);
  if (m_pUnitText) {
    // Starts 4 past the end of the readout's text and is aligned by its bottom: a readout at 141
    // with height 13 and units 10 high give a top of 142, so the units end two rows above the
    // readout's last row.
    const int ux = rx + w + groupInt("Unit Label X Offset") + 4;
    const int uy = (ry + h - 1) + groupInt("Unit Label Y Offset") - 1 - m_pUnitText->getHeight();
    m_pUnitText->setBounds(ux, uy, m_pUnitText->getWidth(), m_pUnitText->getHeight());
  }
  if (m_pLabelText) {
    const int lw = m_pLabelText->getWidth();
    // A left handle's label ends where the units end, which is why the units are placed first;
    // otherwise it starts level with the readout.
    int lx = m_bHandleOnLeft && m_pUnitText
                 ? m_pUnitText->getRect().right + 1 - m_pLabelText->measureTextWidth(m_pLabelText->getText())
                 : rx;
    const int room = m_pLabelText->getParent() ? m_pLabelText->getParent()->getWidth() - lw : 0;
    // Held inside the parent before the offset is added, so the offset can still push it past the
    // edge. In a parent of 120 a label 50 wide starts at 70 at most; if it is wider than the
    // parent, it starts at 0.
    lx = std::max(0, std::min(lx, room)) + groupInt("Label X Offset");
    const int ly = ry + groupInt("Label Y Offset") - m_pLabelText->getHeight();
    m_pLabelText->setBounds(lx, ly, lw, m_pLabelText->getHeight());
  }
}

// ---- Drawing and state -----------------------------------------------------------------------

void TavroThresholdSlider::draw(DrawContext& dc) {
  if (!m_handleImage) return;
  const int iw = m_handleImage->getWidth(), ih = m_handleImage->getHeight();
  const int y = getHandleImageRect().top;
  const unsigned char alpha = getOwnAlpha();
  if (m_bHandleOnLeft) {
    dc.drawDIBits(m_handleImage.get(), Rect(0, iw - 1, 0, ih - 1), Point(m_nHandleXOffset, y), alpha);
    return;
  }
  const int c = getWidth() - m_nHandleXOffset;
  // A right handle's image loses its left columns when it is too wide: 40 wide in a slider of 30
  // with no offset gives a cut of 11, so columns 11 to 39 are drawn from x 0.
  const int cut = iw > c ? iw + 1 - c : 0;
  dc.drawDIBits(m_handleImage.get(), Rect(cut, iw - 1, 0, ih - 1), Point(0, y), alpha);
}

bool TavroThresholdSlider::onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) {
  // With editing off, the second click of a pair counts as an ordinary press, so quick clicking
  // still works the handle.
  if (!editOnDoubleClick) return onMouseLeftPress(pt, modifiers);
  // Tested against the picture's rectangle, not the larger click area; a double click elsewhere
  // goes to the base.
  if (getHandleImageRect().contains(pt)) {
    doubleClicked();
    return true;
  }
  return ThresholdSlider::onMouseLeftDoubleClick(pt, modifiers);
}

void TavroThresholdSlider::onEnabledChanged(bool enabled) {
  // Ends a press still under way, so that a drag does not go on in a disabled slider.
  if (!enabled) finishPress();
  for (Window* text : {static_cast<Window*>(m_pReadout), static_cast<Window*>(m_pLabelText),
                       static_cast<Window*>(m_pUnitText)})
    if (text) text->setEnabled(enabled);
  updateHandleImage(m_bHandleOnLeft);
  // Also repaints, which the image change above does not do itself.
  onPaletteChanged();
}

void TavroThresholdSlider::onShow() {
  ThresholdSlider::onShow();
  // Read after the base call, so the texts take the slider's new visibility.
  for (Text* text : {m_pUnitText, m_pLabelText})
    if (text) text->setVisible(isVisible());
}

void TavroThresholdSlider::onHide() {
  ThresholdSlider::onHide();
  for (Text* text : {m_pUnitText, m_pLabelText})
    if (text) text->setVisible(isVisible());
}

void TavroThresholdSlider::onPaletteChanged() {
  ThresholdSlider::onPaletteChanged();
  if (!m_bReady) return;
  const bool enabled = isEnabled();
  const unsigned int readout = getProperty<unsigned int>(kReadoutColor).value_or(0u);
  const unsigned int label = getProperty<unsigned int>(kLabelColor).value_or(0u);
  const unsigned int disabled = getPaletteColor("DisabledButtonColor").value_or(0u);
  const int alpha = getPaletteInt(enabled ? "LabelTextEnabledAlpha" : "LabelTextDisabledAlpha").value_or(255);
  // Limited before the cast, which would otherwise wrap: 300 becomes 255, not 44.
  const unsigned char a = static_cast<unsigned char>(std::max(0, std::min(alpha, 255)));
  const std::pair<Text*, unsigned int> texts[3] = {
      {m_pUnitText, readout}, {m_pReadout, readout}, {m_pLabelText, label}};
  for (const auto& t : texts) {
    if (!t.first) continue;
    // A disabled slider uses one colour for all three texts in place of their own.
    t.first->setProperty<unsigned int>("Color", enabled ? t.second : disabled);
    t.first->setAlpha(a);
  }
  // draw uses the slider's own alpha, so the disabled image appears at full strength; only the
  // texts take the palette's alpha.
  if (!enabled) setAlpha(255);
  invalidate();
}

void TavroThresholdSlider::onScaleFactorChanged() {
  ThresholdSlider::onScaleFactorChanged();
  // Text sizes may change with the scale, and the positions are computed from them.
  placeReadoutVertical();
}

}  // namespace UI
