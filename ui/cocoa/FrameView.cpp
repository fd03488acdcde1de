/*
 * Connects one native view to the frame that lives on it: native mouse, wheel, key and drag events
 * become the frame's own kinds, flags and canvas points, and the frame's finished pixel buffer is
 * shown through the window peer. Callbacks reach the frame through a FrameAccess, which holds the
 * UI code token until it goes out of scope. Rectangles to show collect in m_invalid until
 * displayIfNeeded takes the list and hands it to drawRect. Keys, drags and dropped files that the
 * frame does not take can go on to the host window.
 */
#include "ui/cocoa/FrameView.h"

#include <cmath>

#include "TsBase/Util/CheckedMath.h"
#include "ui/cocoa/Accessibility.h"
#include "ui/cocoa/Drag.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/cocoa/WindowPeer.h"
#include "ui/core/CanvasUICodeToken.h"
#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/MemoryDrawContext.h"

namespace UI {
namespace Native {

// ---- Frame access -------------------------------------------------------------

FrameAccess::FrameAccess(FrameViewDelegate* pDelegate) {
  // A null delegate leaves both members empty, so the record tests false and its destructor has
  // nothing to leave.
  if (!pDelegate) return;
  m_token = pDelegate->getCodeToken();
  if (m_token) m_token->enter();
  m_pFrame = pDelegate->getFrameOfView();
}

// The source is emptied so that its destructor does not leave the token too: one enter must be
// matched by exactly one leave.
FrameAccess::FrameAccess(FrameAccess&& other) noexcept
    : m_pFrame(other.m_pFrame), m_token(std::move(other.m_token)) {
  other.m_pFrame = nullptr;
  other.m_token.reset();
}

FrameAccess::~FrameAccess() {
  if (m_token) m_token->leave();
}

// ---- Conversions ------------------------------------------------------------------

unsigned mouseFlagsForEvent(unsigned modifiers, int buttonNumber) {
  // The button number is tested by its bits: 0 (left) adds nothing, 1 gives 0x04 and 2 gives 0x02.
  // A right press with Shift held is 0x04 | 0x10 = 0x14.
  unsigned flags = 0;
  if (buttonNumber & 2) flags |= 0x02;
  if (buttonNumber & 1) flags |= 0x04;
  if (modifiers & NativeControl) flags |= 0x08;
  if (modifiers & NativeShift) flags |= 0x10;
  if (modifiers & NativeCommand) flags |= 0x20;
  if (modifiers & NativeOption) flags |= kMouseFlagOption;
  return flags;
}

// Button 0 adds no button bit, so only modifiers remain. Control with Option gives 0x48 as mouse
// flags and 0x08 here.
unsigned keyModifiersForEvent(unsigned modifiers) { return mouseFlagsForEvent(modifiers, 0) & ~kMouseFlagOption; }

checked_value<int> wheelAmountForEvent(const NativeWheelEvent& e) {
  // Momentum events that still carry a distance are not delivered; one with both deltas at zero
  // goes on and yields an amount of 0.
  if (e.momentumPhase != 0 && (e.deltaX != 0.0 || e.deltaY != 0.0)) return checked_value<int>();
  double amount;
  if (e.precise) {
    // The vertical delta wins; the horizontal one counts only when the vertical is exactly zero.
    amount = e.deltaY != 0.0 ? e.deltaY : e.deltaX;
  } else {
    const double d = e.deltaY != 0.0 ? e.deltaY : e.deltaX;
    // A line-based wheel gives one fixed step per event whatever the size of its delta: 3.0 gives
    // 120 and -0.5 gives -120.
    amount = d > 0.0 ? 120.0 : (d < 0.0 ? -120.0 : 0.0);
  }
  // A precise amount is the other side's number: NaN is no scroll, and an
  // amount beyond the geometry bound (1e12, infinity) is held to it.
  if (std::isnan(amount)) return checked_value<int>();
  // Rounds to the nearest integer with halves going away from zero: 2.5 gives 3 and -2.5 gives -3.
  return checked_value<int>(Util::boundGeometry(amount >= 0.0 ? std::trunc(amount + 0.5) : std::trunc(amount - 0.5)));
}

Rect deviceRectForViewRect(const Rect& r, float scale) {
  if (r.isEmpty() || scale == 1.0f) return r;
  // Every device pixel that the rectangle touches. At a fractional scale the
  // paint rounds each edge of the rectangles it draws, so one pixel more on
  // every side is shown as well: the buffer holds the whole picture, and
  // showing a pixel too many costs nothing while one too few stays stale.
  const double s = scale;
  // Rect edges are inclusive, hence right + 1 before scaling and - 1 after it. Columns 3 to 5
  // become 6 to 11 at scale 2, and 3 to 9 at scale 1.5, where the spare pixel is added on each
  // side. The result can reach past the buffer, so drawRect clips it.
  const bool whole = std::floor(s) == s;
  const int grow = whole ? 0 : 1;
  return Rect(static_cast<int>(std::floor(r.left * s)) - grow, static_cast<int>(std::ceil((r.right + 1) * s)) - 1 + grow,
              static_cast<int>(std::floor(r.top * s)) - grow, static_cast<int>(std::ceil((r.bottom + 1) * s)) - 1 + grow);
}

Point canvasPointForLocation(double x, double y) {
  // Truncation goes toward zero, so -0.5 gives 0 and not -1. The bound keeps huge coordinates
  // within what the geometry code can add up without overflow.
  return Point(Util::boundGeometry(std::trunc(x)), Util::boundGeometry(std::trunc(y)));
}

// ---- The view -------------------------------------------------------------------------

FrameView::FrameView(HostWindow* pHost, const Size& size) : NativeView(pHost), m_size(size) {}

FrameView::~FrameView() {
  // The delegate is held by a plain pointer and is told here while the view's members are still
  // alive.
  if (m_pDelegate) m_pDelegate->frameViewWillDeallocate(this);
}

unsigned long FrameView::getNativeHandle() const { return m_pPeer ? m_pPeer->getHandle() : 0; }

void FrameView::setDelegate(FrameViewDelegate* pDelegate) {
  if (pDelegate == m_pDelegate) return;
  if (!pDelegate && m_pDelegate) {
    // The accessibility nodes are detached while the old delegate can still supply the frame;
    // after the assignment below it could no longer be reached from here. Changing from one
    // delegate to another does not detach them.
    FrameAccess access(m_pDelegate);
    if (access && access.frame()->hasAccessibilityRoot()) access.frame()->getAccessibilityRoot()->detachAll();
  }
  m_pDelegate = pDelegate;
}

void FrameView::setFrameSize(const Size& size) {
  Size s = size;
  {
    // The inner block ends the frame access before the delegate is told of the resize, so this
    // method does not hold the token during that call. Without a frame or a resizable host the
    // size is taken as given.
    FrameAccess access(m_pDelegate);
    HostWindow* host = m_pDelegate ? m_pDelegate->getHostWindowOfView() : nullptr;
    if (access && host && host->getStyle().resizable) s = host->clampToLimits(s);
  }
  // Stored before the notification, so that the delegate reads the clamped size. It is notified
  // even when the size did not change.
  m_size = s;
  if (m_pDelegate) m_pDelegate->frameViewDidResize(this);
}

void FrameView::setHidden(bool b) {
  if (b == m_bHidden) return;
  m_bHidden = b;
  // Marks made while hidden are kept but not drawn; on showing, the whole view is marked. Edges
  // are inclusive, hence the - 1.
  if (!b) setNeedsDisplayInRect(Rect(0, m_size.width - 1, 0, m_size.height - 1));
}

void FrameView::setNeedsDisplay(bool bNeeds) {
  // False does not clear marks that are already set; only a display pass takes them.
  if (!bNeeds) return;
  FrameAccess access(m_pDelegate);
  // Two separate records are updated: the frame's own invalid area, and below it the view's list
  // of what to show.
  if (access) access.frame()->invalidateRect(Rect(0, m_size.width - 1, 0, m_size.height - 1), true);
  setNeedsDisplayInRect(Rect(0, m_size.width - 1, 0, m_size.height - 1));
}

void FrameView::setNeedsDisplayInRect(const Rect& r) {
  // Nothing outside the view enters the list. An empty view has an empty rectangle here, so
  // nothing can be marked on it.
  const Rect clipped = Rect::intersect(r, Rect(0, m_size.width - 1, 0, m_size.height - 1));
  if (clipped.isEmpty()) return;
  for (Rect& existing : m_invalid) {
    // A rectangle already covered by a listed one adds nothing: with 0 to 9 listed on both axes, 2
    // to 5 is dropped. In the opposite case the larger one takes the listed one's place.
    // Rectangles that overlap only in part are both kept.
    if (Rect::intersect(existing, clipped) == clipped) return;
    if (Rect::intersect(existing, clipped) == existing) {
      existing = clipped;
      return;
    }
  }
  m_invalid.push_back(clipped);
}

void FrameView::backingPropertiesChanged() {
  FrameAccess access(m_pDelegate);
  if (!access) return;
  const Size& s = access.frame()->getSize();
  access.frame()->invalidateRect(Rect(0, s.width - 1, 0, s.height - 1), true);
}

bool FrameView::displayIfNeeded() {
  // A hidden view keeps its marks, so needsDisplay stays true until a pass after it is shown.
  if (m_invalid.empty() || m_bHidden) return false;
  std::vector<Rect> rects;
  // The list is emptied before drawing: a rectangle marked while the frame paints lands in
  // m_invalid for the next pass and does not disturb the vector being walked.
  rects.swap(m_invalid);
  drawRect(rects);
  return true;
}

unsigned int FrameView::backgroundColor() const {
  FrameAccess access(m_pDelegate);
  if (!access) return 0xFF000000u;
  const checked_value<unsigned int> c = access.frame()->getBackgroundColor();
  // The colour's own alpha is replaced by full opacity: 0x80FF0000 becomes 0xFFFF0000. An unset
  // colour gives opaque black, as does a missing frame.
  return 0xFF000000u | (c.valid() ? (c.get() & 0x00FFFFFFu) : 0u);
}

void FrameView::drawRect(const std::vector<Rect>& rects) {
  // Counts calls, including those that end up showing nothing.
  ++m_nDraws;
  FrameAccess access(m_pDelegate);
  Frame* frame = access.frame();
  MemoryDrawContext* context = frame ? frame->getMemoryDrawContext() : nullptr;
  if (!frame || !frame->isDrawEnabled()) {
    // The background is shown where the frame does not draw: the buffer,
    // when there is one, is filled with it.
    if (context && context->getDIBSection() && m_pPeer) {
      const std::shared_ptr<DIBSection> pixels = context->getDIBSection();
      // This opens a second frame access inside the one above, so the token is entered twice and
      // must allow nesting.
      const unsigned int color = backgroundColor();
      std::vector<Rect> device;
      const float scale = pixels->getScaleFactor();
      for (const Rect& r : rects) {
        // Clipping to the buffer is essential here, because the loop below writes straight into
        // its rows.
        const Rect d = Rect::intersect(deviceRectForViewRect(r, scale), Rect(0, pixels->getWidth() - 1, 0, pixels->getHeight() - 1));
        if (d.isEmpty()) continue;
        for (int y = d.top; y <= d.bottom; ++y)
          for (int x = d.left; x <= d.right; ++x) pixels->row(y)[x] = color;
        device.push_back(d);
      }
      if (!device.empty()) m_pPeer->present(*pixels, device);
    }
    return;
  }
  // The frame is not given the rectangles; they only choose which parts of the buffer are shown
  // afterwards.
  frame->drawRect();
  if (!context) return;
  // Holding a shared pointer keeps the buffer alive until present has returned.
  const std::shared_ptr<DIBSection> pixels = context->getDIBSection();
  if (!pixels || !pixels->getPixels() || !m_pPeer) return;
  const float scale = pixels->getScaleFactor();
  const Rect bounds(0, pixels->getWidth() - 1, 0, pixels->getHeight() - 1);
  std::vector<Rect> device;
  device.reserve(rects.size());
  for (const Rect& r : rects) {
    const Rect d = Rect::intersect(deviceRectForViewRect(r, scale), bounds);
    if (!d.isEmpty()) device.push_back(d);
  }
  if (!device.empty()) m_pPeer->present(*pixels, device);
}

// ---- Input ------------------------------------------------------------------------------

bool FrameView::deliverMouse(unsigned uKind, const NativeMouseEvent& e, unsigned uFlags, int nExtra) {
  FrameAccess access(m_pDelegate);
  if (!access) return false;
  return access.frame()->handleMouseEvent(uKind, canvasPointForLocation(e.x, e.y), uFlags, nExtra);
}

bool FrameView::mouseDown(const NativeMouseEvent& e) {
  // A press that is still pending must be settled before later events, so this one is posted
  // behind it and the method runs again from the start. The event is captured by value, since the
  // caller's reference need not last that long.
  if (postBehindPendingPress(this, [this, e] { mouseDown(e); })) return true;
  if (routePress(this, e, false)) return true;
  // Each even count is a double click: presses 1, 2, 3, 4 at one spot give down, double, down,
  // double.
  const bool bDouble = e.clickCount > 0 && e.clickCount % 2 == 0;
  unsigned flags = mouseFlagsForEvent(e.modifiers, 0);
  unsigned kind = bDouble ? MouseLeftDoubleClick : MouseLeftDown;
  if (e.modifiers & NativeControl) {
    // Remembered for mouseUp, so that the release is a right release even if Control was let go in
    // between.
    m_bConvertCtrlClick = true;
    // Keeps the modifier bits, Control included, and sets the right button's bit: Control with
    // Shift goes from 0x18 to 0x1C.
    flags = (flags & (0x3Au | kMouseFlagOption)) | 0x04u;
    kind = bDouble ? MouseRightDoubleClick : MouseRightDown;
  } else {
    m_bConvertCtrlClick = false;
  }
  return deliverMouse(kind, e, flags, 0);
}

bool FrameView::mouseUp(const NativeMouseEvent& e) {
  if (postBehindPendingPress(this, [this, e] { mouseUp(e); })) return true;
  unsigned flags = mouseFlagsForEvent(e.modifiers, 0);
  unsigned kind = MouseLeftUp;
  // Decided by how the press was delivered, not by the Control key's present state; clearing the
  // flag ends the pair.
  if (m_bConvertCtrlClick) {
    m_bConvertCtrlClick = false;
    flags = (flags & (0x3Au | kMouseFlagOption)) | 0x04u;
    kind = MouseRightUp;
  }
  return deliverMouse(kind, e, flags, 0);
}

bool FrameView::rightMouseDown(const NativeMouseEvent& e) {
  if (postBehindPendingPress(this, [this, e] { rightMouseDown(e); })) return true;
  if (routePress(this, e, true)) return true;
  const bool bDouble = e.clickCount > 0 && e.clickCount % 2 == 0;
  // Button 1 is passed outright, so the right button's bit is set whatever buttonNumber the event
  // holds.
  return deliverMouse(bDouble ? MouseRightDoubleClick : MouseRightDown, e, mouseFlagsForEvent(e.modifiers, 1), 0);
}

bool FrameView::rightMouseUp(const NativeMouseEvent& e) {
  if (postBehindPendingPress(this, [this, e] { rightMouseUp(e); })) return true;
  return deliverMouse(MouseRightUp, e, mouseFlagsForEvent(e.modifiers, 1), 0);
}

bool FrameView::mouseMoved(const NativeMouseEvent& e) {
  if (postBehindPendingPress(this, [this, e] { mouseMoved(e); })) return true;
  // Drags arrive here too, so the event's own button number is used: a right drag carries 0x04,
  // while a left drag carries no button bit.
  return deliverMouse(MouseMove, e, mouseFlagsForEvent(e.modifiers, e.buttonNumber), 0);
}

bool FrameView::cursorUpdate(const NativeMouseEvent& e) {
  // Unlike a move, this is delivered at once and does not wait behind a pending press.
  return deliverMouse(MouseCursorUpdate, e, mouseFlagsForEvent(e.modifiers, e.buttonNumber), 0);
}

bool FrameView::scrollWheel(const NativeWheelEvent& e) {
  const checked_value<int> amount = wheelAmountForEvent(e);
  // An unset amount ends here, but an amount of 0 is valid and still reaches the frame.
  if (!amount.valid()) return false;
  FrameAccess access(m_pDelegate);
  if (!access) return false;
  return access.frame()->handleMouseEvent(MouseWheel, canvasPointForLocation(e.x, e.y),
                                          mouseFlagsForEvent(e.modifiers, 0), amount.get());
}

void FrameView::mouseEntered() {
  FrameAccess access(m_pDelegate);
  // An unset state counts as inside, so on a new view a first enter is not passed on, whereas a
  // first exit is.
  if (isMouseInside()) return;
  m_bMouseInside = checked_value<bool>(true);
  if (access) access.frame()->mouseEntered();
}

void FrameView::mouseExited() {
  FrameAccess access(m_pDelegate);
  if (!isMouseInside()) return;
  m_bMouseInside = checked_value<bool>(false);
  if (access) access.frame()->mouseExited();
}

bool FrameView::key(unsigned uKind, const NativeKeyEvent& e) {
  if (routeKey(this, uKind == 0, e)) return true;
  FrameAccess access(m_pDelegate);
  // A dead key has no character and is passed on with key code 0.
  const unsigned key = e.hasCharacter ? characterToKeyCode(e.character) : 0u;
  // Only the low byte is kept, as a signed value: a code of 0xE9 arrives as -23.
  const signed char character = static_cast<signed char>(key & 0xFFu);
  const unsigned modifiers = keyModifiersForEvent(e.modifiers);
  bool handled = false;
  bool swallow = false;
  HostWindow* host = m_pDelegate ? m_pDelegate->getHostWindowOfView() : nullptr;
  // The key passes the host's first handler, the frame and the host's second handler, until one
  // handles it or sets swallow. Swallowing stops the chain but does not change the answer, which
  // is handled alone. The host's handlers run even without a frame.
  if (host && host->getKeyHandlerBefore())
    handled = host->getKeyHandlerBefore()->handleKeyMessage(0, uKind, key, character, modifiers, e.repeat, swallow);
  if (access && !handled && !swallow)
    handled = access.frame()->handleKeyEvent(uKind, key, character, modifiers, e.repeat);
  if (host && host->getKeyHandlerAfter() && !handled && !swallow)
    handled = host->getKeyHandlerAfter()->handleKeyMessage(1, uKind, key, character, modifiers, e.repeat, swallow);
  return handled;
}

unsigned long FrameView::customEvent(unsigned long id, unsigned long data) {
  // Not used by name: it holds the token while the host's handler runs. A missing frame does not
  // stop the event, only a missing host does.
  FrameAccess access(m_pDelegate);
  HostWindow* host = m_pDelegate ? m_pDelegate->getHostWindowOfView() : nullptr;
  if (!host) return 0;
  return host->runCustomEvent(id, data);
}

// ---- Accessibility ----------------------------------------------------------------------

std::vector<AccessibleNodePtr> FrameView::accessibilityChildren() const {
  FrameAccess access(m_pDelegate);
  return accessibleChildrenOfFrame(access.frame());
}

AccessibleNode* FrameView::accessibilityFocusedElement() const {
  FrameAccess access(m_pDelegate);
  return accessibleFocusedElementOfFrame(access.frame());
}

AccessibleNode* FrameView::accessibilityHitTest(const Point& screenPoint) const {
  FrameAccess access(m_pDelegate);
  return accessibleHitTestOfFrame(access.frame(), screenPoint);
}

// ---- Drags ---------------------------------------------------------------------------------

Point FrameView::dragPoint(Frame* pFrame) const { return getPlatformSupport().getMousePosition(pFrame); }

unsigned FrameView::dragging(DragInfo& drag, bool bEntering) {
  FrameAccess access(m_pDelegate);
  if (!access) return 0;
  Frame* frame = access.frame();
  const Point p = dragPoint(frame);
  int operation = 0;
  // The frame is asked first, and its operation is the answer when it takes the drag.
  const bool taken = bEntering ? frame->dragEntered(p, drag, operation) : frame->dragUpdated(p, drag, operation);
  if (taken) return static_cast<unsigned>(operation);
  HostWindow* host = m_pDelegate->getHostWindowOfView();
  // Files that nothing in the frame takes are still accepted for the host window, provided the
  // source allows a copy; a source offering only a move gets DragNone.
  const bool files = (drag.getSourceOperations() & DragCopy) != 0 && drag.getTypes().count(kFileListMimeType) != 0;
  if (host) host->fileDragOver(p);
  return files ? DragCopy : DragNone;
}

void FrameView::draggingExited() {
  FrameAccess access(m_pDelegate);
  if (!access) return;
  const bool hadTarget = access.frame()->dragExited();
  HostWindow* host = m_pDelegate->getHostWindowOfView();
  // The host is told only when no target in the frame had the drag.
  if (!hadTarget && host) host->fileDragExited();
}

bool FrameView::performDragOperation(DragInfo& drag) {
  FrameAccess access(m_pDelegate);
  if (!access) return false;
  Frame* frame = access.frame();
  if (frame->performDrop(dragPoint(frame), drag)) return true;
  // The same two conditions as in dragging, so a drop is accepted only where the pointer had
  // promised a copy.
  if ((drag.getSourceOperations() & DragCopy) == 0 || drag.getTypes().count(kFileListMimeType) == 0) return false;
  String text;
  if (!drag.getString(kFileListMimeType, text)) return false;
  const std::vector<String> paths = filePathsFromUriList(text.CStr());
  HostWindow* host = m_pDelegate->getHostWindowOfView();
  // While input to the frame is blocked, files are refused, though a target inside the frame was
  // already asked above.
  const bool accepts = frame->getInputBlockDepth() == 0;
  if (paths.empty() || !host || !accepts) return false;
  host->filesDropped(paths);
  return true;
}

namespace {
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::vector<String> filePathsFromUriList(const std::string& text) {
  std::vector<String> paths;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // For the last line end is the text's size, so start passes it and the loop stops. A final
    // newline only yields an empty line, which is skipped.
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::string scheme = "file://";
    if (line.compare(0, scheme.size(), scheme) != 0) continue;
    std::string rest = line.substr(scheme.size());
    const size_t slash = rest.find('/');
    if (slash == std::string::npos) continue;
    rest = rest.substr(slash);
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
      // "%20" becomes a space. A "%" without two hex digits after it stays as it is, and a decoded
      // "%" is not decoded again, as the index moves past the whole escape.
      if (rest[i] == '%' && i + 2 < rest.size() && hexValue(rest[i + 1]) >= 0 && hexValue(rest[i + 2]) >= 0) {
        path += static_cast<char>(hexValue(rest[i + 1]) * 16 + hexValue(rest[i + 2]));
        i += 2;
      } else {
        path += rest[i];
      }
    }
    paths.push_back(String(path.c_str()));
  }
  return paths;
}

}  // namespace Native
}  // namespace UI
