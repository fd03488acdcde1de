/*
 * Checks the geometry under the polygon operations, from the sign of a triangle's area up to the
 * order of edges along a sweep. The first two tests call static functions on plain points. The
 * sweep tests share a fixture whose geometry points at two sets of loops, one of the bag and one
 * drawn; each test fills these, sets the sweep point and asks which edge comes first. The answer
 * depends on that point and on the re-entry points recorded for edges, so both must be set before
 * asking.
 */
#include <gtest/gtest.h>

#include "math/PolygonBag.h"

namespace {

typedef PolygonBag::Meeting Meeting;
typedef std::vector<FloatPoint> Points;

TEST(PolygonSegment, AreaSignAndBetween) {
  const FloatPoint a(0, 0), b(4, 0);
  EXPECT_EQ(PolygonBag::AreaSign(a, b, FloatPoint(1, 1)), 1);
  EXPECT_EQ(PolygonBag::AreaSign(a, b, FloatPoint(1, -1)), -1);
  // Twice the area is 4 * 1e-9 = 4e-9 and counts as zero, while 4 * 1e-6 for the point (1, 1e-6)
  // below does not.
  EXPECT_EQ(PolygonBag::AreaSign(a, b, FloatPoint(9, 1e-9)), 0) << "within the area tolerance";
  // The line has no ends here: (-3, 0) lies outside the segment and still passes. Between is the
  // test that respects the ends, and it includes them.
  EXPECT_TRUE(PolygonBag::OnOneLine(a, b, FloatPoint(-3, 0)));
  EXPECT_FALSE(PolygonBag::OnOneLine(a, b, FloatPoint(1, 1e-6)));
  EXPECT_TRUE(PolygonBag::Between(a, b, FloatPoint(4, 0)));
  EXPECT_FALSE(PolygonBag::Between(a, b, FloatPoint(5, 0)));
  // Vertical segments compare on y.
  EXPECT_TRUE(PolygonBag::Between(FloatPoint(1, 3), FloatPoint(1, 0), FloatPoint(1, 2)));
  // All x values are 1 here, so a comparison on x would accept this point; only y shows that -1 is
  // outside 0 to 3.
  EXPECT_FALSE(PolygonBag::Between(FloatPoint(1, 3), FloatPoint(1, 0), FloatPoint(1, -1)));
}

TEST(PolygonSegment, IntersectSegments) {
  struct Case {
    const char* name;
    FloatPoint p0, p1, q0, q1;
    Meeting meeting;
    FloatPoint point;
  } cases[] = {
      // Each coordinate comes from the segment that is shorter along that axis.
      {"crossing", {0, 2}, {0.7, 2}, {0.1, -1}, {0.1, 7}, Meeting::Crossing, {0.1, 2}},
      {"shared first end", {0, 0}, {2, 2}, {0, 0}, {2, -1}, Meeting::TouchAtEnd, {0, 0}},
      {"shared second end", {0, 0}, {2, 2}, {3, 0}, {2, 2}, Meeting::TouchAtEnd, {2, 2}},
      {"end on interior", {0, 0}, {4, 0}, {2, 0}, {2, 3}, Meeting::TouchAtEnd, {2, 0}},
      {"interior on end", {2, 3}, {2, 0}, {0, 0}, {4, 0}, Meeting::TouchAtEnd, {2, 0}},
      {"apart", {0, 0}, {1, 1}, {3, 0}, {2, 1}, Meeting::None, {}},
      {"parallel", {0, 0}, {4, 0}, {0, 1}, {4, 1}, Meeting::None, {}},
      {"collinear apart", {0, 0}, {1, 1}, {2, 2}, {3, 3}, Meeting::None, {}},
      {"collinear, q inside p", {0, 0}, {4, 4}, {1, 1}, {2, 2}, Meeting::CollinearOverlap, {2, 2}},
      {"collinear, p inside q", {1, 1}, {2, 2}, {0, 0}, {4, 4}, Meeting::CollinearOverlap, {2, 2}},
      {"collinear, q's upper end on p", {0, 0}, {4, 4}, {3, 3}, {-1, -1}, Meeting::CollinearOverlap, {3, 3}},
      {"collinear, q's lower end on p", {0, 0}, {4, 4}, {5, 5}, {3, 3}, Meeting::CollinearOverlap, {4, 4}},
      {"horizontal overlap", {0, 0}, {4, 0}, {6, 0}, {2, 0}, Meeting::CollinearOverlap, {2, 0}},
  };
  // For collinear overlaps the reported point is the end of the shared part that a downward sweep
  // meets first: the upper one, or the left one if the line is horizontal. With (0, 0) to (4, 4)
  // and (5, 5) to (3, 3) the shared part runs from 3 to 4, which gives (4, 4).
  for (const Case& c : cases) {
    FloatPoint point(-99, -99);
    EXPECT_EQ(PolygonBag::IntersectSegments(c.p0, c.p1, c.q0, c.q1, point), c.meeting) << c.name;
    if (c.meeting != Meeting::None) {
      // Exact comparison works for the plain crossing because x = 0.1 is taken from the vertical
      // segment and y = 2 from the horizontal one, with no rounding from the other.
      EXPECT_EQ(point.x, c.point.x) << c.name;
      EXPECT_EQ(point.y, c.point.y) << c.name;
    }
  }
}

class SweepOrder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The geometry holds the address of the vectors, not of their contents, so tests can assign
    // new loops later without setting the pointers again.
    geometry.bagLoops = &bag;
    geometry.drawnLoops = &drawn;
  }
  bool Before(const PolygonBag::EdgeId& a, const PolygonBag::EdgeId& b) {
    return PolygonBag::EdgeOrder(geometry, a, b);
  }
  std::vector<PolygonBag::Loop> bag;
  PolygonBag::DrawnLoops drawn;
  PolygonBag::SweepGeometry geometry;
};

TEST_F(SweepOrder, EdgesLeavingOrReachingOnePoint) {
  // Two edges leave (2, 4) downwards: towards (0, 0) and towards (4, 0).
  drawn = {Points{{0, 0}, {2, 4}, {4, 0}}};
  // Negative loop numbers mean drawn loops, -1 the first and -2 the second; numbers from 0 up mean
  // bag loops. The second number picks the edge from that point to the next.
  const PolygonBag::EdgeId left(-1, 0), right(-1, 1);
  geometry.sweepPoint = FloatPoint(2, 4);
  geometry.reentry[left] = geometry.reentry[right] = FloatPoint(2, 4);
  EXPECT_TRUE(Before(left, right));
  EXPECT_FALSE(Before(right, left));
  // An edge must not come before itself, or the order could not serve a sorted container.
  EXPECT_FALSE(Before(left, left));
  // Half way down they are ordered by x.
  geometry.sweepPoint = FloatPoint(3, 2);
  EXPECT_TRUE(Before(left, right));

  // Two edges reach (2, 0) from (0, 4) and (4, 4): ordered by where they come from.
  bag = {Points{{0, 4}, {2, 0}, {4, 4}}};
  // Re-entry points are stored by edge id and outlast a change of loops, so they are cleared
  // before the next case.
  geometry.reentry.clear();
  geometry.sweepPoint = FloatPoint(2, 0);
  EXPECT_TRUE(Before(PolygonBag::EdgeId(0, 0), PolygonBag::EdgeId(0, 1)));
  EXPECT_FALSE(Before(PolygonBag::EdgeId(0, 1), PolygonBag::EdgeId(0, 0)));

  // A horizontal edge from a point lies right of an edge going down from it.
  bag = {Points{{0, 0}, {0, 4}, {3, 4}}};
  geometry.sweepPoint = FloatPoint(0, 4);
  geometry.reentry[PolygonBag::EdgeId(0, 0)] = geometry.reentry[PolygonBag::EdgeId(0, 1)] = FloatPoint(0, 4);
  EXPECT_TRUE(Before(PolygonBag::EdgeId(0, 0), PolygonBag::EdgeId(0, 1)));
}

TEST_F(SweepOrder, CrossingEdgesSwapAtTheirMeetingPoint) {
  // (0, 4)-(4, 0) and (4, 4)-(0, 0) cross at (2, 2).
  drawn = {Points{{0, 4}, {4, 0}}};
  bag = {Points{{4, 4}, {0, 0}}};
  const PolygonBag::EdgeId a(-1, 0), b(0, 0);
  geometry.sweepPoint = FloatPoint(2, 3);
  // At y = 3 edge a is at x = 1 and b at x = 3; at y = 1 the two have changed places.
  EXPECT_TRUE(Before(a, b));
  geometry.sweepPoint = FloatPoint(2, 1);
  EXPECT_TRUE(Before(b, a));
  // At the crossing itself, once both re-entered there, they are ordered as below it.
  geometry.sweepPoint = FloatPoint(2, 2);
  geometry.reentry[a] = geometry.reentry[b] = FloatPoint(2, 2);
  EXPECT_TRUE(Before(b, a));
  EXPECT_FALSE(Before(a, b));
}

TEST_F(SweepOrder, EdgesOfOneLine) {
  // Collinear edges of both operands: upper ends, then lower ends, then ids.
  drawn = {Points{{0, 6}, {3, 3}}, Points{{1, 5}, {3, 3}}};
  bag = {Points{{0, 6}, {2, 4}}, Points{{0, 6}, {3, 3}}};
  // The four edges lie on the line x + y = 6 and contain (2, 4), so position cannot separate them
  // and the tie rules decide.
  geometry.sweepPoint = FloatPoint(2, 4);
  const PolygonBag::EdgeId drawnLong(-1, 0), drawnShort(-2, 0), bagShort(0, 0), bagLong(1, 0);
  EXPECT_TRUE(Before(bagShort, drawnShort)) << "higher upper end first, whatever the operand";
  EXPECT_TRUE(Before(drawnLong, drawnShort));
  EXPECT_TRUE(Before(bagShort, bagLong)) << "same upper end: the higher lower end first";
  // Both run from (0, 6) to (3, 3), so only the ids differ, and -1 is smaller than 1. Without this
  // last rule equal edges of the two operands would count as one.
  EXPECT_TRUE(Before(drawnLong, bagLong)) << "identical edges: smaller loop number first";
  EXPECT_FALSE(Before(bagLong, drawnLong));
}

}  // namespace
