#pragma once

// A loudness meter's true peak, for tests to read a limiter's output
// independently of its detector: the 4x interpolator of the broadcast
// loudness recommendation (ITU-R BS.1770-4, Annex 2), 48 published
// coefficients in four phases of 12.

#include <algorithm>
#include <cmath>
#include <vector>

namespace TestSupport {

// Phase p weighs x[m - i] with MeterPhases()[p][i] and gives a value
// between x[m - 6] and x[m - 5].
inline const double (&MeterPhases())[4][12] {
  static const double kPhases[4][12] = {
      {0.0017089843750, 0.0109863281250, -0.0196533203125, 0.0332031250000, -0.0594482421875, 0.1373291015625,
       0.9721679687500, -0.1022949218750, 0.0476074218750, -0.0266113281250, 0.0148925781250, -0.0083007812500},
      {-0.0291748046875, 0.0292968750000, -0.0517578125000, 0.0891113281250, -0.1665039062500, 0.4650878906250,
       0.7797851562500, -0.2003173828125, 0.1015625000000, -0.0582275390625, 0.0330810546875, -0.0189208984375},
      {-0.0189208984375, 0.0330810546875, -0.0582275390625, 0.1015625000000, -0.2003173828125, 0.7797851562500,
       0.4650878906250, -0.1665039062500, 0.0891113281250, -0.0517578125000, 0.0292968750000, -0.0291748046875},
      {-0.0083007812500, 0.0148925781250, -0.0266113281250, 0.0476074218750, -0.1022949218750, 0.9721679687500,
       0.1373291015625, -0.0594482421875, 0.0332031250000, -0.0196533203125, 0.0109863281250, 0.0017089843750}};
  return kPhases;
}

// The largest magnitude of the samples of x [from, to) and of the four
// interpolated values after each (the values after sample s come out of
// the filter at s + 6); the signal is silent before and after x, and the
// whole signal's measure includes the filter's ringing before and after it.
inline double TruePeak4x(const std::vector<float>& x, size_t from = 0, size_t to = size_t(-1)) {
  const auto& h = MeterPhases();
  const long n = long(x.size());
  const long first = long(std::min(from, x.size())), last = long(std::min(to, x.size()));
  const long begin = first == 0 ? 0 : first + 6, end = last == n ? n + 11 : last + 6;
  double peak = 0.0;
  for (long m = first; m < last; ++m) peak = std::max(peak, std::fabs(double(x[size_t(m)])));
  for (long m = begin; m < end; ++m)
    for (const auto& phase : h) {
      double y = 0.0;
      for (long i = std::max(0L, m - n + 1); i < 12 && i <= m; ++i) y += phase[i] * double(x[size_t(m - i)]);
      peak = std::max(peak, std::fabs(y));
    }
  return peak;
}

}  // namespace TestSupport
