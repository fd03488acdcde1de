#include "ui/cocoa/headless/HeadlessPlatform.h"

#include <algorithm>

#include "ui/cocoa/Drag.h"
#include "ui/cocoa/MainLoop.h"
#include "ui/cocoa/PlatformHostWindow.h"
#include "ui/core/Cursor.h"

namespace UI {
namespace Native {

// ---- Peer -------------------------------------------------------------------------

HeadlessWindowPeer::HeadlessWindowPeer(HeadlessPlatformSupport* pPlatform, const WindowPeerRequest& request)
    : m_pPlatform(pPlatform),
      m_pHost(request.host),
      m_pView(request.view),
      m_handle(pPlatform->nextHandle()),
      m_parentHandle(request.hostView ? request.hostView->getNativeHandle() : 0),
      m_bEmbedded(request.hostView != nullptr),
      m_geometry(request.frameRect),
      m_title(request.hostView ? String() : request.title) {}

HeadlessWindowPeer::~HeadlessWindowPeer() { m_pPlatform->peerDestroyed(this); }

Rect HeadlessWindowPeer::getScreenRect() const { return m_geometry; }

void HeadlessWindowPeer::show(bool bMakeKey) {
  m_bShown = true;
  m_pPlatform->peerShown(this);
  if (bMakeKey) makeKey();
}

void HeadlessWindowPeer::hide() {
  if (!m_bShown) return;
  m_bShown = false;
  m_pPlatform->peerHidden(this);
  // An ordered-out window is no longer the key window.
  if (isKey()) m_pPlatform->setKeyView(nullptr);
}

void HeadlessWindowPeer::detach() {
  hide();
  if (isKey()) m_pPlatform->setKeyView(nullptr);
  m_pHost = nullptr;
}

void HeadlessWindowPeer::orderFront(bool bMakeKey) {
  m_pPlatform->peerFrontmost(this);
  if (bMakeKey) makeKey();
}

void HeadlessWindowPeer::orderBack() { m_pPlatform->peerBackmost(this); }

void HeadlessWindowPeer::makeKey() {
  if (!m_pHost || !m_pView) return;
  NativeView* previous = m_pPlatform->getKeyView();
  if (previous == m_pView) return;
  m_pPlatform->setKeyView(m_pView);
  if (previous && PlatformHostWindow::isLiveView(previous))
    if (auto* old = dynamic_cast<PlatformHostWindow*>(previous->getHostWindow())) old->windowDidResignKey();
  m_pHost->windowDidBecomeKey();
}

bool HeadlessWindowPeer::isKey() const { return m_pView && m_pPlatform->getKeyView() == m_pView; }

void HeadlessWindowPeer::setFullScreen(bool b) {
  if (b == m_bFullScreen) return;
  m_bFullScreen = b;
  if (!m_pHost) return;
  if (b)
    m_pHost->windowDidEnterFullScreen();
  else
    m_pHost->windowDidExitFullScreen();
}

void HeadlessWindowPeer::setSizeLimits(const Size& minimum, const Size& maximum, bool) {
  m_minimum = minimum;
  m_maximum = maximum;
}

void HeadlessWindowPeer::setTransientFor(unsigned long parent, bool) { m_transientParent = parent; }

void HeadlessWindowPeer::present(const DIBSection&, const std::vector<Rect>& deviceRects) {
  ++m_nPresents;
  m_lastPresented = deviceRects;
}

void HeadlessWindowPeer::setCursor(const std::shared_ptr<NativeCursor>& cursor) { m_pPlatform->setCursor(cursor); }

void HeadlessWindowPeer::startDrag(const std::shared_ptr<DragSource>& source, const std::vector<String>& types) {
  m_dragSource = source;
  m_dragTypes = types;
  if (source) source->began()(m_pPlatform->getMouseScreenPosition());
}

void HeadlessWindowPeer::endDrag(const Point& screenPoint, unsigned nativeOperation) {
  std::shared_ptr<DragSource> source = std::move(m_dragSource);
  m_dragTypes.clear();
  if (source) source->ended()(screenPoint, endedOperationFromDragOperation(nativeOperation));
}

// ---- Platform -------------------------------------------------------------------------

HeadlessPlatformSupport::HeadlessPlatformSupport() = default;

HeadlessPlatformSupport::~HeadlessPlatformSupport() {
  getMainLoop().clear();
  m_script.clear();
}

std::unique_ptr<WindowPeer> HeadlessPlatformSupport::createWindowPeer(const WindowPeerRequest& request) {
  return std::make_unique<HeadlessWindowPeer>(this, request);
}

void HeadlessPlatformSupport::makeKeyAndOrderFront(NativeView* pView) {
  if (!pView) return;
  auto* host = dynamic_cast<PlatformHostWindow*>(pView->getHostWindow());
  auto* peer = host ? dynamic_cast<HeadlessWindowPeer*>(host->getPeer()) : nullptr;
  if (peer) {
    peer->orderFront(true);
    return;
  }
  m_pKeyView = pView;
}

NativeView* HeadlessPlatformSupport::getViewAtScreenPoint(const Point& p) {
  for (size_t i = m_shown.size(); i-- > 0;) {
    HeadlessWindowPeer* peer = m_shown[i];
    PlatformHostWindow* host = peer->getHostWindow();
    if (peer->isMouseTransparent()) continue;
    if (host && host->getNativeView() && peer->getScreenRect().contains(p)) return host->getNativeView();
  }
  return nullptr;
}

void HeadlessPlatformSupport::setCursor(const std::shared_ptr<NativeCursor>& cursor) {
  if (!cursor) return;
  m_uCursorKind = cursor->getKind();
  m_strCursorName = cursor->getShape() == NativeCursor::ShapeImage ? cursor->getIdentity() : String();
}

void HeadlessPlatformSupport::peerShown(HeadlessWindowPeer* p) {
  peerHidden(p);
  m_shown.push_back(p);
}

void HeadlessPlatformSupport::peerHidden(HeadlessWindowPeer* p) {
  m_shown.erase(std::remove(m_shown.begin(), m_shown.end(), p), m_shown.end());
}

void HeadlessPlatformSupport::peerFrontmost(HeadlessWindowPeer* p) {
  auto it = std::find(m_shown.begin(), m_shown.end(), p);
  if (it == m_shown.end()) return;
  m_shown.erase(it);
  m_shown.push_back(p);
}

void HeadlessPlatformSupport::peerBackmost(HeadlessWindowPeer* p) {
  auto it = std::find(m_shown.begin(), m_shown.end(), p);
  if (it == m_shown.end()) return;
  m_shown.erase(it);
  m_shown.insert(m_shown.begin(), p);
}

void HeadlessPlatformSupport::peerDestroyed(HeadlessWindowPeer* p) { peerHidden(p); }

// ---- Script ---------------------------------------------------------------------------

void HeadlessPlatformSupport::queueMouse(ScriptedEvent::Kind kind, HostWindow* pTarget, const Point& p,
                                         unsigned modifiers, int clickCount) {
  ScriptedEvent e;
  e.kind = kind;
  e.target = pTarget;
  e.mouse.x = p.x;
  e.mouse.y = p.y;
  e.mouse.modifiers = modifiers;
  e.mouse.clickCount = clickCount;
  e.mouse.buttonNumber = (kind == ScriptedEvent::RightDown || kind == ScriptedEvent::RightUp) ? 1 : 0;
  queue(std::move(e));
}

void HeadlessPlatformSupport::queueClick(HostWindow* pTarget, const Point& p, unsigned modifiers, int clickCount) {
  queueMouse(ScriptedEvent::LeftDown, pTarget, p, modifiers, clickCount);
  queueMouse(ScriptedEvent::LeftUp, pTarget, p, modifiers, clickCount);
}

void HeadlessPlatformSupport::queueKey(HostWindow* pTarget, unsigned short character, unsigned modifiers) {
  for (ScriptedEvent::Kind kind : {ScriptedEvent::KeyDown, ScriptedEvent::KeyUp}) {
    ScriptedEvent e;
    e.kind = kind;
    e.target = pTarget;
    e.key.hasCharacter = character != 0;
    e.key.character = character;
    if (character >= 32 && character < 127) {
      const char text[2] = {static_cast<char>(character), 0};
      e.key.text = String(text);
    }
    e.key.modifiers = modifiers;
    queue(std::move(e));
  }
}

void HeadlessPlatformSupport::queueRun(std::function<void()> fn) {
  ScriptedEvent e;
  e.kind = ScriptedEvent::Run;
  e.run = std::move(fn);
  queue(std::move(e));
}

namespace {

unsigned modifierBits(unsigned native) {
  unsigned bits = 0;
  if (native & NativeControl) bits |= 0x08;
  if (native & NativeShift) bits |= 0x10;
  if (native & NativeCommand) bits |= 0x20;
  if (native & NativeOption) bits |= 0x40;
  return bits;
}

PlatformHostWindow* liveTarget(HostWindow* pTarget) {
  for (PlatformHostWindow* w : PlatformHostWindow::liveHostWindows())
    if (w == pTarget) return w;
  return nullptr;
}

}  // namespace

bool HeadlessPlatformSupport::deliver(const ScriptedEvent& e) {
  if (e.kind == ScriptedEvent::Run) {
    if (e.run) e.run();
    return true;
  }
  PlatformHostWindow* host = liveTarget(e.target);
  FrameView* view = host ? host->getFrameView() : nullptr;
  if (!view) {
    ++m_nDropped;
    return false;
  }
  const auto atPointer = [&](const NativeMouseEvent& m) {
    const Rect r = getViewScreenRect(view);
    m_mouse = Point(r.left + static_cast<int>(m.x), r.top + static_cast<int>(m.y));
    m_uModifiers = modifierBits(m.modifiers);
  };
  switch (e.kind) {
    case ScriptedEvent::LeftDown: atPointer(e.mouse); return view->mouseDown(e.mouse);
    case ScriptedEvent::LeftUp: atPointer(e.mouse); return view->mouseUp(e.mouse);
    case ScriptedEvent::RightDown: atPointer(e.mouse); return view->rightMouseDown(e.mouse);
    case ScriptedEvent::RightUp: atPointer(e.mouse); return view->rightMouseUp(e.mouse);
    case ScriptedEvent::Move: atPointer(e.mouse); return view->mouseMoved(e.mouse);
    case ScriptedEvent::Wheel: {
      NativeMouseEvent m;
      m.x = e.wheel.x;
      m.y = e.wheel.y;
      m.modifiers = e.wheel.modifiers;
      atPointer(m);
      return view->scrollWheel(e.wheel);
    }
    case ScriptedEvent::KeyDown:
    case ScriptedEvent::KeyUp: {
      m_uModifiers = modifierBits(e.key.modifiers);
      const bool down = e.kind == ScriptedEvent::KeyDown;
      if (host->forwardKeyEvent(down, e.key)) return true;
      const bool handled = down ? view->keyDown(e.key) : view->keyUp(e.key);
      if (!handled && down) return host->performKeyEquivalent(e.key);
      return handled;
    }
    case ScriptedEvent::Enter: view->mouseEntered(); return true;
    case ScriptedEvent::Exit: view->mouseExited(); return true;
    case ScriptedEvent::CloseButton:
      if (host->windowShouldClose()) host->windowWillClose();
      return true;
    case ScriptedEvent::UserResize: {
      const Size s = host->windowWillResize(e.size);
      if (WindowPeer* peer = host->getPeer()) {
        const Rect g = peer->getGeometry();
        peer->setGeometry(Rect(g.left, g.left + s.width - 1, g.top, g.top + s.height - 1));
      }
      host->windowDidResize();
      return true;
    }
    case ScriptedEvent::Run: break;
  }
  return false;
}

bool HeadlessPlatformSupport::dispatchConnection() {
  if (m_script.empty()) return false;
  ScriptedEvent e = std::move(m_script.front());
  m_script.pop_front();
  deliver(e);
  takeDispatchBreak();  // one event per turn in any case
  return true;
}

HeadlessPlatformSupport& getHeadlessPlatform() {
  if (auto* headless = dynamic_cast<HeadlessPlatformSupport*>(&getPlatformSupport())) return *headless;
  auto* headless = new HeadlessPlatformSupport();
  setPlatformSupport(headless);
  return *headless;
}

}  // namespace Native
}  // namespace UI
