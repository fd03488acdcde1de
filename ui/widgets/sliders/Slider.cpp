/*
 * Keeps an integer thumb position between 0 and the track length and moves it by mouse, leaving
 * scales and values to others. pressAt decides what a press hit and sets the drag state;
 * onMouseMove and onTimer act on that state, and finishPress ends it from release, hiding,
 * disabling, focus loss and destruction. Direct moves go through moveToPoint and setPosition,
 * while paging, arrow, fine and key steps are handed on as a direction or distance. The readout
 * text usually lives in the slider's parent, so its bounds, alpha and lifetime are handled here by
 * hand.
 */
#include "ui/widgets/sliders/Slider.h"

#include <cmath>
#include <cstdlib>

#include "TsBase/Util/PropertyTypes.h"
#include "devtools/automation/RPCServer.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/InlineEdit.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/sliders/ScaleLaws.h"
#include "ui/widgets/sliders/SliderGroup.h"

namespace UI {

namespace {

const unsigned kShift = 0x10;
const unsigned kCommand = 0x20;
const unsigned kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36, kLeft = 37, kUp = 38, kRight = 39,
               kDown = 40, kF2 = 113, kKeypadEnter = 4096;

// Ends are inclusive, so a right of -1 with a left of 0 makes a rectangle that contains no point.
Rect emptyRect() { return Rect(0, -1, 0, -1); }
Rect rectAt(int x, int y, int w, int h) { return Rect(x, x + w - 1, y, y + h - 1); }

// Whether the Latin-1 code point is a letter, punctuation mark, symbol or
// separator (Unicode general categories L*, P*, S*, Z*).
bool isLetterPunctuationSymbolOrSeparator(unsigned cp) {
  if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return false;  // controls
  if (cp >= '0' && cp <= '9') return false;                   // Nd
  if (cp < 0x7F) return true;                                 // the rest of printable ASCII
  switch (cp) {
    case 0xAD:                                                // soft hyphen: Cf
    case 0xB2: case 0xB3: case 0xB9: case 0xBC: case 0xBD: case 0xBE:  // No
      return false;
    default:
      return true;  // 0xA0 Zs, symbols, punctuation and letters up to 0xFE
  }
}

}  // namespace

// Built once, on the first call. Digits stay out of the table, as do comma, minus and point, so
// -12.5 can be typed, while the blank and the letters of 12 dB are listed as rejected.
const std::vector<char>& Slider::rejectedEditCharacters() {
  static const std::vector<char> table = [] {
    std::vector<char> t;
    for (unsigned cp = 0; cp <= 254; ++cp) {
      const bool space = cp == '\t' || cp == '\n' || cp == 0x0B || cp == 0x0C || cp == '\r' || cp == ' ';
      const bool allowed = cp == ',' || cp == '-' || cp == '.';
      if (space || (!allowed && isLetterPunctuationSymbolOrSeparator(cp))) t.push_back(static_cast<char>(cp));
    }
    return t;
  }();
  return table;
}

Slider::Slider(Frame* frame, Window* parent, String name, Orientation orientation)
    : Window(frame, parent, name), m_eOrientation(orientation) {
  // Home and End swap directions on a vertical slider, so that Home moves up.
  homeEndReversed = orientation == OrientationVertical;
  addStyleClass("Slider");
  Window* readoutParent = parent;
  // Inside a SliderGroup the readout goes to the group's parent, beside the group rather than in
  // it. Without any parent the slider itself holds it.
  if (parent && dynamic_cast<SliderGroup*>(parent)) readoutParent = parent->getParent();
  if (!parent) readoutParent = this;
  m_pReadout = new Text(frame, readoutParent, name + String(" Readout Text"), String(""),
                        checked_value<unsigned int>(), LayoutCodeMadeNoGeometry, checked_value<Point>(),
                        checked_value<unsigned int>(), checked_value<String>(), true);
  m_pReadout->setProperty<unsigned int>("Color", 0xFF000000u);
  // The slider deletes the readout in its own destructor, so the parent must not do it as well.
  m_pReadout->setDeleteWithParent(false);
  // If the readout is destroyed from elsewhere, the pointer is cleared, which is why its users
  // test it first.
  m_pReadout->getDestroyingSignal().connect(this, [this]() { m_pReadout = nullptr; });
  addStyledProperty<unsigned int>("Readout Text Color", Util::PropertyTypeName::Color(), 0xFF000000u);
  getPropertyChangedSignal("Readout Text Color").connect(this, [this]() {
    if (m_pReadout)
      m_pReadout->setProperty<unsigned int>("Color", getProperty<unsigned int>("Readout Text Color").value_or(0));
  });
}

Slider::~Slider() {
  // Ends a held press first, so that released and gestureEnd still go out while the members are
  // intact.
  finishPress();
  if (m_pFrame && m_repeatTimer.valid()) m_pFrame->removeTimer(m_repeatTimer.get());
  if (m_pReadout) {
    Text* readout = m_pReadout;
    // The member is cleared before the delete, so code that runs during the readout's destruction
    // finds no readout.
    m_pReadout = nullptr;
    delete readout;
  }
}

// ---- Geometry ------------------------------------------------------------------------------

Rect Slider::getTrackRect() { return getLocalRect(); }
Rect Slider::getTrackHitRect() { return getTrackRect(); }
// With a thumb length of 10, isOnThumb accepts ten positions on either side of the current one.
std::pair<int, int> Slider::getThumbMargins() { return {m_nThumbLength, m_nThumbLength}; }
bool Slider::acceptThumbHit(const Point&, int, int) { return true; }
// Both arrow areas are empty here and contain no point, so with these answers pressAt does not
// reach its arrow branch.
Rect Slider::getLowArrowRect() { return emptyRect(); }
Rect Slider::getHighArrowRect() { return emptyRect(); }
int Slider::getDisabledAlpha() { return 120; }
Point Slider::getMouseCoordForValue(float) { return Point(0, 0); }
float Slider::getAutomationValue() { return 0.0f; }
bool Slider::isShiftPassThrough() { return m_bShiftPassThrough; }
void Slider::setShiftPassThrough(bool passThrough) { m_bShiftPassThrough = passThrough; }
void Slider::onOrientationChanged() {}

// Counts from the left, or from the bottom when vertical, with the thumb length taken off. For a
// thumb of 10 on a track starting at 0, x 59 gives position 50, whose thumb covers 50 to 59. The
// unclamped form may be negative or beyond the track, which hit tests and grab offsets need.
int Slider::positionFromPoint(const Point& pt, bool clamp) {
  const Rect t = getTrackRect();
  int p = isVertical() ? t.bottom - pt.y + 1 - m_nThumbLength : pt.x - t.left + 1 - m_nThumbLength;
  if (clamp) {
    if (p < 0) p = 0;
    if (p > static_cast<int>(m_uTrackLength)) p = static_cast<int>(m_uTrackLength);
  }
  return p;
}

void Slider::updateTrackLength() {
  // A window this small is ignored, so that collapsing it for a while does not squeeze the
  // position to 0.
  if (getWidth() < 3 || getHeight() < 3) return;
  const Rect t = getTrackRect();
  // The thumb takes up part of the track: 110 pixels with a thumb of 10 leave positions 0 to 100.
  int length = (isVertical() ? t.height() : t.width()) - m_nThumbLength;
  if (length < 0) length = 0;
  const unsigned int l = static_cast<unsigned int>(length);
  if (l == m_uTrackLength) return;
  // Keeps the relative place of the thumb: 25 of 100 becomes 50 of 200. A former length of 0 has
  // no ratio to keep and gives 0. No positionChanged is emitted, since the user moved nothing.
  m_uPosition = m_uTrackLength == 0
                    ? 0u
                    : static_cast<unsigned int>(ScaleLaws::roundToInt(static_cast<float>(m_uPosition) /
                                                                      static_cast<float>(m_uTrackLength) *
                                                                      static_cast<float>(l)));
  m_uTrackLength = l;
}

bool Slider::isOnThumb(const Point& pt) {
  const std::pair<int, int> m = getThumbMargins();
  const int q = positionFromPoint(pt, false);
  const int low = static_cast<int>(m_uPosition) - m.first, high = static_cast<int>(m_uPosition) + m.second;
  // acceptThumbHit has the last word, and is asked only for points already within the margins.
  return low <= q && q <= high && acceptThumbHit(pt, low, high);
}

Rect Slider::getReadoutRectHorizontal() {
  if (isVertical()) return emptyRect();
  const int w = getWidth(), h = getHeight();
  // The area starts at the slider's right edge, so it lies outside the local rectangle unless the
  // offset pulls it in.
  return rectAt(w + m_nReadoutXOffset, h / 2 - m_nReadoutAreaHeight / 2, m_nReadoutAreaWidth, m_nReadoutAreaHeight);
}

Rect Slider::getReadoutRectVertical() {
  if (!isVertical()) return emptyRect();
  const int w = getWidth(), h = getHeight();
  return rectAt(w / 2 - m_nReadoutAreaWidth / 2, h + m_nReadoutYOffset, m_nReadoutAreaWidth, m_nReadoutAreaHeight);
}

// Includes the readout area beyond the slider's own rectangle, so that clicks on the text count as
// clicks on the slider.
bool Slider::hitTest(const Point& pt) {
  if (getTrackHitRect().contains(pt)) return true;
  return (isVertical() ? getReadoutRectVertical() : getReadoutRectHorizontal()).contains(pt);
}

int Slider::getReadoutWidth() const {
  return m_readoutWidth.valid() ? m_readoutWidth.get() : (isVertical() ? 30 : 50);
}

void Slider::setReadoutWidth(checked_value<int> width) { m_readoutWidth = width; }

void Slider::layoutChildren() {
  // The track length comes first because it rescales the position, and the readout area sizes must
  // be set before the placing functions read them.
  updateTrackLength();
  const int textHeight = m_pReadout ? m_pReadout->getHeight() : 0;
  m_nReadoutAreaWidth = getReadoutWidth();
  if (isVertical()) {
    m_nReadoutAreaHeight = readoutHeightVertical.valid() ? readoutHeightVertical.get() : textHeight;
    placeReadoutVertical();
  } else {
    m_nReadoutAreaHeight = readoutHeightHorizontal.valid() ? readoutHeightHorizontal.get() : textHeight - 2;
    placeReadoutHorizontal();
  }
}

void Slider::setReadoutLocalBounds(int x, int y) {
  if (!m_pReadout) return;
  Point at(x, y);
  Window* parent = m_pReadout->getParent();
  // A readout in another window needs its parent's coordinates. With the slider at (100, 40) and
  // that parent at (20, 10), the local point (5, 50) becomes (85, 80).
  if (parent != this) {
    at = at + getAbsolutePosition();
    if (parent) at = at - parent->getAbsolutePosition();
  }
  m_pReadout->setBounds(at.x, at.y, m_pReadout->getWidth(), m_pReadout->getHeight());
}

void Slider::placeReadoutVertical() {
  if (!m_pReadout) return;
  const Rect r = getReadoutRectVertical();
  const int tw = m_pReadout->getWidth(), th = m_pReadout->getHeight();
  const int top = r.top + (r.height() - th) / 2;
  int left;
  // Placement 1 shifts the text two pixels left of centre but not past the slider's left edge. The
  // others shift it one pixel right and keep its right end inside the area: a text 32 wide in an
  // area of 30 starts 2 pixels before it.
  if (m_nReadoutPlacement == 1) {
    left = r.left + (r.width() - tw) / 2 - 2;
    if (left < 0) left = 0;
  } else {
    left = std::min(r.left + (r.width() - tw) / 2 + 1, r.right - tw + 1);
  }
  setReadoutLocalBounds(left, top);
}

void Slider::placeReadoutHorizontal() {
  if (!m_pReadout) return;
  const int th = m_pReadout->getHeight();
  setReadoutLocalBounds(getWidth() + m_nReadoutXOffset, getHeight() / 2 + m_nReadoutYOffset - th / 2);
  // An explicit height of 0 hides the text, and this function does not show it again.
  if (readoutHeightHorizontal.valid() && readoutHeightHorizontal.get() == 0) m_pReadout->hide();
}

void Slider::placeReadout() {
  if (isVertical())
    placeReadoutVertical();
  else
    placeReadoutHorizontal();
}

void Slider::setOrientation(Orientation orientation) {
  m_eOrientation = orientation;
  // The hook runs after the orientation is stored and before the resize, so a preferred size it
  // changes is the one used below.
  onOrientationChanged();
  setBounds(m_rect.left, m_rect.top, m_preferredSize.width, m_preferredSize.height);
  layoutChildren();
}

void Slider::setReadoutPlacement(int placement) {
  if (placement == m_nReadoutPlacement) return;
  m_nReadoutPlacement = placement;
  // The placement only matters to the vertical layout, so a horizontal slider just stores it.
  if (isVertical()) placeReadoutVertical();
}

void Slider::setReadoutXOffset(int offset) {
  m_nReadoutXOffset = offset;
  placeReadout();
}

void Slider::setReadoutYOffset(int offset) {
  m_nReadoutYOffset = offset;
  placeReadout();
}

void Slider::setReadoutText(const String& text) {
  if (!m_pReadout) return;
  m_pReadout->setText(text);
  // The width of the text may have changed, and a vertical slider centres by that width.
  placeReadout();
}

String Slider::getReadoutText() const { return m_pReadout ? m_pReadout->getText() : String(""); }

void Slider::setInlineEditText(const String& text) { m_inlineEditText = text; }

void Slider::setReadoutTextColor(unsigned int color) {
  if (m_pReadout) m_pReadout->setProperty<unsigned int>("Color", color);
}

void Slider::setReadoutFont(unsigned int font) {
  if (m_pReadout) m_pReadout->setFont(checked_value<unsigned int>(font));
}

void Slider::setReadoutVisible(bool visible) {
  if (m_pReadout) m_pReadout->setVisible(visible);
}

bool Slider::isReadoutVisible() const { return m_pReadout && m_pReadout->isVisible(); }

// ---- Position ------------------------------------------------------------------------------

void Slider::setPosition(unsigned int position) {
  // Positions past the end are taken to the end, so callers need not know the track length.
  if (position > m_uTrackLength) position = m_uTrackLength;
  // Done before the early return, so the readout is put back in place even if the position stays
  // the same.
  placeReadout();
  if (position == m_uPosition) return;
  // Stored before the signal, so a listener that reads the position finds the new one.
  m_uPosition = position;
  positionChanged(position);
  invalidate();
}

void Slider::moveToPoint(const Point& pt) {
  int q = positionFromPoint(pt, true);
  if (!detents.empty()) {
    // Finds the nearest detent. The <= lets the later entry win a tie: with 0, 50 and 100,
    // position 25 goes to 50 and 75 to 100.
    int best = detents.front();
    for (int d : detents)
      if (std::abs(d - q) <= std::abs(best - q)) best = d;
    // A negative detent would wrap around to a huge number in the unsigned position, so it is
    // raised to 0. setPosition handles the upper end.
    q = best < 0 ? 0 : best;
  }
  const unsigned int before = m_uPosition;
  setPosition(static_cast<unsigned int>(q));
  if (m_uPosition != before) positionJumped(m_uPosition);
}

// Plays a complete click for a position that did not come from the mouse. A press still held is
// ended first, so its gestureEnd precedes the new gestureBegin. Unlike moveToPoint, it emits
// positionJumped even if nothing moved.
void Slider::setPositionFromUser(unsigned int position) {
  finishPress();
  gestureBegin();
  pressed();
  setPosition(position);
  positionJumped(m_uPosition);
  pressFinished();
  released();
  gestureEnd();
  invalidate();
}

// ---- Mouse -----------------------------------------------------------------------------------

bool Slider::holdsCapture() const { return m_pFrame && m_pFrame->getCaptureWindow() == this; }

void Slider::takeFocusOrRequest() {
  if (takesFocusOnPress) {
    if (m_pFrame) m_pFrame->setFocus(this);
  } else {
    focusRequested();
  }
}

void Slider::finishPress() {
  // Lets callers end a press without asking whether there is one; released and gestureEnd go out
  // only if something was held.
  if (!m_bPressHeld && !holdsCapture()) return;
  if (holdsCapture()) m_pFrame->clearMouseCapture();
  m_bPressHeld = false;
  m_nGrabOffset = 0;
  m_eDragState = Idle;
  if (m_repeatTimer.valid()) {
    if (m_pFrame) m_pFrame->removeTimer(m_repeatTimer.get());
    m_repeatTimer = checked_value<unsigned int>();
  }
  m_startPosition = checked_value<unsigned int>();
  // The signals come after the state has been reset, so listeners see an idle slider without a
  // timer.
  released();
  gestureEnd();
  invalidate();
}

bool Slider::onMouseLeftPress(const Point& pt, unsigned modifiers) {
  if (m_bShiftPassThrough && (modifiers & kShift)) return false;
  return pressAt(pt, modifiers);
}

bool Slider::pressAt(const Point& pt, unsigned modifiers) {
  const bool shift = (modifiers & kShift) != 0;
  const bool option = isAltKeyDown(), control = isControlKeyDown();
  // A reset click needs Option, or Option with both Shift and Control. It takes no capture and
  // begins no gesture, so no released follows.
  if ((option && !shift) || (option && shift && control)) {
    resetClicked();
    pressed();
    pressFinished();
    return true;
  }
  // On a horizontal slider a press on the readout only takes or requests focus. On a vertical one
  // the readout acts as a handle, and dragging it moves the thumb.
  if (!isVertical() && getReadoutRectHorizontal().contains(pt)) {
    takeFocusOrRequest();
    pressed();
    pressFinished();
    return true;
  }
  const bool onReadout = isVertical() && getReadoutRectVertical().contains(pt);
  const bool onThumb = isOnThumb(pt);
  const bool onTrack = getTrackHitRect().contains(pt);
  if (onReadout || onThumb || onTrack) {
    const int d = positionFromPoint(pt, false);
    Point p = pt;
    if (!onThumb && !onReadout) {
      // The hit area may be larger than the track, so a press beside the track is moved to the
      // nearest point on it.
      const Rect t = getTrackRect();
      p.x = std::max(t.left, std::min(p.x, t.right));
      p.y = std::max(t.top, std::min(p.y, t.bottom));
    }
    finishPress();
    if (m_pFrame) m_pFrame->setMouseCapture(this);
    m_bPressHeld = true;
    takeFocusOrRequest();
    gestureBegin();
    pressed();
    if (onThumb || onReadout) {
      // Remembers where the thumb was grabbed: a press at 53 with the thumb at 50 stores 3, and
      // onMouseMove takes it off again. Without it the thumb would jump on the first movement.
      m_nGrabOffset = d - static_cast<int>(m_uPosition);
      m_eDragState = Dragging;
    } else if (pageMode) {
      m_eDragState = PageDelay;
      if (m_pFrame) m_repeatTimer = m_pFrame->addTimer(this, 500, true);
      // The first page step happens on the press itself; the timer adds more if the button stays
      // down.
      pageStep(d > static_cast<int>(m_uPosition), d, false);
    } else {
      moveToPoint(p);
      m_nGrabOffset = 0;
      m_eDragState = Dragging;
    }
    // Taken after any jump, so that fine dragging measures from where the thumb is now.
    m_startPosition = m_uPosition;
    invalidate();
    pressFinished();
    return true;
  }
  const bool inLow = getLowArrowRect().contains(pt), inHigh = getHighArrowRect().contains(pt);
  if (inLow || inHigh) {
    finishPress();
    m_eDragState = ArrowDelay;
    if (m_pFrame) m_repeatTimer = m_pFrame->addTimer(this, 500, true);
    // The arrow that was hit gives the direction of this first step. The repeats in onTimer take
    // it from the pointer instead.
    arrowStep(inHigh, positionFromPoint(pt, true), false);
    if (m_pFrame) m_pFrame->setMouseCapture(this);
    m_bPressHeld = true;
    takeFocusOrRequest();
    gestureBegin();
    invalidate();
    pressed();
    pressFinished();
    return true;
  }
  // A press that hit nothing is reported and swallowed only if consumeOutsidePresses asks for it.
  // It changes neither the position nor the capture.
  if (!consumeOutsidePresses) return false;
  pressed();
  pressFinished();
  return true;
}

bool Slider::onMouseMove(const Point& pt, unsigned modifiers) {
  if (!holdsCapture()) {
    // Another window took the capture without a release reaching us.
    if (m_bPressHeld) finishPress();
    return false;
  }
  // While paging or stepping, pointer moves need no action, because the timer reads the pointer
  // itself.
  if (m_eDragState != Dragging) return true;
  // With Command the distance from the start goes to fineStep and the thumb is not moved here. A
  // start of 50, a grab offset of 3 and a pointer at 63 give a distance of 10. Detents rule this
  // mode out.
  if (detents.empty() && (modifiers & kCommand)) {
    const int q = positionFromPoint(pt, false) - m_nGrabOffset;
    const unsigned int start = m_startPosition.valid() ? m_startPosition.get() : m_uPosition;
    fineStep(start, q - static_cast<int>(start));
    return true;
  }
  Point p = pt;
  if (isVertical())
    p.y += m_nGrabOffset;
  else
    p.x -= m_nGrabOffset;
  moveToPoint(p);
  // The start follows each ordinary move. Pressing Command in the middle of a drag thus begins
  // from the current position, and the start then stays fixed while Command is held.
  m_startPosition = m_uPosition;
  return true;
}

bool Slider::onMouseLeftRelease(const Point&, unsigned) {
  // The frame clears its capture before it sends the release that ends a
  // capture taken over by another window, so a held press counts too.
  if (!holdsCapture() && !m_bPressHeld) return true;
  finishPress();
  return true;
}

void Slider::onTimer(unsigned timerId) {
  // The comparison relies on the order of the enumerators: the states without a repeat timer must
  // come before PageDelay.
  if (!holdsCapture() || m_eDragState < PageDelay) return;
  // A timer that has been replaced may still deliver a late call, which the id check filters out.
  if (!m_repeatTimer.valid() || m_repeatTimer.get() != timerId) return;
  // The first call after the long wait of 500 swaps that timer for a repeating one of 100 and
  // moves on to the matching repeat state.
  if (m_eDragState == PageDelay || m_eDragState == ArrowDelay) {
    m_pFrame->removeTimer(timerId);
    m_repeatTimer = m_pFrame->addTimer(this, 100, false);
    m_eDragState = m_eDragState == PageDelay ? PageRepeat : ArrowRepeat;
  }
  const int d = positionFromPoint(frameToLocal(m_pFrame->getMousePosition()), false);
  // The direction is worked out again on each call, so it turns when the thumb passes the pointer.
  // A pointer exactly at the position counts as towards the start.
  const bool towardsEnd = static_cast<int>(m_uPosition) < d;
  if (m_eDragState == PageRepeat)
    pageStep(towardsEnd, d, true);
  else
    arrowStep(towardsEnd, d, true);
}

bool Slider::onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) {
  if (m_bShiftPassThrough && (modifiers & kShift)) return false;
  // With editing on double click turned off, the second click is an ordinary press, so quick
  // clicking keeps working.
  if (!editOnDoubleClick) return onMouseLeftPress(pt, modifiers);
  if ((isVertical() ? getReadoutRectVertical() : getReadoutRectHorizontal()).contains(pt)) {
    editInline();
    return true;
  }
  // Quick clicks on an arrow must each step, so a double click there is treated as another press.
  if (getLowArrowRect().contains(pt) || getHighArrowRect().contains(pt)) return onMouseLeftPress(pt, modifiers);
  doubleClicked();
  return true;
}

bool Slider::onMouseRightPress(const Point& pt, unsigned) {
  // Emitted before the jump and for any right press that arrives, even one off the track. The jump
  // opens no gesture and takes no capture.
  rightPressed();
  if (rightPressJumps && getTrackHitRect().contains(pt)) {
    moveToPoint(pt);
    return true;
  }
  return false;
}

// ---- Keys ------------------------------------------------------------------------------------

bool Slider::onKeyDown(unsigned key, unsigned modifiers, bool isRepeat) {
  const bool option = isAltKeyDown();
  if ((key == kF2 || key == kKeypadEnter) && modifiers == 0 && !option) {
    // A slider without a readout area has nowhere to put the editor, so it asks its owner through
    // editRequested.
    if ((isVertical() ? getReadoutRectVertical() : getReadoutRectHorizontal()).isEmpty())
      editRequested();
    else
      editInline();
    return true;
  }
  // The step size is a level: 1 plain, 2 with Shift, 0 with Command and 1 with both. Option
  // cancels the effect of Shift. The page keys use one level more, so plain Page Up gives 2.
  int e = 1;
  if ((modifiers & kShift) && !option) e = 2;
  if (modifiers & kCommand) e -= 1;
  if (e < 0) e = 0;
  // The eight handled codes are consecutive, from Page Up to Down, so two comparisons cover them.
  if (key < kPageUp || key > kDown) return false;
  const unsigned int ue = static_cast<unsigned int>(e);
  switch (key) {
    case kPageUp: keyAdjust(true, checked_value<unsigned int>(ue + 1), isRepeat); break;
    case kPageDown: keyAdjust(false, checked_value<unsigned int>(ue + 1), isRepeat); break;
    case kUp:
    case kRight: keyAdjust(true, checked_value<unsigned int>(ue), isRepeat); break;
    case kLeft:
    case kDown: keyAdjust(false, checked_value<unsigned int>(ue), isRepeat); break;
    // An empty size stands for the whole way to an end, which is how Home and End differ from a
    // counted step.
    case kHome: keyAdjust(homeEndReversed, checked_value<unsigned int>(), isRepeat); break;
    case kEnd: keyAdjust(!homeEndReversed, checked_value<unsigned int>(), isRepeat); break;
    default: break;
  }
  return true;
}

bool Slider::onKeyUp(unsigned, unsigned) {
  // Sent for any released key, including keys that adjusted nothing, so listeners must accept it
  // without a preceding keyAdjust.
  keyAdjustEnd();
  return true;
}

// ---- Inline editor ---------------------------------------------------------------------------

std::pair<int, Point> Slider::getInlineEditorPlacement() {
  const int w = getWidth(), h = getHeight();
  int width;
  // A text set by setInlineEditText also sets the editor's width, measured in font 4, or 0 if
  // there is no such font.
  if (m_inlineEditText.valid()) {
    Canvas* canvas = getCanvas();
    Font* font = canvas ? canvas->getFont(checked_value<unsigned int>(4u), false) : nullptr;
    width = font ? font->getTextWidth(m_inlineEditText.get()) : 0;
  } else if (isVertical()) {
    width = getReadoutRectVertical().width();
  } else {
    width = m_nReadoutAreaWidth + 2 - m_nReadoutAreaHeight;
  }
  Point centre;
  if (isVertical()) {
    const Rect r = getReadoutRectVertical();
    centre = Point(r.left + (m_nReadoutPlacement == 0 ? 4 : -1) + width / 2, r.top - 1 + r.height() / 2);
  } else {
    centre = Point((w - 2 - m_nReadoutAreaWidth + m_nReadoutAreaHeight + m_nReadoutXOffset) + width / 2 - 3,
                   (h - m_nReadoutAreaHeight + m_nReadoutYOffset) + m_nReadoutAreaHeight / 2);
  }
  return {width, centre};
}

void Slider::editInline() {
  if (!inlineEditing) return;
  const std::pair<int, Point> placement = getInlineEditorPlacement();
  InlineEdit edit;
  edit.frame = m_pFrame;
  // The placement is computed in the slider's own coordinates, while the editor is placed in the
  // frame.
  edit.centre = localToFrame(placement.second);
  edit.text = m_inlineEditText.valid() ? m_inlineEditText.get() : getReadoutText();
  edit.width = placement.first;
  edit.rejected = rejectedEditCharacters();
  edit.alignment = editorAlignment.valid() ? static_cast<int>(editorAlignment.get()) : 0;
  // The text goes out as typed, for the listener to interpret; the slider does not move itself.
  // Focus is dealt with below even if the edit was given up.
  if (editTextInline(edit)) textEntered(edit.text);
  if (takesFocusAfterEdit) takeFocusOrRequest();
}

// ---- Window operations -----------------------------------------------------------------------

void Slider::draw(DrawContext& dc) {
  const int w = getWidth(), h = getHeight();
  dc.fillRect(getLocalRect(), 1, 0xFF888888u, 255);
  dc.fillRect(getLocalRect(), 0, 0xFF000000u, 255);
  const int p = static_cast<int>(m_uPosition);
  // The vertical band counts upwards from the bottom: with height 100 and a thumb of 10, position
  // 0 covers rows 90 to 99 and position 50 covers 40 to 49.
  const Rect band = isVertical() ? Rect(0, w - 1, h - m_nThumbLength - p, h - 1 - p)
                                 : Rect(p, p + m_nThumbLength - 1, 0, h - 1);
  dc.fillRect(band, 1, 0xFFAAAAAAu, 255);
  dc.fillRect(band, 0, 0xFF000000u, 255);
}

Rect Slider::getFocusRect() { return getTrackRect().offset(getAbsolutePosition()); }
bool Slider::usesArrowKeys() { return true; }
String Slider::getTypeName() { return String("Slider"); }
String Slider::getAccessibilityText() { return String(""); }
bool Slider::isAccessibilityIgnored() { return false; }

bool Slider::handleAutomationRequest(const String& request, TestAutomation::RPCRequest& args,
                                     TestAutomation::RPCResponse& result) {
  if (request == "GetMouseCoordFromValue") {
    // A text that is no number is looked up as 0 instead of failing the request.
    const float v = String(args.getString("fValue")).ToFloat().value_or(0.0f);
    const Point p = getMouseCoordForValue(v);
    result.setInt(p.x, "x");
    result.setInt(p.y, "y");
    return true;
  }
  if (request == "GetValue") {
    result.setFloat("fValue", getAutomationValue());
    return true;
  }
  return Window::handleAutomationRequest(request, args, result);
}

void Slider::onHide() {
  finishPress();
  Window::onHide();
}

void Slider::onEnabledChanged(bool enabled) {
  // The press ends before the slider is dimmed, so it cannot keep the capture while disabled.
  if (!enabled) finishPress();
  setGroupAlpha(static_cast<unsigned char>(enabled ? 255 : getDisabledAlpha()));
  Window::onEnabledChanged(enabled);
}

void Slider::onAlphaChanged(unsigned char ownAlpha) {
  // The readout is usually not a child of the slider and would not fade with it, so the alpha is
  // passed on by hand.
  if (m_pReadout) m_pReadout->setAlpha(ownAlpha);
  Window::onAlphaChanged(ownAlpha);
}

void Slider::onFocusGained() {
  Window::onFocusGained();
  focusGained();
}

void Slider::onFocusLost() {
  Window::onFocusLost();
  // Ending the press first means that listeners get released and gestureEnd before focusLost.
  finishPress();
  focusLost();
}

}  // namespace UI
