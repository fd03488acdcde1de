#include "Varnel/plugin/src/VarnelPlugin/UI/Trackball/Trackball.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

using UI::Trackball::AxisAngle;

const float kPi = 3.14159265358979f;

// A value no drag produces, to see that out was left alone.
AxisAngle Sentinel() {
  AxisAngle a;
  a.angle = 0.25f;
  a.x = 0.0f;
  a.y = 0.6f;
  a.z = 0.8f;
  return a;
}

void ExpectSame(const AxisAngle& expected, const AxisAngle& actual) {
  EXPECT_EQ(expected.angle, actual.angle);
  EXPECT_EQ(expected.x, actual.x);
  EXPECT_EQ(expected.y, actual.y);
  EXPECT_EQ(expected.z, actual.z);
}

// Rodrigues' formula in double precision: v turned by r.
void Rotate(const AxisAngle& r, const double v[3], double out[3]) {
  const double k[3] = {r.x, r.y, r.z};
  const double c = std::cos(double(r.angle)), s = std::sin(double(r.angle));
  const double dot = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
  const double cross[3] = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0]};
  for (int i = 0; i < 3; ++i) out[i] = v[i] * c + cross[i] * s + k[i] * dot * (1.0 - c);
}

AxisAngle Make(float angle, float x, float y, float z) {
  const float n = std::sqrt(x * x + y * y + z * z);
  AxisAngle a;
  a.angle = angle;
  a.x = x / n;
  a.y = y / n;
  a.z = z / n;
  return a;
}

struct DragCase {
  const char* what;
  int64_t left, top, width, height;
  int64_t x0, y0, x1, y1;
  bool rotates;
  float angle, ax, ay, az;
};

TEST(Trackball, DragRotations) {
  const DragCase cases[] = {
      // s = (0, 0, 100), t = (100, 0, 0): n = (0, 10000, 0).
      {"centre of a square, 100 pixels in +x", 0, 0, 200, 200, 100, 100, 200, 100, true, kPi / 2, 0, 1, 0},
      {"centre of a square, 100 pixels in +y", 0, 0, 200, 200, 100, 100, 100, 200, true, kPi / 2, -1, 0, 0},
      {"offset rectangle", 50, 30, 200, 200, 150, 130, 250, 130, true, kPi / 2, 0, 1, 0},
      {"back on the start pixel", 0, 0, 200, 200, 120, 90, 120, 90, false, 0, 0, 0, 0},
      // Radius 50: both points lie beyond the outline on the centre line.
      {"centre line outside the outline", 0, 0, 400, 100, 280, 50, 320, 50, false, 0, 0, 0, 0},
      // Zero width: radius 0, every point at height 0.
      {"zero width, through the centre", 0, 0, 0, 200, 10, 100, 30, 100, false, 0, 0, 0, 0},
      {"zero width, about z", 0, 0, 0, 200, 10, 100, 0, 110, true, kPi / 2, 0, 0, 1},
      {"zero height, start at the centre", 0, 0, 200, 0, 100, 0, 140, 30, false, 0, 0, 0, 0},
      // Squares that overflow single precision carry no rotation.
      {"coordinates past float range", 0, 0, 0, 0, 4000000000000000000LL, 0, 0, 4000000000000000000LL, false, 0, 0,
       0, 0},
  };
  for (const DragCase& c : cases) {
    SCOPED_TRACE(c.what);
    UI::Trackball::beginDrag(c.x0, c.y0, c.left, c.top, c.width, c.height);
    AxisAngle out = Sentinel();
    UI::Trackball::dragTo(c.x1, c.y1, out);
    if (!c.rotates) {
      ExpectSame(Sentinel(), out);
      continue;
    }
    EXPECT_NEAR(c.angle, out.angle, 1e-6f);
    EXPECT_NEAR(c.ax, out.x, 1e-6f);
    EXPECT_NEAR(c.ay, out.y, 1e-6f);
    EXPECT_NEAR(c.az, out.z, 1e-6f);
  }
}

// Every drag result is finite with a unit axis and an angle in [0, π].
TEST(Trackball, DragResultsAreProperRotations) {
  const int64_t sizes[][2] = {{200, 200}, {980, 620}, {1, 1}, {0, 50}, {3, 1000}};
  for (const auto& size : sizes) {
    for (int64_t x0 = -300; x0 <= 1300; x0 += 97) {
      for (int64_t y1 = -200; y1 <= 900; y1 += 83) {
        UI::Trackball::beginDrag(x0, 40, 0, 0, size[0], size[1]);
        AxisAngle out = Sentinel();
        UI::Trackball::dragTo(x0 / 2 + 13, y1, out);
        ASSERT_TRUE(std::isfinite(out.angle) && std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z));
        ASSERT_GE(out.angle, 0.0f);
        ASSERT_LE(out.angle, kPi + 1e-6f);
        ASSERT_NEAR(1.0f, std::sqrt(out.x * out.x + out.y * out.y + out.z * out.z), 1e-5f);
      }
    }
  }
}

// The composed rotation turns a vector as b and then a do.
TEST(Trackball, ComposeAppliesBThenA) {
  const AxisAngle rotations[] = {
      Make(kPi / 2, 1, 0, 0),  Make(kPi / 2, 0, 1, 0), Make(0.3f, 1, 2, 3),    Make(2.9f, -1, 0.5f, 0.2f),
      Make(1.0f, 0, 0, -1),    Make(3.1f, 0.3f, -0.8f, 0.1f), Make(0.01f, 0, 1, 1),
  };
  const double vectors[][3] = {{1, 0, 0}, {0, 1, 0}, {0.3, -0.4, 0.866}};
  for (const AxisAngle& a : rotations) {
    for (const AxisAngle& b0 : rotations) {
      AxisAngle b = b0;
      UI::Trackball::compose(a, b);
      ASSERT_NEAR(1.0f, std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z), 1e-5f);
      for (const auto& v : vectors) {
        double viaB[3], expected[3], actual[3];
        Rotate(b0, v, viaB);
        Rotate(a, viaB, expected);
        Rotate(b, v, actual);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(expected[i], actual[i], 2e-5);
      }
    }
  }
  // Quarter turn about y after one about x: 2π/3 about (1, 1, -1)/√3.
  AxisAngle b = Make(kPi / 2, 1, 0, 0);
  UI::Trackball::compose(Make(kPi / 2, 0, 1, 0), b);
  EXPECT_NEAR(2.0f * kPi / 3.0f, b.angle, 1e-6f);
  EXPECT_NEAR(0.57735027f, b.x, 1e-6f);
  EXPECT_NEAR(0.57735027f, b.y, 1e-6f);
  EXPECT_NEAR(-0.57735027f, b.z, 1e-6f);
}

// No turn, a full turn, and rotations without an axis give exactly the
// identity; nothing non-finite comes out.
TEST(Trackball, ComposeIdentityCases) {
  struct Case {
    const char* what;
    AxisAngle a, b;
  };
  AxisAngle noAxis;
  noAxis.angle = 1.0f;
  noAxis.x = noAxis.y = noAxis.z = 0.0f;
  AxisAngle nan = Make(0.5f, 0, 1, 0);
  nan.y = std::nanf("");
  std::vector<Case> cases = {
      {"identity twice", AxisAngle(), AxisAngle()},
      {"half turns about one axis", Make(kPi, 0, 0, 1), Make(kPi, 0, 0, 1)},
      {"half turns about nearly one axis", Make(kPi, 0, 0.0001f, 1), Make(kPi, 0, 0, 1)},
      {"two parts of a full turn", Make(3.0f, 1, 1, 0), Make(2.0f * kPi - 3.0f, 1, 1, 0)},
      {"no axis, with identity", noAxis, AxisAngle()},
      {"non-finite, with identity", nan, AxisAngle()},
  };
  // A rotation and its inverse, over many angles and axes.
  for (int i = 1; i < 64; ++i) {
    const float angle = 0.049f * float(i);
    const AxisAngle r = Make(angle, std::sin(float(i)), std::cos(float(3 * i)), 0.5f);
    AxisAngle inverse = r;
    inverse.x = -r.x;
    inverse.y = -r.y;
    inverse.z = -r.z;
    cases.push_back({"inverse pair", r, inverse});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AxisAngle b = c.b;
    UI::Trackball::compose(c.a, b);
    ExpectSame(AxisAngle(), b);
  }
}

// A rotation without an axis turns nothing, on either side.
TEST(Trackball, ComposeWithAxislessRotationKeepsTheOther) {
  AxisAngle noAxis;
  noAxis.angle = 1.0f;
  noAxis.x = noAxis.y = noAxis.z = 0.0f;
  const AxisAngle r = Make(0.7f, 0, 1, 0);
  AxisAngle b = r;
  UI::Trackball::compose(noAxis, b);
  EXPECT_NEAR(r.angle, b.angle, 1e-6f);
  EXPECT_NEAR(1.0f, b.y, 1e-6f);
  b = noAxis;
  UI::Trackball::compose(r, b);
  EXPECT_NEAR(r.angle, b.angle, 1e-6f);
  EXPECT_NEAR(1.0f, b.y, 1e-6f);
}

}  // namespace
