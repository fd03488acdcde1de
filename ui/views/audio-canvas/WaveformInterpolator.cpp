/*
 * Builds a table of filter coefficients and uses it to read a signal between its samples. build
 * replaces the whole table and has to run before interpolate, which the constructor sees to. For
 * 0, 1, 2 and 4 taps interpolate works without the table; for other counts it picks the row
 * nearest to the fractional position and sums samples times coefficients.
 */
#include "ui/views/audio-canvas/WaveformInterpolator.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dsp/kernels/Windows.h"

namespace UI {

void WaveformInterpolator::build(uint32_t phases, int32_t length) {
  m_nPhases = phases;
  m_nTaps = length >= 0 ? static_cast<uint32_t>(length) + 1 : 0;
  m_rows.assign(phases + 1, std::vector<double>(m_nTaps, 0.0));
  m_offsets.assign(phases + 1, 0);
  if (phases == 0 || m_nTaps == 0) return;
  const int64_t P = phases;
  int64_t n = P * m_nTaps;
  // An odd length puts the sinc's peak on index c. With P = 4 and 6 taps, n drops from 24 to 23
  // and c is 11; the slot lost at the end reads as 0 below.
  if (n % 2 == 0) --n;
  const int64_t c = (n - 1) / 2;
  std::vector<double> proto(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) {
    const double x = M_PI * static_cast<double>(i - c) / static_cast<double>(P);
    proto[static_cast<size_t>(i)] = i == c ? 1.0 : std::sin(x) / x;
  }
  // beta rises from 0 at length 0 towards 12; length 30 gives 12 - 12 / 4 = 9.
  const double beta = 12.0 - 12.0 / (0.1 * length + 1.0);
  DSP::ApplyKaiserWindow(proto.data(), static_cast<int>(n), 1, beta);
  for (int64_t r = 0; r <= P; ++r) {
    const int64_t m = ((c - r) % P + P) % P;
    double sum = 0;
    for (uint32_t j = 0; j < m_nTaps; ++j) {
      const int64_t k = m + static_cast<int64_t>(j) * P;
      const double v = k < n ? proto[static_cast<size_t>(k)] : 0.0;
      m_rows[static_cast<size_t>(r)][j] = v;
      sum += v;
    }
    // Coefficients that add up to 1 keep a constant signal at its level.
    if (sum != 0)
      for (double& v : m_rows[static_cast<size_t>(r)]) v /= sum;
    // With P = 4 and c = 11, row 0 has m = 3 and offset -2, so its peak, tap 2, meets sample i.
    // Row P has the same coefficients and offset -1: its peak meets i + 1.
    m_offsets[static_cast<size_t>(r)] = (r == P ? 1 : 0) - static_cast<int>((c - m) / P);
  }
}

float WaveformInterpolator::interpolate(const float* values, double x) const {
  switch (m_nTaps) {
    case 0:
      return 0.0f;
    case 1:
      return values[static_cast<long>(std::nearbyint(x))];
    case 2: {
      const long i = static_cast<long>(std::nearbyint(x - 0.5));
      const double t = x - static_cast<double>(i);
      return static_cast<float>(values[i] + (values[i + 1] - values[i]) * t);
    }
    case 4: {
      const long i = static_cast<long>(std::trunc(x));
      const double t = x - static_cast<double>(i);
      const double a = values[i - 1], b = values[i], c = values[i + 1], d = values[i + 2];
      return static_cast<float>(
          ((((d - a) * 0.5 + (b - c) * 1.5) * t + (2 * c - 2.5 * b + a - 0.5 * d)) * t + (c - a) * 0.5) * t + b);
    }
    default:
      break;
  }
  // Ties round to even, so a whole x can give i = x - 1: x = 3 gives i = 2 and r = P. Row P exists
  // for this.
  const long i = static_cast<long>(std::nearbyint(x - 0.5));
  long r = static_cast<long>(std::nearbyint(static_cast<double>(m_nPhases) * (x - static_cast<double>(i))));
  if (r < 0) r = 0;
  if (r > static_cast<long>(m_nPhases)) r = static_cast<long>(m_nPhases);
  const std::vector<double>& row = m_rows[static_cast<size_t>(r)];
  const float* v = values + i + m_offsets[static_cast<size_t>(r)];
  // Four partial sums: one running sum makes every tap wait for the last.
  const double* c = row.data();
  uint32_t j = 0;
#if defined(__SSE2__)
  __m128d lo = _mm_setzero_pd(), hi = _mm_setzero_pd();
  for (; j + 4 <= m_nTaps; j += 4) {
    const __m128 x = _mm_loadu_ps(v + j);
    lo = _mm_add_pd(lo, _mm_mul_pd(_mm_cvtps_pd(x), _mm_loadu_pd(c + j)));
    hi = _mm_add_pd(hi, _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(x, x)), _mm_loadu_pd(c + j + 2)));
  }
  double s[4];
  _mm_storeu_pd(s, lo);
  _mm_storeu_pd(s + 2, hi);
#else
  double s[4] = {0, 0, 0, 0};
  for (; j + 4 <= m_nTaps; j += 4)
    for (uint32_t k = 0; k < 4; ++k) s[k] += static_cast<double>(v[j + k]) * c[j + k];
#endif
  for (; j < m_nTaps; ++j) s[0] += static_cast<double>(v[j]) * c[j];
  return static_cast<float>((s[0] + s[1]) + (s[2] + s[3]));
}

}  // namespace UI
