#include "ui/design/WindowTreeView.h"

#include <algorithm>

#include "ui/core/Frame.h"
#include "ui/design/mode/Design.h"
#include "ui/graphics/DrawContext.h"
#include "ui/widgets/controls/PushButton.h"

namespace UI {

namespace {

constexpr unsigned kLineColor = 0xFF000000u;

Point centreOf(const Window* w) {
  const Rect& r = w->getRect();
  return Point(r.left + w->getWidth() / 2, r.top + w->getHeight() / 2);
}

void moveTo(Window* w, int x, int y) { w->setBounds(x, y, w->getWidth(), w->getHeight()); }

}  // namespace

WindowTreeView::WindowTreeView(Frame* frame, Window* parent, const String& name, Design* design)
    : Window(frame, parent, name), m_pDesign(design) {}

WindowTreeView::~WindowTreeView() {
  if (m_uSelectTimer && getFrame()) getFrame()->removeTimer(m_uSelectTimer);
  m_watches.clear();
  for (WindowButton& entry : m_children) entry.button.reset();
  for (WindowButton& entry : m_siblings) entry.button.reset();
  m_pParentButton.reset();
  m_pTargetButton.reset();
}

std::shared_ptr<PushButton> WindowTreeView::makeButton(Window* window, bool target) {
  const String name = String(target ? "%1 target button" : "%1 selection button").Arg(window->getName());
  auto button = std::make_shared<PushButton>(getFrame(), this, name, window->getName(), checked_value<String>());
  // Held by the view's pointers alone.
  button->setDeleteWithParent(false);
  button->clicked.connect(this, [this, window]() { selectWindow(window); });
  return button;
}

void WindowTreeView::setTargetWindow(Window* window) {
  if (!window) return;
  m_pTarget = window;
  releaseButtons();
  m_pTargetButton = makeButton(window, true);
  rebuild();
}

void WindowTreeView::releaseButtons() {
  m_pTargetButton.reset();
  m_pParentButton.reset();
  for (WindowButton& entry : m_siblings) entry.button.reset();
  for (WindowButton& entry : m_children) entry.button.reset();
}

void WindowTreeView::selectWindow(Window* window) {
  // The selection rebuilds this view, destroying the button whose click
  // is being handled; it waits until that click has returned.
  m_pPendingSelection = window;
  if (!m_uSelectTimer && getFrame()) m_uSelectTimer = getFrame()->addTimer(this, 0, true);
}

void WindowTreeView::onTimer(unsigned timerId) {
  if (timerId != m_uSelectTimer) return;
  m_uSelectTimer = 0;
  Window* window = m_pPendingSelection;
  m_pPendingSelection = nullptr;
  if (window && m_pDesign) m_pDesign->selectWindow(window);
}

void WindowTreeView::fillRow(std::vector<WindowButton>& row, Window* of) {
  const unsigned count = of->getChildCount();
  row.resize(count);
  for (unsigned i = 0; i < count; ++i) {
    row[i].window = of->getChild(i);
    row[i].button = makeButton(row[i].window, false);
    watch(row[i].window);
  }
}

void WindowTreeView::rebuild() {
  if (!m_pTarget) return;
  m_watches.clear();
  watch(m_pTarget);
  m_pParent = m_pTarget->getParent();
  if (m_pParent) {
    watch(m_pParent);
    m_pParentButton = makeButton(m_pParent, false);
    fillRow(m_siblings, m_pParent);
  } else {
    m_siblings.clear();
  }
  fillRow(m_children, m_pTarget);
  layoutButtons();
}

void WindowTreeView::watch(Window* window) {
  m_watches.emplace_back(window->getDestroyingSignal().connect(this, [this, window]() { forget(window); }));
}

void WindowTreeView::forget(Window* window) {
  if (m_pPendingSelection == window) m_pPendingSelection = nullptr;
  if (window == m_pTarget) {
    releaseButtons();
    m_pTarget = nullptr;
    m_pParent = nullptr;
    m_siblings.clear();
    m_children.clear();
    invalidate();
    return;
  }
  if (window == m_pParent) {
    m_pParentButton.reset();
    m_pParent = nullptr;
  }
  for (std::vector<WindowButton>* row : {&m_siblings, &m_children}) {
    for (WindowButton& entry : *row) {
      if (entry.window != window) continue;
      entry.window = nullptr;
      entry.button.reset();
    }
  }
  invalidate();
}

void WindowTreeView::layoutChildren() {
  if (!m_pTarget) return;
  setTargetWindow(m_pTarget);
}

void WindowTreeView::layoutButtons() {
  if (!m_pTargetButton) return;
  const int W = getWidth();
  const int H = getHeight();
  if (m_pParentButton) {
    const int w = m_pParentButton->getWidth();
    moveTo(m_pParentButton.get(), W / 2 - w / 2, m_pParentButton->getRect().top);
    moveTo(m_pParentButton.get(), m_pParentButton->getRect().left, H / 4);
  }
  layoutRow(m_siblings, (2 * H) / 4, m_pTargetButton.get());
  layoutRow(m_children, (3 * H) / 4, nullptr);
}

void WindowTreeView::layoutRow(const std::vector<WindowButton>& row, int y, PushButton* anchor) {
  const int W = getWidth();
  auto centre = [W, y](PushButton* b) { moveTo(b, W / 2 - b->getWidth() / 2, y); };
  PushButton* previous = nullptr;
  bool hiding = false;
  if (anchor) centre(anchor);
  for (const WindowButton& entry : row) {
    PushButton* b = entry.button.get();
    if (!b) continue;
    const int w = b->getWidth();
    if (hiding) {
      b->hide();
      continue;
    }
    if (!anchor) {
      centre(b);
      anchor = b;
      continue;
    }
    if (!previous) {
      moveTo(b, anchor->getRect().left - kGap - w, y);
      previous = b;
      continue;
    }
    const Rect& p = previous->getRect();
    const Rect& a = anchor->getRect();
    if (p.left < a.left) {
      const int x = p.left - kGap - w;
      if (x > 0) {
        moveTo(b, x, y);
      } else if (x < 0) {
        moveTo(b, a.right + kGap, y);
      } else {
        hiding = true;
      }
    } else if (p.left > a.left) {
      if (p.right + w + kGap < W) {
        moveTo(b, p.right + kGap, y);
      } else {
        hiding = true;
      }
    } else {
      hiding = true;
    }
    if (hiding) {
      b->hide();
      continue;
    }
    previous = b;
  }
}

void WindowTreeView::drawConnection(DrawContext& dc, const Window* from, const Window* to) {
  dc.drawLine(centreOf(from), centreOf(to), kLineColor, true, 255);
}

void WindowTreeView::draw(DrawContext& dc) {
  dc.fillRect(Rect(0, getWidth() - 1, 0, getHeight() - 1), 0, kLineColor, 255);
  if (m_pParentButton) {
    for (const WindowButton& entry : m_siblings)
      if (entry.button && entry.button->isVisible()) drawConnection(dc, m_pParentButton.get(), entry.button.get());
    if (m_pTargetButton) drawConnection(dc, m_pParentButton.get(), m_pTargetButton.get());
  }
  if (m_pTargetButton) {
    for (const WindowButton& entry : m_children)
      if (entry.button && entry.button->isVisible()) drawConnection(dc, m_pTargetButton.get(), entry.button.get());
  }
  Window::draw(dc);
}

}  // namespace UI
