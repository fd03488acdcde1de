/*
 * Lays windows out in a row and reorders them while one is dragged. A press stores the entry's
 * position as both press and drag position and captures the mouse; a move shifts the window, swaps
 * it with a neighbour once its centre passes an edge and starts a slide for that neighbour; the
 * release clears the drag, emits windowMoved after a real move and lays out again. The entries and
 * the two positions must agree, so code that erases an entry for good calls entryErased
 * afterwards.
 */
#include "app/session/OrderedWindows.h"

#include <algorithm>

#include "TsBase/Util/PropertyTypes.h"
#include "ui/core/Frame.h"
#include "ui/core/WindowAnimator.h"

namespace UI {

namespace {
const char* const kOverlap = "Window Overlap";
}  // namespace

OrderedWindows::OrderedWindows(Frame* frame, Window* parent, const String& name)
    : Window(frame, parent, name), m_pSlide(std::make_unique<Slide>()) {
  addStyleClass("OrderedWindows");
  // Without a frame there is no animator, and AnimateSlide then puts the window at its goal at
  // once.
  m_pAnimator = frame ? frame->getWindowAnimator() : nullptr;
  addStyledProperty<unsigned int>(kOverlap, Util::PropertyTypeName::UInt(), 0u);
  getPropertyChangedSignal(kOverlap).connect(this, [this]() { LayoutWindows(); });
}

OrderedWindows::~OrderedWindows() = default;

// Returned as int so that LayoutWindows subtracts it in signed arithmetic; an unset property
// counts as 0.
int OrderedWindows::overlap() const {
  return static_cast<int>(getProperty<unsigned int>(kOverlap).value_or(0u));
}

int OrderedWindows::sumOfWidths(unsigned int first, unsigned int last) const {
  int sum = 0;
  for (unsigned int i = first; i <= last && i < m_entries.size(); ++i) sum += m_entries[i].window->getWidth();
  return sum;
}

void OrderedWindows::AddWindow(Window* window, checked_value<unsigned int> key) {
  InsertEntry(window, key.valid() ? key.get() : GetEntryCount());
  LayoutWindows();
}

void OrderedWindows::InsertEntry(Window* window, unsigned int key) {
  auto at = std::find_if(m_entries.begin(), m_entries.end(), [key](const Entry& e) { return e.key >= key; });
  m_entries.insert(at, Entry{window, key, true});
}

// Places each window from its left neighbour's rectangle, so it has to go left to right. The
// dragged window is skipped, as it follows the pointer; the window after it therefore starts from
// the one before the dragged one. With windows 100 wide, no overlap and position 1 dragged, entry
// 2 gets 100 + (99 + 1) = 200, right being the last pixel inside.
void OrderedWindows::LayoutWindows() {
  const bool dragging = m_dragPosition.valid();
  const unsigned int dragged = dragging ? m_dragPosition.get() : 0u;
  for (unsigned int i = 0; i < m_entries.size(); ++i) {
    if (dragging && i == dragged) continue;
    Window* w = m_entries[i].window;
    int x = 0;
    if (i > 0) {
      Window* previous = m_entries[i - 1].window;
      int base = previous->getRect().left;
      if (dragging && i - 1 == dragged) base = i == 1 ? 0 : m_entries[i - 2].window->getRect().right + 1;
      x = previous->getWidth() + base - overlap();
    }
    const Rect& r = w->getRect();
    w->setBounds(x, r.top, r.width(), r.height());
  }
  invalidate();
}

OrderedWindows::Entry OrderedWindows::GetEntry(unsigned int position) const {
  return position < m_entries.size() ? m_entries[position] : Entry();
}

// Shifts the keys between the two places by one, so that InsertEntry finds the right place by key.
// With keys 0 1 2 3, moving position 3 to 1 turns keys 1 and 2 into 2 and 3, and the window goes
// in before them with key 1. This relies on keys that match positions. A target past the end puts
// the window last.
void OrderedWindows::MoveEntry(unsigned int from, unsigned int to) {
  const unsigned int count = GetEntryCount();
  if (from == to || from >= count) return;
  Window* w = m_entries[from].window;
  if (to < from) {
    for (unsigned int i = to; i < from; ++i) ++m_entries[i].key;
  } else {
    for (unsigned int i = from + 1; i < std::min(to + 1, count); ++i) --m_entries[i].key;
  }
  m_entries.erase(m_entries.begin() + from);
  InsertEntry(w, to);
}

void OrderedWindows::MoveWindow(unsigned int from, unsigned int to) {
  if (from < GetEntryCount()) MoveEntry(from, to);
}

void OrderedWindows::RemoveWindowAt(unsigned int position) {
  if (position >= m_entries.size()) return;
  m_entries.erase(m_entries.begin() + position);
  entryErased(position);
}

void OrderedWindows::RemoveWindow(Window* window) {
  auto it = std::find_if(m_entries.begin(), m_entries.end(), [window](const Entry& e) { return e.window == window; });
  if (it == m_entries.end()) return;
  const auto position = static_cast<unsigned int>(it - m_entries.begin());
  m_entries.erase(it);
  entryErased(position);
}

void OrderedWindows::RemoveAllWindows() {
  if (m_entries.empty()) return;
  m_entries.clear();
  entryErased(0);
}

// With press position 1 and drag position 3, erasing entry 2 ends the drag and erasing entry 4
// does not.
void OrderedWindows::entryErased(unsigned int position) {
  if (!m_pressPosition.valid()) return;
  // Later entries leave the drag's positions as they were.
  if (position > std::max(m_pressPosition.get(), m_dragPosition.value_or(0u))) return;
  // The positions no longer name the windows they named: the drag ends
  // without a move, and the windows go back into their slots.
  m_pressPosition = checked_value<unsigned int>();
  // Unset before LayoutWindows, which would otherwise leave out the entry at this position.
  m_dragPosition = checked_value<unsigned int>();
  m_inFlight.clear();
  if (Frame* frame = getFrame())
    if (frame->getCaptureWindow() == this) frame->clearMouseCapture();
  LayoutWindows();
}

checked_value<int> OrderedWindows::GetPreviousSwapEdge(unsigned int position) const {
  if (position >= m_entries.size()) return checked_value<int>();
  return checked_value<int>(sumOfWidths(0, position) - kSwapMargin);
}

checked_value<int> OrderedWindows::GetNextSwapEdge(unsigned int position) const {
  if (position >= m_entries.size()) return checked_value<int>();
  // Handled apart, because position - 1 would wrap around in unsigned arithmetic and sum all the
  // widths.
  if (position == 0) return checked_value<int>(kSwapMargin);
  return checked_value<int>(sumOfWidths(0, position - 1) + kSwapMargin);
}

bool OrderedWindows::onMouseLeftPress(const Point& pt, unsigned) {
  if (m_pressPosition.valid()) return false;
  for (unsigned int i = 0; i < m_entries.size(); ++i) {
    Window* w = m_entries[i].window;
    const Rect& r = w->getRect();
    if (!r.contains(pt)) continue;
    if (Frame* frame = getFrame()) {
      frame->setFocus(w);
      frame->setMouseCapture(this);
    }
    w->raise();
    m_pressPosition = i;
    m_dragPosition = i;
    // Keeps the pointer at the same spot of the window: a window at 200 pressed at 230 stands at
    // 220 once the pointer is at 250.
    m_grabOffset = Point(pt.x - r.left, pt.y - r.top);
    return true;
  }
  return false;
}

bool OrderedWindows::onMouseMove(const Point& pt, unsigned) {
  if (!m_dragPosition.valid() || m_dragPosition.get() >= m_entries.size()) return false;
  const unsigned int g = m_dragPosition.get();
  const unsigned int count = GetEntryCount();
  Window* w = m_entries[g].window;
  const Rect r = w->getRect();
  const int W = r.width();
  int x = std::max(0, pt.x - m_grabOffset.x);
  if (x + W > getWidth()) x = getWidth() - W;
  w->setBounds(x, r.top, W, r.height());

  // With three windows 100 wide and the middle one dragged, the edges are 100 - 10 = 90 and 200 +
  // 10 = 210. The centre starts at 150 and swaps left below 90; from place 0 the way back needs
  // more than 110, so small movements near the edge do not swap to and fro. The previous edge lies
  // below the next one, so one event moves the window one place at most.
  checked_value<int> previousEdge, nextEdge;
  if (g > 0) previousEdge = sumOfWidths(0, g - 1) - kSwapMargin;
  if (g + 1 < count) nextEdge = sumOfWidths(0, g) + kSwapMargin;
  const int centre = static_cast<int>(static_cast<float>(x) + 0.5f * static_cast<float>(W));

  if (previousEdge.valid() && centre < previousEdge.get()) {
    m_pDisplaced = m_entries[g - 1].window;
    MoveEntry(g, g - 1);
    m_slideStart = Point(static_cast<int>(g - 1) * W, 0);
    m_slideEnd = Point(static_cast<int>(g) * W, 0);
    m_dragPosition = g - 1;
    StartSlide();
  }
  if (nextEdge.valid() && centre > nextEdge.get()) {
    const unsigned int d = m_dragPosition.get();
    m_pDisplaced = m_entries[d + 1].window;
    MoveEntry(d, d + 1);
    m_slideStart = Point(static_cast<int>(d + 1) * W, 0);
    m_slideEnd = Point(static_cast<int>(d) * W, 0);
    m_dragPosition = d + 1;
    StartSlide();
  }
  invalidate();
  return true;
}

bool OrderedWindows::onMouseLeftRelease(const Point&, unsigned) {
  if (!m_pressPosition.valid()) return false;
  Frame* frame = getFrame();
  if (frame) frame->clearMouseCapture();
  const unsigned int from = m_pressPosition.get();
  const unsigned int to = m_dragPosition.valid() ? m_dragPosition.get() : from;
  // The drag is over before windowMoved is emitted, so a handler can change the entries without
  // entryErased seeing a drag, and LayoutWindows puts the dropped window into its slot.
  m_pressPosition = checked_value<unsigned int>();
  m_dragPosition = checked_value<unsigned int>();
  m_inFlight.clear();
  if (from != to) {
    windowMoved(from, to);
    // The handler may have rebuilt the entries.
    if (Window* dropped = GetEntry(to).window)
      if (frame) frame->setFocus(dropped);
  }
  LayoutWindows();
  return true;
}

// Returns true when StartSlide has to start a new slide, false when the running one still fits. A
// neighbour sliding from 0 to 100 goes on while the dragged window, 100 wide, has its left at 50
// or less; at 61 the sum 111 passes 100, and the neighbour is sent back to 0 from where it now
// stands.
bool OrderedWindows::ReverseSlide(Slide& slide) {
  if (!m_dragPosition.valid() || m_dragPosition.get() >= m_entries.size() || !slide.window) return true;
  const Rect& dragged = m_entries[m_dragPosition.get()].window->getRect();
  const int L = dragged.left;
  const int h = dragged.width() / 2;
  const bool goesOn = slide.start.x < slide.end.x ? L + h <= slide.end.x : L - h >= slide.end.x;
  if (goesOn) return false;
  m_slideEnd = slide.start;
  m_slideStart = Point(slide.window->getRect().left, 0);
  return true;
}

void OrderedWindows::StartSlide() {
  if (!m_pDisplaced) return;
  if (!m_inFlight.empty() && m_pSlide->window == m_pDisplaced) {
    if (!ReverseSlide(*m_pSlide)) return;
    // The running slide ends where it is: two slides of one window would
    // both move it, the one the animator steps last winning.
    if (m_pAnimator && m_uSlideAnimation != 0 && m_pAnimator->hasAnimation(m_uSlideAnimation)) {
      const unsigned int running = m_uSlideAnimation;
      m_uSlideAnimation = 0;
      m_pAnimator->cancel(running, false);
    }
  }
  *m_pSlide = Slide{m_pDisplaced, m_slideStart, m_slideEnd};
  AnimateSlide();
}

void OrderedWindows::AnimateSlide() {
  Window* w = m_pSlide->window;
  if (!w) return;
  const Size size = w->getSize();
  const Rect from(m_pSlide->start.x, m_pSlide->start.x + size.width - 1, m_pSlide->start.y,
                  m_pSlide->start.y + size.height - 1);
  const Rect to(m_pSlide->end.x, m_pSlide->end.x + size.width - 1, m_pSlide->end.y, m_pSlide->end.y + size.height - 1);
  // Listed before the animator runs: with animations off it completes at once.
  m_inFlight.push_back(m_pSlide.get());
  if (!m_pAnimator) {
    w->setBounds(to);
    OnSlideFinished();
    return;
  }
  std::weak_ptr<const bool> alive = m_alive;
  // The id is known only after animateBounds returns, so the completion reads it through this
  // shared slot. It is still 0 when the slide completes inside the call.
  auto id = std::make_shared<unsigned int>(0u);
  const unsigned int started = m_pAnimator->animateBounds(
      WindowAnimator::Tag(kSlideTag), w, kSlideMs, from, to, WindowAnimator::After(), [this, alive, id]() {
        if (alive.expired()) return;
        // A slide that a newer one has replaced in the record finds another id here and leaves it
        // alone.
        if (*id != 0 && m_uSlideAnimation == *id) m_uSlideAnimation = 0;
        OnSlideFinished();
      });
  *id = started;
  m_uSlideAnimation = started;
}

void OrderedWindows::OnSlideFinished() {
  // The elements all point to the same slide record, so only their number counts. The list may be
  // empty, since the end of a drag clears it while slides still run.
  if (!m_inFlight.empty()) m_inFlight.pop_front();
}

void OrderedWindows::onChildRemoved(Window* child) {
  // Goes backwards, so that an erase does not shift entries still to be visited.
  for (unsigned int p = GetEntryCount(); p-- > 0;) {
    if (m_entries[p].window != child) continue;
    m_entries.erase(m_entries.begin() + p);
    entryErased(p);
  }
  if (m_pSlide->window == child) {
    // The animator drops the window's slide without its completion.
    m_pSlide->window = nullptr;
    m_uSlideAnimation = 0;
  }
  if (m_pDisplaced == child) m_pDisplaced = nullptr;
  Window::onChildRemoved(child);
}

}  // namespace UI
