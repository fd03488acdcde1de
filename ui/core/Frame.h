/*
 * Declares the hub between one native view and the windows shown on it, plus the event types and
 * flag bits that its input methods take as plain unsigned values. Mouse, key and drag events enter
 * here and are routed to a window by capture, modal dialog, position or focus. Focus, capture,
 * hover, timers and drag state are held as plain pointers that do not keep a window alive. A
 * window that leaves during a dispatch is noted in m_removedDuringDispatch, which the routing code
 * consults before it uses the pointer again. Several inline methods merely forward under a second
 * name.
 */
#pragma once

#include <map>
#include <memory>
#include <set>
#include <vector>

#include <boost/any.hpp>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Object.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"
#include "controller/KeyValueCoding.h"
#include "controller/Param.h"
#include "ui/design/mode/Design.h"
#include "ui/core/WindowAnimator.h"

namespace Command {
class CommandInvocation;
}

namespace UI {

class Canvas;
class Window;
class DrawContext;
class MemoryDrawContext;
class DIBits;

namespace Dialog {
class Base;
}

namespace Native {
class HostWindow;
class NativeView;
class DragInfo;
class AccessibilityServerRoot;
}  // namespace Native

// Mouse event types of the frame's dispatch.
enum MouseEventType : unsigned {
  // The dispatch methods take the type as a plain unsigned, so a value outside this list compiles;
  // sendMouseEventToWindow drops it in its default case and returns false.
  MouseLeftDown = 0,
  MouseLeftUp = 1,
  MouseLeftDoubleClick = 2,
  MouseRightDown = 3,
  MouseRightUp = 4,
  MouseRightDoubleClick = 5,
  MouseMove = 6,
  MouseWheel = 7,
  // Has no case of its own in sendMouseEventToWindow, so no window handler receives it;
  // dispatchMouseEvent uses it to choose the cursor.
  MouseCursorUpdate = 8
};

// Key event types.
enum KeyEventType : unsigned { KeyDown = 0, KeyUp = 1, KeyCharacter = 2 };

// Event flag bits shared by mouse and key events.
enum EventFlags : unsigned {
  // Each flag is one bit, so flags combine with | and are tested with &: 0x11 is EventFlagButton
  // with EventFlagShift, and 0x11 & EventFlagShift gives 0x10, which is non-zero.
  EventFlagButton = 0x01,
  EventFlagMiddleButton = 0x02,
  EventFlagRightButton = 0x04,
  EventFlagControl = 0x08,
  EventFlagShift = 0x10,
  EventFlagCommand = 0x20
};

// The root of one window tree shown on one native view: top-level windows,
// focus, capture, the modal dialog, timers, input dispatch and painting.
// Main thread only.
class Frame : public Object, public Controller::KeyValueCoding {
 public:
  Frame(Canvas* pCanvas, const Point& drawOrigin, const Rect& rect, const String& name = String("Frame"));
  // Must be defined where AccessibilityServerRoot is a complete type: it is only forward-declared
  // here, and the unique_ptr member has to delete it.
  ~Frame() override;

  // ---- Virtual operations ------------------------------------------------
  virtual bool executeCommand(const Command::CommandInvocation& invocation);
  virtual bool executeCommand(const String& commandId, void* pData);
  virtual boost::any valueForKey(const String& key);
  // A subclass may take a mouse event before the windows see it.
  virtual bool filterMouseEvent(unsigned uType, const Point& point, unsigned uFlags, int nWheel);
  // Passes the key-value lookup on to the virtual valueForKey, so a subclass that overrides
  // valueForKey changes both.
  boost::any getValueForKey(const String& key) override { return valueForKey(key); }

  // ---- Native attachment --------------------------------------------------
  Canvas* getCanvas() const { return m_pCanvas; }
  Native::HostWindow* getHostWindow() const { return m_pHostWindow; }
  void setHostWindow(Native::HostWindow* pHost) { m_pHostWindow = pHost; }
  Native::NativeView* getNativeView() const { return m_pNativeView; }
  DrawContext* getDrawContext() const { return m_pDrawContext; }
  // The frame's context as a memory draw context; null when it is another kind.
  MemoryDrawContext* getMemoryDrawContext() const;
  void attachNativeView(Native::NativeView* pView, DrawContext* pContext);
  void requestDisplay();
  void setRect(const Rect& rect);
  const Rect& getRect() const { return m_rect; }
  const Size& getSize() const { return m_size; }
  const Point& getDrawOrigin() const { return m_drawOrigin; }
  void setDrawOrigin(const Point& origin);
  // Offset added to window positions when drawing (0, 0 unless the
  // screenshot code moves it).
  const Point& getDrawOffset() const { return m_drawOffset; }
  void setDrawOffset(const Point& p) { m_drawOffset = p; }
  bool isDrawEnabled() const { return m_bDrawEnabled; }
  void setDrawEnabled(bool b) { m_bDrawEnabled = b; }
  bool isPainting() const { return m_bPainting; }
  bool isDestroying() const { return m_bDestroying; }
  float getBackingScaleFactor() const;
  Point getMousePosition() const;
  Point getScreenOrigin() const;
  void activateNativeWindow();
  bool isNativeWindowKey() const;
  int getInputBlockDepth() const { return m_nInputBlockDepth; }
  // Blocks nest: after two raises, one lower leaves the depth at 1, and mouse events, key events
  // and drops are still refused. Pair every raise with one lowerInputBlock.
  void raiseInputBlock() { ++m_nInputBlockDepth; }
  // A surplus call is ignored. A depth of -1 would block input as well, because the dispatch
  // methods test for any value other than 0.
  void lowerInputBlock() {
    if (m_nInputBlockDepth > 0) --m_nInputBlockDepth;
  }
  // 0 during a mouse dispatch, 1 during a key dispatch, 3 otherwise.
  int getInputKind() const { return m_nInputKind; }

  // ---- Window tree --------------------------------------------------------
  void setRootWindow(Window* pWindow);
  // The frame's pop-up menu window (not owned: it lives in the window tree).
  void setPopupMenu(Window* pMenu) { m_pPopupMenu = pMenu; }
  Window* getPopupMenu() const { return m_pPopupMenu; }
  Window* getRootWindow() const { return m_pRootWindow; }
  void addTopLevelWindow(Window* pWindow);
  void raiseTopLevelWindow(Window* pWindow, Window* pSibling = nullptr);
  void lowerTopLevelWindow(Window* pWindow, Window* pSibling = nullptr);
  Window* getTopLevelWindow(unsigned index) const;
  Window* findTopLevelWindow(const String& name) const;
  checked_value<unsigned int> indexOfTopLevelWindow(const Window* pWindow) const;
  checked_value<unsigned int> getTopLevelIndex(const Window* pWindow) const { return indexOfTopLevelWindow(pWindow); }
  // Refers to the live list, not a copy, so a change to the window order shows through it. Mouse
  // and drag searches start at the last entry.
  const std::vector<Window*>& getTopLevelWindows() const { return m_topLevelWindows; }
  void notifyWindowAdded(Window* pWindow);
  void windowCreated(Window* pWindow) { notifyWindowAdded(pWindow); }
  void windowRemoved(Window* pWindow, bool bRemoveTimers);
  // Second name for windowRemoved; note that bFrameChanged arrives there as bRemoveTimers.
  void forgetWindow(Window* pWindow, bool bFrameChanged) { windowRemoved(pWindow, bFrameChanged); }
  Native::AccessibilityServerRoot* getAccessibilityRoot();
  bool hasAccessibilityRoot() const { return m_pAccessibilityRoot != nullptr; }
  String translate(const String& text, const String& context = String()) const;
  const String& getLayoutName() const { return m_strLayoutName; }
  void setLayoutName(const String& name) { m_strLayoutName = name; }
  bool loadLayout();
  bool saveLayout();
  // The window that design mode's save command starts from, when set; dropped
  // when it (or a window above it) leaves the frame.
  Window* getLayoutWindow() const { return m_pLayoutWindow; }
  void setLayoutWindow(Window* pWindow) { m_pLayoutWindow = pWindow; }
  // The colour that a new window's "Color" takes when the style sheet has none.
  unsigned int getDefaultWindowColor() const { return static_cast<unsigned int>(m_windowDefaults[0][2]); }
  // The cast keeps the bit pattern: 0xFF000000 is stored as -16777216, and the getter's cast turns
  // that back into 0xFF000000.
  void setDefaultWindowColor(unsigned int color) { m_windowDefaults[0][2] = static_cast<int32_t>(color); }
  // The colour that labels take when they are given none.
  unsigned int getDefaultTextColor() const { return static_cast<unsigned int>(m_windowDefaults[0][6]); }

  // ---- Focus ----------------------------------------------------------------
  void setFocus(Window* pWindow);
  Window* getFocusWindow() const { return m_pFocusWindow; }
  Window* getSavedFocus() const { return m_pSavedFocus; }
  void setTabOrder(const std::vector<Window*>& order);
  const std::vector<Window*>& getTabOrder() const { return m_tabOrder; }
  void focusFirst();
  void focusFirstInTabOrder() { focusFirst(); }
  void focusNext() { moveFocus(true); }
  void focusPrevious() { moveFocus(false); }
  void moveFocus(bool bForward);
  void suspendFocus();
  void restoreFocus();
  void showFocusIndicator();
  void setFocusIndicatorTimeout(checked_value<int> ms);
  void updateFocusIndicator(bool bImmediate = false);
  Window* getFocusIndicatorWindow() const { return m_pFocusIndicator; }
  bool isFocusIndicatorShown() const { return m_bFocusIndicatorShown; }

  // ---- Capture and modal dialog ---------------------------------------------
  void setMouseCapture(Window* pWindow);
  // Only drops the pointer; the window that held the capture gets no call. Later mouse events are
  // routed by position again.
  void clearMouseCapture() { m_pCaptureWindow = nullptr; }
  Window* getCaptureWindow() const { return m_pCaptureWindow; }
  void setModalDialog(Dialog::Base* pDialog);
  void endModalDialog(Dialog::Base* pDialog);
  void clearModalDialog(Dialog::Base* pDialog) { endModalDialog(pDialog); }
  // The modal dialog while it is showing, else null.
  Dialog::Base* getModalDialog() const;
  Window* getActiveMenu() const { return m_pActiveMenu; }
  void setActiveMenu(Window* pMenu) { m_pActiveMenu = pMenu; }

  // ---- Timers -----------------------------------------------------------------
  unsigned addTimer(Window* pWindow, unsigned uIntervalMs, bool bOneShot = false);
  void removeTimer(unsigned uId);
  bool hasTimer(unsigned uId) const;
  size_t getTimerCount() const { return m_timers.size(); }
  void onIdle();

  // ---- Design mode ------------------------------------------------------------
  // True keeps design mode off in this frame; re-evaluates design mode at once.
  void setDesignSuppressed(bool b);
  bool isDesignSuppressed() const;
  void setDesignModeSuppressed(bool b) { setDesignSuppressed(b); }
  bool isDesignModeSuppressed() const { return isDesignSuppressed(); }
  void setDesignModeBlocked(bool b) { setDesignSuppressed(b); }
  bool isDesignModeBlocked() const { return isDesignSuppressed(); }
  // The frame keeps ownership; the result may be null, and the input code tests for that before
  // each use.
  Design* getDesign() const { return m_pDesign.get(); }
  WindowAnimator* getAnimator() const { return m_pAnimator.get(); }
  WindowAnimator* getWindowAnimator() const { return getAnimator(); }

  // ---- Signals ------------------------------------------------------------------
  Signal<>& getModalEndedSignal() { return m_sigModalEnded; }
  Signal<bool>& getTabSignal() { return m_sigTab; }
  void emitTabSignal(bool bShift) { m_sigTab(bShift); }

  // ---- Mouse input ----------------------------------------------------------------
  bool handleMouseEvent(unsigned uType, const Point& viewPoint, unsigned uFlags, int nWheel);
  bool dispatchMouseEvent(unsigned uType, const Point& viewPoint, unsigned uFlags, int nWheel);
  bool sendMouseEventToWindow(unsigned uType, Window* pWindow, const Point& point, unsigned uFlags, int nWheel);
  bool deliverMouseEvent(unsigned uType, Window* pWindow, const Point& point, unsigned uFlags, int nWheel) {
    return sendMouseEventToWindow(uType, pWindow, point, uFlags, nWheel);
  }
  // pHit is both input and output: start it as null, because a window already in it can only be
  // replaced by one of its descendants. With bProbeOnly set, no mouse handler runs and the result
  // tells whether a window with its own cursor was found.
  bool dispatchToTopLevelWindows(unsigned uType, const Point& framePoint, unsigned uFlags, int nWheel,
                                 Window*& pHit, bool bProbeOnly);
  bool dispatchMouse(unsigned uType, const Point& framePoint, unsigned uFlags, int nWheel, Window*& pHit,
                     bool bQueryOnly) {
    return dispatchToTopLevelWindows(uType, framePoint, uFlags, nWheel, pHit, bQueryOnly);
  }
  bool dispatchToWindowAt(Window* pWindow, unsigned uType, const Point& framePoint, unsigned uFlags, int nWheel,
                          Window*& pHit, bool bProbeOnly);
  void mouseEntered();
  void mouseExited();
  bool isMouseInside() const { return m_bMouseInside; }
  void updateHoverWindows(checked_value<Point> framePoint);
  const std::set<Window*>& getHoverWindows() const { return m_hoverWindows; }
  int accumulateWheel(const void* pKey, float fDelta);
  // Gives one window several wheel keys by offsetting its address: index 2 of a window at address
  // 1000 gives 1002. The key is only compared, not dereferenced. Keep uSubIndex below the window
  // object's size, or the key could equal that of a neighbouring object.
  static const void* wheelAccumulatorKey(const Window* pWindow, unsigned uSubIndex) {
    return reinterpret_cast<const char*>(pWindow) + uSubIndex;
  }

  // ---- Key input ------------------------------------------------------------------
  bool handleKeyEvent(unsigned uType, unsigned uKey, signed char cCharacter, unsigned uFlags, bool bRepeat);
  bool dispatchKeyEvent(unsigned uType, unsigned uKey, signed char cCharacter, unsigned uFlags, bool bRepeat);
  bool routeKeyEvent(unsigned uType, unsigned uKey, signed char cCharacter, unsigned uFlags, bool bRepeat,
                     bool& bTakenByDesign);

  // ---- Drag and drop ----------------------------------------------------------------
  void registerDragTypes(Window* pWindow);
  void registerWindow(Window* pWindow) { registerDragTypes(pWindow); }
  void unregisterDragTypes(Window* pWindow);
  void publishDragTypes();
  std::set<String> getDragTypes() const;
  // The result tells whether a target was found; nOperation tells its answer, 1 for accepted and 0
  // for refused. So true with nOperation 0 is a refusal, and on false nOperation is left as the
  // caller set it.
  bool dragEntered(const Point& framePoint, Native::DragInfo& drag, int& nOperation);
  bool dragUpdated(const Point& framePoint, Native::DragInfo& drag, int& nOperation);
  bool dragExited();
  bool performDrop(const Point& framePoint, Native::DragInfo& drag);
  Window* findDropTarget(Window* pWindow, const std::set<String>& types, const Point& framePoint);
  Window* getDragTarget() const { return m_pDragTarget; }

  // ---- Painting -------------------------------------------------------------------
  void invalidateRect(const Rect& rect, bool bDrawNow = false);
  void drawRect() { paint(true); }
  void paint(bool bConsume);
  void paintNow(bool bConsume) { paint(bConsume); }
  void paintRect(const Rect& rect);
  // Returned by value, so the caller can walk the list while m_dirtyRects changes.
  std::vector<Rect> getDirtyRects() const { return m_dirtyRects; }
  void setBackgroundColor(checked_value<unsigned int> color) { m_backgroundColor = color; }
  checked_value<unsigned int> getBackgroundColor() const { return m_backgroundColor; }
  void setBackgroundImage(const std::shared_ptr<DIBits>& image) { m_backgroundImage = image; }
  void scaleFactorDidChange();

 private:
  // Held by value in m_timers. pWindow is a plain pointer, so a timer does not keep its window
  // alive.
  struct Timer {
    unsigned uId;
    unsigned uInterval;
    uint32_t uLast;
    Window* pWindow;
    bool bArmed;
    bool bOneShot;
  };

  void eraseTimerAt(size_t index);
  void collectHoverWindows(Window* pWindow, const Point& p, std::set<Window*>& out);
  bool routeKeyToWindow(Window* pWindow, unsigned uType, unsigned uKey, signed char cCharacter, unsigned uFlags,
                        bool bRepeat);
  void revealFocusIndicator();
  void moveFocusIndicatorToEnd();
  void notifyScaleChange(Window* pWindow);
  bool shouldFlash() const;
  // Compares the address and does not dereference it, so it may be asked about a window that has
  // already been deleted.
  bool wasRemoved(Window* pWindow) const { return m_removedDuringDispatch.count(pWindow) != 0; }
  // Gives the guard in the input code access to the depth counter and the removed set. The name
  // refers to UI::DispatchScope, so that class has to stay outside the unnamed namespace there.
  friend class DispatchScope;

  Signal<> m_sigModalEnded;
  Signal<bool> m_sigTab;
  // Not owned, and may be null: the input code tests it before each use.
  Canvas* m_pCanvas;
  Native::HostWindow* m_pHostWindow = nullptr;
  // While this is null, mouse and key events are refused before any window sees them.
  Native::NativeView* m_pNativeView = nullptr;
  std::unique_ptr<Native::AccessibilityServerRoot> m_pAccessibilityRoot;
  DrawContext* m_pDrawContext = nullptr;
  Size m_size;
  bool m_bDrawEnabled = false;
  int m_nInputBlockDepth = 0;
  Point m_drawOrigin;
  Point m_drawOffset;
  Rect m_rect;
  bool m_bPainting = false;
  std::unique_ptr<WindowAnimator> m_pAnimator;
  Window* m_pRootWindow = nullptr;
  Window* m_pPopupMenu = nullptr;
  Window* m_pLayoutWindow = nullptr;
  // Kept back to front for input: the last entry is offered a mouse event or a drag first. Entries
  // are tested for null before use.
  std::vector<Window*> m_topLevelWindows;
  // While true, unregisterDragTypes and publishDragTypes do nothing, so windows torn down with the
  // frame do not make it publish a new type list one by one.
  bool m_bDestroying = false;
  // Starts at 3, the value outside any dispatch. ScopedInputKind sets it and puts the previous
  // value back, so a key dispatch nested in a mouse dispatch returns to 0, not to 3.
  int m_nInputKind = 3;
  Window* m_pFocusWindow = nullptr;
  Window* m_pSavedFocus = nullptr;
  int m_nFocusIndicatorDelay = 3000;
  bool m_bFocusIndicatorAutoHide = true;
  uint32_t m_uFocusIndicatorShownAt = 0;
  // While false and a window has the focus, moveFocus only reveals the indicator and leaves the
  // focus where it is.
  bool m_bFocusIndicatorShown = false;
  // The order that moveFocus steps through, wrapping at both ends. Null, hidden and disabled
  // entries may stay in it, since they are passed over at each step.
  std::vector<Window*> m_tabOrder;
  Window* m_pFocusIndicator = nullptr;
  // While set, this window gets the mouse events even when the pointer is outside its rectangle,
  // and the search by position is skipped.
  Window* m_pCaptureWindow = nullptr;
  String m_strLayoutName;
  Dialog::Base* m_pModalDialog = nullptr;
  Window* m_pActiveMenu = nullptr;
  checked_value<unsigned int> m_backgroundColor = checked_value<unsigned int>(0xFF000000u);
  std::shared_ptr<DIBits> m_backgroundImage;
  std::vector<Rect> m_dirtyRects;
  bool m_bHotDrawFlash = false;
  int m_nHotDrawMode = 0;
  bool m_bHotDrawTextOnly = false;
  // There is one remainder for the whole frame, tied to this key. When another key scrolls, the
  // leftover fraction is dropped.
  const void* m_pWheelKey = nullptr;
  float m_fWheelRemainder = 0.0f;
  // The colour accessors index [0][2] and [0][6] directly, so row 0 needs at least 7 entries
  // before they are called.
  std::vector<std::vector<int32_t>> m_windowDefaults;
  std::vector<Timer> m_timers;
  int m_nDispatchIndex = 0;
  bool m_bDispatching = false;
  int m_nNextIndex = 0;
  bool m_bNextValid = false;
  std::unique_ptr<Design> m_pDesign;
  // Windows that track enter and leave and that held the pointer at the last hover update; the
  // next update compares against it to find who is left and who is entered.
  std::set<Window*> m_hoverWindows;
  // Windows that left the frame while an event was being dispatched; the
  // dispatch touches none of them afterwards.
  std::set<Window*> m_removedDuringDispatch;
  int m_nDispatchDepth = 0;
  // True while leave and enter handlers run. It keeps a DispatchScope that ends inside such a
  // handler from clearing m_removedDuringDispatch, which the loops in updateHoverWindows still
  // need.
  bool m_bHoverNotifying = false;
  // While false, mouse events leave the hover set alone, for example when a captured drag goes on
  // outside the view.
  bool m_bMouseInside = false;
  // Allows one hover update per mouse event. A move offered to several windows in turn calls
  // updateHoverWindows each time; the calls after the first find this false and return.
  bool m_bHoverUpdatePending = false;
  // One entry per window and type. Two windows that accept the same type each have an entry, so
  // removing one window does not withdraw the type for the other.
  std::multimap<Window*, String> m_dragTypes;
  // The window that was last told of the drag. It is changed before the leave and enter handlers
  // run, so a handler that calls back into the frame sees the new state.
  Window* m_pDragTarget = nullptr;
};

// A frame that is also a controller set; subclasses provide the lookups.
class ControllerSetFrame : public Frame, public Controller::ControllerSet {
 public:
  using Frame::Frame;
};

}  // namespace UI
