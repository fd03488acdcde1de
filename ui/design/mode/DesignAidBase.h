#pragma once

#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"

namespace UI {

class Frame;
class Window;

// What the UI core sees of the design aid: its signals, the live design frame,
// its copy of the design selection and the operations that design mode, the
// frames and the canvas call. The aid itself lives above the core and derives
// from this.
class DesignAidBase {
 public:
  DesignAidBase() = default;
  DesignAidBase(const DesignAidBase&) = delete;
  DesignAidBase& operator=(const DesignAidBase&) = delete;
  virtual ~DesignAidBase() = default;

  // ---- Signals ----------------------------------------------------------------
  Signal<> selectionChanged;
  Signal<> placementEnded;
  Signal<> windowsReparented;
  Signal<> layoutChanged;
  Signal<Window*> windowRemoved;
  Signal<> liveFrameChanged;
  Signal<> resourceFolderChanged;
  Signal<> selectedPropertiesChanged;

  // ---- State ------------------------------------------------------------------
  Frame* getLiveFrame() const { return m_pLiveFrame; }
  const std::vector<Window*>& getSelection() const { return m_selection; }

  // ---- Called by design mode, the frames and the canvas --------------------------
  // Nothing when unchanged; else stores the frame, empties the selection,
  // emits liveFrameChanged and refreshes.
  virtual void setLiveFrame(Frame* pFrame) = 0;
  // Takes a copy of the design selection and emits selectionChanged.
  virtual void setSelection(const std::vector<Window*>& selection) = 0;
  virtual void refresh() = 0;
  virtual void setStatusText(const String& text) = 0;
  virtual void showAidWindow() = 0;
  virtual void hideAidWindow() = 0;
  virtual void hideAllWindows() = 0;
  // Whether the aid's own panel is shown now.
  virtual bool isAidWindowShown() const = 0;
  virtual bool isSnapToGuidesOn() const = 0;
  virtual void toggleSnapToGuides() = 0;
  virtual bool isForceDesignOn() const = 0;
  virtual void toggleForceDesign() = 0;
  // A key that a frame's design mode refused; true when handled.
  virtual bool handleKey(unsigned uType, unsigned uKey, signed char cCharacter, unsigned uFlags) = 0;
  void notifyLayoutChanged() { layoutChanged(); }

  // ---- Tool windows -------------------------------------------------------------
  virtual void togglePropertyEditor() = 0;
  virtual void showPropertyEditor() = 0;
  virtual void restorePropertyEditor() = 0;
  virtual void showWindowMaker() = 0;
  virtual void showWindowTree() = 0;
  virtual void showMoreOptionsMenu() = 0;
  // Window tree commands of design mode's keys; nothing while the tree is not
  // open. Selects the tree's next (or previous) window.
  virtual void selectNextInWindowTree(bool bForward) = 0;
  // Shows (or hides) the children of the selected windows in the tree.
  virtual void showChildrenInWindowTree(bool bShow) = 0;

  // ---- Pixel zoom -----------------------------------------------------------------
  virtual Frame* getPixelZoomTargetFrame() const = 0;
  virtual Frame* getPixelZoomPendingFrame() const = 0;
  virtual void setPixelZoomTargetFrame(Frame* pFrame) = 0;
  virtual void clearPixelZoomPendingFrame() = 0;
  // The pixel zoom's Option-F command.
  virtual void togglePixelZoomFreeze() = 0;

 protected:
  Frame* m_pLiveFrame = nullptr;
  std::vector<Window*> m_selection;
};

}  // namespace UI
