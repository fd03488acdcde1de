/*
 * Draws the product's slider as a thin track, a filled bar, a round knob and a parentheses image
 * around it, and lets its readout act as a second handle. Styled properties feed the colours and
 * images; their handlers and the enabled state meet in updateStateColors, which settles the fill
 * and the readout text colour. Painting then only reads those members and the current position.
 * The readout lies beyond the slider's right edge and may be absent, so the code tests for it
 * before use.
 */
#include "ui/widgets/product/TavroSlider.h"

#include <algorithm>

#include "TsBase/Util/PropertyTypes.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/Text.h"

namespace UI {

namespace {

const char* const kFillPaletteId = "Fill Color Palette ID";
const char* const kTrackPaletteId = "Track Color Palette ID";
const char* const kFillColor = "Fill Color";
const char* const kReadoutTextColor = "Readout Text Color";
const char* const kDefaultFill = "BaseColor";
const char* const kDefaultTrack = "DialogGreyButtons";

// Ties a property to its default path and to the member that keeps the loaded image, so that one
// loop can set up the four images.
struct ImageProperty {
  const char* name;
  const char* path;
  std::shared_ptr<DIBits> TavroSlider::*image;
};

// Rect edges are inclusive, so right equal to left is still one pixel wide. An inverted rect means
// an empty bar, as with the knob at its start, and is skipped.
void fillRound(DrawContext& dc, const Rect& r, int radius, unsigned int color, unsigned char alpha) {
  if (r.right < r.left || r.bottom < r.top) return;
  dc.drawRoundRect(r, radius, 1, color, alpha);
}

}  // namespace

// The order matters: properties are added before their handlers are connected, and the final
// palette pass needs them in place to read.
TavroSlider::TavroSlider(Frame* frame, Window* parent, String name, Orientation orientation)
    : Slider(frame, parent, std::move(name), orientation) {
  addStyleClass("TavroSlider");
  setDynamicLayout(LayoutFactoryMade);
  setShiftPassThrough(true);
  if (m_pReadout) {
    m_pReadout->setEnabled(true);
    m_pReadout->pressed.connect(this, [this]() { onReadoutPressed(); });
    m_pReadout->doubleClicked.connect(this, [this]() { onReadoutDoubleClicked(); });
  }
  // Written only if the property already exists; this class does not add it.
  if (findProperty(kReadoutTextColor))
    setProperty<unsigned int>(kReadoutTextColor, paletteColor("SliderReadoutColor").value_or(0u));
  // The drawing below works from the constant, so the base class is given the same length to keep
  // its geometry in line with the picture.
  m_nThumbLength = kThumbLength;
  editorAlignment = 1u;

  namespace T = Util::PropertyTypeName;
  addStyledProperty<String>(kFillPaletteId, T::StringType(), String(kDefaultFill));
  getPropertyChangedSignal(kFillPaletteId).connect(this, [this]() {
    const String id = getProperty<String>(kFillPaletteId).value_or(String(kDefaultFill));
    // A name the palette lacks keeps the previous fill, unlike the track colour below, which
    // becomes unset.
    if (const checked_value<unsigned int> c = paletteColor(id)) m_fillColor = c;
    onPaletteChanged();
    invalidate();
  });
  addStyledProperty<String>(kTrackPaletteId, T::StringType(), String(kDefaultTrack));
  getPropertyChangedSignal(kTrackPaletteId).connect(this, [this]() {
    // A name the palette lacks leaves the track unset (drawn black) until
    // the next palette change gives it the default entry again.
    m_trackColor = paletteColor(getProperty<String>(kTrackPaletteId).value_or(String(kDefaultTrack)));
    updateStateColors();
    invalidate();
  });
  addStyledProperty<unsigned int>(kFillColor, T::Color(), paletteColor(kDefaultFill).value_or(0u));
  getPropertyChangedSignal(kFillColor).connect(this, [this]() {
    if (const checked_value<unsigned int> c = getProperty<unsigned int>(kFillColor)) m_fillColor = c;
    onPaletteChanged();
    invalidate();
  });
  addStyledProperty<int>("Disabled Fill Alpha", T::Int(), 120);
  getPropertyChangedSignal("Disabled Fill Alpha").connect(this, [this]() { updateStateColors(); });

  static const ImageProperty images[] = {
      {"Parentheses Horizontal", "UI/png/slider_parentheses_horizontal.png", &TavroSlider::m_horizontalImage},
      {"Parentheses Horizontal Inactive", "UI/png/slider_parentheses_horizontal_disabled.png",
       &TavroSlider::m_horizontalInactiveImage},
      {"Parentheses Vertical", "UI/png/slider_parentheses_vertical.png", &TavroSlider::m_verticalImage},
      {"Parentheses Vertical Inactive", "UI/png/slider_parentheses_vertical_disabled.png",
       &TavroSlider::m_verticalInactiveImage},
  };
  for (const ImageProperty& p : images) {
    addStyledProperty<String>(p.name, T::Image(), String(p.path));
    Signal<void>& changed = getPropertyChangedSignal(p.name);
    // The row is copied into the handler, which outlives the loop. In "this->*p.image" the dot
    // binds first, so it means the member that p.image points to.
    changed.connect(this, [this, p]() {
      this->*p.image = loadEmbeddedImage(getProperty<String>(p.name).value_or(String("")));
      invalidate();
    });
    // The default path was stored before the handler was connected and went unheard, so the signal
    // is raised by hand to load the image.
    changed();
  }
  onPaletteChanged();
}

TavroSlider::~TavroSlider() = default;

checked_value<unsigned int> TavroSlider::paletteColor(const String& name) const { return getPaletteColor(name); }

// ---- Colours ----------------------------------------------------------------------------------

void TavroSlider::onPaletteChanged() {
  // Defaults go to unset colours only. A track colour that is already resolved therefore stays
  // through a palette change, while the fill is looked up again in updateStateColors.
  if (!m_fillColor.valid()) m_fillColor = paletteColor(kDefaultFill);
  if (!m_trackColor.valid()) m_trackColor = paletteColor(kDefaultTrack);
  setReadoutTextColor(getProperty<unsigned int>(kReadoutTextColor).value_or(0u));
  updateStateColors();
}

// Reads isEnabled() itself, so the enabled flag must already have changed when this is called.
void TavroSlider::updateStateColors() {
  if (isEnabled()) {
    const String id = getProperty<String>(kFillPaletteId).value_or(String(kDefaultFill));
    // A palette name that resolves wins over a colour given through "Fill Color"; one that does
    // not leaves the fill as it is.
    if (const checked_value<unsigned int> c = paletteColor(id)) m_fillColor = c;
    setReadoutTextColor(getProperty<unsigned int>(kReadoutTextColor).value_or(0u));
  } else {
    // Replaces the fill while disabled; the enabled branch looks it up again from the palette
    // name.
    m_fillColor = paletteColor("BandViewInactiveButtonColor");
    setReadoutTextColor(paletteColor("SliderLabelColor").value_or(0u));
  }
  invalidate();
}

// ---- Window operations ------------------------------------------------------------------------

void TavroSlider::onShow() {
  Slider::onShow();
  if (m_pReadout) m_pReadout->show();
}

void TavroSlider::onHide() {
  Slider::onHide();
  if (m_pReadout) m_pReadout->hide();
}

// A press in progress is finished first, so that a drag does not go on in a disabled slider. The
// call at the end goes to Window directly and passes over Slider.
void TavroSlider::onEnabledChanged(bool enabled) {
  // Not dimmed: the colours and the image show the state.
  if (!enabled) finishPress();
  updateStateColors();
  Window::onEnabledChanged(enabled);
}

void TavroSlider::setReadoutFont(unsigned int font) {
  if (m_pReadout) m_pReadout->setFont(checked_value<unsigned int>(font));
}

// ---- Readout ------------------------------------------------------------------------------------

Rect TavroSlider::getReadoutRectHorizontal() {
  // In the slider's own coordinates, starting past its right edge: a width of 120, an offset of 4
  // and an area 40 wide give 124 to 163.
  const int x = getWidth() + m_nReadoutXOffset, y = getHeight() / 2 + m_nReadoutYOffset;
  return Rect(x, x + m_nReadoutAreaWidth - 1, y, y + m_nReadoutAreaHeight - 1);
}

// Vertical sliders keep their readout at the right as well, so both vertical variants forward to
// the horizontal ones.
Rect TavroSlider::getReadoutRectVertical() { return getReadoutRectHorizontal(); }

void TavroSlider::placeReadoutVertical() { placeReadoutHorizontal(); }

void TavroSlider::placeReadoutHorizontal() {
  if (!m_pReadout) return;
  // Centres the readout on the slider's middle: a height of 20, no offset and a readout 12 high
  // put its top at 10 - 6 = 4.
  setReadoutLocalBounds(getWidth() + m_nReadoutXOffset,
                        getHeight() / 2 + m_nReadoutYOffset - m_pReadout->getHeight() / 2);
  // The orientation is tested here because the vertical placement arrives here too. A height set
  // to 0 hides the readout; an unset one does not.
  const checked_value<int>& height = isVertical() ? readoutHeightVertical : readoutHeightHorizontal;
  if (height.valid() && height.get() == 0) m_pReadout->hide();
}

std::pair<int, Point> TavroSlider::getInlineEditorPlacement() {
  const int readoutWidth = m_pReadout ? m_pReadout->getWidth() : 0;
  // The editor is at least as wide as the readout and grows to fit the text being edited. Without
  // a canvas or font the readout's width stands alone.
  int width = readoutWidth;
  if (m_inlineEditText.valid()) {
    Canvas* canvas = getCanvas();
    Font* font = canvas ? canvas->getFont(checked_value<unsigned int>(4u), false) : nullptr;
    if (font) width = std::max(width, font->getTextWidth(m_inlineEditText.get()));
  }
  // Narrow editors get extra room: 18 becomes 24, while 20 stays 20.
  if (width < 20) width += 6;
  // The point is the readout's middle: a readout 30 wide beside a slider 120 wide with an offset
  // of 4 gives x = 15 + 120 + 4 = 139.
  return {width, Point(readoutWidth / 2 + getWidth() + m_nReadoutXOffset, getHeight() / 2 + m_nReadoutYOffset)};
}

void TavroSlider::onReadoutPressed() {
  if (!isEnabled()) return;
  readoutPressed();
  const Rect box = getReadoutRectHorizontal();
  // The press is passed on as one at the centre of the readout box, in slider coordinates,
  // wherever the mouse really is.
  Slider::pressAt(Point(box.left + box.width() / 2, box.top + box.height() / 2), 0);
  // A press on the readout box holds no press of its own: hold one here, so
  // that the drag follows the mouse and its release ends one gesture.
  if (m_pFrame && !holdsCapture()) {
    m_pFrame->setMouseCapture(this);
    m_bPressHeld = true;
    gestureBegin();
  }
  const Point mouse = m_pFrame ? m_pFrame->getMousePosition() - getAbsolutePosition() : Point(0, 0);
  // Remembers how far the mouse is from the knob, so that a drag can move by distance instead of
  // jumping: a mouse at position 130 with the slider at 40 gives 90. The cast keeps the
  // subtraction signed, as the result may be negative.
  m_nGrabOffset = positionFromPoint(mouse, false) - static_cast<int>(m_uPosition);
  m_eDragState = Dragging;
}

void TavroSlider::onReadoutDoubleClicked() {
  if (!isEnabled()) return;
  const Rect box = getReadoutRectHorizontal();
  // The base class gets the box's centre here too, so a double click on the readout counts as one
  // on the slider.
  Slider::onMouseLeftDoubleClick(Point(box.left + box.width() / 2, box.top + box.height() / 2), 0);
}

// ---- Drawing -------------------------------------------------------------------------------------

void TavroSlider::drawImage(DrawContext& dc, const std::shared_ptr<DIBits>& image, int x, int y,
                            unsigned char alpha) {
  if (!image) return;
  dc.drawDIBits(image.get(), Rect(0, image->getWidth() - 1, 0, image->getHeight() - 1), Point(x, y), alpha);
}

void TavroSlider::draw(DrawContext& dc) {
  const Rect track = getTrackRect();
  // With no track there is nowhere to put the knob, so nothing is drawn.
  if (track.width() < 1 || track.height() < 1) return;
  const unsigned char alpha = getEffectiveAlpha();
  if (isVertical())
    drawVertical(dc, alpha);
  else
    drawHorizontal(dc, alpha);
}

void TavroSlider::drawHorizontal(DrawContext& dc, unsigned char alpha) {
  const int W = getWidth(), H = getHeight(), p = static_cast<int>(m_uPosition);
  // Top of the thumb's square, centred across the slider. The track, bar and knob below share the
  // middle row b + 8.
  const int b = (H - kThumbLength) / 2;
  const unsigned int fill = m_fillColor.value_or(0u);
  fillRound(dc, Rect(7, W - 8, b + 7, b + 9), 2, m_trackColor.value_or(0u), alpha);
  // Ends just inside the knob: at position 40 the bar covers 7 to 46 and the knob 45 to 51. At 0
  // it would run from 7 to 6 and is skipped.
  Rect bar(7, p + 6, b + 7, b + 9);
  if (originPosition.valid()) {
    // With the origin at 50, position 80 fills 57 to 86 and position 20 fills 30 to 59. At the
    // origin itself the bar is empty.
    const int g = static_cast<int>(originPosition.get());
    // From the origin's place to the knob, on whichever side the knob lies.
    bar = p >= g ? Rect(g + 7, p + 6, b + 7, b + 9) : Rect(p + 10, g + 9, b + 7, b + 9);
  }
  fillRound(dc, bar, 2, fill, alpha);
  fillRound(dc, Rect(p + 5, p + 11, b + 5, b + 11), 4, fill, alpha);
  drawImage(dc, isEnabled() ? m_horizontalImage : m_horizontalInactiveImage, p - 2, b - 2, alpha);
}

void TavroSlider::drawVertical(DrawContext& dc, unsigned char alpha) {
  const int W = getWidth(), H = getHeight(), p = static_cast<int>(m_uPosition);
  // Positions grow upwards while rows grow downwards. With a height of 100, position 0 gives t =
  // 86 and knob rows 88 to 94, and position 30 gives 58 to 64.
  const int c = (W - kThumbLength) / 2, t = H - 14 - p;
  const unsigned int fill = m_fillColor.value_or(0u);
  fillRound(dc, Rect(c + 7, c + 9, 5, H - 10), 2, m_trackColor.value_or(0u), alpha);
  Rect bar(c + 7, c + 9, t + 2, H - 6);
  if (originPosition.valid()) {
    // The origin's knob rows are those of a knob at that position.
    const int g = static_cast<int>(originPosition.get()), tg = H - 14 - g;
    // With a height of 100 and the origin at 50, tg is 36: position 70 fills rows 18 to 44 and
    // position 30 fills 38 to 64. At the origin the bar covers just the knob's rows.
    bar = p >= g ? Rect(c + 7, c + 9, t + 2, tg + 8) : Rect(c + 7, c + 9, tg + 2, t + 8);
  }
  fillRound(dc, bar, 2, fill, alpha);
  fillRound(dc, Rect(c + 5, c + 11, t + 2, t + 8), 4, fill, alpha);
  // Drawn last so that the image lies over the knob and the bar.
  drawImage(dc, isEnabled() ? m_verticalImage : m_verticalInactiveImage, c - 2, t - 5, alpha);
}

}  // namespace UI
