#include "TsBase/Util/UIGeometry.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "TsBase/Util/String.h"

using UI::Rect;

namespace {

// Rectangles are written (left, right, top, bottom).
struct RectPair {
  Rect a, b, expected;
};

TEST(RectOperations, IntersectNeverGivesNegativeSize) {
  const RectPair cases[] = {
      {Rect(0, 9, 0, 9), Rect(20, 29, 0, 9), Rect(20, 19, 0, 9)},     // disjoint horizontally: width 0
      {Rect(0, 9, 0, 9), Rect(0, 9, 30, 39), Rect(0, 9, 30, 29)},     // disjoint vertically: height 0
      {Rect(0, 9, 0, 9), Rect(5, 14, 3, 20), Rect(5, 9, 3, 9)},       // overlap
      {Rect(-5, 5, -5, 5), Rect(0, 0, 0, 0), Rect(0, 0, 0, 0)},       // single pixel inside
      {Rect(10, 20, 10, 20), Rect(0, 30, 0, 30), Rect(10, 20, 10, 20)}  // containment
  };
  for (const RectPair& c : cases) {
    EXPECT_EQ(Rect::intersect(c.a, c.b), c.expected);
    EXPECT_EQ(Rect::intersect(c.b, c.a), c.expected);
  }
}

TEST(RectOperations, UniteIgnoresEmptyOperands) {
  const RectPair cases[] = {
      {Rect(100, 50, -3, 70), Rect(5, 6, 7, 8), Rect(5, 6, 7, 8)},  // empty a, far away
      {Rect(5, 6, 7, 8), Rect(0, -1, 0, -1), Rect(5, 6, 7, 8)},     // empty b
      {Rect(0, 9, 0, 9), Rect(20, 29, -5, 4), Rect(0, 29, -5, 9)},
  };
  for (const RectPair& c : cases) EXPECT_EQ(Rect::unite(c.a, c.b), c.expected);
  // Two empty rectangles give the second one unchanged.
  EXPECT_EQ(Rect::unite(Rect(3, 2, 0, 0), Rect(9, 1, 4, 4)), Rect(9, 1, 4, 4));
}

TEST(RectOperations, ScaledRoundsUpWardsAndCoversWhenReducing) {
  struct Case {
    Rect in;
    float factor;
    Rect expected;
  } cases[] = {
      {Rect(1, 2, 1, 2), 2.0f, Rect(2, 5, 2, 5)},
      {Rect(1, 2, 1, 2), 0.5f, Rect(0, 2, 0, 2)},
      {Rect(3, 7, 4, 4), 1.0f, Rect(3, 7, 4, 4)},
      // Width is the rounded scaled width wherever the rectangle lies.
      {Rect(1, 1, 0, 0), 1.5f, Rect(2, 3, 0, 1)},
      {Rect(2, 2, 0, 0), 1.5f, Rect(3, 4, 0, 1)},
      // Negative coordinates round half away from zero.
      {Rect(-1, 0, -1, 0), 1.5f, Rect(-2, 0, -2, 0)},
      // A negative factor stays ordered.
      {Rect(2, 3, 2, 3), -0.5f, Rect(-2, -1, -2, -1)},
  };
  for (const Case& c : cases) EXPECT_EQ(Rect::scaled(c.in, c.factor), c.expected) << c.factor;
}

TEST(RectOperations, TextFormRoundTrips) {
  EXPECT_STREQ(Rect::toString(Rect(10, 109, 20, 69)).CStr(), "[(10,20)-(109,69) 100x50]");
  const Rect samples[] = {Rect(10, 109, 20, 69), Rect(-40, -1, -300, 7), Rect(0, -1, 0, -1), Rect(5, 5, 5, 5)};
  for (const Rect& r : samples) {
    bool ok = false;
    EXPECT_EQ(Rect::fromString(Rect::toString(r), &ok), r);
    EXPECT_TRUE(ok);
  }
}

TEST(RectOperations, FromStringRejectsBadText) {
  const char* bad[] = {"[(0,0)-(9,9) 11x10]",  // width does not match
                       "[(0,0)-(9,9) 10x11]",  // height does not match
                       "[(0,0)-(9,9)]",        // fewer than six numbers
                       "garbage", ""};
  for (const char* text : bad) {
    bool ok = true;
    EXPECT_EQ(Rect::fromString(String(text), &ok), Rect(0, -1, 0, -1)) << text;
    EXPECT_FALSE(ok) << text;
  }
  EXPECT_EQ(Rect::fromString(String()), Rect(0, -1, 0, -1));  // null text, no flag
}

TEST(RectOperations, ShortRectEdgesAreExclusiveAndSixteenBits) {
  EXPECT_EQ(Rect::fromShortRect(UI::ShortRect(0, 0, 480, 640)), Rect(0, 639, 0, 479));
  const uint64_t packed = Rect::toShortRect(Rect(0, 639, 0, 479));
  EXPECT_EQ(packed, (uint64_t{640} << 48) | (uint64_t{480} << 32));
  EXPECT_EQ(Rect::fromShortRect(packed), Rect(0, 639, 0, 479));
  // Negative edges are sign-extended back.
  EXPECT_EQ(Rect::fromShortRect(Rect::toShortRect(Rect(-10, -1, -20, -2))), Rect(-10, -1, -20, -2));
  // Edges beyond 16 bits keep only their low bits.
  EXPECT_EQ(Rect::fromShortRect(Rect::toShortRect(Rect(0x10005, 0x10009, 0, 0))), Rect(5, 9, 0, 0));
  // The extreme edge wraps instead of overflowing.
  const int big = std::numeric_limits<int>::max();
  EXPECT_EQ(UI::ShortRect::unpack(Rect::toShortRect(Rect(0, big, 0, 0))).right, 0);
}

}  // namespace
