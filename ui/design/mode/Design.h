#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"

namespace Util {
class ConfigFile;
}

namespace Controller {
class BoolParamConfigFile;
}

namespace UI {

class DesignAidBase;
class DrawContext;
class Frame;
class SimpleTimer;
class Window;

namespace Native {
class HostWindow;
}

// The run-time design mode of one frame. While it is on, the frame hands it
// every mouse and key event before any window sees it, and it paints its
// overlay after the windows. It holds plain pointers to windows; every one of
// them is dropped when the window leaves the frame (windowRemoved).
class Design {
 public:
  // Kinds of the design prompt shown in the status line.
  enum PromptKind : int {
    PromptAlignMinimum = 0,
    PromptAlignMaximum = 1,
    PromptSpace = 2,
    PromptSpaceX = 3,
    PromptSpaceY = 4,
    PromptPlace = 5,
    PromptReparent = 6
  };

  // Geometry of one known window in a history snapshot.
  struct GeometryEntry {
    Rect rect;
    bool bSelected = false;
  };
  using GeometrySnapshot = std::map<Window*, GeometryEntry>;

  explicit Design(Frame* pFrame);
  Design(const Design&) = delete;
  Design& operator=(const Design&) = delete;
  virtual ~Design();

  // ---- Hooks of the frame ----------------------------------------------------------
  // Mouse event kinds and modifier bits of the frame; false while off.
  bool handleMouse(unsigned uType, const Point& framePoint, unsigned uFlags, int nExtra);
  bool handleKey(unsigned uType, unsigned uKey, unsigned uFlags, bool bRepeat);
  // Re-evaluates the active state, then paints the overlay while on.
  void draw(DrawContext& dc);
  void updateActiveState();
  void windowRemoved(Window* pWindow);
  // Reads "PreventRuntimeDesign" and "RuntimeDesignEnable"; takes effect at
  // the next updateActiveState.
  void reloadPreferences();
  bool isActive() const { return m_bActive; }
  bool isSuppressed() const { return m_bSuppressed; }
  // The frame's switch; the frame re-evaluates afterwards.
  void setSuppressed(bool b) { m_bSuppressed = b; }

  // ---- Operations for the design tools ------------------------------------------------
  Signal<>& getSelectionChangedSignal() { return m_sigSelectionChanged; }
  Frame* getFrame() const { return m_pFrame; }
  DesignAidBase* getDesignAid() const { return m_pDesignAid.get(); }
  Window* getMouseProxyWindow() const { return m_pMouseProxyWindow; }
  Native::HostWindow* getDesignHostWindow() const { return m_pDesignHostWindow.get(); }
  const std::vector<Window*>& getSelection() const { return m_selection; }
  Window* getHoverWindow() const { return m_pHoverWindow; }
  const std::vector<Window*>& getNoSelectList() const { return m_noSelectList; }
  const std::vector<int>& getVerticalGuides() const { return m_verticalGuides; }
  const std::vector<int>& getHorizontalGuides() const { return m_horizontalGuides; }
  const std::set<size_t>& getSelectedVerticalGuides() const { return m_selectedVerticalGuides; }
  const std::set<size_t>& getSelectedHorizontalGuides() const { return m_selectedHorizontalGuides; }
  bool isPromptActive() const { return m_bPromptActive; }
  int getPromptKind() const { return m_nPromptKind; }
  bool isShowingSelectionFrames() const { return m_bShowSelectionFrames; }
  bool isShowingCentreLines() const { return m_bShowCentreLines; }
  bool isShowingEdgeLines() const { return m_bShowEdgeLines; }
  bool isShowingCursorGuides() const { return m_bShowCursorGuides; }
  void setShowCentreLines(bool b) { m_bShowCentreLines = b; }
  void setShowEdgeLines(bool b) { m_bShowEdgeLines = b; }
  const std::map<Window*, Rect>& getKnownWindows() const { return m_knownWindows; }
  size_t getUndoDepth() const { return m_undoStack.size(); }
  size_t getRedoDepth() const { return m_redoStack.size(); }

  void selectWindow(Window* pWindow);
  void setSelection(const std::vector<Window*>& windows);
  void addToSelection(Window* pWindow);
  void clearSelection();
  void selectionChanged();
  void beginPlacement(const String& typeName, Window* pParent, const String& windowName);
  void beginReparent(const std::vector<Window*>& windows);
  void setCaptureRect(const Rect& rect);
  Rect getCaptureRect() const;
  bool hasCaptureRect() const { return m_bCaptureRectSet; }
  // Orientation 0 vertical, 1 horizontal; sorted ascending.
  std::vector<int> getSelectedGuidePositions(int nOrientation) const;
  void moveSelectedGuides(int nPosition, int nOrientation);
  void invalidateWindowDecoration(Window* pWindow);
  void guidesChanged();
  void updateStatusText();

  // ---- Picking ----------------------------------------------------------------------
  // Controls (push buttons, sliders, knobs, edits, ...) are picked whole: the
  // hit test never descends into their children. The widget library registers
  // its control classes at load time.
  using ControlTest = std::function<bool(const Window*)>;
  static void addControlTest(ControlTest test);
  template <class T>
  static void addControlClass() {
    addControlTest([](const Window* w) { return dynamic_cast<const T*>(w) != nullptr; });
  }
  static bool isControl(const Window* pWindow);
  Window* hitTest(const Point& framePoint, Window* pWindow) const;
  Window* windowAtPoint(const Point& framePoint) const;
  void updateHoverWindow();

  // ---- Overlay ----------------------------------------------------------------------
  void drawGuides(DrawContext& dc);
  void drawSelectionFrames(DrawContext& dc);
  void drawHoverFrame(DrawContext& dc);
  void drawSpacingIndicators(DrawContext& dc);

  // ---- Mouse editing ------------------------------------------------------------------
  void processMouse(unsigned uType, const Point& framePoint);
  int getGripZone(Window* pWindow, const Point& framePoint) const;
  void dragSelection(const Point& delta, bool bShift);
  void setWindowCorners(Window* pWindow, Point first, Point second, int nZone);

  // ---- Repaint areas -------------------------------------------------------------------
  void invalidateGuides();
  void invalidateIndicatorArea();
  void invalidateRubberBand();
  void invalidateCursorGuides();
  void invalidateSelectedDecorations();

  // ---- Commands (DesignCommands.cpp) ------------------------------------------------
  // BEGIN commands section: keyboard commands and the design aid menu's operations.
  bool processKey(unsigned uType, unsigned uKey, unsigned uFlags, bool bRepeat);
  void beginAlign(bool bMaximum);
  void beginSpace();
  void selectParent();
  void selectSibling(bool bForward);
  void selectFirstChild();
  void deselectAll();
  void toggleSelectionFrames();
  void toggleCursorGuides();
  void invalidateSelectionFrames();
  void toggleNoSelect();
  void findWindowByName();
  void searchWindowTree(bool bAskForText, bool bForward, bool bDump);
  void dumpWindowTree();
  void deleteSelectedWindows();
  void deleteSelectedGuides();
  void performReparent();
  static String joinWindowNames(const std::vector<Window*>& windows);
  void saveLayout();
  void reloadLayout();
  void toggleDesignAidVisible();
  // Writes a command's message to the status line and keeps it there until
  // the next key.
  void showStatusMessage(const String& text);
  void moveByArrowKey(unsigned uKey);
  void answerPrompt(unsigned uKey);
  void alignSelection(unsigned uKey, bool bMaximum);
  void spaceSelectionEvenly(bool bHorizontal);
  void spaceSelectionByValue(bool bHorizontal);
  // The frame's windows in tree order: each top-level window followed by its
  // subtree, depth first.
  std::vector<Window*> windowsInTreeOrder() const;
  // END commands section.

  // ---- Geometry history (DesignHistory.cpp) -------------------------------------------
  // BEGIN history section.
  void pushUndoSnapshot();
  void undo();
  void redo();
  void restoreSnapshot(std::vector<GeometrySnapshot>& source, std::vector<GeometrySnapshot>& destination);
  void toggleGeometry(bool bAll);
  void toggleSelectedGeometry() { toggleGeometry(false); }
  void toggleAllGeometry() { toggleGeometry(true); }
  void geometryChanged(bool bForgetAB);
  GeometrySnapshot takeSnapshot() const;
  // END history section.

 private:
  // Absolute (frame) rectangle of a window.
  static Rect absoluteRect(const Window* pWindow);
  Rect decorationRect(const Window* pWindow) const;
  void endPrompt();
  void startPrompt(int nKind);
  void placeNewWindow(const Point& framePoint);
  void switchOn();
  void switchOff(bool bHideAid);
  void moveCursorGuides(const Point& framePoint);
  bool isOnNoSelectList(const Window* pWindow) const;
  // The design aid once taken, else the canvas's (null when none).
  DesignAidBase* currentAid() const;

  Signal<> m_sigSelectionChanged;
  Frame* m_pFrame;
  bool m_bActive = false;
  bool m_bSuppressed = false;
  bool m_bPrevented = false;
  bool m_bNotEnabled = true;
  Window* m_pMouseProxyWindow = nullptr;
  std::shared_ptr<Util::ConfigFile> m_pPreferences;
  std::unique_ptr<Native::HostWindow> m_pDesignHostWindow;
  std::shared_ptr<DesignAidBase> m_pDesignAid;
  std::unique_ptr<Controller::BoolParamConfigFile> m_pDesignAidVisible;
  std::vector<Window*> m_noSelectList;
  Point m_rubberBandAnchor;
  bool m_bRubberBandActive = false;
  Point m_rubberBandEnd;
  bool m_bRubberBandEndValid = false;
  Window* m_pRubberBandContainer = nullptr;
  std::vector<Window*> m_selection;
  Point m_pressPoint;
  bool m_bDragging = false;
  int m_nGripZone = 0;
  std::map<Window*, Rect> m_dragStartRects;
  Window* m_pSingleDragWindow = nullptr;
  bool m_bSingleDragMoved = false;
  bool m_bPressedOnSelection = false;
  std::unique_ptr<SimpleTimer> m_pHoverTimer;
  int m_nPromptKind = 0;
  bool m_bPromptActive = false;
  String m_strPlacementTypeName;
  String m_strPlacementWindowName;
  Window* m_pPlacementParent = nullptr;
  std::vector<Window*> m_reparentList;
  bool m_bShowSelectionFrames = true;
  bool m_bShowCentreLines = false;
  bool m_bShowEdgeLines = false;
  bool m_bShowCursorGuides = false;
  Rect m_verticalCursorGuide;
  Rect m_horizontalCursorGuide;
  std::vector<int> m_verticalGuides;
  std::vector<int> m_horizontalGuides;
  size_t m_nDraggedVerticalGuide = 0;
  bool m_bVerticalGuideDragged = false;
  size_t m_nDraggedHorizontalGuide = 0;
  bool m_bHorizontalGuideDragged = false;
  std::set<size_t> m_selectedVerticalGuides;
  std::set<size_t> m_selectedHorizontalGuides;
  Rect m_captureRect;
  bool m_bCaptureRectSet = false;
  std::map<Window*, Rect> m_knownWindows;
  std::map<Window*, Rect> m_abSelection;
  std::map<Window*, Rect> m_abAll;
  std::vector<GeometrySnapshot> m_undoStack;
  std::vector<GeometrySnapshot> m_redoStack;
  String m_strLastSearchText;
  // Not in the persistent state: the window under the mouse while Command is
  // held, and whether a status message of a command is showing.
  Window* m_pHoverWindow = nullptr;
  bool m_bKeepStatusMessage = false;
  bool m_bSwitching = false;
};

}  // namespace UI
