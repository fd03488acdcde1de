#pragma once

namespace UI {
class Frame;
class Window;

namespace Native {

// The accessibility relay of one frame: the frame tells it of windows made,
// removed and focused.
class AccessibilityServerRoot {
 public:
  explicit AccessibilityServerRoot(Frame* pFrame) : m_pFrame(pFrame) {}
  virtual ~AccessibilityServerRoot() = default;

  virtual void windowCreated(Window*) { ++m_nCreated; }
  virtual void focusChanged(Window*) { ++m_nFocusChanges; }
  virtual void windowRemoved(Window*) { ++m_nRemoved; }
  // The frame is going away.
  virtual void shutdown() { m_bShutDown = true; }
  // The view lets go of the nodes.
  virtual void detachAll() { ++m_nDetached; }

  Frame* getFrame() const { return m_pFrame; }
  int m_nCreated = 0;
  int m_nFocusChanges = 0;
  int m_nRemoved = 0;
  int m_nDetached = 0;
  bool m_bShutDown = false;

 private:
  Frame* m_pFrame;
};

}  // namespace Native
}  // namespace UI
