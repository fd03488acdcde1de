/*
 * Checks PolygonBag::SimplifyAndApplyOperation, which combines a bag of polygons with freshly
 * drawn loops and writes the outcome to a result bag. Fixed shapes are compared with areas,
 * vertices and loop orders worked out by hand. Degenerate, random and large-scale shapes are
 * compared point by point: InsideDrawn decides whether a probe lies in the drawing, FindPolygonAt
 * whether it lies in the bag, Expected combines the two answers, and the result bag must agree.
 * The drawing is the first operand and the bag the second, which matters for Subtraction.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "math/PolygonBag.h"

namespace {

typedef std::vector<FloatPoint> Points;

// Closed loop from the top-left corner down the left side, counter-clockwise with y pointing up.
// Tests compare it directly with loops taken from a bag, so the starting corner and the direction
// matter as well as the shape.
Points Rect(double x0, double y0, double x1, double y1) {
  return Points{{x0, y1}, {x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

PolygonBag BagOf(const std::vector<Points>& outers) {
  PolygonBag bag;
  // The same iterator twice is an empty range of inner loops, so each polygon goes in without
  // holes.
  for (const Points& loop : outers) bag.AddPolygon(loop.begin(), loop.end(), loop.rend(), loop.rend());
  return bag;
}

// Shoelace sum over neighbouring points, positive for a counter-clockwise loop. The loop must
// repeat its first point at the end, because no edge is added from the last point back to the
// first. Rect(0, 0, 2, 2) gives (0 + 0 + 4 + 4) / 2 = 4, and an empty loop gives 0.
double SignedArea(const Points& loop) {
  double a = 0;
  for (size_t i = 0; i + 1 < loop.size(); ++i) a += loop[i].x * loop[i + 1].y - loop[i + 1].x * loop[i].y;
  return a / 2;
}

double Area(const PolygonBag& bag) {
  double total = 0;
  for (const PolygonBag::Polygon& p : bag.GetPolygons()) {
    // Magnitudes are used because holes run the opposite way to outer loops; subtracting a
    // negative hole area would add it. A wrong direction therefore does not show up in this total.
    total += std::fabs(SignedArea(bag.GetLoops()[p.outerLoop]));
    for (unsigned inner : p.innerLoops) total -= std::fabs(SignedArea(bag.GetLoops()[inner]));
  }
  return total;
}

// Even-odd rule over the whole drawing: the crossings of all loops go into one sum, so a point
// inside the same square drawn twice counts as outside.
bool InsideDrawn(const PolygonBag::DrawnLoops& drawn, double x, double y) {
  unsigned count = 0;
  // Copied on purpose: closing the loop here must leave the caller's drawing as it was.
  for (Points loop : drawn) {
    if (loop.empty()) continue;
    if (loop.back() != loop.front()) loop.push_back(loop.front());
    count += PolygonBag::CountCrossings(loop, x, y);
  }
  return count % 2 == 1;
}

// a is the drawing and b the bag. Subtraction is the one operation where swapping them changes the
// answer: it takes the drawing away from the bag.
bool Expected(PolygonBag::SetOp op, bool a, bool b) {
  switch (op) {
    case PolygonBag::Intersection: return a && b;
    case PolygonBag::Union: return a || b;
    case PolygonBag::Subtraction: return b && !a;
    case PolygonBag::ExclusiveOr: return a != b;
  }
  return false;
}

const PolygonBag::SetOp kOps[] = {PolygonBag::Intersection, PolygonBag::Union, PolygonBag::Subtraction,
                                  PolygonBag::ExclusiveOr};

bool HasVertex(const PolygonBag& bag, const FloatPoint& p) {
  for (const Points& loop : bag.GetLoops())
    for (const FloatPoint& q : loop)
      if (std::fabs(q.x - p.x) < 1e-12 && std::fabs(q.y - p.y) < 1e-12) return true;
  return false;
}

// A drawing with no strokes, or with a stroke of fewer than three points, is expected to bypass
// set logic: Union and Subtraction give the bag back, Intersection and ExclusiveOr give nothing.
// In the last drawing the two-point stroke makes the square from 10 to 11 drop out too; otherwise
// Union would yield two polygons.
TEST(PolygonSetOperation, ShortcutWithoutUsableStroke) {
  const PolygonBag bag = BagOf({Rect(0, 0, 2, 2)});
  const std::vector<PolygonBag::DrawnLoops> drawings = {
      {}, {{{5, 5}}}, {{{5, 5}, {6, 6}}}, {Rect(10, 10, 11, 11), {{5, 5}, {6, 6}}}};
  for (const PolygonBag::DrawnLoops& d : drawings) {
    for (PolygonBag::SetOp op : kOps) {
      PolygonBag::DrawnLoops drawn = d;
      // Starts with two unrelated polygons, a count that is neither 1 nor 0, so a call that
      // returns true without replacing them fails below.
      PolygonBag result = BagOf({Rect(20, 20, 21, 21), Rect(30, 30, 31, 31)});
      ASSERT_TRUE(bag.SimplifyAndApplyOperation(drawn, op, result));
      const bool keep = op == PolygonBag::Union || op == PolygonBag::Subtraction;
      EXPECT_EQ(result.GetPolygons().size(), keep ? 1u : 0u) << "op " << op << " strokes " << d.size();
      if (keep) {
        EXPECT_EQ(result.GetLoops()[0], bag.GetLoops()[0]);
      }
      EXPECT_EQ(drawn, d);
    }
  }
}

TEST(PolygonSetOperation, SquareAgainstEmptyBag) {
  const PolygonBag empty;
  // Starts at the bottom-left corner while the expected loop starts at the top-left, so the
  // result's starting point cannot simply be where the stroke began.
  const Points square = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}};
  for (PolygonBag::SetOp op : kOps) {
    PolygonBag::DrawnLoops drawn{square};
    PolygonBag result;
    ASSERT_TRUE(empty.SimplifyAndApplyOperation(drawn, op, result));
    const bool filled = op == PolygonBag::Union || op == PolygonBag::ExclusiveOr;
    ASSERT_EQ(result.GetPolygons().size(), filled ? 1u : 0u) << op;
    if (!filled) continue;
    // Top-left corner, down the left side, back up the right side.
    const Points expected = {{0, 4}, {0, 0}, {4, 0}, {4, 4}, {0, 4}};
    EXPECT_EQ(result.GetLoops()[result.GetPolygons()[0].outerLoop], expected);
    EXPECT_TRUE(result.IsRectangle(0));
    EXPECT_EQ(result.GetXBounds(), value_range<double>(0, 4));
  }
}

TEST(PolygonSetOperation, OverlappingSquares) {
  const PolygonBag bag = BagOf({Rect(0, 0, 2, 2)});
  struct Case {
    PolygonBag::SetOp op;
    double area;
    size_t polygons;
  };
  // Both squares cover 4 and share the unit square from (1, 1) to (2, 2): 4 + 4 - 1 = 7, 4 - 1 = 3
  // and 7 - 1 = 6. ExclusiveOr leaves two L shapes that touch only at (2, 1) and (1, 2), hence two
  // polygons.
  const Case cases[] = {{PolygonBag::Intersection, 1, 1},
                        {PolygonBag::Union, 7, 1},
                        {PolygonBag::Subtraction, 3, 1},
                        {PolygonBag::ExclusiveOr, 6, 2}};
  for (const Case& c : cases) {
    PolygonBag::DrawnLoops drawn{Rect(1, 1, 3, 3)};
    PolygonBag result;
    ASSERT_TRUE(bag.SimplifyAndApplyOperation(drawn, c.op, result)) << c.op;
    EXPECT_NEAR(Area(result), c.area, 1e-12) << c.op;
    EXPECT_EQ(result.GetPolygons().size(), c.polygons) << c.op;
    // Neither point is a corner of an input square: the bag's right side meets the drawing's
    // bottom side at (2, 1), and its top side meets the drawing's left side at (1, 2).
    EXPECT_TRUE(HasVertex(result, FloatPoint(2, 1))) << c.op;
    EXPECT_TRUE(HasVertex(result, FloatPoint(1, 2))) << c.op;
    for (const PolygonBag::Polygon& p : result.GetPolygons()) {
      const Points& outer = result.GetLoops()[p.outerLoop];
      EXPECT_EQ(outer.front(), outer.back());
      EXPECT_GT(SignedArea(outer), 0) << "outer loops run counter-clockwise";
    }
  }
  PolygonBag::DrawnLoops drawn{Rect(1, 1, 3, 3)};
  PolygonBag overlap;
  ASSERT_TRUE(bag.SimplifyAndApplyOperation(drawn, PolygonBag::Intersection, overlap));
  ASSERT_EQ(overlap.GetPolygons().size(), 1u);
  EXPECT_TRUE(overlap.IsRectangle(0));
  EXPECT_EQ(overlap.GetXBounds(), value_range<double>(1, 2));
  EXPECT_EQ(overlap.GetYBounds(), value_range<double>(1, 2));
}

TEST(PolygonSetOperation, SubtractedSquareBecomesHole) {
  PolygonBag bag = BagOf({Rect(0, 0, 10, 10)});
  // Touches no side of the bag, so no crossing points arise: the outer loop must come back point
  // for point, with the drawing as its inner loop.
  PolygonBag::DrawnLoops drawn{Rect(2, 2, 4, 4)};
  // The result may be the bag itself.
  ASSERT_TRUE(bag.SimplifyAndApplyOperation(drawn, PolygonBag::Subtraction, bag));
  ASSERT_EQ(bag.GetPolygons().size(), 1u);
  ASSERT_EQ(bag.GetPolygons()[0].innerLoops.size(), 1u);
  EXPECT_EQ(bag.GetLoops()[bag.GetPolygons()[0].outerLoop], Rect(0, 0, 10, 10));
  // The hole starts at its top-left corner along its top side.
  const Points hole = {{2, 4}, {4, 4}, {4, 2}, {2, 2}, {2, 4}};
  EXPECT_EQ(bag.GetLoops()[bag.GetPolygons()[0].innerLoops[0]], hole);
  EXPECT_NEAR(Area(bag), 96, 1e-12);
  EXPECT_FALSE(bag.FindPolygonAt(3, 3).valid());
  EXPECT_TRUE(bag.FindPolygonAt(1, 1).valid());
}

TEST(PolygonSetOperation, SelfCrossingAndOpenStrokes) {
  const PolygonBag empty;
  // A figure eight: two triangles meeting at (2, 2).
  const Points eight = {{0, 4}, {4, 0}, {4, 4}, {0, 0}};
  // The stroke is open, with its closing side from (0, 0) to (0, 4) implied. Its two halves run in
  // opposite directions and would cancel as +4 and -4, so each has to come out as a polygon of its
  // own.
  PolygonBag::DrawnLoops drawn{eight};
  PolygonBag result;
  ASSERT_TRUE(empty.SimplifyAndApplyOperation(drawn, PolygonBag::Union, result));
  EXPECT_EQ(drawn[0], eight) << "the closing point is removed again";
  ASSERT_EQ(result.GetPolygons().size(), 2u);
  for (const PolygonBag::Polygon& p : result.GetPolygons()) {
    const Points& loop = result.GetLoops()[p.outerLoop];
    EXPECT_NEAR(std::fabs(SignedArea(loop)), 4, 1e-12);
    EXPECT_TRUE(std::find(loop.begin(), loop.end(), FloatPoint(2, 2)) != loop.end());
  }
  // An upside-down U drawn as one stroke is one outer loop.
  const Points arch = {{0, 3}, {3, 3}, {3, 0}, {2, 0}, {2, 2}, {1, 2}, {1, 0}, {0, 0}};
  drawn = {arch};
  // The result still holds the two triangles here, so the count of 1 also shows that earlier
  // contents are replaced.
  ASSERT_TRUE(empty.SimplifyAndApplyOperation(drawn, PolygonBag::Union, result));
  ASSERT_EQ(result.GetPolygons().size(), 1u);
  EXPECT_TRUE(result.GetPolygons()[0].innerLoops.empty());
  // The 3 by 3 square less the 1 by 2 gap: 9 - 2 = 7. The 9 points are the stroke's 8 plus the
  // closing one.
  EXPECT_NEAR(Area(result), 7, 1e-12);
  EXPECT_EQ(result.GetLoops()[0].size(), 9u);
}

TEST(PolygonSetOperation, FailuresLeaveResultUnchanged) {
  const PolygonBag sentinel = BagOf({Rect(50, 50, 60, 60)});
  // A bag loop that repeats a point has a zero-length edge.
  PolygonBag repeated;
  const Points loop = {{0, 2}, {0, 0}, {0, 0}, {2, 0}, {2, 2}, {0, 2}};
  repeated.AddPolygon(loop.begin(), loop.end(), loop.rend(), loop.rend());
  PolygonBag::DrawnLoops drawn{Rect(1, 1, 3, 3)};
  // Preloaded with a known square, since an empty result could not show whether a failed call had
  // cleared it.
  PolygonBag result = sentinel;
  EXPECT_FALSE(repeated.SimplifyAndApplyOperation(drawn, PolygonBag::Union, result));
  EXPECT_EQ(result.GetLoops(), sentinel.GetLoops());

  const double nan = std::nan("");
  // One coordinate that is NaN or infinite is enough for the whole drawing to be refused.
  for (const Points& bad : {Points{{0, 0}, {nan, 1}, {1, 0}}, Points{{0, 0}, {1, 1}, {INFINITY, 0}}}) {
    drawn = {bad};
    result = sentinel;
    EXPECT_FALSE(sentinel.SimplifyAndApplyOperation(drawn, PolygonBag::Union, result));
    EXPECT_EQ(result.GetLoops(), sentinel.GetLoops());
  }
}

TEST(PolygonSetOperation, DegenerateDrawingsStayConsistent) {
  const PolygonBag bag = BagOf({Rect(0, 0, 4, 4)});
  const std::vector<PolygonBag::DrawnLoops> drawings = {
      {Rect(0, 0, 4, 4)},                                  // coincident with the bag
      {Rect(4, 0, 8, 4)},                                  // sharing a side
      {Rect(4, 4, 6, 6)},                                  // sharing a corner
      {Rect(1, 1, 3, 3), Rect(1, 1, 3, 3)},                // a loop drawn twice cancels
      {{{0, 0}, {2, 2}, {4, 4}, {0, 0}}},                  // collinear, no area
      {{{1, 1}, {1, 1}, {3, 1}, {3, 3}, {3, 3}, {1, 3}}},  // repeated points
      {Rect(2, -1, 6, 5)},                                 // crossing two sides
  };
  // Repeated points make the call fail when they are in a bag loop, but in a stroke they must be
  // accepted, like the other shapes listed.
  for (size_t i = 0; i < drawings.size(); ++i) {
    for (PolygonBag::SetOp op : kOps) {
      PolygonBag::DrawnLoops drawn = drawings[i];
      PolygonBag result;
      ASSERT_TRUE(bag.SimplifyAndApplyOperation(drawn, op, result)) << "drawing " << i << " op " << op;
      // Probes fall on quarters such as 0.25 and 0.75 while the upright and level sides lie on
      // whole numbers, so none sits on such a side. The 16 rows of 20 points reach past the
      // furthest shapes, at x = 8 and y = 6.
      for (double y = -0.75; y < 7; y += 0.5) {
        for (double x = -0.75; x < 9; x += 0.5) {
          const bool want = Expected(op, InsideDrawn(drawings[i], x, y), bag.FindPolygonAt(x, y).valid());
          ASSERT_EQ(result.FindPolygonAt(x, y).valid(), want)
              << "drawing " << i << " op " << op << " at " << x << "," << y;
        }
      }
    }
  }
}

// The loop is left open and may cross itself. Three points are the minimum because a shorter
// stroke would take the shortcut, where ExclusiveOr does not follow Expected.
Points RandomLoop(std::mt19937& rng, double lo, double hi, int maxPoints) {
  std::uniform_real_distribution<double> coord(lo, hi);
  std::uniform_int_distribution<int> count(3, maxPoints);
  Points loop;
  const int n = count(rng);
  for (int i = 0; i < n; ++i) loop.emplace_back(coord(rng), coord(rng));
  return loop;
}

TEST(PolygonSetOperation, RandomShapesMatchPointwiseSetLogic) {
  std::mt19937 rng(20240611);
  // Reaches one unit beyond the shapes' 0 to 100 on each side, so points outside are probed too.
  std::uniform_real_distribution<double> probe(-1, 101);
  const PolygonBag empty;
  int checked = 0;
  for (int round = 0; round < 150; ++round) {
    PolygonBag::DrawnLoops bagStrokes{RandomLoop(rng, 0, 100, 8)};
    if (round % 3 == 0) bagStrokes.push_back(RandomLoop(rng, 0, 100, 6));
    PolygonBag bag;
    // Union with an empty bag turns the raw strokes into a bag, so the operations below can start
    // from several polygons and holes.
    ASSERT_TRUE(empty.SimplifyAndApplyOperation(bagStrokes, PolygonBag::Union, bag)) << round;
    PolygonBag::DrawnLoops drawnCopy{RandomLoop(rng, 0, 100, 10)};
    if (round % 2 == 0) drawnCopy.push_back(RandomLoop(rng, 0, 100, 5));

    double areas[4] = {0, 0, 0, 0};
    for (PolygonBag::SetOp op : kOps) {
      PolygonBag::DrawnLoops drawn = drawnCopy;
      PolygonBag result;
      ASSERT_TRUE(bag.SimplifyAndApplyOperation(drawn, op, result)) << "round " << round << " op " << op;
      EXPECT_EQ(drawn, drawnCopy);
      // The operation itself is the index, which works only while the four enum values are
      // distinct and below 4.
      areas[op] = Area(result);
      for (int i = 0; i < 200; ++i) {
        const double x = probe(rng), y = probe(rng);
        const bool want = Expected(op, InsideDrawn(drawnCopy, x, y), bag.FindPolygonAt(x, y).valid());
        ASSERT_EQ(result.FindPolygonAt(x, y).valid(), want) << "round " << round << " op " << op;
      }
      ++checked;
    }
    PolygonBag drawnBag, none;
    PolygonBag::DrawnLoops drawn = drawnCopy;
    // Turns the drawing alone into a bag to get its area, which the identities below need: for
    // example, union is a + b less the intersection. The tolerance grows with the areas, so a + b
    // = 9999 allows an error of 1e-3.
    ASSERT_TRUE(none.SimplifyAndApplyOperation(drawn, PolygonBag::Union, drawnBag));
    const double a = Area(drawnBag), b = Area(bag);
    const double tol = 1e-7 * (1 + a + b);
    EXPECT_NEAR(areas[PolygonBag::Union], a + b - areas[PolygonBag::Intersection], tol) << round;
    EXPECT_NEAR(areas[PolygonBag::Subtraction], b - areas[PolygonBag::Intersection], tol) << round;
    EXPECT_NEAR(areas[PolygonBag::ExclusiveOr], areas[PolygonBag::Union] - areas[PolygonBag::Intersection], tol)
        << round;
  }
  EXPECT_EQ(checked, 600);
}

TEST(PolygonSetOperation, RandomGridShapesNeverBreak) {
  // Small integer grids give many shared points, collinear and coincident edges.
  std::mt19937 rng(77);
  std::uniform_real_distribution<double> probe(-0.5, 4.5);
  const PolygonBag empty;
  int succeeded = 0;
  for (int round = 0; round < 300; ++round) {
    PolygonBag::DrawnLoops bagStrokes{RandomLoop(rng, 0, 4, 7)};
    // Rounding leaves only 25 possible positions, 0 to 4 each way.
    for (Points& loop : bagStrokes)
      for (FloatPoint& p : loop) p = FloatPoint(std::round(p.x), std::round(p.y));
    PolygonBag bag;
    // A refused shape is skipped here, not treated as an error. The final count keeps that rare:
    // of at most 300 * 4 = 1200 operations, fewer than 200 may drop out, and a bag that cannot be
    // built costs four.
    if (!empty.SimplifyAndApplyOperation(bagStrokes, PolygonBag::Union, bag)) continue;
    PolygonBag::DrawnLoops drawnCopy{RandomLoop(rng, 0, 4, 7)};
    for (Points& loop : drawnCopy)
      for (FloatPoint& p : loop) p = FloatPoint(std::round(p.x), std::round(p.y));
    for (PolygonBag::SetOp op : kOps) {
      PolygonBag::DrawnLoops drawn = drawnCopy;
      PolygonBag result;
      if (!bag.SimplifyAndApplyOperation(drawn, op, result)) continue;
      ++succeeded;
      // Random probes lie on no edge.
      for (int i = 0; i < 100; ++i) {
        const double x = probe(rng), y = probe(rng);
        const bool want = Expected(op, InsideDrawn(drawnCopy, x, y), bag.FindPolygonAt(x, y).valid());
        ASSERT_EQ(result.FindPolygonAt(x, y).valid(), want) << "round " << round << " op " << op;
      }
    }
  }
  EXPECT_GT(succeeded, 1000);
}

}  // namespace

namespace {

// Compares neighbours only, so the closing point, or a loop touching itself at a corner, is not
// reported. The comparison is exact: points that nearly coincide pass.
bool HasRepeatedPoint(const PolygonBag& bag) {
  for (const Points& loop : bag.GetLoops())
    for (size_t i = 0; i + 1 < loop.size(); ++i)
      if (loop[i] == loop[i + 1]) return true;
  return false;
}

TEST(PolygonSetOperation, SampleScaleCoordinates) {
  // Selections in samples and Hz: far from the origin, wide in x, or tiny.
  struct Frame {
    double xScale, xOffset, yScale;
    bool grid;
  } frames[] = {
      {44100, 0, 200, true},        // shared sides and corners
      {1e5, 2e7, 220, false},       // deep into a long file
      {25, 123456789.123, 5, false},
      {1e-3, 0, 1e-3, false},       // very small
      {1e6, -5e5, 1e4, false},
  };
  std::mt19937 rng(99);
  for (const Frame& f : frames) {
    // Shapes are made in a 0 to 4 square and then moved into the frame, so only the magnitudes
    // differ. The third frame puts them in a strip 100 wide starting at 123456789.123.
    auto place = [&](Points loop) {
      for (FloatPoint& p : loop) {
        p = FloatPoint(p.x * f.xScale + f.xOffset, p.y * f.yScale);
      }
      return loop;
    };
    std::uniform_real_distribution<double> px(-0.5, 4.5);
    PolygonBag bag;
    for (int step = 0; step < 80; ++step) {
      // Subtraction is tested first and wins where both patterns match: step 34 leaves 4 when
      // divided by 5 and 6 when divided by 7.
      const PolygonBag::SetOp op = step % 5 == 4 ? PolygonBag::Subtraction
                                   : step % 7 == 6 ? PolygonBag::ExclusiveOr
                                                   : PolygonBag::Union;
      // On the grid: rectangles snapped to whole units, and free strokes between them.
      Points loop = RandomLoop(rng, 0, 4, 6);
      if (f.grid && step % 2 == 0) {
        // The corners are read before the loop is overwritten. Adding 1 to the far sides keeps the
        // rectangle from collapsing when both points round alike: 2 and 2 give a side from 2 to 3.
        const double x0 = std::round(loop[0].x), y0 = std::round(loop[0].y);
        const double x1 = std::round(loop[1].x), y1 = std::round(loop[1].y);
        loop = Rect(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1) + 1, std::max(y0, y1) + 1);
      }
      const PolygonBag::DrawnLoops stroke{place(loop)};
      PolygonBag::DrawnLoops drawn = stroke;
      PolygonBag next;
      ASSERT_TRUE(bag.SimplifyAndApplyOperation(drawn, op, next)) << "scale " << f.xScale << " step " << step;
      // This result is the next step's bag, where a repeated point would be a zero-length edge
      // that can make the operation fail.
      ASSERT_FALSE(HasRepeatedPoint(next)) << "scale " << f.xScale << " step " << step;
      for (int i = 0; i < 60; ++i) {
        const double x = px(rng) * f.xScale + f.xOffset, y = px(rng) * f.yScale;
        const bool want = Expected(op, InsideDrawn(stroke, x, y), bag.FindPolygonAt(x, y).valid());
        ASSERT_EQ(next.FindPolygonAt(x, y).valid(), want) << "scale " << f.xScale << " step " << step;
      }
      // Feeding each result into the next step lets rounding build up over 80 operations, which
      // separate shapes would not show.
      bag = next;
    }
  }
}

}  // namespace
