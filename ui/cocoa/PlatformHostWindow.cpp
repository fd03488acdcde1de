/*
 * Puts a host window on the screen by joining a FrameView, a native window peer, the frame and,
 * when there is a menu, a second host window for the menu bar strip. m_bHasOwnWindow tells two
 * modes apart: a top-level window derives its content from its frame rectangle, while one embedded
 * in another view takes its geometry from the peer. Callers' geometry is pushed to the peer, and
 * native changes return through updateGeometryFromNative. The window lives from createNativeWindow
 * to destroy, which leaves the view and peer for the main loop to delete.
 */
#include "ui/cocoa/PlatformHostWindow.h"

#include "devtools/automation/TestAutomation.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "TsBase/Util/ConfigFile.h"
#include "ui/cocoa/Drag.h"
#include "ui/cocoa/MainLoop.h"
#include "ui/cocoa/Menu.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/cocoa/WindowPeer.h"
#include "ui/core/Canvas.h"
#include "ui/core/CanvasUICodeToken.h"
#include "ui/core/Frame.h"
#include "ui/core/ScreenPlacement.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/MemoryDrawContext.h"

namespace UI {
namespace Native {

namespace {

// Windows enter the list in createNativeWindow and leave it in destroy, so it holds neither
// unopened nor closed ones. The pointers are not owned.
std::vector<PlatformHostWindow*>& liveList() {
  static std::vector<PlatformHostWindow*> list;
  return list;
}

void removeLive(PlatformHostWindow* p) {
  auto& list = liveList();
  list.erase(std::remove(list.begin(), list.end(), p), list.end());
}

// Rect takes left, right, top, bottom with inclusive edges: a 100 by 50 area at 10, 20 becomes 10
// to 109 and 20 to 69.
Rect rectOf(int x, int y, int w, int h) { return Rect(x, x + w - 1, y, y + h - 1); }

// The first display's usable area; unset when no display is known.
checked_value<Rect> firstScreenVisibleFrame() {
  DisplayInfo main;
  // A display without a size counts as unknown; otherwise setFrameRect would cut windows down to
  // nothing.
  if (!getDisplaySource().getMainDisplay(main) || main.width <= 0 || main.height <= 0)
    return checked_value<Rect>();
  const Rect r = rectOf(static_cast<int>(main.x), static_cast<int>(main.y), static_cast<int>(main.width),
                        static_cast<int>(main.height));
  return checked_value<Rect>(getBestScreenRect(r));
}

}  // namespace

PlatformHostWindow::PlatformHostWindow(Canvas* pCanvas, const String& name, Frame* pFrame,
                                       std::shared_ptr<Util::ConfigFile> config)
    : HostWindow(pCanvas, name, pFrame, std::move(config)) {}

// After an earlier close, destroy returns at once. The cancel drops work still posted for this
// object, such as the call from closeLater, which holds a plain this pointer.
PlatformHostWindow::~PlatformHostWindow() {
  destroy(true);
  getPlatformSupport().getMainLoop().cancel(this);
}

const std::vector<PlatformHostWindow*>& PlatformHostWindow::liveHostWindows() { return liveList(); }

// 0 means that a view has no window, so it must not match a peer that also answers 0.
PlatformHostWindow* PlatformHostWindow::findByHandle(unsigned long handle) {
  if (handle == 0) return nullptr;
  for (PlatformHostWindow* w : liveList())
    if (w->m_pPeer && w->m_pPeer->getHandle() == handle) return w;
  return nullptr;
}

// Only compares addresses and never reads through pView, so a view that is already deleted can be
// asked about.
bool PlatformHostWindow::isLiveView(const NativeView* pView) {
  if (!pView) return false;
  for (PlatformHostWindow* w : liveList())
    if (w->m_pView.get() == pView) return true;
  return false;
}

// ---- Creation and teardown ----------------------------------------------------

void PlatformHostWindow::createNativeWindow(NativeView* pNativeParent, NativeView* pHostView, const String& title) {
  (void)pNativeParent;
  m_title = title;
  WindowPeerRequest request;
  request.host = this;
  request.hostView = pHostView;
  request.title = title;
  // Inside another view the window has no decoration of its own, and the host decides its
  // geometry.
  if (pHostView) {
    m_style.borderless = true;
    m_bHasOwnWindow = false;
  } else {
    m_bHasOwnWindow = true;
  }
  request.style = m_style;
  // The native window shows the content (and the menu bar above it).
  request.frameRect = getPlatformSupport().contentRectForFrameRect(m_frameRect, hasMenu(), m_style, title);
  m_viewToken = m_codeToken;
  m_pView = std::make_unique<FrameView>(this, pHostView ? Size(m_frameRect.width(), m_frameRect.height())
                                                        : Size(0, 0));
  // The view is made before the peer because the request hands it over; afterwards the view is
  // told its peer in turn.
  request.view = m_pView.get();
  m_pPeer = getPlatformSupport().createWindowPeer(request);
  m_pView->setPeer(m_pPeer.get());
  m_pView->setDelegate(this);
  // From here until destroy this pointer is set, and the other methods test it to learn whether
  // the window exists.
  m_pNativeView = m_pView.get();
  liveList().push_back(this);
  applyParentLevel();
  if (m_pFrame) m_pFrame->setDrawOrigin(Point(0, 0));
  // A top-level window imposes its size on frame and view; an embedded one first asks the peer
  // what size it was given.
  if (m_bHasOwnWindow)
    syncContentSize();
  else
    updateGeometryFromNative();
  const String contextName = String("%1 Memory DrawContext").Arg(getName());
  m_pDrawContext = m_contextFactory ? m_contextFactory(contextName) : std::make_unique<MemoryDrawContext>(contextName);
  // A registration made before there was a peer was only remembered in the flag; it is published
  // now.
  if (m_bFileDropsRegistered) registerFileDrops();
  placeMenuBar();
}

// The bar takes its height from the content, so the content rectangle is worked out anew before
// the strip is placed and the peer is adjusted. The strip is then repainted whole, as its titles
// may differ even when its size does not.
void PlatformHostWindow::menuBarChanged() {
  if (!m_pNativeView) return;
  syncContentSize();
  placeMenuBar();
  if (m_pPeer && m_bHasOwnWindow && !(m_pPeer->getGeometry() == m_contentRect)) m_pPeer->setGeometry(m_contentRect);
  if (m_pMenuBarHost && m_pMenuBarHost->getFrame()) {
    Frame* bar = m_pMenuBarHost->getFrame();
    bar->invalidateRect(Rect(0, bar->getSize().width - 1, 0, bar->getSize().height - 1), true);
  }
}

// Creates, resizes or removes the strip to match the present state, so it can be called after any
// change. Embedded and borderless windows get no strip.
void PlatformHostWindow::placeMenuBar() {
  const bool wanted = m_pMenu && m_pNativeView && m_bHasOwnWindow && !m_style.borderless && m_pPeer;
  if (!wanted) {
    if (m_pMenuBarHost) {
      // The strip's window goes before the ForeignView that it was opened in, and the peer then
      // gives the inset back to the content.
      m_pMenuBarHost.reset();
      m_pMenuBarParent.reset();
      if (m_pPeer) m_pPeer->setTopInset(0);
    }
    return;
  }
  // At least 1, so that the strip is never an empty rectangle.
  const int width = std::max(1, m_contentRect.width());
  const Rect strip(0, width - 1, 0, MenuBarWindow::kHeight - 1);
  if (!m_pMenuBarHost) {
    m_pPeer->setTopInset(MenuBarWindow::kHeight);
    // The strip is embedded through this window's own native handle, in the same way as into
    // another program's window. The view is a member because it has to last as long as the strip.
    m_pMenuBarParent = std::make_unique<ForeignView>(m_pPeer->getHandle());
    m_pMenuBarHost = std::make_unique<PlatformHostWindow>(m_pCanvas, getName() + " MenuBar", nullptr, nullptr);
    m_pMenuBarHost->open(nullptr, m_pMenuBarParent.get(), "MenuBar", strip, false, true, HostWindowStyle(), false);
    Frame* frame = m_pMenuBarHost->getFrame();
    if (!frame) return;
    ScopedUICode scope(m_codeToken.get());
    frame->setDrawEnabled(true);
    auto* bar = new MenuBarWindow(frame, nullptr, m_pMenu.get());
    bar->setBounds(0, 0, width, MenuBarWindow::kHeight);
    frame->setRootWindow(bar);
    return;
  }
  // Position and height of the strip are fixed, so only a new width leads further.
  if (m_pMenuBarHost->getFrameRect() == strip || !m_pMenuBarHost->getPeer()) return;
  // The peer comes first, because an embedded window reads its geometry from there; the bar inside
  // the frame is widened last.
  m_pMenuBarHost->getPeer()->setGeometry(strip);
  m_pMenuBarHost->windowDidResize();
  Frame* frame = m_pMenuBarHost->getFrame();
  if (frame && frame->getRootWindow()) {
    ScopedUICode scope(m_codeToken.get());
    frame->getRootWindow()->setBounds(0, 0, width, MenuBarWindow::kHeight);
  }
}

// Takes the window down once; a second call ends at the null m_pNativeView. bCloseWindow also
// hides the native window, which windowWillClose and frameViewWillDeallocate do not ask for.
void PlatformHostWindow::destroy(bool bCloseWindow) {
  if (!m_pNativeView) return;
  // The menu bar's window is a child of this one: it goes first.
  m_pMenuBarHost.reset();
  m_pMenuBarParent.reset();
  // Reported this early because getTitle answers an empty text once the view pointer or the
  // own-window flag is cleared.
  TestAutomation::reportHostWindow(String("Destroy"), getTitle(), getName());
  destroyNativeWindow();
  m_pView->setHidden(true);
  if (m_bHasOwnWindow) {
    if (bCloseWindow && m_pPeer) m_pPeer->hide();
    m_bHasOwnWindow = false;
  }
  // The view outlives this call, so it is cut off from this object and from the peer; a late event
  // then finds no delegate.
  m_pView->setDelegate(nullptr);
  m_pView->setPeer(nullptr);
  if (getPlatformSupport().getMainWindowContentView() == m_pNativeView)
    getPlatformSupport().setMainWindowContentView(nullptr);
  removeLive(this);
  // Has to come before m_pView is moved away below, while the address that the work was posted
  // under is still at hand.
  getPlatformSupport().getMainLoop().cancel(m_pView.get());
  m_pNativeView = nullptr;
  m_viewToken.reset();
  // The view and the native window may be inside one of their own callbacks
  // (a key that closes the window): they are deleted from a later turn.
  struct Remains {
    std::unique_ptr<FrameView> view;
    std::unique_ptr<WindowPeer> peer;
  };
  // A lambda holding a unique_ptr can't be copied; sharing the struct lets the posted function be
  // copied freely.
  auto remains = std::make_shared<Remains>();
  remains->view = std::move(m_pView);
  remains->peer = std::move(m_pPeer);
  if (remains->peer) remains->peer->detach();
  getPlatformSupport().getMainLoop().post([remains]() mutable {
    // Reset by hand to delete the view before the peer; the struct's own destructor would go the
    // other way round.
    remains->view.reset();
    remains->peer.reset();
  });
}

// An embedded window is simply torn down. A top-level one takes the same path as a close that
// comes from the windowing system.
void PlatformHostWindow::close() {
  if (!m_pNativeView) return;
  if (!m_bHasOwnWindow) {
    destroy(true);
    return;
  }
  windowWillClose();
  // What the window uncovered shows the windows below at once, not after the
  // work that follows the close; a destructor leaves it to the display pass.
  getPlatformSupport().repaintExposed();
}

// Lets a caller inside one of the window's own callbacks finish before the window goes. The
// pending flag makes repeated requests post only one close.
void PlatformHostWindow::closeLater() {
  if (!m_pNativeView || !m_bHasOwnWindow || m_bClosePending) return;
  m_bClosePending = true;
  getPlatformSupport().getMainLoop().postFor(this, [this] { close(); });
}

bool PlatformHostWindow::windowShouldClose() {
  ScopedUICode scope(m_codeToken.get());
  return requestClose();
}

void PlatformHostWindow::windowWillClose() {
  ScopedUICode scope(m_codeToken.get());
  // Marked before the teardown, so that a closeLater called meanwhile posts nothing.
  m_bClosePending = true;
  destroy(false);
}

// Matters only for an embedded window, whose view can go away with its host. A top-level window
// gives up its view in destroy.
void PlatformHostWindow::frameViewWillDeallocate(FrameView*) {
  if (m_bHasOwnWindow) return;
  m_bClosePending = true;
  destroy(false);
}

// ---- Geometry -------------------------------------------------------------------

double PlatformHostWindow::getBackingScaleFactor() const { return m_pPeer ? m_pPeer->getBackingScale() : 1.0; }

bool PlatformHostWindow::isMouseInside() const {
  if (!m_pFrame || !m_pView) return false;
  return m_pView->isMouseInside();
}

// Takes the outer rectangle, decoration included. Sizes below 1 are refused, and larger ones are
// cut to the usable area: with 1920 available, a width of 2500 becomes 1920 and x becomes 0. The
// peer is given the content rectangle, and syncContentSize then brings the rest in line.
void PlatformHostWindow::setFrameRect(int x, int y, int nWidth, int nHeight) {
  if (!m_pNativeView || !m_bHasOwnWindow || nWidth < 1 || nHeight < 1) return;
  if (rectOf(x, y, nWidth, nHeight) == m_frameRect) return;
  const checked_value<Rect> visible = firstScreenVisibleFrame();
  if (visible.valid()) {
    if (nWidth > visible.get().width()) {
      nWidth = visible.get().width();
      x = 0;
    }
    if (nHeight > visible.get().height()) {
      nHeight = visible.get().height();
      y = 0;
    }
  }
  m_frameRect = rectOf(x, y, nWidth, nHeight);
  if (m_pPeer) m_pPeer->setGeometry(getPlatformSupport().contentRectForFrameRect(m_frameRect, hasMenu(), m_style, m_title));
  syncContentSize();
  applyMinimumSize();
}

Rect PlatformHostWindow::getNativeFrameRect() const {
  // An empty rectangle: with inclusive edges, 0 to -1 has a width of 0.
  if (!m_pNativeView || !m_pPeer) return Rect(0, -1, 0, -1);
  return getPlatformSupport().frameRectForContentRect(m_pPeer->getGeometry(), m_pMenu != nullptr, m_style, m_title);
}

Point PlatformHostWindow::getNativeTopLeft() const {
  if (!m_pNativeView) return Point(0, 0);
  const Rect r = getNativeFrameRect();
  return Point(r.left, r.top);
}

Point PlatformHostWindow::getPosition() const { return m_pNativeView ? getNativeTopLeft() : Point(0, 0); }

// Works from m_frameRect towards the inside: content rectangle, frame, view, size limits and menu
// strip. It does not move the native window; callers that need this call setGeometry themselves.
void PlatformHostWindow::syncContentSize() {
  if (!m_pNativeView || !m_bHasOwnWindow) return;
  m_contentRect = getPlatformSupport().contentRectForFrameRect(m_frameRect, hasMenu(), m_style, m_title);
  const Size size(m_contentRect.width(), m_contentRect.height());
  // The frame is only given a rectangle when its size really changes.
  if (m_pFrame && (m_pFrame->getSize().width != size.width || m_pFrame->getSize().height != size.height)) {
    ScopedUICode scope(m_codeToken.get());
    m_pFrame->setRect(Rect(0, size.width - 1, 0, size.height - 1));
  }
  if (m_pView && !m_bSyncing) {
    // While the flag is set, frameViewDidResize ignores notices from the view. Without it, setting
    // the size here and reading it back there could call each other without end.
    m_bSyncing = true;
    m_pView->setFrameSize(size);
    m_bSyncing = false;
  }
  applySizeLimits();
  if (m_pMenuBarHost) placeMenuBar();
}

// The opposite direction: the peer's rectangle is taken as the truth. For a top-level window it is
// widened to the frame rectangle, from which syncContentSize derives the rest. An embedded window
// has no decoration, so frame and content are the same.
void PlatformHostWindow::updateGeometryFromNative() {
  if (!m_pNativeView || !m_pPeer) return;
  const Rect native = m_pPeer->getGeometry();
  if (m_bHasOwnWindow) {
    m_frameRect = getPlatformSupport().frameRectForContentRect(native, hasMenu(), m_style, m_title);
    syncContentSize();
    return;
  }
  m_frameRect = native;
  m_contentRect = native;
  if (m_pFrame && !native.isEmpty()) {
    ScopedUICode scope(m_codeToken.get());
    m_pFrame->setRect(Rect(0, native.width() - 1, 0, native.height() - 1));
  }
  if (m_pView && !m_bSyncing) {
    m_bSyncing = true;
    m_pView->setFrameSize(Size(native.width(), native.height()));
    m_bSyncing = false;
  }
}

void PlatformHostWindow::frameViewDidResize(FrameView*) {
  if (m_bSyncing) return;
  updateGeometryFromNative();
}

// A window that can't be resized answers its present size, whatever is proposed.
Size PlatformHostWindow::windowWillResize(const Size& proposedContent) const {
  if (!m_style.resizable) return Size(m_contentRect.width(), m_contentRect.height());
  return clampToLimits(proposedContent);
}

// Limits that are not set are passed as 0. A fixed window gets its current size as both minimum
// and maximum, so this has to run again after each change of size, as syncContentSize does.
void PlatformHostWindow::applySizeLimits() {
  if (!m_pPeer || !m_bHasOwnWindow) return;
  const Size current(m_contentRect.width(), m_contentRect.height());
  Size minimum(m_minWidth.valid() ? m_minWidth.get() : 0, m_minHeight.valid() ? m_minHeight.get() : 0);
  Size maximum(m_maxWidth.valid() ? m_maxWidth.get() : 0, m_maxHeight.valid() ? m_maxHeight.get() : 0);
  if (!m_style.resizable) minimum = maximum = current;
  m_pPeer->setSizeLimits(minimum, maximum, m_style.resizable);
}

// bForce applies the limits even when the setting stays the same. Before the window is created
// only the style is changed, and createNativeWindow passes it on in its request.
void PlatformHostWindow::setResizable(bool bResizable, bool bForce) {
  if (bResizable == m_style.resizable && !bForce) return;
  m_style.resizable = bResizable;
  if (m_pNativeView && m_bHasOwnWindow && !m_style.borderless) applySizeLimits();
}

// A rate of zero or less counts as unknown, so a valid answer can be divided by.
checked_value<float> PlatformHostWindow::getDisplayRefreshRate() const {
  if (!m_pPeer) return checked_value<float>();
  const checked_value<float> rate = m_pPeer->getRefreshRate();
  if (!rate.valid() || rate.get() <= 0.0f) return checked_value<float>();
  return rate;
}

// ---- Title and states ------------------------------------------------------------

String PlatformHostWindow::getTitle() const {
  if (!m_pNativeView || !m_bHasOwnWindow || !m_pPeer) return String();
  return m_pPeer->getTitle();
}

void PlatformHostWindow::setTitle(const String& title, bool bDocumentEdited) {
  if (!m_pNativeView || !m_bHasOwnWindow || !m_pPeer) return;
  m_pPeer->setTitle(title);
  m_bDocumentEdited = bDocumentEdited;
}

void PlatformHostWindow::setRepresentedFile(const Util::FilePath& path) {
  if (!m_pNativeView || !m_bHasOwnWindow) return;
  m_representedFile = path;
}

// May be called before the window exists: the view is then only remembered, and createNativeWindow
// and show apply it.
void PlatformHostWindow::setParentView(NativeView* pView) {
  m_pParentView = pView;
  applyParentLevel();
}

void PlatformHostWindow::applyParentLevel() {
  if (!m_pParentView || !m_bHasOwnWindow || !m_pPeer) return;
  m_pPeer->setTransientFor(m_pParentView->getNativeHandle(), m_style.utility);
}

void PlatformHostWindow::orderFront() {
  if (m_pNativeView && m_pPeer) m_pPeer->orderFront(false);
}

bool PlatformHostWindow::isZoomed() const { return m_pPeer ? m_pPeer->isZoomed() : false; }

void PlatformHostWindow::setZoomed(bool bZoomed) {
  if (m_pPeer && m_pPeer->isZoomed() != bZoomed) m_pPeer->setZoomed(bZoomed);
}

void PlatformHostWindow::miniaturize() {
  if (m_pNativeView && m_bHasOwnWindow && m_pPeer) m_pPeer->setMinimized(true);
}

void PlatformHostWindow::deminiaturize() {
  if (m_pNativeView && m_bHasOwnWindow && m_pPeer) m_pPeer->setMinimized(false);
}

// The state is saved under the window's name, for show to restore. It is read back from the peer
// after the change, so what is stored is the state the peer reports, not the one asked for.
void PlatformHostWindow::toggleFullScreen() {
  if (!m_pPeer) return;
  m_pPeer->setFullScreen(!m_pPeer->isFullScreen());
  if (m_config) m_config->SetBool(geometryKey(getName(), "FullScreen"), isFullScreen());
}

bool PlatformHostWindow::isFullScreen() const { return m_pPeer ? m_pPeer->isFullScreen() : false; }

// Does nothing for an embedded window or one already visible. The parent is set before the peer is
// shown.
void PlatformHostWindow::show(bool bMakeKey) {
  if (!m_pNativeView || !m_bHasOwnWindow || m_bVisible || !m_pPeer) return;
  applyParentLevel();
  m_pPeer->show(bMakeKey);
  m_bVisible = true;
  TestAutomation::reportHostWindow(String("Show"), getTitle(), getName());
  // Full screen is restored from the last saved state; the test of isFullScreen keeps the toggle
  // from leaving it instead.
  if (m_config && m_config->GetBool(geometryKey(getName(), "FullScreen"), false) && !isFullScreen())
    toggleFullScreen();
}

// A top-level window hides its peer and has the uncovered windows repainted; an embedded one only
// hides its view.
void PlatformHostWindow::hide() {
  if (!m_pNativeView || !m_bVisible) return;
  if (m_bHasOwnWindow) {
    if (m_pPeer) m_pPeer->hide();
    getPlatformSupport().repaintExposed();
  } else {
    m_pView->setHidden(true);
  }
  m_bVisible = false;
  TestAutomation::reportHostWindow(String("Hide"), getTitle(), getName());
}

void PlatformHostWindow::bringToFront(bool bShowFirst, bool bActivate) {
  if (!m_pNativeView) return;
  if (bShowFirst) show(bActivate);
  // Still needed after show, which returns early for a window that is already visible.
  if (m_pPeer) m_pPeer->orderFront(bActivate);
}

void PlatformHostWindow::sendToBack(bool bShowFirst, bool bMakeKey) {
  if (!m_pNativeView) return;
  if (bShowFirst) show(bMakeKey);
  if (!m_pPeer) return;
  if (bMakeKey) m_pPeer->makeKey();
  // Comes last, so that the window ends up behind the others even if taking the keys raised it.
  m_pPeer->orderBack();
}

bool PlatformHostWindow::isMainWindow() const {
  return m_pNativeView != nullptr && getPlatformSupport().getMainWindowContentView() == m_pNativeView;
}

void PlatformHostWindow::windowDidMove() {
  ScopedUICode scope(m_codeToken.get());
  // The stored geometry is updated before moved is called, so that code reached from there reads
  // the new position.
  updateGeometryFromNative();
  moved();
}

void PlatformHostWindow::windowDidBecomeKey() {
  ScopedUICode scope(m_codeToken.get());
  // The focus that the frame kept while its window was not key comes back.
  if (m_pFrame && m_pCanvas && m_pCanvas->isKeyWindowTracking() && m_pFrame->getSavedFocus())
    m_pFrame->restoreFocus();
  becameKey();
}

void PlatformHostWindow::windowDidResignKey() {
  ScopedUICode scope(m_codeToken.get());
  resignedKey();
}

void PlatformHostWindow::windowDidEnterFullScreen() {
  if (m_pFrame) m_pFrame->mouseEntered();
  fullScreenChanged();
}

void PlatformHostWindow::windowDidExitFullScreen() { fullScreenChanged(); }

// Passes a key to the view of another host window. True means that it was passed on; false leaves
// it to this window.
bool PlatformHostWindow::forwardKeyEvent(bool bDown, const NativeKeyEvent& e) {
  ScopedUICode scope(m_codeToken.get());
  if (!m_pKeyForwardTarget || m_pKeyForwardTarget == m_pNativeView) return false;
  // An edit or a menu running in this window takes its keys first.
  if (PopupSession* session = getPopupSession(); session && session->ownsView(m_pNativeView)) return false;
  HostWindow* target = m_pKeyForwardTarget->getHostWindow();
  // Also null when the target has no host window, as with a ForeignView; the key is then not
  // passed on.
  auto* platformTarget = dynamic_cast<PlatformHostWindow*>(target);
  if (!platformTarget || !platformTarget->m_pView || platformTarget == this) return false;
  if (bDown)
    platformTarget->m_pView->keyDown(e);
  else
    platformTarget->m_pView->keyUp(e);
  return true;
}

// Menu key equivalents are matched by character and flags, so an event without a character can't
// match. Option is added as 0x40, the flag that PopupMenu uses for it.
bool PlatformHostWindow::performKeyEquivalent(const NativeKeyEvent& e) {
  if (!m_pMenu || !e.hasCharacter) return false;
  unsigned flags = keyModifiersForEvent(e.modifiers);
  if (e.modifiers & NativeOption) flags |= 0x40u;
  return m_pMenu->performKeyEquivalent(e.character, flags);
}

// ---- Drawing ------------------------------------------------------------------------

void PlatformHostWindow::onFramePainted() {
  if (!m_pFrame || !m_pView) return;
  // Dirt that arrived while painting is shown by a later pass.
  for (const Rect& r : m_pFrame->getDirtyRects()) m_pView->setNeedsDisplayInRect(r);
}

void PlatformHostWindow::invalidateRect(const Rect& frameRect) {
  if (!m_pFrame || !m_pView) return;
  m_pView->setNeedsDisplayInRect(frameRect);
}

// ---- Custom events and drags ------------------------------------------------------------

void PlatformHostWindow::setCustomEventHandler(CustomEventHandler handler, std::vector<unsigned int> ids) {
  // The id list is shared with setCustomEventCallback, so the later of the two calls decides it.
  m_customEventHandler = std::move(handler);
  m_customEventIds = std::move(ids);
}

void PlatformHostWindow::setCustomEventCallback(CustomEventCallback callback, void* pUserData,
                                                std::vector<unsigned int> ids) {
  m_customEventCallback = callback;
  // Kept as a plain pointer and not owned; the caller has to keep it valid while the callback is
  // set.
  m_pCustomEventUserData = pUserData;
  m_customEventIds = std::move(ids);
}

// The peer is given the full set each time. The file list is added to a copy, so m_dragTypes keeps
// only the frame's own types.
void PlatformHostWindow::publishDropTypes() {
  if (!m_pPeer) return;
  std::set<String> types = m_dragTypes;
  if (m_bFileDropsRegistered) types.insert(kFileListMimeType);
  m_pPeer->registerDropTypes(types);
}

void PlatformHostWindow::registerFileDrops() {
  m_bFileDropsRegistered = true;
  publishDropTypes();
}

void PlatformHostWindow::registerDragTypes(const std::set<String>& types) {
  // Replaces the frame's earlier types but leaves the file drop flag alone: a set without the file
  // list does not take that registration back.
  m_dragTypes.clear();
  for (const String& t : types) {
    // The file list is the window's own drop of files (filesDropped): it
    // stays registered when the frame later publishes its windows' types.
    if (t == kFileListMimeType) {
      m_bFileDropsRegistered = true;
      continue;
    }
    // Names are converted with the same function as in startDrag, so that offered and accepted
    // types match.
    m_dragTypes.insert(pasteboardTypeForTypeName(t));
  }
  if (m_pNativeView) publishDropTypes();
}

void PlatformHostWindow::startDrag(const std::shared_ptr<DragSource>& source) {
  if (!m_pNativeView || !m_pPeer || !source) return;
  std::vector<String> types;
  for (const String& t : source->getTypes()) types.push_back(pasteboardTypeForTypeName(t));
  m_pPeer->startDrag(source, types);
}

// Offers one file as a URI list with a single entry, for copying only.
void PlatformHostWindow::dragFile(const String& path, const Point&, const std::shared_ptr<DIBSection>&,
                                  const Point& hotSpot) {
  if (!m_pNativeView || !m_pPeer) return;
  auto source = std::make_shared<DragSource>();
  source->setOperations(DragCopy);
  source->setImageOffset(hotSpot);
  // A URI: bytes other than unreserved ones and "/" are percent-encoded.
  std::string encoded = "file://";
  static const char hex[] = "0123456789ABCDEF";
  const String normal = Util::FilePath(path).GetPathString();
  for (const char* p = normal.CStr(); *p; ++p) {
    // Unsigned, because std::isalnum is undefined for negative values other than EOF and the shift
    // below needs 0 to 255.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      encoded += static_cast<char>(c);
    } else {
      // Each byte becomes two hex digits: a space, 0x20, gives "%20", and the two bytes C3 A9 of
      // an accented letter give "%C3%A9".
      encoded += '%';
      encoded += hex[c >> 4];
      encoded += hex[c & 15];
    }
  }
  // Each entry of a URI list ends with a carriage return and a line feed.
  encoded += "\r\n";
  const String uri(encoded.c_str());
  // The text is captured by value, as the receiver may ask for the data after this method has
  // returned.
  source->setDataProvider(kFileListMimeType, [uri](std::vector<unsigned char>& out) {
    out.assign(uri.CStr(), uri.CStr() + uri.Length());
  });
  m_pPeer->startDrag(source, std::vector<String>{String(kFileListMimeType)});
}

}  // namespace Native
}  // namespace UI
