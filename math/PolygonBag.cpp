/*
 * Answers point, rectangle and x-range queries on polygons whose loops sit in one shared list, and
 * tracks the bounds of their outer loops. LoopBounds feeds the bag's stored bounds, the merged x
 * ranges and the quick rejection in CountCrossings, on which FindPolygonAt builds its parity test.
 * Loop indices are checked before use: a bad outer index counts as a loop without points or rules
 * the polygon out, and a bad inner index is skipped. The outline type at the end is separate and
 * updates its own bounds with each point.
 */
#include "math/PolygonBag.h"

#include <algorithm>
#include <cmath>

namespace {

// Minimum above maximum marks "no values", so no coordinate can satisfy both limits.
const value_range<double> kEmptyRange(1.0, 0.0);

// The negated comparison also treats a NaN limit as empty.
bool IsEmptyRange(const value_range<double>& r) { return !(r.min <= r.max); }

// Widens the bag's range by a loop's range; an empty bag range is replaced.
void Widen(value_range<double>& bag, const value_range<double>& add) {
  if (IsEmptyRange(bag)) {
    bag = add;
  } else if (!IsEmptyRange(add)) {
    bag.min = std::min(bag.min, add.min);
    bag.max = std::max(bag.max, add.max);
  }
}

}  // namespace

PolygonBag::PolygonBag() : xBounds_(kEmptyRange), yBounds_(kEmptyRange) {}

PolygonBag::PolygonBag(const std::vector<Polygon>& polygons, const std::vector<Loop>& loops)
    : polygons_(polygons), loops_(loops), xBounds_(kEmptyRange), yBounds_(kEmptyRange) {
  static const Loop kNoPoints;
  for (size_t i = 0; i < polygons_.size(); ++i) {
    const unsigned outer = polygons_[i].outerLoop;
    const Loop& loop = outer < loops_.size() ? loops_[outer] : kNoPoints;
    value_range<double> x, y;
    LoopBounds(loop, x, y);
    if (i == 0) {
      xBounds_ = x;
      yBounds_ = y;
    } else {
      Widen(xBounds_, x);
      Widen(yBounds_, y);
    }
  }
}

// Expects the new polygon to be in polygons_ already: a size of 1 means it is the first, so its
// bounds replace the stored ones. Inner loops never pass through here and leave the bounds alone.
void PolygonBag::WidenBoundsForNewPolygon(const Loop& outer) {
  value_range<double> x, y;
  LoopBounds(outer, x, y);
  if (polygons_.size() == 1) {
    xBounds_ = x;
    yBounds_ = y;
    return;
  }
  Widen(xBounds_, x);
  Widen(yBounds_, y);
}

void PolygonBag::Clear() {
  polygons_.clear();
  loops_.clear();
  xBounds_ = kEmptyRange;
  yBounds_ = kEmptyRange;
}

void PolygonBag::LoopBounds(const Loop& loop, value_range<double>& x, value_range<double>& y) {
  x = kEmptyRange;
  y = kEmptyRange;
  // Separate flags let a point with NaN in one coordinate still contribute the other.
  bool haveX = false, haveY = false;
  for (const FloatPoint& p : loop) {
    if (!std::isnan(p.x)) {
      if (!haveX) {
        x = value_range<double>(p.x, p.x);
        haveX = true;
      } else {
        x.min = std::min(x.min, p.x);
        x.max = std::max(x.max, p.x);
      }
    }
    if (!std::isnan(p.y)) {
      if (!haveY) {
        y = value_range<double>(p.y, p.y);
        haveY = true;
      } else {
        y.min = std::min(y.min, p.y);
        y.max = std::max(y.max, p.y);
      }
    }
  }
}

unsigned PolygonBag::CountCrossings(const Loop& loop, double px, double py) {
  if (loop.size() < 2) return 0;
  value_range<double> bx, by;
  LoopBounds(loop, bx, by);
  // Written as a negated conjunction so that a NaN position, or the empty range of an all-NaN
  // loop, also gives 0.
  if (!(px >= bx.min && px <= bx.max && py >= by.min && py <= by.max)) return 0;
  unsigned count = 0;
  for (size_t i = 0; i + 1 < loop.size(); ++i) {
    const FloatPoint& a = loop[i];
    const FloatPoint& b = loop[i + 1];
    if (py > a.y && py > b.y) continue;
    // Half-open in x, so a vertex shared by two edges is not counted twice. With px = 2, an edge
    // from x = 0 to 2 passes and the next from 2 to 4 is skipped. Vertical edges always drop out
    // here.
    if ((px > a.x) == (px > b.x)) continue;
    if (a.y > py && b.y > py) {
      ++count;
      continue;
    }
    const FloatPoint& l = a.x > b.x ? b : a;
    const FloatPoint& r = a.x > b.x ? a : b;
    // With the ends ordered left to right, a negative cross product means the point lies strictly
    // below the edge. For l = (0, 0), r = (4, 4), the point (2, 1) gives 4 - 8 = -4 and counts;
    // (2, 3) gives 12 - 8 = 4 and does not.
    if ((r.x - l.x) * (py - l.y) - (px - l.x) * (r.y - l.y) < 0.0) ++count;
  }
  return count;
}

// Returns the lowest matching index when polygons overlap. A point in a hole crosses the outer
// loop once and the hole once, and the even total 2 rejects it.
checked_value<unsigned> PolygonBag::FindPolygonAt(double x, double y) const {
  for (size_t i = 0; i < polygons_.size(); ++i) {
    const Polygon& polygon = polygons_[i];
    if (polygon.outerLoop >= loops_.size()) continue;
    unsigned count = CountCrossings(loops_[polygon.outerLoop], x, y);
    if (count == 0) continue;
    for (unsigned inner : polygon.innerLoops) {
      if (inner < loops_.size()) count += CountCrossings(loops_[inner], x, y);
    }
    if (count % 2 == 1) return checked_value<unsigned>(static_cast<unsigned>(i));
  }
  return checked_value<unsigned>();
}

bool PolygonBag::IsRectangle(unsigned n) const {
  if (n >= polygons_.size()) return false;
  const Polygon& polygon = polygons_[n];
  if (!polygon.innerLoops.empty() || polygon.outerLoop >= loops_.size()) return false;
  const Loop& loop = loops_[polygon.outerLoop];
  if (loop.size() != 5) return false;
  if (loop[4].x != loop[0].x || loop[4].y != loop[0].y) return false;
  // Absolute tolerance of 1e-5 for sides that should line up; the closing point above must match
  // exactly.
  auto near = [](double a, double b) { return std::min(a, b) + 1e-5 >= std::max(a, b); };
  const FloatPoint &p0 = loop[0], &p1 = loop[1], &p2 = loop[2], &p3 = loop[3];
  // First side horizontal, as in (0, 0), (4, 0), (4, 2), (0, 2); the next test handles a vertical
  // first side.
  if (near(p1.x, p2.x) && near(p1.y, p0.y)) return near(p3.x, p0.x) && near(p3.y, p2.y);
  if (near(p1.x, p0.x) && near(p1.y, p2.y)) return near(p3.x, p2.x) && near(p3.y, p0.y);
  return false;
}

void PolygonBag::GetMergedXRanges(RangeList& out) const {
  out.clear();
  if (polygons_.empty()) return;
  RangeList ranges;
  ranges.reserve(polygons_.size());
  static const Loop kNoPoints;
  for (const Polygon& polygon : polygons_) {
    const Loop& loop = polygon.outerLoop < loops_.size() ? loops_[polygon.outerLoop] : kNoPoints;
    value_range<double> x, y;
    LoopBounds(loop, x, y);
    ranges.emplace_back(x.min, x.max);
  }
  // Sorting by start means each range need only be compared with the last one written. LoopBounds
  // never yields NaN, which keeps this ordering valid.
  std::stable_sort(ranges.begin(), ranges.end(),
                   [](const std::pair<double, double>& a, const std::pair<double, double>& b) {
                     return a.first < b.first;
                   });
  out.push_back(ranges.front());
  for (size_t i = 1; i < ranges.size(); ++i) {
    const std::pair<double, double>& s = ranges[i];
    std::pair<double, double>& last = out.back();
    // Strict comparison, so ranges that merely touch are joined: (0, 2), (2, 3), (5, 6) become (0,
    // 3), (5, 6).
    if (last.second < s.first) {
      out.push_back(s);
    } else if (last.second >= last.first) {
      if (s.first <= s.second) {
        last.first = std::min(last.first, s.first);
        last.second = std::max(last.second, s.second);
      }
    } else {
      last = s;
    }
  }
}

// The single loop is created up front because AddPoint and GetPoints take loops_.front()
// unconditionally.
PolygonOutline::PolygonOutline() : loops_(1) {}

PolygonOutline::PolygonOutline(const std::vector<FloatPoint>& points) : loops_(1) {
  for (const FloatPoint& p : points) AddPoint(p);
}

void PolygonOutline::AddPoint(const FloatPoint& point) {
  std::vector<FloatPoint>& loop = loops_.front();
  if (loop.empty()) {
    // The first point sets all four limits; otherwise the initial zeros would count as part of the
    // outline.
    top_ = bottom_ = point.y;
    left_ = right_ = point.x;
  } else {
    top_ = std::max(top_, point.y);
    bottom_ = std::min(bottom_, point.y);
    right_ = std::max(right_, point.x);
    left_ = std::min(left_, point.x);
  }
  loop.push_back(point);
}

// Compares exactly, and only with the end of the loop, so a closing point equal to the first is
// kept if other points lie between. Removing copies leaves the bounds correct because the same
// point is added again at once.
void PolygonOutline::AddPointUnique(const FloatPoint& point) {
  std::vector<FloatPoint>& loop = loops_.front();
  while (!loop.empty() && loop.back() == point) loop.pop_back();
  AddPoint(point);
}
