/*
 * Plays both ends of an XDND drag: a target that turns client messages into calls on the peer's
 * view, and a source that follows the pointer and serves data through XdndSelection. As target,
 * XdndEnter creates an X11DragInfo, which XdndPosition and XdndDrop pass to the view before its
 * answer goes back to the source. Fetching data can pump events, so messages that arrive while the
 * view runs are queued and replayed in order. As source, startDrag claims the selection and grabs
 * the pointer, handleSourceEvent drives the drag, and finishDrag reports its result.
 */
#include "ui/cocoa/x11/X11Dnd.h"

#include <cstring>
#include <map>

#include "ui/cocoa/Drag.h"
#include "ui/cocoa/FrameView.h"
#include "ui/cocoa/x11/X11Platform.h"
#include "ui/cocoa/x11/X11Property.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace UI {
namespace Native {

// The drag under the pointer as the receiving view sees it: types from the
// source's messages, data fetched from the XdndSelection when asked.
class X11DragInfo : public DragInfo {
 public:
  X11DragInfo(X11PlatformSupport* pPlatform, unsigned long window, std::set<String> nativeTypes)
      : m_pPlatform(pPlatform), m_window(window), m_native(std::move(nativeTypes)) {
    // Views ask by the names in m_types, while the source knows the atom names in m_native; fetch
    // needs both sets to translate back.
    for (const String& t : m_native) m_types.insert(typeNameForPasteboardType(t));
    // Files keep their native type name.
    m_uOperations = DragCopy;
  }
  void setOperations(unsigned ops) { m_uOperations = ops; }
  void setTime(unsigned long t) { m_time = t; }

  bool getString(const String& type, String& out) const override {
    std::vector<uint8_t> bytes;
    if (!fetch(type, bytes)) return false;
    // Built from a C string, so the text ends at the first zero byte; getData returns the bytes in
    // full.
    out = String(std::string(bytes.begin(), bytes.end()).c_str());
    return true;
  }
  bool getData(const String& type, std::vector<uint8_t>& out) const override { return fetch(type, out); }
  // Learning the size means fetching the data, but the cache spares a following getDataInto a
  // second request.
  size_t getDataSize(const String& type) const override {
    std::vector<uint8_t> bytes;
    return fetch(type, bytes) ? bytes.size() : 0;
  }
  bool getDataInto(const String& type, void* pBuffer, size_t capacity) const override {
    std::vector<uint8_t> bytes;
    // A buffer that is too small gets nothing, not a truncated copy.
    if (!fetch(type, bytes) || capacity < bytes.size()) return false;
    if (!bytes.empty()) std::memcpy(pBuffer, bytes.data(), bytes.size());
    return true;
  }

 private:
  // Looks the type up among those offered, then in the cache, and then asks the source under its
  // native name. A failed request is not cached, so the next call asks again.
  bool fetch(const String& type, std::vector<uint8_t>& out) const {
    if (m_types.count(type) == 0) return false;
    auto cached = m_cache.find(type);
    if (cached != m_cache.end()) {
      out = cached->second;
      return true;
    }
    const String native = type == kPlainTextTypeName ? String(kPlainTextMimeType)
                          : m_native.count(type) ? type
                                                 : pasteboardTypeForTypeName(type);
    // The answer comes from another client, or from this process's own drag
    // source while the pump runs.
    std::string bytes;
    if (!fetchSelection(*m_pPlatform, m_window, m_pPlatform->atom("XdndSelection"), m_pPlatform->atom(native.CStr()),
                        m_pPlatform->atom("TAVRO_DND_DATA"), m_time, 2000, bytes))
      return false;
    out.assign(bytes.begin(), bytes.end());
    m_cache[type] = out;
    return true;
  }

  X11PlatformSupport* m_pPlatform;
  unsigned long m_window;
  std::set<String> m_native;
  // Timestamp of the latest XdndPosition or XdndDrop, sent along with the data request.
  unsigned long m_time = 0;
  // Mutable because the const getters fill it. It lives as long as this object, so a new XdndEnter
  // starts with an empty cache.
  mutable std::map<String, std::vector<uint8_t>> m_cache;
};

namespace {

unsigned operationForAction(X11PlatformSupport* p, unsigned long action) {
  if (action == p->atom("XdndActionMove")) return DragMove;
  if (action == p->atom("XdndActionLink")) return DragLink;
  if (action == p->atom("XdndActionCopy")) return DragCopy;
  // Unknown actions, and 0, count as a copy.
  return DragCopy;
}

// Picks one action from a mask, in the order copy, move, link: DragMove | DragLink gives
// XdndActionMove. An empty mask gives 0, which stands for no action.
unsigned long actionForOperation(X11PlatformSupport* p, unsigned ops) {
  if (ops & DragCopy) return p->atom("XdndActionCopy");
  if (ops & DragMove) return p->atom("XdndActionMove");
  if (ops & DragLink) return p->atom("XdndActionLink");
  return 0;
}

}  // namespace

XdndState::XdndState(X11PlatformSupport* pPlatform, X11WindowPeer* pPeer) : m_pPlatform(pPlatform), m_pPeer(pPeer) {}

XdndState::~XdndState() {
  // A drag still running is ended with operation 0, so its source hears of the end and the pointer
  // grab is released.
  if (m_source) finishDrag(m_lastPoint, 0);
}

void XdndState::sendMessage(unsigned long to, const char* type, long l0, long l1, long l2, long l3, long l4) {
  XEvent e;
  std::memset(&e, 0, sizeof(e));
  e.xclient.type = ClientMessage;
  e.xclient.window = to;
  e.xclient.message_type = m_pPlatform->atom(type);
  e.xclient.format = 32;
  e.xclient.data.l[0] = l0;
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  // With NoEventMask the event goes to the client that created the window, whatever events it has
  // selected.
  XSendEvent(m_pPlatform->getDisplay(), to, False, NoEventMask, &e);
  XFlush(m_pPlatform->getDisplay());
}

// Publishes just the protocol version; the types themselves are not announced. Without the
// XdndAware property, sources pass over the window, so an empty set switches dropping off.
void XdndState::setAcceptedTypes(const std::set<String>& nativeTypes) {
  if (!m_pPeer) return;
  Display* d = m_pPlatform->getDisplay();
  if (nativeTypes.empty()) {
    XDeleteProperty(d, m_pPeer->getHandle(), m_pPlatform->atom("XdndAware"));
  } else {
    // Xlib takes format 32 data as an array of longs, hence an Atom-sized variable rather than a
    // 32-bit integer.
    const Atom version = 5;
    XChangeProperty(d, m_pPeer->getHandle(), m_pPlatform->atom("XdndAware"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&version), 1);
  }
  XFlush(d);
}

bool XdndState::handleTargetEvent(XEvent& e) {
  if (!m_pPeer || e.type != ClientMessage) return false;
  const unsigned long type = e.xclient.message_type;
  if (type != m_pPlatform->atom("XdndEnter") && type != m_pPlatform->atom("XdndPosition") &&
      type != m_pPlatform->atom("XdndLeave") && type != m_pPlatform->atom("XdndDrop"))
    return false;
  if (m_bInView) {
    // The view is inside a callback (a drop waiting for its data pumps
    // events): what the source sends meanwhile waits until it returns.
    const long* raw = reinterpret_cast<const long*>(&e);
    // The event is copied, since the caller's does not outlive this call. Once kMaxDeferred are
    // queued, further ones are dropped but still counted and reported as handled.
    if (m_deferred.size() < kMaxDeferred) m_deferred.emplace_back(raw, raw + sizeof(XEvent) / sizeof(long));
    ++m_nDeferred;
    return true;
  }
  // A view callback may destroy this object. The weak pointer is tested before m_deferred is
  // touched again, and messages queued during a replay join the end of the same loop.
  std::weak_ptr<int> alive = m_alive;
  handleTargetMessage(e);
  while (!alive.expired() && !m_deferred.empty()) {
    XEvent next;
    std::memcpy(&next, m_deferred.front().data(), sizeof(XEvent));
    m_deferred.pop_front();
    handleTargetMessage(next);
  }
  return true;
}

// Needs a non-null m_pPeer, which handleTargetEvent has checked. In these messages, l[0] is the
// source window.
void XdndState::handleTargetMessage(XEvent& e) {
  const unsigned long type = e.xclient.message_type;
  Display* d = m_pPlatform->getDisplay();
  const unsigned long self = m_pPeer->getHandle();
  const unsigned long from = static_cast<unsigned long>(e.xclient.data.l[0]);
  if (type == m_pPlatform->atom("XdndEnter")) {
    std::vector<unsigned long> atoms;
    // Bit 0 says that the source has more than three types and lists them in a property on its
    // window; otherwise up to three atoms sit in l[2] to l[4], with 0 for an unused slot.
    if (e.xclient.data.l[1] & 1) {
      atoms = atomsOf(readProperty(d, from, m_pPlatform->atom("XdndTypeList"), XA_ATOM, 1024, false));
    } else {
      for (int i = 2; i < 5; ++i)
        if (e.xclient.data.l[i]) atoms.push_back(static_cast<unsigned long>(e.xclient.data.l[i]));
    }
    std::set<String> types;
    for (unsigned long a : atoms) {
      char* name = a ? XGetAtomName(d, static_cast<Atom>(a)) : nullptr;
      if (name) {
        types.insert(String(name));
        XFree(name);
      }
    }
    // A new source may enter without a leave from the old one; the view is then told of the exit
    // first.
    if (m_pInfo && m_bEntered && from != m_from) leaveView();
    m_from = from;
    m_pInfo = std::make_shared<X11DragInfo>(m_pPlatform, self, std::move(types));
    // The view hears nothing yet: the first XdndPosition calls draggingEntered, the later ones
    // draggingUpdated.
    m_bEntered = false;
    return;
  }
  // The other messages belong to the drag that entered.
  if (!m_pInfo || from != m_from) return;
  // This reference keeps the info alive through the callback, even if the callback destroys this
  // object and m_pInfo with it.
  std::shared_ptr<X11DragInfo> info = m_pInfo;
  FrameView* view = m_pPeer->getView();
  if (type == m_pPlatform->atom("XdndPosition")) {
    if (!view) return;
    info->setOperations(operationForAction(m_pPlatform, static_cast<unsigned long>(e.xclient.data.l[4])));
    info->setTime(static_cast<unsigned long>(e.xclient.data.l[3]));
    const bool entering = !m_bEntered;
    m_bEntered = true;
    unsigned operation = 0;
    if (!callView([&] { operation = entering ? view->draggingEntered(*info) : view->draggingUpdated(*info); }))
      return;
    // Kept for XdndDrop, which carries no action of its own.
    m_lastOperation = operation;
    // Operation 0 gives action 0 and status flags 2 instead of 3: bit 0, the acceptance, is
    // cleared, while bit 1 still asks for positions.
    const unsigned long action = actionForOperation(m_pPlatform, operation);
    // Accepted, and more positions wanted while the pointer rests.
    sendMessage(from, "XdndStatus", static_cast<long>(self), action ? 3 : 2, 0, 0, static_cast<long>(action));
    return;
  }
  if (type == m_pPlatform->atom("XdndLeave")) {
    leaveView();
    return;
  }
  // XdndDrop.
  bool done = false;
  // Without a view the drop counts as failed, but XdndFinished is still sent, so the source is not
  // left waiting.
  if (view) {
    info->setTime(static_cast<unsigned long>(e.xclient.data.l[2]));
    if (!callView([&] { done = view->performDragOperation(*info); })) return;
  }
  const unsigned long action = done ? actionForOperation(m_pPlatform, m_lastOperation ? m_lastOperation : DragCopy) : 0;
  sendMessage(from, "XdndFinished", static_cast<long>(self), done ? 1 : 0, static_cast<long>(action), 0, 0);
  // From here on, messages from this source are ignored until its next XdndEnter.
  m_pInfo.reset();
  m_bEntered = false;
}

// Clears the state before calling the view, and calls draggingExited only if the view had seen
// draggingEntered.
void XdndState::leaveView() {
  FrameView* view = m_pPeer->getView();
  const bool entered = m_bEntered;
  m_pInfo.reset();
  m_bEntered = false;
  if (view && entered) callView([view] { view->draggingExited(); });
}

// Runs a view callback with m_bInView set, so that incoming messages are deferred. False means
// that the callback destroyed this object, and the caller must return without touching a member.
bool XdndState::callView(const std::function<void()>& fn) {
  std::weak_ptr<int> alive = m_alive;
  m_bInView = true;
  try {
    fn();
  } catch (...) {
    // The flag is reset on an exception too; left set, it would defer all later target messages.
    if (!alive.expired()) m_bInView = false;
    throw;
  }
  if (alive.expired()) return false;
  m_bInView = false;
  return true;
}

// ---- Sending ----------------------------------------------------------------------------

void XdndState::startDrag(X11WindowPeer* pFrom, const std::shared_ptr<DragSource>& source,
                          const std::vector<String>& types) {
  if (!pFrom || !source) return;
  // One drag at a time: an earlier one ends with operation 0 before its state is overwritten.
  if (m_source) finishDrag(m_lastPoint, 0);
  Display* d = m_pPlatform->getDisplay();
  m_source = source;
  m_types = types;
  m_window = pFrom->getHandle();
  m_target = 0;
  m_bAccepted = false;
  m_bDropped = false;
  std::vector<Atom> atoms;
  for (const String& t : types) atoms.push_back(m_pPlatform->atom(t.CStr()));
  XChangeProperty(d, m_window, m_pPlatform->atom("XdndTypeList"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
  // Claimed before any XdndEnter goes out, as a target may ask for data while the pointer still
  // hovers.
  XSetSelectionOwner(d, m_pPlatform->atom("XdndSelection"), m_window, m_pPlatform->getLastTime());
  // The grab reports motion and release to m_window even over other clients' windows;
  // handleSourceEvent relies on this when it compares the event window.
  XGrabPointer(d, m_window, False, ButtonMotionMask | PointerMotionMask | ButtonReleaseMask, GrabModeAsync,
               GrabModeAsync, 0, 0, m_pPlatform->getLastTime());
  XFlush(d);
  m_lastPoint = m_pPlatform->getMouseScreenPosition();
  source->began()(m_lastPoint);
}

// Walks from the root down through the child under the point, at most 32 levels. A deeper aware
// window replaces a shallower one, so an aware client inside an unaware frame is found. If there
// is none, the result is 0 and version is left alone.
unsigned long XdndState::findAware(int rootX, int rootY, int& version) {
  Display* d = m_pPlatform->getDisplay();
  Window from = m_pPlatform->getRoot();
  unsigned long found = 0;
  for (int depth = 0; depth < 32; ++depth) {
    Window child = 0;
    int cx, cy;
    if (!XTranslateCoordinates(d, m_pPlatform->getRoot(), from, rootX, rootY, &cx, &cy, &child) || child == 0) break;
    const int v = xdndVersionOf(readProperty(d, child, m_pPlatform->atom("XdndAware"), XA_ATOM, 1, false));
    if (v) {
      found = child;
      version = v;
    }
    from = child;
  }
  return found;
}

void XdndState::finishDrag(const Point& at, unsigned operation) {
  // m_source is emptied before ended() runs, so a drag started from that callback does not end
  // this one twice.
  std::shared_ptr<DragSource> source = std::move(m_source);
  m_source.reset();
  XUngrabPointer(m_pPlatform->getDisplay(), CurrentTime);
  XFlush(m_pPlatform->getDisplay());
  m_target = 0;
  if (source) source->ended()(at, operation);
}

void XdndState::answerRequest(XEvent& e) {
  Display* d = m_pPlatform->getDisplay();
  const XSelectionRequestEvent& r = e.xselectionrequest;
  char* name = XGetAtomName(d, r.target);
  std::vector<unsigned char> bytes;
  // Stays 0, a refusal, when the source cannot provide the type. The requestor is notified either
  // way, so it need not wait for a timeout.
  unsigned long property = 0;
  if (name && m_source && m_source->provide(typeNameForPasteboardType(String(name)), bytes)) {
    property = answerPropertyOf(e);
    XChangeProperty(d, r.requestor, property, r.target, 8, PropModeReplace, bytes.data(),
                    static_cast<int>(bytes.size()));
  }
  if (name) XFree(name);
  sendSelectionNotify(d, e, property);
}

bool XdndState::handleSourceEvent(XEvent& e) {
  // With no drag running, late requests and status messages are left unhandled.
  if (!m_source) return false;
  Display* d = m_pPlatform->getDisplay();
  if (e.type == SelectionRequest && e.xselectionrequest.selection == m_pPlatform->atom("XdndSelection")) {
    answerRequest(e);
    return true;
  }
  if (e.type == MotionNotify && e.xmotion.window == m_window) {
    const double scale = m_pPlatform->getScale();
    // The drag source gets scaled points, while XDND messages carry raw root pixels: at scale 2,
    // x_root 300 becomes 150.
    m_lastPoint = Point(static_cast<int>(e.xmotion.x_root / scale), static_cast<int>(e.xmotion.y_root / scale));
    int version = 5;
    const unsigned long target = findAware(e.xmotion.x_root, e.xmotion.y_root, version);
    // On a change of target the old one gets XdndLeave before the new one gets XdndEnter.
    // Acceptance starts over, so a release before the new target's status does not drop.
    if (target != m_target) {
      if (m_target) sendMessage(m_target, "XdndLeave", static_cast<long>(m_window), 0, 0, 0, 0);
      m_target = target;
      m_bAccepted = false;
      if (m_target) {
        const long more = m_types.size() > 3 ? 1 : 0;
        long t[3] = {0, 0, 0};
        for (size_t i = 0; i < m_types.size() && i < 3; ++i) t[i] = static_cast<long>(m_pPlatform->atom(m_types[i].CStr()));
        // The version goes in the top byte, capped at 5, and bit 0 points to XdndTypeList: four
        // types at version 5 give 0x05000001.
        sendMessage(m_target, "XdndEnter", static_cast<long>(m_window), (static_cast<long>(std::min(version, 5)) << 24) | more,
                    t[0], t[1], t[2]);
      }
    }
    // Root coordinates share one long, x in the high half: 300,200 becomes 0x012C00C8.
    if (m_target)
      sendMessage(m_target, "XdndPosition", static_cast<long>(m_window), 0,
                  (static_cast<long>(e.xmotion.x_root) << 16) | (e.xmotion.y_root & 0xFFFF),
                  static_cast<long>(e.xmotion.time),
                  static_cast<long>(actionForOperation(m_pPlatform, static_cast<unsigned>(m_source->getOperations()))));
    m_source->moved()(m_lastPoint);
    return true;
  }
  if (e.type == ClientMessage && e.xclient.window == m_window) {
    if (e.xclient.message_type == m_pPlatform->atom("XdndStatus")) {
      m_bAccepted = (e.xclient.data.l[1] & 1) != 0;
      // Kept in case the XdndFinished names no action.
      m_action = static_cast<unsigned long>(e.xclient.data.l[4]);
      return true;
    }
    if (e.xclient.message_type == m_pPlatform->atom("XdndFinished")) {
      const bool ok = (e.xclient.data.l[1] & 1) != 0;
      const unsigned long action = static_cast<unsigned long>(e.xclient.data.l[2]);
      // A failed drop reports 0. A successful one reports the action of this message or, if that
      // is 0, the one from the last XdndStatus.
      finishDrag(m_lastPoint, ok ? operationForAction(m_pPlatform, action ? action : m_action) : 0);
      return true;
    }
  }
  if (e.type == ButtonRelease && e.xbutton.window == m_window) {
    if (m_target && m_bAccepted && !m_bDropped) {
      // m_source stays set after the drop, because the target fetches the data now; finishDrag
      // follows when XdndFinished arrives.
      m_bDropped = true;
      // Released now rather than at the finish, so the pointer is free while the target reads its
      // data.
      XUngrabPointer(d, CurrentTime);
      sendMessage(m_target, "XdndDrop", static_cast<long>(m_window), 0, static_cast<long>(e.xbutton.time), 0, 0);
    } else {
      if (m_target) sendMessage(m_target, "XdndLeave", static_cast<long>(m_window), 0, 0, 0, 0);
      finishDrag(m_lastPoint, 0);
    }
    return true;
  }
  return false;
}

}  // namespace Native
}  // namespace UI
