#include "ui/core/ScrollView.h"

#include <algorithm>

#include "ui/core/Canvas.h"
#include "ui/core/CreationHooks.h"
#include "ui/core/Frame.h"
#include "ui/core/ScrollBar.h"
#include "ui/core/Splitter.h"
#include "ui/graphics/DrawContext.h"

namespace UI {

ScrollView::ScrollView(Frame* frame, Window* parent, String name, int arrangement, int horizontalPolicy,
                       int verticalPolicy, ScrollBar* horizontalBar, ScrollBar* verticalBar,
                       checked_value<Borders::BorderStyle> borderStyle)
    : Window(frame, parent, std::move(name)),
      m_eArrangement(arrangement),
      m_nHorizontalPolicy(horizontalPolicy),
      m_nVerticalPolicy(verticalPolicy),
      m_borderStyle(borderStyle) {
  m_pBorders.reset(new Borders(this, m_borderStyle.value_or(Borders::None), checked_value<unsigned int>(),
                               checked_value<Rect>(getLocalRect())));

  CreationHooks* hooks = getCanvas() ? getCanvas()->getCreationHooks() : nullptr;
  if (horizontalBar) {
    horizontalBar->setParent(this);
    m_pHorizontalScrollBar = horizontalBar;
  } else if (hooks) {
    m_pHorizontalScrollBar =
        hooks->createScrollBar(m_pFrame, this, String("%1 Horizontal ScrollBar").Arg(getName()), OrientationHorizontal);
  }
  connectBar(m_pHorizontalScrollBar, true);
  if (verticalBar) {
    verticalBar->setParent(this);
    m_pVerticalScrollBar = verticalBar;
  } else if (hooks) {
    m_pVerticalScrollBar =
        hooks->createScrollBar(m_pFrame, this, String("%1 Vertical ScrollBar").Arg(getName()), OrientationVertical);
  }
  connectBar(m_pVerticalScrollBar, false);

  layoutScrollBars();
  setDynamicLayout(LayoutFactoryMade);
  setBounds(m_rect.left, m_rect.top, 100, 100);
}

ScrollView::~ScrollView() = default;

void ScrollView::connectBar(ScrollBar* bar, bool horizontal) {
  if (!bar) return;
  if (horizontal)
    bar->positionChanged.connect(this, [this](int p) { onHorizontalScrollBarMoved(p); });
  else
    bar->positionChanged.connect(this, [this](int p) { onVerticalScrollBarMoved(p); });
}

// ---- Sizes ------------------------------------------------------------------------

int ScrollView::horizontalBarHeight() const { return m_pHorizontalScrollBar ? m_pHorizontalScrollBar->getHeight() : 0; }
int ScrollView::verticalBarWidth() const { return m_pVerticalScrollBar ? m_pVerticalScrollBar->getWidth() : 0; }
int ScrollView::visibleHorizontalBarHeight() const {
  return m_pHorizontalScrollBar && m_pHorizontalScrollBar->isVisible() ? m_pHorizontalScrollBar->getHeight() : 0;
}
int ScrollView::visibleVerticalBarWidth() const {
  return m_pVerticalScrollBar && m_pVerticalScrollBar->isVisible() ? m_pVerticalScrollBar->getWidth() : 0;
}

int ScrollView::getViewportWidth(bool countVerticalBar) const {
  return getWidth() - (countVerticalBar ? verticalBarWidth() : 0) - 2 * m_nInset;
}

int ScrollView::getViewportHeight(bool countHorizontalBar) const {
  return getHeight() - (countHorizontalBar ? horizontalBarHeight() : 0) - 2 * m_nInset;
}

int ScrollView::maxX() const {
  return std::max(0, m_contentSize.width - (getWidth() - visibleVerticalBarWidth() - 2 * m_nInset));
}

int ScrollView::maxY() const {
  return std::max(0, m_contentSize.height - (getHeight() - visibleHorizontalBarHeight() - 2 * m_nInset));
}

Size ScrollView::getScrollExtent() const { return Size(maxX() + 1, maxY() + 1); }

int ScrollView::findEntry(const Window* window) const {
  for (size_t i = 0; i < m_entries.size(); ++i)
    if (m_entries[i].window == window) return static_cast<int>(i);
  return -1;
}

// ---- Setters ----------------------------------------------------------------------

void ScrollView::setBorderStyle(checked_value<Borders::BorderStyle> style) {
  m_borderStyle = style;
  m_pBorders->setStyle(style.value_or(Borders::None));
  m_nInset = m_borderStyle.valid() && m_pBorders->getStyle() == Borders::ShadowFromTop ? 2 : 0;
  invalidate();
}

void ScrollView::setBorderType(Borders::BorderStyle style) {
  m_pBorders->setStyle(style);
  m_nInset = m_borderStyle.valid() && style == Borders::ShadowFromTop ? 2 : 0;
  invalidate();
}

void ScrollView::setBorderColor(checked_value<unsigned int> color) {
  m_pBorders->setColor(color);
  invalidate();
}

void ScrollView::setHorizontalScrollBarPolicy(int policy) {
  if (policy == m_nHorizontalPolicy) return;
  m_nHorizontalPolicy = policy;
  layoutScrollBars();
}

void ScrollView::setVerticalScrollBarPolicy(int policy) {
  if (policy == m_nVerticalPolicy) return;
  m_nVerticalPolicy = policy;
  layoutScrollBars();
}

void ScrollView::setScrollBarEndReserve(int horizontal, int vertical) {
  m_nHorizontalBarEndReserve = horizontal;
  m_nVerticalBarEndReserve = vertical;
  layoutScrollBars();
}

void ScrollView::setScrollBarMargin(int margin) {
  m_nScrollBarMargin = margin;
  layoutScrollBars();
}

void ScrollView::setContentSize(const Size& size) {
  if (m_eArrangement != Free || size == m_contentSize) return;
  m_contentSize = size;
  clampScrollPosition(m_scrollPosition);
  updateLayout();
}

void ScrollView::setContentPadding(int width, int height) {
  if (width == m_contentPadding.width && height == m_contentPadding.height) return;
  m_contentPadding = Size(width, height);
  updateLayout();
}

void ScrollView::setMinimumCrossSize(checked_value<int> size) {
  if (size == m_minimumCrossSize) return;
  m_minimumCrossSize = size;
  updateLayout();
}

void ScrollView::setReservedSpace(checked_value<int> width, checked_value<int> height) {
  m_reservedWidth = width;
  m_reservedHeight = height;
  updateLayout();
}

void ScrollView::clampScrollPosition(Point& position) const {
  position.x = std::max(0, std::min(position.x, maxX()));
  position.y = std::max(0, std::min(position.y, maxY()));
}

void ScrollView::setScrollPosition(const Point& position) {
  Point p = position;
  clampScrollPosition(p);
  if (p == m_scrollPosition) return;
  m_scrollPosition = p;
  updateLayout();
}

void ScrollView::scrollBy(int dx, int dy) {
  setScrollPosition(Point(m_scrollPosition.x + dx, m_scrollPosition.y + dy));
}

namespace {

// The scroll coordinate that shows [lo, hi] in a viewport of length V at s.
int scrollToShow(int s, int V, int lo, int hi) {
  const int end = hi + 1;
  const int len = end - lo;
  if ((lo >= s && end <= s + V) || (lo <= s && end >= s + V)) return s;
  if (lo < s) return len < V ? lo : end - V;
  return len >= V ? lo : end - V;
}

}  // namespace

void ScrollView::ensureVisible(value_range<int> xRange, value_range<int> yRange) {
  const int viewW = getWidth() - visibleVerticalBarWidth() - 2 * m_nInset;
  const int viewH = getHeight() - visibleHorizontalBarHeight() - 2 * m_nInset;
  setScrollPosition(Point(scrollToShow(m_scrollPosition.x, viewW, xRange.min, xRange.max),
                          scrollToShow(m_scrollPosition.y, viewH, yRange.min, yRange.max)));
}

void ScrollView::ensureChildVisible(Window* window) {
  const int i = findEntry(window);
  if (i < 0) return;
  const Point at = m_entries[static_cast<size_t>(i)].position;
  ensureVisible(value_range<int>(at.x, at.x + window->getWidth() - 1),
                value_range<int>(at.y, at.y + window->getHeight() - 1));
}

// ---- Entries ----------------------------------------------------------------------

void ScrollView::insertChild(unsigned index, Window* window, const Point& position, bool visible) {
  if (index > m_entries.size() || !window) return;
  Entry entry;
  entry.window = window;
  entry.position = position;
  entry.visible = visible;
  m_entries.insert(m_entries.begin() + index, entry);
  updateLayout();
}

void ScrollView::insertChildWithLimits(unsigned index, Window* window, checked_value<int> minimum,
                                       checked_value<int> maximum) {
  if (index > m_entries.size() || !window) return;
  Entry entry;
  entry.window = window;
  entry.minimumSize = minimum;
  entry.maximumSize = maximum;
  m_entries.insert(m_entries.begin() + index, entry);
  if (Splitter* splitter = dynamic_cast<Splitter*>(window))
    splitter->moved.connect(this, [this](Splitter* s, int p) { onSplitterMoved(s, p); });
  updateLayout();
}

void ScrollView::setChildPosition(Window* window, const Point& position) {
  const int i = findEntry(window);
  if (i < 0) return;
  m_entries[static_cast<size_t>(i)].position = position;
  updateLayout();
}

void ScrollView::setChildVisible(Window* window, bool visible) {
  const int i = findEntry(window);
  if (i < 0 || m_entries[static_cast<size_t>(i)].visible == visible) return;
  m_entries[static_cast<size_t>(i)].visible = visible;
  updateLayout();
}

checked_value<unsigned int> ScrollView::indexOfChild(const Window* window) const {
  const int i = findEntry(window);
  return i < 0 ? checked_value<unsigned int>() : checked_value<unsigned int>(static_cast<unsigned>(i));
}

void ScrollView::removeChildAt(unsigned index) {
  if (index >= m_entries.size()) return;
  m_entries.erase(m_entries.begin() + index);
  updateLayout();
}

void ScrollView::removeAllChildren() {
  m_entries.clear();
  updateLayout();
}

// ---- Layout -----------------------------------------------------------------------

void ScrollView::decideScrollBars(bool& h, bool& v) const {
  const int W = getWidth(), H = getHeight(), I2 = 2 * m_nInset;
  const int hbar = horizontalBarHeight(), vbar = verticalBarWidth();
  const int CW = m_contentSize.width, CH = m_contentSize.height;
  if (m_nHorizontalPolicy != Automatic) {
    h = m_nHorizontalPolicy == Always;
    v = m_nVerticalPolicy != Automatic ? m_nVerticalPolicy == Always : CH > H - (h ? hbar : 0) - I2;
  } else if (m_nVerticalPolicy != Automatic) {
    v = m_nVerticalPolicy == Always;
    h = CW > W - (v ? vbar : 0) - I2;
  } else {
    const bool hf = CW > W - I2;
    const bool vf = CH > H - I2;
    h = CW > W - (vf ? vbar : 0) - I2;
    v = CH > H - (hf ? hbar : 0) - I2;
  }
}

void ScrollView::layoutScrollBars() {
  bool h = false, v = false;
  decideScrollBars(h, v);
  const int W = getWidth(), H = getHeight(), I = m_nInset, E = m_nScrollBarMargin;
  const int hbar = horizontalBarHeight(), vbar = verticalBarWidth();
  const int vwn = v ? vbar : 0;
  int VHn = H - 2 * I;
  if (h && m_pHorizontalScrollBar) {
    const int VWn = W - vwn - 2 * I;
    m_pHorizontalScrollBar->show();
    m_pHorizontalScrollBar->raise();
    m_pHorizontalScrollBar->setBounds(I + E, H - E - I - hbar, VWn - 2 * E - m_nHorizontalBarEndReserve, hbar);
    m_pHorizontalScrollBar->setRange(value_range<int>(0, m_contentSize.width - VWn), m_scrollPosition.x,
                                     VWn - m_nHorizontalBarEndReserve - I);
    VHn = H - hbar - 2 * I;
  } else if (m_pHorizontalScrollBar) {
    m_pHorizontalScrollBar->hide();
  }
  if (v && m_pVerticalScrollBar) {
    m_pVerticalScrollBar->show();
    m_pVerticalScrollBar->raise();
    m_pVerticalScrollBar->setBounds(W - vbar - E - I, I + E, vbar, VHn - 2 * E - m_nVerticalBarEndReserve);
    m_pVerticalScrollBar->setRange(value_range<int>(0, m_contentSize.height - VHn), m_scrollPosition.y,
                                   VHn - m_nVerticalBarEndReserve - I);
  } else if (m_pVerticalScrollBar) {
    m_pVerticalScrollBar->hide();
  }
}

void ScrollView::computeContentSize() {
  if (m_bLayoutSuspended || (m_eArrangement != VerticalStack && m_eArrangement != HorizontalRow)) return;
  const int W = getWidth(), H = getHeight(), I2 = 2 * m_nInset;
  int total = 0;
  if (m_eArrangement == HorizontalRow) {
    for (const Entry& e : m_entries) total += e.window->getWidth();
    total += m_contentPadding.width;
    int height = H - (W < total ? horizontalBarHeight() : 0) - I2 - m_reservedHeight.value_or(0);
    if (m_minimumCrossSize.valid()) height = std::max(height, m_minimumCrossSize.get());
    m_contentSize = Size(total, height);
  } else {
    for (const Entry& e : m_entries) total += e.window->getHeight();
    total += m_contentPadding.height;
    int width = W - (H < total ? verticalBarWidth() : 0) - I2 - m_reservedWidth.value_or(0);
    if (m_minimumCrossSize.valid()) width = std::max(width, m_minimumCrossSize.get());
    m_contentSize = Size(width, total);
  }
  clampScrollPosition(m_scrollPosition);
}

void ScrollView::arrangeEntries() {
  if (m_bLayoutSuspended || (m_eArrangement != VerticalStack && m_eArrangement != HorizontalRow)) return;
  const int W = getWidth(), H = getHeight(), I = m_nInset;
  if (m_eArrangement == HorizontalRow) {
    int rowHeight = H - visibleHorizontalBarHeight() - 2 * I - m_reservedHeight.value_or(0);
    if (m_minimumCrossSize.valid()) rowHeight = std::max(rowHeight, m_minimumCrossSize.get());
    int x = 0;
    for (size_t i = 0; i < m_entries.size(); ++i) {
      Window* w = m_entries[i].window;
      w->setBounds(w->getRect().left, w->getRect().top, w->getWidth(), rowHeight);
      m_entries[i].position = Point(x, I);
      x += w->getWidth();
    }
  } else {
    int columnWidth = W - visibleVerticalBarWidth() - 2 * I - m_reservedWidth.value_or(0);
    if (m_minimumCrossSize.valid()) columnWidth = std::max(columnWidth, m_minimumCrossSize.get());
    int y = I;
    for (size_t i = 0; i < m_entries.size(); ++i) {
      Window* w = m_entries[i].window;
      w->setBounds(w->getRect().left, w->getRect().top, columnWidth, w->getHeight());
      m_entries[i].position = Point(I, y);
      y += w->getHeight();
    }
  }
}

void ScrollView::updateLayout() {
  if (m_bLayoutSuspended) return;
  computeContentSize();
  layoutScrollBars();
  arrangeEntries();
  const int sx = m_scrollPosition.x, sy = m_scrollPosition.y, I2 = 2 * m_nInset;
  const Rect viewport(sx, sx + getWidth() - 1 - visibleVerticalBarWidth() - I2 - m_reservedWidth.value_or(0), sy,
                      sy + getHeight() - 1 - visibleHorizontalBarHeight() - I2);
  for (size_t i = 0; i < m_entries.size(); ++i) {
    const Entry entry = m_entries[i];
    Window* w = entry.window;
    if (!entry.visible) {
      w->hide();
      continue;
    }
    const int width = w->getWidth(), height = w->getHeight();
    const Rect content(entry.position.x, entry.position.x + width - 1, entry.position.y,
                       entry.position.y + height - 1);
    if (Rect::intersect(content, viewport).isEmpty()) {
      w->hide();
    } else {
      w->setBounds(entry.position.x - sx, entry.position.y - sy, width, height);
      w->show();
    }
  }
}

void ScrollView::onSplitterMoved(Splitter* splitter, int position) {
  if (m_eArrangement != VerticalStack && m_eArrangement != HorizontalRow) return;
  const int i = findEntry(splitter);
  if (i <= 0) return;
  const Entry& before = m_entries[static_cast<size_t>(i) - 1];
  Window* prev = before.window;
  const bool stack = m_eArrangement == VerticalStack;
  const int size = stack ? prev->getHeight() : prev->getWidth();
  const int at = stack ? m_entries[static_cast<size_t>(i)].position.y - m_scrollPosition.y
                       : m_entries[static_cast<size_t>(i)].position.x - m_scrollPosition.x;
  int wanted = size + (position - at);
  wanted = std::max(wanted, before.minimumSize.value_or(1));
  if (before.maximumSize.valid()) wanted = std::min(wanted, before.maximumSize.get());
  if (wanted == size) return;
  if (stack)
    prev->setBounds(prev->getRect().left, prev->getRect().top, prev->getWidth(), wanted);
  else
    prev->setBounds(prev->getRect().left, prev->getRect().top, wanted, prev->getHeight());
  updateLayout();
}

void ScrollView::onHorizontalScrollBarMoved(int position) { setScrollPosition(Point(position, m_scrollPosition.y)); }

void ScrollView::onVerticalScrollBarMoved(int position) { setScrollPosition(Point(m_scrollPosition.x, position)); }

// ---- Window operations -------------------------------------------------------------

void ScrollView::draw(DrawContext& dc) {
  const Rect savedClip = dc.getClip();
  const bool bordered = m_borderStyle.valid() && m_pBorders->getStyle() != Borders::None;
  if (bordered) {
    const Rect r = getContextRect();
    const int I = m_nInset;
    dc.setClip(Rect::intersect(savedClip, Rect(r.left + I, r.right - I, r.top + I, r.bottom - I)));
  }
  Window::draw(dc);
  if (bordered) {
    dc.setClip(savedClip);
    m_pBorders->draw(dc);
  }
}

void ScrollView::onChildRemoved(Window* child) {
  if (m_pFrame && m_pFrame->isDestroying()) return;
  // A bar that goes is forgotten, never used again.
  if (child == m_pHorizontalScrollBar) m_pHorizontalScrollBar = nullptr;
  if (child == m_pVerticalScrollBar) m_pVerticalScrollBar = nullptr;
  const int i = findEntry(child);
  if (i >= 0) m_entries.erase(m_entries.begin() + i);
  updateLayout();
}

void ScrollView::onEnabledChanged(bool enabled) {
  if (m_pHorizontalScrollBar) m_pHorizontalScrollBar->setEnabled(enabled);
  if (m_pVerticalScrollBar) m_pVerticalScrollBar->setEnabled(enabled);
}

void ScrollView::layoutChildren() {
  clampScrollPosition(m_scrollPosition);
  updateLayout();
  m_pBorders->setRect(getLocalRect());
}

bool ScrollView::onMouseWheel(const Point& pt, int delta, unsigned modifiers) {
  if (!m_pVerticalScrollBar || m_nVerticalPolicy == Never || !m_pFrame) return false;
  const Point barPoint = pt + m_posAbsolute - m_pVerticalScrollBar->getAbsolutePosition();
  const bool handled = m_pFrame->deliverMouseEvent(MouseWheel, m_pVerticalScrollBar, barPoint, modifiers, delta);
  scrolled(m_scrollPosition);
  return handled;
}

}  // namespace UI
