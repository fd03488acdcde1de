#include "dsp/blocks/OverlapSaveFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "BlocksTestSupport.h"

namespace {

using Channels = std::vector<std::vector<double>>;

// The filter over the whole input in calls of `call` frames (0: one call).
template <typename T>
Channels Filter(DSP::OverlapSaveFilter& f, const std::vector<std::vector<T>>& x, unsigned call) {
  const size_t n = x[0].size();
  Channels y(x.size(), std::vector<double>(n));
  f.Reset();
  for (size_t at = 0; at < n;) {
    const unsigned take = unsigned(call == 0 ? n : std::min<size_t>(call, n - at));
    std::vector<const T*> in;
    std::vector<double*> out;
    for (size_t c = 0; c < x.size(); ++c) {
      in.push_back(x[c].data() + at);
      out.push_back(y[c].data() + at);
    }
    f.Process(in.data(), take, out.data());
    at += take;
  }
  return y;
}

// Against the direct sum a hop late, for channels in pairs and alone and an
// FFT size raised to a power of two; calls of 1, 37, 512 and 4096 frames give
// the bits of one call, float input those of the same values in double, and
// each pass starts from a reset.
TEST(OverlapSaveFilter, IsTheDelayedDirectSumWhateverTheCallSizes) {
  struct Case {
    unsigned taps, channels, fftSize, hop;
  } cases[] = {{265, 2, 1024, 760}, {31, 3, 64, 34}, {100, 1, 120, 29}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.taps << " taps, " << c.channels << " channels, FFT " << c.fftSize);
    BlocksTest::Noise noise(5 + c.taps);
    std::vector<double> taps(c.taps);
    for (double& t : taps) t = noise();
    DSP::OverlapSaveFilter f;
    f.Init(taps, c.channels, c.fftSize);
    ASSERT_EQ(c.hop, f.GetHop());
    std::vector<std::vector<float>> xf(c.channels, std::vector<float>(12000));
    Channels x(c.channels);
    for (unsigned ch = 0; ch < c.channels; ++ch) {
      for (float& v : xf[ch]) v = noise();
      x[ch].assign(xf[ch].begin(), xf[ch].end());
    }
    const Channels whole = Filter(f, x, 0);
    double scale = 0.0;
    for (double t : taps) scale += std::fabs(t);
    double worst = 0.0;
    for (unsigned ch = 0; ch < c.channels; ++ch)
      for (size_t n = 0; n < whole[ch].size(); ++n) {
        double sum = 0.0;
        for (size_t k = 0; k < taps.size() && k + c.hop <= n; ++k) sum += taps[k] * x[ch][n - c.hop - k];
        worst = std::max(worst, std::fabs(whole[ch][n] - sum));
      }
    EXPECT_LE(worst, 1e-13 * scale);
    for (unsigned call : {1u, 37u, 512u, 4096u}) EXPECT_EQ(whole, Filter(f, x, call)) << "calls of " << call;
    EXPECT_EQ(whole, Filter(f, xf, 37));
  }
}

}  // namespace
