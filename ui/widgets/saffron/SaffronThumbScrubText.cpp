/*
 * Draws a value as a small picture wheel with a readout beside it, or as a readout alone, and
 * turns the wheel as the value changes. A press notes whether it hit the wheel, combineDragDelta
 * uses that to choose the drag direction, and changeValueBy advances the picture before the base
 * changes the value. draw paints the wheel first and then the readout, and stores the readout's
 * place in m_readoutRect, which double clicks and inline editing rely on. The caption and units
 * made here are separate from the base's two texts. The base's property handlers reach this
 * class's layoutChildren and sizeToContent once construction is past the base.
 */
#include "ui/widgets/saffron/SaffronThumbScrubText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "TsBase/Util/PropertyTypes.h"
#include "controller/Param.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/InlineEdit.h"
#include "ui/widgets/Text.h"

namespace UI {

namespace {

const unsigned kShift = 0x10;
const char* const kLabelText = "Label Text";
const char* const kArrowsImage = "UI/png/SaffronThumbScrubText_Arrows.png";
const int kHeight = 25;
const int kWidth = 40;

}  // namespace

// The base constructor has already run its own init, layout and palette steps with the base's
// versions of the virtual methods. init here therefore repeats the palette and layout steps for
// this class.
SaffronThumbScrubText::SaffronThumbScrubText(Frame* frame, Window* parent, String name,
                                             Controller::FloatParam* param, Traits traits)
    : SaffronScrubText(frame, parent, std::move(name), param) {
  init(traits);
}

SaffronThumbScrubText::SaffronThumbScrubText(Frame* frame, Window* parent, String name, const String& keyPath,
                                             Traits traits)
    : SaffronScrubText(frame, parent, std::move(name), keyPath) {
  init(traits);
}

SaffronThumbScrubText::~SaffronThumbScrubText() {
  for (Text** t : {&m_pThumbLabel, &m_pThumbUnits}) {
    // Clears the member before deleting, as the base does for its own two texts, which its
    // destructor removes afterwards.
    Text* text = *t;
    *t = nullptr;
    delete text;
  }
}

// The new text takes m_font, so m_font must be set before this is called. Ownership stays with
// this widget, and the slot is cleared if the text is destroyed from elsewhere.
Text* SaffronThumbScrubText::makeThumbText(Window* parent, const String& name, const String& text, Text** slot) {
  auto* t = new Text(m_pFrame, parent, name, text, m_font, LayoutCodeMadeNoGeometry, checked_value<Point>(),
                     checked_value<unsigned int>(), checked_value<String>(), false);
  t->setDeleteWithParent(false);
  t->getDestroyingSignal().connect(this, [slot]() { *slot = nullptr; });
  return t;
}

// Expects that no caption exists yet, as it overwrites m_pThumbLabel. The caption is made in the
// parent, so that it can lie to the left of the widget or below it.
void SaffronThumbScrubText::makeCaption(const String& text) {
  m_pThumbLabel = makeThumbText(m_pParent, String("Thumb Scrub %1 Label Text").Arg(getName()), text, &m_pThumbLabel);
  m_pThumbLabel->setEnabled(true);
  m_pThumbLabel->pressed.connect(this, [this]() { onLabelPressed(); });
  m_pThumbLabel->setProperty<unsigned int>("Color", getPaletteColor("ScrubTextLabelTextColor").value_or(0u));
  // A caption made after construction takes the thumb's present state.
  m_pThumbLabel->setVisible(isVisible());
  // Uses the same pair of values as onEnabledChanged; they have to stay equal, or a late caption
  // would look different from the widget.
  m_pThumbLabel->setGroupAlpha(isEnabled() ? 255 : 135);
}

void SaffronThumbScrubText::init(const Traits& traits) {
  addStyleClass("SaffronThumbScrubText");
  // The image names count from 1 and the array from 0.
  for (size_t i = 0; i < m_frames.size(); ++i)
    m_frames[i] = loadEmbeddedImage(String("UI/png/Thumbwheel_Frame%1.png").Arg(static_cast<int>(i + 1)));
  m_uFrameIndex = 0;
  dottedUnderline = traits.underline;
  invalidate();
  m_bTextOnly = traits.textOnly;
  m_bSingleLine = traits.singleLine;
  m_bShowArrows = traits.showArrows;
  // Set before the texts are made and the height is computed, since both use this font.
  m_font = 1u;
  setDynamicLayout(LayoutFactoryMade);
  if (traits.labelText.Length()) makeCaption(traits.labelText);
  // Without a units text the pointer stays null, and layout and drawing leave the units out.
  if (traits.unitsText.Length()) m_pThumbUnits = makeThumbText(this, String("Unit Text"), traits.unitsText, &m_pThumbUnits);
  Font* font = thumbFont();
  // A single-line widget is as high as the font's ascent plus 2, so an ascent of 11 gives 13.
  // Otherwise, or without a font, the height is kHeight.
  setFixedHeight(m_bSingleLine && font ? font->getAscent() + 2 : kHeight);
  // This width is not fitted to the text later: sizeToContent in this class only lays out the
  // texts.
  setBounds(m_rect.left, m_rect.top, kWidth, getHeight());

  namespace T = Util::PropertyTypeName;
  addStyledProperty<String>(kLabelText, T::StringType(), traits.labelText);
  getPropertyChangedSignal(kLabelText).connect(this, [this]() {
    const String text = getProperty<String>(kLabelText).value_or(String(""));
    // A widget created without a caption gets one on the first change of this property; later
    // changes reuse it.
    if (!m_pThumbLabel)
      makeCaption(text);
    else
      m_pThumbLabel->setText(text);
    layoutChildren();
  });
  struct Offset {
    const char* name;
    int SaffronThumbScrubText::*member;
  };
  static const Offset offsets[] = {{"Readout X Offset", &SaffronThumbScrubText::m_nReadoutXOffset},
                                   {"Readout Y Offset", &SaffronThumbScrubText::m_nReadoutYOffset},
                                   {"Unit Label X Offset", &SaffronThumbScrubText::m_nUnitLabelXOffset},
                                   {"Unit Label Y Offset", &SaffronThumbScrubText::m_nUnitLabelYOffset}};
  // One handler body serves four properties through a pointer to member. The lambda copies the
  // table row, so it does not depend on the loop's reference.
  for (const Offset& o : offsets) {
    addStyledProperty<int>(o.name, T::Int(), 0);
    getPropertyChangedSignal(o.name).connect(this, [this, o]() {
      this->*o.member = getProperty<int>(o.name).value_or(0);
      layoutChildren();
    });
  }
  setPointingHandCursor();
  onPaletteChanged();
  layoutChildren();
}

// ---- Settings ---------------------------------------------------------------------------------------

Font* SaffronThumbScrubText::thumbFont() const {
  Canvas* canvas = getCanvas();
  return canvas ? canvas->getFont(m_font, false) : nullptr;
}

int SaffronThumbScrubText::firstFrameWidth() const { return m_frames[0] ? m_frames[0]->getWidth() : 0; }
int SaffronThumbScrubText::firstFrameHeight() const { return m_frames[0] ? m_frames[0]->getHeight() : 0; }
// Leaves one free row above the readout when there is no underline.
int SaffronThumbScrubText::readoutTop() const { return dottedUnderline ? 0 : 1; }

// Gives the first column free for the readout, 4 pixels past the wheel or the arrows, whichever
// reach further. A frame 16 wide gives 17 + 4 = 21; arrows 7 wide raise that to 27 + 4 = 31. The
// arrows count only once drawWheel has made their image.
int SaffronThumbScrubText::readoutLeft() const {
  const int wheelRight = 1 + firstFrameWidth();
  const int arrowsRight = m_bShowArrows && m_arrows ? firstFrameWidth() + 4 + m_arrows->getWidth() : 0;
  return std::max(wheelRight, arrowsRight) + 4;
}

// The height depends on the font's ascent, so it is set again by the same formula as in init.
void SaffronThumbScrubText::setFont(checked_value<unsigned int> font) {
  m_font = font;
  if (m_pThumbLabel) m_pThumbLabel->setFont(font);
  Font* f = thumbFont();
  setFixedHeight(m_bSingleLine && f ? f->getAscent() + 2 : kHeight);
  if (m_pThumbUnits) m_pThumbUnits->setFont(font);
}

void SaffronThumbScrubText::setSingleLine(bool singleLine) {
  m_bSingleLine = singleLine;
  layoutChildren();
}

void SaffronThumbScrubText::setLabelOnLeft(bool onLeft) {
  if (onLeft == m_bLabelOnLeft) return;
  m_bLabelOnLeft = onLeft;
  layoutChildren();
}

// The offset setters go through the properties, not the members: the connected handlers store the
// value and lay out again. An unchanged offset is skipped and causes no layout.
void SaffronThumbScrubText::setLabelOffsets(int x, int y) {
  if (x != m_nLabelXOffset) setProperty<int>("Label X Offset", x);
  if (y != m_nLabelYOffset) setProperty<int>("Label Y Offset", y);
}
void SaffronThumbScrubText::setLabelYOffset(int y) {
  if (y != m_nLabelYOffset) setProperty<int>("Label Y Offset", y);
}
void SaffronThumbScrubText::setReadoutOffsets(int x, int y) {
  if (x != m_nReadoutXOffset) setProperty<int>("Readout X Offset", x);
  if (y != m_nReadoutYOffset) setProperty<int>("Readout Y Offset", y);
}
void SaffronThumbScrubText::setReadoutYOffset(int y) {
  if (y != m_nReadoutYOffset) setProperty<int>("Readout Y Offset", y);
}
void SaffronThumbScrubText::setUnitLabelOffsets(int x, int y) {
  if (x != m_nUnitLabelXOffset) setProperty<int>("Unit Label X Offset", x);
  if (y != m_nUnitLabelYOffset) setProperty<int>("Unit Label Y Offset", y);
}

// Indices 0 and 1 set the readout's x and y, 2 and 3 those of the units. The other axis is passed
// its present value, so it stays as it is. Other indices are ignored.
void SaffronThumbScrubText::onMetricChanged(unsigned index, int value) {
  switch (index) {
    case 0: setReadoutOffsets(value, m_nReadoutYOffset); break;
    case 1: setReadoutOffsets(m_nReadoutXOffset, value); break;
    case 2: setUnitLabelOffsets(value, m_nUnitLabelYOffset); break;
    case 3: setUnitLabelOffsets(m_nUnitLabelXOffset, value); break;
    default: break;
  }
}

// A press on the caption counts as one on this widget and gives it the focus.
void SaffronThumbScrubText::onLabelPressed() {
  focusGained();
  setFocus();
}

// ---- Window operations --------------------------------------------------------------------------------

void SaffronThumbScrubText::sizeToContent() { layoutChildren(); }

Rect SaffronThumbScrubText::getFocusRect() { return getLocalRect().offset(getAbsolutePosition()); }

// The caption names the control; without one, or with an empty one, the base's name is used.
String SaffronThumbScrubText::getDisplayName() {
  if (m_pThumbLabel && m_pThumbLabel->getText().Length()) return m_pThumbLabel->getText();
  return SaffronScrubText::getDisplayName();
}

void SaffronThumbScrubText::onShow() {
  SaffronScrubText::onShow();
  // The caption is the parent's child and does not follow this widget's visibility by itself, so
  // it is shown and hidden along with it.
  if (m_pThumbLabel) m_pThumbLabel->show();
}

void SaffronThumbScrubText::onHide() {
  SaffronScrubText::onHide();
  if (m_pThumbLabel) m_pThumbLabel->hide();
}

void SaffronThumbScrubText::onEnabledChanged(bool enabled) {
  // Only the alpha shows the state; the styled scrub text's colours stay.
  ScrubText::onEnabledChanged(enabled);
  const unsigned char alpha = enabled ? 255 : 135;
  setGroupAlpha(alpha);
  // The caption lies outside this widget's window tree and takes the alpha separately.
  if (m_pThumbLabel) m_pThumbLabel->setGroupAlpha(alpha);
}

// Replaces the base's version without calling it. The readout's colour is kept in m_uReadoutColor,
// which drawReadout uses in place of the "Color" property.
void SaffronThumbScrubText::onPaletteChanged() {
  if (m_pThumbLabel)
    m_pThumbLabel->setProperty<unsigned int>("Color", getPaletteColor("ScrubTextLabelTextColor").value_or(0u));
  if (m_pThumbUnits)
    m_pThumbUnits->setProperty<unsigned int>("Color", getPaletteColor("ScrubTextTextColor").value_or(0u));
  m_uReadoutColor = getPaletteColor("ThumbScrubTextTextColor").value_or(0u);
}

void SaffronThumbScrubText::onFocusGained() { focusGained(); }

void SaffronThumbScrubText::layoutChildren() {
  // Auto-sizing is switched on before the widths and heights are read below.
  for (Text* t : {m_pThumbLabel, m_pThumbUnits})
    if (t) t->setAutoSize(true);
  if (m_pThumbLabel) {
    const int w = m_pThumbLabel->getWidth(), h = m_pThumbLabel->getHeight();
    const int left = m_rect.left, top = m_rect.top;
    Point at;
    // Text only, the caption starts at the widget's left edge, one caption height lower unless all
    // is on one line. On the left, it ends 5 pixels before the widget: left 100 and a caption 30
    // wide give x 65, and positive offsets move it further left and up. Otherwise it stands right
    // of the wheel, one caption height and a pixel down.
    if (m_bTextOnly)
      at = Point(left + m_nLabelXOffset, top + m_nLabelYOffset + (m_bSingleLine ? 0 : h + 1));
    else if (m_bLabelOnLeft)
      at = Point(left - 5 - m_nLabelXOffset - w, top + 1 - m_nLabelYOffset);
    else
      at = Point(left + m_nLabelXOffset + firstFrameWidth() + 4, top + m_nLabelYOffset + h + 1);
    m_pThumbLabel->setBounds(at.x, at.y, w, h);
  }
  if (m_pThumbUnits) {
    const int w = m_pThumbUnits->getWidth(), h = m_pThumbUnits->getHeight();
    // Ends at the right edge when the offset is 0, on the same top row as the readout.
    m_pThumbUnits->setBounds(getWidth() - w + m_nUnitLabelXOffset, readoutTop() + m_nUnitLabelYOffset, w, h);
  }
}

// ---- Drawing --------------------------------------------------------------------------------------------

void SaffronThumbScrubText::draw(DrawContext& dc) {
  for (Text* t : {m_pThumbLabel, m_pThumbUnits})
    if (t) t->setAutoSize(true);
  // The wheel has to come before the readout, because drawWheel makes the arrows image whose width
  // readoutLeft needs.
  if (!m_bTextOnly) drawWheel(dc);
  drawReadout(dc);
  Window::draw(dc);
}

void SaffronThumbScrubText::drawWheel(DrawContext& dc) {
  const unsigned char alpha = getEffectiveAlpha();
  // An index past the array falls back to the first picture.
  const std::shared_ptr<DIBits>& image = m_uFrameIndex < m_frames.size() ? m_frames[m_uFrameIndex] : m_frames[0];
  if (image) {
    // One column stays free beside the wheel on either side: width 40 and a picture 16 wide give x
    // 23 when mirrored, so it covers 23 to 38.
    const int x = m_bMirrored ? getWidth() - 1 - image->getWidth() : 1;
    dc.drawDIBits(image.get(), image->getRect(), Point(x, 0), alpha);
  }
  if (!m_bShowArrows) return;
  // White, in this widget's own copy: the cached image stays as it is.
  const std::shared_ptr<DIBits> source = loadEmbeddedImage(String(kArrowsImage));
  // The image is tinted again only when the loader returns a different one, not on each draw. A
  // null source drops the tinted copy as well.
  if (source != m_arrowsSource) {
    m_arrowsSource = source;
    m_arrows = source ? source->tinted(0xFFFFFFu, false) : nullptr;
  }
  if (!m_arrows) return;
  const int x = m_bMirrored ? getWidth() - 1 - 2 * m_arrows->getWidth() : firstFrameWidth() + 4;
  dc.drawDIBits(m_arrows.get(), m_arrows->getRect(), Point(x, 0), alpha);
}

void SaffronThumbScrubText::drawReadout(DrawContext& dc) {
  Font* font = thumbFont();
  const int w = font ? font->getTextWidth(m_displayText) : 0;
  const int ascent = font ? font->getAscent() : 0;
  const int width = getWidth();
  // Beside the wheel the readout starts past the wheel and its arrows.
  const int besideWheel = readoutLeft();
  int x;
  if (m_bMirrored)
    x = 4;
  else if (alignment == 1)
    x = std::max(besideWheel, besideWheel + (width - besideWheel - w) / 2);
  else if (alignment == 2)
    x = std::max(besideWheel, width - w - 2 - (m_pThumbUnits ? m_pThumbUnits->getWidth() : 0));
  else
    x = besideWheel;
  const int y0 = readoutTop();
  // The colour's own alpha scaled by the window's, rounded to the nearest: 128 and 135 give 17407
  // / 255 = 68.
  const unsigned char alpha = static_cast<unsigned char>(((m_uReadoutColor >> 24) * getEffectiveAlpha() + 127u) / 255u);
  const int top = y0 + m_nReadoutYOffset;
  Point at;
  if (m_bTextOnly) {
    // The readout is centred on the widget, or on a point shifted right by the caption's width
    // when both share the line.
    const int centre = width / 2 + (m_bSingleLine && m_pThumbLabel ? m_pThumbLabel->getWidth() : 0);
    at = Point(centre - w / 2 + m_nReadoutXOffset + 2, top);
    // Rect takes left, right, top, bottom with the last row included, hence the - 1. This area is
    // renewed on each draw, so clicks are tested against what was last painted.
    m_readoutRect = m_bSingleLine ? Rect(width - 43, width - 2, top, top + ascent - 1) : Rect(0, 42, top, top + ascent - 1);
  } else {
    at = Point(x + m_nReadoutXOffset, top);
    // The edit area lies where the readout is drawn, within the widget:
    // beside the wheel, or from x 4 when the wheel sits at the right edge.
    m_readoutRect = m_bMirrored ? Rect(4, 36, top, top + ascent - 1)
                                : Rect(besideWheel, std::max(besideWheel, width - 1), top, top + ascent - 1);
  }
  if (font && m_displayText.Length()) dc.drawText(font, at, m_displayText, m_uReadoutColor, alpha);
  if (dottedUnderline && w > 0)
    for (int px = at.x; px < at.x + w; px += 2) dc.setPixel(Point(px, at.y + ascent + 1), m_uReadoutColor, alpha);
}

// ---- Mouse and value ------------------------------------------------------------------------------------

Rect SaffronThumbScrubText::getWheelPressRect() const {
  // The area reaches one pixel beyond the picture on each side: an origin of 1 and a picture 16
  // wide give columns 0 to 17.
  const int iw = firstFrameWidth(), ih = firstFrameHeight();
  // Mirrored, the wheel is drawn at the right edge and is pressed there.
  const int ox = m_bMirrored ? getWidth() - 1 - iw : m_wheelOrigin.x;
  return Rect(ox - 1, ox + iw, m_wheelOrigin.y - 1, m_wheelOrigin.y + ih);
}

bool SaffronThumbScrubText::onMouseLeftPress(const Point& pt, unsigned modifiers) {
  // Set before the base handles the press, so that a drag starting there already finds the right
  // value. A press outside the wheel clears it.
  m_bDragOnWheel = getWheelPressRect().contains(pt);
  return SaffronScrubText::onMouseLeftPress(pt, modifiers);
}

bool SaffronThumbScrubText::onMouseLeftRelease(const Point& pt, unsigned modifiers) {
  m_bDragOnWheel = false;
  return SaffronScrubText::onMouseLeftRelease(pt, modifiers);
}

float SaffronThumbScrubText::combineDragDelta(float dx, float dy) {
  // A drag begun on the wheel follows vertical movement alone; elsewhere the base combines both
  // directions.
  return m_bDragOnWheel ? dy : SaffronScrubText::combineDragDelta(dx, dy);
}

// Turns the picture by the rounded size of the step plus one, so even a step of 0.2 moves it. From
// picture 4, a step of 2.3 goes to (4 + 3) % 6 = 1.
bool SaffronThumbScrubText::changeValueBy(float delta) {
  const unsigned int n = static_cast<unsigned int>(std::lround(std::fabs(delta)));
  if (delta > 0.0f)
    m_uFrameIndex = (m_uFrameIndex + n + 1) % 6;
  else if (delta < 0.0f)
    m_uFrameIndex = (m_uFrameIndex + 6 - (n + 1) % 6) % 6;
  return SaffronScrubText::changeValueBy(delta);
}

void SaffronThumbScrubText::resetToDefault() {
  m_uFrameIndex = 0;
  SaffronScrubText::resetToDefault();
}

bool SaffronThumbScrubText::onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) {
  // Shift, or a click on the readout as last drawn, leaves the double click to the base. Anywhere
  // else it resets the value and then commits the undo step.
  if ((modifiers & kShift) || m_readoutRect.contains(pt)) return SaffronScrubText::onMouseLeftDoubleClick(pt, modifiers);
  resetToDefault();
  commitUndo();
  return true;
}

void SaffronThumbScrubText::editInline() {
  InlineEdit edit;
  edit.frame = m_pFrame;
  // Starts from the text with its "k", so an abbreviated value is not taken for a number below a
  // thousand.
  edit.text = inlineEditText();
  const Point at = getAbsolutePosition();
  // The editor works in absolute coordinates: a widget at x 100 with the readout area starting at
  // 21 puts the centre at 135.
  edit.centre = Point(at.x + m_readoutRect.left + 14, at.y + m_readoutRect.top + 6);
  edit.width = m_bTextOnly ? 43 : 33;
  edit.alignment = 2;
  // The text is applied only when the editor reports success; otherwise the value stays untouched.
  if (editTextInline(edit)) applyEditedText(edit.text);
}

}  // namespace UI
