#pragma once

// Signals, block running and alignment search for the codec preview tests.

#include <cmath>
#include <functional>
#include <vector>

#include "dsp/modules/tests/ModulesTestSupport.h"

namespace CodecPreviewTest {

// Planar test signal: a rising sweep (300 Hz to 3 kHz per second) and a
// steady partial, so that only the true alignment correlates well.
inline std::vector<std::vector<float>> Music(unsigned channels, unsigned frames, float rate, float level = 0.4f) {
  std::vector<std::vector<float>> s(channels, std::vector<float>(frames));
  const double pi = 3.14159265358979323846;
  for (unsigned c = 0; c < channels; ++c)
    for (unsigned f = 0; f < frames; ++f) {
      const double t = f / double(rate);
      const double sweep = std::sin(2 * pi * (300.0 * t + 1350.0 * t * t));
      s[c][f] = float(level * (0.8 * sweep + 0.3 * std::sin(2 * pi * (440.0 + 97.0 * c) * t)));
    }
  return s;
}

// A test host that may claim to render offline (not real time).
class Host : public ModulesTest::TestHost {
 public:
  explicit Host(bool offline = false, unsigned maxBlock = 4096) : ModulesTest::TestHost(maxBlock), offline_(offline) {}
  bool IsOfflineMode() override { return offline_; }

 private:
  bool offline_;
};

// Runs the signal through the element in blocks of `block` frames;
// `afterBlock` runs after each (to let a codec worker catch up: the test
// runs faster than real time).
inline std::vector<std::vector<float>> Run(ModulesTest::TestHost& host, DSP::Element& e,
                                           const std::vector<std::vector<float>>& in, unsigned block,
                                           const std::function<void()>& afterBlock = {}) {
  std::vector<std::vector<float>> out = in;
  std::vector<float*> ptrs(out.size());
  const unsigned frames = unsigned(in[0].size());
  for (unsigned at = 0; at < frames; at += block) {
    const unsigned n = std::min(block, frames - at);
    for (size_t c = 0; c < out.size(); ++c) ptrs[c] = out[c].data() + at;
    host.ProcessBlock(e, n, ptrs.data());
    if (afterBlock) afterBlock();
  }
  return out;
}

inline double Correlation(const std::vector<float>& x, const std::vector<float>& y, long lag, size_t from,
                          size_t count) {
  double xy = 0, xx = 0, yy = 0;
  for (size_t i = from; i < from + count && i + lag < y.size() && i < x.size(); ++i) {
    xy += double(x[i]) * y[i + lag];
    xx += double(x[i]) * x[i];
    yy += double(y[i + lag]) * y[i + lag];
  }
  return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0.0;
}

// The lag in [minLag, maxLag] at which y best matches x. With the sweep a
// wrong lag cannot correlate well.
inline long BestLag(const std::vector<float>& x, const std::vector<float>& y, long minLag, long maxLag, size_t from,
                    size_t count, double* best = nullptr) {
  long bestLag = -1;
  double bestValue = -2;
  for (long lag = std::max(minLag, 0L); lag <= maxLag; ++lag) {
    const double v = Correlation(x, y, lag, from, count);
    if (v > bestValue) {
      bestValue = v;
      bestLag = lag;
    }
  }
  if (best) *best = bestValue;
  return bestLag;
}

inline double Rms(const std::vector<float>& x, size_t from, size_t count) {
  double s = 0;
  for (size_t i = from; i < from + count && i < x.size(); ++i) s += double(x[i]) * x[i];
  return std::sqrt(s / double(count));
}

}  // namespace CodecPreviewTest
