/*
 * Collects the dirty rectangles of a frame and paints them. invalidateRect clips new areas and
 * merges them into m_dirtyRects; paint copies that list, draws background, windows and overlays
 * for each rectangle, then presents the copy once. paintRect adds one area and paints without
 * emptying the list. Before drawing, paint compares the host's scale with the context's and, when
 * they differ, invalidates the frame and notifies its windows.
 */
#include <cmath>

#include "TsBase/Util/Random.h"
#include "ui/core/Cursor.h"
#include "ui/core/DrawingScope.h"
#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Window.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/HotDraw.h"
#include "ui/graphics/MemoryDrawContext.h"

namespace UI {

namespace {

// Edges are inclusive: 0 to 9 is 10 wide, and 0 to -1 is empty. The 64-bit arithmetic keeps
// far-apart coordinates from overflowing, and the sign test keeps two negative extents from
// multiplying to a positive area.
uint64_t areaOf(const Rect& r) {
  const int64_t w = static_cast<int64_t>(r.right) - r.left + 1;
  const int64_t h = static_cast<int64_t>(r.bottom) - r.top + 1;
  if (w < 0 || h < 0) return 0;
  return static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
}

bool isEmptyRect(const Rect& r) { return r.right < r.left || r.bottom < r.top; }

Rect intersectRects(const Rect& a, const Rect& b) {
  Rect r(std::max(a.left, b.left), std::min(a.right, b.right), std::max(a.top, b.top),
         std::min(a.bottom, b.bottom));
  // Disjoint inputs give one fixed empty rectangle of area 0 instead of inverted edges.
  if (isEmptyRect(r)) return Rect(0, -1, 0, -1);
  return r;
}

// An empty input is left out because its edges would stretch the result: uniting 0 to -1 with 50
// to 59 would otherwise start at 0.
Rect uniteRects(const Rect& a, const Rect& b) {
  if (isEmptyRect(a)) return b;
  if (isEmptyRect(b)) return a;
  return Rect(std::min(a.left, b.left), std::max(a.right, b.right), std::min(a.top, b.top),
              std::max(a.bottom, b.bottom));
}

Util::Random& flashRandom() {
  static Util::Random random;
  return random;
}

// Restores the painting flag, also when a window's drawing throws.
class PaintingScope {
 public:
  PaintingScope(bool& painting, bool& textOnly, bool savedTextOnly)
      : m_painting(painting), m_textOnly(textOnly), m_savedTextOnly(savedTextOnly) {
    m_painting = true;
  }
  ~PaintingScope() {
    m_painting = false;
    m_textOnly = m_savedTextOnly;
  }
  PaintingScope(const PaintingScope&) = delete;
  PaintingScope& operator=(const PaintingScope&) = delete;

 private:
  // Outlives the flag on both sides: it is built before the constructor body sets painting and
  // destroyed after the destructor body clears it.
  DrawingScope m_drawing;
  bool& m_painting;
  bool& m_textOnly;
  bool m_savedTextOnly;
};

}  // namespace

void Frame::invalidateRect(const Rect& rect, bool bDrawNow) {
  const Rect r = intersectRects(rect, m_rect);
  if (isEmptyRect(r)) return;
  const uint64_t a = areaOf(r);
  int target = -1;
  std::vector<size_t> removed;
  for (size_t i = 0; i < m_dirtyRects.size(); ++i) {
    const Rect& d = m_dirtyRects[i];
    // Growing by one pixel lets rectangles that merely touch count as neighbours.
    const Rect grown(d.left - 1, d.right + 1, d.top - 1, d.bottom + 1);
    if (areaOf(intersectRects(grown, r)) == 0) continue;
    const Rect u = uniteRects(d, r);
    // Merges only while the union stays below twice the summed areas. Two 10 by 10 squares side by
    // side unite to 200, below 400, and merge; touching at a corner they unite to 400 and stay
    // apart.
    if (areaOf(u) >= 2 * (areaOf(d) + a)) continue;
    // The first match becomes the target, and later matches are folded into it and listed for
    // removal. Each is tested against the new area, not against the grown target.
    if (target < 0) {
      m_dirtyRects[i] = u;
      target = static_cast<int>(i);
    } else {
      m_dirtyRects[static_cast<size_t>(target)] = uniteRects(m_dirtyRects[static_cast<size_t>(target)], d);
      removed.push_back(i);
    }
  }
  if (target >= 0) {
    // The indices ascend and all lie above target, so erasing from the back keeps the remaining
    // ones and target valid.
    for (size_t k = removed.size(); k-- > 0;) m_dirtyRects.erase(m_dirtyRects.begin() + static_cast<std::ptrdiff_t>(removed[k]));
  } else {
    m_dirtyRects.push_back(r);
  }
  if (m_pNativeView && m_pHostWindow) {
    // The host window's view shows it on its next display pass.
    (void)bDrawNow;
    m_pHostWindow->invalidateRect(r);
  }
}

void Frame::paintRect(const Rect& rect) {
  const Rect r = intersectRects(rect, m_rect);
  if (isEmptyRect(r)) return;
  // Added without merging. Since the paint below does not consume, the area stays dirty for a
  // later consuming paint, and other areas already listed are drawn too.
  m_dirtyRects.push_back(r);
  paint(false);
}

MemoryDrawContext* Frame::getMemoryDrawContext() const { return dynamic_cast<MemoryDrawContext*>(m_pDrawContext); }

bool Frame::shouldFlash() const { return hotDrawModePermitsFlash(hotDrawMode); }

void Frame::paint(bool bConsume) {
  if (m_dirtyRects.empty() || !m_pDrawContext || !m_bDrawEnabled) return;
  if (m_pHostWindow) {
    const float hostScale = static_cast<float>(m_pHostWindow->getBackingScaleFactor());
    const float contextScale = m_pDrawContext->getScaleFactor();
    // Done before the list is copied, so the area this invalidates is painted in the same pass.
    if (hostScale != contextScale || std::isnan(hostScale) || std::isnan(contextScale)) scaleFactorDidChange();
  }
  const bool bSavedTextOnly = hotDrawTextOnly;
  PaintingScope scope(m_bPainting, hotDrawTextOnly, bSavedTextOnly);

  bool bFlash = shouldFlash();
  if (bConsume) {
    // When the hot draw settings differ from those of the last consuming paint, the list is
    // replaced by the whole frame and this pass draws plainly, without flash or text-only mode.
    if (bFlash != m_bHotDrawFlash || hotDrawMode != m_nHotDrawMode || hotDrawTextOnly != m_bHotDrawTextOnly) {
      m_bHotDrawFlash = bFlash;
      m_nHotDrawMode = hotDrawMode;
      m_bHotDrawTextOnly = hotDrawTextOnly;
      m_dirtyRects.assign(1, m_rect);
      bFlash = false;
      hotDrawTextOnly = false;
    }
  } else {
    // A non-consuming paint is plain as well and leaves the remembered settings alone.
    bFlash = false;
    hotDrawTextOnly = false;
  }
  const bool bFlashAreas = bFlash && !bSavedTextOnly;

  // Design mode settles its state before the areas are taken: what a switch
  // repaints is painted now, and no switch falls between two dirty rectangles.
  if (m_pDesign) m_pDesign->updateActiveState();
  const std::vector<Rect> snapshot = m_dirtyRects;
  // Emptied before drawing, so an area invalidated while a window draws stays listed for the next
  // paint. The loop runs over the copy and is not disturbed.
  if (bConsume) m_dirtyRects.clear();

  DrawContext& dc = *m_pDrawContext;
  dc.setSize(m_size, getBackingScaleFactor());
  const Rect bounds(0, m_size.width - 1, 0, m_size.height - 1);
  for (const Rect& dirty : snapshot) {
    const Rect clip = intersectRects(dirty, bounds);
    dc.setClip(clip);
    dc.setOrigin(Point(0, 0));
    if (m_backgroundImage) {
      const bool bSameSize =
          m_backgroundImage->getWidth() == m_size.width && m_backgroundImage->getHeight() == m_size.height;
      // The colour is needed only where an image of another size may leave part of the clip
      // uncovered.
      if (!bSameSize && m_backgroundColor.valid()) dc.fillRect(clip, 1, m_backgroundColor.get(), 255);
      dc.drawDIBits(m_backgroundImage.get(), clip, Point(clip.left, clip.top), 255);
    } else if (m_backgroundColor.valid()) {
      dc.fillRect(clip, 1, m_backgroundColor.get(), 255);
    }
    // The size is read again at each step, so the index stays in range if drawing changes the
    // list.
    for (size_t i = 0; i < m_topLevelWindows.size(); ++i) {
      Window* w = m_topLevelWindows[i];
      if (!w || !w->isVisible() || w->getEffectiveAlpha() == 0) continue;
      const Rect& wr = w->getRect();
      const Point& p = w->getAbsolutePosition();
      // Position comes from the absolute point, extent from the window's rectangle: edges 5 to 14
      // at x 100 become 100 to 109.
      const Rect abs(p.x, p.x + (wr.right - wr.left), p.y, p.y + (wr.bottom - wr.top));
      if (areaOf(intersectRects(abs, clip)) == 0) continue;
      w->drawChild(dc, w);
      // Drawing a window may leave another clip and origin behind, so both are reset for what
      // follows.
      dc.setClip(clip);
      dc.setOrigin(Point(0, 0));
    }
    if (bFlashAreas) {
      const unsigned n = flashRandom().NextInt() % 205;
      // The random part lands in bits 16 to 23: n = 100 gives 150, or 0x96, and the colour
      // 0xFF960000. Each dirty rectangle draws its own number, so repeated repaints show as
      // changing tints.
      dc.fillRect(clip, 1, 0xFF000000u + (50u + n) * 0x10000u, 255);
    }
    if (m_pDesign) {
      dc.setClip(clip);
      dc.setOrigin(Point(0, 0));
      m_pDesign->draw(dc);
    }
  }
  dc.present(snapshot, m_pNativeView, m_pHostWindow ? m_pHostWindow->getPresentTarget() : nullptr);
  if (m_pNativeView && m_pHostWindow) {
    m_pHostWindow->onFramePainted();
    m_pHostWindow->painted();
  }
}

void Frame::notifyScaleChange(Window* pWindow) {
  if (!pWindow) return;
  for (size_t i = pWindow->getChildCount(); i-- > 0;) {
    // The count is checked again because a notified child may have changed the list. Children are
    // handled before their parent, so layoutChildren runs once they have taken the new scale.
    if (i < pWindow->getChildCount()) notifyScaleChange(pWindow->getChild(static_cast<unsigned>(i)));
  }
  pWindow->onScaleFactorChanged();
  pWindow->layoutChildren();
}

void Frame::scaleFactorDidChange() {
  invalidateRect(Rect(0, m_size.width - 1, 0, m_size.height - 1), true);
  for (size_t i = 0; i < m_topLevelWindows.size(); ++i) notifyScaleChange(m_topLevelWindows[i]);
}

}  // namespace UI
