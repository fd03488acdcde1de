/*
 * Keeps a tree of windows in step with the frame that shows it: a window with a parent sits in
 * that parent's child list, one without is a top-level window of its frame. Bounds are relative to
 * the parent; absolute positions and combined alpha are cached, so a move, a new parent or a new
 * group alpha is pushed down the subtree. Visible changes end as rectangles handed to the frame.
 * Drawing walks the child list in order, so later children cover earlier ones. The canvas is
 * reached through the frame, and a window without a frame falls back to defaults.
 */
#include "ui/core/Window.h"

#include <algorithm>

#include "TsBase/Util/PropertyTypes.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/graphics/DrawContext.h"

namespace UI {

namespace {

const char* const kToolTip = "ToolTip";
const char* const kColor = "Color";

}  // namespace

Window::Window(Frame* frame, Window* parent, String name) : Object(std::move(name)), m_pFrame(frame), m_pParent(parent) {
  Canvas* canvas = getCanvas();
  if (canvas) setStyleSheet(canvas->getStyleSheet());
  addStyleClass("Window");
  const unsigned defaultColor = m_pFrame ? m_pFrame->getDefaultWindowColor() : 0u;
  // Set directly, because the colour property's change signal is connected only at the end of this
  // constructor.
  m_uColor = defaultColor;

  // From here on other objects can see this window, yet no derived constructor has run: a hook
  // such as the parent's onChildAdded meets a plain Window.
  if (m_pParent)
    m_pParent->addChild(this);
  else if (m_pFrame)
    m_pFrame->addTopLevelWindow(this);
  if (m_pFrame) m_pFrame->windowCreated(this);

  if (m_pParent) propagateSubtreeAlpha(this, m_pParent->m_uSubtreeAlpha);
  updateAbsolutePosition();

  addStyledProperty<String>(kToolTip, Util::PropertyTypeName::StringType(), String(""));
  addStyledProperty<unsigned>(kColor, Util::PropertyTypeName::Color(), defaultColor);
  addStyledProperty<String>("UndoPrefix", Util::PropertyTypeName::StringType(), String(""));
  addStyledProperty<String>("UndoUnits", Util::PropertyTypeName::StringType(), String(""));
  getPropertyChangedSignal(kColor).connect(this, [this]() { updateColorProperty(); });
}

// The order matters: the repaint request needs the parent chain and position, listeners of the
// destroying signal still find the tree intact, then the children go, and the links to parent and
// frame are cut last.
Window::~Window() {
  if (m_bDestroying) return;
  if (m_pFrame && isShowing()) m_pFrame->invalidateRect(getFrameRect(), true);
  m_bDestroying = true;
  m_sigDestroying();

  // The list is read afresh on each pass, since a child's destructor takes the child out of it.
  while (!m_children.empty()) {
    Window* child = m_children.back();
    if (child->m_bDeleteWithParent) {
      delete child;
      // A child that did not take itself out (already being destroyed) is dropped here.
      if (!m_children.empty() && m_children.back() == child) removeChild(child);
    } else {
      // With both arguments null the child keeps its frame and becomes a top-level window there.
      child->setParent(nullptr, nullptr);
      if (!m_children.empty() && m_children.back() == child) removeChild(child);
    }
  }

  if (m_pParent) {
    Window* parent = m_pParent;
    // The derived parts of this object are already gone, so onChildRemoved may compare the pointer
    // or use Window members but must not treat it as its former class.
    parent->removeChild(this);
    parent->onChildRemoved(this);
  }
  if (m_pFrame) m_pFrame->forgetWindow(this, true);
  // A text cache root must not outlive its window: fonts look owners up
  // through the canvas's roots while they draw.
  if (Canvas* canvas = getCanvas()) canvas->setTextCacheRoot(this, false);
}

// ---- Tree ------------------------------------------------------------------

Canvas* Window::getCanvas() const { return m_pFrame ? m_pFrame->getCanvas() : nullptr; }

void Window::addChild(Window* child) {
  m_children.push_back(child);
  auto it = m_childrenByName.find(child->getName());
  if (it == m_childrenByName.end()) {
    m_childrenByName.emplace(child->getName(), child);
  } else {
    // Tolerated: the index keeps naming the first child.
    (void)String("There is already a child window of %1 named %2").Arg(getName()).Arg(child->getName());
  }
  onChildAdded(child);
}

// The name entry goes only if it refers to this very child; removing a later namesake leaves the
// first one findable.
void Window::removeChild(Window* child) {
  auto it = std::find(m_children.begin(), m_children.end(), child);
  if (it != m_children.end()) m_children.erase(it);
  auto named = m_childrenByName.find(child->getName());
  if (named != m_childrenByName.end() && named->second == child) m_childrenByName.erase(named);
}

// Moves the whole subtree. The old frame must be told to forget the window beforehand, while
// m_pFrame still names it, as setParent does.
void Window::setFrame(Frame* frame) {
  for (Window* child : m_children) child->setFrame(frame);
  m_pFrame = frame;
  if (m_pFrame) m_pFrame->registerWindow(this);
}

// A null frame means the new parent's frame or, without a parent, the current one. A refused move
// returns silently and changes nothing.
void Window::setParent(Window* newParent, Frame* newFrame) {
  if (!newFrame) newFrame = newParent ? newParent->m_pFrame : m_pFrame;
  if (newParent == m_pParent && newFrame == m_pFrame) return;
  if (newParent == this) return;
  if (newParent && newParent->m_pFrame != newFrame) return;
  // A window cannot move into its own subtree.
  if (newParent && isAncestorOf(newParent)) return;

  // Marks the old place for repainting while position and frame still describe it.
  invalidate();
  const bool frameChanged = newFrame != m_pFrame;
  if (frameChanged && m_pFrame) {
    // Descendants change frame too, so the old tab order loses the whole subtree; the remaining
    // windows keep their order.
    std::vector<Window*> order = m_pFrame->getTabOrder();
    order.erase(std::remove_if(order.begin(), order.end(), [this](Window* w) { return isAncestorOf(w, true); }),
                order.end());
    m_pFrame->setTabOrder(order);
  }
  if (m_pParent) {
    Window* parent = m_pParent;
    parent->removeChild(this);
    parent->onChildRemoved(this);
  }
  if (m_pFrame) m_pFrame->forgetWindow(this, frameChanged);

  setFrame(newFrame);
  m_pParent = newParent;
  if (newParent)
    newParent->addChild(this);
  else if (newFrame)
    newFrame->addTopLevelWindow(this);

  if (m_pParent) propagateSubtreeAlpha(this, m_pParent->m_uSubtreeAlpha);
  // The bounds themselves are kept and now count from the new parent: local (10, 5) under a parent
  // at (100, 40) becomes absolute (110, 45).
  updateAbsolutePosition();
}

Window* Window::getChild(unsigned index) const { return index < m_children.size() ? m_children[index] : nullptr; }

Window* Window::findChild(const String& name) const {
  auto it = m_childrenByName.find(name);
  return it == m_childrenByName.end() ? nullptr : it->second;
}

bool Window::hasChild(const Window* child) const {
  return std::find(m_children.begin(), m_children.end(), child) != m_children.end();
}

bool Window::isAncestorOf(const Window* other, bool inclusive) const {
  if (!other) return false;
  if (other == this) return inclusive;
  for (const Window* w = other->m_pParent; w; w = w->m_pParent)
    if (w == this) return true;
  return false;
}

checked_value<unsigned> Window::indexOfChild(const Window* child) const {
  auto it = std::find(m_children.begin(), m_children.end(), child);
  if (it == m_children.end()) return checked_value<unsigned>();
  return checked_value<unsigned>(static_cast<unsigned>(it - m_children.begin()));
}

// 0 is also the answer for a window that is not found or has neither parent nor frame.
unsigned Window::getIndexInParent() const {
  if (m_pParent) return m_pParent->indexOfChild(this).value_or(0u);
  if (m_pFrame) return m_pFrame->getTopLevelIndex(const_cast<Window*>(this)).value_or(0u);
  return 0;
}

// Places the window directly above the sibling, or on top of all when the sibling is null or not
// in the list: in A, B, C, raising A over B gives B, A, C.
void Window::raise(Window* sibling) {
  if (!m_pParent) {
    if (m_pFrame) m_pFrame->raiseTopLevelWindow(this, sibling);
  } else {
    ChildList& list = m_pParent->m_children;
    auto self = std::find(list.begin(), list.end(), this);
    if (self == list.end()) return;
    list.erase(self);
    // Searched only after the erase, which invalidates iterators into the list.
    auto at = sibling ? std::find(list.begin(), list.end(), sibling) : list.end();
    if (at == list.end())
      list.push_back(this);
    else
      list.insert(at + 1, this);
  }
  invalidate();
  if (sibling) sibling->invalidate();
}

// The mirror of raise: directly below the sibling, or at the bottom without one. In A, B, C,
// lowering C under B gives A, C, B.
void Window::lower(Window* sibling) {
  if (!m_pParent) {
    if (m_pFrame) m_pFrame->lowerTopLevelWindow(this, sibling);
  } else {
    ChildList& list = m_pParent->m_children;
    auto self = std::find(list.begin(), list.end(), this);
    if (self == list.end()) return;
    list.erase(self);
    auto at = sibling ? std::find(list.begin(), list.end(), sibling) : list.end();
    if (at == list.end())
      list.insert(list.begin(), this);
    else
      list.insert(at, this);
  }
  invalidate();
  if (sibling) sibling->invalidate();
}

// Children not made by the factory stay, but are searched in turn for factory-made ones below
// them.
void Window::deleteFactoryChildren() {
  for (size_t i = m_children.size(); i-- > 0;) {
    // Deleting one child can take others out as well, so the index is checked again.
    if (i >= m_children.size()) continue;
    Window* child = m_children[i];
    if (child->m_bCreatedByFactory) {
      delete child;
    } else {
      child->deleteFactoryChildren();
    }
  }
}

void Window::deleteOrDetachChildren() {
  for (size_t i = m_children.size(); i-- > 0;) {
    if (i >= m_children.size()) continue;
    Window* child = m_children[i];
    if (child->m_bDeleteWithParent)
      delete child;
    else
      child->setParent(nullptr, nullptr);
  }
}

// ---- Geometry --------------------------------------------------------------

Rect Window::getFrameRect() const {
  // Right and bottom edges are inclusive: x 20 with width 10 covers 20 to 29.
  return Rect(m_posAbsolute.x, m_posAbsolute.x + getWidth() - 1, m_posAbsolute.y, m_posAbsolute.y + getHeight() - 1);
}

Rect Window::getContextRect() const {
  Rect r = getFrameRect();
  return m_pFrame ? r.offset(m_pFrame->getDrawOffset()) : r;
}

Rect Window::getVisibleFrameRect() const {
  Rect r = getFrameRect();
  for (const Window* w = m_pParent; w; w = w->m_pParent) r = Rect::intersect(r, w->getFrameRect());
  return r;
}

// Builds on the parent's cached position, which must be current; hence each window is updated
// before its children.
void Window::updateAbsolutePosition() {
  m_posAbsolute = Point(m_rect.left, m_rect.top);
  if (m_pParent) m_posAbsolute = m_posAbsolute + m_pParent->m_posAbsolute;
  for (Window* child : m_children) child->updateAbsolutePosition();
}

// The other sizing and positioning methods end here. A locked dimension silently keeps its present
// value, whatever the caller passes.
void Window::setBounds(int x, int y, int width, int height) {
  if (m_bFixedWidth) width = getWidth();
  if (m_bFixedHeight) height = getHeight();
  const bool moved = x != m_rect.left || y != m_rect.top;
  // Unchanged bounds stop here, so setting them again does not trigger a new layout.
  if (!moved && width == getWidth() && height == getHeight()) return;

  const Rect oldRect = getFrameRect();
  m_rect = Rect(x, x + width - 1, y, y + height - 1);
  // Must precede layoutChildren and the new frame rectangle, which rely on the absolute position.
  // A pure resize leaves all positions as they are.
  if (moved) updateAbsolutePosition();
  if ((m_bFocused || m_bContainsFocus) && m_pFrame) m_pFrame->updateFocusIndicator();
  layoutChildren();

  // A hidden window has been laid out by now; only the repaint is skipped.
  if (!m_bVisible || !m_pFrame || !isShowing()) return;
  const Rect newRect = getFrameRect();
  // Separate old and new areas are marked one by one, so that the space between them is not
  // repainted; overlapping ones are merged.
  if (Rect::intersect(oldRect, newRect).isEmpty()) {
    m_pFrame->invalidateRect(oldRect, true);
    m_pFrame->invalidateRect(newRect, true);
  } else {
    m_pFrame->invalidateRect(Rect::unite(oldRect, newRect), true);
  }
}

// Takes frame coordinates: x 60 under a parent at absolute 50 becomes local 10.
void Window::setFrameBounds(int x, int y, int width, int height) {
  if (m_pParent) {
    x -= m_pParent->m_posAbsolute.x;
    y -= m_pParent->m_posAbsolute.y;
  }
  setBounds(x, y, width, height);
}

// The point names the chosen corner or the centre. For x 100 and width 40, a right anchor gives
// left 60 and the centre gives left 80; an unknown anchor counts as top left.
void Window::setPosition(int x, int y, int anchor) {
  const int w = getWidth();
  const int h = getHeight();
  int left = x, top = y;
  switch (anchor) {
    case AnchorTopRight: left = x - w; break;
    case AnchorBottomLeft: top = y - h; break;
    case AnchorBottomRight:
      left = x - w;
      top = y - h;
      break;
    case AnchorCentre:
      left = x - w / 2;
      top = y - h / 2;
      break;
    default: break;
  }
  setBounds(left, top, w, h);
}

// The lock is lifted first, because setBounds would otherwise put the old width back.
void Window::setFixedWidth(int width) {
  if (width != getWidth()) {
    m_bFixedWidth = false;
    setBounds(m_rect.left, m_rect.top, width, getHeight());
  }
  m_bFixedWidth = true;
}

void Window::setFixedHeight(int height) {
  if (height != getHeight()) {
    m_bFixedHeight = false;
    setBounds(m_rect.left, m_rect.top, getWidth(), height);
  }
  m_bFixedHeight = true;
}

void Window::setFixedSize(int width, int height) {
  if (width != getWidth() || height != getHeight()) {
    m_bFixedWidth = false;
    m_bFixedHeight = false;
    setBounds(m_rect.left, m_rect.top, width, height);
  }
  m_bFixedWidth = true;
  m_bFixedHeight = true;
}

void Window::restoreLayoutSize() { setBounds(m_rect.left, m_rect.top, m_layoutRect.width(), m_layoutRect.height()); }

// ---- Visibility, enabling, focus ---------------------------------------------

bool Window::isShowing(const Window* stopAt) const {
  for (const Window* w = this; w; w = w->m_pParent) {
    if (!w->m_bVisible) return false;
    // The walk ends just below stopAt, whose own flag is not consulted. If stopAt is no ancestor,
    // the walk goes on to the root.
    if (w->m_pParent == stopAt && stopAt) return true;
  }
  return true;
}

bool Window::isEnabledWithAncestors(const Window* stopAt) const {
  for (const Window* w = this; w; w = w->m_pParent) {
    if (!w->m_bEnabled) return false;
    if (w->m_pParent == stopAt && stopAt) return true;
  }
  return true;
}

void Window::show() {
  if (m_bVisible) return;
  m_bVisible = true;
  onShow();
  if ((m_bFocused || m_bContainsFocus) && m_pFrame) m_pFrame->updateFocusIndicator();
  invalidate();
  m_sigVisibilityChanged(true);
}

void Window::hide() {
  if (!m_bVisible) return;
  // Read before the flag is cleared; afterwards isShowing is false, which is also why the repaint
  // request below is forced.
  const bool wasShowing = isShowing();
  m_bVisible = false;
  onHide();
  if ((m_bFocused || m_bContainsFocus) && m_pFrame) m_pFrame->setFocus(nullptr);
  if (wasShowing) invalidate(checked_value<Rect>(), false, true);
  m_sigVisibilityChanged(false);
}

void Window::setEnabled(bool enabled) {
  if (enabled == m_bEnabled) return;
  m_bEnabled = enabled;
  onEnabledChanged(enabled);
  if (!enabled && m_pFrame && m_pFrame->getFocusWindow() == this) m_pFrame->setFocus(nullptr);
  // A press held on this window or inside it ends: the capture holder gets the release notice.
  if (!enabled && m_pFrame) {
    for (const Window* w = m_pFrame->getCaptureWindow(); w; w = w->m_pParent) {
      if (w != this) continue;
      m_pFrame->setMouseCapture(nullptr);
      break;
    }
  }
  invalidate();
}

void Window::setFocused(bool focused) {
  if (focused == m_bFocused) return;
  m_bFocused = focused;
  // Sets or clears the flag on all ancestors. When focus moves between windows, the loser must be
  // told first, or its call would clear the flag on ancestors shared with the new holder.
  for (Window* w = m_pParent; w; w = w->m_pParent) w->m_bContainsFocus = focused;
  if (focused)
    onFocusGained();
  else
    onFocusLost();
  invalidate();
}

// ---- Opacity -----------------------------------------------------------------

unsigned char Window::combineAlpha(unsigned char x, unsigned char y) {
  // Subtracts the missing opacity of one value from the other, so 255 changes nothing: 200 with
  // 155 gives 200 - 100 = 100, and 100 with 100 gives -55, held at 0.
  const int v = static_cast<int>(x) - (255 - static_cast<int>(y));
  return static_cast<unsigned char>(std::max(0, std::min(255, v)));
}

// Group alpha passes down to descendants, while a window's own alpha enters only its own effective
// value.
void Window::propagateSubtreeAlpha(Window* window, unsigned char parentSubtree) {
  window->m_uSubtreeAlpha = combineAlpha(window->m_uGroupAlpha, parentSubtree);
  window->m_uEffectiveAlpha = combineAlpha(window->m_uSubtreeAlpha, window->m_uOwnAlpha);
  for (Window* child : window->m_children) propagateSubtreeAlpha(child, window->m_uSubtreeAlpha);
}

void Window::setAlpha(unsigned char alpha) {
  if (alpha == m_uOwnAlpha) return;
  m_uOwnAlpha = alpha;
  m_uEffectiveAlpha = combineAlpha(m_uSubtreeAlpha, alpha);
  onAlphaChanged(alpha);
  if (m_bVisible) invalidate();
}

void Window::setGroupAlpha(unsigned char alpha) {
  if (alpha == m_uGroupAlpha) return;
  m_uGroupAlpha = alpha;
  propagateSubtreeAlpha(this, m_pParent ? m_pParent->m_uSubtreeAlpha : static_cast<unsigned char>(255));
  invalidate();
}

// ---- Invalidation and drawing ---------------------------------------------------

void Window::invalidate(checked_value<Rect> rect, bool frameRelative, bool force) {
  if (!m_pFrame) return;
  if (!force && !isShowing()) return;
  Rect r;
  // No rectangle means the whole window. A frame-relative one is passed on unclipped; a local one
  // is shifted to frame coordinates and cut to the window.
  if (!rect.valid())
    r = getFrameRect();
  else if (frameRelative)
    r = rect.get();
  else
    r = Rect::intersect(rect.get().offset(m_posAbsolute), getFrameRect());
  m_pFrame->invalidateRect(r, true);
}

// Without a rectangle this repaints the whole frame, not just this window.
void Window::repaintNow(checked_value<Rect> rect) {
  if (!m_pFrame) return;
  const Rect r = rect.valid() ? rect.get().offset(m_posAbsolute) : m_pFrame->getRect();
  m_pFrame->invalidateRect(r, false);
  m_pFrame->paintNow(true);
}

void Window::notifyPaletteChanged(bool recursive) {
  if (recursive)
    for (size_t i = 0; i < m_children.size(); ++i) m_children[i]->notifyPaletteChanged(true);
  onPaletteChanged();
  if (m_bVisible) invalidate();
}

Rect Window::getVisibleClip(DrawContext& dc) const { return Rect::intersect(dc.getClip(), getContextRect()); }

bool Window::isChildDrawable(const Window* child, const Rect& clip) const {
  // A skipped child takes its subtree with it, even if only its own alpha, which descendants do
  // not inherit, made it transparent.
  if (!child->m_bVisible || child->m_uEffectiveAlpha == 0) return false;
  const Rect meet = Rect::intersect(child->getContextRect(), clip);
  return meet.width() >= 1 && meet.height() >= 1;
}

void Window::draw(DrawContext& dc) {
  const Rect visibleArea = getVisibleClip(dc);
  // A child may change the list while drawing; walk by index.
  for (size_t i = 0; i < m_children.size(); ++i) {
    Window* child = m_children[i];
    if (isChildDrawable(child, visibleArea)) drawChild(dc, child);
  }
}

void Window::drawChild(DrawContext& dc, Window* child) {
  Canvas* canvas = getCanvas();
  if (canvas) canvas->pushDrawingWindow(child);
  // A destructor does the pop, so the canvas's stack of drawing windows stays balanced even when a
  // draw throws.
  struct PopOnExit {
    Canvas* canvas;
    Window* child;
    ~PopOnExit() {
      if (canvas) canvas->popDrawingWindow(child);
    }
  } popOnExit{canvas, child};

  const Rect savedClip = dc.getClip();
  Rect clip = savedClip;
  if (child->m_pParent) clip = Rect::intersect(clip, child->m_pParent->getContextRect());
  const Point savedOrigin = dc.getOrigin();
  const Point drawOffset = m_pFrame ? m_pFrame->getDrawOffset() : Point();
  // The origin moves to the child's top left corner, so that its draw can work in local
  // coordinates.
  dc.setOrigin(child->m_posAbsolute + drawOffset);
  // The clip can only shrink on the way down, which keeps a child inside its parent and the area
  // being painted.
  dc.setClip(Rect::intersect(clip, child->getContextRect()));
  struct RestoreOnExit {
    DrawContext& dc;
    Rect clip;
    Point origin;
    ~RestoreOnExit() {
      dc.setClip(clip);
      dc.setOrigin(origin);
    }
  } restoreOnExit{dc, savedClip, savedOrigin};
  child->draw(dc);
}

// ---- Tool tips, properties, palette --------------------------------------------

String Window::getToolTipText() const {
  const Window* source = m_pToolTipOwner ? m_pToolTipOwner : this;
  return source->getProperty<String>(kToolTip).value_or(String());
}

bool Window::hasToolTip() const {
  const Window* source = m_pToolTipOwner ? m_pToolTipOwner : this;
  // A dynamic tool tip counts even while its text is empty.
  return !getToolTipText().IsEmpty() || source->m_bDynamicToolTip;
}

unsigned Window::getColor() const { return getProperty<unsigned>(kColor).value_or(0u); }

checked_value<unsigned int> Window::getPaletteColor(const String& name) const {
  Canvas* canvas = getCanvas();
  return canvas ? canvas->getPaletteColor(name) : checked_value<unsigned int>();
}

checked_value<unsigned char> Window::getPaletteAlpha(const String& name) const {
  Canvas* canvas = getCanvas();
  return canvas ? canvas->getPaletteAlpha(name) : checked_value<unsigned char>();
}

checked_value<bool> Window::getPaletteBool(const String& name) const {
  Canvas* canvas = getCanvas();
  return canvas ? canvas->getPaletteBool(name) : checked_value<bool>();
}

checked_value<int> Window::getPaletteInt(const String& name) const {
  Canvas* canvas = getCanvas();
  return canvas ? canvas->getPaletteInt(name) : checked_value<int>();
}

// Without a frame the text comes back untranslated.
String Window::translate(const String& text, const String& context) const {
  return m_pFrame ? m_pFrame->translate(text, context) : text;
}

void Window::setMetric(unsigned index, int value, bool notify) {
  // Grows the list on demand and fills gaps with 0: index 3 on an empty list makes four entries.
  if (m_metrics.size() < static_cast<size_t>(index) + 1) m_metrics.resize(static_cast<size_t>(index) + 1, 0);
  m_metrics[index] = value;
  if (notify) onMetricChanged(index, value);
}

void Window::setAcceptedDragTypes(const std::set<String>& types) {
  m_acceptedDragTypes = types;
  if (m_pFrame) m_pFrame->registerWindow(this);
}

}  // namespace UI
