#include "math/HannSmooth.h"

#include <cmath>
#include <cstring>

#include "TsBase/Util/CheckedMath.h"

namespace Math {

namespace {

const double kPi = 3.14159265358979323846;

// The sample at index m of the mirrored signal; -count < m < 2 count.
template <typename T>
inline T mirrored(const T* x, int count, int m) {
  if (m < 0) return x[-m];
  if (m >= count) return x[2 * count - 1 - m];
  return x[m];
}

// The half-width in use: halfWidth held at count / 2 - 1; 0 when the source
// is only copied.
unsigned int effectiveHalfWidth(unsigned int count, unsigned int halfWidth) {
  if (count < 3 || halfWidth == 0) return 0;
  const unsigned int limit = count / 2 - 1;
  return halfWidth < limit ? halfWidth : limit;
}

// The recursion over the window of L = 2h + 1 samples, with the scale g, the
// rotation c + js by one sample and the phase p + jq of half a sample. A
// sample that is not finite or beyond the sane range would stay in the
// running sums for good (NaN) or leave its rounding error there: the outputs
// whose window holds it follow the recursion, and the first output past it
// sums its window afresh.
template <typename T>
void smoothRecursive(const T* source, T* destination, int n, int h, T g, T c, T s, T p, T q) {
  const int L = 2 * h + 1;
  T S = 0, Tr = 0, Ti = 0;
  // The first output whose window is clean again after an insane sample.
  int restartAt = 0;
  // The window sum S and the phasor sum T over the window of output i.
  auto sumWindow = [&](int i) {
    S = 0;
    Tr = 0;
    Ti = 0;
    T zr = -p, zi = -q;
    for (int k = 0; k < L; ++k) {
      const T v = mirrored(source, n, i + k - h);
      if (!Util::isSaneSample(v)) restartAt = i + k + 1;
      S += v;
      Tr += v * zr;
      Ti += v * zi;
      const T nr = zr * c - zi * s;
      zi = zr * s + zi * c;
      zr = nr;
    }
  };
  sumWindow(0);
  destination[0] = (S + Tr) * g;

  // Each step turns T back by one window position and adds the sample that
  // enters minus the one that leaves, at the phase of the window's end.
  for (int i = 1; i < n; ++i) {
    if (i == restartAt) {
      sumWindow(i);
      destination[i] = (S + Tr) * g;
      continue;
    }
    const T entering = mirrored(source, n, i + h);
    if (!Util::isSaneSample(entering)) restartAt = i + L;
    const T d = entering - mirrored(source, n, i - h - 1);
    const T r = Tr * c + Ti * s + d * -p;
    Ti = Ti * c - Tr * s + d * q;
    Tr = r;
    S += d;
    destination[i] = (S + Tr) * g;
  }
}

}  // namespace

void hannSmooth(const float* source, float* destination, unsigned int count, unsigned int halfWidth) {
  const unsigned int h = effectiveHalfWidth(count, halfWidth);
  if (h == 0) {
    if (count) std::memcpy(destination, source, count * sizeof(float));
    return;
  }
  // Everything in single precision; the constants come from g in double.
  const float g = 1.0f / float(2 * h + 1);
  const float c = float(std::cos(2.0 * kPi * double(g)));
  const float s = float(std::sin(2.0 * kPi * double(g)));
  const float p = float(std::cos(kPi * double(g)));
  const float q = float(std::sin(kPi * double(g)));
  smoothRecursive(source, destination, int(count), int(h), g, c, s, p, q);
}

void hannSmooth(const double* source, double* destination, unsigned int count, unsigned int halfWidth) {
  const unsigned int h = effectiveHalfWidth(count, halfWidth);
  if (h == 0) {
    if (count) std::memcpy(destination, source, count * sizeof(double));
    return;
  }
  // The rotation closes after exactly L samples, so the window sum carries no
  // drift; the scale is 1/L rounded to single precision, as in the float form.
  const int L = int(2 * h + 1);
  const double g = double(1.0f / float(L));
  const double step = 2.0 * kPi / double(L);
  smoothRecursive(source, destination, int(count), int(h), g, std::cos(step), std::sin(step), std::cos(step / 2),
                  std::sin(step / 2));
}

}  // namespace Math
