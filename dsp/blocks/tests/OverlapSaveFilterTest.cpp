#include "dsp/blocks/OverlapSaveFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "BlocksTestSupport.h"
#include "math/Simd.h"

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
    // Each transform rounds every value about log2(size) times and the
    // spectrum product once more: 2 log2(size) units in the last place of
    // the largest output the taps can give (the sum of their magnitudes, the
    // inputs lying within 1) bound the difference from the direct sum. The
    // worst seen is 1.4 of them; a form whose products are off by 2^-48
    // comes to 21.
    EXPECT_LE(worst, 2.0 * std::log2(double(f.GetFFTSize())) * 0x1p-53 * scale);
    for (unsigned call : {1u, 37u, 512u, 4096u}) EXPECT_EQ(whole, Filter(f, x, call)) << "calls of " << call;
    EXPECT_EQ(whole, Filter(f, xf, 37));
  }
}

// The kernels against their plain loops, on noise, a sine, silence and
// subnormal values, at lengths with a tail after the last full vector:
// widening gives the same bits; each part of a spectrum product lies within
// four units in the last place of its two products' magnitudes of the part
// that rounds both products (a fused multiply-add rounds one of them less),
// plus four of the smallest subnormal where the products underflow.
TEST(OverlapSaveFilter, KernelsAreThePlainLoopsWithinTheirRounding) {
  using namespace DSP::overlap_save_detail;
  struct Signal {
    const char* name;
    double (*value)(unsigned i, float noise);
  } signals[] = {
      {"noise", [](unsigned, float r) { return double(r); }},
      {"sine", [](unsigned i, float) { return 0.9 * std::sin(0.0713 * i); }},
      {"silence", [](unsigned, float) { return 0.0; }},
      {"subnormal", [](unsigned, float r) { return double(r) * 0x1p-1030; }},
  };
  const unsigned kLengths[] = {1, 7, 37, 1027};
  BlocksTest::Noise noise(77);
  for (const Signal& signal : signals)
    for (unsigned n : kLengths) {
      SCOPED_TRACE(testing::Message() << signal.name << ", " << n << " values");
      std::vector<double> re(n), im(n), hr(n), hi(n);
      std::vector<float> narrow(n);
      for (unsigned i = 0; i < n; ++i) {
        re[i] = signal.value(i, noise());
        im[i] = signal.value(i + 5, noise());
        hr[i] = noise();
        hi[i] = noise() * 1e-3f;
        narrow[i] = float(signal.value(i, noise()));
      }
      std::vector<double> gotRe = re, gotIm = im;
      MultiplySpectrum(gotRe.data(), gotIm.data(), hr.data(), hi.data(), n);
      for (unsigned i = 0; i < n; ++i) {
        const double a = re[i], b = im[i];
        const double ar = Simd::RoundedProduct(a, hr[i]), bi = Simd::RoundedProduct(b, hi[i]);
        const double ai = Simd::RoundedProduct(a, hi[i]), br = Simd::RoundedProduct(b, hr[i]);
        const double slack = 4.0 * 0x1p-1074;
        ASSERT_LE(std::fabs(gotRe[i] - (ar - bi)), 0x1p-51 * (std::fabs(ar) + std::fabs(bi)) + slack) << i;
        ASSERT_LE(std::fabs(gotIm[i] - (ai + br)), 0x1p-51 * (std::fabs(ai) + std::fabs(br)) + slack) << i;
      }
      std::vector<double> wide(n + 1, -1.0);
      Widen(narrow.data(), n, wide.data());
      for (unsigned i = 0; i < n; ++i) {
        const double want = narrow[i];
        ASSERT_EQ(0, std::memcmp(&wide[i], &want, sizeof want)) << i;
      }
      EXPECT_EQ(-1.0, wide[n]);
    }
}

}  // namespace
