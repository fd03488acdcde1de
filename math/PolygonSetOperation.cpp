/*
 * Combines a polygon bag with drawn loops by a plane sweep from high y to low y, and left to right
 * within one y. SimplifyAndApplyOperation picks a frame, BuildEvents queues the edge ends, Run
 * hands the edges that meet at one point to TreatPoint, and WriteResult turns the finished chains
 * into polygons. TreatPoint takes the edges through the point off the sweep line, joins or closes
 * the boundaries that end there, and puts new and continuing edges back in their new order. The
 * steps depend on this sequence through the shared queue, line and chains, and an inconsistency on
 * the way ends the operation with false.
 */
#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>

#include "math/PolygonBag.h"

namespace {

using EdgeId = PolygonBag::EdgeId;
using Geometry = PolygonBag::SweepGeometry;

enum EventKind { kCrossing = 0, kLowerEnd = 1, kUpperEnd = 2 };

struct Event {
  double x;
  double y;
  EdgeId edge;
  int kind;
};

// Orders down to the single edge, because the queue is a set: two edges that end at the same point
// would otherwise count as one event.
struct EventLess {
  bool operator()(const Event& a, const Event& b) const {
    if (a.y != b.y) return a.y > b.y;
    if (a.x != b.x) return a.x < b.x;
    if (a.kind != b.kind) return a.kind < b.kind;
    if (a.edge.loop != b.edge.loop) return a.edge.loop < b.edge.loop;
    return a.edge.point < b.edge.point;
  }
};

struct Chain;
struct Entry;

// Sweep-line order; the point overloads locate a point on the line.
struct LineLess {
  using is_transparent = void;
  // Points at the sweep's own geometry, whose sweepPoint and reentry change as the sweep goes on,
  // so edges through a point must leave the line before those are updated.
  const Geometry* geometry;
  bool operator()(const Entry* a, const Entry* b) const;
  bool operator()(const Entry* a, const FloatPoint& p) const;
};

typedef std::set<Entry*, LineLess> Line;

// One edge that has been met and not yet finished. entries_ owns it and line_ holds a bare
// pointer; position means something only while inLine is true.
struct Entry {
  EdgeId id;
  bool drawn = false;
  Chain* chain = nullptr;
  // inA tells whether the region is inside the drawn loops and inB whether it is inside the bag,
  // by counting edges from the left: 'Y' for odd, 'N' for even. 'X' means not yet worked out.
  char inA = 'X';  // flags of the region right of the edge
  char inB = 'X';
  // 'L' means the result begins right of the edge, 'R' that it ends there, and 0 that both sides
  // are alike.
  char boundary = 0;  // 'L', 'R' or 0
  bool inLine = false;
  Line::iterator position;
};

bool LineLess::operator()(const Entry* a, const Entry* b) const {
  return PolygonBag::EdgeOrder(*geometry, a->id, b->id);
}
// The tolerance keeps an edge that misses p by a rounding error from being sorted left of it. It
// is absolute, so it depends on the coordinate sizes that ChooseFrame arranges.
bool LineLess::operator()(const Entry* a, const FloatPoint& p) const { return geometry->XAt(a->id, p) + 1e-9 < p.x; }

typedef std::vector<FloatPoint> PointList;

struct NestedLoop {
  PointList left;
  PointList right;
};

// A boundary of the result under construction. Both lists start at the same top point and grow
// downwards, left along leftEdge and right along rightEdge; once the chain is closed they share
// the bottom point too.
struct Chain {
  PointList left;
  PointList right;
  // A placeholder until TreatPoint sets both edges right after making the chain.
  EdgeId leftEdge = EdgeId(-100000, 0);
  EdgeId rightEdge = EdgeId(-100000, 0);
  std::vector<NestedLoop> nested;
  // Becomes false when the chain is merged into another or nested as a hole. The object stays in
  // chains_, and WriteResult passes over it.
  bool inList = true;
};

// The flags describe the right side; the left side is the same with the edge's own flag flipped.
// For Intersection, a drawn edge with inA 'N' and inB 'Y' has both on its left, so the result ends
// there and it is an 'R'. Subtraction keeps the bag's area outside the drawn loops.
char Classify(PolygonBag::SetOp op, bool drawnEdge, char inA, char inB) {
  const bool a = inA == 'Y';
  const bool b = inB == 'Y';
  switch (op) {
    case PolygonBag::Intersection:
      if (a && b) return 'L';
      if ((!drawnEdge && a) || (drawnEdge && b)) return 'R';
      return 0;
    case PolygonBag::Union:
      if ((!drawnEdge && !a && b) || (drawnEdge && a && !b)) return 'L';
      if (!a && !b) return 'R';
      return 0;
    case PolygonBag::Subtraction:
      if (!a && b) return 'L';
      if ((!drawnEdge && !a && !b) || (drawnEdge && a && b)) return 'R';
      return 0;
    case PolygonBag::ExclusiveOr:
      return a != b ? 'L' : 'R';
  }
  return 0;
}

char Flip(char flag) { return flag == 'Y' ? 'N' : 'Y'; }

void AppendReversed(PointList& to, const PointList& from) { to.insert(to.end(), from.rbegin(), from.rend()); }

// The first point is the top shared with the list that was just appended in reverse, so it would
// appear twice.
void AppendWithoutFirst(PointList& to, const PointList& from) {
  if (from.size() > 1) to.insert(to.end(), from.begin() + 1, from.end());
}

bool IsFinite(const FloatPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The sweep's tolerances are absolute, so it runs in a frame where the
// coordinates are of moderate size: per axis an integer offset that every
// coordinate survives exactly, and a power-of-two scale. Input points map back
// exactly; only computed crossing points pick up rounding.
struct Frame {
  double offset[2] = {0.0, 0.0};
  int exponent[2] = {0, 0};

  bool IsIdentity() const { return offset[0] == 0 && offset[1] == 0 && exponent[0] == 0 && exponent[1] == 0; }
  FloatPoint In(const FloatPoint& p) const {
    // With offset 1000 and exponent 3, the coordinate 1010 becomes 80. Out undoes the two steps in
    // the opposite order.
    return FloatPoint(std::ldexp(p.x - offset[0], exponent[0]), std::ldexp(p.y - offset[1], exponent[1]));
  }
  FloatPoint Out(const FloatPoint& p) const {
    return FloatPoint(std::ldexp(p.x, -exponent[0]) + offset[0], std::ldexp(p.y, -exponent[1]) + offset[1]);
  }
};

template <class Visit>
void ForEachPoint(const PolygonBag& bag, const PolygonBag::DrawnLoops& drawn, Visit visit) {
  for (const PolygonBag::Loop& loop : bag.GetLoops())
    for (const FloatPoint& p : loop) visit(p);
  for (const PointList& loop : drawn)
    for (const FloatPoint& p : loop) visit(p);
}

// With no points, or one that is not finite, the identity comes back, and refusing bad input is
// left to BuildEvents.
Frame ChooseFrame(const PolygonBag& bag, const PolygonBag::DrawnLoops& drawn) {
  Frame frame;
  double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
  bool finite = true;
  ForEachPoint(bag, drawn, [&](const FloatPoint& p) {
    if (!IsFinite(p)) {
      finite = false;
      return;
    }
    lo[0] = std::min(lo[0], p.x);
    hi[0] = std::max(hi[0], p.x);
    lo[1] = std::min(lo[1], p.y);
    hi[1] = std::max(hi[1], p.y);
  });
  if (!finite || lo[0] > hi[0]) return frame;
  for (int axis = 0; axis < 2; ++axis) {
    const double extent = hi[axis] - lo[axis];
    double offset = 0.0;
    // Finds shapes that are far from the origin for their size: 1000 to 1010 has extent 10, and
    // 1010 is more than 80, so the axis is moved to 0 to 10. The limit lies below 2^53, up to
    // which a double holds whole numbers exactly.
    if (std::max(std::fabs(lo[axis]), std::fabs(hi[axis])) > 8.0 * extent && std::fabs(lo[axis]) < 9e15) {
      offset = std::floor(lo[axis]);
      ForEachPoint(bag, drawn, [&](const FloatPoint& p) {
        const double v = axis == 0 ? p.x : p.y;
        // One coordinate that fails the round trip gives up the offset for the whole axis.
        if ((v - offset) + offset != v) offset = 0.0;
      });
    }
    const double magnitude = std::max(std::fabs(lo[axis] - offset), std::fabs(hi[axis] - offset));
    int exponent = 0;
    if (magnitude > 0.0 && (magnitude < 0.5 || magnitude >= 1024.0)) {
      int e = 0;
      std::frexp(magnitude, &e);
      // For 3000, frexp gives 0.732 * 2^12, so the exponent is -5 and 3000 becomes 93.75.
      exponent = 7 - e;  // magnitude becomes [64, 128)
    }
    // Keep the axis as it is when some coordinate would not come back exactly
    // (a scale that reaches the subnormal range, for one).
    ForEachPoint(bag, drawn, [&](const FloatPoint& p) {
      const double v = axis == 0 ? p.x : p.y;
      if (std::ldexp(std::ldexp(v - offset, exponent), -exponent) + offset != v) {
        offset = 0.0;
        exponent = 0;
      }
    });
    frame.offset[axis] = offset;
    frame.exponent[axis] = exponent;
  }
  return frame;
}

// Leaves the loops closed in the way BuildEvents does, so that after a failed sweep the caller
// finds the same state whichever frame was used.
void CloseOpenLoops(PolygonBag::DrawnLoops& drawn) {
  for (PointList& loop : drawn) {
    if (!loop.empty() && loop.back() != loop.front()) loop.push_back(loop.front());
  }
}

class Sweep {
 public:
  // Keeps references to bag and drawn, so both must outlive the sweep. The comparator of line_
  // points at the member geometry_, so the object must stay where it was built.
  Sweep(const PolygonBag& bag, PolygonBag::DrawnLoops& drawn, PolygonBag::SetOp op)
      : bag_(bag), drawn_(drawn), op_(op), line_(LineLess{&geometry_}) {
    geometry_.bagLoops = &bag.GetLoops();
    geometry_.drawnLoops = &drawn;
  }

  bool BuildEvents();
  bool Run();
  bool WriteResult(PolygonBag& result, const Frame& frame);
  // Removes just the closing points that BuildEvents added; loops that came in closed keep theirs.
  void RestoreDrawn() {
    for (size_t i = 0; i < drawn_.size() && i < closed_.size(); ++i) {
      if (closed_[i] && !drawn_[i].empty()) drawn_[i].pop_back();
    }
  }

 private:
  void AddEdgeEvents(const EdgeId& id, std::vector<Event>& out) const {
    const FloatPoint& u = geometry_.Upper(id);
    const FloatPoint& l = geometry_.Lower(id);
    out.push_back(Event{u.x, u.y, id, kUpperEnd});
    out.push_back(Event{l.x, l.y, id, kLowerEnd});
  }
  // Null means that the edge has not been reached yet or is already finished.
  Entry* FindEntry(const EdgeId& id) {
    auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : it->second.get();
  }
  // Chains are kept until the sweep is destroyed, so entries can hold bare pointers to them.
  Chain* NewChain() {
    chains_.push_back(std::unique_ptr<Chain>(new Chain));
    return chains_.back().get();
  }
  static void MoveNested(Chain* from, Chain* to) {
    for (NestedLoop& n : from->nested) to->nested.push_back(std::move(n));
    from->nested.clear();
  }
  bool TreatPoint(const FloatPoint& p, const std::vector<EdgeId>& lowers, const std::vector<EdgeId>& uppers,
                  const std::vector<EdgeId>& crossings);
  bool Meet(Chain* x, Chain* y, const FloatPoint& p, Line::iterator rightNeighbour);
  void TestCrossing(Entry* a, Entry* b, const FloatPoint& p);

  const PolygonBag& bag_;
  PolygonBag::DrawnLoops& drawn_;
  PolygonBag::SetOp op_;
  Geometry geometry_;
  std::vector<bool> closed_;
  std::set<Event, EventLess> queue_;
  Line line_;
  std::map<EdgeId, std::unique_ptr<Entry> > entries_;
  std::vector<std::unique_ptr<Chain> > chains_;
};

// Closes open drawn loops in place and remembers which, for RestoreDrawn. False means unusable
// input.
bool Sweep::BuildEvents() {
  closed_.assign(drawn_.size(), false);
  for (size_t i = 0; i < drawn_.size(); ++i) {
    PointList& loop = drawn_[i];
    if (!loop.empty() && loop.back() != loop.front()) {
      loop.push_back(loop.front());
      closed_[i] = true;
    }
  }
  std::vector<Event> list;
  for (size_t i = 0; i < drawn_.size(); ++i) {
    const PointList& loop = drawn_[i];
    for (size_t k = 0; k + 1 < loop.size(); ++k) {
      if (!IsFinite(loop[k]) || !IsFinite(loop[k + 1])) return false;
      // A repeated drawn point makes an edge without direction, so it is skipped.
      if (loop[k] == loop[k + 1]) continue;
      // Drawn loop 0 becomes -1 and loop 2 becomes -3. The sign alone separates drawn edges from
      // bag edges, whose loops count from 0.
      AddEdgeEvents(EdgeId(-1 - static_cast<int32_t>(i), static_cast<uint32_t>(k)), list);
    }
  }
  queue_.insert(list.begin(), list.end());
  if (queue_.size() < list.size()) return false;

  const std::vector<PolygonBag::Loop>& loops = bag_.GetLoops();
  for (const PolygonBag::Polygon& polygon : bag_.GetPolygons()) {
    std::vector<unsigned> order(1, polygon.outerLoop);
    order.insert(order.end(), polygon.innerLoops.begin(), polygon.innerLoops.end());
    for (unsigned index : order) {
      if (index >= loops.size()) return false;
      const PolygonBag::Loop& loop = loops[index];
      for (size_t k = 0; k + 1 < loop.size(); ++k) {
        // A coordinate that is not finite has no place in the sweep order.
        if (!IsFinite(loop[k]) || !IsFinite(loop[k + 1])) return false;
        std::vector<Event> two;
        // Bag loops must not contain zero-length edges: both ends would reach TreatPoint together,
        // and a lower end without an entry stops the sweep.
        AddEdgeEvents(EdgeId(static_cast<int32_t>(index), static_cast<uint32_t>(k)), two);
        queue_.insert(two.begin(), two.end());
      }
    }
  }
  return true;
}

bool Sweep::Run() {
  std::vector<EdgeId> lowers, uppers, crossings;
  while (!queue_.empty()) {
    // A copy, because the events it is read from are erased below.
    const FloatPoint p(queue_.begin()->x, queue_.begin()->y);
    lowers.clear();
    uppers.clear();
    crossings.clear();
    // Grouping is by exact equality. TreatPoint needs the events of a point in one call, since it
    // rebuilds that part of the line once.
    while (!queue_.empty() && queue_.begin()->x == p.x && queue_.begin()->y == p.y) {
      const Event& e = *queue_.begin();
      if (e.kind == kLowerEnd) {
        lowers.push_back(e.edge);
      } else if (e.kind == kUpperEnd) {
        uppers.push_back(e.edge);
      } else {
        crossings.push_back(e.edge);
      }
      queue_.erase(queue_.begin());
    }
    if (!TreatPoint(p, lowers, uppers, crossings)) return false;
  }
  return true;
}

bool Sweep::TreatPoint(const FloatPoint& p, const std::vector<EdgeId>& lowers, const std::vector<EdgeId>& uppers,
                       const std::vector<EdgeId>& crossings) {
  // Edges that must leave the sweep line at p.
  std::set<EdgeId> wanted;
  for (const EdgeId& id : lowers) {
    Entry* e = FindEntry(id);
    // A lower end without an edge on the line means that the upper end was not treated, so the
    // sweep cannot go on.
    if (!e || !e->inLine) return false;
    wanted.insert(id);
  }
  for (const EdgeId& id : crossings) {
    Entry* e = FindEntry(id);
    // A crossing whose edge is no longer on the line is passed over, not treated as an error.
    if (e && e->inLine) wanted.insert(id);
  }

  // Without a known edge at p, the search starts where p itself would lie on the line, for
  // instance when a drawn loop begins on the middle of an edge.
  Line::iterator start = wanted.empty() ? line_.lower_bound(p) : FindEntry(*wanted.begin())->position;
  auto passes = [&](const Entry* e) {
    // Edges that merely run through p are taken as well, even if no event names them, so that
    // boundaries can turn at p.
    return wanted.count(e->id) != 0 || PolygonBag::OnOneLine(geometry_.Upper(e->id), geometry_.Lower(e->id), p);
  };
  std::vector<Entry*> taken;
  Line::iterator it = start;
  while (it != line_.begin()) {
    Line::iterator before = std::prev(it);
    if (!passes(*before)) break;
    it = before;
  }
  // end() stands for no neighbour. Set iterators survive changes to other elements, so both
  // neighbours can still be used for the crossing tests at the end.
  Line::iterator leftNeighbour = it == line_.begin() ? line_.end() : std::prev(it);
  while (it != line_.end() && passes(*it)) {
    taken.push_back(*it);
    ++it;
  }
  Line::iterator rightNeighbour = it;
  size_t found = 0;
  for (const Entry* e : taken) found += wanted.count(e->id);
  // The edges through p must lie side by side. One that was not reached from start means that the
  // line's order no longer fits the geometry.
  if (found != wanted.size()) return false;
  for (Entry* e : taken) {
    // Erasing by iterator needs no comparison. It has to come before sweepPoint moves, as crossing
    // edges change places at p.
    line_.erase(e->position);
    e->inLine = false;
  }

  geometry_.sweepPoint = p;

  // Boundaries that end at p, from left to right.
  Entry* pendingLeft = nullptr;
  // pendingLeft is an 'L' with no 'R' after it at p, and pendingRight an 'R' with no 'L' before
  // it. Their chains go on below p or meet there.
  Entry* pendingRight = nullptr;
  for (Entry* e : taken) {
    if (!e->boundary) continue;
    if (!e->chain) return false;
    if (e->boundary == 'L') {
      pendingLeft = e;
      continue;
    }
    if (pendingLeft) {
      Chain* x = pendingLeft->chain;
      Chain* z = e->chain;
      // Both sides belong to one chain, so its region closes at p.
      if (x == z) {
        x->left.push_back(p);
        x->right.push_back(p);
      } else {
        x->left.push_back(p);
        // With a in x's left list, t, c in z's right and t, d in z's left, the result is a, p, c,
        // t, d: down to p, up over the top of z and down again. From here on x follows z's left
        // edge.
        AppendReversed(x->left, z->right);
        AppendWithoutFirst(x->left, z->left);
        Entry* zLeft = FindEntry(z->leftEdge);
        if (!zLeft) return false;
        zLeft->chain = x;
        x->leftEdge = z->leftEdge;
        MoveNested(z, x);
        z->inList = false;
      }
      pendingLeft = nullptr;
    } else {
      if (pendingRight) return false;
      pendingRight = e;
    }
  }

  // Re-entered edges lose their chains below; keep those of the pending ends.
  Chain* rightChain = pendingRight ? pendingRight->chain : nullptr;
  Chain* leftChain = pendingLeft ? pendingLeft->chain : nullptr;

  // Edges that enter the sweep line at p.
  std::vector<Entry*> entered;
  for (const EdgeId& id : uppers) {
    // An upper end opens an edge, so a record that already exists is a contradiction.
    if (FindEntry(id)) return false;
    std::unique_ptr<Entry> e(new Entry);
    e->id = id;
    e->drawn = id.loop < 0;
    entered.push_back(e.get());
    entries_[id] = std::move(e);
  }
  for (Entry* e : taken) {
    // Edges that end at p are finished. The others go back in with everything cleared, because
    // their left neighbours can differ below p.
    if (geometry_.Lower(e->id) == p || geometry_.Upper(e->id) == p) continue;
    e->chain = nullptr;
    e->inA = e->inB = 'X';
    e->boundary = 0;
    entered.push_back(e);
  }
  // Done for the whole group before the first insert, so that the comparator works with the same
  // geometry throughout.
  for (Entry* e : entered) geometry_.reentry[e->id] = p;
  for (Entry* e : entered) {
    std::pair<Line::iterator, bool> r = line_.insert(e);
    // The set refuses an edge that it cannot tell apart in order from one already there, and
    // without a clear order the sweep stops.
    if (!r.second) return false;
    e->position = r.first;
    e->inLine = true;
  }
  std::sort(entered.begin(), entered.end(), LineLess{&geometry_});
  for (size_t i = 1; i < entered.size(); ++i) {
    if (std::prev(entered[i]->position) == entered[i - 1]->position) continue;
    // Not side by side in the line: take the line's own order.
    std::vector<std::pair<long, Entry*> > ranked;
    for (Entry* e : entered) ranked.emplace_back(static_cast<long>(std::distance(line_.begin(), e->position)), e);
    std::sort(ranked.begin(), ranked.end());
    for (size_t j = 0; j < ranked.size(); ++j) entered[j] = ranked[j].second;
    break;
  }
  for (Entry* e : entered) {
    char a = 'N', b = 'N';
    if (e->position != line_.begin()) {
      const Entry* left = *std::prev(e->position);
      // Each edge builds on the flags of its left neighbour, so the loop must run from left to
      // right and the neighbour must be worked out already. Left of the first edge both flags are
      // 'N'.
      if (left->inA == 'X' || left->inB == 'X') return false;
      a = left->inA;
      b = left->inB;
    }
    if (e->drawn) {
      a = Flip(a);
    } else {
      b = Flip(b);
    }
    e->inA = a;
    e->inB = b;
    e->boundary = Classify(op_, e->drawn, a, b);
  }

  std::vector<Entry*> bounds;
  for (Entry* e : entered) {
    if (e->boundary) bounds.push_back(e);
  }
  size_t lo = 0, hi = bounds.size();
  // A chain whose right side reached p can go on just with the leftmost boundary below it, and a
  // pending left side with the rightmost. What remains in between opens new chains in pairs.
  if (pendingRight && lo < hi) {
    Entry* b = bounds[lo++];
    Chain* c = rightChain;
    if (b->boundary != 'R' || !c) return false;
    b->chain = c;
    c->rightEdge = b->id;
    c->right.push_back(p);
    pendingRight = nullptr;
  }
  if (pendingLeft && lo < hi) {
    Entry* b = bounds[--hi];
    Chain* c = leftChain;
    if (b->boundary != 'L' || !c) return false;
    b->chain = c;
    c->leftEdge = b->id;
    c->left.push_back(p);
    pendingLeft = nullptr;
  }
  if (pendingRight || pendingLeft) {
    // Both sides may stay pending only when no boundary leaves p; then the gap between them closes
    // here.
    if (!bounds.empty() || !pendingRight || !pendingLeft) return false;
    if (!Meet(rightChain, leftChain, p, rightNeighbour)) return false;
  }
  if ((hi - lo) % 2 != 0) return false;
  for (size_t i = lo; i < hi; i += 2) {
    Entry* first = bounds[i];
    Entry* second = bounds[i + 1];
    Entry* l = first;
    Entry* r = second;
    if (first->boundary == 'R' && second->boundary == 'L') {
      // The top of a hole or of a gap: the result lies left of the pair.
      Entry* nearest = nullptr;
      for (Line::iterator j = first->position; j != line_.begin();) {
        --j;
        if ((*j)->boundary) {
          nearest = *j;
          break;
        }
      }
      if (!nearest || nearest->boundary != 'L') return false;
      // For a hole the roles are swapped: its left list follows the hole's right side, where the
      // result begins again.
      l = second;
      r = first;
    } else if (first->boundary != 'L' || second->boundary != 'R') {
      return false;
    }
    Chain* c = NewChain();
    c->left.push_back(p);
    c->right.push_back(p);
    c->leftEdge = l->id;
    c->rightEdge = r->id;
    l->chain = c;
    r->chain = c;
  }

  if (!entered.empty()) {
    Line::iterator first = entered.front()->position;
    // Edges that became neighbours may cross further down. The entered ones already meet each
    // other at p, so just the outer two are tested against the rest of the line.
    if (first != line_.begin()) TestCrossing(*std::prev(first), entered.front(), p);
    Line::iterator after = std::next(entered.back()->position);
    if (after != line_.end()) TestCrossing(entered.back(), *after, p);
  } else if (leftNeighbour != line_.end() && rightNeighbour != line_.end()) {
    TestCrossing(*leftNeighbour, *rightNeighbour, p);
  }

  for (Entry* e : taken) {
    if (e->inLine) continue;
    // This comes last, because erasing the entry frees the edge that taken still points to.
    geometry_.reentry.erase(e->id);
    entries_.erase(e->id);
  }
  return true;
}

// Joins the right side of x with the left side of y at p, where no boundary goes on.
bool Sweep::Meet(Chain* x, Chain* y, const FloatPoint& p, Line::iterator rightNeighbour) {
  if (!x || !y) return false;
  if (x == y) {
    // The bottom of a hole: nest it in the chain of the next boundary right.
    x->left.push_back(p);
    x->right.push_back(p);
    for (Line::iterator j = rightNeighbour; j != line_.end(); ++j) {
      if (!(*j)->boundary) continue;
      Chain* owner = (*j)->chain;
      if (!owner || owner == x) return false;
      NestedLoop loop;
      loop.left = std::move(x->left);
      loop.right = std::move(x->right);
      // The lists are moved, so the hole now belongs to owner, and holes collected by x go with
      // it.
      owner->nested.push_back(std::move(loop));
      MoveNested(x, owner);
      x->inList = false;
      break;
    }
    return true;
  }
  x->right.push_back(p);
  // The mirror image of the join in TreatPoint: down to p, up y's left side to its top and down
  // y's right side, which x follows from now on.
  AppendReversed(x->right, y->left);
  AppendWithoutFirst(x->right, y->right);
  Entry* yRight = FindEntry(y->rightEdge);
  if (!yRight) return false;
  yRight->chain = x;
  x->rightEdge = y->rightEdge;
  MoveNested(y, x);
  y->inList = false;
  return true;
}

void Sweep::TestCrossing(Entry* a, Entry* b, const FloatPoint& p) {
  FloatPoint meet;
  if (!PolygonBag::IntersectEdges(geometry_, a->id, b->id, meet)) return;
  // Only points after p in sweep order, so every point is treated once.
  if (meet.y < p.y || (meet.y == p.y && meet.x > p.x)) {
    // Both edges are queued, so that TreatPoint insists on finding both at the point. Finding the
    // same crossing again adds nothing to the set.
    queue_.insert(Event{meet.x, meet.y, a->id, kCrossing});
    queue_.insert(Event{meet.x, meet.y, b->id, kCrossing});
  }
}

// The loop down the left list and back up the right one, in the caller's
// frame. Points that the way back made equal are written once, so that the
// result can serve as the next bag (which must have no zero-length edges).
PointList OutputLoop(const PointList& left, const PointList& right, const Frame& frame) {
  PointList loop;
  loop.reserve(left.size() + right.size());
  const bool identity = frame.IsIdentity();
  auto add = [&](const FloatPoint& q) {
    const FloatPoint p = identity ? q : frame.Out(q);
    if (loop.empty() || loop.back() != p) loop.push_back(p);
  };
  for (const FloatPoint& q : left) add(q);
  // Leaves out the last point, which left has already supplied, and ends with the shared top,
  // which closes the loop: a, b, c and a, d, c give a, b, c, d, a.
  for (size_t i = right.size(); i-- > 1;) add(right[i - 1]);
  return loop;
}

bool Sweep::WriteResult(PolygonBag& result, const Frame& frame) {
  // The chains hold their own points, so result may be the bag that was swept.
  result.Clear();
  for (const std::unique_ptr<Chain>& c : chains_) {
    if (!c->inList) continue;
    if (c->left.empty() || c->right.empty()) return false;
    // A chain whose sides do not share both top and bottom was never closed.
    if (c->left.front() != c->right.front() || c->left.back() != c->right.back()) return false;
    // Two straight sides between the same two points enclose nothing.
    if (c->left.size() == 2 && c->right.size() == 2) continue;
    const PointList outer = OutputLoop(c->left, c->right, frame);
    if (outer.size() < 4) continue;  // no area left
    const unsigned polygon = result.AddPolygon(outer.begin(), outer.end(), outer.rend(), outer.rend());
    for (const NestedLoop& n : c->nested) {
      const PointList inner = OutputLoop(n.left, n.right, frame);
      // A closed triangle has four points, so anything shorter is dropped.
      if (inner.size() < 4) continue;
      result.AddInnerLoop(polygon, inner.begin(), inner.end(), inner.rend(), inner.rend());
    }
  }
  return true;
}

}  // namespace

// Returns false if the sweep fails; result is not touched before WriteResult, and open loops in
// drawn are then left closed. After success drawn is as it came in.
bool PolygonBag::SimplifyAndApplyOperation(DrawnLoops& drawn, SetOp op, PolygonBag& result) const {
  // Fewer than three points in the last drawn loop counts as nothing drawn, and Union and
  // Subtraction then pass the bag through.
  if (drawn.empty() || drawn.back().size() < 3) {
    if (op == Union || op == Subtraction) {
      if (&result != this) result = *this;
    } else {
      result.Clear();
    }
    return true;
  }
  const Frame frame = ChooseFrame(*this, drawn);
  if (frame.IsIdentity()) {
    Sweep sweep(*this, drawn, op);
    if (!sweep.BuildEvents() || !sweep.Run()) return false;
    sweep.RestoreDrawn();
    return sweep.WriteResult(result, frame);
  }
  std::vector<Loop> loops = loops_;
  for (Loop& loop : loops)
    for (FloatPoint& p : loop) p = frame.In(p);
  // The sweep runs on moved copies, which must live until WriteResult is done because Sweep refers
  // to them.
  const PolygonBag moved(polygons_, loops);
  DrawnLoops movedDrawn = drawn;
  for (PointList& loop : movedDrawn)
    for (FloatPoint& p : loop) p = frame.In(p);
  Sweep sweep(moved, movedDrawn, op);
  if (!sweep.BuildEvents() || !sweep.Run()) {
    CloseOpenLoops(drawn);
    return false;
  }
  return sweep.WriteResult(result, frame);
}
