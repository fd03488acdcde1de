#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"

typedef union _XEvent XEvent;

namespace UI {
namespace Native {

class DragSource;
class X11DragInfo;
class X11PlatformSupport;
class X11WindowPeer;

// Drag and drop between X clients with the XDND protocol, version 5. A
// window's state is the receiving side (its view takes the drag); the
// platform's own state, without a window, is the sending side of a drag that
// one of its windows started.
class XdndState {
 public:
  XdndState(X11PlatformSupport* pPlatform, X11WindowPeer* pPeer);
  ~XdndState();

  // ---- Receiving -----------------------------------------------------------
  // The window is marked XDND-aware while it accepts any type.
  void setAcceptedTypes(const std::set<String>& nativeTypes);
  bool handleTargetEvent(XEvent& e);

  // ---- Sending ---------------------------------------------------------------
  // Grabs the pointer and drags until the button is released.
  void startDrag(X11WindowPeer* pFrom, const std::shared_ptr<DragSource>& source, const std::vector<String>& types);
  bool handleSourceEvent(XEvent& e);
  bool isDragging() const { return m_source != nullptr; }
  // Messages of a drag that arrived while the view was busy with the drag.
  unsigned long getDeferredCount() const { return m_nDeferred; }

 private:
  void sendMessage(unsigned long to, const char* type, long l0, long l1, long l2, long l3, long l4);
  unsigned long findAware(int rootX, int rootY, int& version);
  void finishDrag(const Point& at, unsigned operation);
  void answerRequest(XEvent& e);
  void handleTargetMessage(XEvent& e);
  void leaveView();
  // Runs a callback of the view, which may pump events; false when the
  // callback destroyed this object.
  bool callView(const std::function<void()>& fn);

  static constexpr size_t kMaxDeferred = 64;

  X11PlatformSupport* m_pPlatform;
  X11WindowPeer* m_pPeer;
  // Receiving.
  // Shared with the view's callbacks, which may outlive a replaced drag.
  std::shared_ptr<X11DragInfo> m_pInfo;
  unsigned long m_from = 0;
  bool m_bEntered = false;
  unsigned m_lastOperation = 0;
  bool m_bInView = false;
  std::deque<std::vector<long>> m_deferred;
  unsigned long m_nDeferred = 0;
  // Expires with this object: a callback that destroyed it ends the handling.
  std::shared_ptr<int> m_alive = std::make_shared<int>(0);
  // Sending.
  std::shared_ptr<DragSource> m_source;
  std::vector<String> m_types;
  unsigned long m_window = 0;
  unsigned long m_target = 0;
  bool m_bAccepted = false;
  unsigned long m_action = 0;
  bool m_bDropped = false;
  Point m_lastPoint;
};

}  // namespace Native
}  // namespace UI
