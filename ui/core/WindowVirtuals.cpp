// Default behaviour of the window's virtual operations.
#include "app-frame/CommandManager.h"
#include "devtools/automation/RPCServer.h"
#include "ui/core/Frame.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/cocoa/Accessibility.h"
#include "ui/cocoa/Drag.h"
#include "ui/core/Window.h"

namespace UI {

void Window::OnLayoutLoaded() {}
// The request is dropped without notice for a hidden, disabled or frameless window. Only this
// window's own flags are checked here, not those of its parents.
void Window::setFocus() {
  if (m_bVisible && m_bEnabled && m_pFrame) m_pFrame->setFocus(this);
}
Rect Window::getFocusRect() { return getFrameRect(); }
int Window::getFocusIndicatorStyle() { return 0; }
Window* Window::getFocusProxy() { return nullptr; }
int Window::reservedQuery8() { return 0; }
int Window::reservedQuery9() { return 0; }
bool Window::usesArrowKeys() { return false; }
bool Window::isTextEntry() { return false; }
bool Window::handlesEscapeKey() { return false; }
String Window::getTypeName() { return String(); }
String Window::getAccessibilityText() { return String(""); }
// Windows are ignored by accessibility unless a subclass overrides this, which is why the empty
// text above is enough for the base.
bool Window::isAccessibilityIgnored() { return true; }
void Window::onAnimationStep() {}

// The base handles no command itself and passes each one to the frame; without a frame the answer
// is false.
bool Window::executeCommand(const Command::CommandInvocation& invocation) {
  return m_pFrame ? m_pFrame->executeCommand(invocation) : false;
}

// Goes through the other overload, so a subclass that overrides that one also receives commands
// given by id and data.
bool Window::executeCommand(const String& commandId, void* data) {
  const Command::CommandInvocation invocation(commandId, data);
  return executeCommand(invocation);
}

// Answers "Info" and "GetScreenPos". For other requests it returns false before touching the
// result, so an override can call this first and then handle its own names.
bool Window::handleAutomationRequest(const String& request, TestAutomation::RPCRequest&,
                                     TestAutomation::RPCResponse& result) {
  const bool info = request == "Info";
  if (!info && request != "GetScreenPos") return false;
  const Point origin = m_pFrame ? m_pFrame->getScreenOrigin() : Point();
  const Point screen = m_posAbsolute + origin;
  if (info) {
    result.setInt(screen.x, "screen-x");
    result.setInt(screen.y, "screen-y");
    // Rect edges are inclusive, hence the + 1: left 0 and right 9 give a width of 10, and left 0
    // with right -1 gives 0.
    result.setInt(m_rect.right - m_rect.left + 1, "width");
    result.setInt(m_rect.bottom - m_rect.top + 1, "height");
    result.setBool(m_bVisible, "visible");
    result.setBool(m_bEnabled, "enabled");
    result.setBool(m_bFocused, "focused");
  } else {
    // The keys differ by request: the position is "x" and "y" here but "screen-x" and "screen-y"
    // under "Info", so callers cannot share one parser.
    result.setInt(screen.x, "x");
    result.setInt(screen.y, "y");
  }
  return true;
}

void Window::onChildAdded(Window*) {}
void Window::onChildRemoved(Window*) {}
void Window::onShow() {}
void Window::onHide() {}
void Window::onEnabledChanged(bool) {}
void Window::layoutChildren() {}

void Window::updateColorProperty() {
  const unsigned color = getColor();
  // m_uColor holds the last colour seen, so an unchanged colour causes neither a notification nor
  // a repaint. It is updated before onColorChanged, so the hook reads the new value and a nested
  // call with the same colour returns here.
  if (color == m_uColor) return;
  m_uColor = color;
  onColorChanged();
  invalidate();
}

void Window::onColorChanged() {}
void Window::onAlphaChanged(unsigned char) {}
void Window::onPaletteChanged() {}
void Window::onFocusGained() {}
void Window::onFocusLost() {}
void Window::onFocusIndicatorShown() {}
void Window::onTimer(unsigned) {}

void Window::onMetricChanged(unsigned index, int) {
  // No metric is read by the base; the stored value stays.
  (void)String("Unimplemented Metric%1 on '%2'").Arg(index).Arg(getName());
}

void Window::onScaleFactorChanged() {}
bool Window::onMouseLeftPress(const Point&, unsigned) { return false; }
bool Window::onMouseLeftRelease(const Point&, unsigned) { return false; }
// A double click counts as another press by default, so a widget that overrides only
// onMouseLeftPress still reacts to both clicks of a fast pair. The right button works the same
// way.
bool Window::onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) { return onMouseLeftPress(pt, modifiers); }
bool Window::onMouseRightPress(const Point&, unsigned) { return false; }
bool Window::onMouseRightRelease(const Point&, unsigned) { return false; }
bool Window::onMouseRightDoubleClick(const Point& pt, unsigned modifiers) { return onMouseRightPress(pt, modifiers); }
bool Window::onMouseMove(const Point&, unsigned) { return false; }
void Window::onMouseEnter() {}
void Window::onMouseLeave() {}
bool Window::onMouseWheel(const Point&, int, unsigned) { return false; }
bool Window::onKeyDown(unsigned, unsigned, bool) { return false; }
bool Window::onKeyUp(unsigned, unsigned) { return false; }
bool Window::onCharacter(unsigned, unsigned, bool) { return false; }
// Only the lowest bit of the source's operation mask counts: a mask of 3 is accepted, a mask of 2
// refused. onDragOver repeats the test, while onDrop returns false until a subclass overrides it.
bool Window::onDragEnter(const Point&, Native::DragInfo& drag) { return (drag.getSourceOperations() & 1u) != 0; }
bool Window::onDragOver(const Point&, Native::DragInfo& drag) { return (drag.getSourceOperations() & 1u) != 0; }
void Window::onDragLeave() {}
bool Window::onDrop(const Point&, Native::DragInfo&) { return false; }

}  // namespace UI
