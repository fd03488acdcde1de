/*
 * Checks a bag of closed point loops grouped into polygons: how loops are joined and widen the
 * bounds, how a point is looked up among holes and islands, when a polygon counts as a rectangle
 * and how x ranges merge. Outer and inner loops share one list, so loop indices run ahead of
 * polygon indices once an inner loop is added. AddPolygon returns a polygon index, which
 * AddInnerLoop takes, so the order of the calls decides the numbers expected. The last test covers
 * an outline of one loop, whose bounds follow its points.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "math/PolygonBag.h"

namespace {

typedef std::vector<FloatPoint> Points;
// Lower end above upper end marks a range that holds nothing; a new or cleared bag reports exactly
// this pair.
const value_range<double> kEmpty(1, 0);

// Starts at the top left corner, runs down the left side and repeats the first corner, because the
// bag's loops are stored closed.
Points Rect(double x0, double y0, double x1, double y1) {
  return Points{{x0, y1}, {x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// The reverse range from rend() to rend() is empty, so the loop is stored as given; it has to be
// closed by the caller.
unsigned AddClosed(PolygonBag& bag, const Points& loop) {
  return bag.AddPolygon(loop.begin(), loop.end(), loop.rend(), loop.rend());
}

TEST(PolygonBag, ConstructionAndBounds) {
  PolygonBag bag;
  EXPECT_EQ(bag.GetXBounds(), kEmpty);
  EXPECT_EQ(bag.GetYBounds(), kEmpty);

  // Left side T, L1, B and right side T, R1, B give T, L1, B, R1, T.
  const Points left = {{1, 5}, {0, 2}, {1, 0}};
  // Written top to bottom like the left side but passed reversed. The shared point B ends one
  // range and starts the other, yet is stored once: six points become five.
  const Points right = {{1, 5}, {3, 2}, {1, 0}};
  EXPECT_EQ(bag.AddPolygon(left.begin(), left.end(), right.rbegin(), right.rend()), 0u);
  EXPECT_EQ(bag.GetLoops()[0], (Points{{1, 5}, {0, 2}, {1, 0}, {3, 2}, {1, 5}}));
  EXPECT_EQ(bag.GetXBounds(), value_range<double>(0, 3));
  EXPECT_EQ(bag.GetYBounds(), value_range<double>(0, 5));

  EXPECT_EQ(AddClosed(bag, Rect(-2, 1, 2, 8)), 1u);
  EXPECT_EQ(bag.GetLoops()[1], Rect(-2, 1, 2, 8)) << "an empty reverse range adds nothing";
  EXPECT_EQ(bag.GetXBounds(), value_range<double>(-2, 3));
  EXPECT_EQ(bag.GetYBounds(), value_range<double>(0, 8));

  const Points wide = Rect(-100, -100, 100, 100);
  bag.AddInnerLoop(1, wide.begin(), wide.end(), wide.rend(), wide.rend());
  // The 2 is an index into GetLoops(), where the outer loops hold 0 and 1; it is not a polygon
  // index.
  EXPECT_EQ(bag.GetPolygons()[1].innerLoops, std::vector<unsigned>{2});
  EXPECT_EQ(bag.GetXBounds(), value_range<double>(-2, 3)) << "inner loops do not widen the bounds";
  bag.AddInnerLoop(7, wide.begin(), wide.end(), wide.rend(), wide.rend());
  EXPECT_EQ(bag.GetLoops().size(), 3u) << "no polygon 7: nothing is added";

  // The two-list constructor gives the same bounds as adding the outer loops.
  const PolygonBag copy(bag.GetPolygons(), bag.GetLoops());
  EXPECT_EQ(copy.GetXBounds(), bag.GetXBounds());
  EXPECT_EQ(copy.GetYBounds(), bag.GetYBounds());
  EXPECT_EQ(copy.GetLoops(), bag.GetLoops());

  // NaN coordinates are passed over; an empty outer loop leaves the bounds alone.
  const Points withNan = {{std::nan(""), 50}, {4, std::nan("")}, {4, 50}};
  // The x range grows from (-2, 3) to (-2, 4) and the y range from (0, 8) to (0, 50); a NaN that
  // got into a comparison chain could spoil either.
  AddClosed(bag, withNan);
  AddClosed(bag, Points());
  EXPECT_EQ(bag.GetXBounds(), value_range<double>(-2, 4));
  EXPECT_EQ(bag.GetYBounds(), value_range<double>(0, 50));
  const PolygonBag rebuilt(bag.GetPolygons(), bag.GetLoops());
  EXPECT_EQ(rebuilt.GetXBounds(), bag.GetXBounds());
  EXPECT_EQ(rebuilt.GetYBounds(), bag.GetYBounds());

  bag.Clear();
  EXPECT_TRUE(bag.GetPolygons().empty());
  EXPECT_TRUE(bag.GetLoops().empty());
  EXPECT_EQ(bag.GetXBounds(), kEmpty);
  EXPECT_EQ(bag.GetYBounds(), kEmpty);
}

TEST(PolygonBag, CrossingRule) {
  const Points square = Rect(0, 0, 4, 4);
  struct Case {
    double x, y;
    unsigned crossings;
  } cases[] = {
      {2, 2, 1},  // inside
      {0, 2, 0},  // on the left side: vertical edges never count, nor does the top
      {4, 2, 1},  // on the right side: the top edge's x range is half open
      {5, 2, 0},  // outside the bounds
      {2, 4, 0},  // on the top edge: not strictly below it
      {2, 0, 1},  // on the bottom edge, below the top
  };
  for (const Case& c : cases) EXPECT_EQ(PolygonBag::CountCrossings(square, c.x, c.y), c.crossings) << c.x << "," << c.y;

  // A ray through a vertex whose edges continue on opposite sides counts once.
  const Points diamond = {{2, 4}, {0, 2}, {2, 0}, {4, 2}, {2, 4}};
  // The ray runs upwards and meets the top vertex (2, 4). With x ranges open on the left, the
  // upper left edge covers (0, 2] and takes x = 2, while the upper right edge covers (2, 4] and
  // does not.
  EXPECT_EQ(PolygonBag::CountCrossings(diamond, 2, 1), 1u);
  EXPECT_EQ(PolygonBag::CountCrossings(Points{{0, 0}}, 0, 0), 0u);
}

TEST(PolygonBag, FindPolygonAtHonoursHolesAndIslands) {
  PolygonBag bag;
  const unsigned outer = AddClosed(bag, Rect(0, 0, 10, 10));
  const Points hole = Rect(2, 2, 8, 8);
  const Points island = Rect(4, 4, 6, 6);
  bag.AddInnerLoop(outer, hole.begin(), hole.end(), hole.rend(), hole.rend());
  bag.AddInnerLoop(outer, island.begin(), island.end(), island.rend(), island.rend());
  // Lies wholly inside the hole of the first polygon, so (3, 3) crosses two loops of polygon 0, an
  // even number, and falls to polygon 1. At (5, 5) three loops are crossed, which is odd, so
  // polygon 0 is found again.
  AddClosed(bag, Rect(2.5, 2.5, 3.5, 3.5));
  struct Case {
    double x, y;
    checked_value<unsigned> want;
  } cases[] = {
      {1, 1, 0u},  {3, 3, 1u}, {5, 5, 0u}, {7, 7, checked_value<unsigned>()}, {20, 20, checked_value<unsigned>()},
  };
  for (const Case& c : cases) EXPECT_EQ(bag.FindPolygonAt(c.x, c.y), c.want) << c.x << "," << c.y;
}

TEST(PolygonBag, IsRectangle) {
  struct Case {
    const char* name;
    Points loop;
    bool want;
  } cases[] = {
      {"horizontal first side", {{0, 0}, {4, 0}, {4, 2}, {0, 2}, {0, 0}}, true},
      {"vertical first side", {{0, 0}, {0, 2}, {4, 2}, {4, 0}, {0, 0}}, true},
      {"within tolerance", {{0, 0}, {4, 0.000001}, {4, 2}, {0, 2}, {0, 0}}, true},
      {"four points", {{0, 0}, {4, 0}, {4, 2}, {0, 2}}, false},
      {"six points", {{0, 0}, {2, 0}, {4, 0}, {4, 2}, {0, 2}, {0, 0}}, false},
      {"not closed", {{0, 0}, {4, 0}, {4, 2}, {0, 2}, {0, 1e-12}}, false},
      {"slanted", {{0, 0}, {4, 1}, {4, 2}, {0, 2}, {0, 0}}, false},
      {"skewed", {{0, 0}, {4, 0}, {5, 2}, {1, 2}, {0, 0}}, false},
  };
  // Sides may be off by a small tolerance, but the closing point must equal the first exactly:
  // 0.000001 passes on a side while 1e-12 fails at the closure.
  for (const Case& c : cases) {
    PolygonBag bag;
    AddClosed(bag, c.loop);
    EXPECT_EQ(bag.IsRectangle(0), c.want) << c.name;
  }
  PolygonBag bag;
  const unsigned p = AddClosed(bag, Rect(0, 0, 4, 4));
  EXPECT_FALSE(bag.IsRectangle(1)) << "index beyond the polygons";
  const Points hole = Rect(1, 1, 2, 2);
  bag.AddInnerLoop(p, hole.begin(), hole.end(), hole.rend(), hole.rend());
  EXPECT_FALSE(bag.IsRectangle(0)) << "polygon with an inner loop";
}

TEST(PolygonBag, MergedXRanges) {
  PolygonBag bag;
  AddClosed(bag, Rect(5, 0, 6, 1));
  AddClosed(bag, Rect(1, 0, 3, 1));
  AddClosed(bag, Rect(0, 0, 2, 1));
  AddClosed(bag, Rect(6, 0, 7, 1));  // touches [5, 6]
  // The stale entry shows that the output list is replaced, not appended to. Unsorted input [5,
  // 6], [1, 3], [0, 2], [6, 7] comes out sorted, with overlapping and touching ranges joined.
  PolygonBag::RangeList ranges = {{99, 99}};
  bag.GetMergedXRanges(ranges);
  EXPECT_EQ(ranges, (PolygonBag::RangeList{{0, 3}, {5, 7}}));

  PolygonBag none;
  none.GetMergedXRanges(ranges);
  EXPECT_TRUE(ranges.empty());
}

TEST(PolygonOutline, BoundsFollowPoints) {
  PolygonOutline outline(Points{{3, 4}, {1, 6}});
  EXPECT_EQ(outline.GetLoops().size(), 1u);
  EXPECT_EQ(outline.GetTop(), 6);
  EXPECT_EQ(outline.GetBottom(), 4);
  EXPECT_EQ(outline.GetLeft(), 1);
  EXPECT_EQ(outline.GetRight(), 3);

  outline.AddPoint(FloatPoint(7, 7));
  outline.AddPoint(FloatPoint(7, 7));
  // Equal points at the end are removed before the new one is appended, so both copies of (7, 7)
  // go and one comes back.
  outline.AddPointUnique(FloatPoint(7, 7));
  EXPECT_EQ(outline.GetPoints(), (Points{{3, 4}, {1, 6}, {7, 7}}));

  // Removing every point restarts the bounds at the new one.
  PolygonOutline single(Points{{-5, -5}});
  single.AddPointUnique(FloatPoint(-5, -5));
  single.AddPointUnique(FloatPoint(2, 3));
  EXPECT_EQ(single.GetPoints(), (Points{{-5, -5}, {2, 3}}));
  PolygonOutline restart(Points{{9, 9}});
  restart.AddPointUnique(FloatPoint(9, 9));
  // Bounds restarted from zero instead of from the new point would give a left of 0 here.
  EXPECT_EQ(restart.GetTop(), 9);
  EXPECT_EQ(restart.GetLeft(), 9);
}

}  // namespace
