#pragma once

#include "TsBase/Util/UIGeometry.h"

namespace UI {

class DrawContext;
class Frame;
class Window;

// The run-time design mode of one frame. This build has no design tools: the
// mode follows its switches, and while active it takes no input and draws no
// overlay of its own.
class Design {
 public:
  explicit Design(Frame* pFrame);
  Design(const Design&) = delete;
  Design& operator=(const Design&) = delete;

  bool isActive() const { return m_bActive; }
  bool isBlocked() const { return m_bBlocked; }
  void setBlocked(bool b) { m_bBlocked = b; }
  bool isSuppressed() const { return m_bSuppressed; }
  void setSuppressed(bool b) { m_bSuppressed = b; }
  // Re-reads "PreventRuntimeDesign" and "RuntimeDesignEnable".
  void reloadSettings();
  // Recomputes whether the mode is active.
  void update();
  bool handleMouseEvent(unsigned uType, const Point& framePoint, unsigned uFlags, int nWheel);
  bool handleKeyEvent(unsigned uType, unsigned uKey, unsigned uFlags, bool bRepeat);
  void drawOverlay(DrawContext& dc);
  void windowRemoved(Window* pWindow);

 private:
  Frame* m_pFrame;
  bool m_bActive = false;
  bool m_bBlocked = false;
  bool m_bSuppressed = false;
  bool m_bEnabledByPrefs = false;
  bool m_bPrevented = false;
};

}  // namespace UI
