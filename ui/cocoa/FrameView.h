#pragma once

#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"
#include "ui/cocoa/NativeView.h"

namespace UI {
class CanvasUICodeToken;
class Frame;

namespace Native {

class AccessibleNode;
class DragInfo;
class FrameView;
class WindowPeer;

// What a frame view asks of the host window that owns it.
class FrameViewDelegate {
 public:
  virtual ~FrameViewDelegate() = default;
  virtual std::shared_ptr<CanvasUICodeToken> getCodeToken() = 0;
  virtual Frame* getFrameOfView() = 0;
  virtual HostWindow* getHostWindowOfView() = 0;
  virtual void frameViewDidResize(FrameView* pView) = 0;
  virtual void frameViewWillDeallocate(FrameView* pView) = 0;
};

// The frame and the entered code token of one native callback: the token is
// entered before the frame is fetched and left when the record ends.
class FrameAccess {
 public:
  FrameAccess() = default;
  explicit FrameAccess(FrameViewDelegate* pDelegate);
  ~FrameAccess();
  FrameAccess(FrameAccess&& other) noexcept;
  FrameAccess(const FrameAccess&) = delete;
  FrameAccess& operator=(const FrameAccess&) = delete;
  FrameAccess& operator=(FrameAccess&&) = delete;

  Frame* frame() const { return m_pFrame; }
  explicit operator bool() const { return m_pFrame != nullptr; }

 private:
  Frame* m_pFrame = nullptr;
  std::shared_ptr<CanvasUICodeToken> m_token;
};

// Modifier bits of native events, whatever the windowing system calls them:
// Shift, Control (a control-click is a right click), Option and Command.
enum NativeModifier : unsigned {
  NativeCapsLock = 1u << 16,
  NativeShift = 1u << 17,
  NativeControl = 1u << 18,
  NativeOption = 1u << 19,
  NativeCommand = 1u << 20
};

// Longest time between two presses at one spot that make a double click.
constexpr unsigned kDoubleClickIntervalMs = 500;

// A native mouse event: the location in view coordinates (origin at the top
// left, y down, one unit per view point).
struct NativeMouseEvent {
  double x = 0;
  double y = 0;
  int clickCount = 1;
  unsigned modifiers = 0;
  // 0 left, 1 right, 2 middle.
  int buttonNumber = 0;
};

// A native scroll event.
struct NativeWheelEvent {
  double x = 0;
  double y = 0;
  unsigned modifiers = 0;
  // Positive: up or left.
  double deltaX = 0;
  double deltaY = 0;
  // Continuous devices give precise deltas; a line-based wheel does not.
  bool precise = false;
  int momentumPhase = 0;
};

// A native key event: the first UTF-16 unit of its characters without
// modifiers (none for a dead key).
struct NativeKeyEvent {
  bool hasCharacter = false;
  unsigned short character = 0;
  // The text that the key types (with its modifiers), UTF-8.
  String text;
  unsigned modifiers = 0;
  bool repeat = false;
};

// Option in a mouse event's flags, as the event saw it (key messages carry
// Control, Shift and Command only).
constexpr unsigned kMouseFlagOption = 0x40;

// The flags that the frame gets for a native event's modifiers and button.
unsigned mouseFlagsForEvent(unsigned modifiers, int buttonNumber);
unsigned keyModifiersForEvent(unsigned modifiers);
// The wheel amount of a scroll event: unset when the event is not delivered.
checked_value<int> wheelAmountForEvent(const NativeWheelEvent& e);
// The device pixels shown for a view rectangle at a backing scale: every
// partly covered pixel, and at a fractional scale one more on every side.
Rect deviceRectForViewRect(const Rect& r, float scale);
// A canvas point: the integer parts of the location.
Point canvasPointForLocation(double x, double y);

// The one native view on which a frame lives. It holds no widget state: every
// callback reaches the frame through one frame access of its delegate.
class FrameView : public NativeView {
 public:
  FrameView(HostWindow* pHost, const Size& size);
  ~FrameView() override;

  void setDelegate(FrameViewDelegate* pDelegate);
  FrameViewDelegate* getDelegate() const { return m_pDelegate; }
  FrameAccess getFrame() const { return FrameAccess(m_pDelegate); }
  void setPeer(WindowPeer* pPeer) { m_pPeer = pPeer; }
  WindowPeer* getPeer() const { return m_pPeer; }
  unsigned long getNativeHandle() const override;

  // ---- Size and display ---------------------------------------------------
  // Clamped to the host window's limits when it is resizable.
  void setFrameSize(const Size& size);
  const Size& getSize() const { return m_size; }
  void setHidden(bool b);
  bool isHidden() const { return m_bHidden; }
  // With true the frame's whole rectangle is invalidated.
  void setNeedsDisplay(bool bNeeds);
  // Marks a view rectangle for the next display pass.
  void setNeedsDisplayInRect(const Rect& r);
  bool needsDisplay() const { return !m_invalid.empty(); }
  const std::vector<Rect>& getInvalidRects() const { return m_invalid; }
  // The display pass: draws the marked rectangles. Answers whether it drew.
  bool displayIfNeeded();
  // Paints the frame and shows the given view rectangles.
  void drawRect(const std::vector<Rect>& rects);
  // The colour shown where the frame does not draw: opaque, 0xFFRRGGBB.
  unsigned int backgroundColor() const;
  int getDrawCount() const { return m_nDraws; }
  // The backing scale changed: the whole frame repaints.
  void backingPropertiesChanged();

  // ---- Input ------------------------------------------------------------------
  bool mouseDown(const NativeMouseEvent& e);
  bool mouseUp(const NativeMouseEvent& e);
  bool rightMouseDown(const NativeMouseEvent& e);
  bool rightMouseUp(const NativeMouseEvent& e);
  bool mouseMoved(const NativeMouseEvent& e);
  bool mouseDragged(const NativeMouseEvent& e) { return mouseMoved(e); }
  bool rightMouseDragged(const NativeMouseEvent& e) { return mouseMoved(e); }
  bool scrollWheel(const NativeWheelEvent& e);
  bool cursorUpdate(const NativeMouseEvent& e);
  void mouseEntered();
  void mouseExited();
  bool isMouseInside() const { return !m_bMouseInside.valid() || m_bMouseInside.get(); }
  // Answers whether the key was handled; unhandled keys go on to the
  // window's key equivalents.
  bool keyDown(const NativeKeyEvent& e) { return key(0, e); }
  bool keyUp(const NativeKeyEvent& e) { return key(1, e); }

  // ---- Custom events ---------------------------------------------------------
  // Runs the host window's handler; answers 0 when it has none.
  unsigned long customEvent(unsigned long id, unsigned long data);

  // ---- Drags --------------------------------------------------------------------
  // The pointer position in the frame is asked of the platform.
  unsigned draggingEntered(DragInfo& drag) { return dragging(drag, true); }
  unsigned draggingUpdated(DragInfo& drag) { return dragging(drag, false); }
  void draggingExited();
  // The file paths travel in the drag info under the file-list type.
  bool performDragOperation(DragInfo& drag);

  // ---- Accessibility --------------------------------------------------------------
  // The frame's top-level nodes that are not ignored; none without a frame.
  std::vector<std::shared_ptr<AccessibleNode>> accessibilityChildren() const;
  // The node of the focused window; null without one.
  AccessibleNode* accessibilityFocusedElement() const;
  // The node under a screen point; null (the view itself) when none.
  AccessibleNode* accessibilityHitTest(const Point& screenPoint) const;

  bool isPopup() const { return m_bIsPopup; }
  void setPopup(bool b) { m_bIsPopup = b; }

 private:
  bool key(unsigned uKind, const NativeKeyEvent& e);
  bool deliverMouse(unsigned uKind, const NativeMouseEvent& e, unsigned uFlags, int nExtra);
  unsigned dragging(DragInfo& drag, bool bEntering);
  Point dragPoint(Frame* pFrame) const;

  FrameViewDelegate* m_pDelegate = nullptr;
  WindowPeer* m_pPeer = nullptr;
  Size m_size;
  bool m_bHidden = false;
  bool m_bIsPopup = false;
  checked_value<bool> m_bMouseInside;
  bool m_bConvertCtrlClick = false;
  std::vector<Rect> m_invalid;
  int m_nDraws = 0;
};

// The file paths of a "text/uri-list" text, in order; other lines are skipped.
std::vector<String> filePathsFromUriList(const std::string& text);

}  // namespace Native
}  // namespace UI
