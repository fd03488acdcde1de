// The frame view's conversions of the numbers that native events carry.
#include <gtest/gtest.h>

#include <limits>

#include "ui/cocoa/FrameView.h"

namespace {

using UI::Native::NativeWheelEvent;

// Fields that are not set here keep the event's own defaults.
NativeWheelEvent wheel(double deltaY, bool precise, double deltaX = 0.0) {
  NativeWheelEvent e;
  e.deltaY = deltaY;
  e.deltaX = deltaX;
  e.precise = precise;
  return e;
}

// Precise amounts round half away from zero; amounts beyond the geometry
// bound are held to it and NaN is no scroll at all.
TEST(FrameViewConversions, WheelAmountsOfAnySizeBecomeBoundedInts) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double deltaY, deltaX;
    bool precise;
    bool delivered;
    int amount;
  };
  // Precise rows keep their size up to the bound, while line rows keep only the sign: 1e12 lines
  // give 120. NaN in either axis makes a precise amount invalid, yet as lines it is delivered as
  // 0. 2147483648.0 is one more than an int holds, so the bound has to be applied before the
  // conversion to int.
  const Case cases[] = {
      {2.5, 0.0, true, true, 3},          {-2.5, 0.0, true, true, -3},        {0.4, 0.0, true, true, 0},
      {1e12, 0.0, true, true, 32767},     {-1e12, 0.0, true, true, -32767},   {inf, 0.0, true, true, 32767},
      {-inf, 0.0, true, true, -32767},    {nan, 0.0, true, false, 0},         {0.0, nan, true, false, 0},
      {2147483648.0, 0.0, true, true, 32767},
      {1e12, 0.0, false, true, 120},      {-inf, 0.0, false, true, -120},     {nan, 0.0, false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.deltaY << " " << c.deltaX << (c.precise ? " precise" : " lines"));
    const checked_value<int> amount = UI::Native::wheelAmountForEvent(wheel(c.deltaY, c.precise, c.deltaX));
    ASSERT_EQ(amount.valid(), c.delivered);
    // The amount is read only where one is expected; the assertion above has already ended the
    // test if validity differs.
    if (c.delivered) { EXPECT_EQ(amount.get(), c.amount); }
  }
}

// Fractions are dropped toward zero, so -3.7 becomes -3 and not -4. Each coordinate is bounded by
// itself: an infinite x is held at 32767 while the NaN beside it becomes 0.
TEST(FrameViewConversions, LocationsOfAnySizeBecomeBoundedPoints) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(UI::Native::canvasPointForLocation(10.9, -3.7), UI::Point(10, -3));
  EXPECT_EQ(UI::Native::canvasPointForLocation(1e12, -1e12), UI::Point(32767, -32767));
  EXPECT_EQ(UI::Native::canvasPointForLocation(inf, nan), UI::Point(32767, 0));
}

}  // namespace
