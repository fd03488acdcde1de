#include "ui/design/mode/Design.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "TsBase/Util/ConfigFile.h"
#include "controller/ParamConfigFile.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Canvas.h"
#include "ui/core/Cursor.h"
#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"
#include "ui/core/SimpleTimer.h"
#include "ui/core/Window.h"
#include "ui/core/WindowFactory.h"
#include "ui/design/mode/DesignAidBase.h"
#include "ui/design/mode/DesignForce.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/Font.h"

namespace UI {

namespace {

const char* const kPromptTexts[] = {
    "Align to minimum (L)eft, (R)ight, (T)op, (B)ottom, (W)idth, (H)eight, (V)ertical center, or horizontal "
    "(C)enter?",
    "Align to maximum (L)eft, (R)ight, (T)op, (B)ottom, (W)idth, (H)eight, (V)ertical center, or horizontal "
    "(C)enter?",
    "Space windows evenly (H)orizontally, evenly (V)ertically, by a specific (X) value, or by a specific (Y) "
    "value?",
    "Enter the desired horizontal space between windows.",
    "Enter the desired vertical space between windows.",
    "Click to place the new %1 '%2'",
    "Select a window to use as the new parent of %1"};

const unsigned kWhite = 0xFFFFFFFFu;
const unsigned kCyan = 0xFF00FFFFu;
const unsigned kYellow = 0xFFFFFF00u;
const unsigned kRed = 0xFFFF0000u;
const unsigned kGreen = 0xFF00FF00u;
const unsigned kBlack = 0xFF000000u;
const unsigned kRubberBand = 0xFFC8C8C8u;

Rect grown(const Rect& r, int n) { return Rect(r.left - n, r.right + n, r.top - n, r.bottom + n); }

Rect spanned(const Point& a, const Point& b) {
  return Rect(std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y));
}

bool intersects(const Rect& a, const Rect& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

template <typename T>
void eraseValue(std::vector<T>& v, const T& value) {
  v.erase(std::remove(v.begin(), v.end(), value), v.end());
}

std::vector<Design::ControlTest>& controlTests() {
  static std::vector<Design::ControlTest> tests;
  return tests;
}

// The design modes whose frames are forced into design mode.
std::set<const Design*>& forcedDesigns() {
  static std::set<const Design*> forced;
  return forced;
}

// Cursor kind of each grip zone.
const unsigned kZoneCursors[9] = {3, 6, 7, 4, 5, 6, 7, 4, 5};

}  // namespace

// ---- Forcing ---------------------------------------------------------------------------

void setDesignForced(Design& design, bool forced) {
  if (forced)
    forcedDesigns().insert(&design);
  else
    forcedDesigns().erase(&design);
}

bool isDesignForced(const Design& design) { return forcedDesigns().count(&design) != 0; }

// ---- Control classes -------------------------------------------------------------------

void Design::addControlTest(ControlTest test) {
  if (test) controlTests().push_back(std::move(test));
}

bool Design::isControl(const Window* pWindow) {
  for (const ControlTest& test : controlTests())
    if (test(pWindow)) return true;
  return false;
}

// ---- Construction ----------------------------------------------------------------------

Design::Design(Frame* pFrame) : m_pFrame(pFrame) {
  Canvas* canvas = m_pFrame ? m_pFrame->getCanvas() : nullptr;
  if (canvas) m_pPreferences = canvas->getPreferences();
  m_pDesignAidVisible =
      std::make_unique<Controller::BoolParamConfigFile>(true, m_pPreferences.get(), String("DesignAidVisible"), false);
  reloadPreferences();
  updateActiveState();
}

Design::~Design() {
  forcedDesigns().erase(this);
  m_pHoverTimer.reset();
  m_pDesignHostWindow.reset();
}

void Design::reloadPreferences() {
  m_bPrevented = m_pPreferences ? m_pPreferences->GetBool("PreventRuntimeDesign", false) : false;
  m_bNotEnabled = m_pPreferences ? !m_pPreferences->GetBool("RuntimeDesignEnable", false) : true;
}

DesignAidBase* Design::currentAid() const {
  if (m_pDesignAid) return m_pDesignAid.get();
  Canvas* canvas = m_pFrame ? m_pFrame->getCanvas() : nullptr;
  return canvas ? canvas->getDesignAid() : nullptr;
}

// ---- Switching -------------------------------------------------------------------------

void Design::updateActiveState() {
  if (!m_pFrame) return;
  Canvas* canvas = m_pFrame->getCanvas();
  bool bWanted = false;
  bool bHideAid = false;
  if (!m_bSuppressed && !m_bPrevented && !m_bNotEnabled) {
    DesignAidBase* aid = currentAid();
    bWanted = isCapsLockDown() || isDesignForced(*this) || (aid && aid->isForceDesignOn());
    if (!canvas || !canvas->isDesignModeAllowed()) bWanted = false;
    bHideAid = !bWanted;
    Native::HostWindow* host = m_pFrame->getHostWindow();
    if (!host || !m_pFrame->getNativeView()) {
      bWanted = bHideAid = false;
    } else if (!host->isVisible() && (!host->getNativeView() || host->hasOwnWindow())) {
      bWanted = bHideAid = false;
    }
  }
  if (bWanted == m_bActive) return;

  m_bActive = bWanted;
  m_bSwitching = true;
  invalidateRubberBand();
  m_bRubberBandActive = false;
  m_bRubberBandEndValid = false;
  m_pRubberBandContainer = nullptr;
  invalidateSelectedDecorations();
  m_selection.clear();
  selectionChanged();
  m_sigSelectionChanged();
  m_pressPoint = Point();
  m_bDragging = false;
  m_nGripZone = 0;
  m_pSingleDragWindow = nullptr;
  m_dragStartRects.clear();
  if (m_bPromptActive && m_nPromptKind == PromptPlace) {
    if (DesignAidBase* aid = currentAid()) aid->placementEnded();
  }
  m_bPromptActive = false;

  if (m_bActive)
    switchOn();
  else
    switchOff(bHideAid);

  invalidateGuides();
  invalidateIndicatorArea();
  invalidateCursorGuides();
  m_bSwitching = false;
}

void Design::switchOn() {
  Canvas* canvas = m_pFrame->getCanvas();
  if (!m_pMouseProxyWindow) {
    m_pMouseProxyWindow = new Window(m_pFrame, nullptr, String("Runtime Design Mouse Proxy Window"));
    m_pMouseProxyWindow->setDynamicLayout(Window::LayoutCodeMadeNoGeometry);
    m_pMouseProxyWindow->hide();
  }

  const bool bAllowed = canvas->isDesignModeAllowed();
  canvas->setDesignModeAllowed(false);
  m_pDesignHostWindow.reset();
  m_pDesignHostWindow.reset(
      Native::createHostWindow(canvas, String("Runtime Design Host Window"), nullptr, m_pPreferences));
  if (m_pDesignHostWindow) {
    Native::HostWindowStyle style;
    if (Native::HostWindow* tipHost = canvas->getToolTipHostWindow())
      style = tipHost->getStyle();
    else
      style.borderless = true;
    m_pDesignHostWindow->open(nullptr, nullptr, String("Dynamic Layout"), Rect(1, 1, 1, 1), false, false, style,
                              true);
    if (Frame* hostFrame = m_pDesignHostWindow->getFrame()) {
      hostFrame->setDrawEnabled(true);
      hostFrame->setDesignSuppressed(true);
    }
  }
  canvas->setDesignModeAllowed(bAllowed);

  if (m_pDesignHostWindow) {
    const Point origin = m_pFrame->getScreenOrigin();
    const Rect r = m_pDesignHostWindow->getFrameRect();
    m_pDesignHostWindow->setFrameRect(origin.x, origin.y + m_pFrame->getSize().height, r.right - r.left + 1,
                                      r.bottom - r.top + 1);
    m_pDesignHostWindow->show(false);
    m_pDesignHostWindow->orderFront();
  }

  updateStatusText();
  if (!m_pDesignAid) {
    canvas->openDesignAid();
    m_pDesignAid = canvas->getSharedDesignAid();
  }
  if (m_pDesignAid) {
    m_pDesignAid->setLiveFrame(m_pFrame);
    if (m_pDesignAidVisible->get())
      m_pDesignAid->showAidWindow();
    else
      m_pDesignAid->hideAidWindow();
    m_pDesignAid->restorePropertyEditor();
    // A newly made aid missed the status line written above.
    updateStatusText();
  }
  m_pHoverTimer = std::make_unique<SimpleTimer>([this]() { updateHoverWindow(); }, 100u);
}

void Design::switchOff(bool bHideAid) {
  m_pDesignHostWindow.reset();
  if (bHideAid) {
    if (DesignAidBase* aid = currentAid()) aid->hideAllWindows();
  }
  m_pHoverTimer.reset();
  if (m_pHoverWindow) {
    invalidateWindowDecoration(m_pHoverWindow);
    m_pHoverWindow = nullptr;
  }
  Cursor().apply();
  if (m_pMouseProxyWindow && m_pFrame->getCaptureWindow() == m_pMouseProxyWindow) m_pFrame->clearMouseCapture();
}

// ---- Frame hooks -----------------------------------------------------------------------

bool Design::handleMouse(unsigned uType, const Point& framePoint, unsigned, int) {
  if (!m_bActive) return false;
  processMouse(uType, framePoint);
  if (!m_selection.empty()) m_sigSelectionChanged();
  return true;
}

bool Design::handleKey(unsigned uType, unsigned uKey, unsigned uFlags, bool bRepeat) {
  if (!m_bActive) return false;
  if ((uKey == 32 || uKey == 115) && isAltKeyDown()) return false;
  processKey(uType, uKey, uFlags, bRepeat);
  if (!m_selection.empty()) m_sigSelectionChanged();
  return true;
}

void Design::windowRemoved(Window* pWindow) {
  if (!pWindow) return;
  if (pWindow == m_pMouseProxyWindow) m_pMouseProxyWindow = nullptr;
  if (pWindow == m_pHoverWindow) m_pHoverWindow = nullptr;
  if (pWindow == m_pSingleDragWindow) m_pSingleDragWindow = nullptr;
  if (pWindow == m_pPlacementParent) {
    m_pPlacementParent = nullptr;
    if (m_bPromptActive && m_nPromptKind == PromptPlace) {
      m_bPromptActive = false;
      if (DesignAidBase* aid = currentAid()) aid->placementEnded();
    }
  }
  if (pWindow == m_pRubberBandContainer) m_pRubberBandContainer = nullptr;
  const bool bWasSelected = std::find(m_selection.begin(), m_selection.end(), pWindow) != m_selection.end();
  eraseValue(m_selection, pWindow);
  eraseValue(m_noSelectList, pWindow);
  eraseValue(m_reparentList, pWindow);
  if (m_bPromptActive && m_nPromptKind == PromptReparent && m_reparentList.empty()) m_bPromptActive = false;
  m_dragStartRects.erase(pWindow);
  m_knownWindows.erase(pWindow);
  m_abSelection.erase(pWindow);
  m_abAll.erase(pWindow);
  for (GeometrySnapshot& s : m_undoStack) s.erase(pWindow);
  for (GeometrySnapshot& s : m_redoStack) s.erase(pWindow);
  if (bWasSelected && m_bDragging) {
    // The drag no longer matches the selection: disarm it.
    m_bDragging = false;
    m_dragStartRects.clear();
  }
  if (DesignAidBase* aid = currentAid()) {
    if (bWasSelected && aid->getLiveFrame() == m_pFrame) aid->setSelection(m_selection);
    aid->windowRemoved(pWindow);
  }
}

void Design::draw(DrawContext& dc) {
  updateActiveState();
  if (!m_bActive) return;
  if (m_bShowCursorGuides) {
    dc.fillRect(m_verticalCursorGuide, 1, kWhite, 255);
    dc.fillRect(m_horizontalCursorGuide, 1, kWhite, 255);
  }
  drawGuides(dc);
  drawSelectionFrames(dc);
  drawHoverFrame(dc);
  drawSpacingIndicators(dc);
  if (m_bRubberBandActive && m_bRubberBandEndValid) {
    const Rect band = spanned(m_rubberBandAnchor, m_rubberBandEnd);
    dc.fillRect(band, 0, kRubberBand, 255);
    if (band.width() > 1 || band.height() > 1) {
      Font* font = m_pFrame->getCanvas() ? m_pFrame->getCanvas()->getFont() : nullptr;
      const String label = String("%1 x %1").Arg(band.width()).Arg(band.height());
      const int textWidth = font ? font->getTextWidth(label) : 0;
      const int left = band.left + band.width() / 2 - (textWidth + 4) / 2;
      const Rect box(left, left + textWidth + 3, band.bottom + 2, band.bottom + 14);
      dc.fillRect(box, 1, kBlack, 136);
      dc.drawText(font, Point(box.left + 2, box.top), label, kWhite, 255);
    }
  }
}

// ---- Selection -------------------------------------------------------------------------

void Design::selectWindow(Window* pWindow) {
  invalidateSelectedDecorations();
  m_selection.clear();
  addToSelection(pWindow);
  m_sigSelectionChanged();
}

void Design::setSelection(const std::vector<Window*>& windows) {
  invalidateSelectedDecorations();
  m_selection.clear();
  for (Window* w : windows) addToSelection(w);
  m_sigSelectionChanged();
}

void Design::addToSelection(Window* pWindow) {
  if (!pWindow || std::find(m_selection.begin(), m_selection.end(), pWindow) != m_selection.end()) return;
  m_selection.push_back(pWindow);
  if (!m_knownWindows.count(pWindow)) m_knownWindows[pWindow] = pWindow->getRect();
  selectionChanged();
}

void Design::clearSelection() {
  invalidateSelectedDecorations();
  m_selection.clear();
  selectionChanged();
  m_sigSelectionChanged();
}

void Design::selectionChanged() {
  if (m_selection.size() == 1 && m_bPromptActive && m_nPromptKind == PromptReparent) performReparent();
  if (m_pDesignAid) m_pDesignAid->setSelection(m_selection);
  invalidateSelectedDecorations();
}

// ---- Prompts ---------------------------------------------------------------------------

void Design::startPrompt(int nKind) {
  m_nPromptKind = nKind;
  m_bPromptActive = true;
  updateStatusText();
}

void Design::endPrompt() {
  if (m_bPromptActive && m_nPromptKind == PromptPlace) {
    if (DesignAidBase* aid = currentAid()) aid->placementEnded();
  }
  m_bPromptActive = false;
}

void Design::beginPlacement(const String& typeName, Window* pParent, const String& windowName) {
  if (pParent && pParent->getFrame() != m_pFrame) return;
  m_strPlacementTypeName = typeName;
  m_pPlacementParent = pParent;
  m_strPlacementWindowName = windowName;
  startPrompt(PromptPlace);
}

void Design::beginReparent(const std::vector<Window*>& windows) {
  if (windows.empty()) return;
  m_reparentList = windows;
  startPrompt(PromptReparent);
}

void Design::setCaptureRect(const Rect& rect) {
  m_captureRect = rect;
  m_bCaptureRectSet = true;
}

Rect Design::getCaptureRect() const {
  if (m_bCaptureRectSet) return m_captureRect;
  const Size& s = m_pFrame->getSize();
  return Rect(0, s.width - 1, 0, s.height - 1);
}

// ---- Guides ----------------------------------------------------------------------------

std::vector<int> Design::getSelectedGuidePositions(int nOrientation) const {
  const std::vector<int>& guides = nOrientation == 0 ? m_verticalGuides : m_horizontalGuides;
  const std::set<size_t>& selected = nOrientation == 0 ? m_selectedVerticalGuides : m_selectedHorizontalGuides;
  std::vector<int> out;
  for (size_t i : selected)
    if (i < guides.size()) out.push_back(guides[i]);
  std::sort(out.begin(), out.end());
  return out;
}

void Design::moveSelectedGuides(int nPosition, int nOrientation) {
  std::vector<int>& guides = nOrientation == 0 ? m_verticalGuides : m_horizontalGuides;
  const std::set<size_t>& selected = nOrientation == 0 ? m_selectedVerticalGuides : m_selectedHorizontalGuides;
  const std::vector<int> positions = getSelectedGuidePositions(nOrientation);
  if (positions.empty()) return;
  invalidateGuides();
  const int delta = nPosition - positions.front();
  const int limit = nOrientation == 0 ? m_pFrame->getSize().width : m_pFrame->getSize().height;
  for (size_t i : selected)
    if (i < guides.size()) guides[i] = std::max(0, std::min(limit, guides[i] + delta));
  guidesChanged();
}

void Design::guidesChanged() {
  if (DesignAidBase* aid = currentAid()) aid->refresh();
  invalidateGuides();
}

// ---- Status line -----------------------------------------------------------------------

void Design::updateStatusText() {
  DesignAidBase* aid = currentAid();
  if (!aid) return;
  if (m_bPromptActive) {
    String text(kPromptTexts[m_nPromptKind]);
    if (m_nPromptKind == PromptPlace)
      text = text.Arg(m_strPlacementTypeName).Arg(m_strPlacementWindowName);
    else if (m_nPromptKind == PromptReparent)
      text = text.Arg(joinWindowNames(m_reparentList));
    aid->setStatusText(text);
    return;
  }
  if (m_selection.empty() && !m_pHoverWindow) {
    aid->setStatusText(String("No windows selected"));
    return;
  }
  Window* single = m_pHoverWindow ? m_pHoverWindow : (m_selection.size() == 1 ? m_selection.front() : nullptr);
  if (single) {
    const Rect& r = single->getRect();
    aid->setStatusText(
        String("%1 [%2,%3 %4x%5]").Arg(single->getName()).Arg(r.left).Arg(r.top).Arg(r.width()).Arg(r.height()));
    return;
  }
  Rect u = absoluteRect(m_selection.front());
  for (Window* w : m_selection) u = Rect::unite(u, absoluteRect(w));
  // The deepest window that is a proper ancestor of every selected window.
  Window* common = m_selection.front()->getParent();
  for (; common; common = common->getParent()) {
    bool bAll = true;
    for (Window* w : m_selection)
      if (w == common || !common->isAncestorOf(w)) {
        bAll = false;
        break;
      }
    if (bAll) break;
  }
  if (common) u = u.offset(-common->getAbsolutePosition().x, -common->getAbsolutePosition().y);
  aid->setStatusText(String("%1 windows [%2,%3 %4x%5]")
                         .Arg(static_cast<int>(m_selection.size()))
                         .Arg(u.left)
                         .Arg(u.top)
                         .Arg(u.width())
                         .Arg(u.height()));
}

// ---- Picking ---------------------------------------------------------------------------

Rect Design::absoluteRect(const Window* pWindow) {
  const Point& p = pWindow->getAbsolutePosition();
  const Rect& r = pWindow->getRect();
  return Rect(p.x, p.x + (r.right - r.left), p.y, p.y + (r.bottom - r.top));
}

bool Design::isOnNoSelectList(const Window* pWindow) const {
  return std::find(m_noSelectList.begin(), m_noSelectList.end(), pWindow) != m_noSelectList.end();
}

Window* Design::hitTest(const Point& framePoint, Window* pWindow) const {
  if (!pWindow || !absoluteRect(pWindow).contains(framePoint) || isOnNoSelectList(pWindow)) return nullptr;
  if (pWindow->getChildCount() == 0 && pWindow->getDynamicLayout() == Window::LayoutFactoryMade) return pWindow;
  if (isControl(pWindow)) return pWindow;
  const std::vector<Window*>& children = pWindow->getChildren();
  for (size_t i = children.size(); i-- > 0;) {
    Window* child = children[i];
    if (!child || !child->isVisible()) continue;
    if (child->getChildCount() == 0 && child->getDynamicLayout() == Window::LayoutFactoryMade &&
        absoluteRect(child).contains(framePoint) && !isOnNoSelectList(child))
      return child;
    if (Window* hit = hitTest(framePoint, child)) return hit;
  }
  return pWindow;
}

Window* Design::windowAtPoint(const Point& framePoint) const {
  const std::vector<Window*>& tops = m_pFrame->getTopLevelWindows();
  Window* overlay = m_pFrame->getFocusIndicatorWindow();
  for (size_t i = tops.size(); i-- > 0;) {
    Window* w = tops[i];
    if (!w || w == overlay || !w->isVisible()) continue;
    if (Window* hit = hitTest(framePoint, w)) return hit;
  }
  return nullptr;
}

void Design::updateHoverWindow() {
  if (!m_bActive) return;
  if (isCommandKeyDown() && m_pFrame->isMouseInside()) {
    Window* w = windowAtPoint(m_pFrame->getMousePosition());
    if (w == m_pHoverWindow) return;
    if (m_pHoverWindow) invalidateWindowDecoration(m_pHoverWindow);
    invalidateIndicatorArea();
    m_pHoverWindow = w;
    if (m_pHoverWindow) invalidateWindowDecoration(m_pHoverWindow);
    invalidateIndicatorArea();
    updateStatusText();
  } else if (m_pHoverWindow) {
    invalidateWindowDecoration(m_pHoverWindow);
    invalidateIndicatorArea();
    m_pHoverWindow = nullptr;
    updateStatusText();
  }
}

// ---- Repaint areas ---------------------------------------------------------------------

void Design::invalidateWindowDecoration(Window* pWindow) {
  if (!pWindow) return;
  const Rect a = absoluteRect(pWindow);
  m_pFrame->invalidateRect(grown(a, 5));
  if (m_bShowCentreLines || m_bShowEdgeLines) {
    const Size& s = m_pFrame->getSize();
    m_pFrame->invalidateRect(Rect(0, s.width, a.top - 2, a.bottom + 2));
    m_pFrame->invalidateRect(Rect(a.left - 2, a.right + 2, 0, s.height));
  }
}

void Design::invalidateSelectedDecorations() {
  for (Window* w : m_selection) invalidateWindowDecoration(w);
}

void Design::invalidateGuides() {
  const Size& s = m_pFrame->getSize();
  for (int x : m_verticalGuides) m_pFrame->invalidateRect(Rect(x - 2, x + 2, 0, s.height - 1));
  for (int y : m_horizontalGuides) m_pFrame->invalidateRect(Rect(0, s.width - 1, y - 2, y + 2));
}

void Design::invalidateIndicatorArea() {
  if (!m_bSwitching && !m_pSingleDragWindow && !m_pHoverWindow) return;
  Rect area(0, -1, 0, -1);
  for (Window* w : m_selection) area = Rect::unite(area, absoluteRect(w));
  if (m_pHoverWindow) area = Rect::unite(area, absoluteRect(m_pHoverWindow));
  if (area.isEmpty()) return;
  Font* font = m_pFrame->getCanvas() ? m_pFrame->getCanvas()->getFont(1u) : nullptr;
  const int v = (font ? font->getLineHeight() : 0) + 5;
  m_pFrame->invalidateRect(Rect(area.left - 30, area.right + 30, area.top - v, area.bottom + v));
}

void Design::invalidateRubberBand() {
  if (!m_bRubberBandActive || !m_bRubberBandEndValid) return;
  const Rect band = spanned(m_rubberBandAnchor, m_rubberBandEnd);
  m_pFrame->invalidateRect(band);
  Font* font = m_pFrame->getCanvas() ? m_pFrame->getCanvas()->getFont() : nullptr;
  const String label = String("%1 x %1").Arg(band.width()).Arg(band.height());
  const int textWidth = font ? font->getTextWidth(label) : 0;
  const int left = band.left + band.width() / 2 - (textWidth + 4) / 2;
  m_pFrame->invalidateRect(Rect(left, left + textWidth + 3, band.bottom + 2, band.bottom + 14));
}

void Design::invalidateCursorGuides() {
  m_pFrame->invalidateRect(m_verticalCursorGuide);
  m_pFrame->invalidateRect(m_horizontalCursorGuide);
}

void Design::moveCursorGuides(const Point& p) {
  invalidateCursorGuides();
  const Size& s = m_pFrame->getSize();
  m_verticalCursorGuide = Rect(p.x, p.x, 0, s.height - 1);
  m_horizontalCursorGuide = Rect(0, s.width - 1, p.y, p.y);
  invalidateCursorGuides();
}

// ---- Overlay ---------------------------------------------------------------------------

void Design::drawGuides(DrawContext& dc) {
  const Size& s = m_pFrame->getSize();
  for (size_t i = 0; i < m_verticalGuides.size(); ++i) {
    const int x = m_verticalGuides[i];
    const bool bSelected = m_selectedVerticalGuides.count(i) != 0;
    const unsigned color = bSelected ? kCyan : kWhite;
    dc.drawLine(Point(x, 0), Point(x, s.height), color, false, 255);
    if (bSelected) {
      dc.fillRect(Rect(x - 2, x + 2, 0, 4), 1, color, 255);
      dc.fillRect(Rect(x - 2, x + 2, s.height - 5, s.height - 1), 1, color, 255);
    }
  }
  for (size_t i = 0; i < m_horizontalGuides.size(); ++i) {
    const int y = m_horizontalGuides[i];
    const bool bSelected = m_selectedHorizontalGuides.count(i) != 0;
    const unsigned color = bSelected ? kCyan : kWhite;
    dc.drawLine(Point(0, y), Point(s.width, y), color, false, 255);
    if (bSelected) {
      dc.fillRect(Rect(0, 4, y - 2, y + 2), 1, color, 255);
      dc.fillRect(Rect(s.width - 5, s.width - 1, y - 2, y + 2), 1, color, 255);
    }
  }
}

void Design::drawSelectionFrames(DrawContext& dc) {
  const Size& s = m_pFrame->getSize();
  for (Window* w : m_selection) {
    const Rect f = grown(absoluteRect(w), 1);
    if (m_bShowCentreLines) {
      const int cy = f.top + f.height() / 2;
      const int cx = f.left + f.width() / 2;
      dc.drawLine(Point(0, cy), Point(f.left, cy), kWhite, false, 136);
      dc.drawLine(Point(f.right, cy), Point(s.width, cy), kWhite, false, 136);
      dc.drawLine(Point(cx, 0), Point(cx, f.top), kWhite, false, 136);
      dc.drawLine(Point(cx, f.bottom), Point(cx, s.height), kWhite, false, 136);
    }
    if (m_bShowEdgeLines) {
      const Rect a = absoluteRect(w);
      for (int y : {a.top, a.bottom}) {
        dc.drawLine(Point(0, y), Point(f.left, y), kWhite, false, 136);
        dc.drawLine(Point(f.right, y), Point(s.width, y), kWhite, false, 136);
      }
      for (int x : {a.left, a.right}) {
        dc.drawLine(Point(x, 0), Point(x, f.top), kWhite, false, 136);
        dc.drawLine(Point(x, f.bottom), Point(x, s.height), kWhite, false, 136);
      }
    }
    if (!m_bShowSelectionFrames) continue;
    const unsigned color = w->getDynamicLayout() == Window::LayoutCodeMadeNoGeometry ? kRed
                           : w->isCreatedByFactory()                                   ? kCyan
                                                                                       : kYellow;
    dc.fillRect(f, 0, color, 255);
    auto grip = [&](int x, int y) { dc.fillRect(Rect(x - 2, x + 2, y - 2, y + 2), 1, color, 255); };
    grip(f.left, f.top);
    grip(f.right, f.top);
    grip(f.left, f.bottom);
    grip(f.right, f.bottom);
    const int mx = f.left + f.width() / 2;
    const int my = f.top + f.height() / 2;
    if (!w->isFixedWidth()) {
      grip(f.left, my);
      grip(f.right, my);
    }
    if (!w->isFixedHeight()) {
      grip(mx, f.top);
      grip(mx, f.bottom);
    }
  }
}

void Design::drawHoverFrame(DrawContext& dc) {
  if (!m_pHoverWindow || m_bDragging) return;
  dc.fillRect(grown(absoluteRect(m_pHoverWindow), 1), 0, kWhite, 255);
}

void Design::drawSpacingIndicators(DrawContext& dc) {
  Window* active = m_pSingleDragWindow ? m_pSingleDragWindow : m_pHoverWindow;
  if (!active) return;
  Font* font = m_pFrame->getCanvas() ? m_pFrame->getCanvas()->getFont(1u) : nullptr;
  const int fontHeight = font ? font->getLineHeight() : 0;
  const Rect a = absoluteRect(active);
  for (Window* s : m_selection) {
    if (s == active) continue;
    const Rect b = absoluteRect(s);
    const bool bContained = (a.left <= b.left && a.right >= b.right && a.top <= b.top && a.bottom >= b.bottom) ||
                            (b.left <= a.left && b.right >= a.right && b.top <= a.top && b.bottom >= a.bottom);
    for (int axis = 0; axis < 2; ++axis) {
      // Along x the lines are horizontal; along y the roles of x and y swap.
      const int aNear = axis == 0 ? a.left : a.top, aFar = axis == 0 ? a.right : a.bottom;
      const int bNear = axis == 0 ? b.left : b.top, bFar = axis == 0 ? b.right : b.bottom;
      const int aCrossNear = axis == 0 ? a.top : a.left, aCrossFar = axis == 0 ? a.bottom : a.right;
      const int bCrossNear = axis == 0 ? b.top : b.left, bCrossFar = axis == 0 ? b.bottom : b.right;
      const int lo = std::min(aFar, bFar);
      const int hi = std::max(aNear, bNear);
      const int aCrossCentre = aCrossNear + (aCrossFar - aCrossNear + 1) / 2;
      const int bCrossCentre = bCrossNear + (bCrossFar - bCrossNear + 1) / 2;
      std::vector<std::pair<int, unsigned>> lines;
      if (bCrossNear == aCrossNear) lines.emplace_back(bCrossNear, kGreen);
      if (bCrossCentre == aCrossCentre) lines.emplace_back(bCrossCentre, kGreen);
      if (bCrossFar == aCrossFar) lines.emplace_back(bCrossFar, kGreen);
      if (lines.empty()) {
        const bool bOverlap = aCrossNear <= bCrossFar && bCrossNear <= aCrossFar;
        if (bOverlap && !intersects(a, b)) {
          int at;
          if (aCrossCentre >= bCrossNear && aCrossCentre <= bCrossFar)
            at = aCrossCentre;
          else if (bCrossFar < aCrossCentre)
            at = bCrossFar;
          else
            at = bCrossNear;
          lines.emplace_back(at, kWhite);
        }
      }
      for (size_t i = 0; i < lines.size(); ++i) {
        const int c = lines[i].first;
        const unsigned color = lines[i].second;
        if (axis == 0)
          dc.drawLine(Point(lo + 1, c), Point(hi - 1, c), color, false, 255);
        else
          dc.drawLine(Point(c, lo + 1), Point(c, hi - 1), color, false, 255);
        if (i != 0 || bContained) continue;
        const String text = String("%1").Arg(hi - lo - 1);
        const int q = font ? font->getTextWidth(text) : 0;
        int u, t;
        if (axis == 0) {
          u = (lo + hi) / 2 - q / 2;
          t = c - 2 - fontHeight;
        } else {
          u = c - 5 - q;
          t = (lo + hi) / 2 - fontHeight / 2;
        }
        dc.fillRect(Rect(u - 2, u + q + 1, t, t + fontHeight - 1), 1, kBlack, 187);
        dc.drawText(font, Point(u, t), text, color, 255);
      }
    }
  }
}

// ---- Mouse editing ---------------------------------------------------------------------

int Design::getGripZone(Window* pWindow, const Point& p) const {
  if (!pWindow) return 0;
  const Rect r = absoluteRect(pWindow);
  const bool bLeft = p.x >= r.left && p.x <= r.left + 4;
  const bool bRight = p.x >= r.right - 4 && p.x <= r.right;
  const bool bTop = p.y >= r.top && p.y <= r.top + 4;
  const bool bBottom = p.y >= r.bottom - 4 && p.y <= r.bottom;
  const bool bFixedW = pWindow->isFixedWidth();
  const bool bFixedH = pWindow->isFixedHeight();
  if (!(bFixedW && bFixedH)) {
    if (bLeft && bTop) return 1;
    if (bLeft && bBottom) return 3;
    if (bRight && bBottom) return 5;
    if (bRight && bTop) return 7;
  }
  const bool bInY = p.y >= r.top && p.y <= r.bottom + 1;
  const bool bInX = p.x >= r.left && p.x <= r.right + 1;
  if (!bFixedW && bLeft && bInY) return 2;
  if (!bFixedW && bRight && bInY) return 6;
  if (!bFixedH && bInX && bTop) return 8;
  if (!bFixedH && bInX && bBottom) return 4;
  return 0;
}

void Design::placeNewWindow(const Point& p) {
  Canvas* canvas = m_pFrame->getCanvas();
  WindowFactory* factory = canvas ? canvas->getWindowFactory() : nullptr;
  Window* created = factory ? factory->create(m_strPlacementTypeName, m_pFrame, m_pPlacementParent,
                                              m_strPlacementWindowName)
                            : nullptr;
  if (!created) {
    endPrompt();
    if (DesignAidBase* aid = currentAid())
      aid->setStatusText(String("Cannot create a window of type %1").Arg(m_strPlacementTypeName));
    m_bKeepStatusMessage = true;
    return;
  }
  Point corner = p;
  if (m_pPlacementParent) {
    const Point& pa = m_pPlacementParent->getAbsolutePosition();
    corner = Point(p.x - pa.x, p.y - pa.y);
  }
  setWindowCorners(created, corner,
                   Point(corner.x + created->getWidth() - 1, corner.y + created->getHeight() - 1), 0);
  invalidateSelectedDecorations();
  m_selection.clear();
  selectWindow(created);
  created->OnLayoutLoaded();
  endPrompt();
}

void Design::processMouse(unsigned uType, const Point& p) {
  const bool bShift = isShiftKeyDown();
  const bool bOption = isAltKeyDown();
  const bool bCommand = isCommandKeyDown();
  // A message of the design tools stays until the next press.
  if (uType == 0 || uType == 3) m_bKeepStatusMessage = false;
  switch (uType) {
    case 0: {  // left press
      if (m_bPromptActive && m_nPromptKind != PromptReparent) {
        if (m_nPromptKind == PromptPlace) {
          placeNewWindow(p);
          break;
        }
        m_bPromptActive = false;
      }
      if (bOption) {
        m_rubberBandAnchor = m_rubberBandEnd = p;
        m_bRubberBandActive = m_bRubberBandEndValid = true;
        Window* container = windowAtPoint(p);
        while (container && container->getChildCount() == 0) container = container->getParent();
        m_pRubberBandContainer = container;
        invalidateRubberBand();
        if (m_pMouseProxyWindow) m_pFrame->setMouseCapture(m_pMouseProxyWindow);
        break;
      }
      bool bGuideHit = false;
      for (int orientation = 0; orientation < 2; ++orientation) {
        std::vector<int>& guides = orientation == 0 ? m_verticalGuides : m_horizontalGuides;
        std::set<size_t>& selected = orientation == 0 ? m_selectedVerticalGuides : m_selectedHorizontalGuides;
        const int coord = orientation == 0 ? p.x : p.y;
        for (size_t i = 0; i < guides.size(); ++i) {
          if (std::abs(guides[i] - coord) >= 5) continue;
          bGuideHit = true;
          if (!bShift && !bCommand) {
            clearSelection();
            m_selectedVerticalGuides.clear();
            m_selectedHorizontalGuides.clear();
          }
          if (bCommand && selected.count(i)) {
            selected.erase(i);
          } else {
            selected.insert(i);
            if (orientation == 0) {
              m_nDraggedVerticalGuide = i;
              m_bVerticalGuideDragged = true;
            } else {
              m_nDraggedHorizontalGuide = i;
              m_bHorizontalGuideDragged = true;
            }
          }
          guidesChanged();
          break;
        }
      }
      if (bGuideHit) {
        invalidateGuides();
        break;
      }
      if (!bShift && !bCommand) {
        m_selectedVerticalGuides.clear();
        m_selectedHorizontalGuides.clear();
        invalidateGuides();
      }
      Window* w = windowAtPoint(p);
      if (!w) {
        if (!bCommand) clearSelection();
        break;
      }
      int zone = 0;
      if (std::find(m_selection.begin(), m_selection.end(), w) == m_selection.end()) {
        if (!bCommand && !bShift) clearSelection();
        addToSelection(w);
        m_bPressedOnSelection = false;
      } else {
        Window* containing = nullptr;
        for (Window* s : m_selection)
          if (absoluteRect(s).contains(p)) {
            containing = s;
            break;
          }
        m_bPressedOnSelection = true;
        if (!containing) {
          if (m_pMouseProxyWindow) m_pFrame->setMouseCapture(m_pMouseProxyWindow);
          break;
        }
        zone = getGripZone(containing, p);
      }
      pushUndoSnapshot();
      if (bCommand) {
        m_pSingleDragWindow = w;
        m_bSingleDragMoved = false;
        invalidateIndicatorArea();
      }
      m_dragStartRects.clear();
      for (Window* s : m_selection) m_dragStartRects[s] = absoluteRect(s);
      m_pressPoint = p;
      m_bDragging = true;
      m_nGripZone = zone;
      if (m_pMouseProxyWindow) m_pFrame->setMouseCapture(m_pMouseProxyWindow);
      break;
    }
    case 1: {  // left release
      m_bVerticalGuideDragged = m_bHorizontalGuideDragged = false;
      if (m_bRubberBandActive) {
        invalidateRubberBand();
        m_bRubberBandActive = m_bRubberBandEndValid = false;
        m_pRubberBandContainer = nullptr;
      }
      if (m_bDragging) {
        m_pressPoint = Point();
        m_bDragging = false;
      }
      m_nGripZone = 0;
      invalidateIndicatorArea();
      if (m_pSingleDragWindow && !m_bSingleDragMoved && m_bPressedOnSelection) {
        invalidateWindowDecoration(m_pSingleDragWindow);
        eraseValue(m_selection, m_pSingleDragWindow);
        selectionChanged();
      }
      m_pSingleDragWindow = nullptr;
      if (m_pMouseProxyWindow && m_pFrame->getCaptureWindow() == m_pMouseProxyWindow)
        m_pFrame->clearMouseCapture();
      break;
    }
    case 2: {  // left double click
      if (!bShift) {
        m_selectedVerticalGuides.clear();
        m_selectedHorizontalGuides.clear();
        clearSelection();
      }
      if (bOption) {
        m_horizontalGuides.push_back(p.y);
        m_selectedHorizontalGuides.insert(m_horizontalGuides.size() - 1);
      } else {
        m_verticalGuides.push_back(p.x);
        m_selectedVerticalGuides.insert(m_verticalGuides.size() - 1);
      }
      guidesChanged();
      break;
    }
    case 3:  // right press
      clearSelection();
      endPrompt();
      break;
    case 6: {  // move
      if (m_bShowCursorGuides) moveCursorGuides(p);
      for (int orientation = 0; orientation < 2; ++orientation) {
        const bool bDragged = orientation == 0 ? m_bVerticalGuideDragged : m_bHorizontalGuideDragged;
        std::vector<int>& guides = orientation == 0 ? m_verticalGuides : m_horizontalGuides;
        const size_t index = orientation == 0 ? m_nDraggedVerticalGuide : m_nDraggedHorizontalGuide;
        if (!bDragged || index >= guides.size()) continue;
        invalidateGuides();
        int pos = orientation == 0 ? p.x : p.y;
        DesignAidBase* aid = currentAid();
        if (aid && aid->isSnapToGuidesOn()) {
          for (Window* w : m_selection) {
            const Rect r = absoluteRect(w);
            const int nearEdge = orientation == 0 ? r.left : r.top;
            const int size = orientation == 0 ? r.width() : r.height();
            const int farEdge = orientation == 0 ? r.right : r.bottom;
            if (std::abs(pos - nearEdge) <= 4)
              pos = nearEdge;
            else if (std::abs(pos - (nearEdge + size / 2)) <= 4)
              pos = nearEdge + size / 2;
            else if (std::abs(pos - farEdge) <= 4)
              pos = farEdge;
          }
        }
        const int limit = (orientation == 0 ? m_pFrame->getSize().width : m_pFrame->getSize().height) - 1;
        guides[index] = std::max(0, std::min(limit, pos));
        guidesChanged();
        return;
      }
      if (m_bRubberBandActive) {
        invalidateRubberBand();
        m_rubberBandEnd = p;
        m_bRubberBandEndValid = true;
        invalidateRubberBand();
        if (bShift) return;
        invalidateSelectedDecorations();
        m_selection.clear();
        const Rect band = spanned(m_rubberBandAnchor, m_rubberBandEnd);
        const std::vector<Window*> candidates =
            m_pRubberBandContainer ? m_pRubberBandContainer->getChildren() : m_pFrame->getTopLevelWindows();
        for (Window* w : candidates) {
          if (!w || w->getDynamicLayout() == Window::LayoutCodeMadeNoGeometry || isOnNoSelectList(w)) continue;
          if (intersects(absoluteRect(w), band)) addToSelection(w);
        }
        selectionChanged();
        return;
      }
      if (m_bDragging) {
        invalidateSelectedDecorations();
        dragSelection(Point(p.x - m_pressPoint.x, p.y - m_pressPoint.y), bShift);
        invalidateSelectedDecorations();
        return;
      }
      if (m_bPromptActive && m_nPromptKind == PromptPlace) {
        Cursor(Cursor::PointingHand).apply();
        return;
      }
      updateHoverWindow();
      for (Window* w : m_selection) {
        if (!absoluteRect(w).contains(p)) continue;
        m_nGripZone = getGripZone(w, p);
        Cursor(kZoneCursors[m_nGripZone]).apply();
        return;
      }
      Cursor().apply();
      return;
    }
    default:  // right release, right double click, wheel, cursor update
      if (uType == 8) return;
      break;
  }
  if (!m_bKeepStatusMessage) updateStatusText();
}

void Design::dragSelection(const Point& delta, bool bShift) {
  if (m_dragStartRects.size() != m_selection.size()) return;
  int dx = delta.x, dy = delta.y;
  if (bShift && m_nGripZone == 0) {
    if (std::abs(dx) < std::abs(dy))
      dx = 0;
    else
      dy = 0;
  }
  std::vector<Window*> windows;
  if (m_pSingleDragWindow) {
    windows.push_back(m_pSingleDragWindow);
    m_bSingleDragMoved = true;
    invalidateIndicatorArea();
  } else {
    windows = m_selection;
  }
  DesignAidBase* aid = currentAid();
  const bool bSnap = aid && aid->isSnapToGuidesOn();
  const int zone = m_nGripZone;
  for (Window* w : windows) {
    auto it = m_dragStartRects.find(w);
    if (it == m_dragStartRects.end()) continue;
    const Rect s = it->second;
    const Point pa = w->getParent() ? w->getParent()->getAbsolutePosition() : Point(0, 0);
    const Point pp(s.left - pa.x, s.top - pa.y);
    const int width = s.width(), height = s.height();
    const int right = pp.x + width - 1, bottom = pp.y + height - 1;
    if (bSnap) {
      for (int axis = 0; axis < 2; ++axis) {
        std::vector<int> nears, centres, fars;
        const std::vector<int>& guides = axis == 0 ? m_verticalGuides : m_horizontalGuides;
        nears = centres = fars = guides;
        if (m_pSingleDragWindow) {
          for (Window* o : m_selection) {
            if (o == m_pSingleDragWindow || m_pSingleDragWindow->isAncestorOf(o)) continue;
            const Rect r = absoluteRect(o);
            const int n = axis == 0 ? r.left : r.top;
            const int sz = axis == 0 ? r.width() : r.height();
            nears.push_back(n);
            centres.push_back(n + sz / 2);
            fars.push_back(n + sz - 1);
          }
        }
        int& d = axis == 0 ? dx : dy;
        const int sNear = axis == 0 ? s.left : s.top;
        const int sSize = axis == 0 ? width : height;
        const int sFar = sNear + sSize - 1;
        const int c = sNear + sSize / 2;
        const int m = zone == 0 ? 1 : 2;
        for (int t : centres)
          if (std::abs(d + m * (c - t)) <= 5) d = m * (t - c);
        const bool bMovesNear = axis == 0 ? (zone == 1 || zone == 2 || zone == 3) : (zone == 1 || zone == 7 || zone == 8);
        const bool bMovesFar = axis == 0 ? (zone == 5 || zone == 6 || zone == 7) : (zone == 3 || zone == 4 || zone == 5);
        if (!bMovesNear)
          for (int t : fars)
            if (std::abs(sFar + d - t) <= 5) d = t - sFar;
        if (!bMovesFar)
          for (int t : nears)
            if (std::abs(sNear + d - t) <= 5) d = t - sNear;
      }
    }
    if (bShift && zone != 0) {
      dx += 5 - ((width + dx + 5) % 10);
      dy += 5 - ((height + dy + 5) % 10);
    }
    Point first, second;
    switch (zone) {
      case 0: first = Point(pp.x + dx, pp.y + dy); second = Point(right + dx, bottom + dy); break;
      case 1: first = Point(pp.x + dx, pp.y + dy); second = Point(right, bottom); break;
      case 2: first = Point(pp.x + dx, pp.y); second = Point(right, bottom); break;
      case 3: first = Point(pp.x + dx, pp.y); second = Point(right, bottom + dy); break;
      case 4: first = Point(pp.x, pp.y); second = Point(right, bottom + dy); break;
      case 5: first = Point(pp.x, pp.y); second = Point(right + dx, bottom + dy); break;
      case 6: first = Point(pp.x, pp.y); second = Point(right + dx, bottom); break;
      case 7: first = Point(pp.x, pp.y + dy); second = Point(right + dx, bottom); break;
      default: first = Point(pp.x, pp.y + dy); second = Point(right, bottom); break;
    }
    setWindowCorners(w, first, second, zone);
  }
}

void Design::setWindowCorners(Window* pWindow, Point first, Point second, int nZone) {
  if (!pWindow) return;
  invalidateWindowDecoration(pWindow);
  if (first.x > second.x) {
    if (nZone == 1 || nZone == 2 || nZone == 3)
      first.x = second.x;
    else
      second.x = first.x;
  }
  if (first.y > second.y) {
    if (nZone == 1 || nZone == 7 || nZone == 8)
      first.y = second.y;
    else
      second.y = first.y;
  }
  int w = second.x - first.x + 1;
  int h = second.y - first.y + 1;
  const bool bOption = isAltKeyDown();
  Window* parent = pWindow->getParent();
  int bw, bh, mx = 0, my = 0;
  if (parent && !bOption) {
    bw = parent->getWidth();
    bh = parent->getHeight();
  } else {
    bw = m_pFrame->getSize().width;
    bh = m_pFrame->getSize().height;
  }
  if (parent) {
    mx = -parent->getAbsolutePosition().x;
    my = -parent->getAbsolutePosition().y;
  }
  if (!bOption) {
    mx = std::max(mx, 0);
    my = std::max(my, 0);
  }
  int left, top;
  if (nZone != 0) {
    left = first.x < mx ? mx : std::min(first.x, bw - 1);
    top = first.y < my ? my : std::min(first.y, bh - 1);
    w = w <= 0 ? 1 : std::min(w, bw - left);
    h = h <= 0 ? 1 : std::min(h, bh - top);
  } else {
    w = w <= 0 ? 1 : std::min(w, bw);
    h = h <= 0 ? 1 : std::min(h, bh);
    left = first.x < mx ? mx : std::min(first.x, bw - w);
    top = first.y < my ? my : std::min(first.y, bh - h);
  }
  pWindow->setBounds(left, top, w, h);
  geometryChanged(true);
}

}  // namespace UI
