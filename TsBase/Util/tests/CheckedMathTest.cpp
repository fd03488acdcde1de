/*
 * Checks conversions and arithmetic that clamp to the target type or refuse, at edges where plain
 * C++ would wrap or be undefined. The last test covers the bounds for geometry, sample rates and
 * sample values built on the same idea of a limited range.
 */
#include "TsBase/Util/CheckedMath.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <limits>

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(CheckedMath, SaturatingCastCoversEveryFloat) {
  struct Case {
    double in;
    int out;
  };
  // In range the fraction is cut towards zero; outside, the nearest limit is taken, and NaN gives
  // 0 unless a second argument names another result.
  const Case cases[] = {
      {0.0, 0},          {1.9, 1},           {-1.9, -1},         {2147483647.0, INT_MAX}, {2147483647.9, INT_MAX},
      {2147483648.0, INT_MAX}, {-2147483648.0, INT_MIN}, {-2147483648.9, INT_MIN}, {-2147483649.0, INT_MIN},
      {1e30, INT_MAX},   {-1e30, INT_MIN},   {kInf, INT_MAX},    {-kInf, INT_MIN},   {kNaN, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Util::saturatingCast<int>(c.in), c.out) << c.in;
    // Compared with the double form of the same float, not with the table: as a float,
    // 2147483647.0 is already rounded to 2147483648.
    EXPECT_EQ(Util::saturatingCast<int>(static_cast<float>(c.in)), Util::saturatingCast<int>(static_cast<double>(static_cast<float>(c.in))))
        << c.in;
  }
  EXPECT_EQ(Util::saturatingCast<int>(kNaN, -7), -7);
  EXPECT_EQ(Util::saturatingCast<int64_t>(1e300), INT64_MAX);
  EXPECT_EQ(Util::saturatingCast<int64_t>(-1e300), INT64_MIN);
  EXPECT_EQ(Util::saturatingCast<int64_t>(9223372036854775808.0), INT64_MAX);
  // This is 2^63 - 1024, the largest double below 2^63, so it must come through exactly, while
  // 2^63 itself is clamped.
  EXPECT_EQ(Util::saturatingCast<int64_t>(9223372036854774784.0), 9223372036854774784LL);
  EXPECT_EQ(Util::saturatingCast<uint8_t>(-1.0), 0);
  EXPECT_EQ(Util::saturatingCast<uint8_t>(255.5), 255);
  EXPECT_EQ(Util::saturatingCast<uint8_t>(256.0), 255);
  EXPECT_EQ(Util::saturatingCast<unsigned>(4294967296.0), UINT_MAX);
}

TEST(CheckedMath, SaturatingRoundRoundsHalvesAway) {
  EXPECT_EQ(Util::saturatingRound<int>(2.5), 3);
  EXPECT_EQ(Util::saturatingRound<int>(-2.5), -3);
  // Rounds to INT_MAX itself, while the next value rounds to 2147483648 and has to be clamped.
  EXPECT_EQ(Util::saturatingRound<int>(2147483647.4), INT_MAX);
  EXPECT_EQ(Util::saturatingRound<int>(2147483647.6), INT_MAX);
  EXPECT_EQ(Util::saturatingRound<int>(kNaN, 5), 5);
  EXPECT_EQ(Util::saturatingRound<int>(-kInf), INT_MIN);
}

TEST(CheckedMath, IntegerArithmeticSaturatesOrRefuses) {
  EXPECT_EQ(Util::saturatingAdd(INT_MAX, 1), INT_MAX);
  EXPECT_EQ(Util::saturatingAdd(INT_MIN, -1), INT_MIN);
  EXPECT_EQ(Util::saturatingAdd(3, -5), -2);
  EXPECT_EQ(Util::saturatingSub(INT_MIN, 1), INT_MIN);
  EXPECT_EQ(Util::saturatingSub(INT_MAX, -1), INT_MAX);
  // Unsigned results stop at 0 instead of wrapping to a huge value.
  EXPECT_EQ(Util::saturatingSub(2u, 3u), 0u);
  // The product is 2^32; which limit is taken follows the sign of the true product, so two
  // negative factors give INT_MAX.
  EXPECT_EQ(Util::saturatingMul(65536, 65536), INT_MAX);
  EXPECT_EQ(Util::saturatingMul(-65536, 65536), INT_MIN);
  EXPECT_EQ(Util::saturatingMul(-65536, -65536), INT_MAX);
  EXPECT_EQ(Util::saturatingMul<size_t>(SIZE_MAX / 2, 3), SIZE_MAX);

  int out = 42;
  // A refused sum leaves the output as it was.
  EXPECT_FALSE(Util::checkedAdd(INT_MAX, 1, out));
  EXPECT_EQ(out, 42);
  EXPECT_TRUE(Util::checkedAdd(40, 2, out));
  EXPECT_EQ(out, 42);
  size_t bytes = 0;
  // The true product is about twice SIZE_MAX.
  EXPECT_FALSE(Util::checkedMul<size_t>(SIZE_MAX / 4, 8, bytes));
  EXPECT_TRUE(Util::checkedMul<size_t>(1000, 8, bytes));
  EXPECT_EQ(bytes, 8000u);
}

TEST(CheckedMath, GeometryAndRatesAndSamples) {
  EXPECT_EQ(Util::boundGeometry(2147483647), Util::kMaxGeometry);
  EXPECT_EQ(Util::boundGeometry(INT_MIN), -Util::kMaxGeometry);
  EXPECT_EQ(Util::boundGeometry(-12), -12);
  EXPECT_EQ(Util::boundGeometry(kNaN), 0);
  EXPECT_EQ(Util::boundGeometry(1e30), Util::kMaxGeometry);
  // A length has 0 as its lower bound, where geometry keeps negative values down to -kMaxGeometry.
  EXPECT_EQ(Util::boundLength(-5), 0);
  EXPECT_EQ(Util::boundLength(int64_t(1) << 40), Util::kMaxGeometry);
  // Unsigned lengths keep their value below the bound.
  EXPECT_EQ(Util::boundGeometry(5u), 5);
  EXPECT_EQ(Util::boundLength(0u), 0);
  EXPECT_EQ(Util::boundLength(300u), 300);
  // Converted to int first, this would be -1 and end as 0 instead of the upper bound.
  EXPECT_EQ(Util::boundLength(4294967295u), Util::kMaxGeometry);
  EXPECT_EQ(Util::boundLength(uint64_t(1) << 40), Util::kMaxGeometry);
  // Sums of a few bounded numbers stay in range.
  EXPECT_LT(4LL * Util::kMaxGeometry * Util::kMaxGeometry, static_cast<long long>(INT_MAX) * 2);

  // Both ends of the accepted range, 1 and 768000, are included; 0.5 and 768001 lie just outside.
  for (double bad : {0.0, -44100.0, 0.5, 768001.0, 1e9, kInf, -kInf, kNaN}) EXPECT_FALSE(Util::isValidSampleRate(bad)) << bad;
  for (double good : {1.0, 8000.0, 44100.0, 192000.0, 768000.0}) EXPECT_TRUE(Util::isValidSampleRate(good)) << good;

  for (float bad : {1e20f, -1e11f, 3e38f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
    EXPECT_FALSE(Util::isSaneSample(bad)) << bad;
  // Size alone decides: the denormal 1e-40 passes, and the limit lies somewhere between 9.9e9 and
  // 1e11.
  for (float good : {0.0f, -1.0f, 8.0f, 1e-40f, 9.9e9f}) EXPECT_TRUE(Util::isSaneSample(good)) << good;
}

}  // namespace
