/*
 * Supplies the geometry of a downward sweep over polygon edges: how two segments meet, and which
 * of two edges lies further left at the sweep point. SweepGeometry turns edge ids into end points
 * and x positions. EdgeOrder compares those positions first and, when they nearly agree, looks at
 * collinearity and at the meeting point, taken from reentry or computed by IntersectEdges. Ties
 * that geometry cannot settle fall back on the order of the ids.
 */
#include <algorithm>
#include <cmath>

#include "math/PolygonBag.h"

namespace {

// An absolute bound on twice a triangle's area, so its effect depends on the scale of the
// coordinates.
const double kAreaTolerance = 1e-8;
const double kOrderTolerance = 1e-9;

// The end that a downward sweep meets first.
bool IsAbove(const FloatPoint& a, const FloatPoint& b) { return a.y > b.y || (a.y == b.y && a.x < b.x); }

const FloatPoint& UpperOf(const FloatPoint& a, const FloatPoint& b) { return IsAbove(b, a) ? b : a; }

bool IdLess(const PolygonBag::EdgeId& a, const PolygonBag::EdgeId& b) { return a < b; }

}  // namespace

const FloatPoint& PolygonBag::SweepGeometry::First(const EdgeId& e) const {
  // Negative loop numbers address the drawn loops: -1 is index 0, -2 is index 1. Others index the
  // bag's loops directly.
  const Loop& loop = e.loop < 0 ? (*drawnLoops)[static_cast<size_t>(-1 - static_cast<int64_t>(e.loop))]
                                : (*bagLoops)[static_cast<size_t>(e.loop)];
  return loop[e.point];
}

const FloatPoint& PolygonBag::SweepGeometry::Second(const EdgeId& e) const {
  const Loop& loop = e.loop < 0 ? (*drawnLoops)[static_cast<size_t>(-1 - static_cast<int64_t>(e.loop))]
                                : (*bagLoops)[static_cast<size_t>(e.loop)];
  // The index is not wrapped here, so point + 1 has to be a valid entry of the loop.
  return loop[e.point + 1];
}

const FloatPoint& PolygonBag::SweepGeometry::Upper(const EdgeId& e) const {
  const FloatPoint& a = First(e);
  const FloatPoint& b = Second(e);
  return IsAbove(b, a) ? b : a;
}

const FloatPoint& PolygonBag::SweepGeometry::Lower(const EdgeId& e) const {
  const FloatPoint& a = First(e);
  const FloatPoint& b = Second(e);
  return IsAbove(b, a) ? a : b;
}

double PolygonBag::SweepGeometry::XAt(const EdgeId& e, const FloatPoint& at) const {
  auto it = reentry.find(e);
  // A point recorded for this very y replaces the interpolation, which could round to a slightly
  // different x.
  if (it != reentry.end() && it->second.y == at.y) return it->second.x;
  const FloatPoint& u = Upper(e);
  const FloatPoint& l = Lower(e);
  // A horizontal edge has no single x and would divide by zero below; it counts as being at the
  // sweep point.
  if (u.y == l.y) return at.x;
  return u.x + (at.y - u.y) * (l.x - u.x) / (l.y - u.y);
}

// With y upwards, 1 means a, b, c turn counterclockwise: (0,0), (1,0), (0,1) has a doubled area of
// 1.
int PolygonBag::AreaSign(const FloatPoint& a, const FloatPoint& b, const FloatPoint& c) {
  const double area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  if (std::fabs(area) <= kAreaTolerance) return 0;
  return area > 0.0 ? 1 : -1;
}

bool PolygonBag::OnOneLine(const FloatPoint& a, const FloatPoint& b, const FloatPoint& c) {
  return AreaSign(a, b, c) == 0;
}

// Expects c on the line through a and b, since one coordinate is tested: x, or y when the segment
// is vertical. The ends count as between.
bool PolygonBag::Between(const FloatPoint& a, const FloatPoint& b, const FloatPoint& c) {
  if (a.x != b.x) return (a.x <= c.x && c.x <= b.x) || (a.x >= c.x && c.x >= b.x);
  return (a.y <= c.y && c.y <= b.y) || (a.y >= c.y && c.y >= b.y);
}

PolygonBag::Meeting PolygonBag::IntersectSegments(const FloatPoint& p0, const FloatPoint& p1, const FloatPoint& q0,
                                                  const FloatPoint& q1, FloatPoint& point) {
  // The cross product of the two directions, 0 when they are parallel.
  const double d = p0.x * (q1.y - q0.y) + p1.x * (q0.y - q1.y) + q1.x * (p1.y - p0.y) + q0.x * (p0.y - p1.y);
  if (d == 0.0) {
    if (!OnOneLine(p0, p1, q0)) return Meeting::None;
    const bool q0OnP = Between(p0, p1, q0);
    const bool q1OnP = Between(p0, p1, q1);
    if (!q0OnP && !q1OnP && !Between(q0, q1, p0)) return Meeting::None;
    // The reported point is the upper end of the shared stretch. For p from (0,4) to (0,0) and q
    // from (0,2) to (0,-3) it is (0,2).
    const FloatPoint& qUpper = UpperOf(q0, q1);
    const FloatPoint& pUpper = UpperOf(p0, p1);
    if (q0OnP && q1OnP) {
      point = qUpper;
    } else if (!q0OnP && !q1OnP) {
      point = pUpper;
    } else {
      const FloatPoint& onP = q0OnP ? q0 : q1;
      point = onP == qUpper ? qUpper : pUpper;
    }
    return Meeting::CollinearOverlap;
  }
  // Shared ends are matched before any division, so the point is the stored end without rounding.
  if (p0 == q0 || p0 == q1) {
    point = p0;
    return Meeting::TouchAtEnd;
  }
  if (p1 == q0 || p1 == q1) {
    point = p1;
    return Meeting::TouchAtEnd;
  }
  const double numS = p0.x * (q1.y - q0.y) + q0.x * (p0.y - q1.y) + q1.x * (q0.y - p0.y);
  const double numT = -(p0.x * (q0.y - p1.y) + p1.x * (p0.y - q0.y) + q0.x * (p1.y - p0.y));
  const double s = numS / d;
  const double t = numT / d;
  if (s > 0.0 && s < 1.0 && t > 0.0 && t < 1.0) {
    const double px = p1.x - p0.x, py = p1.y - p0.y;
    const double qx = q1.x - q0.x, qy = q1.y - q0.y;
    // Each coordinate comes from the segment with the smaller extent on that axis, which limits
    // the error scaled up from s or t; a vertical segment keeps its exact x.
    point.x = qx * qx > px * px ? p0.x + s * px : q0.x + t * qx;
    point.y = qy * qy > py * py ? p0.y + s * py : q0.y + t * qy;
    return Meeting::Crossing;
  }
  if (!(s >= 0.0 && s <= 1.0 && t >= 0.0 && t <= 1.0)) return Meeting::None;
  // The numerators tell a true touch from a quotient that merely rounded to 0 or 1, which is
  // reported as DegenerateTouch.
  if (numS == 0.0 || numS == d || numT == 0.0 || numT == d) {
    if (numS == 0.0) {
      point = p0;
    } else if (numS == d) {
      point = p1;
    } else if (numT == d) {
      point = q1;
    } else {
      point = q0;
    }
    return Meeting::TouchAtEnd;
  }
  // A parameter rounded to exactly 0 or 1: report the end it names.
  if (s == 0.0) {
    point = p0;
  } else if (s == 1.0) {
    point = p1;
  } else if (t == 1.0) {
    point = q1;
  } else {
    point = q0;
  }
  return Meeting::DegenerateTouch;
}

bool PolygonBag::IntersectEdges(const SweepGeometry& g, const EdgeId& a, const EdgeId& b, FloatPoint& point) {
  // Ordering the pair by id makes the computed point identical whichever way round the edges are
  // passed.
  const EdgeId& p = IdLess(b, a) ? b : a;
  const EdgeId& q = IdLess(b, a) ? a : b;
  return IntersectSegments(g.First(p), g.Second(p), g.First(q), g.Second(q), point) != Meeting::None;
}

bool PolygonBag::EdgeOrder(const SweepGeometry& g, const EdgeId& a, const EdgeId& b) {
  if (a == b) return false;
  const FloatPoint& s = g.sweepPoint;
  const double xa = g.XAt(a, s);
  const double xb = g.XAt(b, s);
  if (std::min(xa, xb) + kOrderTolerance < std::max(xa, xb)) return xa < xb;

  const FloatPoint& ua = g.Upper(a);
  const FloatPoint& la = g.Lower(a);
  const FloatPoint& ub = g.Upper(b);
  const FloatPoint& lb = g.Lower(b);

  // Edges on one line have no left or right, so the one whose upper end comes first in the sweep
  // goes first, then the lower ends decide.
  if ((OnOneLine(ub, lb, la) || la == lb) && OnOneLine(ua, la, lb) && OnOneLine(ub, lb, ua)) {
    if (ua != ub) return IsAbove(ua, ub);
    if (la != lb) return IsAbove(la, lb);
    return IdLess(a, b);
  }

  FloatPoint meet;
  auto ra = g.reentry.find(a);
  auto rb = g.reentry.find(b);
  // Both edges were recorded at the same point, which is used as it is instead of being recomputed
  // with rounding.
  if (ra != g.reentry.end() && rb != g.reentry.end() && ra->second == rb->second) {
    meet = ra->second;
  } else if (!IntersectEdges(g, a, b, meet)) {
    if (xa != xb) return xa < xb;
    return IdLess(a, b);
  }

  // One edge ends at the meeting point, so the parts above it decide. With meet (0,0), ua (-1,1)
  // and ub (1,1), d is 2 and a comes first.
  if (meet == la || meet == lb) {
    const double d = (ub.x - meet.x) * (ua.y - meet.y) - (ub.y - meet.y) * (ua.x - meet.x);
    if (d > kAreaTolerance) return true;
    if (d < -kAreaTolerance) return false;
    return IdLess(a, b);
  }

  const double d = (la.x - meet.x) * (lb.y - meet.y) - (lb.x - meet.x) * (la.y - meet.y);
  if (std::min(d, 0.0) + kOrderTolerance >= std::max(d, 0.0)) return IdLess(a, b);
  // The sign of d gives the order below the meeting point: la (-1,-1) and lb (1,-1) around (0,0)
  // give 2, a on the left. While the sweep has yet to reach that point the edges are still in the
  // opposite order, so the test is reversed.
  if (meet.y < s.y || (meet.y == s.y && meet.x > s.x)) return d < 0.0;
  return d > 0.0;
}
