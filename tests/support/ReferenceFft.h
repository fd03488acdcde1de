// A plain radix-2 FFT in double precision for tests that need an outside
// reference (spectra, cross-correlations, band-limited reconstructions),
// independent of the FFT layer under test.
#pragma once

#include <complex>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace TestSupport {

// In place; the size must be a power of two. The inverse is not scaled.
inline void ReferenceFft(std::vector<std::complex<double>>& a, bool inverse) {
  constexpr double kPi = 3.14159265358979323846;
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const double angle = 2 * kPi / double(len) * (inverse ? 1 : -1);
    const std::complex<double> step(std::cos(angle), std::sin(angle));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w(1.0, 0.0);
      for (size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= step;
      }
    }
  }
}

}  // namespace TestSupport
