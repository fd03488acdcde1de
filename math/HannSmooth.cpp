#include "math/HannSmooth.h"

#include <cmath>
#include <cstring>

namespace Math {

namespace {

// The sample at index m of the mirrored signal; -count < m < 2 count.
inline float mirrored(const float* x, int count, int m) {
  if (m < 0) return x[-m];
  if (m >= count) return x[2 * count - 1 - m];
  return x[m];
}

}  // namespace

void hannSmooth(const float* source, float* destination, unsigned int count, unsigned int halfWidth) {
  if (count < 3 || halfWidth == 0) {
    if (count) std::memcpy(destination, source, count * sizeof(float));
    return;
  }
  const unsigned int limit = count / 2 - 1;
  const int h = int(halfWidth < limit ? halfWidth : limit);
  if (h == 0) {
    std::memcpy(destination, source, count * sizeof(float));
    return;
  }
  const int n = int(count);
  const int L = 2 * h + 1;
  const float g = 1.0f / float(L);
  const double pi = 3.14159265358979323846;
  const float c = float(std::cos(2.0 * pi * double(g)));
  const float s = float(std::sin(2.0 * pi * double(g)));
  const float p = float(std::cos(pi * double(g)));
  const float q = float(std::sin(pi * double(g)));

  // The window sum S and the phasor sum T over the window of output 0.
  float S = 0.0f, Tr = 0.0f, Ti = 0.0f;
  float zr = -p, zi = -q;
  for (int k = 0; k < L; ++k) {
    const float v = mirrored(source, n, k - h);
    S += v;
    Tr += v * zr;
    Ti += v * zi;
    const float nr = zr * c - zi * s;
    zi = zr * s + zi * c;
    zr = nr;
  }
  destination[0] = (S + Tr) * g;

  // Each step turns T back by one window position and adds the sample that
  // enters minus the one that leaves, at the phase of the window's end.
  for (int i = 1; i < n; ++i) {
    const float d = mirrored(source, n, i + h) - mirrored(source, n, i - h - 1);
    const float r = Tr * c + Ti * s + d * -p;
    Ti = Ti * c - Tr * s + d * q;
    Tr = r;
    S += d;
    destination[i] = (S + Tr) * g;
  }
}

}  // namespace Math
