/*
 * Feeds mouse, key and timer events through the press mode to produce a pressed state and signals.
 * Mouse capture marks a gesture in progress: a press that needs its release takes it, and moves
 * and releases without it are ignored. A left release inside the hit area goes to mouseClicked,
 * which emits clicked at once or starts a one-shot timer. That timer ends in onTimer, is cut short
 * by flushPendingClick or is dropped by cancelPendingClick, and a nonzero m_uClickTimer means a
 * click is still owed.
 */
#include "ui/widgets/Button.h"

#include "TsBase/Util/PropertyTypes.h"
#include "ui/cocoa/FrameView.h"
#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"

namespace UI {

namespace {

const char* const kCommandId = "CommandID";

// Numpad Enter activates in either case, while Return does so only when the caller allows it.
bool isActivationKey(unsigned key, bool returnActivates) {
  return key == KEY_NUMPAD_ENTER || (returnActivates && key == KEY_RETURN);
}

}  // namespace

Button::Button(Frame* frame, Window* parent, String name, Mode mode) : Window(frame, parent, std::move(name)), m_eMode(mode) {
  addStyleClass("Button");
  addStyledProperty<String>(kCommandId, Util::PropertyTypeName::CommandID(), String(""));
  // Clicks by mouse, key and timer all pass through this signal, so the command needs no call of
  // its own in the handlers below.
  clicked.connect(this, [this]() { runCommand(); });
}

// The timer was started with this button as its target, so a pending one must go before the button
// does.
Button::~Button() { cancelPendingClick(); }

String Button::getTypeName() { return String("Button"); }
String Button::getAccessibilityText() { return String(""); }
bool Button::isAccessibilityIgnored() { return false; }

void Button::setPressed(bool pressed) {
  // Without a change the hook stays silent. The toggling modes write m_bPressed themselves and
  // therefore call onPressedChanged on their own.
  if (pressed == m_bPressed) return;
  m_bPressed = pressed;
  onPressedChanged();
  invalidate();
}

void Button::setKeyHeld(bool held) {
  if (held == m_bKeyHeld) return;
  m_bKeyHeld = held;
  invalidate();
}

Rect Button::getHitRect() const {
  // The initial rectangle has right -1 below left 0, which marks it as unset. One with right equal
  // to left still counts as set.
  if (m_hitRect.right < m_hitRect.left || m_hitRect.bottom < m_hitRect.top) return getLocalRect();
  return m_hitRect;
}

bool Button::hitTest(const Point& pt) {
  const Rect r = getHitRect();
  // All four edges belong to the area: with left 0 and right 10, both x = 0 and x = 10 hit.
  return pt.x >= r.left && pt.x <= r.right && pt.y >= r.top && pt.y <= r.bottom;
}

void Button::click() {
  const Point centre(getWidth() / 2, getHeight() / 2);
  // Both calls run the normal hit test, so a hit rectangle that leaves out the centre gives no
  // click.
  onMouseLeftPress(centre, 0);
  onMouseLeftRelease(centre, 0);
  // No double click follows a made click: it does not wait.
  flushPendingClick();
}

unsigned char Button::getDisabledAlpha() { return 135; }
void Button::onPressedChanged() {}

void Button::runCommand() {
  const checked_value<String> id = getProperty<String>(kCommandId);
  if (!id.valid() || id.get().IsEmpty()) return;
  executeCommand(id.get(), this);
}

bool Button::holdsCapture() const { return m_pFrame && m_pFrame->getCaptureWindow() == this; }

void Button::takeMouse() {
  if (m_pFrame) m_pFrame->setMouseCapture(this);
}

void Button::releaseMouse() {
  if (m_pFrame) m_pFrame->clearMouseCapture();
}

void Button::mouseClicked(bool releasesDoubleClick) {
  // The wait needs both settings and a frame to run the timer; otherwise the click goes out
  // directly.
  if (!doubleClickEnabled || !clickWaitsForDoubleClick || !m_pFrame) {
    clicked();
    return;
  }
  // doubleClicked has already gone out for this gesture.
  if (releasesDoubleClick) return;
  cancelPendingClick();
  m_uClickTimer = m_pFrame->addTimer(this, Native::kDoubleClickIntervalMs, true);
}

void Button::cancelPendingClick() {
  if (m_uClickTimer == 0) return;
  if (m_pFrame) m_pFrame->removeTimer(m_uClickTimer);
  m_uClickTimer = 0;
}

void Button::flushPendingClick() {
  if (m_uClickTimer == 0) return;
  // The timer ID is cleared before the signal, so a handler that gets back here finds nothing
  // pending and the click is emitted once.
  cancelPendingClick();
  clicked();
}

void Button::onTimer(unsigned timerId) {
  // Zero means that no click is waiting, so it must never match as a timer of ours.
  if (timerId != m_uClickTimer || m_uClickTimer == 0) {
    Window::onTimer(timerId);
    return;
  }
  // The frame drops the one-shot timer itself.
  m_uClickTimer = 0;
  clicked();
}

// ---- Mouse ----------------------------------------------------------------------

bool Button::onMouseLeftPress(const Point& pt, unsigned) {
  if (holdsCapture()) return true;
  if (!hitTest(pt)) return false;
  // A press too far or too late for a double click ends the wait.
  flushPendingClick();
  m_bDoubleClickHeld = false;
  if (takeFocusOnClick) setFocus();
  // An Alt press is complete at once: it takes no capture, so the release that follows is ignored.
  if (isAltKeyDown()) {
    optionClicked();
    return true;
  }
  switch (m_eMode) {
    case MODE_STICKY:
      // No capture is taken here, so a sticky button that is already pressed gives no second click
      // on release.
      if (m_bPressed) return true;
      // Not yet pressed: as the default mode.
      [[fallthrough]];
    case MODE_DEFAULT:
      takeMouse();
      setPressed(true);
      if (emitMouseDownUp) mouseDown();
      invalidate();
      return true;
    case MODE_EMITONMOUSEPRESS:
      clicked();
      return true;
    case MODE_TOGGLEONMOUSEPRESS:
      m_bPressed = !m_bPressed;
      onPressedChanged();
      invalidate();
      clicked();
      return true;
    case MODE_TOGGLEONMOUSERELEASE:
      takeMouse();
      if (emitMouseDownUp) mouseDown();
      invalidate();
      return true;
  }
  return false;
}

bool Button::onMouseLeftRelease(const Point& pt, unsigned) {
  if (!holdsCapture()) return false;
  releaseMouse();
  // Read before the reset, because mouseClicked needs it at the end.
  const bool releasesDoubleClick = m_bDoubleClickHeld;
  m_bDoubleClickHeld = false;
  m_bRightPressed = false;
  if (emitMouseDownUp) mouseUp();
  switch (m_eMode) {
    // A sticky button keeps the state left by the press and the last move: dragged out before the
    // release, it is unpressed and emits no click.
    case MODE_STICKY:
    case MODE_EMITONMOUSEPRESS:
      break;
    case MODE_TOGGLEONMOUSERELEASE:
      m_bPressed = !m_bPressed;
      onPressedChanged();
      invalidate();
      break;
    case MODE_DEFAULT:
      setPressed(false);
      break;
    default:
      return false;
  }
  invalidate();
  if (hitTest(pt)) mouseClicked(releasesDoubleClick);
  return true;
}

bool Button::onMouseMove(const Point& pt, unsigned) {
  if (!holdsCapture()) return false;
  if (m_eMode != MODE_DEFAULT && m_eMode != MODE_STICKY && m_eMode != MODE_TOGGLEONMOUSERELEASE) return false;
  // Dragging out of the hit area unpresses the button and dragging back in presses it again.
  setPressed(hitTest(pt));
  return true;
}

bool Button::onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) {
  if (!doubleClickEnabled) {
    onMouseLeftPress(pt, modifiers);
    return false;
  }
  if (holdsCapture()) return true;
  if (!hitTest(pt)) return false;
  if (takeFocusOnClick) setFocus();
  takeMouse();
  setPressed(true);
  // The first click of the pair may still be waiting. It is dropped before doubleClicked goes out,
  // and the flag tells the coming release that it ends a double click.
  cancelPendingClick();
  m_bDoubleClickHeld = true;
  doubleClicked();
  invalidate();
  return true;
}

bool Button::onMouseRightPress(const Point& pt, unsigned) {
  if (holdsCapture()) return true;
  if (!rightClickEnabled || !hitTest(pt)) return false;
  takeMouse();
  m_bRightPressed = true;
  if (takeFocusOnClick) setFocus();
  invalidate();
  return true;
}

bool Button::onMouseRightRelease(const Point& pt, unsigned) {
  if (!rightClickEnabled || !holdsCapture()) return false;
  releaseMouse();
  m_bRightPressed = false;
  invalidate();
  setPressed(false);
  if (hitTest(pt)) alternateClicked();
  return true;
}

// ---- Keys -----------------------------------------------------------------------

bool Button::onKeyDown(unsigned key, unsigned modifiers, bool) {
  if (!isActivationKey(key, returnKeyActivates)) return false;
  switch (m_eMode) {
    case MODE_DEFAULT:
    case MODE_EMITONMOUSEPRESS:
      setKeyHeld(true);
      // Shift turns the key into an alternate click. Neither signal waits for the double-click
      // interval.
      if (modifiers & EventFlagShift)
        alternateClicked();
      else
        clicked();
      invalidate();
      return true;
    case MODE_STICKY:
      // The key is consumed without a click, as a mouse press on a pressed sticky button is.
      if (m_bPressed) {
        invalidate();
        return true;
      }
      setPressed(true);
      setKeyHeld(true);
      clicked();
      invalidate();
      return true;
    case MODE_TOGGLEONMOUSEPRESS:
    case MODE_TOGGLEONMOUSERELEASE:
      m_bPressed = !m_bPressed;
      onPressedChanged();
      invalidate();
      // The held state follows the new pressed state, so a key that switches the button off also
      // clears it.
      setKeyHeld(m_bPressed);
      clicked();
      invalidate();
      return true;
  }
  return false;
}

bool Button::onKeyUp(unsigned, unsigned) {
  setKeyHeld(false);
  invalidate();
  return true;
}

bool Button::onCharacter(unsigned, unsigned, bool) { return false; }

// ---- State ----------------------------------------------------------------------

void Button::onEnabledChanged(bool enabled) {
  if (enabled) {
    setGroupAlpha(255);
    return;
  }
  setKeyHeld(false);
  setGroupAlpha(getDisabledAlpha());
}

void Button::onFocusGained() { focusGained(); }
// Once the focus has moved, the key's release may reach another window, so the held state ends
// here.
void Button::onFocusLost() { setKeyHeld(false); }

}  // namespace UI
