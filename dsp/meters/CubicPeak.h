#pragma once

#include <algorithm>
#include <cmath>

namespace DSP {
namespace Meter {

// Peak of the Catmull-Rom cubic through y0..y3 between y1 and y2.
inline float CubicPeak(float y0, float y1, float y2, float y3) {
  const double c1 = double(y2) - y0;
  const double c2 = 2.0 * y0 - 5.0 * y1 + 4.0 * y2 - y3;
  const double c3 = 3.0 * (double(y1) - y2) + y3 - y0;
  if (std::fabs(c3) < 1e-30) return std::max(y1, y2);
  double disc = 4.0 * c2 * c2 - 12.0 * c3 * c1;
  if (disc < 0) disc = 0;
  const double root = std::sqrt(disc);
  const double t1 = (-2.0 * c2 + root) / (6.0 * c3);
  const double t2 = (-2.0 * c2 - root) / (6.0 * c3);
  const double t = std::fabs(t1 - 0.5) <= std::fabs(t2 - 0.5) ? t1 : t2;
  return float(y1 + 0.5 * t * (c1 + t * (c2 + t * c3)));
}

}  // namespace Meter
}  // namespace DSP
