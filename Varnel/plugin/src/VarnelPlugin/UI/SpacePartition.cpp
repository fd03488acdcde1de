/*
 * Divides a window between two panels, stacked or side by side, with a draggable splitter between
 * them. A drag travels from the splitter's signal to the partition, which writes the ratio
 * parameter; the parameter's change signal then runs the layout, which places the splitter and
 * fits the panels around it. Without a parameter, the splitter's own place holds the split. The
 * children's shown states decide whether the splitter is visible and whether the partition itself
 * counts as shown. A partition is a panel too, so partitions can be nested.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/SpacePartition.h"

#include <algorithm>
#include <cstdlib>

#include "controller/Param.h"
#include "ui/core/Cursor.h"
#include "ui/core/Frame.h"
#include "ui/graphics/DrawContext.h"

namespace UI {

// ---- Splitter ------------------------------------------------------------------

PartitionSplitter::PartitionSplitter(Frame* frame, Window* parent, String name, int orientation, int halfThickness)
    : Window(frame, parent, std::move(name)), m_nOrientation(orientation), m_nHalfThickness(halfThickness) {
  setCursor(Cursor(orientation == PartitionStacked ? Cursor::ResizeUpDown : Cursor::ResizeLeftRight));
}

PartitionSplitter::~PartitionSplitter() = default;

// The partition's background shows through.
void PartitionSplitter::draw(DrawContext&) {}

bool PartitionSplitter::onMouseLeftPress(const Point& pt, unsigned) {
  if (m_pFrame) m_pFrame->setMouseCapture(this);
  // Kept in frame coordinates because the splitter moves under the mouse during the drag, which
  // would shift its local coordinates.
  m_pressPoint = localToFrame(pt);
  // The start position is the splitter's centre line, not its edge; setPosition and the split
  // position use the same convention.
  m_startPosition = m_nHalfThickness + (m_nOrientation == PartitionStacked ? m_rect.top : m_rect.left);
  return true;
}

bool PartitionSplitter::onMouseMove(const Point& pt, unsigned) {
  if (!m_pFrame || m_pFrame->getCaptureWindow() != this || !m_pressPoint.valid() || !m_startPosition.valid())
    return false;
  const Point now = localToFrame(pt);
  const int delta = m_nOrientation == PartitionStacked ? now.y - m_pressPoint.get().y : now.x - m_pressPoint.get().x;
  // Measured from the press, not from the last move, so a split held back by a minimum or a snap
  // does not build up an offset from the mouse.
  dragged(this, m_startPosition.get() + delta);
  moved();
  return true;
}

bool PartitionSplitter::onMouseLeftRelease(const Point&, unsigned) {
  // Clearing both values ends the drag: onMouseMove ignores moves until a new press has set them.
  if (m_pFrame && m_pFrame->getCaptureWindow() == this) {
    m_pFrame->clearMouseCapture();
    m_pressPoint = checked_value<Point>();
    m_startPosition = checked_value<int>();
  }
  return true;
}

bool PartitionSplitter::onMouseLeftDoubleClick(const Point&, unsigned) { return false; }

// Takes the centre line along the axis and converts it to the window's edge; the other coordinate
// stays as it is.
void PartitionSplitter::setPosition(int p) {
  if (m_nOrientation == PartitionStacked)
    Window::setPosition(m_rect.left, p - getHeight() / 2);
  else
    Window::setPosition(p - getWidth() / 2, m_rect.top);
}

// ---- Partition -----------------------------------------------------------------

SpacePartition::SpacePartition(Frame* frame, Window* parent, String name, int orientation,
                               std::shared_ptr<PartitionPanel> first, std::shared_ptr<PartitionPanel> second,
                               Controller::FloatParam* ratio)
    : PartitionPanel(frame, parent, std::move(name)), m_nOrientation(orientation), m_pRatio(ratio) {
  if (m_pRatio) {
    m_pRatio->valueChanged.connect(this, [this](const float&) { layoutChildren(); });
    // A parameter destroyed first is forgotten; the split then stays where it is.
    m_pRatio->getDestroyedSignal().connect(this, [this]() { m_pRatio = nullptr; });
  }
  m_pSplitter = new PartitionSplitter(frame, this, "Splitter", m_nOrientation, kSplitterHalfThickness);
  m_pSplitter->dragged.connect(this, [this](PartitionSplitter* s, int p) { onSplitterDragged(s, p); });
  if (m_nOrientation == PartitionStacked)
    m_pSplitter->setFixedHeight(kSplitterThickness);
  else
    m_pSplitter->setFixedWidth(kSplitterThickness);
  m_spFirst = std::move(first);
  m_spSecond = std::move(second);
  for (PartitionPanel* child : {m_spFirst.get(), m_spSecond.get()}) {
    if (!child) continue;
    child->shownChanged.connect(this, [this](bool) { onChildShownChanged(); });
    // Owned by the shared pointers, never by the window tree.
    child->setDeleteWithParent(false);
    child->setParent(this);
  }
  // A starting size, so that the first layout below has an extent to work with.
  setBounds(getRect().left, getRect().top, 650, 450);
  setShown((m_spFirst && m_spFirst->isShown()) || (m_spSecond && m_spSecond->isShown()));
  updateChildren();
}

SpacePartition::~SpacePartition() {
  // The children outlive the partition when their owner keeps them.
  for (PartitionPanel* child : {m_spFirst.get(), m_spSecond.get()})
    if (child && child->getParent() == this) child->setParent(nullptr);
}

int SpacePartition::getExtent() const { return m_nOrientation == PartitionStacked ? getHeight() : getWidth(); }

// Invalid for a missing child or one that reports no minimum, which callers treat as no limit.
checked_value<int> SpacePartition::childMinimum(const std::shared_ptr<PartitionPanel>& child) {
  if (!child) return checked_value<int>();
  return m_nOrientation == PartitionStacked ? child->getMinimumHeight() : child->getMinimumWidth();
}

void SpacePartition::writeRatio(float r) {
  if (m_pRatio) m_pRatio->setInOneGesture(r);
}

// The position is the splitter's centre, in pixels along the axis. Asking for the current position
// ends at once, with no layout and no ratio written. The callers here pass false for storeRatio,
// and layoutChildren also passes false for relayout, since it would otherwise call itself.
void SpacePartition::setSplitPosition(int p, bool relayout, bool storeRatio) {
  if (p == m_nSplitPosition) return;
  const int E = getExtent();
  const checked_value<int> min1 = childMinimum(m_spFirst);
  const checked_value<int> min2 = childMinimum(m_spSecond);
  const int lower = min1.valid() ? min1.get() + kSplitterHalfThickness : kSplitterHalfThickness;
  // With an extent of 450, minimums of 100 and a half thickness of 3, a request of 50 becomes 103
  // and one of 400 becomes 347; the bound after the snap lowers that to 346, leaving the second
  // child 450 - 346 - 4 = 100.
  int c = p < lower ? lower : std::min(p, E - kSplitterHalfThickness - (min2.valid() ? min2.get() : 0));
  // Lines this split up with the partner's when they are close. The partner is only read, and the
  // minimums are applied again below because the snap may have crossed one.
  if (partner && std::abs(c - partner->getSplitPosition()) < kSnapDistance) c = partner->getSplitPosition();
  // The second child gets E - c - 4 pixels: only this bound keeps its minimum.
  if (min1.valid()) c = std::max(c, min1.get() + kSplitterHalfThickness);
  // Comes last, so when the extent is too small for both minimums the second child keeps its own
  // and the first gives way.
  if (min2.valid()) c = std::min(c, E - kSplitterHalfThickness - 1 - min2.get());
  m_nSplitPosition = c;
  // Must come before the relayout: layoutChildren reads the ratio back and would otherwise return
  // the split to its old place.
  if (storeRatio && E != 0) writeRatio(static_cast<float>(c) / static_cast<float>(E));
  if (m_pSplitter) m_pSplitter->setPosition(c);
  if (relayout) layoutChildren();
}

void SpacePartition::setRatio(float r) {
  r = r < 0.0f ? 0.0f : r > 1.0f ? 1.0f : r;
  writeRatio(r);
  // Covers a partition without a parameter, where writeRatio does nothing and no signal starts a
  // layout. The cast truncates: 0.5 of 451 gives 225.
  setSplitPosition(static_cast<int>(r * static_cast<float>(getExtent())), true, false);
}

// Moves the split to the middle only when there is a parameter; without one the layout keeps the
// splitter's place.
void SpacePartition::resetRatio() {
  writeRatio(0.5f);
  layoutChildren();
}

void SpacePartition::updateChildren() {
  for (PartitionPanel* child : {m_spFirst.get(), m_spSecond.get()})
    if (child) child->setVisible(child->isShown());
  if (m_pSplitter)
    m_pSplitter->setVisible(m_spFirst && m_spFirst->isShown() && m_spSecond && m_spSecond->isShown());
  layoutChildren();
}

// With inclusive edges, a right edge of -1 against a left edge of 0 means an empty rectangle.
Rect SpacePartition::getSplitterRect() const { return m_pSplitter ? m_pSplitter->getRect() : Rect(0, -1, 0, -1); }

void SpacePartition::layoutChildren() {
  const int W = getWidth(), H = getHeight();
  const bool firstShown = m_spFirst && m_spFirst->isShown();
  const bool secondShown = m_spSecond && m_spSecond->isShown();
  if (firstShown && secondShown) {
    // Working from the ratio at each layout keeps the proportion when the partition is resized.
    // Nothing is written back, as this often runs inside the parameter's own change signal.
    if (m_pRatio) setSplitPosition(static_cast<int>(m_pRatio->get() * static_cast<float>(getExtent())), false, false);
    const bool stacked = m_nOrientation == PartitionStacked;
    // Across the axis the splitter spans the partition.
    if (stacked) {
      m_pSplitter->setFixedWidth(W);
      // Read from the splitter itself, so it is the position after clamping and snapping, and it
      // is also there when no parameter exists.
      const int c = m_pSplitter->getRect().top + m_pSplitter->getHeight() / 2;
      m_spFirst->setBounds(0, 0, W, c - kSplitterHalfThickness);
      // The first child ends just before the splitter and the second starts just after it. With a
      // half thickness of 3 and c = 200, the first covers 0 to 196 and the second starts at 204.
      m_spSecond->setBounds(0, c + kSplitterHalfThickness + 1, W, H - c - kSplitterHalfThickness - 1);
    } else {
      m_pSplitter->setFixedHeight(H);
      const int c = m_pSplitter->getRect().left + m_pSplitter->getWidth() / 2;
      m_spFirst->setBounds(0, 0, c - kSplitterHalfThickness, H);
      m_spSecond->setBounds(c + kSplitterHalfThickness + 1, 0, W - c - kSplitterHalfThickness - 1, H);
    }
  } else if (firstShown) {
    // A single shown child takes the whole area. With none shown, no bounds change.
    m_spFirst->setBounds(0, 0, W, H);
  } else if (secondShown) {
    m_spSecond->setBounds(0, 0, W, H);
  }
}

void SpacePartition::draw(DrawContext& dc) {
  // Painted before the children, and it is what fills the strip where the splitter draws nothing.
  dc.fillRect(getLocalRect(), 1, 0xFF000000u, getEffectiveAlpha());
  Window::draw(dc);
}

bool SpacePartition::onMouseLeftDoubleClick(const Point&, unsigned) { return false; }

void SpacePartition::onChildShownChanged() {
  // Passes the state upwards, so a partition whose children are both hidden counts as hidden in
  // the partition around it.
  setShown((m_spFirst && m_spFirst->isShown()) || (m_spSecond && m_spSecond->isShown()));
  updateChildren();
}

void SpacePartition::onSplitterDragged(PartitionSplitter*, int p) {
  if (getWidth() == 0 || getHeight() == 0) return;
  // With a parameter, the layout inside this call still reads the old ratio, so it is the write
  // below that finally moves the split.
  setSplitPosition(p, true, false);
  // The dragged position itself, before clamping and snapping: the layout
  // that the change triggers clamps and snaps again.
  const int E = getExtent();
  if (E != 0) writeRatio(static_cast<float>(p) / static_cast<float>(E));
  splitMoved();
}

// Along the axis the reporting children's minimums add up, with a splitter
// between them; never below 0, even when no child reports one.
checked_value<int> SpacePartition::getMinimumWidth() {
  const bool stacked = m_nOrientation == PartitionStacked;
  checked_value<int> result;
  int sum = 0;
  for (PartitionPanel* child : {m_spFirst.get(), m_spSecond.get()}) {
    if (!child) continue;
    const checked_value<int> m = child->getMinimumWidth();
    if (!m.valid()) continue;
    if (stacked)
      result = result.valid() ? std::max(result.get(), m.get()) : m.get();
    else
      sum += m.get() + kSplitterThickness;
  }
  // Each child adds one splitter thickness and one is taken off again: minimums of 100 and 150
  // give 250 plus a thickness, and a single 100 stays 100. Stacked, the wider child decides, and
  // the result is invalid if neither reports. Hidden children count as well.
  return stacked ? result : checked_value<int>(std::max(0, sum - kSplitterThickness));
}

checked_value<int> SpacePartition::getMinimumHeight() {
  const bool stacked = m_nOrientation == PartitionStacked;
  checked_value<int> result;
  int sum = 0;
  for (PartitionPanel* child : {m_spFirst.get(), m_spSecond.get()}) {
    if (!child) continue;
    const checked_value<int> m = child->getMinimumHeight();
    if (!m.valid()) continue;
    if (stacked)
      sum += m.get() + kSplitterThickness;
    else
      result = result.valid() ? std::max(result.get(), m.get()) : m.get();
  }
  return stacked ? checked_value<int>(std::max(0, sum - kSplitterThickness)) : result;
}

// Reaches nested partitions through the children. The next updateChildren sets this splitter from
// the children's shown states again.
void SpacePartition::setSplittersVisible(bool visible) {
  if (m_pSplitter) m_pSplitter->setVisible(visible);
  for (PartitionPanel* child : {m_spFirst.get(), m_spSecond.get()})
    if (child) child->setSplittersVisible(visible);
}

}  // namespace UI
